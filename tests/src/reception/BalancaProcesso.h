#pragma once
// The scale simulator as a program of its own, as the station meets a scale: on a pseudo-terminal
// pair the program makes, or on a TCP port of loopback.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "support/RealModal.h"
#include "support/TestPaths.h"

// kb-sim-scale as a program of its own: on a pseudo-terminal pair it makes (its first line names
// the program's side) or on a TCP port of loopback. Lines written to it are the floor's doings
// ("take", "load 0,#022039390d0a,8.8h"); each is acknowledged once the scale has it.
class BalancaProcesso {
 public:
  explicit BalancaProcesso(const QStringList& argumentos) {
    processo_.setProgram(QString(KB_BINARY_DIR) + "/bin/kb-sim-scale");
    processo_.setArguments(argumentos);
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start();
    if (!processo_.waitForStarted(kbtest::kBoundMs)) {
      ADD_FAILURE() << "kb-sim-scale did not start";
      return;
    }
    const QString linha = Linha();
    // "serial PATH" or "tcp 127.0.0.1:PORT".
    if (linha.startsWith("serial "))
      serial_ = linha.mid(7).toStdString();
    else if (linha.startsWith("tcp "))
      porta_ = linha.section(':', -1).toInt();
    else
      ADD_FAILURE() << "kb-sim-scale said \"" << linha.toStdString() << "\"";
  }
  ~BalancaProcesso() {
    processo_.terminate();
    if (!processo_.waitForFinished(kbtest::kBoundMs)) processo_.kill();
    processo_.waitForFinished();
  }
  BalancaProcesso(const BalancaProcesso&) = delete;
  BalancaProcesso& operator=(const BalancaProcesso&) = delete;
  const std::string& Serial() const { return serial_; }
  int Porta() const { return porta_; }
  // One line to the scale, returned once the scale acknowledged it.
  void Escreve(const std::string& linha) {
    processo_.write(QByteArray::fromStdString(linha + "\n"));
    processo_.waitForBytesWritten(kbtest::kBoundMs);
    const QString resposta = Linha();
    EXPECT_EQ(resposta.toStdString(), "ok") << linha;
  }

 private:
  QString Linha() {
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      ADD_FAILURE() << "kb-sim-scale said nothing";
    return QString::fromLocal8Bit(processo_.readLine()).trimmed();
  }
  QProcess processo_;
  std::string serial_;
  int porta_ = 0;
};
