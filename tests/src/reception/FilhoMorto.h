#pragma once
// Runs one test of this program as a child process that prints "BANCO <path>" once its work is
// committed and then waits; the child is killed (kill -9) and the database file it leaves is
// given back, for tests of what a crash leaves.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <string>

// The child runs the tests of `filtro` with the environment variable `variavel` set; "" when it
// printed no path (its output is in `saida`).
inline std::string BancoDoFilhoMorto(const char* filtro, const char* variavel, std::string& saida) {
  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QString::fromUtf8(variavel), QStringLiteral("1"));
  filho.setProcessEnvironment(ambiente);
  filho.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromUtf8(filtro)});
  if (!filho.waitForStarted(60000)) return {};
  std::string banco;
  QElapsedTimer relogio;
  relogio.start();
  while (banco.empty() && relogio.elapsed() < 120000 && filho.state() == QProcess::Running) {
    filho.waitForReadyRead(1000);
    saida += filho.readAllStandardOutput().toStdString();
    const size_t p = saida.find("BANCO ");
    const size_t fim = p == std::string::npos ? p : saida.find('\n', p);
    if (fim != std::string::npos) banco = saida.substr(p + 6, fim - p - 6);
  }
  if (filho.state() == QProcess::Running) ::kill(static_cast<pid_t>(filho.processId()), SIGKILL);
  filho.waitForFinished(60000);
  return banco;
}
