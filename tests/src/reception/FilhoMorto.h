#pragma once
// Runs one test of this program as a child process that prints "BANCO <path>" once its work is
// committed and then waits; the child is killed (kill -9) and the database file it leaves is
// given back, for tests of what a crash leaves. What the child started must end with it: a
// process left naming the child's folder makes the result "" (said in `saida`).
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A process other than this one whose command line names `pasta` ("" when there is none).
inline std::string ProcessoDaPasta(const std::string& pasta) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string nome = e.path().filename().string();
    if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stol(nome) == static_cast<long>(getpid())) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::string linha((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : linha)
      if (c == '\0') c = ' ';
    if (linha.find(pasta + "/") != std::string::npos) return nome + ": " + linha;
  }
  return {};
}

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
  // What the child started (socat for its pseudo-terminals) ends with it: no process names the
  // child's folder once it is gone.
  if (!banco.empty()) {
    const std::string pasta = QFileInfo(QString::fromStdString(banco)).absolutePath().toStdString();
    QElapsedTimer espera;
    espera.start();
    std::string orfao = ProcessoDaPasta(pasta);
    while (!orfao.empty() && espera.elapsed() < 60000) {
      QThread::msleep(10);
      orfao = ProcessoDaPasta(pasta);
    }
    if (!orfao.empty()) {
      saida += "\nthe killed child left a process behind: " + orfao;
      return {};
    }
  }
  return banco;
}
