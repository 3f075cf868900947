// The palletizing frame embedded in a plain window, and the pallet query.
#include <QVBoxLayout>

#include "PalletsFixture.h"
#include "base/U_VESKA.h"
#include "peripherals/U_ConsultaPallet.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_GeraEtiquetaProducao.h"

namespace {

class FrameTest : public PalletsTest {
 protected:
  void SetUp() override {
    PalletsTest::SetUp();
    janela_ = std::make_unique<forms::TForm>();
    auto* layout = new QVBoxLayout(janela_.get());
    frame_ = new TF_FramePaletizar(janela_.get());
    layout->addWidget(frame_);
    frame_->porta_impressora = "COM1";
    frame_->IniciaLoteEtiqueta = [this](const TEtiqueta& e) { etiquetas_.push_back(e); };
    // Reception 500: pallets 40 (open, empty), 41 (open, 12 boxes), 42 (closed, 40 boxes);
    // 43 is open for reception 501, 44 is an open storage pallet.
    ReceptionPallet(40, 1, 500, "I");
    ReceptionPallet(41, 1, 500, "I");
    ReceptionPallet(42, 1, 500, "C");
    ReceptionPallet(43, 1, 501, "I");
    Exec(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, ORIGEM) VALUES (44, 1, 'I', "
        "'E')");
    Boxes(41, 12);
    Boxes(42, 40);
    Exec("UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = 107 WHERE ID_PALLET = 42");
  }
  void TearDown() override {
    janela_.reset();
    PalletsTest::TearDown();
  }
  void ReceptionPallet(int id, int produto, int recepcao, const std::string& situacao) {
    Exec(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ORIGEM, "
        "ID_RECEPCAO_PRODUTO) "
        "VALUES (:id, :p, :s, 'N', 'R', :r)",
        {{"id", id}, {"p", produto}, {"s", situacao}, {"r", recepcao}});
  }
  void Boxes(int pallet, int n) {
    for (int i = 0; i < n; ++i)
      Exec("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_PALLET) VALUES (:id, :p)",
           {{"id", pallet * 1000 + i}, {"p", pallet}});
  }
  std::string Situacao(double pallet) {
    return Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id", {{"id", pallet}}).AsString();
  }
  // The grid's rows as "pallet capacity boxes remaining situation".
  std::vector<std::string> Linhas() {
    std::vector<std::string> r;
    auto& q = frame_->Q_Pallet;
    for (q.First(); !q.Eof(); q.Next())
      r.push_back(q.FieldByName("ID_PALLET").AsString() + " " + q.FieldByName("CAPACIDADE").AsString() + " " +
                  q.FieldByName("ETIQUETAS_PALLET").AsString() + " " + q.FieldByName("RESTANTE").AsString() +
                  " " + q.FieldByName("SITUACAO").AsString() + " " + q.FieldByName("ENDERECO").AsString());
    q.First();
    return r;
  }

  std::unique_ptr<forms::TForm> janela_;
  TF_FramePaletizar* frame_ = nullptr;
  std::vector<TEtiqueta> etiquetas_;
};

TEST_F(FrameTest, GridListsOpenPalletsFirstAndButtonsFollowTheFirstRow) {
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"41 40 12 28 I ", "40 40 0 40 I ", "42 40 40 0 C RUA 5001"}));
  EXPECT_TRUE(frame_->btnEncerrarPallet->isEnabled());
  EXPECT_TRUE(frame_->btnEnderecarPallet->isEnabled());
  EXPECT_FALSE(frame_->btnEtiquetaPallet->isEnabled());
  frame_->Q_Pallet.Last();
  EXPECT_FALSE(frame_->btnEncerrarPallet->isEnabled()) << "a closed row";
  EXPECT_TRUE(frame_->btnEtiquetaPallet->isEnabled());
  // Another product of the reception: no rows, every button off.
  frame_->AtualizaGridPallet(2, 1, 0, 500);
  EXPECT_TRUE(Linhas().empty());
  EXPECT_FALSE(frame_->btnEncerrarPallet->isEnabled());
  EXPECT_FALSE(frame_->btnEnderecarPallet->isEnabled());
  EXPECT_FALSE(frame_->btnEtiquetaPallet->isEnabled());
}

TEST_F(FrameTest, OpenPalletIsTheNewestOrANewOne) {
  frame_->PrepararFrame(1, 1, 1, 0, 500, "X");
  EXPECT_EQ(frame_->RetornaPallet(1, 10, 500, 0), 41);
  const double novo = frame_->RetornaPallet(2, 10, 500, 0);
  EXPECT_GT(novo, 0);
  EXPECT_FALSE(EmTransacao());
  auto st = erp_->Prepare(
      "SELECT SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ORIGEM, CODIGO_ALMOXARIFADO, DESMONTAR_AUTOMATICO, "
      "TARA_PALLET + TARA_RACK + TARA_STRECH + TARA_CANTONEIRA, ID_RECEPCAO_PRODUTO, NVL(ID_LOTE_DEVOLUCAO, "
      "-1), "
      "NOME_TERMINAL, USUARIO_ABERTURA, NVL(ID_CAMARA, -1), DATA_ABERTURA FROM VESKA_PCP.PALLET WHERE "
      "ID_PALLET = :id");
  st->Bind({{"id", novo}});
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 2);
  EXPECT_EQ(st->Column(1).AsString(), "I");
  EXPECT_EQ(st->Column(2).AsString(), "N");
  EXPECT_EQ(st->Column(3).AsString(), "R") << "whatever origin the frame was prepared with";
  EXPECT_EQ(st->Column(4).AsInteger(), 10);
  EXPECT_EQ(st->Column(5).AsInteger(), 1);
  EXPECT_EQ(st->Column(6).AsFloat(), 0);
  EXPECT_EQ(st->Column(7).AsInteger(), 500);
  EXPECT_EQ(st->Column(8).AsInteger(), -1);
  EXPECT_EQ(st->Column(9).AsString(), "ESTACAO01");
  EXPECT_EQ(st->Column(10).AsString(), UsuarioBanco());
  EXPECT_EQ(st->Column(11).AsInteger(), -1);
  EXPECT_FALSE(st->Column(12).IsNull());
  st->Reset();
  EXPECT_EQ(frame_->RetornaPallet(2, 10, 500, 0), novo) << "the new pallet is now the open one";
  // A return lot is looked up by its own id.
  EXPECT_NE(frame_->RetornaPallet(1, 10, 0, 77), 41);
}

TEST_F(FrameTest, NewPalletJoinsTheCallersUnitOfWork) {
  frame_->PrepararFrame(1, 2, 1, 0, 600, "R");
  db::TDatabase* base = db::TDatabase::Find("data_base");
  base->StartTransaction();
  const double pallet = frame_->RetornaPallet(2, 10, 600, 0);
  Exec("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_PALLET) VALUES (99001, :p)", {{"p", pallet}});
  EXPECT_TRUE(base->InTransaction()) << "the new pallet did not end the caller's work";
  // The box insert fails afterwards: the caller rolls back, and the pallet goes with the box.
  base->Rollback();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ID_PALLET = :p", {{"p", pallet}}).AsInteger(),
            0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 99001").AsInteger(),
            0);
}

TEST_F(FrameTest, ClosingAskConfirmsAndNeedsBoxesAndAUsableLayout) {
  Exec("UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_PALLET_HOMOGENEO = 8");  // inactive
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  // The emptiness check reads the pallet being closed, whatever row the grid shows.
  dialogs_.Expect(
      {.type = forms::mtError,
       .text = "Atenção! Não é possível encerrar um pallet que ainda não começou a ser produzido!",
       .answer = forms::mrOk});
  EXPECT_THROW(frame_->EncerrarPallet(40, 1, "COM1"), forms::EAbort);
  // A pallet that is not open (closed, or unknown) is neither closed again nor labelled.
  for (double fechado : {42.0, 999.0}) {
    dialogs_.Expect({.type = forms::mtError,
                     .text = "Atenção! O Pallet " + forms::FloatToStr(fechado) +
                             " não está aberto e não pode ser encerrado!",
                     .answer = forms::mrOk});
    EXPECT_THROW(frame_->EncerrarPallet(fechado, 1, "COM1"), forms::EAbort);
  }
  EXPECT_EQ(Situacao(42), "C");
  // No: nothing changes.
  dialogs_.Expect({.type = forms::mtConfirmation,
                   .text = "Deseja encerrar o Pallet: 41 e emitir a etiqueta do mesmo?",
                   .answer = forms::mrNo});
  frame_->btnEncerrarPallet->click();
  EXPECT_EQ(Situacao(41), "I");
  // Yes with an inactive layout: refused, the pallet stays open and gets no label.
  dialogs_.Expect({.type = forms::mtConfirmation, .answer = forms::mrYes});
  dialogs_.Expect({.type = forms::mtError,
                   .text = "O Layout (8) encontra-se inativo! Por favor, verifique! ",
                   .answer = forms::mrOk});
  EXPECT_THROW(frame_->EncerrarPallet(41, 1, "COM1"), forms::EAbort);
  EXPECT_EQ(Situacao(41), "I");
  // A missing layout is refused the same way.
  Exec("UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_PALLET_HOMOGENEO = 99");
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  dialogs_.Expect({.type = forms::mtConfirmation, .answer = forms::mrYes});
  dialogs_.Expect({.type = forms::mtError,
                   .text = "O Layout () encontra-se inativo! Por favor, verifique! ",
                   .answer = forms::mrOk});
  EXPECT_THROW(frame_->EncerrarPallet(41, 1, "COM1"), forms::EAbort);
  EXPECT_EQ(Situacao(41), "I");
  EXPECT_TRUE(etiquetas_.empty());
  // Yes with the active layout: closed, and its label started for the current company.
  Exec("UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_PALLET_HOMOGENEO = 7");
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  dialogs_.Expect({.type = forms::mtConfirmation, .answer = forms::mrYes});
  int f3 = Qt::Key_F3;
  EXPECT_TRUE(frame_->KeyDown(f3));
  EXPECT_EQ(f3, 0);
  EXPECT_EQ(Situacao(41), "C");
  ASSERT_EQ(etiquetas_.size(), 1u);
  const TEtiqueta& e = etiquetas_[0];
  EXPECT_TRUE(e.imprimeTesteira);
  EXPECT_EQ(e.qtdEtiquetas, 1);
  EXPECT_EQ(e.portaImpressora, "COM1");
  EXPECT_EQ(e.idLayoutImpressao, 7);
  EXPECT_EQ(e.idPallet.AsFloat(), 41);
  EXPECT_EQ(e.codigoEmpresa.AsInteger(), 1);
  EXPECT_EQ(e.numeroCaixa, "ISENTO");
  EXPECT_FALSE(e.usaSpoolImpressora);
  EXPECT_TRUE(e.idLoteEntrada.IsNull());
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

TEST_F(FrameTest, LabelButtonPrintsOnlyClosedPalletsForTheCurrentCompany) {
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  dialogs_.Expect(
      {.type = forms::mtError,
       .text = "Atenção! Somente é possível realizar a Impressão de Pallets Completos/Encerrados.",
       .answer = forms::mrOk});
  frame_->btnEtiquetaPalletClick();
  EXPECT_TRUE(etiquetas_.empty());
  frame_->Q_Pallet.Last();
  int f8 = Qt::Key_F8;
  frame_->KeyDown(f8);
  frame_->ImprimeEtiquetaPallet(42, 2, "COM9");
  ASSERT_EQ(etiquetas_.size(), 2u);
  EXPECT_EQ(etiquetas_[0].idPallet.AsFloat(), 42);
  EXPECT_EQ(etiquetas_[1].codigoEmpresa.AsInteger(), 1) << "the company argument does not change it";
  EXPECT_EQ(etiquetas_[1].portaImpressora, "COM9");
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

class ConsultaTest : public PalletsTest {};

TEST_F(ConsultaTest, FiltersByPalletAndProduct) {
  Exec(
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (3, '300', "
      "'Maminha')");
  // A code kept with leading zeros is found by its number.
  Exec(
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (4, '00400', "
      "'Fraldinha')");
  Pallet(40, 4, "C");
  Exec("begin veska_pcp.pkg_pallet.alocar_pallet(40, 106, 50); end;");
  Exec("begin veska_pcp.pkg_pallet.alocar_pallet(1, 107, 50); end;");
  Exec(
      "UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = 107 WHERE ID_PALLET IN (3, 9)");  // open, mixed
  Exec("UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = 109 WHERE ID_PALLET = 4");       // address not
                                                                                                // allocated
  TF_ConsultaPallet w;
  struct Caso {
    double pallet, produto;
    std::vector<std::string> enderecos;
    std::string rotulo;
  };
  const std::vector<std::string> todos2 = {"RUA 1002", "RUA 2004", "RUA 2004", "RUA 2004", "RUA 2004"};
  std::vector<std::string> todos = todos2;
  todos.push_back("RUA 4001");
  todos.push_back("RUA 5001");
  for (const Caso& c : std::vector<Caso>{{0, 0, todos, "<Todos>"},
                                         {1, 0, {"RUA 5001"}, "<Todos>"},
                                         {3, 0, {}, "<Todos>"},
                                         {9, 0, {}, "<Todos>"},
                                         {4, 0, {}, "<Todos>"},
                                         {0, 100, {"RUA 5001"}, "Picanha"},
                                         {0, 200, todos2, "Alcatra"},
                                         {21, 200, {"RUA 2004"}, "Alcatra"},
                                         {1, 200, {}, "Alcatra"},
                                         {0, 300, {}, "Maminha"},
                                         {0, 400, {"RUA 4001"}, "Fraldinha"},
                                         {40, 400, {"RUA 4001"}, "Fraldinha"},
                                         {0, 4, {}, ""},
                                         {0, 0, todos, "<Todos>"}}) {
    SCOPED_TRACE(std::to_string(c.pallet) + " / " + std::to_string(c.produto));
    w.NumEdit1->SetValue(c.pallet);
    w.NumEdit1Exit();
    w.NumEdit2->SetValue(c.produto);
    w.NumEdit2Exit();
    std::vector<std::string> lidos;
    for (w.Q_Pallet.First(); !w.Q_Pallet.Eof(); w.Q_Pallet.Next())
      lidos.push_back(w.Q_Pallet.FieldByName("ENDERECO").AsString());
    std::sort(lidos.begin(), lidos.end());
    EXPECT_EQ(lidos, c.enderecos);
    EXPECT_EQ(w.Label3->text().toStdString(), c.rotulo);
  }
}

}  // namespace

namespace {

TEST_F(FrameTest, AddressButtonOpensTheAddressingWindowWhichOpensTheQueryOnF2) {
  Estacao("T");
  frame_->PrepararFrame(1, 1, 1, 0, 500, "R");
  int consultas = 0;
  forms::ScopedModalHook<TF_ConsultaPallet> consulta([&](TF_ConsultaPallet& w) {
    ++consultas;
    EXPECT_EQ(w.windowTitle().toStdString(), "Consulta Pallet");
    w.SetModalResult(forms::mrCancel);
  });
  forms::ScopedModalHook<TF_EnderecamentoPallet> enderecamento([&](TF_EnderecamentoPallet& w) {
    EXPECT_EQ(w.windowTitle().toStdString(), "Endereçamento Pallets");
    EXPECT_EQ(w.Operacao(), "E");
    int f2 = Qt::Key_F2;
    w.FormKeyDown(f2, Qt::NoModifier);
    w.SetModalResult(forms::mrCancel);
  });
  int f7 = Qt::Key_F7;
  EXPECT_TRUE(frame_->KeyDown(f7));
  EXPECT_EQ(enderecamento.Count(), 1);
  EXPECT_EQ(consultas, 1);
  EXPECT_TRUE(TakePopups().empty());
}

}  // namespace
