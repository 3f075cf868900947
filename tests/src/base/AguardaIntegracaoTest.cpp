// The sign that the station waits for an outside system: while a blocking exchange runs on its
// worker, the station's windows stay painted (timers run), the sign comes up with its text and
// the seconds gone, the operator's clicks on the windows behind it are dropped, and it goes when
// the exchange ends, whose error is raised again; a message that a background job opens over it
// meanwhile takes the operator's answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/U_AguardaIntegracao.h"
#include "base/U_MensagemPadrao.h"
#include "forms/Thread.h"
#include "forms/core/Exception.h"
#include "support/RealModal.h"

namespace {

TF_AguardaIntegracao* Sinal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<TF_AguardaIntegracao*>(w); s && s->isVisible()) return s;
  return nullptr;
}

// A window behind the sign, with a button that counts its clicks.
struct JanelaAtras {
  JanelaAtras() {
    QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
    janela.show();
  }
  QWidget janela;
  QPushButton* botao = new QPushButton(QStringLiteral("Encerrar"), &janela);
  int cliques = 0;
};

// Waits for an exchange that ends once `dentro`, run from an event of the wait, returned.
void AguardaDurante(const std::function<void()>& dentro) {
  std::mutex m;
  std::condition_variable cv;
  bool solta = false;
  QTimer::singleShot(0, [&] {
    dentro();
    std::lock_guard<std::mutex> l(m);
    solta = true;
    cv.notify_all();
  });
  AguardaIntegracao("Aguardando a resposta do ERP externo...", [&] {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return solta; });
  });
}

TEST(AguardaIntegracao, TheStationShowsItWaitsAndTakesNoClickMeanwhile) {
  JanelaAtras atras;
  int passos = 0;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { ++passos; });
  relogio.start(10);
  bool viu = false;
  AguardaDurante([&] {
    // Inside the wait: the sign comes up, the window behind it takes no click.
    viu = QTest::qWaitFor([] { return Sinal() != nullptr; }, 60000);
    if (viu) {
      EXPECT_EQ(Sinal()->lblMensagem->text().toStdString(), "Aguardando a resposta do ERP externo...");
      EXPECT_TRUE(QTest::qWaitFor([] { return Sinal()->lblTempo->text() == "Aguardando há 1 s"; }, 60000));
    }
    QTest::mouseClick(atras.botao, Qt::LeftButton);
    const int antes = passos;
    EXPECT_TRUE(QTest::qWaitFor([&] { return passos > antes + 3; }, 60000));
  });
  EXPECT_TRUE(viu);
  EXPECT_EQ(Sinal(), nullptr);
  EXPECT_EQ(atras.cliques, 0);
  // After the wait the window takes clicks again.
  QTest::mouseClick(atras.botao, Qt::LeftButton);
  EXPECT_EQ(atras.cliques, 1);

  // The exchange's error comes back to the caller; a short one never shows the sign.
  EXPECT_THROW(AguardaIntegracao("x", [] { throw forms::Exception("sem rede"); }), forms::Exception);
  EXPECT_EQ(Sinal(), nullptr);
}

// A label batch's failure told while a close waits for the outside ERP: the batch's thread opens
// its message on the GUI thread, over the sign, and waits until it is answered, as the wait waits
// for the window's loop to return. The message takes the operator's Ok and Enter; the windows
// behind still take no click until the exchange ends.
TEST(AguardaIntegracao, AMessageABackgroundJobOpensMeanwhileTakesTheOperatorsAnswer) {
  kbtest::ModalWatch watch;
  for (bool porTecla : {false, true}) {
    SCOPED_TRACE(porTecla ? "Enter" : "Ok");
    kbtest::SelfClosingModal espera("F_AguardaIntegracao");
    JanelaAtras atras;
    kbtest::NextModal<TF_MensagemPadrao> mensagem([&](TF_MensagemPadrao& w) {
      EXPECT_NE(Sinal(), nullptr);
      if (porTecla)
        kbtest::Key(w, Qt::Key_Return);
      else
        kbtest::Click(w.btnOk);
    });
    AguardaDurante([&] {
      EXPECT_TRUE(QTest::qWaitFor([] { return Sinal() != nullptr; }, 60000));
      std::atomic<bool> respondida{false};
      std::thread lote([&] {
        forms::Synchronize([] { ExibeMensagem("Impressão de etiquetas interrompida!", 20, false); });
        respondida = true;
      });
      EXPECT_TRUE(kbtest::WaitUntil([&] { return respondida.load(); }));
      lote.join();
      EXPECT_NE(Sinal(), nullptr);
      QTest::mouseClick(atras.botao, Qt::LeftButton);
    });
    EXPECT_TRUE(mensagem.Acted());
    EXPECT_EQ(Sinal(), nullptr);
    EXPECT_EQ(atras.cliques, 0);
  }
}

}  // namespace
