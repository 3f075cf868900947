#pragma once
// A device simulator (kb-sim-scale, kb-sim-label-printer) as a program of its own: its first line
// says where the station finds it ("serial PATH", "tcp 127.0.0.1:PORT", or the network label
// printer's port alone), and each command line
// written to it is answered "ok" once the device did it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "support/RealModal.h"
#include "support/TestPaths.h"

class ProgramaSimulador {
 public:
  ProgramaSimulador(const QString& programa, const QStringList& argumentos) : programa_(programa) {
    processo_.setProgram(QString(KB_BINARY_DIR) + "/bin/" + programa);
    processo_.setArguments(argumentos);
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start();
    if (!processo_.waitForStarted(kbtest::kBoundMs)) {
      ADD_FAILURE() << programa_.toStdString() << " did not start";
      return;
    }
    const QString linha = Linha();
    if (linha.startsWith("serial "))
      serial_ = linha.mid(7).toStdString();
    else if (linha.startsWith("tcp "))
      porta_ = linha.section(':', -1).toInt();
    else if (bool numero = false; linha.toInt(&numero) > 0 && numero)
      porta_ = linha.toInt();
    else
      ADD_FAILURE() << programa_.toStdString() << " said \"" << linha.toStdString() << "\"";
  }
  ~ProgramaSimulador() {
    processo_.terminate();
    if (!processo_.waitForFinished(kbtest::kBoundMs)) processo_.kill();
    processo_.waitForFinished();
  }
  ProgramaSimulador(const ProgramaSimulador&) = delete;
  ProgramaSimulador& operator=(const ProgramaSimulador&) = delete;
  const std::string& Serial() const { return serial_; }
  int Porta() const { return porta_; }
  // One command line, returned once the program acknowledged it.
  void Comando(const std::string& linha) {
    processo_.write(QByteArray::fromStdString(linha + "\n"));
    processo_.waitForBytesWritten(kbtest::kBoundMs);
    EXPECT_EQ(Linha().toStdString(), "ok") << linha;
  }

 private:
  QString Linha() {
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      ADD_FAILURE() << programa_.toStdString() << " said nothing";
    return QString::fromLocal8Bit(processo_.readLine()).trimmed();
  }
  QString programa_;
  QProcess processo_;
  std::string serial_;
  int porta_ = 0;
};
