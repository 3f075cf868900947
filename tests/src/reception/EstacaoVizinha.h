#pragma once
// Another station on the same database file: this test program run as a process of its own
// (the test EstacaoVizinha.DISABLED_Estacao), driven by one command a line on its standard
// input and answering one line "R ..." each on its standard output. It works as an operator
// does: the real reception list, the real detail window in its real modal loop, the weighing
// road, the close button; its messages are read and answered as they come up.
//
//   ABRE id tipo      opens reception `id` of type `tipo` from the list (the detail window stays
//                     open): "R ALTERA" or "R CONSULTA" and the messages shown
//   PESA peso         weighs a box of product 1010 in the open detail window: "R <boxes of the
//                     reception> <messages shown>"
//   FECHA             closes the detail window
//   ENCERRA id tipo   clicks the list's close (or undo) button on reception `id`: the messages
//   SAI               closes the list and ends the plug-in, then the station: "R SAI" and the
//                     messages shown on the way
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <map>
#include <string>

class EstacaoVizinha {
 public:
  // `variaveis`: the station's environment (the database, its folder, the time-outs).
  explicit EstacaoVizinha(const std::map<std::string, std::string>& variaveis) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const auto& [nome, valor] : variaveis)
      ambiente.insert(QString::fromStdString(nome), QString::fromStdString(valor));
    ambiente.insert(QStringLiteral("KB_ESTACAO_VIZINHA"), QStringLiteral("1"));
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=EstacaoVizinha.DISABLED_Estacao")});
    iniciou = processo.waitForStarted(120000) && Resposta() == "PRONTA";
  }
  ~EstacaoVizinha() {
    if (processo.state() == QProcess::Running) {
      processo.write("SAI\n");
      if (!processo.waitForFinished(60000)) Mata();
    }
  }
  EstacaoVizinha(const EstacaoVizinha&) = delete;
  EstacaoVizinha& operator=(const EstacaoVizinha&) = delete;

  // Sends a command and waits for its answer (without the "R "); "" when the station died.
  std::string Comando(const std::string& linha) {
    processo.write(QByteArray::fromStdString(linha + "\n"));
    return Resposta();
  }
  // Sends a command without waiting for its answer (the station may be killed meanwhile).
  // The line is handed to the pipe before this returns (QProcess writes only from its event
  // loop otherwise, and the caller may wait without one).
  void Envia(const std::string& linha) {
    processo.write(QByteArray::fromStdString(linha + "\n"));
    while (processo.bytesToWrite() > 0 && processo.waitForBytesWritten(60000)) {
    }
  }
  // The answer of the command sent last by Envia; "" when the station died.
  std::string Le() { return Resposta(); }
  void Mata() {
    if (processo.state() != QProcess::Running) return;
    ::kill(static_cast<pid_t>(processo.processId()), SIGKILL);
    processo.waitForFinished(60000);
  }
  bool Morta() const { return processo.state() == QProcess::NotRunning; }
  std::string Saida() const { return saida; }

  bool iniciou = false;

 private:
  std::string Resposta() {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 300000) {
      const size_t p = pendente.find("\nR ");
      const size_t inicio = pendente.rfind("R ", 0) == 0 ? 0 : (p == std::string::npos ? p : p + 1);
      if (inicio != std::string::npos) {
        const size_t fim = pendente.find('\n', inicio);
        if (fim != std::string::npos) {
          const std::string linha = pendente.substr(inicio + 2, fim - inicio - 2);
          pendente.erase(0, fim + 1);
          return linha;
        }
      }
      if (processo.state() != QProcess::Running && processo.bytesAvailable() == 0) return {};
      processo.waitForReadyRead(1000);
      const std::string chegou = processo.readAllStandardOutput().toStdString();
      saida += chegou;
      pendente += chegou;
      saida += processo.readAllStandardError().toStdString();
    }
    return {};
  }

  QProcess processo;
  std::string pendente, saida;
};

// A text of the station's answers without line breaks: carriage returns read "\r".
inline std::string SemQuebras(std::string texto) {
  std::string fora;
  for (char c : texto) {
    if (c == '\r')
      fora += "\\r";
    else if (c == '\n')
      fora += "\\n";
    else
      fora += c;
  }
  return fora;
}
