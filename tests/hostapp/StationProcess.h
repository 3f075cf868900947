#pragma once
// Stations of a plant as processes of their own, and the simulators as programs of their own, for
// the tests that run a plant: a station is the test program started again with one disabled test
// of its own (the station's side), the stand-in host with the plug-in loaded and its windows
// driven by keys and clicks; it reads command lines on its standard input while its windows and
// timers keep working, and answers each on one line of its standard output. The parent (the test
// that runs the plant) starts, commands, ends and kills stations, and starts the simulators, each
// printing its port or line first.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QModelIndex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Host.h"
#include "HostWindow.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "forms/Form.h"
#include "hostapp/HostOnScreen.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace kbhost {

// -- The station's side -------------------------------------------------------------------------

// The next command line of the parent, while the station's windows and timers keep working; false
// once the parent closed the pipe.
inline bool ProximoComando(std::string& linha) {
  static std::string lido;
  for (;;) {
    if (const auto fim = lido.find('\n'); fim != std::string::npos) {
      linha = lido.substr(0, fim);
      lido.erase(0, fim + 1);
      return true;
    }
    const auto pronto = [] {
      pollfd f{0, POLLIN, 0};
      return ::poll(&f, 1, 0) > 0;
    };
    while (!kbtest::WaitUntil(pronto)) {
    }
    char bloco[512];
    const ssize_t n = ::read(0, bloco, sizeof bloco);
    if (n <= 0) return false;
    lido.append(bloco, static_cast<size_t>(n));
  }
}

// The station's answer on one line (a line break shows as "|"), told apart from the test
// program's own output.
inline void Responde(std::string texto) {
  for (char& c : texto)
    if (c == '\n' || c == '\r') c = '|';
  std::printf("@@ %s\n", texto.c_str());
  std::fflush(stdout);
}

// A text typed into a field (what it held selected first) and Tab out of it.
inline void Digita(QWidget& janela, const char* campo, const std::string& texto) {
  auto* e = janela.findChild<QLineEdit*>(campo);
  ASSERT_NE(e, nullptr) << campo;
  QTest::mouseClick(e, Qt::LeftButton);
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, QString::fromUtf8(texto.c_str()));
  QTest::keyClick(e, Qt::Key_Tab);
}

// A check box or radio button clicked on its mark, as the operator's mouse gives it.
inline void Marca(QAbstractButton* b, bool marcado) {
  ASSERT_NE(b, nullptr);
  if (b->isChecked() != marcado) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
  ASSERT_EQ(b->isChecked(), marcado) << b->objectName().toStdString();
}

// The visible radio button of `janela` whose caption is `texto`; nullptr when none.
inline QRadioButton* Opcao(QWidget& janela, const QString& texto) {
  for (auto* r : janela.findChildren<QRadioButton*>())
    if (kbtest::WithoutMnemonic(r->text()) == texto && r->isVisible()) return r;
  return nullptr;
}

// The list's row of reception `id` among the receptions of type `tipo` (its caption), clicked.
inline void Seleciona(forms::TForm& l, const std::string& tipo, const std::string& id) {
  ASSERT_TRUE(kbtest::Activate(l));
  for (auto* r : l.findChildren<QRadioButton*>())
    if (kbtest::WithoutMnemonic(r->text()).toStdString() == tipo && !r->isChecked())
      QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
  auto* grade = l.findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  QModelIndex linha;
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    auto* m = grade->model();
    int coluna = -1;
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == "Código") coluna = c;
    for (int r = 0; coluna >= 0 && r < m->rowCount(); ++r)
      if (m->index(r, coluna).data().toString().toStdString() == id) linha = m->index(r, coluna);
    return linha.isValid();
  })) << "reception "
      << id << " is listed";
  grade->scrollTo(linha);
  QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(linha).center());
}

// The error window, should one show: its text is the answer, and its button closes it.
class JanelaDeErro {
 public:
  JanelaDeErro()
      : arm_("F_Erro", [this](forms::TForm& f) {
          auto* memo = f.findChild<QPlainTextEdit*>("Memo1");
          texto_ = memo ? memo->toPlainText().toStdString() : "?";
          kbtest::Click(f, "SpeedButton1");
        }) {}
  ~JanelaDeErro() {
    if (!arm_.Acted()) arm_.Cancel();
  }
  bool Mostrou() const { return arm_.Acted(); }
  std::string Texto() const { return "ERRO " + texto_; }

 private:
  std::string texto_;
  kbtest::NextModal<forms::TForm> arm_;
};

// The rows of each query through `sessao` as one text: columns joined by ",", each row ended by
// ";", each query by "|" (what a station and the test compare).
inline std::string LeConsultas(db::Session& sessao, std::initializer_list<const char*> consultas) {
  std::string texto;
  for (const char* sql : consultas) {
    auto q = sessao.Prepare(sql);
    while (q->Step()) {
      for (int i = 0; i < q->ColumnCount(); ++i)
        texto += q->Column(i).AsString() + (i + 1 < q->ColumnCount() ? "," : ";");
    }
    texto += "|";
  }
  return texto;
}

// A station's side whole: the host on the database in KB_ESTACAO_BANCO, its reception list opened
// by the menu with closed receptions shown, "PRONTA"; then each command line (its words split at
// blanks) goes to `comando`, which answers it, until "SAI" or the end of input; the list and the
// host end by their button and menu, "FIM".
inline void EstacaoDaLista(
    const std::function<void(forms::TForm&, host::Host&, const QStringList&)>& comando) {
  forms::ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  HostNaTela tela(std::getenv("KB_ESTACAO_BANCO"));
  host::Host& h = tela.host;
  host::HostWindow& janela = *tela.janela;
  kbtest::NextModal<forms::TForm> lista("F_Recepcao_Produto", [&](forms::TForm& l) {
    auto* encerrados = l.findChild<QAbstractButton*>("cbEncerrados");
    ASSERT_NE(encerrados, nullptr);
    if (!encerrados->isChecked())
      QTest::mouseClick(encerrados, Qt::LeftButton, {}, QPoint(8, encerrados->height() / 2));
    Responde("PRONTA");
    std::string linha;
    while (ProximoComando(linha) && linha != "SAI") comando(l, h, QString::fromStdString(linha).split(' '));
    kbtest::Click(l, "B_Sair");
  });
  Menu(janela, Qt::Key_R, 0);
  EXPECT_TRUE(lista.Acted());
  Menu(janela, Qt::Key_S, 0);
  EXPECT_TRUE(kbtest::WaitUntil([&] { return !janela.isVisible(); }));
  EXPECT_FALSE(h.Loaded());
  Responde("FIM");
}

// -- The parent's side --------------------------------------------------------------------------

// A station process (this program again, running the station test `teste`, in folder `pasta`
// when one is given), its commands and its answers.
class Estacao {
 public:
  Estacao(const QString& banco, const QString& nome, const char* teste, const QStringList& ambiente = {},
          const QString& pasta = {})
      : nome_(nome) {
    if (!pasta.isEmpty()) processo_.setWorkingDirectory(pasta);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("KB_ESTACAO_BANCO", banco);
    env.insert("ClientName", nome);
    for (const QString& v : ambiente) env.insert(v.section('=', 0, 0), v.section('=', 1));
    processo_.setProcessEnvironment(env);
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", QString("--gtest_filter=") + teste});
    EXPECT_TRUE(processo_.waitForStarted(kbtest::kBoundMs)) << nome.toStdString();
  }
  ~Estacao() {
    if (processo_.state() != QProcess::NotRunning) {
      processo_.kill();
      processo_.waitForFinished(kbtest::kBoundMs);
    }
  }
  // The next answer (empty when the station ended first or gave none within the bound).
  std::string Resposta(int boundMs = kbtest::kBoundMs) {
    for (;;) {
      while (processo_.canReadLine()) {
        const QByteArray l = processo_.readLine();
        saida_ += l;
        if (l.startsWith("@@ ")) return l.mid(3).trimmed().toStdString();
      }
      if (processo_.state() == QProcess::NotRunning) return {};
      if (!processo_.waitForReadyRead(boundMs) && processo_.state() == QProcess::Running) return {};
    }
  }
  std::string Comando(const std::string& linha, int boundMs = kbtest::kBoundMs) {
    saida_ += ">> " + QByteArray::fromStdString(linha) + "\n";
    processo_.write((linha + "\n").c_str());
    processo_.waitForBytesWritten();
    return Resposta(boundMs);
  }
  // Ends by its menus, as the operator ends it; true when it ended well.
  bool Sai() {
    const bool fim = Comando("SAI") == "FIM";
    processo_.closeWriteChannel();
    return processo_.waitForFinished(kbtest::kBoundMs) && fim &&
           processo_.exitStatus() == QProcess::NormalExit && processo_.exitCode() == 0;
  }
  void Mata() {
    saida_ += ">> kill -9\n";
    ::kill(static_cast<pid_t>(processo_.processId()), SIGKILL);
    processo_.waitForFinished(kbtest::kBoundMs);
  }
  bool Rodando() const { return processo_.state() != QProcess::NotRunning; }
  // How the process ended, for a report: its exit code, a crash, or still running.
  std::string ComoTerminou() const {
    if (processo_.state() != QProcess::NotRunning) return "still running";
    if (processo_.exitStatus() != QProcess::NormalExit) return "crashed";
    return "exit code " + std::to_string(processo_.exitCode());
  }
  // Everything the station wrote, with the commands it was given ("> >" lines), in order.
  std::string Saida() {
    saida_ += processo_.readAllStandardOutput();
    erros_ += processo_.readAllStandardError();
    return (saida_ + (erros_.isEmpty() ? QByteArray() : "-- standard error:\n" + erros_)).toStdString();
  }
  const QString& Nome() const { return nome_; }

 private:
  QString nome_;
  QProcess processo_;
  QByteArray saida_, erros_;
};

// The demo plant's database in `pasta` (plant.db, its path returned), every user's password
// `senha`, for stations started with HOME at `pasta` and the role's password kept as the demo
// keeps it.
inline QString PlantaDeDemonstracao(const QString& pasta, const char* senha) {
  setenv("HOME", pasta.toUtf8().constData(), 1);
  SenhaDoPapel(pasta);
  setenv("KOLBRITE_DEMO_PASSWORD", senha, 1);
  const QString banco = pasta + "/plant.db";
  erp::DemoOptions opcoes;
  opcoes.rolePassword = "demo-role";
  opcoes.userPassword = senha;
  erp::DemoDatabase::Create(banco.toStdString(), opcoes);
  return banco;
}

// Rows read by a session of its own on `banco`, as another program of the plant reads them: each
// row's columns joined by blanks.
inline std::vector<std::string> Linhas(const std::string& banco, const std::string& sql) {
  auto s = erp::OpenSession(banco, "OPERADOR");
  auto q = s->Prepare(sql);
  std::vector<std::string> linhas;
  while (q->Step()) {
    std::string linha;
    for (int i = 0; i < q->ColumnCount(); ++i) linha += (i ? " " : "") + q->Column(i).AsString();
    linhas.push_back(linha);
  }
  return linhas;
}

// A simulator run as a program; its first line of output names its port ("tcp 127.0.0.1:PORT",
// "PORT") or its line ("serial PATH").
class Simulador {
 public:
  Simulador(const QString& programa, const QStringList& argumentos) : programa_(programa) {
    processo_.setProgram(QString(KB_BINARY_DIR) + "/bin/" + programa);
    processo_.setArguments(argumentos);
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start();
    if (!processo_.waitForStarted(kbtest::kBoundMs)) {
      ADD_FAILURE() << programa.toStdString() << " did not start";
      return;
    }
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      ADD_FAILURE() << programa.toStdString() << " printed no port";
    primeira_ = QString::fromLocal8Bit(processo_.readLine()).trimmed();
    porta_ = primeira_.section(':', -1).section(' ', -1).toInt();
    if (porta_ <= 0 && !primeira_.startsWith("serial "))
      ADD_FAILURE() << programa.toStdString() << " said \"" << primeira_.toStdString() << "\"";
  }
  ~Simulador() {
    processo_.terminate();
    if (!processo_.waitForFinished(kbtest::kBoundMs)) processo_.kill();
    processo_.waitForFinished();
  }
  int Porta() const { return porta_; }
  // The line a serial simulator opened for the program ("serial PATH").
  QString Linha() const { return primeira_.section(' ', 1); }
  void Escreve(const char* linha) {
    processo_.write(linha);
    processo_.waitForBytesWritten();
  }
  // A command line for a simulator that answers each with one line ("ok", "error: ..."); the
  // answer.
  std::string Comando(const std::string& linha) {
    processo_.write((linha + "\n").c_str());
    processo_.waitForBytesWritten();
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      return {};
    return QString::fromLocal8Bit(processo_.readLine()).trimmed().toStdString();
  }
  bool Rodando() const { return processo_.state() == QProcess::Running; }
  std::string Erros() { return processo_.readAllStandardError().toStdString(); }

 private:
  QString programa_;
  QProcess processo_;
  QString primeira_;
  int porta_ = 0;
};

}  // namespace kbhost
