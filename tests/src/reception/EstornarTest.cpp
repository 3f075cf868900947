// The reversal dialog: its refusals, the removal of a box and of a whole hook rack in one unit of
// work (undone whole on a refusal, a declined pallet or a failure), the order batch of an export
// reception, the reversal right, a serial reader on a pseudo-terminal and RFID polling against
// the antenna simulator.
#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <fstream>

#include "AntennaSim.h"
#include "EstacaoQueTrava.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "devices/ClientSocket.h"
#include "devices/SerialPorts.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"
#include "peripherals/U_RFID.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "support/StationScreen.h"

namespace {

// Box numbers of the fixture: 11 digits, shown as 00.100.000-0NN.
std::string Caixa(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "001000000%02d", n);
  return buf;
}

class Estornar : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    popup_ = std::make_unique<forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem>>(
        [this](TF_ImpressaoEtiquetasMensagem& m) {
          popups.push_back(m.Label1->text().toStdString());
          EXPECT_FALSE(m.SpeedButton2->isVisibleTo(&m));
          EXPECT_FALSE(m.SpeedButton3->isVisibleTo(&m));
          EXPECT_NE(&m, F_ImpressaoEtiquetasMensagem) << "the dialog's own pop-up";
          m.SpeedButton1->click();
        });
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (10, 1010, "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (30, 3, 'Estoque', 1)",
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITE_ESTORNAR_RECEPCAO = 1 WHERE USERNAME = 'OPERADOR'",
        "INSERT INTO VESKA_PCP.GANCHEIRA (ID_GANCHEIRA, SEQUENCIAL_PRODUTO, DATA_CRIACAO) "
        "VALUES (77, 10, TO_DATE('10/12/2026', 'DD/MM/YYYY'))",
        "INSERT INTO VESKA_PCP.GANCHEIRA (ID_GANCHEIRA, SEQUENCIAL_PRODUTO, DATA_CRIACAO) VALUES (78, 10, "
        "SYSDATE)",
        "INSERT INTO VESKA_PCP.GANCHEIRA (ID_GANCHEIRA, SEQUENCIAL_PRODUTO, DATA_CRIACAO) VALUES (79, 10, "
        "SYSDATE)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(1, "E", 0);
    Recepcao(2, "E", 0);
    // Pallets of reception 1: 70 closed with the later open 72, 71 closed and the last one.
    Pallet(70, "C", 1);
    Pallet(71, "C", 1);
    Pallet(72, "I", 1);
    (*erp)->Execute("UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = 99 WHERE ID_PALLET = 71");
    Box(1, 1);                                 // a plain box of reception 1
    Box(2, 2);                                 // of reception 2
    Box(3, 0);                                 // of no reception
    Box(4, 1, 0, "NULL", 1);                   // cancelled
    Box(5, 1, 0, "NULL", 0, 1);                // shipped
    Box(6, 1, 0, "70");                        // on pallet 70, which has a later open pallet
    for (int n : {11, 12, 13}) Box(n, 1, 77);  // hook rack 77
    Box(21, 1, 78);
    Box(22, 2, 78);  // hook rack 78 has a box of another reception
    Box(31, 1, 79, "71");
    Box(32, 1, 79);
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, ID_LOTE_ENTRADA) VALUES (1, 'E200A1', 1001)");
  }
  void TearDown() override {
    popup_.reset();
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    devices::SetConfigPath("");
    unsetenv("ClientName");
  }

  // Box n: its record 1000+n (2.5 kg, 0.5 kg tare, 4 pieces) and, for a reception, item 100+n.
  void Box(int n, int recepcao, int gancheira = 0, const char* pallet = "NULL", int cancelado = 0,
           int expedido = 0) {
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "TARA_TOTAL, "
        "QUANTIDADE, DATA_PRODUCAO, CANCELADO, EXPEDIDO, ID_GANCHEIRA) VALUES (:id, :c, 10, 2.5, 0.5, 4, "
        "TO_DATE('09/12/2026', 'DD/MM/YYYY'), :can, :exp, :g)",
        {{"id", 1000 + n},
         {"c", Caixa(n)},
         {"can", cancelado},
         {"exp", expedido},
         {"g", gancheira == 0 ? db::Variant() : db::Variant(gancheira)}});
    if (recepcao == 0) return;
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, ID_PALLET, "
        "ID_GANCHEIRA, NUMERO_LOTE) VALUES (" +
        std::to_string(100 + n) + ", " + std::to_string(recepcao) + ", 10, '" + Caixa(n) + "', 2.5, 4, 30, " +
        pallet + ", " + std::to_string(gancheira) + ", 'L-" + std::to_string(n) + "')");
  }
  void Pallet(int id, const char* situacao, int recepcao) {
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, "
        "ID_RECEPCAO_PRODUTO) VALUES (" +
        std::to_string(id) + ", 10, 'R', '" + situacao + "', " + std::to_string(recepcao) + ")");
  }
  bool Recebida(int n) {
    return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = " +
                 std::to_string(100 + n)) == 1;
  }
  std::string Situacao(int pallet) {
    return Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = " + std::to_string(pallet))
        .AsString();
  }
  db::Variant Desmontagem(int gancheira) {
    return Scalar("SELECT USUARIO_DESMONTAGEM FROM VESKA_PCP.GANCHEIRA WHERE ID_GANCHEIRA = " +
                  std::to_string(gancheira));
  }
  // The list on reception `id` and the dialog shown over it.
  std::unique_ptr<TF_Recepcao_Produto_Estornar> Abre(int id = 1, const char* tipo = "E") {
    if (!lista) lista = Lista();
    lista->rgTipoRecepcaoBotoes[static_cast<size_t>(recepcao::TipoPorCodigo(tipo)->posicao)]->setChecked(
        true);
    lista->AtualizaGrid();
    EXPECT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    auto w = std::make_unique<TF_Recepcao_Produto_Estornar>(nullptr, *lista);
    w->Show();
    QCoreApplication::processEvents();
    return w;
  }
  static void Le(TF_Recepcao_Produto_Estornar& w, const std::string& texto) {
    w.edtNumeroCaixa->setText(QString::fromStdString(texto));
    int tecla = Qt::Key_F9;
    w.FormKeyDown(tecla, Qt::NoModifier);
  }
  static void Ok(TF_Recepcao_Produto_Estornar& w) {
    int tecla = Qt::Key_F5;
    w.FormKeyDown(tecla, Qt::NoModifier);
  }
  std::vector<std::string> TakePopups() { return std::exchange(popups, {}); }

  std::unique_ptr<TF_Recepcao_Produto> lista;
  std::vector<std::string> popups;
  std::unique_ptr<forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem>> popup_;
};

TEST(EstornarNumero, BoxNumberIsShownInFourGroups) {
  const std::pair<std::string, std::string> casos[] = {
      {"12345678901", "12.345.678-901"},  {"00100000011", "00.100.000-011"},
      {"1234", "12.034.000-000"},         {"", "00.000.000-000"},
      {"123456789012", "12.345.678-901"},
  };
  for (const auto& [numero, mostrado] : casos)
    EXPECT_EQ(FormataNumeroCaixaEstorno(numero), mostrado) << numero;
}

// Each look-up: its pop-up (empty: accepted), and whether OK is then enabled.
struct CasoConsulta {
  std::string texto;
  std::string popup;
  bool ok;
};

TEST_F(Estornar, LookUpsRefuseWhatMayNotBeReversed) {
  // Another window's shared pop-up is neither used nor freed by the dialog.
  TF_ImpressaoEtiquetasMensagem compartilhado;
  F_ImpressaoEtiquetasMensagem = &compartilhado;
  struct Restaura {
    ~Restaura() { F_ImpressaoEtiquetasMensagem = nullptr; }
  } restaura;
  auto w = Abre();
  EXPECT_EQ(w->lblRecepcao->text().toStdString(), "1");
  EXPECT_TRUE(w->edtNumeroCaixa->isEnabled()) << "no serial reader: typing";
  EXPECT_FALSE(w->cbLeituraManual->isEnabled());
  const std::vector<CasoConsulta> casos = {
      {Caixa(1), "", true},
      {Caixa(99), "Operação não permitida! Caixa não localizada!", false},
      {Caixa(4), "Operação não permitida! A caixa informada está Cancelada!", false},
      {Caixa(5), "Operação não permitida! A caixa informada já foi Expedida!", false},
      {Caixa(2), "Operação não permitida! A caixa informada pertence a recepção \"2\"!", false},
      {Caixa(3), "Operação não permitida! A caixa informada pertence a recepção \"\"!", false},
      {Caixa(11),
       "Esta Etiqueta Pertence a Gancheira 77,\r, é Necessário fazer o Estorno da Etiqueta Gancheira.",
       false},
      {"G77", "", true},
      {"G999", "Operação não permitida! Gancheira não localizada!", false},
      // A hook-rack code that is no number fails its look-up, as on the server (ORA-01722 against
      // the numeric id): the look-up is cleared, without a pop-up.
      {"Gxyz", "", false},
  };
  for (const CasoConsulta& c : casos) {
    SCOPED_TRACE(c.texto);
    Le(*w, c.texto);
    const std::vector<std::string> vistos = TakePopups();
    EXPECT_EQ(vistos, c.popup.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.popup});
    EXPECT_EQ(w->btnOk->isEnabled(), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(w->edtNumeroCaixa->text().isEmpty());
    }
  }
  // The last accepted look-ups show their box and hook rack.
  Le(*w, Caixa(1));
  EXPECT_EQ(w->lblNumeroCaixa->text().toStdString(), "00.100.000-001");
  EXPECT_EQ(w->lblProduto->text().toStdString(), "Picanha");
  EXPECT_EQ(w->lblLote->text().toStdString(), "L-1");
  EXPECT_EQ(w->lblPesoBruto->text().toStdString(), "3,000");
  EXPECT_EQ(w->lblPesoLiquido->text().toStdString(), "2,500");
  EXPECT_EQ(w->lblDataProducao->text().toStdString(), "09/12/2026");
  Le(*w, "G77");
  EXPECT_EQ(w->lblQuantidade->text().toStdString(), "12");
  EXPECT_EQ(w->lblTara->text().toStdString(), "1,500");
  EXPECT_EQ(w->lblPesoLiquido->text().toStdString(), "7,500");
  EXPECT_EQ(w->lblDataProducao->text().toStdString(), "10/12/2026");
  // Cancel clears the look-up; nothing was removed.
  int tecla = Qt::Key_F4;
  w->FormKeyDown(tecla, Qt::NoModifier);
  EXPECT_FALSE(w->btnOk->isEnabled());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 12);
  w->Close();
  w.reset();
  EXPECT_EQ(F_ImpressaoEtiquetasMensagem, &compartilhado);
}

TEST_F(Estornar, SingleBoxIsRemovedWithItsTagLink) {
  // A second tag on the same box record: the removal lets only the first go.
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, ID_LOTE_ENTRADA) VALUES (9, 'E200A9', 1001)");
  auto w = Abre();
  Le(*w, Caixa(1));
  ASSERT_TRUE(w->btnOk->isEnabled());
  Ok(*w);
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_FALSE(Recebida(1));
  EXPECT_TRUE(Scalar("SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.TAG_RFID WHERE ID_TAG_RFID = 1").IsNull());
  EXPECT_EQ(Scalar("SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.TAG_RFID WHERE ID_TAG_RFID = 9").AsInteger(), 1001);
  EXPECT_FALSE(w->btnOk->isEnabled()) << "the look-up is cleared";
  EXPECT_FALSE(erp->Session().InTransaction()) << "committed";
  // The box now belongs to no reception.
  Le(*w, Caixa(1));
  EXPECT_EQ(TakePopups(),
            std::vector<std::string>{"Operação não permitida! A caixa informada pertence a recepção \"\"!"});
  w->Close();
}

// A reversed box leaves its reception and its pallet: the box record points at no item, the
// pallet counts one box less (so the next box fills it again), and a box returned to stock is
// shipped again, as before its return.
TEST_F(Estornar, ReversedBoxLeavesItsRecordAndItsPallet) {
  (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = 2 WHERE SEQUENCIAL_PRODUTO = 10");
  Box(41, 1, 0, "72");
  Box(42, 1, 0, "72");
  TF_FramePaletizar frame;
  auto naPallet = [&](int pallet, const char* coluna) {
    frame.AtualizaGridPallet(10, 1, 0, 1);
    EXPECT_TRUE(frame.Q_Pallet.Locate("ID_PALLET", db::Variant(int64_t{pallet})));
    return frame.Q_Pallet.FieldByName(coluna).AsInteger();
  };
  ASSERT_EQ(naPallet(72, "RESTANTE"), 0);
  auto w = Abre();
  Le(*w, Caixa(41));
  Ok(*w);
  EXPECT_FALSE(Recebida(41));
  EXPECT_EQ(naPallet(72, "ETIQUETAS_PALLET"), 1);
  EXPECT_EQ(naPallet(72, "RESTANTE"), 1);
  // A box on a closed pallet: the pallet reopens without it.
  Le(*w, "G79");
  dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (71). Deseja reabrir ?", forms::mrYes);
  Ok(*w);
  dialogs.VerifyAllShown();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = 71"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA IN (1041, 1031, 1032) "
                  "AND ID_ITEM_RECEPCAO_PRODUTO IS NULL AND ID_PALLET IS NULL"),
            3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1042 "
                  "AND ID_ITEM_RECEPCAO_PRODUTO = 142 AND ID_PALLET = 72"),
            1)
      << "the other box stays";
  // Received again, the box is on its pallet again.
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_PALLET) VALUES (241, 1, 10, '" +
      Caixa(41) + "', 2.5, 4, 72)");
  EXPECT_EQ(naPallet(72, "RESTANTE"), 0);
  w->Close();

  // A box returned to stock and then reversed is shipped again.
  Recepcao(3, "N", 0);
  Box(51, 0, 0, "NULL", 0, 1);
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (151, 3, 10, '" +
      Caixa(51) + "', 2.5, 4)");
  ASSERT_EQ(Scalar("SELECT EXPEDIDO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1051").AsInteger(),
            0);
  auto n = Abre(3, "N");
  Le(*n, Caixa(51));
  ASSERT_TRUE(n->btnOk->isEnabled());
  Ok(*n);
  EXPECT_FALSE(Recebida(51));
  EXPECT_EQ(Scalar("SELECT EXPEDIDO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1051").AsInteger(),
            1);
  EXPECT_TRUE(TakePopups().empty());
  n->Close();
}

TEST_F(Estornar, HookRackIsRemovedWholeOrNotAtAll) {
  auto w = Abre();
  // Hook rack 78: its second box is of reception 2; the first one's removal is undone.
  Le(*w, "G78");
  ASSERT_TRUE(w->btnOk->isEnabled());
  Ok(*w);
  EXPECT_EQ(TakePopups(),
            std::vector<std::string>{"Operação não permitida! A caixa informada pertence a recepção \"2\"!"});
  EXPECT_TRUE(Recebida(21));
  EXPECT_TRUE(Desmontagem(78).IsNull());
  // Its box read alone afterwards is still refused as a hook-rack box.
  Le(*w, Caixa(21));
  EXPECT_EQ(TakePopups(),
            std::vector<std::string>{
                "Esta Etiqueta Pertence a Gancheira 78,\r, é Necessário fazer o Estorno da Etiqueta "
                "Gancheira."});
  // A single box after the failed walk is not taken for a box of hook rack 78.
  Le(*w, Caixa(1));
  Ok(*w);
  EXPECT_FALSE(Recebida(1));
  EXPECT_TRUE(Desmontagem(78).IsNull());

  // Hook rack 77: every box goes, the rack is marked taken apart.
  Le(*w, "G77");
  Ok(*w);
  EXPECT_TRUE(TakePopups().empty());
  for (int n : {11, 12, 13}) EXPECT_FALSE(Recebida(n)) << n;
  EXPECT_EQ(Desmontagem(77).AsString(), "OPERADOR");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA WHERE ID_GANCHEIRA = 77 "
                  "AND DATA_DESMONTAGEM = TRUNC(SYSDATE)"),
            1);
  EXPECT_FALSE(erp->Session().InTransaction());
  w->Close();
}

TEST_F(Estornar, BoxRecordOfAReceivedHookRackBoxNamesItsHookRack) {
  // Received without a box record of production: the record the database makes takes the item's
  // hook rack, so the hook rack is reversed as a whole and its box is refused alone.
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.GANCHEIRA (ID_GANCHEIRA, SEQUENCIAL_PRODUTO, DATA_CRIACAO) VALUES (80, 10, "
      "SYSDATE)");
  for (int n : {51, 52})
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, ID_GANCHEIRA) "
        "VALUES (" +
        std::to_string(100 + n) + ", 1, 10, '" + Caixa(n) + "', 3, 1, 30, 80)");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_GANCHEIRA = 80"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '" + Caixa(1) +
                  "' AND ID_GANCHEIRA IS NULL"),
            1)
      << "a box without a hook rack names none";
  auto w = Abre();
  Le(*w, Caixa(51));
  EXPECT_EQ(TakePopups(),
            std::vector<std::string>{
                "Esta Etiqueta Pertence a Gancheira 80,\r, é Necessário fazer o Estorno da Etiqueta "
                "Gancheira."});
  Le(*w, "G80");
  Ok(*w);
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_FALSE(Recebida(51));
  EXPECT_FALSE(Recebida(52));
  EXPECT_EQ(Desmontagem(80).AsString(), "OPERADOR");
  w->Close();
}

TEST_F(Estornar, DeclinedPalletReopenKeepsTheWholeHookRack) {
  auto w = Abre();
  // Declined, both boxes and the closed pallet stay; accepted, the pallet reopens with the
  // removal of both boxes.
  for (const bool reabre : {false, true}) {
    SCOPED_TRACE(reabre);
    Le(*w, "G79");
    dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (71). Deseja reabrir ?",
                       reabre ? forms::mrYes : forms::mrNo);
    Ok(*w);
    dialogs.VerifyAllShown();
    EXPECT_EQ(Recebida(31), !reabre);
    EXPECT_EQ(Recebida(32), !reabre);
    EXPECT_EQ(Situacao(71), reabre ? "I" : "C");
  }
  // A closed pallet with a later open one refuses its box and names the later pallet.
  Le(*w, Caixa(6));
  dialogs.ExpectText(
      "Atenção! Não é possível estornar esta etiqueta pois já existe o Pallet (72) iniciado. Encerre ou "
      "Estorne o mesmo para prosseguir!",
      forms::mrOk);
  Ok(*w);
  dialogs.VerifyAllShown();
  EXPECT_TRUE(Recebida(6));
  EXPECT_EQ(Situacao(70), "C");
  EXPECT_TRUE(TakePopups().empty());
  w->Close();
}

TEST_F(Estornar, FailedRemovalUndoesTheOkButLeavesTheHostsWork) {
  // The third box of hook rack 77 cannot be deleted.
  erp->Session().ExecuteRaw(
      "CREATE TRIGGER TRG_TESTE_FALHA BEFORE DELETE ON \"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" "
      "WHEN OLD.ID_ITEM_RECEPCAO_PRODUTO = 113 BEGIN SELECT RAISE(ABORT, 'caixa presa'); END;");
  auto w = Abre();
  // The host has a unit of work open with work of its own.
  erp->Session().StartTransaction();
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SERIE = '9' WHERE ID_RECEPCAO_PRODUTO = 1");
  Le(*w, "G77");
  forms::ScriptedDialogPresenter::Expectation erro;
  erro.type = forms::mtError;
  erro.action = [](const forms::DialogRequest& r) {
    EXPECT_EQ(r.text.rfind("Erro ao tentar estornar a caixa informada!\r\nErro: \"", 0), 0u) << r.text;
    EXPECT_NE(r.text.find("caixa presa"), std::string::npos) << r.text;
  };
  dialogs.Expect(erro);
  Ok(*w);
  dialogs.VerifyAllShown();
  for (int n : {11, 12, 13}) EXPECT_TRUE(Recebida(n)) << n;
  EXPECT_TRUE(Desmontagem(77).IsNull());
  ASSERT_TRUE(erp->Session().InTransaction()) << "the host's unit stays open";
  EXPECT_EQ(Scalar("SELECT SERIE FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1").AsString(),
            "9");
  erp->Session().Rollback();
  // A pallet reopened for a box of the hook rack stays closed when a later box fails.
  erp->Session().ExecuteRaw(
      "CREATE TRIGGER TRG_TESTE_FALHA_79 BEFORE DELETE ON \"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" "
      "WHEN OLD.ID_ITEM_RECEPCAO_PRODUTO = 132 BEGIN SELECT RAISE(ABORT, 'caixa presa'); END;");
  Le(*w, "G79");
  dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (71). Deseja reabrir ?", forms::mrYes);
  dialogs.Expect(erro);
  Ok(*w);
  dialogs.VerifyAllShown();
  EXPECT_TRUE(Recebida(31));
  EXPECT_EQ(Situacao(71), "C");
  EXPECT_FALSE(erp->Session().InTransaction());
  w->Close();
}

// Another station keeps the database's write lock past the busy time-out: the box is not
// reversed and the message says why in the plant's words; with the lock free the same box is.
TEST_F(Estornar, ABoxTheBusyDatabaseKeepsIsNotReversedAndSaysSo) {
  erp->Session().SetBusyTimeout(300);
  auto w = Abre();
  {
    EstacaoQueTrava outra(erp->Path());
    ASSERT_TRUE(outra.travou) << outra.Saida();
    Le(*w, Caixa(1));
    ASSERT_TRUE(w->btnOk->isEnabled());
    dialogs.Expect(forms::mtError,
                   "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente "
                   "novamente.\rProblemas ao confirmar processo. Processo cancelado!",
                   forms::mrOk);
    Ok(*w);
    dialogs.VerifyAllShown();
    EXPECT_TRUE(Recebida(1));
    EXPECT_FALSE(erp->Session().InTransaction());
  }
  Le(*w, Caixa(1));
  Ok(*w);
  EXPECT_FALSE(Recebida(1));
  EXPECT_TRUE(TakePopups().empty());
  w->Close();
}

TEST_F(Estornar, ExportReceptionGivesTheOrderBatchBack) {
  Recepcao(3, "X", 0);
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
      "QUANTIDADE, PESO) VALUES (600, 60, 10, 8, 5)");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
      "PESO) "
      "VALUES (500, 600, 4, 2.5)");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
      "PESO) "
      "VALUES (501, 600, 4, 2.5)");
  Box(41, 3);
  (*erp)->Execute("UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_ITEM_PEDIDO_LOTE = 500 WHERE ID_LOTE_ENTRADA = 1041");
  auto w = Abre(3, "X");
  Le(*w, Caixa(41));
  Ok(*w);
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_FALSE(Recebida(41));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 500"), 0);
  EXPECT_EQ(
      Scalar("SELECT QUANTIDADE FROM VESKA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 600").AsFloat(), 4);
  // Another type keeps the order batch.
  (*erp)->Execute("UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_ITEM_PEDIDO_LOTE = 501 WHERE ID_LOTE_ENTRADA = 1001");
  w->Close();
  w = Abre(1);
  Le(*w, Caixa(1));
  Ok(*w);
  EXPECT_FALSE(Recebida(1));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 501"), 1);
  w->Close();
}

TEST_F(Estornar, OnlyAnEmployeeWithTheRightReverses) {
  for (const char* direito : {"0", "NULL"}) {
    SCOPED_TRACE(direito);
    (*erp)->Execute(std::string("UPDATE VESKA_RH.FUNCIONARIO SET PERMITE_ESTORNAR_RECEPCAO = ") + direito +
                    " WHERE USERNAME = 'OPERADOR'");
    auto w = Abre();
    Le(*w, Caixa(1));
    Ok(*w);
    EXPECT_EQ(TakePopups(), std::vector<std::string>{"Usuário sem permissão para esta Operação! "});
    EXPECT_TRUE(Recebida(1));
    w->Close();
  }
  // A row whose name would match the user as a pattern gives no right.
  (*erp)->Execute("DELETE FROM VESKA_RH.FUNCIONARIO WHERE USERNAME = 'OPERADOR'");
  (*erp)->Execute(
      "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME, PERMITE_ESTORNAR_RECEPCAO) "
      "VALUES (9, 'OPERADOR%', 1)");
  auto w = Abre();
  Le(*w, Caixa(1));
  Ok(*w);
  EXPECT_EQ(TakePopups(), std::vector<std::string>{"Usuário sem permissão para esta Operação! "});
  EXPECT_TRUE(Recebida(1));
  w->Close();
}

TEST_F(Estornar, DetailWindowOpensTheDialogAndRefreshesAfterwards) {
  lista = Lista();
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  ASSERT_NE(F_Recepcao_Produto_Detalhe, nullptr);
  F_Recepcao_Produto_Detalhe->UltimaTag = db::Variant("E200A1");
  int vezes = 0;
  forms::ScopedModalHook<TF_Recepcao_Produto_Estornar> hook([&](TF_Recepcao_Produto_Estornar& d) {
    ++vezes;
    EXPECT_EQ(d.idRecepcaoProduto, 1);
    Le(d, Caixa(1));
    Ok(d);
    d.SetModalResult(forms::mrCancel);
  });
  F_Recepcao_Produto_Detalhe->btnEstornarClick();
  EXPECT_EQ(vezes, 1);
  EXPECT_FALSE(Recebida(1));
  EXPECT_EQ(F_Recepcao_Produto_Detalhe->UltimaTag.AsString(), "");
}

// The reversal dialog opened by the detail window's "Estornar" button, in both windows' real modal
// loops: a box read and confirmed by its keys is reversed and the dialog stays for the next box; a
// refusal's pop-up closes by its OK button and by Escape; the dialog closes by its exit button and
// by Escape, and the detail window is still there.
TEST_F(Estornar, ReversalDialogAndItsPopUpCloseByTheirButtonsAndEscape) {
  popup_.reset();
  Box(7, 1);
  lista = Lista();
  lista->rgTipoRecepcaoBotoes[static_cast<size_t>(recepcao::TipoPorCodigo("E")->posicao)]->setChecked(true);
  lista->AtualizaGrid();
  using Fecha = std::function<void(forms::TForm&)>;
  const std::pair<const char*, Fecha> saidas[] = {
      {"botão", [](forms::TForm& w) { kbtest::Click(w, "B_Sair"); }},
      {"Escape", [](forms::TForm& w) { kbtest::Key(w, Qt::Key_Escape); }},
  };
  const Fecha popupFecha[] = {
      [](forms::TForm& w) { kbtest::Click(w, "SpeedButton1"); },
      [](forms::TForm& w) { kbtest::Key(w, Qt::Key_Escape); },
  };
  int caixa = 1;
  for (size_t i = 0; i < std::size(saidas); ++i) {
    SCOPED_TRACE(saidas[i].first);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*lista, [&](TF_Recepcao_Produto_Detalhe& d) {
      kbtest::NextModal<TF_Recepcao_Produto_Estornar> dialogo([&](TF_Recepcao_Produto_Estornar& e) {
        // A box of no reception: refused by the pop-up.
        QTest::keyClicks(e.edtNumeroCaixa, QString::fromStdString(Caixa(3)));
        {
          kbtest::NextModal<TF_ImpressaoEtiquetasMensagem> popup([&](TF_ImpressaoEtiquetasMensagem& m) {
            EXPECT_EQ(m.Label1->text().toStdString(),
                      "Operação não permitida! A caixa informada pertence a recepção \"\"!");
            popupFecha[i](m);
          });
          kbtest::Key(e, Qt::Key_Return);
        }
        ASSERT_TRUE(kbtest::Activate(e));
        EXPECT_FALSE(e.btnOk->isEnabled());
        // A box of this reception, read and confirmed.
        QTest::keyClicks(e.edtNumeroCaixa, QString::fromStdString(Caixa(caixa)));
        kbtest::Key(e, Qt::Key_Return);
        EXPECT_TRUE(e.btnOk->isEnabled());
        kbtest::Key(e, Qt::Key_F5);
        EXPECT_FALSE(Recebida(caixa));
        EXPECT_TRUE(e.isVisible());
        saidas[i].second(e);
      });
      kbtest::Click(d, "btnEstornar");
      EXPECT_TRUE(d.isVisible());
    });
    caixa = 7;
  }
  EXPECT_TRUE(TakePopups().empty());
}

// On a station's screen each window of the reversal's road opens whole, its title bar on the
// screen, over the window it comes from: the list on the screen, the detail window over the list,
// the reversal dialog over the detail window, its refusal pop-up over the dialog; twice, as the
// second reversal of a day opens them again.
TEST_F(Estornar, EachWindowOfTheReversalOpensWholeOverItsParent) {
  popup_.reset();
  ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(kbtest::kStationWidth, kbtest::kStationHeight));
  lista = Lista();
  lista->show();
  EsperaInteiraSobre(*lista, nullptr);
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*lista, [&](TF_Recepcao_Produto_Detalhe& d) {
      EsperaInteiraSobre(d, lista.get());
      kbtest::NextModal<TF_Recepcao_Produto_Estornar> dialogo([&](TF_Recepcao_Produto_Estornar& e) {
        EsperaInteiraSobre(e, &d);
        QTest::keyClicks(e.edtNumeroCaixa, QString::fromStdString(Caixa(3)));
        {
          kbtest::NextModal<TF_ImpressaoEtiquetasMensagem> popup([&](TF_ImpressaoEtiquetasMensagem& m) {
            EsperaInteiraSobre(m, &e);
            // Its own title in the station's window list, not the program's name.
            EXPECT_EQ(m.windowTitle().toStdString(), "Mensagem");
            kbtest::Key(m, Qt::Key_Escape);
          });
          kbtest::Key(e, Qt::Key_Return);
        }
        kbtest::Click(e, "B_Sair");
      });
      kbtest::Click(d, "btnEstornar");
    });
  }
  EXPECT_TRUE(TakePopups().empty());
}

// A closed reception opened from the list is only viewed: its "Estornar" button and menu entry
// are off, and the reversal itself reads the close again and removes nothing (the list's copy
// may be older than another station's close).
TEST_F(Estornar, AClosedReceptionLosesNoBoxThroughTheReversal) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 1");
  lista = Lista();
  lista->cbEncerrados->setChecked(true);
  lista->AtualizaGrid();
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  dialogs.ExpectText("Recepção Encerrada !!!\r\nSerá possível somente visualizar os dados.", forms::mrOk);
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_FALSE(d.btnEstornar->isEnabled());
    QAction* menu = d.findChild<QAction*>("Estornar1");
    ASSERT_NE(menu, nullptr);
    menu->trigger();  // a reversal dialog opened here would be an unhooked modal window
    d.SetModalResult(forms::mrCancel);
  });
  lista->B_AlteraClick();
  EXPECT_EQ(detalhe.Count(), 1);
  EXPECT_TRUE(dialogs.VerifyAllShown());

  // The list still shows the reception open; the dialog is opened over it all the same.
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL WHERE ID_RECEPCAO_PRODUTO = 1");
  auto w = Abre();
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 1");
  for (const std::string& lido : {Caixa(1), std::string("G77")}) {
    SCOPED_TRACE(lido);
    Le(*w, lido);
    ASSERT_TRUE(w->btnOk->isEnabled());
    Ok(*w);
    EXPECT_EQ(TakePopups(), std::vector<std::string>{"Operação não permitida! A recepção está encerrada!"});
  }
  for (int n : {1, 11, 12, 13}) EXPECT_TRUE(Recebida(n)) << n;
  w->Close();
}

// ---- the serial reader

class EstornarLeitor : public Estornar {
 public:
  void SetUp() override {
    Estornar::SetUp();
    // Box labels of 20 characters: the box number from position 5, 11 digits; the factory code at 16.
    // Labels of 15 characters have no room for the factory code; hook-rack labels have 3.
    static const char* const script[] = {
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
        "VALUES (1, 20, 'Caixa')",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (1, 1, 'NUMERO_CAIXA', 5, 11)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (2, 1, 'CODIGO_FABRICA', 16, 3)",
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
        "VALUES (2, 3, 'Gancheira')",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (3, 2, 'ID_GANCHEIRA', 2, 2)",
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
        "VALUES (3, 15, 'Caixa curta')",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (4, 3, 'NUMERO_CAIXA', 5, 11)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (5, 3, 'CODIGO_FABRICA', 16, 3)",
        "INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) VALUES (1, 0)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }
  void Estacao(const std::string& tipoLeitor) {
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_LEITOR, TIPO_LEITOR, BITS_SEGUNDOS_LEITOR) VALUES (1, 'ESTACAO01', 1, 'COM3', :t, 9600)",
        {{"t", tipoLeitor}});
  }
  void MapPorts(const std::string& com3) {
    const std::string ini = folder.filePath("devices.ini").toStdString();
    std::ofstream(ini) << "[SerialPorts]\nCOM3=" << com3 << "\n";
    devices::SetConfigPath(ini);
    std::ofstream(folder.filePath("PORT.INI").toStdString()) << "[ComPortLeitor]\nPort=COM3\nBaudRate=9600\n";
  }
};

struct CasoCodigo {
  int imprimeEmpresa;
  std::string codigo;
  std::string edit;   // what the edit holds afterwards
  std::string popup;  // a pop-up shown
};

TEST_F(EstornarLeitor, BarcodesAreCutByTheirLayout) {
  auto w = Abre();
  const std::vector<CasoCodigo> casos = {
      {0, "9999" + Caixa(1) + "ABCDE", Caixa(1), ""},
      {1, "9999" + Caixa(1) + "ABCDE", Caixa(1) + "ABC", "Operação não permitida! Caixa não localizada!"},
      {0, "G77", "G77", ""},
      {0, "999", "", "Código de barra inválido !"},  // its layout has no box number
      {1, "9999" + Caixa(1), "", ""},                // shorter than the number with the factory code: nothing
  };
  for (const CasoCodigo& c : casos) {
    SCOPED_TRACE(c.codigo);
    (*erp)->Execute("UPDATE VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA SET IMPRIME_EMPRESA = :i",
                    {{"i", c.imprimeEmpresa}});
    w->edtNumeroCaixa->clear();
    w->dadosEntrada = c.codigo;
    w->TrataLeituraEstorno();
    EXPECT_EQ(TakePopups(), c.popup.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.popup});
    if (c.popup.empty()) {
      EXPECT_EQ(w->edtNumeroCaixa->text().toStdString(), c.edit);
    }
  }
  // A layout without the box number cannot cut one.
  (*erp)->Execute(
      "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_ITEM_PARAMETRO_COD_BARRAS = 1");
  w->dadosEntrada = "9999" + Caixa(1) + "ABCDE";
  w->TrataLeituraEstorno();
  EXPECT_EQ(TakePopups(), std::vector<std::string>{"Código de barra inválido !"});
  // A length without a layout.
  dialogs.Expect(forms::mtInformation, "Códio de Barras não parametrizado!", forms::mrOk);
  w->ComDataPacket2Packet("12345\r\n");
  dialogs.VerifyAllShown();
  w->Close();
}

TEST_F(EstornarLeitor, SerialReaderOnAPseudoTerminalReversesBoxes) {
  sim::PtyPair pty(folder.path().toStdString(), "leitorA", "leitorB");
  MapPorts(pty.A());
  Estacao("S");
  const int fd = open(pty.B().c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  auto envia = [&](const std::string& texto) {
    for (char c : texto) {
      ASSERT_EQ(write(fd, &c, 1), 1);
      QTest::qWait(1);
    }
  };
  int caixa = 1;
  for (int abertura = 0; abertura < 2; ++abertura, caixa = 32) {
    SCOPED_TRACE("opening " + std::to_string(abertura + 1));
    auto w = Abre();
    EXPECT_TRUE(TakePopups().empty());
    ASSERT_TRUE(w->ComPortLeitor.Connected());
    EXPECT_FALSE(w->edtNumeroCaixa->isEnabled());
    EXPECT_TRUE(w->cbLeituraManual->isEnabled());
    if (caixa == 32) {
      // The hook rack's label through the reader, then its removal.
      envia("G79\r\n");
      ASSERT_TRUE(QTest::qWaitFor([&] { return w->btnOk->isEnabled(); }, 30000));
      dialogs.ExpectText("Atenção! Esta operação irá reabrir o Pallet (71). Deseja reabrir ?", forms::mrYes);
      Ok(*w);
      dialogs.VerifyAllShown();
      EXPECT_FALSE(Recebida(31));
    } else {
      envia("9999" + Caixa(caixa) + "ABCDE\r\n");
      ASSERT_TRUE(QTest::qWaitFor([&] { return w->btnOk->isEnabled(); }, 30000));
      EXPECT_EQ(w->edtNumeroCaixa->text().toStdString(), Caixa(caixa));
      Ok(*w);
    }
    EXPECT_FALSE(Recebida(caixa));
    EXPECT_TRUE(TakePopups().empty());
    // "Manual" closes the port and lets the operator type.
    w->cbLeituraManual->setChecked(true);
    w->cbLeituraManualClick();
    EXPECT_FALSE(w->ComPortLeitor.Connected());
    EXPECT_TRUE(w->edtNumeroCaixa->isEnabled());
    w->cbLeituraManual->setChecked(false);
    w->cbLeituraManualClick();
    EXPECT_TRUE(w->ComPortLeitor.Connected());
    w->Close();
    EXPECT_FALSE(w->ComPortLeitor.Connected());
  }
  close(fd);
}

TEST_F(EstornarLeitor, ConfigureStoresTheReaderPortInItsOwnFile) {
  sim::PtyPair pty(folder.path().toStdString(), "leitorA", "leitorB");
  MapPorts(pty.A());
  QFile::remove(folder.filePath("PORT.INI"));
  Estacao("S");
  auto w = Abre();
  EXPECT_EQ(TakePopups(), std::vector<std::string>{"Não foi possível iniciar o leitor na porta: COM1"})
      << "no settings file: the default port";
  {
    forms::ScopedModalHook<forms::TForm> hook([](forms::TForm& d) {
      EXPECT_EQ(d.objectName(), "TComPortSetupDialog");
      d.findChild<QComboBox*>("cbPorta")->setCurrentText("COM3");
      d.SetModalResult(forms::mrOk);
    });
    int tecla = Qt::Key_F8;
    w->FormKeyDown(tecla, Qt::NoModifier);
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_TRUE(w->ComPortLeitor.Connected());
  w->Close();
  w.reset();
  forms::TIniFile ini(TF_Recepcao_Produto_Estornar::kArquivoPorta);
  EXPECT_EQ(ini.ReadString("ComPortLeitor", "Port", ""), "COM3");
  // The next dialog opens the stored port.
  w = Abre();
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_TRUE(w->ComPortLeitor.Connected());
  w->Close();
}

TEST_F(EstornarLeitor, PortThatCannotOpenLeavesTyping) {
  MapPorts(folder.filePath("nada").toStdString());
  Estacao("S");
  auto w = Abre();
  EXPECT_EQ(TakePopups(), std::vector<std::string>{"Não foi possível iniciar o leitor na porta: COM3"});
  EXPECT_FALSE(w->ComPortLeitor.Connected());
  w->cbLeituraManual->setChecked(true);
  w->cbLeituraManualClick();
  EXPECT_TRUE(w->edtNumeroCaixa->isEnabled());
  Le(*w, Caixa(1));
  EXPECT_TRUE(w->btnOk->isEnabled());
  w->Close();
}

// ---- RFID polling

TEST_F(Estornar, RfidTagsOfTheAntennaLookUpTheirBox) {
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, ID_LOTE_ENTRADA) VALUES (2, 'E200A2', 1002)");
  sim::AntennaSim antenna("#");
  const int port = antenna.Start();
  lista = Lista();
  lista->VERSAO_CONTROLE_ESTOQUE = 2;
  TF_Recepcao_Produto_Detalhe& detalhe = *F_Recepcao_Produto_Detalhe;
  detalhe.terminal_utiliza_rfid = true;
  // The detail window's antenna socket: each tag read becomes its last tag.
  devices::TClientSocket socket("ssClient");
  TReaderRFID reader;
  reader.delimitador = "#";
  reader.tamanho_tag = 40;
  socket.OnRead = [&](devices::TClientSocket& s) {
    const db::Variant tag = ProcessarLeituraRFID(db::Variant(s.ReceiveText()), detalhe.UltimaTag, reader);
    const std::string t = tag.IsNull() ? "" : tag.AsString();
    if (t.size() > 1 && t[0] == '#') detalhe.UltimaTag = db::Variant(t.substr(1));
  };
  ConectarLeitorRFID(socket, "", "127.0.0.1", db::Variant(int64_t{port}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return antenna.Clients() == 1; }, 30000));
  auto w = Abre();
  EXPECT_TRUE(w->TimerRFID.isActive());
  // "0" is ignored.
  antenna.SendTag("0");
  QTest::qWait(1300);
  EXPECT_FALSE(w->btnOk->isEnabled());
  EXPECT_TRUE(w->TimerRFID.isActive());
  // An unknown tag: warned, the last tag emptied, polling goes on.
  antenna.SendTag("FFFF");
  forms::ScriptedDialogPresenter::Expectation aviso;
  aviso.type = forms::mtWarning;
  aviso.text = "Etiqueta não localizada! RFID";
  dialogs.Expect(aviso);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Pending() == 0; }, 30000));
  EXPECT_EQ(detalhe.UltimaTag.AsString(), "");
  EXPECT_TRUE(w->TimerRFID.isActive());
  // A known tag: its box is looked up and the polling waits for the OK.
  antenna.SendTag("E200A1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->btnOk->isEnabled(); }, 30000));
  EXPECT_FALSE(w->TimerRFID.isActive());
  EXPECT_EQ(w->lblNumeroCaixa->text().toStdString(), "00.100.000-001");
  Ok(*w);
  EXPECT_FALSE(Recebida(1));
  EXPECT_TRUE(w->TimerRFID.isActive()) << "back on after the removal";
  // The next box's tag.
  antenna.SendTag("E200A2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return TakePopups().size() == 1; }, 30000)) << "box 2 is of reception 2";
  EXPECT_TRUE(w->TimerRFID.isActive()) << "back on after the refusal";
  w->Close();
  AtivarLeitorRFID(socket, false);
}

}  // namespace
