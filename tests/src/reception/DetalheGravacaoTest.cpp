// The detail window's item insert: one unit of work per call (rolled back whole at every failure
// point, also when it joined the caller's unit), labels that reach the network label printer only
// after the commit, hook racks, palletizing at the window and the automatic pallet with its
// refusals, and the layout choice of the box label.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QEvent>
#include <QLabel>
#include <QPointer>

#include "EstacaoQueTrava.h"
#include "FilhoMorto.h"
#include "ImpressoraEtiquetas.h"
#include "LabelPrinterSim.h"
#include "OfertaEtiquetas.h"
#include "ReceptionFixture.h"
#include "base/U_MensagemPadrao.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "peripherals/U_ConsultaPallet.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "peripherals/U_ImpressaoEtiquetaInternaGRF.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"
#include "peripherals/U_PortaImpressao.h"
#include "printers/Printers.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "support/DeviceRead.h"

namespace {

// SetUp creates the reception under this id and NaJanela looks it up by it, while the SQL text in
// the fixture and the tests writes the same id as a literal 1. Changing the constant alone would
// leave the counts and updates pointing at another reception.
constexpr int kRecepcao = 1;
const char* const kAdvertencia = ".:: Advertência ::.";

// Fixture for the tests on the detail window. SetUp builds one plant with one reception and one
// station, NaJanela opens the window on it, and what the window does is then read from four
// places: the database rows, the labels the simulated printer got, the floor messages and the
// sounds. Messages and sounds pile up for the whole test, so a test that loops over cases clears
// them itself after each case.
class Gravacao : public ReceptionFixture {
 public:
  void SetUp() override {
    // The station name has to match the PARAMETRO_BALANCA row inserted below, because that row
    // carries the COM1 printer port the window shows. It is also the NOME_TERMINAL expected on
    // saved items and on owed labels.
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    forms::SetSoundFolder(folder.path().toStdString() + "/sons/");
    forms::SetSoundObserver([this](const std::string& som) { sons.push_back(som); });
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    rede.Liga(folder);
    // The floor message window is modal and would hold the test until somebody closed it. The hook
    // keeps its text and presses OK at once, so a test can compare the exact list of messages
    // afterwards, and an empty list proves that the operator was not interrupted.
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& w) {
      mensagens.push_back(w.lblMsg->text().toStdString());
      w.btnOk->click();
    });
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (1, 'Tendal', 1, 'T', 0)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (2, 'Industrializados', 2, 'I', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (3, 'Testeira', 3, 'E', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET) VALUES (10, '1010', 'Picanha', 3, 2)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA) "
        "VALUES (11, '1011', 'Costela', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "FORMA_MOVIMENTACAO) VALUES (12, '1012', 'Linguiça', 2, 'L')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "FORMA_MOVIMENTACAO) VALUES (13, '1013', 'Acém', 3, 'L')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (14, '1014', "
        "'Avulso')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, "
        "ATIVO, ID_ENDERECO_ALMOXARIFADO) VALUES (30, 3, 'Estoque', 1, 900)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, "
        "ATIVO) VALUES (31, 4, 'Sem endereço', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
        "VALUES (5, 'Gancheiras', 1, 'T')",
        "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
        "VALUES (4, 'Desossa', 1, 'D')",
        "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (2, 'Inglês')",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'ESTACAO01', 1, 'COM1', '1')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO, LAYOUT_GANCHEIRA) "
        "VALUES (1, 70, 60)",
        "UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TESTEIRA_RECEPCAO = 50, ID_LAYOUT_TENDAL_RECEPCAO = 51 "
        "WHERE CODIGO_EMPRESA = 1",
        // Printer-command layouts: box (testeira and tendal), hook rack and pallet.
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa testeira', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDCX<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (51, 'Caixa tendal', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDTD<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (52, 'Industrializado', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDIN<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (60, 'Gancheira', 'SELECT :numero_caixa CAIXA, :id_gancheira G FROM DUAL', "
        "1, 1, "
        "'^XA^FDGA<<CAIXA>>/<<G>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (70, 'Pallet', 'SELECT :id_pallet P FROM DUAL', 1, 1, '^XA^FDPA<<P>>^FS^XZ', "
        "1)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    // The reception is created first and then given warehouse 7 and destination 30. Saved items
    // are expected to carry both, and a hook rack takes its address 900 from that destination.
    Recepcao(kRecepcao, "C", 0, 0, "B");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  // The sound observer and the message hook both hold this fixture's address, so they are removed
  // here, before the fixture's members go away. The printer goes first, and the process-wide
  // settings made in SetUp (folders and station name) are put back to empty so that the next test
  // starts from nothing.
  void TearDown() override {
    rede.Desliga();
    mensagens_.reset();
    forms::SetSoundObserver(nullptr);
    forms::SetSoundFolder("");
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
  }

  // Opens the reception for change and runs `fn` on the window while it is up.
  void NaJanela(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    // The list is put on type C, the type the reception was created with, before the record is
    // located in it. ASSERT_TRUE in this helper leaves only the helper, not the test that called
    // it: the test goes on without its window, and its own later checks then fail as well.
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{kRecepcao})));
    // The hook does not open anything. It waits until B_AlteraClick below shows the detail window,
    // and then runs fn inside that call. An ASSERT that fails within fn returns from fn alone, so
    // the cancelling and closing steps after it still run and the window does not stay open.
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      // Both settings are made anew at each opening. One failure case leaves "AB" in the global
      // factory code, which would spoil the next case. The counter hands out 500, 501 and so on,
      // so with 8 digits the first box number the window makes by itself is 00000500, and it
      // starts again at 500 the next time the window opens.
      CodigoFabrica.clear();
      d.SequenciaCaixa = [n = 500.0]() mutable { return n++; };
      d.cbImprimeEtq->setChecked(true);
      fn(d);
      // The edit of the reception itself is dropped and the window closed with cancel. Items
      // written by GravaItemRecepcao are not lost by this, since each call outside a caller's unit
      // has already committed them; the tests count them after the window is gone.
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    // If the window had not opened, fn would not have run and every check inside it would have
    // been skipped in silence. The count turns that into a failure.
    EXPECT_EQ(hook.Count(), 1);
  }
  // One box of product 10 (or a hook rack of `etiquetas` pieces).
  static void Grava(TF_Recepcao_Produto_Detalhe& d, int etiquetas, const std::string& caixa, double peso,
                    bool etiqueta = true, bool automatico = false, double produto = 10) {
    // The fixed arguments are the box-number length 8, the tares 0.5 in total, 0.2 for packing and
    // 0.3 for the box, the production date and destination 30. The first test finds them again in
    // the item's columns. The outcome is not returned: the caller reads it from d.retornoFuncaoLDE
    // after the call.
    d.GravaItemRecepcao(etiquetas, 8, caixa, peso, produto, 1, 0.5, 0.2, 0.3, forms::EncodeDate(2026, 12, 1),
                        db::Variant(int64_t{30}), db::Variant(int64_t{0}), etiqueta, automatico);
  }
  // One box received in the window with its label on; waits for its batch.
  void GravaComEtiqueta(const std::string& caixa, double peso) {
    // The wait happens while the window is still open, so on return the batch has ended, whether
    // it printed or failed. Tests that need an owed label call rede.Configura(false) first, which
    // makes this same helper leave one behind.
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
      Grava(d, 1, caixa, peso);
      ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    });
  }
  // Waits for every batch and gives the labels that reached the printer.
  std::vector<std::string> Etiquetas(size_t esperadas) { return rede.Recebidas(esperadas); }
  int Itens() {
    return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  // Sets the two controls and the window's own flag directly, so the test does not depend on which
  // event of the controls would have set the flag. The pieces given here should equal the label
  // count passed to Grava when the rack is to be filled by one call.
  static void Gancheira(TF_Recepcao_Produto_Detalhe& d, int pecas) {
    d.cbGancheira->setChecked(true);
    d.SpinGancheira->setValue(pecas);
    d.vUtilizaGancheira = true;
  }

  // Has to stay above the next two members: they are references into this object, and members are
  // initialised in the order of their declaration.
  ImpressoraEtiquetas rede;
  sim::LabelPrinterSim& impressora = rede.sim;
  size_t& vistas = rede.vistas;  // labels already looked at
  std::vector<std::string> mensagens;
  std::vector<std::string> sons;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
};

// -- Rows and labels ------------------------------------------------------------------------------

TEST_F(Gravacao, OneBoxIsWrittenWithItsValuesAndItsLabelPrintsAfterTheCommit) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    // The port was not chosen in the test. It comes from the station's PARAMETRO_BALANCA row, and
    // without it the layout choice on the next line would answer false and no label would be
    // printed.
    EXPECT_EQ(d.cbPortaImpressora->currentText().toStdString(), "COM1");
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    Grava(d, 1, "00012345", 12.5);
    EXPECT_TRUE(d.retornoFuncaoLDE);
    EXPECT_TRUE(d.pnlPesagemConfirmada->isVisibleTo(&d)) << "entry mode Balança shows the panel";
    EXPECT_EQ(d.Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").AsInteger(), 10);
  });
  // Read after the window has closed and its own edit was cancelled, which shows that the item row
  // was committed by the call and does not depend on the reception being saved.
  auto st = (*erp)->Prepare(
      "SELECT NUMERO_CAIXA, PESO, FORMA_ENTRADA, USUARIO, NOME_TERMINAL, CODIGO_ALMOXARIFADO, "
      "ID_DESTINO_RECEPCAO_PRODUTO, TARA_TOTAL, TARA_EMBALAGEM, TARA_CAIXA, ID_IDIOMA, ID_PALLET, "
      "ID_GANCHEIRA, "
      "NUMERO_NOTA_ENTRADA, SEQUENCIAL_PRODUTO_ORIGEM, DATA_PRODUCAO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
      "WHERE ID_RECEPCAO_PRODUTO = 1");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsString(), "00012345");
  EXPECT_DOUBLE_EQ(st->Column(1).AsFloat(), 12.5);
  EXPECT_EQ(st->Column(2).AsString(), "B");
  EXPECT_EQ(st->Column(3).AsString(), "OPERADOR");
  EXPECT_EQ(st->Column(4).AsString(), "ESTACAO01");
  EXPECT_EQ(st->Column(5).AsInteger(), 7);
  EXPECT_EQ(st->Column(6).AsInteger(), 30);
  EXPECT_DOUBLE_EQ(st->Column(7).AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(st->Column(8).AsFloat(), 0.2);
  EXPECT_DOUBLE_EQ(st->Column(9).AsFloat(), 0.3);
  // Columns 10 to 14 are the language, the pallet, the hook rack, the incoming invoice number and
  // the source product. None applies to a plain box, and each must be stored as NULL and not as
  // zero.
  for (int c : {10, 11, 12, 13, 14}) EXPECT_TRUE(st->Column(c).IsNull()) << c;
  EXPECT_DOUBLE_EQ(st->Column(15).AsDateTime(), forms::EncodeDate(2026, 12, 1));
  EXPECT_FALSE(st->Step());
  // The box record took the item's data.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '00012345' "
                  "AND SEQUENCIAL_PRODUTO = 10 AND PESO = 12.5"),
            1);
  const auto etiquetas = Etiquetas(1);
  ASSERT_EQ(etiquetas.size(), 1u);
  EXPECT_NE(etiquetas[0].find("^FDCX00012345^FS"), std::string::npos) << etiquetas[0];
  EXPECT_EQ(sons, std::vector<std::string>{""}) << "no sound file: the system beep";
  EXPECT_TRUE(mensagens.empty());
}

// At the opening the sound folder has no Ok.wav, so the player starts disabled. The configured
// value is then a Windows path, of which just the file name counts: Bip.wav is looked for in the
// sound folder set by the fixture, found there, and AbrePlayerOK enables the player.
TEST_F(Gravacao, OkSoundPlaysTheConfiguredFileWhenItExists) {
  QDir().mkpath(folder.filePath("sons"));
  { std::ofstream(folder.filePath("sons/Bip.wav").toStdString()) << "RIFF"; }
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_FALSE(d.PlayerOKEnabled) << "the default Ok.wav is missing";
    d.PlayerOK = "C:\\Work\\Bip.wav";
    d.AbrePlayerOK();
    EXPECT_TRUE(d.PlayerOKEnabled);
    d.TocaSomOK();
  });
  // Without an audio device the platform layer beeps instead; either way exactly one sound.
  ASSERT_EQ(sons.size(), 1u);
  EXPECT_TRUE(sons[0].empty() || sons[0] == folder.filePath("sons/Bip.wav").toStdString()) << sons[0];
}

TEST_F(Gravacao, InsideTheCallersUnitLabelsWaitForItsCommit) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    db::Session& s = erp->Session();
    {
      // This unit is opened before the two saves, so both join it instead of committing by
      // themselves. Their labels and their sounds are held back until Commit at the end of the
      // block.
      db::UnitOfWork pesagem(s);
      Grava(d, 1, "00000001", 5);
      Grava(d, 1, "00000002", 6);
      EXPECT_TRUE(d.retornoFuncaoLDE);
      EXPECT_TRUE(s.InTransaction()) << "a joined call leaves the outcome to its opener";
      // The wait returns at once with true because no batch has been started yet. It is there to
      // make the zero connections below mean something: had a batch been started too early, it
      // would have reached the printer by now.
      EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
      EXPECT_EQ(impressora.Connections(), 0u) << "no label before the commit";
      EXPECT_TRUE(sons.empty());
      pesagem.Commit();
    }
    auto etiquetas = Etiquetas(2);
    std::sort(etiquetas.begin(), etiquetas.end());  // both batches start at the commit
    EXPECT_EQ(etiquetas,
              (std::vector<std::string>{"^XA^FDCX00000001^FS^XZ\r\n", "^XA^FDCX00000002^FS^XZ\r\n"}));
    // The confirmation sound follows the commit in the same way as the label. It was not heard
    // while the caller's unit was open, and afterwards there is one for each box.
    EXPECT_EQ(sons.size(), 2u);
  });
  EXPECT_EQ(Itens(), 2);
}

// The counterpart of the test above. The save itself succeeds, but its row belongs to the caller's
// unit, and when that unit is undone the waiting label must go with it; otherwise a label would
// exist for a box that was not received.
TEST_F(Gravacao, CallersRollbackDropsTheLabelsOfItsRows) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    {
      db::UnitOfWork pesagem(erp->Session());
      Grava(d, 1, "00000001", 5);
      pesagem.Rollback();
    }
  });
  EXPECT_EQ(Itens(), 0);
  EXPECT_TRUE(Etiquetas(0).empty());
}

// -- Labels owed ----------------------------------------------------------------------------------

int Devidas(erp::TestDatabase& erp) {
  // Counts the whole table, whatever reception or station a row belongs to, so it fits tests in
  // which one station works on one reception. The -1 stands for a query that gave no row and
  // cannot be mistaken for an expected count.
  auto st = erp->Prepare("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO");
  return st->Step() ? static_cast<int>(st->Column(0).AsInteger()) : -1;
}

// A box's label is owed from the box's commit until its batch has sent it; a batch that fails
// leaves it owed, and the station prints what it owes again.
TEST_F(Gravacao, ALabelIsOwedUntilItsBatchSendsItAndWhatIsOwedPrintsAgain) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    // Taking the lock before the save freezes the moment between the commit and the sending.
    // Inside that gap the transaction is already closed and the debt is already recorded, which is
    // what the next checks read. The lock must be released before Etiquetas is called, since that
    // call waits for the batches.
    SecaoCriticaEtiqueta.Acquire();  // port batches wait for the lock: the label is not sent yet
    Grava(d, 1, "00012345", 12.5);
    EXPECT_FALSE(erp->Session().InTransaction());
    EXPECT_EQ(Devidas(*erp), 1);
    ASSERT_EQ(d.EtiquetasDevidas().size(), 1u);
    SecaoCriticaEtiqueta.Release();
    EXPECT_EQ(Etiquetas(1), std::vector<std::string>{"^XA^FDCX00012345^FS^XZ\r\n"});
    EXPECT_EQ(Devidas(*erp), 0);
    EXPECT_TRUE(d.EtiquetasDevidas().empty());

    // The port leads nowhere: the label stays owed, and prints once it leads to the printer again.
    rede.Configura(false);
    Grava(d, 1, "00012346", 7);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    ASSERT_EQ(d.EtiquetasDevidas().size(), 1u);
    // The failed batch has told the operator about it. That message is expected and is dropped
    // here, so that it does not mix with what the reprint may say.
    mensagens.clear();
    rede.Configura(true);
    EXPECT_EQ(d.ReimprimeEtiquetasDevidas(), 1);
    EXPECT_EQ(Etiquetas(1), std::vector<std::string>{"^XA^FDCX00012346^FS^XZ\r\n"});
    EXPECT_EQ(Devidas(*erp), 0);
  });
}

// When the window opens on a reception whose label the station owes, it offers it, ticked: "Agora
// não" keeps the label owed and offers it again the next time, printing it prints it at the
// station's printer; a print that cannot be done (the station has no printer port now) keeps it
// owed.
TEST_F(Gravacao, OpeningTheReceptionOffersItsOwedLabelsToPrint) {
  const std::string pergunta =
      "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\nCaixa: 00012346\r\n"
      "Deseja imprimi-la agora?";
  // The debt is produced by the real path, not by inserting a row: with the port leading nowhere
  // the box is saved, its batch fails and its label stays owed. The port is then repaired, so that
  // the openings below differ just in the answer given and in the station's configured port.
  rede.Configura(false);
  GravaComEtiqueta("00012346", 7);
  ASSERT_EQ(mensagens.size(), 1u) << "the failed batch tells the operator";
  mensagens.clear();
  rede.Configura(true);
  ASSERT_EQ(Devidas(*erp), 1);
  struct Abertura {
    int resposta;  // 0: no offer; 1: print; 2: not now
    bool semPorta;
    int devidas;  // after the opening
    std::vector<std::string> etiquetas;
  };
  // The order of the rows matters, as each opening starts from what the one before it left. Not
  // now leaves 1 owed, printing without a port still leaves 1, printing with the port sends the
  // label and leaves 0, and the last opening therefore has nothing to offer.
  const Abertura aberturas[] = {
      {2, false, 1, {}},
      {1, true, 1, {}},
      {1, false, 0, {"^XA^FDCX00012346^FS^XZ\r\n"}},
      {0, false, 0, {}},
  };
  for (const Abertura& a : aberturas) {
    SCOPED_TRACE(std::to_string(a.resposta) + (a.semPorta ? " without a port" : ""));
    (*erp)->Execute(std::string("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ") +
                    (a.semPorta ? "NULL" : "'COM1'"));
    std::unique_ptr<ProximaOferta> oferta;
    // The answer has to be set up before the window opens, because the offer appears during the
    // opening. When nothing is owed no answer is prepared, and the case then relies on the offer
    // not coming up at all.
    if (a.resposta != 0)
      oferta =
          std::make_unique<ProximaOferta>(a.resposta == 1 ? ProximaOferta::Imprime : ProximaOferta::AgoraNao);
    NaJanela([](TF_Recepcao_Produto_Detalhe&) {});
    if (oferta) {
      EXPECT_EQ(oferta->Vista().texto, pergunta);
      EXPECT_EQ(oferta->Vista().etiquetas,
                (std::vector<std::pair<std::string, bool>>{{"Caixa 00012346 - não impressa", true}}));
    }
    EXPECT_EQ(Etiquetas(a.etiquetas.size()), a.etiquetas);
    EXPECT_EQ(Devidas(*erp), a.devidas);
    EXPECT_EQ(mensagens,
              a.semPorta
                  ? std::vector<std::string>{"Atenção! Nenhuma porta de impressora selecionada. A etiqueta "
                                             "não será impressa!"}
                  : std::vector<std::string>{});
    mensagens.clear();
  }
}

// What the station owes is offered as what it is: a label whose batch failed here was not printed
// (ticked); one a run of the station left (closed or killed while it sent: its batch is of no live
// process) may have been, and the offer says so, apart from the others: ticked when the printer
// never held it whole, unticked when it did (the run heard every byte at the printer). Printing
// the ticked ones prints them, and the unticked ones are owed no more.
TEST_F(Gravacao, ALabelLeftByARunThatEndedWhileItSentIsOfferedAsOneThatMayHavePrinted) {
  rede.Configura(false);
  GravaComEtiqueta("00012346", 7);
  {
    // By the time the second box is saved the reception already owes the first one, so opening the
    // window brings up an offer. It is answered with not now, which keeps the first label owed.
    ProximaOferta primeira(ProximaOferta::AgoraNao);  // the window opens on what is owed
    GravaComEtiqueta("00012348", 7);
  }
  mensagens.clear();
  // The records as a run that was killed while it sent leaves them: it had heard every byte of the
  // second label at the printer.
  (*erp)->Execute(
      "UPDATE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO SET ID_LOTE_ETIQUETA = 'execucao-encerrada-' || "
      "ID_ITEM_RECEPCAO_PRODUTO");
  {
    // The update above gave each owed label a batch id of its own, made of a prefix that no
    // running process uses and the item's number. The id of box 00012348 is read back here,
    // because just that label is to look as if it had reached the printer whole.
    auto st = (*erp)->Prepare(
        "SELECT D.ID_LOTE_ETIQUETA FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, "
        "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I "
        "WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = '00012348'");
    ASSERT_TRUE(st->Step());
    // The station's data folder (the test process's own, see OwnTempFolder).
    const char* dados = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dados, nullptr);
    const std::string pasta = std::string(dados) + "/kolbrite";
    QDir().mkpath(QString::fromStdString(pasta));
    // Appending keeps whatever the station noted earlier. The stream is a temporary, so the file
    // is written and closed at the end of this statement, before the window that reads it is
    // opened. The line starts with the batch id, which ties it to box 00012348 and leaves 00012346
    // without such a note.
    std::ofstream(pasta + "/etiquetas_recebidas.txt", std::ios::app)
        << st->Column(0).AsString() << " 1700000000\n";
  }
  const std::string incerta =
      " (a estação foi encerrada enquanto enviava, ou a impressora recebeu a etiqueta sem confirmá-la; "
      "confira "
      "a caixa antes de imprimir de novo).\r\n";
  const std::string morta = " - pode não ter sido impressa: a estação foi encerrada enquanto enviava";
  const std::string recebida = " - pode ter sido impressa: a impressora recebeu a etiqueta inteira";
  struct Oferta {
    const char* nome;
    bool outraCaixa;  // one more box, whose batch fails here
    std::string pergunta;
    std::vector<std::pair<std::string, bool>> etiquetas;
  };
  // In the second case the question sorts the labels into groups, with the one that failed here
  // first, while the tick list keeps the order in which the boxes were saved: 00012346, 00012348,
  // 00012347. The tick of 00012348 is off in both cases, since printing it again could put a
  // second label on the box.
  const Oferta ofertas[] = {
      {"left by another run",
       false,
       "Existem 2 etiquetas desta recepção que podem não ter sido impressas nesta estação" + incerta +
           "Caixas: 00012346, 00012348\r\nDeseja imprimi-las agora?",
       {{"Caixa 00012346" + morta, true}, {"Caixa 00012348" + recebida, false}}},
      {"and one that failed here",
       true,
       "Existem 3 etiquetas desta recepção devidas nesta estação.\r\nNão impressas (1):\r\nCaixa: "
       "00012347\r\nPodem não ter sido impressas (2)" +
           incerta + "Caixas: 00012346, 00012348\r\nDeseja imprimi-las agora?",
       {{"Caixa 00012346" + morta, true},
        {"Caixa 00012348" + recebida, false},
        {"Caixa 00012347 - não impressa", true}}},
  };
  for (const Oferta& o : ofertas) {
    SCOPED_TRACE(o.nome);
    if (o.outraCaixa) {
      // Saving the box offers what is owed before it (the window opens on the reception).
      ProximaOferta primeira(ProximaOferta::AgoraNao);
      GravaComEtiqueta("00012347", 8);
      EXPECT_TRUE(primeira.Acted());
      mensagens.clear();
    }
    // Answering not now leaves all debts in place. The second case builds on the two labels of the
    // first, and the final print below needs all three.
    ProximaOferta oferta(ProximaOferta::AgoraNao);
    NaJanela([](TF_Recepcao_Produto_Detalhe&) {});
    EXPECT_EQ(oferta.Vista().texto, o.pergunta);
    EXPECT_EQ(oferta.Vista().etiquetas, o.etiquetas);
    EXPECT_EQ(oferta.Vista().recepcoes, std::vector<std::string>{"Recepção 1"});
  }
  // The operator prints the ticked ones: the one the printer had whole is owed no more.
  rede.Configura(true);
  ProximaOferta oferta(ProximaOferta::Imprime);
  NaJanela([](TF_Recepcao_Produto_Detalhe&) {});
  auto etiquetas = Etiquetas(2);
  std::sort(etiquetas.begin(), etiquetas.end());
  EXPECT_EQ(etiquetas,
            (std::vector<std::string>{"^XA^FDCX00012346^FS^XZ\r\n", "^XA^FDCX00012347^FS^XZ\r\n"}));
  // Three labels were owed and two were printed. The third, 00012348, was left unticked, and
  // choosing to print settles it as well, so nothing remains to be offered at the next opening.
  EXPECT_EQ(Devidas(*erp), 0);
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
}

// What a crash leaves: the boxes committed with their labels owed, and the pallet they filled
// closed with its label owed. The child process receives two boxes whose batches cannot send
// before it is killed (kill -9); the database file it leaves holds all of it.
TEST_F(Gravacao, ChildOfTheCrashTestReceivesABoxAndWaitsToBeKilled) {
  // In an ordinary run of the suite this test must not go further, because it ends in an endless
  // wait. The parent test sets the variable when it starts this one as a separate process.
  if (!std::getenv("KB_TESTE_FILHO_ETIQUETA")) GTEST_SKIP() << "run as a child by LabelOwed.SurvivesAKill";
  // The parent opens the database after this process is dead, so the folder has to stay on disk.
  // The parent removes the database's directory once it has read it.
  folder.setAutoRemove(false);
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    d.cbPaletizar->click();
    // The lock is taken and not released. The batches of both boxes and of the pallet wait for it
    // until the process is killed, so the labels are still owed at that moment.
    SecaoCriticaEtiqueta.Acquire();
    Grava(d, 1, "00012345", 12.5);
    Grava(d, 1, "00012347", 10);  // fills the pallet: it closes, its label owed
    // This line tells the parent where the database is, and also that both boxes are committed, so
    // it has to come after the saves. std::endl flushes it; text left in the buffer would be lost
    // with the kill.
    std::cout << "BANCO " << erp->Path() << std::endl;
    // pause returns whenever a handled signal comes in, hence the loop. The process is meant to
    // end by a kill, which gives it no chance to roll back, close or tidy up.
    for (;;) pause();
  });
}

}  // namespace

// The parent half of the crash test. The helper runs the child until it names its database and is
// dead, and gives back that path; an empty path means the child did not get that far, and its
// output is then shown. What is checked is what a new connection finds in the file, not anything
// kept in memory.
TEST(LabelOwed, SurvivesAKill) {
  std::string saida;
  const std::string banco = BancoDoFilhoMorto("Gravacao.ChildOfTheCrashTestReceivesABoxAndWaitsToBeKilled",
                                              "KB_TESTE_FILHO_ETIQUETA", saida);
  ASSERT_FALSE(banco.empty()) << saida;
  {
    // This is a bare session on the file, without the set-up of the other sessions, so the tables
    // are named as they are stored: schema and table together as one quoted name with a dot in it.
    // The block closes the session before the directory is removed below.
    auto s = db::Session::Open(banco);
    auto conta = [&](const std::string& sql) {
      auto st = s->Prepare(sql);
      return st->Step() ? st->Column(0).AsInteger() : -1;
    };
    EXPECT_EQ(
        conta("SELECT COUNT(*) FROM \"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" WHERE NUMERO_CAIXA = '00012345'"), 1);
    // The joins matter as much as the counts. The debt has to point at the very item of box
    // 00012345, and the one below at a pallet whose state is 'C', so a debt row without its box or
    // its closed pallet would not be counted.
    EXPECT_EQ(
        conta("SELECT COUNT(*) FROM \"VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO\" D, "
              "\"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" I "
              "WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = '00012345' "
              "AND D.NOME_TERMINAL = 'ESTACAO01'"),
        1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM \"VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO\" D, \"VESKA_PCP.PALLET\" P "
                    "WHERE P.ID_PALLET = D.ID_PALLET AND P.SITUACAO = 'C' AND D.NOME_TERMINAL = 'ESTACAO01'"),
              1)
        << "the closed pallet's label is owed too";
  }
  QDir(QFileInfo(QString::fromStdString(banco)).absolutePath()).removeRecursively();
}

namespace {

// A kit weighed inside the host's transaction whose second part is refused: the first part's
// row goes, and the host's commit sends no label for it.
TEST_F(Gravacao, AKitRefusedAtItsSecondPartInsideTheHostsTransactionPrintsNothing) {
  // Kit 30 is made of product 10 with 60 percent of the weight and product 11 with 40 percent. For
  // the 10 kg typed below that is 6 kg for the first part, the weight the test saves, and 4 kg for
  // the second, which is refused.
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
      "ROMANEIO_COMPOSICAO) VALUES (30, '3030', 'Kit', 300, 0)",
      "UPDATE VESKA_VEN.PRODUTO SET TIPO_PECA = 'P' || SEQUENCIAL_PRODUTO WHERE SEQUENCIAL_PRODUTO IN (10, "
      "11)",
      "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, PERCENTUAL_PESO) "
      "VALUES (30, 10, 60)",
      "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, PERCENTUAL_PESO) "
      "VALUES (30, 11, 40)",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
      "VALUES (10, '7891234567895', '7891234567895', 1)",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
      "VALUES (11, '7890000000111', '7890000000111', 1)",
      "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (300, 7, 1)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    int partes = 0;
    // Replaces the step that receives one part of the kit. The first call saves a box with its
    // label and reports success; the second refuses without writing anything. This puts the
    // failure after a row has been written and a label has been queued.
    d.DespachoCodigo = [&](const std::string&, bool) {
      if (++partes > 1) return false;
      Grava(d, 1, "00000001", 6);  // the first part is received with its label
      return d.retornoFuncaoLDE;
    };
    db::Session& s = erp->Session();
    // The transaction is started on the session directly, as a host would have it open already.
    // The weighing must undo its own first part and still leave this transaction running, so the
    // item count is zero before the commit and the commit has no label to release.
    s.StartTransaction();
    d.edProduto->setText("3030");
    d.edPeso->setText("10");
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    EXPECT_EQ(partes, 2);
    ASSERT_TRUE(s.InTransaction()) << "the host's transaction is the host's to end";
    EXPECT_EQ(Itens(), 0);
    s.Commit();
  });
  EXPECT_EQ(Itens(), 0);
  EXPECT_TRUE(Etiquetas(0).empty());
  EXPECT_EQ(Devidas(*erp), 0);
}

// -- Rolled back whole at every failure point -----------------------------------------------------

struct Falha {
  // More than a title: the test looks for the word "package" in it and, when it is there, saves
  // the box with the automatic pallet switched on. Renaming that case without the word would make
  // it run without the pallet it is about.
  const char* nome;
  // Runs with the window open, after the layout has been chosen and before the box is saved. It is
  // the place to break one thing: a destination, the factory code, a pallet or a layout.
  std::function<void(Gravacao&, TF_Recepcao_Produto_Detalhe&)> prepara;
  int etiquetas;
  std::string mensagem;  // in the floor message window; empty: none
  std::string dialogo;   // error dialog or box; empty: none
  std::string depois;    // a second dialog after it; empty: none
};

TEST_F(Gravacao, AFailureAtAnyStepLeavesNoRowsAndSendsNoLabel) {
  // The cases ask for 2 or 3 pieces so that several of them fail after the first piece has been
  // written. In the third case the first box 00000400 goes in, the second takes number 00000500
  // from the counter and meets the row planted under that number, and the third is not reached.
  // The first box must then disappear too.
  const Falha falhas[] = {
      {"hook rack without a warehouse address",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         Gancheira(d, 2);
         (void)t;
         d.Lista().MainTable.FieldByName("ID_DESTINO_RECEPCAO_PRODUTO").SetAsInteger(31);
       },
       2, "", "Endereço Almoxarifado não localizado para o Destino Informado!", ""},
      {"second box number cannot be made (factory code not a number)",
       [](Gravacao&, TF_Recepcao_Produto_Detalhe&) { CodigoFabrica = "AB"; }, 2, "",
       "Problemas ao gerar um numero de caixa novo.\r\nProcesso não concluído na totalidade!", ""},
      {"second box already received",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute(
             "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, "
             "ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, NUMERO_CAIXA) VALUES (9000, 1, 10, '00000500')");
         (void)d;
       },
       3, "Atenção!\rEsta etiqueta já foi recepcionada!", "", ""},
      {"the pallet package refuses the box",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute(
             "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO) "
             "VALUES (77, 10, 'D', 'N')");
         (*t.erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ID_PALLET_RECEPCAO_PRODUTO = 77");
         // The list had read the parameters before pallet 77 was configured. Closing and opening
         // the query makes the window see the new value; without it the box would not be sent to
         // that pallet.
         d.Lista().Q_Parametros.Close();
         d.Lista().Q_Parametros.Open();
       },
       2, "", "Problemas ao Gravar o Item da Recepção!\rORA-20107: Pallet 77 desmontado.", ""},
      {"the pallet filled by the second box has an inactive label layout",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 70");
         // Product 10 fills a pallet with 2 boxes, so the second piece of this call makes the
         // pallet close. Closing needs the pallet label, its layout 70 has just been made
         // inactive, and so the whole call is refused, including the first piece.
         d.cbPaletizar->click();
       },
       2, "", "O Layout (70) encontra-se inativo! Por favor, verifique! ",
       "Problemas ao Gravar o Item da Recepção!\rA caixa não foi gravada: o Pallet # que ela completa não "
       "pode ser encerrado sem a sua etiqueta."},
  };
  // Every failure is played twice, once with the call owning its transaction and once inside a
  // unit of the caller. In the first the transaction must be gone afterwards; in the second it
  // must still be open, with just the call's own rows undone.
  for (const bool juntando : {false, true}) {
    for (const Falha& f : falhas) {
      SCOPED_TRACE(std::string(f.nome) + (juntando ? " (joined)" : ""));
      NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
        d.DefineLayoutEtiqueta(10);
        f.prepara(*this, d);
        if (!f.dialogo.empty()) dialogs.ExpectText(f.dialogo, forms::mrOk);
        // The second dialog names the pallet (its number is the sequence's next).
        if (!f.depois.empty())
          dialogs.Expect({.action = [&](const forms::DialogRequest& r) {
            // The # in the expected text stands for the pallet number, which is not known
            // beforehand. The text before it is compared from the start and the text after it from
            // the end, so whatever number lies between is accepted.
            const size_t pallet = f.depois.find('#');
            EXPECT_EQ(r.text.substr(0, pallet), f.depois.substr(0, pallet));
            EXPECT_TRUE(r.text.ends_with(f.depois.substr(pallet + 1))) << r.text;
          }});
        // Taken after the preparation, because one case plants a row of its own. Comparing with
        // this number instead of zero keeps the planted row out of the verdict.
        const int antes = Itens();
        db::Session& s = erp->Session();
        auto pesagem = juntando ? std::make_unique<db::UnitOfWork>(s) : nullptr;
        Grava(d, f.etiquetas, "00000400", 4, true, std::string(f.nome).find("package") != std::string::npos);
        EXPECT_FALSE(d.retornoFuncaoLDE);
        EXPECT_EQ(s.InTransaction(), juntando);
        EXPECT_EQ(Itens(), antes) << "the call's own rows are undone";
        // The caller goes on and commits after the refusal. The count after it shows that the
        // undone rows do not come back, and the check on the labels further down shows that the
        // commit released none.
        if (pesagem) pesagem->Commit();
        EXPECT_EQ(Itens(), antes);
        dialogs.VerifyAllShown();
      });
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA"), 0);
      // Pallets opened by the reception carry ORIGEM 'R'. Pallet 77, inserted by one case, has no
      // such mark and is therefore not counted as a leftover.
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ORIGEM = 'R'"), 0);
      EXPECT_EQ(
          Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA IN ('00000400', '00000501')"),
          0);
      EXPECT_TRUE(Etiquetas(0).empty());
      EXPECT_TRUE(sons.empty());
      if (f.mensagem.empty())
        EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      else
        EXPECT_EQ(mensagens, std::vector<std::string>{f.mensagem});
      mensagens.clear();
      // Back to the fixture's state for the next case.
      (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
      (*erp)->Execute("DELETE FROM VESKA_PCP.LOTE_ENTRADA");
      (*erp)->Execute("DELETE FROM VESKA_PCP.PALLET");
      (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ID_PALLET_RECEPCAO_PRODUTO = NULL");
      (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 1");
      (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ID_DESTINO_RECEPCAO_PRODUTO = 30");
    }
  }
}

// Another station keeps the database's write lock past the busy time-out: the box is refused in
// the plant's words with nothing of it written and no label; once the lock is free the same box
// and the next are recorded and labelled.
TEST_F(Gravacao, ABoxTheBusyDatabaseRefusesSaysSoAndIsWeighedAgainLater) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    // A short time-out keeps the test quick: the other session holds the lock for as long as this
    // one is prepared to wait, so the save has to give up and report.
    erp->Session().SetBusyTimeout(300);
    auto outra = erp::OpenSession(erp->Path(), "SUPERVISOR");
    outra->StartTransaction();
    dialogs.Expect(
        forms::mtError,
        "Problemas ao Gravar o Item da Recepção!\rO banco de dados está ocupado por outra estação. "
        "Aguarde alguns instantes e tente novamente.",
        forms::mrOk);
    Grava(d, 1, "00000400", 4);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_FALSE(d.retornoFuncaoLDE);
    EXPECT_FALSE(erp->Session().InTransaction());
    EXPECT_EQ(Itens(), 0);
    EXPECT_TRUE(Etiquetas(0).empty());
    outra->Rollback();
    // The same number is used again on purpose. Had the refused call left an item or a box record
    // behind, this save would be turned down as a box already received.
    Grava(d, 1, "00000400", 4);
    EXPECT_TRUE(d.retornoFuncaoLDE);
    Grava(d, 1, "00000401", 5);
    EXPECT_TRUE(d.retornoFuncaoLDE);
  });
  EXPECT_EQ(Itens(), 2);
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA IN ('00000400', '00000401')"), 2);
  auto etiquetas = Etiquetas(2);
  std::sort(etiquetas.begin(), etiquetas.end());
  EXPECT_EQ(etiquetas,
            (std::vector<std::string>{"^XA^FDCX00000400^FS^XZ\r\n", "^XA^FDCX00000401^FS^XZ\r\n"}));
  EXPECT_TRUE(mensagens.empty());
}

// The other station of EstacaoQueTrava.h, run only as a process of its own by that header.
TEST(OutraEstacao, DISABLED_SeguraOBanco) {
  // This is not a check but the body of a helper process. Its name begins with DISABLED_, so a
  // normal run leaves it out, and without the variable it skips even when disabled tests are run.
  const char* banco = std::getenv("KB_TRAVA_BANCO");
  if (!banco) GTEST_SKIP();
  auto sessao = erp::OpenSession(banco, "SUPERVISOR");
  sessao->StartTransaction();
  // Printed after the transaction has been opened, so whoever reads the word knows the lock is
  // held. The process then sits in getline and rolls back when a line arrives or its input is
  // closed, which also frees the database if the starting process ends.
  std::cout << "TRAVADO" << std::endl;
  std::string linha;
  std::getline(std::cin, linha);
  sessao->Rollback();
}

// Another station holds the database's write lock while a label prints: the layout's last-use
// stamp is not written (the label does not wait for it), and the label counts as printed, once and
// without a message, on either kind of layout; with the database free again the next label of the
// layout stamps it.
TEST_F(Gravacao, ALabelWhoseLayoutStampTheBusyDatabaseRefusesCountsAsPrinted) {
  // Layout 80 is the other kind: it has no printer-command text and is put together from field
  // rows. Field 81 prints the fixed text CX: and field 82 the value of the CAIXA column, which
  // gives CX:00000701 for the second case.
  static const char* const campos[] = {
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (80, "
      "'Caixa campos', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, NULL)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (801, 80, 1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (81, 801, 1, 'C', NULL, NULL, 'CX:', 'rotulo', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (82, 801, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)",
  };
  for (const char* sql : campos) (*erp)->Execute(sql);
  erp->Session().SetBusyTimeout(300);
  struct Caso {
    const char* nome;
    double layout;
    const char* caixa;
    std::string impressa;
  };
  const Caso casos[] = {
      {"printer-command layout", 50, "00000700", "^XA^FDCX00000700^FS^XZ\r\n"},
      {"field layout", 80, "00000701", "CX:00000701\r\n"},
  };
  // Reads the stamp through a session of its own, so it sees what has been committed and not
  // something the printing session still holds. It can be called while the other station has the
  // write lock, since it just reads.
  const auto carimbo = [&](double layout) {
    auto outra = erp::OpenSession(erp->Path(), "OPERADOR");
    auto q = outra->Prepare("SELECT DATA_UTILIZACAO FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = " +
                            forms::FloatToStr(layout));
    return q->Step() ? q->Column(0) : db::Variant();
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Counts how often a label reports that it was sent. It is atomic because the report may come
    // from the thread of the batch, and it outlives that thread because Etiquetas waits for the
    // batches before the case ends.
    std::atomic<int> contadas{0};
    TEtiqueta e;
    e.idLayoutImpressao = c.layout;
    e.portaImpressora = "COM1";
    e.qtdEtiquetas = 1;
    e.imprimeTesteira = true;
    e.numeroCaixa = c.caixa;
    e.aoEnviar = [&contadas] { ++contadas; };
    {
      // The lock is held by another process for the length of this block. Everything expected from
      // the busy moment is therefore checked inside it, and the second print comes after the
      // block, when the database is free.
      EstacaoQueTrava outra(erp->Path());
      ASSERT_TRUE(outra.travou) << outra.Saida();
      CriarEtq(e, false);
      EXPECT_EQ(Etiquetas(1), std::vector<std::string>{c.impressa});
      EXPECT_EQ(contadas, 1) << "the label counts as printed";
      EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      EXPECT_TRUE(carimbo(c.layout).IsNull()) << "nothing waited for the stamp";
    }
    // The database free again: the same label prints and stamps its layout.
    CriarEtq(e, false);
    EXPECT_EQ(Etiquetas(1), std::vector<std::string>{c.impressa});
    // The same label object is printed twice, so its counter goes from 1 to 2: once for the print
    // whose stamp was refused and once for the one that wrote it. A value above 1 in the first
    // part would have meant that the refused stamp caused a second print.
    EXPECT_EQ(contadas, 2);
    EXPECT_FALSE(carimbo(c.layout).IsNull());
    EXPECT_TRUE(mensagens.empty()) << mensagens.front();
    mensagens.clear();
  }
}

// -- Hook racks -------------------------------------------------------------------------------------

TEST_F(Gravacao, HookRackPiecesAddUpToTheRackAndGetOneRackLabel) {
  struct Caso {
    int arredonda;
    std::vector<double> pesos;
  };
  // The rack weighs 10 and each of the 3 pieces is given as 3.333, which makes 9.999. With 0 the
  // last piece takes what is missing, 10 minus 6.666, so 3.334, and the pieces add up to the rack.
  // With 1 all three keep 3.333.
  const Caso casos[] = {{0, {3.333, 3.333, 3.334}}, {1, {3.333, 3.333, 3.333}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arredonda);
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      d.DefineLayoutEtiqueta(10);
      Gancheira(d, 3);
      d.vArredondaPesoGancheira = c.arredonda;
      // The weight of the whole rack has to be in the window before the save, because Grava passes
      // just the weight of a piece. It is the total against which the last piece is worked out.
      d.peso_item = 10.0;
      Grava(d, 3, "00000100", 3.333);
      EXPECT_TRUE(d.retornoFuncaoLDE);
    });
    // The weights are rounded in the query because the last one comes from a subtraction, and the
    // lists of doubles below are compared for exact equality. Ordering by the item id gives the
    // pieces in the order they were written.
    auto st = (*erp)->Prepare(
        "SELECT ROUND(PESO, 3), NUMERO_CAIXA, ID_GANCHEIRA, QUANTIDADE_GANCHEIRA FROM "
        "VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
        "ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<double> pesos;
    std::vector<std::string> caixas;
    while (st->Step()) {
      pesos.push_back(st->Column(0).AsFloat());
      caixas.push_back(st->Column(1).AsString());
      EXPECT_EQ(st->Column(2).AsInteger(),
                Scalar("SELECT ID_GANCHEIRA FROM VESKA_PCP.GANCHEIRA").AsInteger());
      EXPECT_EQ(st->Column(3).AsInteger(), 3);
    }
    EXPECT_EQ(pesos, c.pesos);
    // The first piece keeps the number passed in, and the window's counter supplies the other two.
    EXPECT_EQ(caixas, (std::vector<std::string>{"00000100", "00000500", "00000501"}))
        << "further pieces take new numbers of the box-number length";
    auto g = (*erp)->Prepare(
        "SELECT ID_ENDERECO_ALMOXARIFADO, ID_LINHA_PRODUCAO, USUARIO_CRIACAO, DATA_CRIACAO - "
        "TRUNC(DATA_CRIACAO), "
        "SEQUENCIAL_PRODUTO FROM VESKA_PCP.GANCHEIRA");
    ASSERT_TRUE(g->Step());
    EXPECT_EQ(g->Column(0).AsInteger(), 900);
    EXPECT_EQ(g->Column(1).AsInteger(), 5) << "the smallest hook-rack line of the company";
    EXPECT_EQ(g->Column(2).AsString(), "OPERADOR");
    EXPECT_DOUBLE_EQ(g->Column(3).AsFloat(), 0) << "day only";
    EXPECT_TRUE(g->Column(4).IsNull()) << "no product typed: none";
    EXPECT_FALSE(g->Step());
    const auto etiquetas = Etiquetas(1);
    ASSERT_EQ(etiquetas.size(), 1u) << "one hook-rack label and no box labels";
    EXPECT_NE(etiquetas[0].find("^FDGA"), std::string::npos) << etiquetas[0];
    EXPECT_NE(
        etiquetas[0].find("/" + Scalar("SELECT ID_GANCHEIRA FROM VESKA_PCP.GANCHEIRA").AsString() + "^FS"),
        std::string::npos)
        << etiquetas[0];
    EXPECT_EQ(etiquetas[0].find("^FDGA^"), std::string::npos) << "the batch draws the label's box number";
    // The confirmation sounds once for each piece, although the three pieces share a single label.
    EXPECT_EQ(sons.size(), 3u);
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    (*erp)->Execute("DELETE FROM VESKA_PCP.LOTE_ENTRADA");
    (*erp)->Execute("DELETE FROM VESKA_PCP.GANCHEIRA");
    sons.clear();
  }
}

TEST_F(Gravacao, HookRackRulesAndWithoutItsLayoutNoLabel) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    // The rack label depends on three things, tried one at a time from a state in which it is on:
    // the hook-rack switch, the label switch, and an entry mode other than the reader. Each switch
    // is put back before the next one is tried.
    Gancheira(d, 2);
    EXPECT_TRUE(d.UsaEtiquetaGancheira());
    d.cbImprimeEtq->setChecked(false);
    EXPECT_FALSE(d.UsaEtiquetaGancheira()) << "the rack label needs the label switch";
    d.cbImprimeEtq->setChecked(true);
    d.SetFormaEntradaIndice(0);
    EXPECT_FALSE(d.UsaEtiquetaGancheira()) << "reader mode";
    d.SetFormaEntradaIndice(2);
    EXPECT_TRUE(d.UsaEtiquetaGancheira()) << "manual mode";
    d.SpinGancheira->setValue(4);
    d.SpinGancheiraExit();
    EXPECT_EQ(d.vQuantidadePecaGancheira, 4);
    (*erp)->Execute("UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_GANCHEIRA = NULL");
    // The window had read the parameters at its opening, so the query is opened again to take in
    // the missing rack layout. The save then runs to its end and the lack of a layout costs the
    // label and brings a message, but not the rows.
    d.Q_Parametros.Close();
    d.Q_Parametros.Open();
    d.peso_item = 8;
    Grava(d, 2, "00000100", 4);
    EXPECT_TRUE(d.retornoFuncaoLDE) << "the rows stay; only the label is missing";
    EXPECT_FALSE(d.pnlPesagemConfirmada->isVisibleTo(&d)) << "manual mode shows no panel";
  });
  EXPECT_EQ(mensagens,
            std::vector<std::string>{
                "É necessário configurar o Layout de Gancheira no Cadastro de \"Parâmetros da Produção\"!"});
  EXPECT_EQ(Itens(), 2);
  EXPECT_TRUE(Etiquetas(0).empty());
}

// -- Palletizing at the window ------------------------------------------------------------------------

TEST_F(Gravacao, TheBoxThatFillsThePalletClosesItAndItsLabelFollowsTheCommit) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    d.cbPaletizar->click();
    ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
    // The frame prints the pallet label by itself and holds its own copy of the port. If it did
    // not get the window's port, the closed pallet could not print.
    EXPECT_EQ(d.F_FramePaletizar1->porta_impressora, "COM1");
    Grava(d, 1, "00000001", 5);
    Grava(d, 1, "00000002", 5);
    Grava(d, 1, "00000003", 5);
  });
  // The join takes in just boxes that are on a pallet, so a box left off would be missing from the
  // list. Each line reads box, pallet and state of the pallet, where 'C' is closed and 'I' still
  // open.
  auto st = (*erp)->Prepare(
      "SELECT I.NUMERO_CAIXA, I.ID_PALLET, P.SITUACAO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, "
      "VESKA_PCP.PALLET P WHERE P.ID_PALLET = I.ID_PALLET ORDER BY I.NUMERO_CAIXA");
  std::vector<std::string> linhas;
  while (st->Step())
    linhas.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString() + " " +
                     st->Column(2).AsString());
  EXPECT_EQ(linhas, (std::vector<std::string>{"00000001 1 C", "00000002 1 C", "00000003 2 I"}))
      << "capacity 2: the second box closes the first pallet, the third opens another";
  // Batches started together print in the order they take the label lock.
  auto etiquetas = Etiquetas(4);
  std::sort(etiquetas.begin(), etiquetas.end());
  EXPECT_EQ(etiquetas, (std::vector<std::string>{"^XA^FDCX00000001^FS^XZ\r\n", "^XA^FDCX00000002^FS^XZ\r\n",
                                                 "^XA^FDCX00000003^FS^XZ\r\n", "^XA^FDPA1^FS^XZ\r\n"}))
      << "the pallet label once, for the pallet the second box closed";
}

// A pallet's label is owed like a box's: recorded in the unit that closes the pallet, cleared once
// printed; left owed when its batch cannot print, and offered with the boxes' labels, each named,
// when the reception opens again.
TEST_F(Gravacao, AClosedPalletsLabelIsOwedUntilPrintedAndOfferedWithTheBoxes) {
  // A debt of a pallet is told from a debt of a box by its item column, which is 0, together with
  // a filled pallet id. The join adds that the pallet is closed, so a debt written before the
  // close would not be counted as right.
  auto devidasDoPallet = [&] {
    return Count(
        "SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, VESKA_PCP.PALLET P "
        "WHERE D.ID_PALLET = P.ID_PALLET AND P.SITUACAO = 'C' AND D.ID_ITEM_RECEPCAO_PRODUTO = 0 "
        "AND D.ID_RECEPCAO_PRODUTO = 1 AND D.NOME_TERMINAL = 'ESTACAO01'");
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    d.cbPaletizar->click();
    SecaoCriticaEtiqueta.Acquire();  // port batches wait for the lock: nothing is sent yet
    Grava(d, 1, "00000001", 5);
    EXPECT_EQ(devidasDoPallet(), 0);
    Grava(d, 1, "00000002", 5);  // fills pallet 1
    EXPECT_EQ(devidasDoPallet(), 1) << "committed with the close";
    // Two boxes and the pallet they filled, each with its own record.
    EXPECT_EQ(Devidas(*erp), 3);
    // The port leads nowhere now: every label stays owed.
    rede.Configura(false);
    SecaoCriticaEtiqueta.Release();
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  });
  EXPECT_EQ(mensagens.size(), 3u) << "each batch that could not print said so";
  mensagens.clear();
  EXPECT_EQ(Devidas(*erp), 3);
  rede.Configura(true);
  ProximaOferta oferta(ProximaOferta::Imprime);
  NaJanela([](TF_Recepcao_Produto_Detalhe&) {});
  EXPECT_EQ(oferta.Vista().texto,
            "Existem 3 etiquetas desta recepção que não foram impressas nesta estação.\r\n"
            "Caixas: 00000001, 00000002\r\nPallet: 1\r\nDeseja imprimi-las agora?");
  EXPECT_EQ(oferta.Vista().etiquetas,
            (std::vector<std::pair<std::string, bool>>{{"Caixa 00000001 - não impressa", true},
                                                       {"Caixa 00000002 - não impressa", true},
                                                       {"Pallet 1 - não impressa", true}}));
  auto etiquetas = Etiquetas(3);
  std::sort(etiquetas.begin(), etiquetas.end());
  EXPECT_EQ(etiquetas, (std::vector<std::string>{"^XA^FDCX00000001^FS^XZ\r\n", "^XA^FDCX00000002^FS^XZ\r\n",
                                                 "^XA^FDPA1^FS^XZ\r\n"}));
  EXPECT_EQ(Devidas(*erp), 0);
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
}

// A closed pallet has to get its label, so the window refuses to start palletizing at a station
// without a printer port. The refusal comes with the click: the box is unticked again and the
// panel stays hidden, so no box can go on a pallet that could not be labelled.
TEST_F(Gravacao, PalletizingNeedsTheStationsLabelPrinter) {
  (*erp)->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = NULL");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    dialogs.Expect(
        forms::mtError,
        "Atenção! É para realizar Paletização é necessário configurar a Impressora nos Parametros de "
        "Produto/Estação de Trabalho/Impressoras. Por favor, verifique!",
        forms::mrOk);
    d.cbPaletizar->click();
    EXPECT_FALSE(d.cbPaletizar->isChecked());
    EXPECT_FALSE(d.pnlPaletizar->isVisibleTo(&d));
    dialogs.VerifyAllShown();
  });
}

// -- Automatic pallet ---------------------------------------------------------------------------------

TEST_F(Gravacao, AutomaticPalletDecision) {
  struct Caso {
    int automatico;
    const char* pallet;
    double produto;
    bool esperado;
  };
  // The first row is the one that meets every condition: switch on, a pallet configured, and a
  // product whose line checks palletizing at shipping. Each later row takes away one of them, so a
  // wrong answer points at the condition that was not looked at.
  const Caso casos[] = {
      {1, "80", 10, true},     // line validates palletizing at shipping
      {1, "80", 11, false},    // tendal line does not
      {1, "NULL", 10, false},  // no configured pallet
      {0, "80", 10, false},    // switch off
      {1, "80", 14, false},    // product without a line
  };
  // The parameters are changed before the window opens, and each case opens a new one, so the
  // decision is made on freshly read values.
  for (const Caso& c : casos) {
    (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET PALLETIZA_AUTOMATICO_RECEPCAO = " +
                    std::to_string(c.automatico) + ", ID_PALLET_RECEPCAO_PRODUTO = " + c.pallet);
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      EXPECT_EQ(d.PaletizaAutomatico(c.produto), c.esperado)
          << c.automatico << " " << c.pallet << " " << c.produto;
    });
  }
}

struct Recusa {
  const char* nome;
  std::vector<std::string> sql;  // run after the box was received
  std::string mensagem;          // empty: the box goes on the pallet
};

TEST_F(Gravacao, AutomaticPalletRefusalsAndAcceptance) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET PALLETIZA_AUTOMATICO_RECEPCAO = 1, ID_PALLET_RECEPCAO_PRODUTO = 80");
  const std::string nao = "\rPalletização não efetuada !";
  // Each case starts from a box that could go on pallet 80 and spoils one thing. In the
  // similar-product case the pallet holds product 11 and the box is product 10; the first similar
  // row (12, 10) does not fit and the second (11, 10) does, so the search must not stop at the
  // first row. The rule of one product applies to type 'N', which is why type 'M' takes the box.
  const Recusa casos[] = {
      {"accepted", {}, ""},
      {"box record missing",
       {"DELETE FROM VESKA_PCP.LOTE_ENTRADA"},
       "Etiqueta recepcionada (00000042) não localizada!" + nao},
      {"shipped",
       {"UPDATE VESKA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1"},
       "A etiqueta recepcionada (00000042) está expedida no sistema!" + nao},
      {"on an order lot",
       {"UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_ITEM_PEDIDO_LOTE = 3"},
       "A etiqueta recepcionada (00000042) está expedida no sistema!" + nao},
      {"cancelled",
       {"UPDATE VESKA_PCP.LOTE_ENTRADA SET CANCELADO = 1"},
       "A etiqueta recepcionada (00000042) está cancelada no sistema!" + nao},
      {"configured pallet missing",
       {"DELETE FROM VESKA_PCP.PALLET"},
       "Pallet 80 não localizado ou já endereçado!" + nao},
      {"configured pallet addressed",
       {"UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = 900"},
       "Pallet 80 não localizado ou já endereçado!" + nao},
      {"configured pallet closed",
       {"UPDATE VESKA_PCP.PALLET SET SITUACAO = 'C'"},
       "O Pallet 80 está encerrado!" + nao},
      {"pallet of another product",
       {"UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = 11"},
       "Não é possível inserir este produto no pallet 80!\rPallet permite somente o Produto 1011!" + nao},
      {"another product, similar in a later row",
       {"UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = 11",
        "INSERT INTO VESKA_VEN.PRODUTO_SIMILAR_PALLET VALUES (1, 12, 10)",
        "INSERT INTO VESKA_VEN.PRODUTO_SIMILAR_PALLET VALUES (2, 11, 10)"},
       ""},
      {"another product on a pallet of another type",
       {"UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = 11, TIPO = 'M'"},
       ""},
      {"pallet without a product", {"UPDATE VESKA_PCP.PALLET SET SEQUENCIAL_PRODUTO = NULL"}, ""},
      {"another sales order",
       {"UPDATE VESKA_PCP.PALLET SET ID_ORDEM_VENDA = 40",
        "UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_ORDEM_VENDA = 41"},
       "A etiqueta recepcionada 00000042 não pertence ao contrato (Ordem Venda) nº 40 do Pallet 80!" + nao},
      {"the same sales order",
       {"UPDATE VESKA_PCP.PALLET SET ID_ORDEM_VENDA = 40",
        "UPDATE VESKA_PCP.LOTE_ENTRADA SET ID_ORDEM_VENDA = 40"},
       ""},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.nome);
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ID_CAMARA) "
        "VALUES (80, 10, 'I', 'N', 6)");
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      d.cbImprimeEtq->setChecked(false);
      // Saved without label and without the automatic pallet, so that the box exists but is on no
      // pallet yet. The case's statements then change the data, and AdicionaCaixaPallet is called
      // by hand. Through the insert there would be no moment to bring in these states.
      Grava(d, 1, "00000042", 5, false, false);
      ASSERT_TRUE(d.retornoFuncaoLDE);
      for (const auto& sql : c.sql) (*erp)->Execute(sql);
      // The newest item is the box saved just above, as the table is emptied after each case.
      const double item =
          Scalar("SELECT MAX(ID_ITEM_RECEPCAO_PRODUTO) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsFloat();
      d.AdicionaCaixaPallet(item);
    });
    if (c.mensagem.empty()) {
      EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      // An accepted box is entered in two places: its box record takes the pallet together with
      // the pallet's chamber 6, and the item takes the pallet. Both are checked, because either
      // could be written without the other.
      EXPECT_EQ(
          Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = 80 AND CODIGO_CAMARA = 6"), 1);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_PALLET = 80"), 1);
    } else {
      EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET IS NOT NULL"), 0);
    }
    // Holds for the refusals too. Not getting on the pallet costs the box its pallet, not its
    // reception.
    EXPECT_EQ(Itens(), 1) << "the box stays received";
    mensagens.clear();
    for (const char* sql :
         {"DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO", "DELETE FROM VESKA_PCP.LOTE_ENTRADA",
          "DELETE FROM VESKA_PCP.PALLET", "DELETE FROM VESKA_VEN.PRODUTO_SIMILAR_PALLET"})
      (*erp)->Execute(sql);
  }
}

// The whole path in one go: the window decides for product 10, the answer is passed on to the
// save, and the box is on pallet 80 when the save is done. The box label is still printed, and it
// is the only one, since the pallet is not closed by this box.
TEST_F(Gravacao, AutomaticPalletThroughTheInsert) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET PALLETIZA_AUTOMATICO_RECEPCAO = 1, ID_PALLET_RECEPCAO_PRODUTO = 80");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO) VALUES (80, 10, 'I', "
      "'N')");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    Grava(d, 1, "00000042", 5, true, d.PaletizaAutomatico(10));
    EXPECT_TRUE(d.retornoFuncaoLDE);
  });
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '00000042' AND ID_PALLET = 80"),
      1);
  EXPECT_EQ(Etiquetas(1).size(), 1u);
}

// -- Layout choice ----------------------------------------------------------------------------------

struct Escolha {
  const char* nome;
  double produto;
  std::string digitado;  // the industrialized-layout field before the choice
  bool imprime;
  // An empty text stands for no port chosen and is turned into index -1 of the list, whatever the
  // station has configured.
  std::string porta;
  bool rfid;
  // The layout is expected even where the result is false. The choice is made and shown first, and
  // the switch, the RFID flags or the missing port decide afterwards whether a label will be
  // printed.
  double layout;
  bool resultado;
  bool painelIndustrializado;
  std::string mensagem;
};

TEST_F(Gravacao, LayoutChoiceFollowsTheProductLine) {
  const std::string semPorta =
      "Atenção! Nenhuma porta de impressora selecionada. A etiqueta não será impressa!";
  // All cases share one opening of the window, and the warning about the missing port is given
  // once per opening. The list can therefore hold a single case that expects it; a second one
  // would get no message and fail.
  const Escolha casos[] = {
      {"tendal", 11, "", true, "COM1", false, 51, true, false, ""},
      {"testeira line", 10, "", true, "COM1", false, 50, true, false, ""},
      {"industrialized, empty field: testeira layout", 12, "", true, "COM1", false, 50, true, true, ""},
      {"industrialized, typed layout", 12, "52", true, "COM1", false, 52, true, true, ""},
      {"testeira line moved as industrialized", 13, "52", true, "COM1", false, 52, true, true, ""},
      {"no line", 14, "52", true, "COM1", false, 50, true, false, ""},
      {"label switch off", 12, "52", false, "COM1", false, 52, false, false, ""},
      {"RFID station and product", 10, "", true, "COM1", true, 50, false, false, ""},
      {"no port chosen", 10, "", true, "", false, 50, false, false, semPorta},
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Escolha& c : casos) {
      SCOPED_TRACE(c.nome);
      // The cases follow each other in the same window, so every input is set again here. A value
      // left over from the case before, such as a typed 52, would otherwise change the choice.
      d.edtLayoutEtiqueta->setText(QString::fromStdString(c.digitado));
      d.cbImprimeEtq->setChecked(c.imprime);
      d.cbPortaImpressora->setCurrentIndex(c.porta.empty() ? -1 : d.cbPortaImpressora->findText("COM1"));
      d.terminal_utiliza_rfid = d.produto_utiliza_rfid = c.rfid;
      EXPECT_EQ(d.DefineLayoutEtiqueta(c.produto), c.resultado);
      EXPECT_EQ(d.vIdLayoutEtiqueta, c.layout);
      // The field ends up showing the layout in use, also when something else was typed. For the
      // product without a line the typed 52 is replaced by 50.
      EXPECT_EQ(d.edtLayoutEtiqueta->text().toStdString(), forms::FloatToStr(c.layout));
      EXPECT_FALSE(d.txtEtiqueta->text().isEmpty());
      EXPECT_EQ(d.pnlLayoutIndustrializado->isVisibleTo(&d), c.painelIndustrializado);
      if (c.mensagem.empty())
        EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      else
        EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      mensagens.clear();
    }
  });
}

// Every read and product entry chooses the layout again: without a printer port the operator is
// told once per opening of the window, not at every box.
TEST_F(Gravacao, TheNoPortWarningComesOncePerOpening) {
  const std::vector<std::string> aviso{
      "Atenção! Nenhuma porta de impressora selecionada. A etiqueta não será impressa!"};
  // The second round proves that the mark for having warned belongs to the opening and not to the
  // program: a new window says it again. Within a round three choices are made and the list must
  // hold one message, after which it is cleared for the next round.
  for (int abertura = 0; abertura < 2; ++abertura) {
    SCOPED_TRACE(abertura);
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      d.cbPortaImpressora->setCurrentIndex(-1);
      for (int vez = 0; vez < 3; ++vez) EXPECT_FALSE(d.DefineLayoutEtiqueta(10));
      EXPECT_EQ(mensagens, aviso);
      mensagens.clear();
    });
  }
}

TEST_F(Gravacao, LabelSettingsFieldsShowTheirDescriptions) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    // The two fields behave alike, so the test describes each by its edit, its description label
    // and the method that runs when the cursor leaves it. That method is called directly, which
    // avoids depending on the keyboard focus.
    struct Campo {
      QLineEdit* edit;
      QLabel* descricao;
      void (TF_Recepcao_Produto_Detalhe::*saida)();
      const char* valido;
      const char* textoValido;
      const char* naoEncontrado;
    };
    const Campo campos[] = {
        {d.edtLayoutEtiqueta, d.txtEtiqueta, &TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaExit, "52",
         "Industrializado", "Layout Etiqueta informado não encontrado!"},
        {d.edtIdioma, d.lblDescIdioma, &TF_Recepcao_Produto_Detalhe::edtIdiomaExit, "2", "Inglês",
         "Idioma informado não encontrado!"},
    };
    // Each field goes through a known value, an empty one and an unknown one. Empty is allowed and
    // is shown as none, without a message; the unknown number 99 is answered with a message that
    // names the field. The list of messages would show it if one of the first two had complained.
    for (const Campo& c : campos) {
      c.edit->setText(c.valido);
      (d.*c.saida)();
      EXPECT_EQ(c.descricao->text().toStdString(), c.textoValido);
      c.edit->setText("");
      (d.*c.saida)();
      EXPECT_EQ(c.descricao->text().toStdString(), "< Nenhum >");
      c.edit->setText("99");
      (d.*c.saida)();
      EXPECT_EQ(mensagens, std::vector<std::string>{c.naoEncontrado});
      mensagens.clear();
    }
    // A layout of another company or inactive is not found either.
    (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET CODIGO_EMPRESA = 2 WHERE ID_LAYOUT_EXP = 52");
    d.edtLayoutEtiqueta->setText("52");
    d.edtLayoutEtiquetaExit();
    EXPECT_EQ(mensagens.size(), 1u);
    mensagens.clear();
    // Digits and backspace only.
    for (const auto& [tecla, aceita] :
         {std::pair{QChar('7'), true}, {QChar('a'), false}, {QChar(8), true}, {QChar('-'), false}}) {
      // The handler gets the key by reference and shows a refusal by changing it, so a key that
      // comes back as it was has been accepted. A fresh copy is made for each of the two fields,
      // as the first handler may have altered it. Character 8 is the backspace.
      QChar k = tecla;
      d.edtIdiomaKeyPress(k);
      EXPECT_EQ(k == tecla, aceita) << static_cast<int>(tecla.unicode());
      k = tecla;
      d.edtLayoutEtiquetaKeyPress(k);
      EXPECT_EQ(k == tecla, aceita) << static_cast<int>(tecla.unicode());
    }
    // Changing the port in the window has to reach the palletizing frame at once, because the
    // frame uses its own copy when it prints a pallet label.
    d.cbPortaImpressora->setCurrentText("LPT2");
    EXPECT_EQ(d.F_FramePaletizar1->porta_impressora, "LPT2");
  });
}

// -- Graphic files and the frame's pallet close --------------------------------------------------------

TEST_F(Gravacao, GraphicFilesButtonOffersTheReceptionsLayoutsInOrder) {
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TENDAL_RECEPCAO = NULL");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    std::vector<int64_t> oferecidos;
    // The layouts on offer are handed to the graphic-files window through the table CLAUSULA_IN
    // under key 99, and the hook reads them there while that window is up. ROWID gives the order
    // in which they were written, which is the order expected below.
    forms::ScopedModalHook<TF_ImpressaoEtiquetaInternaGRF> grf([&](TF_ImpressaoEtiquetaInternaGRF& w) {
      auto st =
          erp->Session().Prepare("SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE = 99 ORDER BY ROWID");
      while (st->Step()) oferecidos.push_back(st->Column(0).AsInteger());
      w.SetModalResult(forms::mrCancel);
    });
    d.btnCarregarGRF->click();
    EXPECT_EQ(grf.Count(), 1);
    EXPECT_EQ(oferecidos, (std::vector<int64_t>{50, 70, 60}))
        << "testeira, pallet, hook rack; no tendal layout";
  });
}

// The graphic-files window opened by the detail window's "Carregar GRF" button, with its printer
// port dialog and its send window, each in its real modal loop: every one closes by its exit button
// and by Escape, the port dialog's OK keeps the port typed, and the send window's "Enviar" sends
// the ticked package's file to that port.
TEST_F(Gravacao, GraphicFilesWindowsCloseByTheirButtonsAndEscapeAndSendTheFile) {
  const std::string logo = "~DGR:LOGO.GRF,2,1,0F";
  (*erp)->Execute("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (1, 'Logotipos')");
  (*erp)->Execute("INSERT INTO VESKA_PCP.ARQUIVOS_GRF VALUES (11, 1, 'LOGO.GRF', :a)", {{"a", logo}});
  (*erp)->Execute("INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF VALUES (50, 1)");
  // The fixture's scripted dialogs would answer without showing anything. This test needs the real
  // message box, so the Qt presenter takes their place, and the earlier one is kept to be put back
  // at the end.
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{kRecepcao})));
  using Fecha = std::function<void(forms::TForm&)>;
  const std::pair<const char*, Fecha> saidas[] = {
      {"Sair", [](forms::TForm& w) { kbtest::Click(w, "B_Sair"); }},
      {"Escape", [](forms::TForm& w) { kbtest::Key(w, Qt::Key_Escape); }},
  };
  for (const auto& [nome, fecha] : saidas) {
    SCOPED_TRACE(nome);
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*lista, [&](TF_Recepcao_Produto_Detalhe& d) {
      // A NextModal has to exist before the click that opens its window, because the click does
      // not return until that window has closed. The handlers are nested in the same way as the
      // windows, and each sits in its own block so that it is used up before the next one is set.
      kbtest::NextModal<TF_ImpressaoEtiquetaInternaGRF> pacotes([&](TF_ImpressaoEtiquetaInternaGRF& g) {
        {
          // The port dialog is opened twice. The first time it is left by the exit under test; the
          // second time COM1 is typed and confirmed, so the sending below depends on the port that
          // OK kept.
          kbtest::NextModal<TF_PortaImpressao> porta([&](TF_PortaImpressao& p) { fecha(p); });
          kbtest::Click(g.btnPorta);
        }
        // After a window on top has closed, this one is made active again before it gets the next
        // click or key. The Escape case in particular goes to the active window.
        ASSERT_TRUE(kbtest::Activate(g));
        {
          kbtest::NextModal<TF_PortaImpressao> porta([&](TF_PortaImpressao& p) {
            p.ComboBox1->lineEdit()->selectAll();
            QTest::keyClicks(p.ComboBox1->lineEdit(), "COM1");
            kbtest::Click(p.b_OK);
          });
          kbtest::Click(g.btnPorta);
        }
        ASSERT_TRUE(kbtest::Activate(g));
        {
          kbtest::NextModal<TF_ImpressaoEtiquetaInternaGRF_Enviar> envio(
              [&](TF_ImpressaoEtiquetaInternaGRF_Enviar& e) {
                {
                  kbtest::NextModal<QMessageBox> concluido([](QMessageBox& m) {
                    EXPECT_EQ(m.text().toStdString(), "Procedimento de Envio concluído!");
                    kbtest::Click(kbtest::ButtonWithText(m, "OK"));
                  });
                  kbtest::Click(e.btnConfirmar);
                }
                EXPECT_FALSE(e.Memo1->toPlainText().contains("FALHA"))
                    << e.Memo1->toPlainText().toStdString();
                ASSERT_TRUE(kbtest::Activate(e));
                fecha(e);
              });
          kbtest::Click(g.btnConfirmar);
        }
        ASSERT_TRUE(kbtest::Activate(g));
        fecha(g);
      });
      kbtest::Click(d, "btnCarregarGRF");
      // Escape is pressed in windows that lie over the detail window. It must close the one it was
      // meant for and leave the detail window open.
      EXPECT_TRUE(d.isVisible());
    });
    // The file reaches the printer byte for byte, without the line end that the labels carry. One
    // transmission is expected per round.
    EXPECT_EQ(rede.Recebidas(1), std::vector<std::string>{logo});
  }
  forms::SetDialogPresenter(anterior);
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// Palletizing in the detail window: the pallet-addressing window opened by F7 and by the frame's
// "F7 - Endereçar" button, and the pallet query it opens by F2, each in its real modal loop over
// the detail window's: each closes by its exit button and by Escape.
TEST_F(Gravacao, PalletAddressingAndItsQueryCloseByTheirButtonsAndEscape) {
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ORIGEM, "
      "ID_RECEPCAO_PRODUTO) "
      "VALUES (90, 10, 'I', 'N', 'R', 1)");
  // The reception's box on it: the item list is on product 10, whose pallets the frame lists.
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE, ID_DESTINO_RECEPCAO_PRODUTO, ID_PALLET) "
      "VALUES (9001, 1, 10, '00000900', 2.5, 1, 30, 90)");
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{kRecepcao})));
  using Acao = std::function<void(TF_Recepcao_Produto_Detalhe&)>;
  using Fecha = std::function<void(forms::TForm&)>;
  // Each row joins one way of opening the window with one way of closing it. The pop-up has a
  // closing action of its own because its button is called SpeedButton1, while the two larger
  // windows share B_Sair.
  const struct {
    const char* nome;
    Acao abre;
    Fecha fecha;
    Fecha fechaAviso;
  } casos[] = {
      {"F7, Sair", [](TF_Recepcao_Produto_Detalhe& d) { kbtest::Key(d, Qt::Key_F7); },
       [](forms::TForm& w) { kbtest::Click(w, "B_Sair"); },
       [](forms::TForm& w) { kbtest::Click(w, "SpeedButton1"); }},
      {"botão, Escape", [](TF_Recepcao_Produto_Detalhe& d) { kbtest::Click(d, "btnEnderecarPallet"); },
       [](forms::TForm& w) { kbtest::Key(w, Qt::Key_Escape); },
       [](forms::TForm& w) { kbtest::Key(w, Qt::Key_Escape); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*lista, [&](TF_Recepcao_Produto_Detalhe& d) {
      // "Paletizar", clicked on its box.
      QTest::mouseClick(d.cbPaletizar, Qt::LeftButton, {}, QPoint(8, d.cbPaletizar->height() / 2));
      ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
      // The button is enabled when the frame has a pallet to address. The item planted above puts
      // the list on product 10, and through it pallet 90 is found; without that item the click
      // would do nothing.
      ASSERT_TRUE(d.F_FramePaletizar1->btnEnderecarPallet->isEnabled());
      // The station has no reader type: the window says so as it shows, in the label pop-up.
      kbtest::NextModal<TF_ImpressaoEtiquetasMensagem> aviso([&](TF_ImpressaoEtiquetasMensagem& m) {
        EXPECT_EQ(m.Label1->text().toStdString(),
                  "Atenção!\rEstação de trabalho ESTACAO01 não configurada nos Parâmetros de Produção!");
        c.fechaAviso(m);
      });
      // Both this handler and the one for the pop-up are set before the window is opened, as the
      // two windows come up within the single call of c.abre.
      kbtest::NextModal<TF_EnderecamentoPallet> enderecamento([&](TF_EnderecamentoPallet& e) {
        EXPECT_EQ(e.windowTitle().toStdString(), "Endereçamento Pallets");
        {
          kbtest::NextModal<TF_ConsultaPallet> consulta([&](TF_ConsultaPallet& q) {
            EXPECT_EQ(q.windowTitle().toStdString(), "Consulta Pallet");
            c.fecha(q);
          });
          kbtest::Key(e, Qt::Key_F2);
        }
        ASSERT_TRUE(kbtest::Activate(e));
        c.fecha(e);
      });
      c.abre(d);
      EXPECT_TRUE(d.isVisible());
    });
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// Here the pallet is closed through the frame and not by a box, inside a unit opened by the host.
// The first round commits and expects the pallet closed and its label printed; the second leaves
// the unit without a commit, which undoes the close, so the pallet is still 'I' and no label may
// appear.
TEST_F(Gravacao, TheFramesPalletCloseLabelWaitsForTheHostsCommit) {
  for (const bool confirma : {true, false}) {
    SCOPED_TRACE(confirma);
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ORIGEM) "
        "VALUES (90, 10, 'I', 'N', 'R')");
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) VALUES (1, 'X', 90)");
    NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
      dialogs.Expect(forms::mtConfirmation, "Deseja encerrar o Pallet: 90 e emitir a etiqueta do mesmo?",
                     forms::mrYes);
      {
        db::UnitOfWork host(erp->Session());
        d.F_FramePaletizar1->EncerrarPallet(90, 1, "COM1");
        EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
        // Compared with the labels already looked at and not with zero, because in the second
        // round the printer has had the connection of the first.
        EXPECT_EQ(impressora.Connections(), vistas) << "no label inside the host's transaction";
        if (confirma) host.Commit();
      }
      dialogs.VerifyAllShown();
    });
    const auto etiquetas = Etiquetas(confirma ? 1 : 0);
    EXPECT_EQ(etiquetas,
              confirma ? std::vector<std::string>{"^XA^FDPA90^FS^XZ\r\n"} : std::vector<std::string>{});
    EXPECT_EQ(Scalar("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = 90").AsString(),
              confirma ? "C" : "I");
    (*erp)->Execute("DELETE FROM VESKA_PCP.PALLET");
    (*erp)->Execute("DELETE FROM VESKA_PCP.LOTE_ENTRADA");
  }
}

// -- The demo plant -----------------------------------------------------------------------------------

TEST(GravacaoDemo, ABoxOfAnOpenDemoReceptionGetsTheDemoBoxLabel) {
  // This test does not use the fixture, so it sets its own guards. A modal window that nobody
  // answers would hold the run forever, and here it is reported as a failure with its name; an
  // unexpected dialog is reported in the same manner.
  forms::ModalHooks::SetUnhooked(
      [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  QTemporaryDir dir;
  ImpressoraEtiquetas rede;
  rede.Liga(dir);
  sim::LabelPrinterSim& impressora = rede.sim;
  const std::string path = dir.filePath("demo.db").toStdString();
  erp::DemoDatabase::Create(path, {"demo-role", ""});
  auto demo = erp::OpenSession(path, "OPERADOR");
  forms::SetWorkingFolder(dir.path().toStdString() + "/");
  setenv("ClientName", "RECEPCAO02", 1);
  // The order counts: the library is loaded, then given the session, and then the company is set
  // on that session. The queries and the window below work on company 1 and this session.
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(demo.get());
  demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  auto valor = [&](const std::string& sql) {
    auto st = demo->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  };
  // The reception is looked up and not written down, so the test goes on working when the demo
  // data is numbered differently. It takes the first open one of type C or E, and the type found
  // is used to put the list on the right page before it is located.
  const db::Variant recepcao = valor(
      "SELECT MIN(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE DATA_ENCERRAMENTO IS NULL "
      "AND CODIGO_EMPRESA = 1 AND TIPO_RECEPCAO IN ('C', 'E')");
  ASSERT_FALSE(recepcao.IsNull());
  const std::string tipo =
      valor("SELECT TIPO_RECEPCAO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
            recepcao.AsString())
          .AsString();
  const double produto = valor("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VESKA_VEN.PRODUTO").AsFloat();
  {
    // The block closes the list and destroys it before LibraryExit further down takes away what it
    // works with.
    auto lista = std::make_unique<TF_Recepcao_Produto>();
    lista->FormShow();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", recepcao));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      d.cbImprimeEtq->setChecked(true);
      EXPECT_TRUE(d.DefineLayoutEtiqueta(produto));
      EXPECT_EQ(d.vIdLayoutEtiqueta, 8002);
      EXPECT_EQ(d.txtEtiqueta->text().toStdString(), "Etiqueta caixa recepção (ZPL)");
      d.GravaItemRecepcao(1, 8, "77700001", 20.5, produto, 1, 0, 0, 0, forms::EncodeDate(2026, 12, 16),
                          db::Variant(int64_t{1}), db::Variant(int64_t{0}), true, false);
      EXPECT_TRUE(d.retornoFuncaoLDE);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
    lista->Close();
  }
  // The batch may still be running after the windows have gone. Both waits come before the label
  // is read: the first for the batch to end, the second for the printer to have taken a
  // connection.
  EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  ASSERT_TRUE(impressora.WaitConnections(1));
  // The demo's box label reads the box's record: its number, product, received weight and
  // validity (the production date and the product's shelf life).
  const std::string etiqueta = impressora.Received(0);
  EXPECT_NE(etiqueta.find("^FD77700001^FS"), std::string::npos) << etiqueta;
  const std::string codigo =
      valor("SELECT CODIGO_PRODUTO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = " +
            forms::FloatToStr(produto))
          .AsString();
  // The expected date is worked out by the database from the production date passed to the save
  // and the product's shelf life. The assertion below guards the case of a product without a shelf
  // life: the date would then be empty and the comparison would no longer test a date.
  const std::string validade =
      valor(
          "SELECT TO_CHAR(TO_DATE('16/12/2026', 'DD/MM/YYYY') + DIAS_VALIDADE, 'DD/MM/YYYY') FROM "
          "VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = " +
          forms::FloatToStr(produto))
          .AsString();
  ASSERT_FALSE(validade.empty());
  // The weight 20.5 is printed as 20,500 kg, with a comma and three decimals, on the same field as
  // the product code.
  EXPECT_NE(etiqueta.find("^FD" + codigo + " 20,500 kg^FS"), std::string::npos) << etiqueta;
  EXPECT_NE(etiqueta.find("^FDVAL " + validade + "^FS"), std::string::npos) << etiqueta;
  kb::LibraryExit();
  rede.Desliga();
  forms::SetWorkingFolder("");
  unsetenv("ClientName");
  forms::ModalHooks::SetUnhooked(nullptr);
}

// The non-modal notices of a printer's stop (that it stopped, the labels it left owed), as they show.
class AvisosDevidas : public QObject {
 public:
  // Installed on the application, the filter sees the events of every object, so the notices are
  // found without knowing who creates them. It has to be removed in the destructor, as the
  // application lives longer than this object.
  AvisosDevidas() { qApp->installEventFilter(this); }
  ~AvisosDevidas() override { qApp->removeEventFilter(this); }
  // Each notice once, as it first shows; the text the last one shows now ("" once it closed).
  std::string Texto() const {
    // The notice may have been destroyed by the time the test asks. The pointer is then null and
    // the text is empty, the same answer as when no notice has been shown.
    if (janelas.empty() || !janelas.back()) return "";
    auto* rotulo = janelas.back()->findChild<QLabel*>("lblMsg");
    return rotulo ? rotulo->text().toStdString() : "";
  }
  // QPointer turns to null when its window is destroyed, but the entry stays. The size therefore
  // counts the notices shown so far, including those that have closed.
  std::vector<QPointer<QObject>> janelas;

 protected:
  // A window counts at its first Show; a notice that is hidden and shown again is already in the
  // list and is not added twice. The filter returns false so that every event still reaches the
  // object it was meant for.
  bool eventFilter(QObject* o, QEvent* e) override {
    const QString nome = o->objectName();
    if (e->type() == QEvent::Show &&
        (nome == "F_AvisoEtiquetasDevidas" || nome == "F_AvisoImpressoraParada") &&
        std::find(janelas.begin(), janelas.end(), o) == janelas.end())
      janelas.emplace_back(o);
    return false;
  }
};

// A stop longer than the printer's stop limit while boxes go on being weighed: no box stops the
// operator with a pop-up; the port's one notice counts the labels owed (they stay recorded; the
// label left in flight is not one of them: it is on its way). When that label reaches the printer
// the station offers the owed ones once, in place; printing them prints each once, after it, in
// the order of the boxes, and the next box prints as usual. The printer is a pseudo-terminal whose
// line the test fills and stops reading; short time-outs.
TEST_F(Gravacao, BoxesWeighedDuringAStopPastTheLimitCostOneNoticeAndAreOfferedOnceThePrinterIsBack) {
  // The master end plays the printer and the test reads from it what was sent; the slave end is
  // the device that COM1 is pointed at. Neither end may block, since the test has to keep its own
  // event loop going while the line is held.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string escravo = ptsname(master);
  // Writes the whole settings file again with one number for both the write time-out and the stop
  // limit. The test calls it twice, with 1 second so that the stop is noticed quickly, and later
  // with 600 so that the limit does not strike again while the labels are being read.
  auto configura = [&](int segundos) {
    std::ofstream(folder.filePath("printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos << "\nStopLimit=" << segundos
        << "\nCupsServer=" << folder.filePath("no-cups.sock").toStdString()
        << "\n[Ports]\nCOM1=device:" << escravo << "\n";
  };
  configura(1);
  // The printer stops taking data: its line is held (XOFF, as a serial printer does), until it
  // lets go (XON).
  const int linha = open(escravo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(linha, 0);
  // Writing XOFF or XON to the master takes effect a little later on the other end. The loop waits
  // until the device is writable after XON (0x11), or no longer writable after XOFF (0x13), and
  // gives up after 30 seconds. Without it the first label could slip through before the line is
  // held.
  auto fluxo = [&](char c) {
    ASSERT_EQ(write(master, &c, 1), 1);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      pollfd p{linha, POLLOUT, 0};
      const bool livre = poll(&p, 1, 10) == 1 && (p.revents & POLLOUT);
      if (livre == (c == 0x11) || std::chrono::steady_clock::now() > limite) break;
    }
  };
  fluxo(0x13);
  AvisosDevidas avisos;
  const std::vector<std::string> caixas = {"00012346", "00012347", "00012348"};
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    for (size_t i = 0; i < caixas.size(); ++i) {
      Grava(d, 1, caixas[i], 7.0 + static_cast<double>(i));
      // Waiting for each box's batch fixes the order of events: the first label gets stuck on the
      // held line, and the two after it find the printer already stopped and stay owed.
      ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(60)));
    }
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The notice is updated through the event loop, so the test lets events run while it waits. It
    // expects the count to reach 2, for boxes 00012347 and 00012348.
    while (avisos.Texto() != TextoEtiquetasDevidasPorta("COM1", 2) &&
           std::chrono::steady_clock::now() < limite)
      QTest::qWait(5);
    EXPECT_TRUE(mensagens.empty()) << mensagens.size() << " pop-ups: " << mensagens.front();
    EXPECT_EQ(avisos.Texto(), TextoEtiquetasDevidasPorta("COM1", 2)) << "the one on its way is not owed";
    EXPECT_EQ(avisos.janelas.size(), 1u) << "one notice, counting box by box";
    // The records say 3 where the notice says 2. The label in flight keeps its record until it is
    // known to have arrived, so that a crash at this point would not lose it.
    EXPECT_EQ(Devidas(*erp), 3) << "every label stays owed";
    // The printer reads again: the label left in flight arrives, then the window offers the others.
    configura(600);
    fluxo(0x11);
    // Set before the reading starts, because the offer comes up from the event loop that runs
    // inside the reading. Created later it would miss it.
    ProximaOferta oferta(ProximaOferta::Imprime);
    // Counts every occurrence of a box's label in what was read, so that a label can be waited for
    // by its number while the text is still coming in.
    auto conta = [](const std::string& lido, const std::string& caixa) {
      size_t n = 0;
      for (size_t p = lido.find("CX" + caixa); p != std::string::npos; p = lido.find("CX" + caixa, p + 1))
        ++n;
      return n;
    };
    // Reading stops when the last box has been seen, no batch is active and nothing is owed. The
    // first condition alone would not do: the bytes may have arrived while the debt is still being
    // cleared, and the check on the debts below would then fail by chance.
    std::string lido = testsupport::ReadDeviceUntil(
        master,
        [&](const std::string& l) {
          return conta(l, caixas.back()) > 0 && LotesEtiquetaAtivos() == 0 && Devidas(*erp) == 0;
        },
        std::chrono::minutes(2), [] { QTest::qWait(5); });
    EXPECT_TRUE(oferta.Acted()) << "one offer";
    EXPECT_EQ(oferta.Vista().etiquetas,
              (std::vector<std::pair<std::string, bool>>{{"Caixa 00012347 - não impressa", true},
                                                         {"Caixa 00012348 - não impressa", true}}));
    // The next box prints as usual.
    Grava(d, 1, "00012349", 11);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(60)));
    lido += testsupport::ReadDeviceUntil(
        master, [&](const std::string& l) { return conta(l, "00012349") > 0; }, std::chrono::minutes(1),
        [] { QTest::qWait(5); });
    std::string esperado;
    for (const auto& c : caixas) esperado += "^XA^FDCX" + c + "^FS^XZ\r\n";
    esperado += "^XA^FDCX00012349^FS^XZ\r\n";
    // Comparing the whole stream as one text covers three things together: no label is missing,
    // none came twice, and the one that was in flight precedes the two printed from the offer.
    EXPECT_EQ(lido, esperado) << "each label once, in the order of its box";
    EXPECT_EQ(Devidas(*erp), 0);
    EXPECT_TRUE(mensagens.empty()) << mensagens.size() << " pop-ups: " << mensagens.front();
    EXPECT_EQ(avisos.janelas.size(), 1u);
  });
  close(linha);
  close(master);
}

}  // namespace
