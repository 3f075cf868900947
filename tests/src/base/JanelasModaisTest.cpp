// The library's modal windows as the operator meets them: opened from a click inside another
// window's real modal loop (itself shown from a guarded handler), each running its own real loop,
// closed by its own buttons and keys. No modal hook.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "LibraryFixture.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_Erro.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_Preview.h"
#include "forms/Guard.h"
#include "report/Report.h"
#include "support/RealModal.h"

namespace {

// A window of the station, shown modally, whose button runs the road under test.
class TF_Posto : public forms::TForm {
 public:
  TF_Posto() {
    setObjectName("F_Posto");
    auto* l = new QVBoxLayout(this);
    l->addWidget(B_Abre);
    l->addWidget(B_Fecha);
    SetButtonModalResult(B_Fecha, forms::mrOk);
  }
  QPushButton* B_Abre = new QPushButton("&Abre", this);
  QPushButton* B_Fecha = new QPushButton("&Fecha", this);
};

class JanelasModais : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    forms::ModalHooks::SetUnhooked(nullptr);
  }
  // Runs `road` from a click in the station window's real modal loop; the station window then
  // closes by its own button.
  static void PeloPosto(const std::function<void()>& road) {
    TF_Posto posto;
    forms::Connect(posto.B_Abre, &QPushButton::clicked, &posto, road);
    kbtest::NextModal<TF_Posto> p([&](TF_Posto& w) {
      kbtest::Click(w.B_Abre);
      EXPECT_TRUE(w.isVisible());
      kbtest::Click(w.B_Fecha);
    });
    int r = 0;
    forms::RunGuarded([&] { r = posto.ShowModal(); });
    EXPECT_EQ(r, forms::mrOk);
  }
  kbtest::ModalWatch watch;
};

TEST_F(JanelasModais, MessageWindowClosesByItsButtonAndByEnter) {
  for (bool porTecla : {false, true}) {
    PeloPosto([&] {
      kbtest::NextModal<TF_MensagemPadrao> m([&](TF_MensagemPadrao& w) {
        EXPECT_EQ(w.lblMsg->text(), "Produto não encontrado!");
        if (porTecla)
          kbtest::Key(w, Qt::Key_Return);
        else
          kbtest::Click(w.btnOk);
      });
      ExibeMensagem("  Produto não encontrado!\n", 22, false);
    });
  }
}

TEST_F(JanelasModais, ErrorWindowClosesByItsButtonAndByEnter) {
  for (bool porTecla : {false, true}) {
    SCOPED_TRACE(porTecla ? "Enter" : "OK");
    // The handler's error shows the window once the handler has unwound.
    kbtest::NextModal<TF_Erro> e([&](TF_Erro& w) {
      EXPECT_EQ(w.Memo1->toPlainText(), "Falha ao gravar a caixa");
      if (porTecla)
        kbtest::Key(w, Qt::Key_Return);
      else
        kbtest::Click(w.SpeedButton1);
    });
    PeloPosto([] { throw forms::Exception("Falha ao gravar a caixa"); });
  }
}

TEST_F(JanelasModais, LookupClosesByOkCancelAndEscape) {
  for (const char* r : {"Casa de Carnes Beta", "Casa de Carnes Gama"})
    erp->Execute(
        "insert into veska_ven.entidade (id_entidade, razao_social, ativa) values "
        "((select nvl(max(id_entidade), 0) + 1 from veska_ven.entidade), :r, 1)",
        {{"r", std::string(r)}});
  const double primeiro =
      Scalar("select min(id_entidade) from veska_ven.entidade where razao_social like 'Casa%'").AsFloat();
  struct Road {
    const char* name;
    std::function<void(TF_PesquisaGlobal5&)> close;
    bool value;
  } roads[] = {
      {"OK", [](TF_PesquisaGlobal5& w) { kbtest::Click(w.B_OK); }, true},
      {"Cancela", [](TF_PesquisaGlobal5& w) { kbtest::Click(w.B_Cancela); }, false},
      {"Escape", [](TF_PesquisaGlobal5& w) { kbtest::Key(w, Qt::Key_Escape); }, false},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    db::Variant v;
    PeloPosto([&] {
      kbtest::NextModal<TF_PesquisaGlobal5> l([&](TF_PesquisaGlobal5& w) {
        QTest::keyClicks(w.Word_Search, "casa");
        kbtest::Key(w, Qt::Key_Return);  // searches
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Query.RecordCount(), 2);
        road.close(w);
      });
      v = F_PesquisaGlobal5->Open("select ID_ENTIDADE, RAZAO_SOCIAL from veska_ven.entidade", 1, 2, 3,
                                  pgWordSearch, "");
    });
    EXPECT_EQ(v.IsNull(), !road.value);
    if (road.value) {
      EXPECT_EQ(v.AsFloat(), primeiro);
    }
  }
}

TEST_F(JanelasModais, PreviewAndItsPrintDialogCloseByTheirButtonsAndEscape) {
  report::Report r("ppRelatorio");
  auto& titulo = r.AddBand("Title", report::BandKind::Title).Add<report::Label>("Titulo");
  titulo.Caption = "Recepção de Produto";
  titulo.Width = 300;
  for (bool porTecla : {false, true}) {
    SCOPED_TRACE(porTecla ? "Escape" : "Sair");
    PeloPosto([&] {
      kbtest::NextModal<TF_Preview> p([&](TF_Preview& w) {
        {
          // Qt's print dialog (its class is the printing module's, loaded on first use).
          kbtest::NextModal<QDialog> d([&](QDialog& dialogo) {
            EXPECT_TRUE(dialogo.inherits("QPrintDialog")) << dialogo.metaObject()->className();
            auto* botoes = dialogo.findChild<QDialogButtonBox*>();
            ASSERT_NE(botoes, nullptr);
            // The print dialog speaks the station's language.
            EXPECT_EQ(kbtest::WithoutMnemonic(botoes->button(QDialogButtonBox::Cancel)->text()), "Cancelar");
            EXPECT_NE(dialogo.windowTitle(), "Print");
            if (porTecla)
              kbtest::Key(dialogo, Qt::Key_Escape);
            else
              kbtest::Click(botoes->button(QDialogButtonBox::Cancel));
          });
          kbtest::Click(w.B_Imprime);
        }
        EXPECT_TRUE(w.isVisible());
        if (porTecla) {
          // The window manager gives the preview back its activation when the dialog goes.
          ASSERT_TRUE(kbtest::Activate(w));
          kbtest::Key(w, Qt::Key_Escape);
        } else {
          kbtest::Click(w.B_Sair);
        }
      });
      TF_Preview preview;
      preview.Execute(r);
    });
  }
}

}  // namespace
