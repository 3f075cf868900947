// The message window of the reception floor, and one picture of each base window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "LibraryFixture.h"
#include "base/C_Consult_Form5.h"
#include "base/C_DetailGrid5.h"
#include "base/C_Filter5.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_Erro.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_ProcessarContabilizacaoInconsistencia.h"
#include "forms/Sound.h"
#include "support/TestPaths.h"

namespace {

struct MensagemPadraoTest : ::testing::Test {
  QTemporaryDir sounds;
  std::vector<std::string> heard;
  void SetUp() override {
    forms::SetSoundFolder(sounds.path().toStdString() + "/");
    forms::SetSoundObserver([this](const std::string& s) { heard.push_back(s); });
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  }
  void TearDown() override {
    forms::SetSoundObserver(nullptr);
    forms::ModalHooks::SetUnhooked(nullptr);
  }
};

TEST_F(MensagemPadraoTest, TrimmedTextBeepWithoutTheFileAndEnterCloses) {
  int result = -1;
  forms::ScopedModalHook<TF_MensagemPadrao> hook([&](TF_MensagemPadrao& w) {
    EXPECT_EQ(w.lblMsg->text(), "Caixa sem etiqueta\r\nVerifique");
    EXPECT_EQ(w.lblMsg->font().pointSize(), 28);
    EXPECT_EQ(w.Caption(), "Mensagem");
    EXPECT_TRUE(w.btnOk->isVisible());
    EXPECT_FALSE(w.btnSim->isVisible());
    EXPECT_FALSE(w.btnNao->isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::keyClick(&w, Qt::Key_Return);
    result = w.ModalResult();
  });
  ExibeMensagem("  \r\n Caixa sem etiqueta\r\nVerifique \r\n ", 28, true);
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(result, forms::mrOk);
  EXPECT_EQ(heard, std::vector<std::string>{""});  // the system beep
}

TEST_F(MensagemPadraoTest, NoSoundUnlessAskedAndTheFileWhenPresent) {
  bool enabled = false;
  forms::ScopedModalHook<TF_MensagemPadrao> hook([&](TF_MensagemPadrao& w) {
    enabled = w.PlayerErroEnabled;
    w.btnOk->click();
  });
  ExibeMensagem("Pesagem concluída", 12, false);
  EXPECT_TRUE(heard.empty());
  QFile wav(sounds.path() + "/Erro.wav");
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  wav.write("RIFF");
  wav.close();
  ExibeMensagem("Balança sem peso", 12, true);
  EXPECT_TRUE(enabled);  // the player took the file (without an audio device it beeps instead)
  EXPECT_EQ(heard.size(), 1u);
}

// One picture of each base window and of the lookup dialog with rows, in the build folder.
class RenderTest : public LibraryFixture {};

TEST_F(RenderTest, BaseWindowsAndLookupDialogToPng) {
  erp->Execute(
      "insert into veska_ven.entidade (id_entidade, razao_social, cidade, ativa) values (1, 'Frigorífico "
      "Alfa', 'Goiânia', 1)");
  erp->Execute(
      "insert into veska_ven.entidade (id_entidade, razao_social, cidade, ativa) values (2, 'Casa de Carnes "
      "Beta', 'Cuiabá', 1)");
  erp->Execute(
      "insert into veska_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
      "descricao_erro) values (1, sysdate, 'NF-77', 'NF', '77', 'Conta contábil não informada')");
  auto save = [](QWidget& w, const char* name) {
    w.resize(w.size().expandedTo(QSize(520, 260)));
    EXPECT_TRUE(w.grab().save(QString(KB_BINARY_DIR) + "/" + name)) << name;
  };
  TF_Single_Form5 single;
  save(single, "tf_single_form5.png");
  TF_Consult_Form5 consult;
  save(consult, "tf_consult_form5.png");
  TFilter5 filter;
  save(filter, "tfilter5.png");
  TF_DetailGrid5 detail;
  save(detail, "tf_detailgrid5.png");
  TF_ProcessarContabilizacaoInconsistencia list;
  list.Q_Inconsistencia.Open();
  save(list, "tf_processarcontabilizacaoinconsistencia.png");
  F_Erro->Memo1->setPlainText("Registro já cadastrado.");
  save(*F_Erro, "tf_erro.png");
  TF_MensagemPadrao message;
  message.lblMsg->setText("Caixa sem etiqueta");
  save(message, "tf_mensagempadrao.png");
  forms::ScopedModalHook<TF_PesquisaGlobal5> hook([&](TF_PesquisaGlobal5& w) {
    save(w, "tf_pesquisaglobal5.png");
    w.B_Cancela->click();
  });
  F_PesquisaGlobal5->Open("select ID_ENTIDADE, RAZAO_SOCIAL, CIDADE from veska_ven.entidade", 1, 2, 3,
                          pgWordSearch, "");
  EXPECT_EQ(hook.Count(), 1);
}

}  // namespace
