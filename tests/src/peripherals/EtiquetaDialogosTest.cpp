// The station's small label dialogs: scale chooser, printer port, label message pop-up, and the
// graphic files sent to a label printer.
#include <gtest/gtest.h>

#include <QTimer>

#include "LabelsFixture.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_ImpressaoEtiquetaInternaGRF.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"
#include "peripherals/U_PortaImpressao.h"
#include "peripherals/U_SelecionarBalanca.h"

namespace {

using Expectation = forms::ScriptedDialogPresenter::Expectation;

class EtiquetaDialogosTest : public LabelsTest {
 protected:
  void SetUp() override {
    LabelsTest::SetUp();
    forms::SetWorkingFolder(Folder());
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  }
  void TearDown() override {
    forms::ModalHooks::SetUnhooked(nullptr);
    forms::SetWorkingFolder("");
    LabelsTest::TearDown();
  }
  void ExpectDialog(const std::string& text, forms::TMsgDlgType type) {
    Expectation e;
    e.text = text;
    e.type = type;
    dialogs_.Expect(e);
  }
  std::string PortFile() {
    std::ifstream in(forms::NativePath(kArquivoPortaImpressao), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(EtiquetaDialogosTest, ScaleChooserSharesIndexesPerPortAndKeepsOneDefault) {
  Exec("INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'GENERICA', 'G')");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA) VALUES (5, "
      "'EST1', 1)");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA) VALUES (6, "
      "'EST2', 1)");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, PORTA, DESCRICAO_BALANCA) VALUES (51, 5, 1, 1, 'COM1', 'Plataforma A')");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, PORTA, DESCRICAO_BALANCA) VALUES (52, 5, 1, 0, 'COM1', 'Plataforma B')");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, IP, IP_PORTA, COMUNICACAO, DESCRICAO_BALANCA) VALUES (53, 5, 1, 0, '10.0.0.5', 4001, 'I', "
      "'Rede')");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, PORTA, DESCRICAO_BALANCA) VALUES (61, 6, 1, 1, 'COM2', 'Outra estação')");
  TF_SelecionarBalanca w;
  w.setarParametros(1, "EST1", 0);
  ASSERT_EQ(w.cmbBalanca->count(), 3);
  EXPECT_EQ(w.cmbBalanca->currentText().toStdString(), "Plataforma A") << "the default item first";
  std::map<int64_t, int64_t> indice;
  for (w.qryBalanca.First(); !w.qryBalanca.Eof(); w.qryBalanca.Next())
    indice[w.qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger()] =
        w.qryBalanca.FieldByName("INDICE").AsInteger();
  EXPECT_EQ(indice, (std::map<int64_t, int64_t>{{51, 0}, {52, 0}, {53, 1}}));

  // Cancel after moving the selection writes nothing.
  w.setarParametros(1, "EST1", 52);
  EXPECT_EQ(w.cmbBalanca->currentText().toStdString(), "Plataforma B");
  w.spCancelar->click();
  EXPECT_FALSE(w.balancaSelecionada());
  EXPECT_EQ(Count("SELECT PADRAO FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = 51"),
            1);

  // Picking B while A is the default: B becomes the only default of the station.
  erp_->StartTransaction();
  w.setarParametros(1, "EST1", 52);
  w.spSelecionar->click();
  EXPECT_TRUE(w.balancaSelecionada());
  EXPECT_EQ(w.indiceBalancaSeleciona(), 0);
  EXPECT_EQ(w.parametroPeriferico().id_parametro_balanca_item.AsInteger(), 52);
  EXPECT_TRUE(erp_->InTransaction()) << "the write joins the caller's transaction";
  erp_->Commit();
  EXPECT_EQ(Count("SELECT SUM(PADRAO) FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA = 5"),
            1);
  EXPECT_EQ(Count("SELECT PADRAO FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = 52"),
            1);
  EXPECT_EQ(Count("SELECT PADRAO FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = 61"),
            1)
      << "other stations keep their default";
}

TEST_F(EtiquetaDialogosTest, PrinterPortDialogStoresTheNameInItsOwnFile) {
  {
    forms::ScopedModalHook<TF_PortaImpressao> hook([&](TF_PortaImpressao& w) {
      w.FormShow();
      EXPECT_EQ(w.ComboBox1->currentText(), QString());
      ExpectDialog("A porta de impressão não foi selecionada!", forms::mtError);
      w.b_OK->click();
      EXPECT_EQ(w.ModalResult(), 0) << "the window stays open";
      w.ComboBox1->setEditText(QStringLiteral("\\\\SRV\\ZEBRA"));
      w.b_OK->click();
    });
    TF_PortaImpressao w;
    w.ShowModal();
  }
  EXPECT_EQ(PortFile(), "[PORTA] \\\\SRV\\ZEBRA");
  EXPECT_FALSE(forms::FileExists(forms::NativePath(".\\PORT.INI"))) << "not the reversal dialog's file";
  TF_PortaImpressao again;
  again.FormShow();
  EXPECT_EQ(again.ComboBox1->currentText().toStdString(), "\\\\SRV\\ZEBRA");
  std::ofstream(forms::NativePath(kArquivoPortaImpressao)) << "[PORT";
  TF_PortaImpressao shortLine;
  shortLine.FormShow();
  EXPECT_EQ(shortLine.ComboBox1->currentText(), QString());
}

TEST_F(EtiquetaDialogosTest, MessagePopUpButtonsAndSound) {
  std::vector<std::string> heard;
  forms::SetSoundObserver([&](const std::string& s) { heard.push_back(s); });
  struct Case {
    const char* what;
    std::function<void(TF_ImpressaoEtiquetasMensagem&)> press;
    int resultado;
  };
  const Case cases[] = {
      {"Sim", [](TF_ImpressaoEtiquetasMensagem& w) { w.SpeedButton2->click(); }, 6},
      {"Não", [](TF_ImpressaoEtiquetasMensagem& w) { w.SpeedButton3->click(); }, 7},
      {"Esc", [](TF_ImpressaoEtiquetasMensagem& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 7},
      {"OK", [](TF_ImpressaoEtiquetasMensagem& w) { w.SpeedButton1->click(); }, 1},
  };
  for (const auto& c : cases) {
    heard.clear();
    TF_ImpressaoEtiquetasMensagem w;
    EXPECT_FALSE(w.montagem_pallet);
    w.Label1->setText(QStringLiteral("Pallet não encontrado!"));
    forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem> hook([&](TF_ImpressaoEtiquetasMensagem& m) {
      m.show();
      c.press(m);
    });
    w.ShowModal();
    EXPECT_EQ(w.resultado, c.resultado) << c.what;
    EXPECT_EQ(heard, std::vector<std::string>{""}) << c.what << ": one beep without the sound file";
  }
  forms::SetSoundObserver(nullptr);
}

class GraficosTest : public EtiquetaDialogosTest {
 protected:
  void SetUp() override {
    EtiquetaDialogosTest::SetUp();
    Exec("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (1, 'Logotipos')");
    Exec("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (2, 'Vazio')");
    Exec("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (3, 'Selos')");
    Exec("INSERT INTO VESKA_PCP.PACOTE_GRF VALUES (4, 'Outros')");
    Exec("INSERT INTO VESKA_PCP.ARQUIVOS_GRF VALUES (11, 1, 'LOGO.GRF', :a)", {{"a", db::Variant(logo_)}});
    Exec("INSERT INTO VESKA_PCP.ARQUIVOS_GRF VALUES (31, 3, 'SIF.GRF', :a)", {{"a", db::Variant(selo_)}});
    Exec("INSERT INTO VESKA_PCP.ARQUIVOS_GRF VALUES (41, 4, 'OUTRO.GRF', '~DGR:X.GRF,1,1,00')");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (10, 'Caixa')");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (11, 'Pallet')");
    // Both layouts need package 1; layout 10 also needs 3.
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF VALUES (10, 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF VALUES (11, 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_GRF VALUES (10, 3)");
    Exec("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 10)");
    Exec("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 11)");
  }
  static std::vector<int64_t> Ticked(db::TQuery& q) {
    std::vector<int64_t> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName("SELECIONADO").AsInteger());
    q.First();
    return out;
  }
  // Opens the package window and runs `send` in the sending window.
  void Send(const std::function<void(TF_ImpressaoEtiquetaInternaGRF_Enviar&)>& send) {
    forms::ScopedModalHook<TF_ImpressaoEtiquetaInternaGRF_Enviar> enviar(
        [&](TF_ImpressaoEtiquetaInternaGRF_Enviar& w) {
          send(w);
          w.B_Sair->click();
        });
    forms::ScopedModalHook<TF_ImpressaoEtiquetaInternaGRF> pacotes([&](TF_ImpressaoEtiquetaInternaGRF& w) {
      w.FormShow();
      w.btnConfirmar->click();
      w.B_Sair->click();
    });
    TF_ImpressaoEtiquetaInternaGRF w;
    w.ShowModal();
    EXPECT_EQ(enviar.Count(), 1);
  }
  const std::string logo_ = "~DGR:LOGO.GRF,4,1,FF00\r\nçã\x01";
  const std::string selo_ = "~DGR:SIF.GRF,2,1,0F";
};

TEST_F(GraficosTest, PreSelectionAndSelectionButtons) {
  forms::ScopedModalHook<TF_ImpressaoEtiquetaInternaGRF> hook([&](TF_ImpressaoEtiquetaInternaGRF& w) {
    w.FormShow();
    EXPECT_EQ(Ticked(w.Q_Grf), (std::vector<int64_t>{1, 0, 1, 0})) << "every package a layout needs";
    EXPECT_EQ(w.Q_Layout.RecordCount(), 2);
    EXPECT_TRUE(w.btnConfirmar->isEnabled());
    std::vector<QWidget*> order;
    for (QAction* a : w.ToolBar1->actions()) {
      QWidget* b = w.ToolBar1->widgetForAction(a);
      if (b == w.btnConfirmar || b == w.btnPorta || b == w.B_Sair) order.push_back(b);
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{w.btnConfirmar, w.btnPorta, w.B_Sair}));
    EXPECT_TRUE(w.B_Sair->isVisibleTo(&w));
    w.btnInverter->click();
    EXPECT_EQ(Ticked(w.Q_Grf), (std::vector<int64_t>{0, 1, 0, 1}));
    w.btnSelecionar->click();
    EXPECT_EQ(Ticked(w.Q_Grf), (std::vector<int64_t>{1, 1, 1, 1}));
    w.btnDesmarcar->click();
    EXPECT_EQ(Ticked(w.Q_Grf), (std::vector<int64_t>{0, 0, 0, 0}));
    // No port file yet.
    ExpectDialog("A porta de impressão não foi selecionada!", forms::mtError);
    w.btnConfirmar->click();
    forms::WritePortFile(kArquivoPortaImpressao, "COM1");
    w.Q_Grf.First();
    w.Q_Grf.Next();  // package 2 has no files
    w.Q_Grf.Edit();
    w.Q_Grf.FieldByName("SELECIONADO").SetValue(db::Variant(int64_t{1}));
    w.Q_Grf.Post();
    ExpectDialog("É Necessário selecionar ao menos um pacote com arquivo!", forms::mtWarning);
    w.btnConfirmar->click();
    w.B_Sair->click();
  });
  TF_ImpressaoEtiquetaInternaGRF w;
  w.ShowModal();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA.CLAUSULA_IN WHERE CHAVE = 99"), 0) << "the exit clears key 99";
}

TEST_F(GraficosTest, FilesAreSentAsTheirBytesAndLoggedInTheCallersUnitOfWork) {
  forms::WritePortFile(kArquivoPortaImpressao, "COM1");
  erp_->StartTransaction();
  Send([&](TF_ImpressaoEtiquetaInternaGRF_Enviar& w) {
    EXPECT_EQ(w.sPorta, "COM1");
    ExpectDialog("Procedimento de Envio concluído!", forms::mtInformation);
    w.btnConfirmar->click();
    EXPECT_EQ(w.Memo1->toPlainText().toStdString(),
              "SUCESSO: Arquivo LOGO.GRF OK!\nSUCESSO: Arquivo SIF.GRF OK!");
    db::TQuery& itens = F_ImpressaoEtiquetaInternaGRF->Q_GrfItem;
    EXPECT_EQ(Ticked(itens), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(forms::Trim(itens.FieldByName("STATUS").AsString()), "Enviado com sucesso!");
    ExpectDialog("É Necessário selecionar ao menos um arquivo!", forms::mtWarning);
    w.btnConfirmar->click();
  });
  EXPECT_EQ(zebra_.Received(0), logo_) << "no re-encoding, nothing added";
  EXPECT_EQ(zebra_.Received(1), selo_);
  EXPECT_TRUE(erp_->InTransaction()) << "the caller's unit of work stays open";
  erp_->Commit();
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM VESKA_PCP.ARQUIVOS_GRF_IMPRESSAO WHERE ESTACAO_TRABALHO = 'ESTACAO01' "
            "AND PORTA_IMPRESSAO = 'COM1' AND USUARIO_IMPRESSAO = 'OPERADOR' AND DATA_IMPRESSAO IS NOT NULL"),
      2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.ARQUIVOS_GRF_IMPRESSAO WHERE ID_ARQUIVOS_GRF = 11 "
                  "AND DESCRICAO_PACOTE = 'Logotipos' AND NOME_ARQUIVO = 'LOGO.GRF'"),
            1);
}

TEST_F(GraficosTest, RefusedPortsFailEachFileAndLogNothing) {
  struct Case {
    const char* port;
    bool dialogPerFile;
    const char* line;
  };
  const Case cases[] = {
      {"GENERIC", true, "FALHA: Operation aborted. Arquivo "},
      {"LPT9", false, "FALHA: Acesso Negado. Arquivo "},
      {"/etc/hostname", false, "FALHA: Acesso Negado. Arquivo "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    Exec("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 10)");
    forms::WritePortFile(kArquivoPortaImpressao, c.port);
    Send([&](TF_ImpressaoEtiquetaInternaGRF_Enviar& w) {
      if (c.dialogPerFile)
        for (int i = 0; i < 2; ++i)
          ExpectDialog(std::string("Porta inválida! (") + c.port + ")", forms::mtError);
      ExpectDialog("Procedimento de Envio concluído com falhas, verifique e tente novamente!",
                   forms::mtWarning);
      w.btnConfirmar->click();
      EXPECT_EQ(w.Memo1->toPlainText().toStdString(),
                std::string(c.line) + "LOGO.GRF\n" + c.line + "SIF.GRF");
      EXPECT_EQ(Ticked(F_ImpressaoEtiquetaInternaGRF->Q_GrfItem), (std::vector<int64_t>{1, 1}));
    });
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.ARQUIVOS_GRF_IMPRESSAO"), 0);
  EXPECT_EQ(zebra_.Connections(), 0u);
}

// A printer that takes no data: the sending window keeps processing events while it waits, shows
// that it waits (the wait cursor, the file's status), and says why each file failed in the plant's
// language; the file it had started still reaches the printer whole once the printer reads.
TEST_F(GraficosTest, APrinterThatTakesNoDataNeitherFreezesTheWindowNorSpeaksEnglish) {
  settings_ = "WriteTimeout=1\nStopLimit=1\n";
  WriteConfig();
  const std::string grande = "~DGR:LOGO.GRF," + std::string(1 << 20, 'F');  // more than the pty holds
  Exec("UPDATE VESKA_PCP.ARQUIVOS_GRF SET ARQUIVO = :a WHERE ID_ARQUIVOS_GRF = 11",
       {{"a", db::Variant(grande)}});
  forms::WritePortFile(kArquivoPortaImpressao, "COM4");
  int eventos = 0;
  bool esperando = false;
  Send([&](TF_ImpressaoEtiquetaInternaGRF_Enviar& w) {
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
      ++eventos;
      db::TQuery& itens = F_ImpressaoEtiquetaInternaGRF->Q_GrfItem;
      if (forms::HourglassCursor::Active() && !w.btnConfirmar->isEnabled() &&
          forms::Trim(itens.FieldByName("STATUS").AsString()) == "Enviando...")
        esperando = true;
    });
    relogio.start(10);
    ExpectDialog("Procedimento de Envio concluído com falhas, verifique e tente novamente!",
                 forms::mtWarning);
    w.btnConfirmar->click();
    relogio.stop();
    EXPECT_EQ(
        w.Memo1->toPlainText().toStdString(),
        "FALHA: A impressora da porta COM4 não recebeu dados em 1 segundo(s). Arquivo LOGO.GRF\n"
        "FALHA: A impressora da porta COM4 está ocupada: ainda não recebeu todo o envio anterior. Arquivo "
        "SIF.GRF");
    EXPECT_EQ(Ticked(F_ImpressaoEtiquetaInternaGRF->Q_GrfItem), (std::vector<int64_t>{1, 1}));
  });
  EXPECT_GT(eventos, 0) << "events were processed during the send";
  EXPECT_TRUE(esperando) << "the window showed that it waits";
  EXPECT_TRUE(SameBytes(ReadAllPending(master_, "COM4"), grande)) << "the file it had started, whole";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.ARQUIVOS_GRF_IMPRESSAO"), 0);
}

}  // namespace
