// The sign that the station waits for an outside system: while a blocking exchange runs on its
// worker, the station's windows stay painted (timers run), the sign comes up with its text and
// the seconds gone, the operator's clicks on the windows behind it are dropped, and it goes when
// the exchange ends, whose error is raised again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/U_AguardaIntegracao.h"
#include "forms/core/Exception.h"

namespace {

TF_AguardaIntegracao* Sinal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<TF_AguardaIntegracao*>(w); s && s->isVisible()) return s;
  return nullptr;
}

TEST(AguardaIntegracao, TheStationShowsItWaitsAndTakesNoClickMeanwhile) {
  QWidget janela;
  auto* botao = new QPushButton(QStringLiteral("Encerrar"), &janela);
  int cliques = 0;
  QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });
  janela.show();

  std::mutex m;
  std::condition_variable cv;
  bool solta = false;
  int passos = 0;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { ++passos; });
  relogio.start(10);
  bool viu = false;
  QTimer::singleShot(0, [&] {
    // Inside the wait: the sign comes up, the window behind it takes no click.
    viu = QTest::qWaitFor([] { return Sinal() != nullptr; }, 60000);
    if (viu) {
      EXPECT_EQ(Sinal()->lblMensagem->text().toStdString(), "Aguardando a resposta do ERP externo...");
      EXPECT_TRUE(QTest::qWaitFor([] { return Sinal()->lblTempo->text() == "Aguardando há 1 s"; }, 60000));
    }
    QTest::mouseClick(botao, Qt::LeftButton);
    const int antes = passos;
    EXPECT_TRUE(QTest::qWaitFor([&] { return passos > antes + 3; }, 60000));
    std::lock_guard<std::mutex> l(m);
    solta = true;
    cv.notify_all();
  });
  AguardaIntegracao("Aguardando a resposta do ERP externo...", [&] {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return solta; });
  });
  EXPECT_TRUE(viu);
  EXPECT_EQ(Sinal(), nullptr);
  EXPECT_EQ(cliques, 0);
  // After the wait the window takes clicks again.
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(cliques, 1);

  // The exchange's error comes back to the caller; a short one never shows the sign.
  EXPECT_THROW(AguardaIntegracao("x", [] { throw forms::Exception("sem rede"); }), forms::Exception);
  EXPECT_EQ(Sinal(), nullptr);
}

}  // namespace
