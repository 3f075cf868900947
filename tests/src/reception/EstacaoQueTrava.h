#pragma once
// Another station on the same database file holding its write lock: this test program run as a
// process of its own (the test OutraEstacao.DISABLED_SeguraOBanco), with a unit of work open from
// its "TRAVADO" until it is let go.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <string>

class EstacaoQueTrava {
 public:
  // Waits until the other station holds the lock (`travou`).
  explicit EstacaoQueTrava(const std::string& banco) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KB_TRAVA_BANCO"), QString::fromStdString(banco));
    processo_.setProcessEnvironment(ambiente);
    processo_.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=OutraEstacao.DISABLED_SeguraOBanco")});
    QElapsedTimer relogio;
    relogio.start();
    while (saida_.find("TRAVADO") == std::string::npos && relogio.elapsed() < 120000 &&
           processo_.state() != QProcess::NotRunning) {
      processo_.waitForReadyRead(1000);
      saida_ += processo_.readAllStandardOutput().toStdString();
    }
    travou = saida_.find("TRAVADO") != std::string::npos;
  }
  ~EstacaoQueTrava() { Solta(); }
  // Lets the lock go and waits for the station to end.
  void Solta() {
    if (processo_.state() == QProcess::NotRunning) return;
    processo_.write("SOLTA\n");
    processo_.waitForBytesWritten(60000);
    if (!processo_.waitForFinished(120000)) processo_.kill();
    processo_.waitForFinished(60000);
  }
  std::string Saida() const { return saida_; }
  bool travou = false;

 private:
  QProcess processo_;
  std::string saida_;
};
