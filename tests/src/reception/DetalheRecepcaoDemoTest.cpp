// The detail window opened from the reception list on the demo plant, rendered for review.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "support/TestPaths.h"

namespace {

TEST(DetalheDemo, OpensFromTheListOnTheDemoPlantAndRenders) {
  forms::ModalHooks::SetUnhooked(
      [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  QTemporaryDir dir;
  const std::string path = dir.filePath("demo.db").toStdString();
  erp::DemoDatabase::Create(path, {"demo-role", ""});
  auto demo = erp::OpenSession(path, "OPERADOR");
  forms::SetWorkingFolder(dir.path().toStdString() + "/");
  setenv("ClientName", "RECEPCAO01", 1);
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(demo.get());
  demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  {
    auto lista = std::make_unique<TF_Recepcao_Produto>();
    lista->FormShow();
    ASSERT_NE(F_Recepcao_Produto_Detalhe, nullptr);
    ASSERT_FALSE(lista->MainTable.IsEmpty());
    int abertas = 0;
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      ++abertas;
      EXPECT_EQ(d.lblBalancaSelecionada->text().toStdString(), "Balança 1");
      EXPECT_EQ(d.cbPortaImpressora->currentText().toStdString(), "COM1");
      d.resize(1280, 860);
      EXPECT_TRUE(d.grab().save(QString(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe_demo.png"));
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->MainTable.First();
    // The demo station's scale (COM4, with port detection) and serial reader (COM3) are not
    // attached to this machine: the window says so when it sets them up.
    auto aviso = [&](const std::string& texto) {
      forms::ScriptedDialogPresenter::Expectation e;
      e.kind = forms::DialogKind::MessageBox;
      e.caption = ".:: Advertência ::.";
      e.text = texto;
      e.type = forms::mtWarning;
      dialogs.Expect(e);
    };
    aviso("Porta de Comunicação parametrizada \"COM4\" não existe ou está indisponível.");
    dialogs.Expect(
        forms::mtWarning,
        "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de "
        "Trabalho!!",
        forms::mrOk);
    aviso("Leitor Serial parametrizado \"COM3\" não existe ou está indisponível.");
    if (!lista->MainTable.FieldByName("Data Encerramento").IsNull())
      dialogs.ExpectText("Recepção Encerrada !!!\r\nSerá possível somente visualizar os dados.", forms::mrOk);
    lista->B_AlteraClick();
    EXPECT_EQ(abertas, 1);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    lista->Close();
  }
  kb::LibraryExit();
  forms::SetWorkingFolder("");
  unsetenv("ClientName");
  forms::ModalHooks::SetUnhooked(nullptr);
}

}  // namespace
