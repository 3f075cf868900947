// A reception shift under the world's noise. Three stations of the stand-in host, each a process
// of its own on one database file with its reception list in its real modal loop, driven by keys
// and clicks; each station's scale (serial on a pseudo-terminal or network) and label printer are
// simulators of their own, told by the test which physical boxes exist and when each is put on
// and taken off, with noise drawn from a seeded generator; printers that reset some connections
// mid-label or after the last byte; stations killed with kill -9 in the middle of a reception
// and started again, or ended by their menus and started again; an operator who reads each
// message for a while before answering it; a webhook endpoint that answers badly now and then
// (in a run of KB_SOAK_MINUTES also hangs past the station's time-out), and an operator who sends
// an unanswered close again; in a run of KB_SOAK_MINUTES also boxes weighed by hand after the
// supervisor's release; receptions saved on the manual entry changed again after the supervisor's
// release at the list's Altera; returns to stock weighed in the return window, their pallets filled
// and closed, the station killed in the middle of one now and then; after receptions, the list's
// filters ticked by clicks and each view checked against the database; in a run of KB_SOAK_MINUTES
// also label printers (network, and one serial) that stop reading for 5 to 60 s while the boxes go
// on being weighed. At the end of the run every
// box put on a scale is recorded once with its settled weight and product, every recorded box and
// pallet closed in the detail window has one whole label with its own data or is still owed (one
// whose fate a kill left in doubt, or that the station offered as one that may not have printed,
// may have two), every station reads what the test reads, the file
// is whole, the database and the endpoint agree on every close, and no station crashed or reported
// an error.
//
// Its length and seed come from the environment: KB_SOAK_MINUTES (receptions go on until that many
// minutes have passed; unset, each station works KB_SOAK_ROUNDS receptions, 2 by default),
// KB_SOAK_SEED (a number; 61 by default) and KB_SOAK_NOISE ("calm", the default: noise while a
// box is put on and between boxes; "plant": also glitches while a weighed box stays on the scale).
// The same seed plays the same boxes, noise and operator steps. A failing run prints its seed and
// the event log of every process.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Host.h"
#include "HostWindow.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Form.h"
#include "hostapp/HostOnScreen.h"
#include "hostapp/StationProcess.h"
#include "hostapp/soak/GuiThreadWatch.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace {

const char* const kSenha = "senha-da-planta";
const char* const kCompra = "Compra de Produtos";
const char* const kRetorno = "Retorno Estoque (NFe Cancelada)";
const char* const kTransferencia = "Transferência Produto";
const int kFilial = 2001;  // the entity of the plant that sends transfers
const int kFornecedor = 2002;

// -- The station ----------------------------------------------------------------------------------

// A check box or radio button clicked on its mark, as the operator's mouse gives it.
void Marca(QAbstractButton* b, bool marcado) {
  ASSERT_NE(b, nullptr);
  if (b->isChecked() != marcado) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
  ASSERT_EQ(b->isChecked(), marcado) << b->objectName().toStdString();
}

QRadioButton* OpcaoComTexto(QWidget& janela, const QString& texto) {
  for (auto* r : janela.findChildren<QRadioButton*>())
    if (kbtest::WithoutMnemonic(r->text()) == texto && r->isVisible()) return r;
  return nullptr;
}

// The operator works in window `w` once no message stands above it (one the operator is still
// reading goes first); the window manager gives it back its activation.
void Livre(QWidget& w) {
  // Asked again while it waits: a window that shows meanwhile (a printer's notice) may take the
  // activation, as it does until the operator clicks back.
  kbtest::WaitUntil([&] {
    if (QApplication::activeModalWidget() != &w) return false;
    if (QApplication::activeWindow() != &w) w.activateWindow();
    return QApplication::activeWindow() == &w;
  });
}

// The pallet of the product being weighed, closed by its button after the question; the
// question, or "SEM PALLET" when the button is off (no open pallet).
std::string EncerraPallet(forms::TForm& d) {
  auto* frame = d.findChild<QWidget*>("F_FramePaletizar1");
  auto* encerra = frame ? frame->findChild<QAbstractButton*>("btnEncerrarPallet") : nullptr;
  if (!encerra) return "SEM BOTAO";
  if (!encerra->isEnabled()) return "SEM PALLET";
  std::string pergunta = "sem pergunta";
  kbtest::NextModal<QMessageBox> sim([&](QMessageBox& m) {
    pergunta = m.text().toStdString();
    kbtest::Click(kbtest::ButtonWithText(m, "Sim"));
  });
  kbtest::Click(encerra);
  if (!sim.Acted()) sim.Cancel();
  return pergunta;
}

// What the detail window shows of its weighing, for the event log of a box that was not recorded.
std::string Tela(forms::TForm& d) {
  std::string t = "foco ";
  t += QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-";
  if (auto* peso = d.findChild<QLineEdit*>("edPeso")) t += "; peso " + peso->text().toStdString();
  if (auto* b = d.findChild<QAbstractButton*>("B_Pesagem"))
    t += b->isEnabled() ? "; B_Pesagem on" : "; B_Pesagem off";
  if (auto* b = d.findChild<QAbstractButton*>("cbPesoAutomatico"))
    t += b->isChecked() ? "; auto" : "; manual";
  for (auto* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) t += "; [" + l->text().toStdString() + "]";
  return t;
}

// One box of product `produto` weighed by hand (`quilos` with a decimal comma): the "Manual" entry
// asks for the supervisor's release each time it is chosen (user and password typed in the login
// dialog, Enter), the product, pieces and weight are typed and F5 records the box; then back to
// the scale with automatic confirm (`fica`: the window stays on the manual entry, as it is saved).
// "OK", or what went wrong (also a release never asked for).
// The login dialog answered by user `usuario`: the user typed over what the box held, the
// password (every user's of the plant), Enter. "liberado", or "SEM CAMPOS" for a dialog without
// its boxes.
std::string Entra(forms::TForm& l, const char* usuario) {
  auto* nome = l.findChild<QLineEdit*>("Edit1");
  auto* senha = l.findChild<QLineEdit*>("Edit2");
  if (!nome || !senha) return "SEM CAMPOS";
  nome->selectAll();
  QTest::keyClicks(nome, usuario);
  QTest::mouseClick(senha, Qt::LeftButton);
  QTest::keyClicks(senha, kSenha);
  kbtest::Key(l, Qt::Key_Return);
  return "liberado";
}

std::string PesaAMao(forms::TForm& d, const std::string& produto, const std::string& quilos, bool fica) {
  std::string login = "sem login";
  kbtest::NextModal<forms::TForm> libera("F_Login", [&](forms::TForm& l) { login = Entra(l, "SUPERVISOR"); });
  Marca(OpcaoComTexto(d, "Manual"), true);
  if (!libera.Acted()) libera.Cancel();
  if (login == "SEM CAMPOS") return login;
  Livre(d);
  kbhost::Digita(d, "edProduto", produto);
  kbhost::Digita(d, "edPecas", "1");
  kbtest::Key(d, Qt::Key_F6);  // to the weight field
  auto* peso = d.findChild<QLineEdit*>("edPeso");
  if (!peso || QApplication::focusWidget() != peso) return "SEM CAMPO DE PESO " + login + "; " + Tela(d);
  peso->selectAll();
  QTest::keyClicks(peso, QString::fromStdString(quilos));
  kbtest::Key(d, Qt::Key_F5);  // the weighing
  Livre(d);
  if (fica) return login == "liberado" ? "OK" : "OK " + login;  // the window saved on the manual entry
  Marca(OpcaoComTexto(d, "Balança"), true);
  Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), true);
  return login == "liberado" ? "OK" : "OK " + login;
}

// The detail window's settings for weighing by the scale with automatic confirm, labels and
// palletizing; then the parent's commands inside the window: PRODUTO code (the product of the next
// boxes), VAZIA (wait until the weight field has the focus and shows the empty scale), PALLET
// (close the open pallet), TELA (what it shows), GRAVA (save and close the window). True when
// it was saved.
bool TrabalhaNoDetalhe(forms::TForm& d) {
  Marca(OpcaoComTexto(d, "Balança"), true);
  Marca(d.findChild<QCheckBox*>("cbImprimeEtq"), true);
  kbhost::Digita(d, "edtIdioma", "1");  // the labels' language
  Marca(d.findChild<QCheckBox*>("cbPaletizar"), true);
  Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), true);
  kbhost::Responde("DETALHE");
  std::string linha;
  while (kbhost::ProximoComando(linha)) {
    const QStringList c = QString::fromStdString(linha).split(' ');
    const std::string comando = c.value(0).toStdString();
    if (comando != "VAZIA" && comando != "TELA") Livre(d);
    if (comando == "PRODUTO") {
      kbhost::Digita(d, "edProduto", c.value(1).toStdString());
      kbhost::Digita(d, "edPecas", "1");
      kbtest::Key(d, Qt::Key_F6);  // to the weight field
      kbhost::Responde("OK");
    } else if (comando == "MANUAL") {
      kbhost::Responde(PesaAMao(d, c.value(1).toStdString(), c.value(2).toStdString(), c.value(3) == "FICA"));
    } else if (comando == "PALLET") {
      kbhost::Responde(EncerraPallet(d));
    } else if (comando == "VAZIA") {
      // The operator puts the next box on once the weight field has the focus and shows the
      // empty scale.
      auto* peso = d.findChild<QLineEdit*>("edPeso");
      const auto vazia = [&] {
        // A message the operator closed meanwhile: the window manager gives the window back its
        // activation, and with it the field its focus.
        if (QApplication::activeModalWidget() == &d && QApplication::activeWindow() != &d) d.activateWindow();
        const QString t = peso ? peso->text().trimmed() : QString();
        return QApplication::focusWidget() == peso && !t.isEmpty() &&
               QString(t).replace(',', '.').toDouble() == 0;
      };
      kbhost::Responde(kbtest::WaitUntil(vazia) ? "OK" : "NAO ZEROU " + Tela(d));
    } else if (comando == "TELA") {
      kbhost::Responde(Tela(d));
    } else if (comando == "GRAVA") {
      kbtest::Click(d, "B_Grava");
      return true;
    } else {
      kbhost::Responde("COMANDO? " + linha);
    }
  }
  return false;
}

// CARRETILHA reads tag: the window read `leituras` tags from the station's RFID antenna since it
// opened, and holds `tag` as the trolley of the next box (the properties the window keeps of its
// antenna; the screen shows neither). "OK", or what it read.
std::string EsperaCarretilha(forms::TForm& d, int leituras, const QString& tag) {
  const auto leu = [&] {
    return d.property("leiturasRfid").toInt() >= leituras && d.property("tagRfid").toString().endsWith(tag);
  };
  if (kbtest::WaitUntil(leu)) return "OK";
  return "NAO LEU " + std::to_string(d.property("leiturasRfid").toInt()) + " " +
         d.property("tagRfid").toString().toStdString() + "; " + Tela(d);
}

// The detail window of a transfer read box by box: the reader's entry with labels, palletizing
// and the automatic confirm of each held box's weight; then the parent's commands inside the
// window: LE code times (the keyboard reader reads the origin plant's label `times` times in a
// row, typing it where the focus is, Return after each), RETIDA number (wait until box `number`
// is held for its weight; the tare the window shows), CARRETILHA (a trolley's tag read, see
// EsperaCarretilha), TELA, GRAVA (save and close the window).
// True when it was saved.
bool TrabalhaNaTransferencia(forms::TForm& d) {
  Marca(OpcaoComTexto(d, "Leitor"), true);
  Marca(d.findChild<QCheckBox*>("cbImprimeEtq"), true);
  kbhost::Digita(d, "edtIdioma", "1");  // the labels' language
  Marca(d.findChild<QCheckBox*>("cbPaletizar"), true);
  Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), true);
  // A keyboard reader's station: the operator clicks into the barcode edit before the first read.
  if (auto* codigo = d.findChild<QLineEdit*>("edtCodBar"); codigo && codigo->isVisible())
    QTest::mouseClick(codigo, Qt::LeftButton);
  kbhost::Responde("DETALHE");
  std::string linha;
  while (kbhost::ProximoComando(linha)) {
    const QStringList c = QString::fromStdString(linha).split(' ');
    const std::string comando = c.value(0).toStdString();
    if (comando == "LE") {
      // A keyboard reader types into the field that has the focus, whatever it is.
      for (int i = c.value(2).toInt(); i > 0; --i) {
        Livre(d);
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClicks(foco ? foco : &d, c.value(1));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
      }
      kbhost::Responde("OK");
    } else if (comando == "RETIDA") {
      // The box's number in its field (no longer to be typed) and its weight awaited.
      auto* numero = d.findChild<QLineEdit*>("edtNumeroCaixa");
      auto* tara = d.findChild<QLineEdit*>("edtTara");
      const auto retida = [&] { return numero && numero->text() == c.value(1) && !numero->isEnabled(); };
      kbhost::Responde(kbtest::WaitUntil(retida) && tara ? "OK " + tara->text().toStdString()
                                                         : "NAO RETEVE " + Tela(d));
    } else if (comando == "CARRETILHA") {
      kbhost::Responde(EsperaCarretilha(d, c.value(1).toInt(), c.value(2)));
    } else if (comando == "TELA") {
      kbhost::Responde(Tela(d));
    } else if (comando == "GRAVA") {
      Livre(d);
      kbtest::Click(d, "B_Grava");
      return true;
    } else {
      kbhost::Responde("COMANDO? " + linha);
    }
  }
  return false;
}

// A new transfer reception of shipping list `romaneio` from the plant that sends it: its header
// typed in, then the work in the window.
std::string Transfere(forms::TForm& l, const std::string& romaneio) {
  Marca(OpcaoComTexto(l, kTransferencia), true);
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    kbhost::Digita(d, "DBEdit1", std::to_string(kFilial));
    Marca(OpcaoComTexto(d, "Romaneio"), true);
    kbhost::Digita(d, "dbRomaneio", romaneio);
    kbhost::Digita(d, "DBEdit5", "31");  // the carrier
    kbhost::Digita(d, "dbDestino", "1");
    gravou = TrabalhaNaTransferencia(d);
  });
  kbtest::Click(l, "B_Novo");
  if (!detalhe.Acted()) return "SEM DETALHE";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// A new purchase reception on invoice `nota`: its header typed in, then the work in the window.
std::string Recebe(forms::TForm& l, const std::string& nota) {
  Marca(OpcaoComTexto(l, kCompra), true);
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    kbhost::Digita(d, "DBEdit1", std::to_string(kFornecedor));
    kbhost::Digita(d, "DBEdit3", nota);
    kbhost::Digita(d, "DBEdit4", "1");
    kbhost::Digita(d, "DBEdit5", "31");  // the carrier
    kbhost::Digita(d, "dbDestino", "1");
    gravou = TrabalhaNoDetalhe(d);
  });
  kbtest::Click(l, "B_Novo");
  if (!detalhe.Acted()) return "SEM DETALHE";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// Reception `id` of type `tipo` opened again for a change by its Altera button (after a station
// was killed in it), then the work in the window (a transfer's, read box by box).
std::string Altera(forms::TForm& l, const std::string& tipo, const std::string& id) {
  kbhost::Seleciona(l, tipo, id);
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    gravou = tipo == kTransferencia ? TrabalhaNaTransferencia(d) : TrabalhaNoDetalhe(d);
  });
  kbtest::Click(l, "B_Altera");
  if (!detalhe.Acted()) return "SEM DETALHE";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// A date typed into one of the list's period editors ("dd/MM/yyyy", its digits), as the operator
// types it over what the editor held.
void DigitaData(forms::TForm& l, const char* editor, const QString& data) {
  auto* e = l.findChild<QDateEdit*>(editor);
  ASSERT_NE(e, nullptr) << editor;
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(12, e->height() / 2));
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, QString(data).remove('/'));
  QTest::keyClick(e, Qt::Key_Tab);
}

// The list's filters as the operator sets them by clicks and keys: FILTRA abertos encerrados
// finalizados periodo (each 0 or 1) from to (dates "dd/MM/yyyy", "-" for none) company (its code)
// and the reception type's caption; the state boxes and the type refresh the list as they are
// clicked, the period by the list's Localiza button, clicked last. The answer: the filters as the
// window shows them, "|", the codes of the receptions listed, ascending.
std::string Filtra(forms::TForm& l, const QStringList& c) {
  auto* empresa = l.findChild<QComboBox*>("DBLookupComboBox1");
  if (!empresa) return "SEM EMPRESA";
  const qlonglong codigo = c.value(7).toLongLong();
  if (empresa->currentData().toLongLong() != codigo) {
    // The company box by its keys: to the first company, then down to the one asked for.
    QTest::keyClick(empresa, Qt::Key_Home);
    for (int i = 0; i < empresa->count() && empresa->currentData().toLongLong() != codigo; ++i)
      QTest::keyClick(empresa, Qt::Key_Down);
  }
  const QString tipo = c.mid(8).join(' ');
  if (QRadioButton* r = OpcaoComTexto(l, tipo)) Marca(r, true);
  const char* const caixas[] = {"cbAbertos", "cbEncerrados", "CheckBox2", "cbPeriodo"};
  for (int i = 0; i < 4; ++i) Marca(l.findChild<QCheckBox*>(caixas[i]), c.value(1 + i) == "1");
  if (c.value(4) == "1") {
    if (c.value(5) != "-") DigitaData(l, "cxDateEdit1", c.value(5));
    if (c.value(6) != "-") DigitaData(l, "cxDateEdit2", c.value(6));
  }
  Livre(l);
  kbtest::Click(l, "B_Localiza");
  Livre(l);
  std::string visto;
  for (const char* caixa : caixas) {
    auto* b = l.findChild<QCheckBox*>(caixa);
    visto += b && b->isChecked() ? "1 " : "0 ";
  }
  for (const char* editor : {"cxDateEdit1", "cxDateEdit2"}) {
    auto* e = l.findChild<QDateEdit*>(editor);
    visto += (!e || e->date() == e->minimumDate() ? QString("-") : e->date().toString("dd/MM/yyyy"))
                 .toStdString() +
             " ";
  }
  visto += std::to_string(empresa->currentData().toLongLong()) + " ";
  for (auto* r : l.findChildren<QRadioButton*>())
    if (r->isChecked() && r->parentWidget() && r->parentWidget()->objectName() == "rgTipoRecepcao")
      visto += kbtest::WithoutMnemonic(r->text()).toStdString();
  std::vector<long long> codigos;
  auto* grade = l.findChild<QTableView*>("DBGrid1");
  if (!grade) return "SEM GRADE";
  auto* m = grade->model();
  int coluna = -1;
  for (int i = 0; i < m->columnCount(); ++i)
    if (m->headerData(i, Qt::Horizontal).toString() == "Código") coluna = i;
  for (int r = 0; coluna >= 0 && r < m->rowCount(); ++r)
    codigos.push_back(m->index(r, coluna).data().toString().toLongLong());
  std::sort(codigos.begin(), codigos.end());
  visto += "|";
  for (size_t i = 0; i < codigos.size(); ++i) visto += (i ? "," : "") + std::to_string(codigos[i]);
  return visto;
}

// Reception `id` of type `tipo`, saved on the manual entry, opened again by its Altera button: the
// change needs the supervisor's release through the login dialog. With `recusa` the operator's own
// user (without the right) answers it first: the change is refused with its message and no detail
// window opens, and Altera is clicked again. Then the supervisor's user, and the work in the
// window. The answer of the save ("GRAVADA"), or what went wrong.
std::string Libera(forms::TForm& l, const std::string& tipo, const std::string& id, bool recusa) {
  kbhost::Seleciona(l, tipo, id);
  std::string falha;
  if (recusa) {
    std::string login = "sem login", aviso = "sem aviso";
    kbtest::NextModal<forms::TForm> operador("F_Login",
                                             [&](forms::TForm& f) { login = Entra(f, "OPERADOR"); });
    kbtest::NextModal<QMessageBox> semPermissao([&](QMessageBox& m) {
      aviso = m.text().toStdString();
      kbtest::Click(kbtest::ButtonWithText(m, "OK"));
    });
    kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
      falha = "O DETALHE ABRIU SEM A LIBERAÇÃO";
      kbtest::Click(d, "B_Sair");
    });
    kbtest::Click(l, "B_Altera");
    if (!operador.Acted()) operador.Cancel();
    if (!semPermissao.Acted()) semPermissao.Cancel();
    if (!detalhe.Acted()) detalhe.Cancel();
    if (!falha.empty()) return falha;
    if (login != "liberado") return "LOGIN DO OPERADOR: " + login;
    if (aviso != "Usuário sem permissão para esta Operação! ") return "AVISO: " + aviso;
    Livre(l);
  }
  std::string login = "sem login";
  kbtest::NextModal<forms::TForm> supervisor("F_Login",
                                             [&](forms::TForm& f) { login = Entra(f, "SUPERVISOR"); });
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe",
                                          [&](forms::TForm& d) { gravou = TrabalhaNoDetalhe(d); });
  kbtest::Click(l, "B_Altera");
  if (!supervisor.Acted()) supervisor.Cancel();
  if (!detalhe.Acted()) {
    detalhe.Cancel();
    return "SEM DETALHE (" + login + ")";
  }
  if (login != "liberado") return "GRAVADA SEM LIBERAÇÃO (" + login + ")";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// The refusals of a returned box read again ("Esta Caixa ja foi recepcionada!") the operator saw
// in this process and no RECUSADAS command counted yet.
std::atomic<int> g_caixasJaRecebidas{0};

// The return window's entry by the reader (its serial reader, the test's kb-sim-barcode-reader),
// with its boxes' labels in language 1: "OK" once the label box is ticked again (the reader's
// entry clears it), or what the window shows.
std::string RetornoPeloLeitor(forms::TForm& d) {
  Marca(OpcaoComTexto(d, "Leitor"), true);
  Livre(d);
  auto* etiqueta = d.findChild<QCheckBox*>("ckbImprimeEtiqueta");
  Marca(etiqueta, true);
  kbhost::Digita(d, "edtIdioma", "1");  // the labels' language
  Livre(d);
  return etiqueta && etiqueta->isChecked() ? "OK" : "SEM ETIQUETA " + Tela(d);
}

// RECUSADAS count: the operator saw `count` more refusals of a box read again, and answered
// them. "OK", or how many he saw.
std::string EsperaRecusas(forms::TForm& d, int quantas) {
  const bool viu = kbtest::WaitUntil([&] { return g_caixasJaRecebidas.load() >= quantas; });
  Livre(d);
  if (!viu) return "VIU " + std::to_string(g_caixasJaRecebidas.load()) + " " + Tela(d);
  g_caixasJaRecebidas -= quantas;
  return "OK";
}

// The return-to-stock window's settings for weighing by the scale with automatic confirm, its
// boxes' labels in language 1 and palletizing (which sets the station's printer port); then the
// parent's commands inside the window: CAIXA number product (the box number typed and left by Tab,
// then the weight field clicked: "OK" once the box's product shows and the field has the focus),
// PALLET, TELA and GRAVA as in the detail window; LEITOR (the boxes read by the station's serial
// reader from now on, see RetornoPeloLeitor), RECUSADAS count (see EsperaRecusas). True when it
// was saved.
bool TrabalhaNoRetorno(forms::TForm& d) {
  Marca(OpcaoComTexto(d, "Balança"), true);
  Livre(d);
  Marca(d.findChild<QCheckBox*>("cbPaletizar"), true);
  Livre(d);
  Marca(d.findChild<QCheckBox*>("ckbImprimeEtiqueta"), true);
  kbhost::Digita(d, "edtIdioma", "1");  // the labels' language
  Marca(d.findChild<QCheckBox*>("ckbPesoAutomatico"), true);
  kbhost::Responde("DETALHE");
  std::string linha;
  while (kbhost::ProximoComando(linha)) {
    const QStringList c = QString::fromStdString(linha).split(' ');
    const std::string comando = c.value(0).toStdString();
    if (comando != "TELA") Livre(d);
    if (comando == "CAIXA") {
      kbhost::Digita(d, "edtNumeroCaixa", c.value(1).toStdString());
      Livre(d);  // a refusal of the box is read and answered first
      auto* peso = d.findChild<QLineEdit*>("edtPesoBruto");
      auto* produto = d.findChild<QLineEdit*>("edtProduto");
      if (peso) QTest::mouseClick(peso, Qt::LeftButton);
      const bool pronta =
          peso && produto && QApplication::focusWidget() == peso && produto->text().trimmed() == c.value(2);
      kbhost::Responde(pronta ? "OK" : "CAIXA NAO ENTROU " + Tela(d));
    } else if (comando == "LEITOR") {
      kbhost::Responde(RetornoPeloLeitor(d));
    } else if (comando == "RECUSADAS") {
      kbhost::Responde(EsperaRecusas(d, c.value(1).toInt()));
    } else if (comando == "PALLET") {
      kbhost::Responde(EncerraPallet(d));
    } else if (comando == "TELA") {
      kbhost::Responde(Tela(d));
    } else if (comando == "GRAVA") {
      kbtest::Click(d, "B_Grava");
      return true;
    } else {
      kbhost::Responde("COMANDO? " + linha);
    }
  }
  return false;
}

// A new return to stock of outgoing invoice `nota` of customer 1001: its header typed in (entity,
// invoice, warehouse 11, destination 1), then the work in the window.
std::string Devolve(forms::TForm& l, const std::string& nota) {
  Marca(OpcaoComTexto(l, kRetorno), true);
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_RecepcaoProdutoDetalheRetornoEstoque", [&](forms::TForm& d) {
    kbhost::Digita(d, "edtEntidade", "1001");
    kbhost::Digita(d, "edtNumeroDocumento", nota);
    kbhost::Digita(d, "edtAlmoxarifado", "11");
    kbhost::Digita(d, "edtDestino", "1");
    gravou = TrabalhaNoRetorno(d);
  });
  kbtest::Click(l, "B_Novo");
  if (!detalhe.Acted()) return "SEM DETALHE";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// Return reception `id` opened again for a change by its Altera button (after a station was
// killed in it): the login asks for a user's password (the operator's own); then the work in the
// window.
std::string AlteraRetorno(forms::TForm& l, const std::string& id) {
  kbhost::Seleciona(l, kRetorno, id);
  std::string login = "sem login";
  kbtest::NextModal<forms::TForm> libera("F_Login", [&](forms::TForm& f) { login = Entra(f, "OPERADOR"); });
  bool gravou = false;
  kbtest::NextModal<forms::TForm> detalhe("F_RecepcaoProdutoDetalheRetornoEstoque",
                                          [&](forms::TForm& d) { gravou = TrabalhaNoRetorno(d); });
  kbtest::Click(l, "B_Altera");
  if (!libera.Acted()) libera.Cancel();
  if (!detalhe.Acted()) return "SEM DETALHE (" + login + ")";
  return gravou ? "GRAVADA" : "NAO GRAVADA";
}

// A message that says the outside ERP left a call past the station's time-out, counted in the
// station's output ("## ESGOTADA").
void ContaEsgotada(const std::string& texto) {
  if (texto.find("timed out") == std::string::npos && texto.find("expirou") == std::string::npos) return;
  std::printf("## ESGOTADA\n");
  std::fflush(stdout);
}

// The operator at the station: a window that shows while no step of the test expects it (a
// printer's message, the offer of owed labels) is left open for a while, as an operator reads it
// before answering (one to four seconds, drawn from the station's seed), then answered: a
// question yes (but no to putting back a close whose resend the outside ERP refused: it may hold
// the first call), a message its OK; the error window is a failure of the run. Each is written to
// the station's output ("## MSG", "## FALHA").
class Operador : public kbtest::detail::ArmBase {
 public:
  explicit Operador(uint64_t semente) : gerador_(semente) {
    auto& arms = kbtest::detail::Registry::Instance().arms;
    arms.insert(arms.begin(), this);
  }
  ~Operador() override {
    auto& arms = kbtest::detail::Registry::Instance().arms;
    arms.erase(std::remove(arms.begin(), arms.end(), this), arms.end());
  }
  Operador(const Operador&) = delete;
  Operador& operator=(const Operador&) = delete;

  // Only what no other arm expects.
  bool Matches(QWidget* w) const override {
    for (kbtest::detail::ArmBase* a : kbtest::detail::Registry::Instance().arms)
      if (a != this && !a->taken && a->Matches(w)) return false;
    return true;
  }
  // The next one too, even one that shows before the operator answered this one.
  bool TakesEvery() const override { return true; }
  void Act(QWidget* w) override {
    QPointer<QWidget> janela(w);
    std::string texto;
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
      texto = m->text().toStdString();
    } else {
      for (auto* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texto += "[" + l->text().toStdString() + "]";
      if (auto* memo = w->findChild<QPlainTextEdit*>()) texto += memo->toPlainText().toStdString();
    }
    for (char& c : texto)
      if (c == '\n' || c == '\r') c = '|';
    if (texto.find("Esta Caixa ja foi recepcionada!") != std::string::npos) ++g_caixasJaRecebidas;
    const int lendo = 1000 + static_cast<int>(gerador_() % 3001);
    QElapsedTimer relogio;
    relogio.start();
    kbtest::WaitUntil([&] { return !janela || !janela->isVisible() || relogio.elapsed() >= lendo; });
    if (!janela || !janela->isVisible()) return;
    const bool erro = w->objectName() == "F_Erro";
    std::printf("## %s %s: %s\n", erro ? "FALHA" : "MSG", w->objectName().toStdString().c_str(),
                texto.c_str());
    std::fflush(stdout);
    ContaEsgotada(texto);
    if (auto* m = qobject_cast<QMessageBox*>(w); m && texto.find("recusou o reenvio") != std::string::npos) {
      // The outside ERP may hold the first call: the reception stays as it is, pending, until
      // someone checks there.
      kbtest::Click(kbtest::ButtonWithText(*m, "Não"));
    } else if (auto* m = qobject_cast<QMessageBox*>(w)) {
      QAbstractButton* b = kbtest::ButtonWithText(*m, "Sim");
      kbtest::Click(b ? b : kbtest::ButtonWithText(*m, "OK"));
    } else if (erro) {
      kbtest::Click(*w, "SpeedButton1");
    } else if (w->findChild<QAbstractButton*>("btnOk")) {
      kbtest::Click(*w, "btnOk");
    } else if (w->objectName() == "F_Mensagem_Expedicao") {
      kbtest::Key(*w, Qt::Key_Return);  // the big message of a box closes by Enter
    } else {
      kbtest::Key(*w, Qt::Key_Escape);
    }
  }

 private:
  std::mt19937_64 gerador_;
};

// The close of the selected reception from the list: the question, the open pallets closed on
// the way, the review of the boxes no document expected (all justified with a text), the wait for
// the outside systems. The first question's text, or the error window's.
std::string Encerra(forms::TForm& l, const std::string& tipo, const std::string& id) {
  kbhost::Seleciona(l, tipo, id);
  std::vector<std::string> perguntas;
  // The questions say yes; a message that asks nothing (the review's end) its OK.
  const auto responde = [&](QMessageBox& m) {
    perguntas.push_back(m.text().toStdString());
    ContaEsgotada(perguntas.back());
    if (perguntas.back().find("recusou o reenvio") != std::string::npos) {
      // As the operator answers it (see Operador): the outside ERP may hold the first call.
      kbtest::Click(kbtest::ButtonWithText(m, "Não"));
      return;
    }
    QAbstractButton* sim = kbtest::ButtonWithText(m, "Sim");
    kbtest::Click(sim ? sim : kbtest::ButtonWithText(m, "OK"));
  };
  kbtest::NextModal<QMessageBox> confirma(responde), pallets(responde);
  // The operator works in each window of the review once the message a background job may show
  // over it (a label batch's failure) is answered.
  kbtest::NextModal<forms::TForm> revisao("F_Recepcao_Produto_Inconsistencias", [&](forms::TForm& r) {
    Livre(r);
    kbtest::Click(r, "b_SelecionarTodos");
    kbtest::NextModal<forms::TForm> justifica("F_Recepcao_Produto_Justificar", [](forms::TForm& j) {
      Livre(j);
      auto* texto = j.findChild<QPlainTextEdit*>("Memo1");
      ASSERT_NE(texto, nullptr);
      QTest::mouseClick(texto->viewport(), Qt::LeftButton);
      QTest::keyClicks(texto->viewport(), "Caixas conferidas na doca");
      Livre(j);
      kbtest::Click(j, "SpeedButton2");
    });
    kbtest::NextModal<QMessageBox> concluido(
        [&](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "OK")); });
    Livre(r);
    kbtest::Click(r, "SpeedButton4");
    if (!justifica.Acted()) justifica.Cancel();
    if (!concluido.Acted()) concluido.Cancel();
    Livre(r);
    kbtest::Click(r, "B_Sair");
  });
  kbtest::SelfClosingModal espera("F_AguardaIntegracao");
  kbhost::JanelaDeErro erro;
  kbtest::Click(l, "B_Encerra");
  for (auto* arm : {&confirma, &pallets})
    if (!arm->Acted()) arm->Cancel();
  if (!revisao.Acted()) revisao.Cancel();
  if (erro.Mostrou()) return erro.Texto();
  // The close button's caption after it: "Reenviar Notificação" while the reception waits for
  // the outside ERP.
  auto* botao = l.findChild<QAbstractButton*>("B_Encerra");
  return (perguntas.empty() ? std::string("nada") : perguntas[0]) + "|" +
         (botao ? kbtest::WithoutMnemonic(botao->text()).toStdString() : "?");
}

// What the station reads through its own session: the receptions' close state, the boxes, the
// pallets and the call log, one text.
std::string Le(db::Session& sessao) {
  return kbhost::LeConsultas(
      sessao,
      {"SELECT ID_RECEPCAO_PRODUTO, NVL(TO_CHAR(DATA_ENCERRAMENTO, 'DD/MM/YYYY HH24:MI:SS'), '-') "
       "FROM VESKA_VEN.RECEPCAO_PRODUTO ORDER BY 1",
       "SELECT ID_RECEPCAO_PRODUTO, NUMERO_CAIXA, PESO, ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
       "ORDER BY 1, 2",
       "SELECT ID_PALLET, SITUACAO FROM VESKA_PCP.PALLET ORDER BY 1",
       "SELECT ID_INTEGRACAO_LOG, CHAVE, SITUACAO FROM VESKA_MAT.INTEGRACAO_LOG ORDER BY 1"});
}

// The station's GUI thread is timed by a timer of its own: a gap between two of its ticks longer
// than a second, outside a wait the operator is shown (the sign of a call to an outside system),
// is a stall, written to the station's output ("## PARADA ms window") as it ends, with what the
// thread of its watcher saw of it (its own time, its states and waits, its stacks: see
// GuiThreadWatch.h).
class Vigia : public QObject {
 public:
  Vigia() : sentinela_(LimiteDeParada()) {
    relogio_.start();
    connect(&tique_, &QTimer::timeout, this, [this] {
      qint64 agora = relogio_.elapsed();
      const bool espera = SinalDeEspera();
      if (agora - ultimo_ > 1000 && !espera && !esperaAntes_) {
        QWidget* ativa = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : QApplication::activeWindow();
        const long long ms = agora - ultimo_;
        std::printf("## PARADA %lld %s%s\n", ms, ativa ? ativa->objectName().toStdString().c_str() : "-",
                    sentinela_.Relato(ms).c_str());
        std::fflush(stdout);
        agora = relogio_.elapsed();
      }
      sentinela_.Tique();
      esperaAntes_ = espera;
      ultimo_ = agora;
    });
    tique_.start(50);
  }

 private:
  static int LimiteDeParada() {
    const char* v = std::getenv("KB_SOAK_STALL_MS");
    return v && *v ? std::atoi(v) : 1000;
  }
  static bool SinalDeEspera() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "F_AguardaIntegracao" && w->isVisible()) return true;
    return false;
  }
  kbsoak::VigiaDaThread sentinela_;
  QElapsedTimer relogio_;
  QTimer tique_;
  qint64 ultimo_ = 0;
  bool esperaAntes_ = false;
};

// The printers' notices (non-modal: a stop, the labels it left owed, the printer back) as the
// operator sees them: each notice, and each new text of one, written to the station's output once
// ("## AVISO name: text"). The operator reads them and goes on weighing, leaving each to the
// next notice of its port.
class LeitorDeAvisos : public QObject {
 public:
  LeitorDeAvisos() {
    connect(&tique_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->objectName().startsWith("F_Aviso")) continue;
        auto* texto = w->findChild<QLabel*>("lblMsg");
        const QString visto = w->objectName() + ": " + (texto ? texto->text() : QString());
        vistos_.erase(std::remove_if(vistos_.begin(), vistos_.end(), [](const auto& v) { return !v.first; }),
                      vistos_.end());
        auto it = std::find_if(vistos_.begin(), vistos_.end(), [&](const auto& v) { return v.first == w; });
        if (it == vistos_.end()) it = vistos_.insert(vistos_.end(), {QPointer<QWidget>(w), QString()});
        if (it->second == visto) continue;
        it->second = visto;
        std::printf("## AVISO %s\n", visto.toStdString().c_str());
        std::fflush(stdout);
      }
    });
    tique_.start(100);
  }

 private:
  QTimer tique_;
  std::vector<std::pair<QPointer<QWidget>, QString>> vistos_;
};

// A station of the shift: started by the test below with the database in KB_ESTACAO_BANCO; it
// answers each command line once done.
TEST(Estacao, DISABLED_DoTurno) {
  const char* semente = std::getenv("KB_SOAK_OPERATOR_SEED");
  Operador operador(semente ? std::strtoull(semente, nullptr, 10) : 0);
  Vigia vigia;
  LeitorDeAvisos avisos;
  kbhost::EstacaoDaLista([](forms::TForm& l, host::Host& h, const QStringList& c) {
    const std::string comando = c.value(0).toStdString();
    // The type's caption comes last: it holds blanks.
    const auto tipo = [&](int de) { return c.mid(de).join(' ').toStdString(); };
    Livre(l);
    if (comando == "RECEBE")
      kbhost::Responde(Recebe(l, c.value(1).toStdString()));
    else if (comando == "TRANSFERE")
      kbhost::Responde(Transfere(l, c.value(1).toStdString()));
    else if (comando == "ALTERA")
      kbhost::Responde(Altera(l, tipo(2), c.value(1).toStdString()));
    else if (comando == "DEVOLVE")
      kbhost::Responde(Devolve(l, c.value(1).toStdString()));
    else if (comando == "ALTERARETORNO")
      kbhost::Responde(AlteraRetorno(l, c.value(1).toStdString()));
    else if (comando == "ENCERRA")
      kbhost::Responde(Encerra(l, tipo(2), c.value(1).toStdString()));
    else if (comando == "LE")
      kbhost::Responde(Le(h.Session()));
    else if (comando == "LIBERA" || comando == "RECUSA_E_LIBERA")
      kbhost::Responde(Libera(l, tipo(2), c.value(1).toStdString(), comando == "RECUSA_E_LIBERA"));
    else if (comando == "FILTRA")
      kbhost::Responde(Filtra(l, c));
    else
      kbhost::Responde("COMANDO? " + c.join(' ').toStdString());
  });
}

// -- The shift --------------------------------------------------------------------------------------

// The run's settings, from the environment.
struct Ajustes {
  uint64_t semente = 61;
  double minutos = 0;  // 0: a number of rounds
  int rodadas = 2;
  bool ruidoDaPlanta = false;
  int paradaMs = 0;  // the longest stall of a station's GUI thread allowed (0: only counted)
  static Ajustes DoAmbiente() {
    Ajustes a;
    if (const char* v = std::getenv("KB_SOAK_STALL_MS"); v && *v) a.paradaMs = std::atoi(v);
    if (const char* v = std::getenv("KB_SOAK_SEED"); v && *v) a.semente = std::strtoull(v, nullptr, 10);
    if (const char* v = std::getenv("KB_SOAK_MINUTES"); v && *v) a.minutos = std::strtod(v, nullptr);
    if (const char* v = std::getenv("KB_SOAK_ROUNDS"); v && *v) a.rodadas = std::max(1, std::atoi(v));
    if (const char* v = std::getenv("KB_SOAK_NOISE"); v && *v) a.ruidoDaPlanta = std::string(v) == "plant";
    return a;
  }
};

// The seeded generator: the same numbers from the same seed on every machine (its own reduction
// to a range, none of the library's distributions).
class Sorte {
 public:
  explicit Sorte(uint64_t semente) : gerador_(semente) {}
  // A whole number from `de` to `ate`, both included.
  int Entre(int de, int ate) {
    return de + static_cast<int>(gerador_() % static_cast<uint64_t>(ate - de + 1));
  }
  // True with `porcento` percent.
  bool Chance(int porcento) { return Entre(1, 100) <= porcento; }

 private:
  std::mt19937_64 gerador_;
};

// A physical box: its product and the weight it settles at (grams, the scale's resolution).
struct Caixa {
  int produto = 0;
  int gramas = 0;
};

// A box that left on an outgoing invoice and comes back to stock: its product, the weight it
// settles at on the scale (grams, gross) and its number (given with the invoice).
struct Devolvida {
  int produto = 0;
  int gramas = 0;
  std::string numero;
};

std::string Quilos(int gramas) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%d.%03d", gramas / 1000, gramas % 1000);
  return texto;
}

class Turno;

// Threads wait here until all of them came.
class Barreira {
 public:
  explicit Barreira(size_t quantos) : faltam_(quantos) {}
  void Chega() {
    std::unique_lock<std::mutex> trava(mutex_);
    if (--faltam_ == 0) cv_.notify_all();
    cv_.wait(trava, [&] { return faltam_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t faltam_;
};

// A reception of the shift as the test made it: its invoice, the boxes put on the scale in order,
// and whether it was closed.
struct Recepcao {
  int nota = 0;
  std::string id;
  std::vector<Caixa> caixas;
  bool encerrada = false;
};

// The reception's pallets closed by now (in the detail window, by its button or when full: each
// has its label; the close of the reception closes the others without one).
std::vector<std::string> PalletsFechados(Turno& turno, const std::string& id);

// What a run did, summed over the stations.
struct Contagem {
  int recepcoes = 0, caixas = 0, etiquetas = 0, pallets = 0, encerramentos = 0, ruidos = 0, mortes = 0,
      reinicios = 0, mensagens = 0, resets = 0, reenvios = 0, pendentes = 0, paradaMaxima = 0, desfeitos = 0,
      esgotadas = 0, aMao = 0, filtros = 0, filtrosDeNovo = 0, liberadas = 0, recusadas = 0, retornos = 0,
      devolvidas = 0, retomados = 0;
  // Transfers read box by box: receptions, reads sent by the readers (each repeat one), boxes read
  // again a while after they were recorded, boxes of their lists never read, and kills while a box
  // waited for its weight.
  int transferencias = 0, leituras = 0, releituras = 0, naoLidas = 0, mortesNaEspera = 0;
  // The printers' stalls: how many, the notices of a stop and of its end the operator saw, the
  // offers of owed labels he answered, the labels offered as ones that may not have printed, and
  // the labels printed twice.
  int paradas = 0, avisosParada = 0, avisosVolta = 0, ofertas = 0, ofertasIncertas = 0, duplas = 0;
  // The GUI threads' stalls over a second, those the machine made (the thread runnable without a
  // CPU for so long that what is left of the stall is under the limit), and the longest stall's own
  // time.
  int paradasDaThread = 0, paradasDaMaquina = 0, paradaPropriaMaxima = 0;
  // The RFID trolleys: transfer boxes linked to their trolley, the reads of the trolleys' tags the
  // antenna sent (each repeat one), and the reads of a trolley linked before, read again.
  int carretilhas = 0, tagsLidas = 0, tagsDeNovo = 0;
  // Returns to stock read by the serial reader: their boxes, the reads the reader sent (each
  // repeat one) and the boxes read again a while after they were recorded.
  int retornosLidos = 0, lidasNoRetorno = 0, leiturasNoRetorno = 0, releiturasNoRetorno = 0;
};

// A box of a transfer's shipping list: its number, the box as the scale here weighs it, and the
// origin plant's label on it (37 characters: number, EAN, the origin's net weight, decimals,
// production date, pieces).
struct Transferida {
  std::string numero, etiqueta;
  Caixa caixa;
  // The tag of the RFID trolley it goes on (its product moves on trolleys), or empty.
  std::string carretilha;
};

// The EAN on the origin plant's labels of a product transfers bring: 101 and 102, and 105, that
// moves on RFID trolleys.
const char* EanDoProduto(int produto) {
  return produto == 101 ? "7891234500101" : produto == 105 ? "7891234500125" : "7891234500118";
}

class Turno;

// The labels a station's printer kept, in the order it received them: each from "^XA" to "^XZ";
// a piece that is no whole label is kept as it came, to be named.
// A printer that resets every `perdida`-th connection (0: none) lost what those carried.
std::vector<std::string> Etiquetas(const QString& pasta, int perdida) {
  QByteArray tudo;
  for (const QFileInfo& f : QDir(pasta + "/etiquetas").entryInfoList({"*.prn"}, QDir::Files, QDir::Name)) {
    const int conexao = f.baseName().section('-', 1).toInt();
    if (perdida > 0 && conexao % perdida == 0) continue;
    QFile arquivo(f.filePath());
    if (arquivo.open(QIODevice::ReadOnly)) tudo += arquivo.readAll();
  }
  // A label after an exit that left the port with a label it may have cut first ends that format
  // ("^XZ"): after a label the printer had whole, that end belongs to no label.
  tudo.replace("^XZ\r\n^XZ\r\n", "^XZ\r\n");
  std::vector<std::string> etiquetas;
  const std::string texto = tudo.toStdString();
  for (size_t de = texto.find("^XA"); de != std::string::npos;) {
    const size_t proxima = texto.find("^XA", de + 3);
    etiquetas.push_back(texto.substr(de, proxima == std::string::npos ? std::string::npos : proxima - de));
    de = proxima;
  }
  return etiquetas;
}

// What a station's printer holds: each box label's data by box number ("product grams", one
// entry a copy), the copies of each pallet label, and the pieces that are no whole label.
struct Impresso {
  std::map<std::string, std::vector<std::string>> caixas;
  std::map<std::string, int> pallets;
  std::vector<std::string> pedacos;
};

Impresso LeImpresso(const QString& pasta, int perdida) {
  static const QRegularExpression etiquetaDeCaixa(
      "^\\^XA\\^CI28\\^FO60,45\\^A0N,60,60\\^FD(\\d+)\\^FS\\^FO60,135\\^FD(\\d+) ([\\d,]+) kg\\^FS"
      "\\^FO60,210\\^FDVAL [\\d/]+\\^FS\\^FO60,285\\^BCN,120,Y,N,N\\^FD(\\d+)\\^FS\\^XZ\\s*$");
  static const QRegularExpression etiquetaDePallet(
      "^\\^XA\\^FO40,30\\^A0N,60,60\\^FDPALLET "
      "(\\d+)\\^FS\\^FO40,110\\^BCN,100,Y\\^FDP(\\d+)\\^FS.*\\^XZ\\s*$",
      QRegularExpression::DotMatchesEverythingOption);
  Impresso i;
  for (const std::string& e : Etiquetas(pasta, perdida)) {
    const QString t = QString::fromStdString(e);
    if (const auto m = etiquetaDeCaixa.match(t); m.hasMatch() && m.captured(4) == m.captured(1)) {
      i.caixas[m.captured(1).toStdString()].push_back(m.captured(2).toStdString() + " " +
                                                      std::to_string(m.captured(3).remove(',').toInt()));
    } else if (const auto mp = etiquetaDePallet.match(t); mp.hasMatch() && mp.captured(2) == mp.captured(1)) {
      ++i.pallets[mp.captured(1).toStdString()];
    } else {
      i.pedacos.push_back(e);
    }
  }
  return i;
}

// The reception list's filters: the state boxes, the period (its dates; none where an editor is
// left cleared), the company and the reception type. By default the working view: open and closed
// receptions of the purchase type, company 1, any date.
struct Filtros {
  bool abertos = true, encerrados = true, finalizados = false, periodo = false;
  QDate de, ate;
  int empresa = 1;
  std::string tipo = kCompra;
  // As the FILTRA command takes them and the station answers what its window shows.
  std::string Texto() const {
    const auto data = [&](const QDate& d) { return periodo && d.isValid() ? d.toString("dd/MM/yyyy") : "-"; };
    return std::string(abertos ? "1" : "0") + (encerrados ? " 1" : " 0") + (finalizados ? " 1" : " 0") +
           (periodo ? " 1 " : " 0 ") + data(de).toStdString() + " " + data(ate).toStdString() + " " +
           std::to_string(empresa) + " " + tipo;
  }
};

// One station of the shift with its devices: its scale and label printer simulators, its folder,
// its process, its generator and its event log. Lives on a thread of its own.
class Posto {
 public:
  Posto(Turno& turno, int numero, uint64_t semente);
  // Starts the devices and writes the station's settings; then the station.
  void Prepara();
  void Trabalha();
  // Once every station worked: reads what the test reads; once every station read: ends.
  void Confere();
  void Encerra();
  std::string Log() const { return log_; }
  std::vector<std::string> falhas;
  std::vector<Recepcao> recepcoes;
  // The boxes of transfers' lists that no reader read: none is recorded.
  std::vector<std::string> nuncaLidas;
  std::set<std::string> palletsComEtiqueta;
  // Boxes and pallets whose label a kill left in doubt (not at the printer, or still owed, when the
  // station was killed): printed once or twice, or still owed.
  std::set<std::string> caixasIncertas, palletsIncertos;
  // Boxes and pallets the station offered as labels that may not have printed: printed once or
  // twice, or still owed.
  std::set<std::string> caixasOferecidasIncertas, palletsOferecidosIncertos;
  Contagem contagem;
  QString nome, pasta;

 private:
  void Evento(const std::string& texto) { log_ += "[" + nome.toStdString() + "] " + texto + "\n"; }
  bool Espera(const std::function<bool()>& condicao, const std::string& oQue);
  void Falha(const std::string& texto) {
    Evento("FALHA " + texto);
    falhas.push_back(nome.toStdString() + ": " + texto);
  }
  std::string Comando(const std::string& linha);
  bool Inicia();
  void Recolhe();
  bool Mata(Recepcao& r, int produto);
  std::string Carga(const std::vector<std::string>& leituras);
  std::vector<std::string> RuidoDoVazio();
  void UmaRecepcao();
  void Pesa(Recepcao& r, const Caixa& c);
  void PesaAMao(Recepcao& r, const Caixa& c, bool fica = false);
  bool ReabrePelaLista(bool aMao);
  void LiberaNaLista(Recepcao& r, int produto);
  int CaixasDaNota(int nota);
  void ImpressoraDoTurnoLongo(QStringList& argumentos);
  QString PortaDaImpressora();
  void TalvezPareAImpressora();
  void SoltaAImpressora();
  // The GUI thread's stalls in the output of the station's process that ended: counted, each
  // printed with what its watcher saw and its stacks' frames named; a failure when the run sets its
  // limit (KB_SOAK_STALL_MS).
  void LeParadas(const std::string& saida);
  void LeOfertasIncertas(const std::string& saida);
  void FiltraALista();
  bool ConfereFiltros(const Filtros& f);
  // The labels a kill in reception `id` left in doubt.
  void AnotaDuvidas(const std::string& id);
  // The scale's side of a weighing: the empty scale's frames, then the box's approach until the
  // reception counts one more box (`gravadas`); then the box taken off.
  bool PoeNaBalanca(int gramas, const std::function<int()>& gravadas);
  void TiraDaBalanca(int gramas);
  // The close of reception `r` of type `tipo` from the list, now and then undone.
  std::string Notifica(const Recepcao& r, const char* tipo, const std::string& primeira);
  void EncerraOuDesfaz(Recepcao& r, const char* tipo);
  // The return-to-stock road.
  void UmRetorno();
  void PesaNoRetorno(Recepcao& r, const std::string& numero, const Caixa& c, int tara);
  bool MataNoRetorno(Recepcao& r);
  bool AbreRetornoDeNovo(const Recepcao& r);
  bool GravaEReabreRetorno(Recepcao& r);
  bool PeloLeitor(bool lido);
  void LeNoRetorno(Recepcao& r, const std::vector<Devolvida>& caixas, size_t i);
  std::string IdDoRetorno(int nota);
  int CaixasDoRetorno(int nota);
  // The transfer road.
  void UmaTransferencia();
  void LeEtiqueta(const std::string& etiqueta, int vezes);
  int CaixasDaTransferencia(int romaneio);
  bool MataNaTransferencia(Recepcao& r);
  // The RFID trolleys of the transfer road (RECEPCAO03, long runs).
  void AntenaDoTurnoLongo();
  void PoeEmCarretilhas(std::vector<Transferida>& lista);
  int ConexoesDaAntena();
  bool AntenaLigada(int antes);
  bool LeCarretilha(const Transferida& t);
  void VinculouCarretilha(const Transferida& t);

  Turno& turno_;
  Sorte sorte_;
  bool serial_;
  uint64_t semente_;
  int vidas_ = 0;

 public:
  // The label printer resets every this many connections (0: never), mid-label or after the last
  // byte: the labels it carried are lost.
  int perdida = 0;
  // The label printer is a serial one on a pseudo-terminal (else a network one).
  bool impressoraSerial = false;
  // The run's time (ms) when the printer's last stall ends.
  qint64 paradaAte = 0;
  std::unique_ptr<kbhost::Simulador> balanca_, impressora_, leitor_;
  // The station's RFID antenna (RECEPCAO03 in a shift as long as asked), the trolley's tag of
  // each transfer box on one (box number -> tag), the tags the window open now read and the ones
  // it linked to its boxes.
  std::unique_ptr<kbhost::Simulador> antena_;
  std::map<std::string, std::string> carretilhaDe;
  int tagsNaJanela = 0, carretilhasDadas = 0;
  std::vector<std::string> vinculadasNaJanela;
  std::unique_ptr<kbhost::Estacao> estacao_;
  std::string log_;
};

class Turno : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Verifica();
  void NumeracaoDaPlanta();
  void VerificaCarretilhas();

 public:
  // A session of the test's own, as another program of the plant reads the file.
  std::vector<std::string> Linhas(const std::string& sql) { return kbhost::Linhas(banco.toStdString(), sql); }
  std::string Valor(const std::string& sql) {
    const auto l = Linhas(sql);
    return l.empty() ? std::string() : l[0];
  }
  // A new invoice of the supplier for the next reception (the ERP's purchase department).
  int NovaNota() {
    std::lock_guard<std::mutex> trava(notas_);
    const int nota = ++ultimaNota_;
    auto s = erp::OpenSession(banco.toStdString(), "SYSTEM");
    s->SetBusyTimeout(kbtest::kBoundMs);  // the stations write too
    s->Execute(
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_ENTRADA) VALUES (:seq, 1, :nota, '1', :forn, 1, "
        "'A', TRUNC(SYSDATE))",
        {{"seq", nota}, {"nota", nota}, {"forn", kFornecedor}});
    return nota;
  }
  // A new outgoing invoice of customer 1001, cancelled after its boxes left (their production
  // rows shipped on it), for the next return to stock: each box gets its number.
  int NovaNotaDeSaida(std::vector<Devolvida>& caixas) {
    const int nota = ++ultimaNotaDeSaida_;
    Escreve(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO) "
        "VALUES (:nota, 1, 1001, TRUNC(SYSDATE) - 3)",
        {{"nota", nota}});
    Escreve(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, NOTA_SAIDA, SERIE, DATA_EMISSAO, DATA_SAIDA, CODIGO_CLIENTE, ESPECIE, SITUACAO, "
        "VALOR_TOTAL) VALUES (:nota, :nota, 1, :nota, :texto, '1', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 2, "
        "1001, 'NFe', 'C', 1000)",
        {{"nota", nota}, {"texto", std::to_string(nota)}});
    for (size_t i = 0; i < caixas.size(); ++i) {
      const int id = nota * 100 + static_cast<int>(i) + 1;
      char numero[32];
      std::snprintf(numero, sizeof numero, "9%06d%04d", nota % 1000000, static_cast<int>(i % 10000) + 1);
      caixas[i].numero = numero;
      const db::ParamValues v = {{"id", id},
                                 {"nota", nota},
                                 {"produto", caixas[i].produto},
                                 {"caixa", caixas[i].numero},
                                 {"peso", caixas[i].gramas / 1000.0}};
      Escreve(
          "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
          "QUANTIDADE, PESO) VALUES (:id, :nota, :produto, 1, :peso)",
          v);
      Escreve(
          "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, "
          "PESO, SEQUENCIAL_NOTA_SAIDA) VALUES (:id, :id, 1, :peso, :nota)",
          v);
      // The stations' item inserts number new production rows after the highest one.
      Escreve(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, "
          "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, DATA_ABATE, TARA_TOTAL, CANCELADO, EXPEDIDO) "
          "SELECT NVL(MAX(ID_LOTE_ENTRADA), 0) + 1, :id, :caixa, :produto, :peso, 1, TRUNC(SYSDATE) - 10, "
          "TRUNC(SYSDATE) - 11, 0.9, 0, 1 FROM VESKA_PCP.LOTE_ENTRADA",
          v);
    }
    return nota;
  }
  // A new shipping list of the plant that sends transfers, with its boxes as the origin produced
  // them (the ERP's shipping department there): its number. Each box gets its number and label.
  int NovoRomaneio(std::vector<Transferida>& caixas) {
    std::lock_guard<std::mutex> trava(notas_);
    const int romaneio = ++ultimoRomaneio_;
    auto s = erp::OpenSession(banco.toStdString(), "SYSTEM");
    s->SetBusyTimeout(kbtest::kBoundMs);  // the stations write too
    s->StartTransaction();
    s->Execute(
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE) "
        "VALUES (:r, TRUNC(SYSDATE), 'SOK-6161', 'RODOVIARIO')",
        {{"r", romaneio}});
    const std::string producao = QDate::currentDate().addDays(-2).toString("yyMMdd").toStdString();
    for (Transferida& t : caixas) {
      const int n = ++ultimaTransferida_;
      t.numero = std::to_string(70000000 + n);
      const int origem = t.caixa.gramas + (n % 7) * 10 - 30;  // the origin's scale, a little off
      char peso[16];
      std::snprintf(peso, sizeof peso, "%07d", origem);
      t.etiqueta = t.numero + EanDoProduto(t.caixa.produto) + peso + "3" + producao + "01";
      const db::ParamValues v{
          {"caixa", t.numero}, {"produto", t.caixa.produto}, {"peso", origem / 1000.0}, {"r", romaneio}};
      s->Execute(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
          "QUANTIDADE, DATA_PRODUCAO) SELECT NVL(MAX(ID_LOTE_ENTRADA), 0) + 1, :caixa, :produto, :peso, 1, "
          "TRUNC(SYSDATE) - 2 FROM VESKA_PCP.LOTE_ENTRADA",
          v);
      s->Execute(
          "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
          "SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA_DESTINO, CODIGO_EMPRESA_ORIGEM, NUMERO_CAIXA, "
          "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO) SELECT "
          "NVL(MAX(ID_CONSISTENCIA_ITEM_RECEPCAO), "
          "0) + 1, :r, 1, 2, :caixa, :produto, :peso, 1, TRUNC(SYSDATE) - 2 FROM "
          "VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO",
          v);
    }
    s->Commit();
    return romaneio;
  }
  // The tare the return window takes off a product's load (grams): the product's and the
  // production parameters' trolley and hook-rack tares.
  int Tara(int produto) {
    return std::stoi(Valor(
        "SELECT ROUND((NVL(P.TARA_PRODUCAO, 0) + NVL((SELECT NVL(TARA_CARRETILHA, 0) + NVL(TARA_GANCHEIRA, "
        "0) "
        "FROM VESKA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = 1), 0)) * 1000) FROM VESKA_VEN.PRODUTO P WHERE "
        "P.CODIGO_PRODUTO = '" +
        std::to_string(produto) + "'"));
  }
  // Product 105 moves on RFID trolleys; transfers bring it with the origin's labels (its EAN) and
  // hold each box for its weight, as 101 and 102.
  void ProdutoDeCarretilha() {
    Escreve(
        "UPDATE VESKA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'R', TIPO_CLASSIFICACAO = 'CCO', "
        "MOVIMENTACAO_PRODUCAO = 'A', PESO_LIQUIDO = 25 WHERE SEQUENCIAL_PRODUTO = 105");
    Escreve(
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN) VALUES (105, "
        "'7891234500125', '7891234500125')");
  }
  void Escreve(const std::string& sql, const db::ParamValues& p = {}) {
    std::lock_guard<std::mutex> trava(notas_);
    auto s = erp::OpenSession(banco.toStdString(), "SYSTEM");
    s->SetBusyTimeout(kbtest::kBoundMs);  // the stations write too
    s->Execute(sql, p);
  }

  Ajustes ajustes;
  int respostasRuins = 0;  // among the endpoint's first 200 answers
  QTemporaryDir dir;
  QString pasta, banco;
  std::unique_ptr<kbhost::Simulador> endpoint;
  QElapsedTimer relogio;
  std::vector<std::unique_ptr<Posto>> postos;

 private:
  std::mutex notas_;
  int ultimaNota_ = 60000;
  int ultimoRomaneio_ = 61000, ultimaTransferida_ = 0;
  std::atomic<int> ultimaNotaDeSaida_{700000};
};

std::vector<std::string> PalletsFechados(Turno& turno, const std::string& id) {
  return turno.Linhas(
      "SELECT DISTINCT PL.ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET PL "
      "WHERE PL.ID_PALLET = I.ID_PALLET AND PL.SITUACAO = 'C' AND I.ID_RECEPCAO_PRODUTO = " +
      id);
}

Posto::Posto(Turno& turno, int numero, uint64_t semente)
    : nome(QString("RECEPCAO%1").arg(numero, 2, 10, QChar('0'))),
      turno_(turno),
      sorte_(semente * 1000003u + static_cast<uint64_t>(numero)),
      serial_(numero == 1),
      semente_(semente) {
  pasta = turno.pasta + "/" + nome;
  QDir().mkpath(pasta + "/etiquetas");
  QDir().mkpath(pasta + "/tmp");
  for (const char* linha : {"/balanca", "/leitor"}) QDir().mkpath(pasta + linha);
}

bool Posto::Espera(const std::function<bool()>& condicao, const std::string& oQue) {
  if (kbtest::WaitUntil(condicao)) return true;
  Falha("não aconteceu: " + oQue);
  return false;
}

std::string Posto::Comando(const std::string& linha) {
  Evento(">> " + linha);
  const std::string resposta = estacao_->Comando(linha);
  Evento("<< " + resposta);
  return resposta;
}

// The scale shows these readings from its next frame on (the last one stays).
std::string Posto::Carga(const std::vector<std::string>& leituras) {
  std::string lista;
  for (const auto& l : leituras) lista += (lista.empty() ? "" : ",") + l;
  Evento("balança: " + lista);
  return balanca_->Comando("load " + lista);
}

// The empty scale between two boxes: zeros, and now and then garbage, a frame cut short or a
// moment of silence.
std::vector<std::string> Posto::RuidoDoVazio() {
  std::vector<std::string> l;
  for (int i = sorte_.Entre(2, 5); i > 0; --i) l.push_back("0");
  switch (sorte_.Entre(0, 5)) {
    case 0:
      l.push_back("#41ff7e3f0d0a");  // garbage
      ++contagem.ruidos;
      break;
    case 1:
      l.push_back("#0220303030");  // a frame cut short ("\x02 000", its end lost)
      ++contagem.ruidos;
      break;
    case 2:
      for (int i = sorte_.Entre(3, 12); i > 0; --i) l.push_back("_");  // silence
      ++contagem.ruidos;
      break;
    default:
      break;
  }
  for (int i = 0; i < 4; ++i) l.push_back("0");
  return l;
}

void Posto::Prepara() {
  // RECEPCAO01 weighs on a serial scale (a pseudo-terminal mapped as its COM4) beside its serial
  // barcode reader's line (COM3, idle); the others on network scales.
  const bool serial = serial_;
  balanca_ = std::make_unique<kbhost::Simulador>(
      "kb-sim-scale", serial ? QStringList{"--pty", pasta + "/balanca", "--interval", "40"}
                             : QStringList{"--tcp", "0", "--interval", "40"});
  QStringList argumentos{"--port", "0", "--record", pasta + "/etiquetas"};
  if (sorte_.Chance(60)) {
    perdida = sorte_.Entre(4, 9);
    argumentos << "--reset-every" << QString::number(perdida);
    if (sorte_.Chance(50)) argumentos << "--reset-after" << QString::number(sorte_.Entre(10, 120));
    Evento("impressora: " + argumentos.join(' ').toStdString());
  }
  if (turno_.ajustes.minutos > 0) ImpressoraDoTurnoLongo(argumentos);
  if (turno_.ajustes.minutos > 0) AntenaDoTurnoLongo();
  impressora_ = std::make_unique<kbhost::Simulador>("kb-sim-label-printer", argumentos);
  QFile ini(pasta + "/printers.ini");
  if (!ini.open(QIODevice::WriteOnly)) Falha("printers.ini");
  // A shift as long as asked waits three seconds for a printer that takes nothing before it takes
  // it for stopped, and 30 s for a stopped one: the printers' stalls pass both now and then.
  if (turno_.ajustes.minutos > 0) ini.write("[Settings]\nWriteTimeout=3\nStopLimit=30\n");
  ini.write(("[Ports]\nCOM1=" + PortaDaImpressora() + "\n").toUtf8());
  ini.close();
  if (serial) {
    leitor_ =
        std::make_unique<kbhost::Simulador>("kb-sim-barcode-reader", QStringList{"--pty", pasta + "/leitor"});
    QFile dispositivos(pasta + "/devices.ini");
    if (!dispositivos.open(QIODevice::WriteOnly)) Falha("devices.ini");
    dispositivos.write(
        QString("[SerialPorts]\nCOM4=%1\nCOM3=%2\n").arg(balanca_->Linha(), leitor_->Linha()).toUtf8());
    dispositivos.close();
  } else {
    turno_.Escreve(
        "UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'I', IP = '127.0.0.1', IP_PORTA = :porta "
        "WHERE ID_PARAMETRO_BALANCA = (SELECT ID_PARAMETRO_BALANCA FROM VESKA_PCP.PARAMETRO_BALANCA WHERE "
        "ESTACAO = :estacao)",
        {{"porta", balanca_->Porta()}, {"estacao", nome.toStdString()}});
  }
  Carga(RuidoDoVazio());
  if (balanca_->Comando("wait") != "ok") Falha("a balança parou");
}

// The station's process (again, after it ended or was killed), with its list open.
bool Posto::Inicia() {
  Recolhe();
  ++vidas_;
  estacao_ = std::make_unique<kbhost::Estacao>(
      turno_.banco, nome, "Estacao.DISABLED_DoTurno",
      QStringList{
          "KB_PRINTERS_INI=" + pasta + "/printers.ini", "KB_DEVICES_INI=" + pasta + "/devices.ini",
          "TMPDIR=" + pasta + "/tmp",
          "KB_SOAK_OPERATOR_SEED=" + QString::number(semente_ * 7919u + static_cast<uint64_t>(vidas_))},
      pasta);
  const std::string pronta = estacao_->Resposta();
  Evento("<< " + pronta);
  if (pronta == "PRONTA") return true;
  Falha("a estação não abriu a lista");
  return false;
}

// The output of the station's process that ended, into the event log; a sanitizer's report or an
// error window in it is a failure.
void Posto::Recolhe() {
  if (!estacao_) return;
  const std::string saida = estacao_->Saida();
  for (const char* relato : {"ERROR: AddressSanitizer", "runtime error:", "\n## FALHA"})
    if (saida.find(relato) != std::string::npos) Falha(std::string("a estação relatou ") + relato);
  for (size_t at = saida.find("\n## MSG"); at != std::string::npos; at = saida.find("\n## MSG", at + 1))
    ++contagem.mensagens;
  for (size_t at = saida.find("\n## ESGOTADA"); at != std::string::npos;
       at = saida.find("\n## ESGOTADA", at + 1))
    ++contagem.esgotadas;
  LeOfertasIncertas(saida);
  LeParadas(saida);
  log_ += "---- " + nome.toStdString() + " process output (run " + std::to_string(vidas_) + "):\n" + saida;
  estacao_.reset();
}

// The frames of a stall's stacks ("##   #i module+0xoffset ...") named by addr2line: the function
// and the source line of each (the return address less one: the call).
std::string NomeiaQuadros(const std::string& relato) {
  static const QRegularExpression quadro(R"(^##   #(\d+) (\S+)\+0x([0-9a-f]+)\b.*$)");
  std::string nomeado;
  for (const QString& linha : QString::fromStdString(relato).split('\n')) {
    const auto m = quadro.match(linha);
    if (!m.hasMatch()) {
      nomeado += linha.toStdString() + "\n";
      continue;
    }
    QProcess a2l;
    a2l.start("addr2line", {"-C", "-f", "-i", "-p", "-e", m.captured(2),
                            "0x" + QString::number(m.captured(3).toULongLong(nullptr, 16) - 1, 16)});
    QString nome = a2l.waitForFinished(kbtest::kBoundMs)
                       ? QString::fromLocal8Bit(a2l.readAllStandardOutput()).trimmed()
                       : QString("?");
    nome.replace("\n", "\n##        ");
    nomeado += "##   #" + m.captured(1).toStdString() + " " + nome.toStdString() + " (" +
               QFileInfo(m.captured(2)).fileName().toStdString() + ")\n";
  }
  return nomeado;
}

void Posto::LeParadas(const std::string& saida) {
  for (size_t at = saida.find("\n## PARADA "); at != std::string::npos;
       at = saida.find("\n## PARADA ", at + 1)) {
    const long ms = std::strtol(saida.c_str() + at + 11, nullptr, 10);
    contagem.paradaMaxima = std::max(contagem.paradaMaxima, static_cast<int>(ms));
    // The stall's line and the lines of its stacks after it.
    size_t fim = saida.find('\n', at + 1);
    while (fim != std::string::npos && saida.compare(fim + 1, 3, "## ") == 0 &&
           (saida.compare(fim + 1, 9, "## PILHA ") == 0 || saida.compare(fim + 1, 5, "##   ") == 0))
      fim = saida.find('\n', fim + 1);
    const std::string relato = NomeiaQuadros(saida.substr(at + 1, fim - at - 1));
    std::printf("soak: %s: a GUI stall: %s", nome.toStdString().c_str(), relato.c_str());
    std::fflush(stdout);
    // What is left of the stall once the time the thread was runnable without a CPU is taken out:
    // the stall of the thread's own work and waits (all of it when the watcher saw nothing).
    const size_t propria = saida.find(" propria=", at);
    const long dela = propria != std::string::npos && propria < fim
                          ? std::strtol(saida.c_str() + propria + 9, nullptr, 10)
                          : ms;
    ++contagem.paradasDaThread;
    contagem.paradaPropriaMaxima = std::max(contagem.paradaPropriaMaxima, static_cast<int>(dela));
    const int limite = turno_.ajustes.paradaMs;
    if (limite > 0 && ms > limite && dela <= limite) ++contagem.paradasDaMaquina;
    if (limite > 0 && dela > limite)
      Falha("a estação parou " + std::to_string(ms) + " ms (" + std::to_string(dela) +
            " ms of them its own): " + relato);
  }
}

void Posto::Trabalha() {
  if (!Inicia()) return;
  const Ajustes& a = turno_.ajustes;
  for (int rodada = 0;; ++rodada) {
    if (a.minutos > 0 ? turno_.relogio.elapsed() > a.minutos * 60000 : rodada >= a.rodadas) break;
    // A shift as long as asked also returns boxes to stock now and then at the station whose
    // scale is serial (the return window reads a serial scale only).
    if (a.minutos > 0 && serial_ && sorte_.Chance(35))
      UmRetorno();
    else if (a.minutos > 0 && sorte_.Chance(30))
      UmaTransferencia();  // and transfers read box by box at every station
    else
      UmaRecepcao();
    if (!falhas.empty()) return;
    FiltraALista();
    if (!falhas.empty()) return;
    // Now and then the operator ends the station by its menus and starts it again.
    if (sorte_.Chance(15)) {
      Evento(">> SAI");
      if (!estacao_->Sai()) return Falha("a estação não terminou bem: " + estacao_->ComoTerminou());
      ++contagem.reinicios;
      if (!Inicia()) return;
    }
  }
  SoltaAImpressora();
}

// kill -9 in the middle of reception `r`, with the detail window open: what the printer holds and
// what is owed then decide which labels the kill left in doubt; the station starts again, opens
// the reception again and goes on with `produto`.
bool Posto::Mata(Recepcao& r, int produto) {
  estacao_->Mata();
  Evento("kill -9");
  ++contagem.mortes;
  r.id = turno_.Valor("SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_ENTIDADE = " +
                      std::to_string(kFornecedor) + " AND NUMERO_NOTA_ENTRADA = " + std::to_string(r.nota));
  if (r.id.empty()) {
    Falha("a recepção da nota " + std::to_string(r.nota) + " não existe");
    return false;
  }
  AnotaDuvidas(r.id);
  if (!Inicia()) return false;
  if (Comando("ALTERA " + r.id + " " + kCompra) != "DETALHE") {
    Falha("o detalhe não abriu de novo");
    return false;
  }
  if (Comando("PRODUTO " + std::to_string(produto)) != "OK") {
    Falha("o produto não entrou");
    return false;
  }
  return true;
}

// What the printer holds and what is owed when the station was killed in reception `id` decide
// which of its labels the kill left in doubt.
void Posto::AnotaDuvidas(const std::string& id) {
  const Impresso impresso = LeImpresso(pasta, perdida);
  const std::string devidas =
      "SELECT ID_ITEM_RECEPCAO_PRODUTO, ID_PALLET FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO";
  std::set<std::string> itensDevidos, palletsDevidos;
  for (const auto& l : turno_.Linhas("SELECT ID_ITEM_RECEPCAO_PRODUTO, ID_PALLET FROM "
                                     "VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE NOME_TERMINAL = '" +
                                     nome.toStdString() + "'")) {
    itensDevidos.insert(l.substr(0, l.find(' ')));
    palletsDevidos.insert(l.substr(l.find(' ') + 1));
  }
  for (const auto& l : turno_.Linhas("SELECT I.NUMERO_CAIXA, I.ID_ITEM_RECEPCAO_PRODUTO FROM "
                                     "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE I.ID_RECEPCAO_PRODUTO = " +
                                     id)) {
    const std::string numero = l.substr(0, l.find(' '));
    if (!impresso.caixas.count(numero) || itensDevidos.count(l.substr(l.find(' ') + 1)))
      caixasIncertas.insert(numero);
  }
  for (const std::string& p : PalletsFechados(turno_, id)) {
    palletsComEtiqueta.insert(p);
    if (!impresso.pallets.count(p) || palletsDevidos.count(p)) palletsIncertos.insert(p);
  }
}

int Posto::CaixasDaNota(int nota) {
  return std::stoi(turno_.Valor(
      "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.RECEPCAO_PRODUTO R WHERE "
      "I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.ID_ENTIDADE = " +
      std::to_string(kFornecedor) + " AND R.NUMERO_NOTA_ENTRADA = " + std::to_string(nota)));
}

// What the database holds of every reception for the list's filters, read by a session of the
// test's own: code, company, type, reception date, closed, process ended, pending (a close or
// undo of it waits for the outside ERP's answer).
struct Vista {
  std::vector<std::string> linhas;
  std::set<std::string> pendentes;
  bool operator==(const Vista& o) const { return linhas == o.linhas && pendentes == o.pendentes; }
};

Vista VistaDoBanco(Turno& turno) {
  Vista v;
  v.linhas = turno.Linhas(
      "SELECT ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NVL(TIPO_RECEPCAO, '-'), NVL(TO_CHAR(DATA_RECEPCAO, "
      "'YYYY-MM-DD'), '-'), NVL(TO_CHAR(DATA_ENCERRAMENTO, 'YYYYMMDDHH24MISS'), '-'), "
      "NVL(TO_CHAR(DATA_FIM_PROCESSO, 'YYYYMMDDHH24MISS'), '-') FROM VESKA_VEN.RECEPCAO_PRODUTO ORDER BY 1");
  for (const auto& l : turno.Linhas("SELECT DISTINCT CHAVE FROM VESKA_MAT.INTEGRACAO_LOG WHERE SITUACAO IN "
                                    "('Integração em Andamento', 'Integração sem Resposta')"))
    v.pendentes.insert(l);
  return v;
}

// The codes of the receptions the list must show for filters `f`, ascending, from the database's
// rows: of the company and type, within the period when it is ticked (no date at all when one of
// its editors is cleared), and open, closed or with the process ended as the state boxes say; a
// pending reception whatever the state boxes.
std::string Esperadas(const Vista& v, const Filtros& f) {
  static const std::map<std::string, std::string> codigoDoTipo = {
      {"Transferência Produto", "E"},    {"Retorno Estoque (NFe Cancelada)", "N"},
      {"Transferência Triangular", "X"}, {kCompra, "C"},
      {"Produto Rastreado", "R"},        {"Retorno de Armazenagem", "A"}};
  std::vector<long long> codigos;
  for (const std::string& l : v.linhas) {
    const QStringList c = QString::fromStdString(l).split(' ');
    if (c.size() != 6) continue;
    if (c[1].toInt() != f.empresa || c[2].toStdString() != codigoDoTipo.at(f.tipo)) continue;
    if (f.periodo) {
      const QDate d = QDate::fromString(c[3], "yyyy-MM-dd");
      if (!f.de.isValid() || !f.ate.isValid() || !d.isValid() || d < f.de || d > f.ate) continue;
    }
    const bool encerrada = c[4] != "-", finalizada = c[5] != "-";
    if ((f.abertos && !encerrada) || (f.encerrados && encerrada && !finalizada) ||
        (f.finalizados && encerrada && finalizada) || v.pendentes.count(c[0].toStdString()))
      codigos.push_back(c[0].toLongLong());
  }
  std::sort(codigos.begin(), codigos.end());
  std::string t;
  for (size_t i = 0; i < codigos.size(); ++i) t += (i ? "," : "") + std::to_string(codigos[i]);
  return t;
}

// Filters `f` set in the station's list; what it lists is checked against the database. The
// other stations work meanwhile: a check whose database changed while the list was read is
// repeated (the list read again), up to ten times. False on a failure.
bool Posto::ConfereFiltros(const Filtros& f) {
  for (int vez = 0; vez < 10; ++vez) {
    const Vista antes = VistaDoBanco(turno_);
    const std::string resposta = Comando("FILTRA " + f.Texto());
    const Vista depois = VistaDoBanco(turno_);
    const size_t barra = resposta.find('|');
    if (barra == std::string::npos || resposta.substr(0, barra) != f.Texto()) {
      Falha("os filtros da lista mostram " + resposta + " em vez de " + f.Texto());
      return false;
    }
    if (!(antes == depois)) {
      ++contagem.filtrosDeNovo;
      continue;
    }
    const std::string esperadas = Esperadas(antes, f);
    if (resposta.substr(barra + 1) != esperadas) {
      Falha("com os filtros " + f.Texto() + " a lista mostra [" + resposta.substr(barra + 1) +
            "] e o banco tem [" + esperadas + "]");
      return false;
    }
    ++contagem.filtros;
    return true;
  }
  Evento("os filtros não foram conferidos: o banco mudou a cada leitura");
  return true;
}

// Now and then (after every reception in the short run) the operator ticks the list's filters by
// clicks (the state boxes, now and then the period with its dates typed, another company or
// reception type) while the other stations work, and then back to the working view; each view is
// checked against the database.
void Posto::FiltraALista() {
  if (turno_.ajustes.minutos > 0 && !sorte_.Chance(30)) return;
  static const char* const outros[] = {"Transferência Produto", "Retorno Estoque (NFe Cancelada)",
                                       "Transferência Triangular", "Produto Rastreado",
                                       "Retorno de Armazenagem"};
  Filtros f;
  f.abertos = sorte_.Chance(50);
  f.encerrados = sorte_.Chance(50);
  f.finalizados = sorte_.Chance(50);
  if (sorte_.Chance(35)) {
    // Dates around today; now and then a period that ends before it starts, or an editor left
    // cleared.
    f.periodo = true;
    f.de = QDate::currentDate().addDays(sorte_.Entre(-3, 0));
    f.ate = f.de.addDays(sorte_.Entre(-1, 3));
    if (sorte_.Chance(10)) (sorte_.Chance(50) ? f.de : f.ate) = QDate();
  }
  if (sorte_.Chance(20)) f.empresa = 2;
  if (sorte_.Chance(20)) f.tipo = outros[sorte_.Entre(0, 4)];
  if (ConfereFiltros(f)) ConfereFiltros(Filtros());
}

// A box put on the scale (the approach's unstable frames and now and then a frame of noise before
// it settles), left until the reception holds it, then taken off.
void Posto::Pesa(Recepcao& r, const Caixa& c) {
  if (Comando("VAZIA") != "OK") return Falha("a balança vazia não mostrou zero");
  if (!PoeNaBalanca(c.gramas, [&] { return CaixasDaNota(r.nota); })) return;
  r.caixas.push_back(c);
  ++contagem.caixas;
  TiraDaBalanca(c.gramas);
}

bool Posto::PoeNaBalanca(int gramas, const std::function<int()>& gravadas) {
  // The empty scale's frames that the window reads once its weight field has the focus.
  Carga({"0", "0", "0"});
  if (balanca_->Comando("wait") != "ok") {
    Falha("a balança parou");
    return false;
  }
  const int antes = gravadas();
  const std::string peso = Quilos(gramas);
  std::vector<std::string> chegada;
  for (int i = sorte_.Entre(1, 3); i > 0; --i)
    chegada.push_back(Quilos(gramas * sorte_.Entre(20, 95) / 100) + "u");
  // An unreadable frame among them.
  if (sorte_.Chance(30)) {
    chegada.push_back("#0220780d0a");
    ++contagem.ruidos;
  }
  chegada.push_back(peso + "u");
  chegada.push_back(peso);
  Carga(chegada);
  if (!Espera([&] { return gravadas() > antes; }, "caixa de " + peso + " kg gravada")) {
    Comando("TELA");
    return false;
  }
  if (turno_.ajustes.ruidoDaPlanta && sorte_.Chance(40)) {
    // The box stays while the scale glitches once: a single zero, low or cut frame.
    const char* const sustos[] = {"0", "0.8", "#022039390d0a"};
    Carga({peso, peso, sustos[sorte_.Entre(0, 2)], peso, peso});
    ++contagem.ruidos;
  }
  return true;
}

void Posto::TiraDaBalanca(int gramas) {
  std::vector<std::string> saida{Quilos(gramas / 2) + "u"};
  for (const auto& l : RuidoDoVazio()) saida.push_back(l);
  Carga(saida);
  // The scale shows its settled empty reading before the next box goes on.
  if (balanca_->Comando("wait") != "ok") Falha("a balança parou");
}

// A box weighed by hand in the detail window after the supervisor's release: its weight typed as
// the scale would read it, the box recorded by F5, then the window back at the scale.
void Posto::PesaAMao(Recepcao& r, const Caixa& c, bool fica) {
  const int antes = CaixasDaNota(r.nota);
  std::string quilos = Quilos(c.gramas);
  std::replace(quilos.begin(), quilos.end(), '.', ',');
  const std::string resposta =
      Comando("MANUAL " + std::to_string(c.produto) + " " + quilos + (fica ? " FICA" : ""));
  if (resposta != "OK") return Falha("a pesagem à mão respondeu " + resposta);
  if (!Espera([&] { return CaixasDaNota(r.nota) > antes; }, "caixa de " + quilos + " kg pesada à mão")) {
    Comando("TELA");
    return;
  }
  r.caixas.push_back(c);
  ++contagem.caixas;
  ++contagem.aMao;
}

// Whether this reception ends with a box weighed by hand, is saved on the manual entry and is
// opened again through the supervisor's release at the list's Altera: half the receptions with a
// box weighed by hand in a shift as long as asked; in the short run, RECEPCAO02's first one.
bool Posto::ReabrePelaLista(bool aMao) {
  if (turno_.ajustes.minutos > 0) return aMao && sorte_.Chance(50);
  return nome == "RECEPCAO02" && contagem.recepcoes == 1;
}

// Reception `r`, saved on the manual entry, opened again by the list's Altera after the
// supervisor's release (now and then, and always in the short run, the operator's own login
// refused first); one more box of `produto` weighed on the scale, and saved.
void Posto::LiberaNaLista(Recepcao& r, int produto) {
  const bool recusa = turno_.ajustes.minutos <= 0 || sorte_.Chance(40);
  const std::string resposta = Comando((recusa ? "RECUSA_E_LIBERA " : "LIBERA ") + r.id + " " + kCompra);
  if (resposta != "DETALHE") return Falha("a alteração liberada respondeu " + resposta);
  if (recusa) ++contagem.recusadas;
  if (Comando("PRODUTO " + std::to_string(produto)) != "OK") return Falha("o produto não entrou");
  Pesa(r, Caixa{produto, sorte_.Entre(5000, 29999)});
  if (!falhas.empty()) return;
  const std::string gravou = Comando("GRAVA");
  if (gravou != "GRAVADA") return Falha("a recepção liberada respondeu " + gravou);
  ++contagem.liberadas;
  for (const std::string& p : PalletsFechados(turno_, r.id)) palletsComEtiqueta.insert(p);
}

// One reception: two products of two to four boxes each, now and then a pallet closed by hand;
// saved, and most of the time closed from the list.
void Posto::UmaRecepcao() {
  Recepcao r;
  r.nota = turno_.NovaNota();
  ++contagem.recepcoes;
  if (Comando("RECEBE " + std::to_string(r.nota)) != "DETALHE") return Falha("o detalhe não abriu");
  const int primeiro = sorte_.Chance(50) ? 101 : 102;
  // Now and then the station is killed after one of the boxes (the first to the seventh).
  int morte = sorte_.Chance(30) ? sorte_.Entre(1, 7) : 0;
  // A shift as long as asked also has now and then a box weighed by hand after the supervisor's
  // release, before the boxes of the second product (no kill in that reception).
  bool aMao = turno_.ajustes.minutos > 0 && sorte_.Chance(25);
  const bool reabre = ReabrePelaLista(aMao);
  aMao = aMao || reabre;
  if (aMao) morte = 0;
  int pesadas = 0;
  for (int produto : {primeiro, primeiro == 101 ? 102 : 101}) {
    if (aMao && !reabre && produto != primeiro) {
      PesaAMao(r, Caixa{produto, sorte_.Entre(5000, 29999)});
      if (!falhas.empty()) return;
    }
    if (Comando("PRODUTO " + std::to_string(produto)) != "OK") return Falha("o produto não entrou");
    for (int i = sorte_.Entre(2, 4); i > 0; --i) {
      TalvezPareAImpressora();
      Pesa(r, Caixa{produto, sorte_.Entre(5000, 29999)});
      if (!falhas.empty()) return;
      if (++pesadas == morte && !Mata(r, produto)) return;
    }
    if (sorte_.Chance(40)) Comando("PALLET");
  }
  const int ultimo = primeiro == 101 ? 102 : 101;
  if (reabre) {
    PesaAMao(r, Caixa{ultimo, sorte_.Entre(5000, 29999)}, true);
    if (!falhas.empty()) return;
  }
  if (Comando("GRAVA") != "GRAVADA") return Falha("a recepção não foi gravada");
  r.id = turno_.Valor("SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_ENTIDADE = " +
                      std::to_string(kFornecedor) + " AND NUMERO_NOTA_ENTRADA = " + std::to_string(r.nota));
  if (r.id.empty()) return Falha("a recepção da nota " + std::to_string(r.nota) + " não existe");
  for (const std::string& p : PalletsFechados(turno_, r.id)) palletsComEtiqueta.insert(p);
  if (reabre) {
    LiberaNaLista(r, ultimo);
    if (!falhas.empty()) return;
  }
  EncerraOuDesfaz(r, kCompra);
}

// The close, and now and then its undo; while the outside ERP leaves one unanswered the operator
// sends it again (the button then reads "Reenviar Notificação"), up to three times. The button's
// caption after the last try.
std::string Posto::Notifica(const Recepcao& r, const char* tipo, const std::string& primeira) {
  std::string botao;
  for (int tentativa = 0; tentativa < 4; ++tentativa) {
    const std::string resposta = Comando("ENCERRA " + r.id + " " + tipo);
    // The question's line breaks come as "|" too: the caption is after the last one.
    const std::string pergunta = resposta.substr(0, resposta.rfind('|'));
    botao = resposta.substr(resposta.rfind('|') + 1);
    if (pergunta != primeira && pergunta.find("Deseja reenviá-la agora ?") == std::string::npos) {
      Falha("o botão da recepção " + r.id + " respondeu " + resposta);
      return std::string();
    }
    if (botao != "Reenviar Notificação") break;
    ++contagem.reenvios;
  }
  return botao;
}

// Most of the time the saved reception is closed from the list, now and then undone; it is one of
// the station's receptions the invariants check.
void Posto::EncerraOuDesfaz(Recepcao& r, const char* tipo) {
  if (sorte_.Chance(75)) {
    ++contagem.encerramentos;
    const std::string botao = Notifica(r, tipo, "Confirma encerramento da recepção " + r.id + " ?");
    if (!falhas.empty()) return;
    if (botao == "Desfaz Encerrar" && sorte_.Chance(30)) {
      ++contagem.desfeitos;
      Notifica(r, tipo, "Confirma desfazer encerramento da recepção " + r.id + " ?");
      if (!falhas.empty()) return;
    }
  }
  recepcoes.push_back(r);
}

// -- The return-to-stock road ---------------------------------------------------------------------

std::string Posto::IdDoRetorno(int nota) {
  return turno_.Valor(
      "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'N' AND "
      "SEQUENCIAL_NOTA_SAIDA = " +
      std::to_string(nota));
}

int Posto::CaixasDoRetorno(int nota) {
  return std::stoi(turno_.Valor(
      "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.RECEPCAO_PRODUTO R WHERE "
      "I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.TIPO_RECEPCAO = 'N' AND R.SEQUENCIAL_NOTA_SAIDA "
      "= " +
      std::to_string(nota)));
}

// Returned box `numero` typed in the return window and weighed on the scale (`c.gramas` gross):
// the reception records the net, the gross less the product's tare `tara`.
void Posto::PesaNoRetorno(Recepcao& r, const std::string& numero, const Caixa& c, int tara) {
  const std::string resposta = Comando("CAIXA " + numero + " " + std::to_string(c.produto));
  if (resposta != "OK") return Falha("a caixa " + numero + " respondeu " + resposta);
  if (!PoeNaBalanca(c.gramas, [&] { return CaixasDoRetorno(r.nota); })) return;
  r.caixas.push_back(Caixa{c.produto, c.gramas - tara});
  ++contagem.caixas;
  ++contagem.devolvidas;
  TiraDaBalanca(c.gramas);
}

// kill -9 in the middle of return `r`, with its window open; the station starts again, the
// operator opens the reception again through the login and goes on with the next box.
bool Posto::MataNoRetorno(Recepcao& r) {
  estacao_->Mata();
  Evento("kill -9");
  ++contagem.mortes;
  r.id = IdDoRetorno(r.nota);
  if (r.id.empty()) {
    Falha("o retorno da nota " + std::to_string(r.nota) + " não existe");
    return false;
  }
  AnotaDuvidas(r.id);
  return Inicia() && AbreRetornoDeNovo(r);
}

// Return `r` opened again from the list (its Altera through the login).
bool Posto::AbreRetornoDeNovo(const Recepcao& r) {
  if (const std::string resposta = Comando("ALTERARETORNO " + r.id); resposta != "DETALHE") {
    Falha("o retorno não abriu de novo: " + resposta);
    return false;
  }
  return true;
}

// Return `r` saved half-way, as a shift break leaves it, and opened again to go on.
bool Posto::GravaEReabreRetorno(Recepcao& r) {
  if (Comando("GRAVA") != "GRAVADA") {
    Falha("o retorno não foi gravado pela metade");
    return false;
  }
  r.id = IdDoRetorno(r.nota);
  if (r.id.empty()) {
    Falha("o retorno da nota " + std::to_string(r.nota) + " não existe");
    return false;
  }
  for (const std::string& p : PalletsFechados(turno_, r.id)) palletsComEtiqueta.insert(p);
  ++contagem.retomados;
  return AbreRetornoDeNovo(r);
}

// One return to stock: an outgoing invoice of customer 1001, cancelled after its boxes of two
// products (two to four each, pallets of three) left, comes back; each box is typed in the return
// window and weighed on the noisy scale, its pallet filled and closed by itself or now and then by
// the frame's button; now and then the station is killed after a box and the operator goes on
// after the restart, or the return is saved before its last box and opened again. Saved, and most
// of the time closed from the list.
void Posto::UmRetorno() {
  Recepcao r;
  const bool primeiro103 = sorte_.Chance(50);
  std::vector<Devolvida> caixas;
  for (int produto : {primeiro103 ? 103 : 104, primeiro103 ? 104 : 103})
    for (int i = sorte_.Entre(2, 4); i > 0; --i)
      caixas.push_back(Devolvida{produto, sorte_.Entre(5000, 29999), {}});
  r.nota = turno_.NovaNotaDeSaida(caixas);
  ++contagem.recepcoes;
  ++contagem.retornos;
  // Now and then the boxes are read by the station's serial reader instead of typed and weighed.
  const bool lido = sorte_.Chance(40);
  if (lido) ++contagem.retornosLidos;
  if (const std::string resposta = Comando("DEVOLVE " + std::to_string(r.nota)); resposta != "DETALHE")
    return Falha("o retorno não abriu: " + resposta);
  if (!PeloLeitor(lido)) return;
  const int morte = sorte_.Chance(30) ? sorte_.Entre(1, static_cast<int>(caixas.size())) : 0;
  for (size_t i = 0; i < caixas.size(); ++i) {
    const Devolvida& c = caixas[i];
    if (lido)
      LeNoRetorno(r, caixas, i);
    else
      PesaNoRetorno(r, c.numero, Caixa{c.produto, c.gramas}, turno_.Tara(c.produto));
    if (!falhas.empty()) return;
    if (static_cast<int>(i) + 1 == morte && (!MataNoRetorno(r) || !PeloLeitor(lido))) return;
    if (sorte_.Chance(15)) Comando("PALLET");
    // Now and then the return is saved before its last box and opened again to go on.
    if (i + 1 < caixas.size() && sorte_.Chance(5) && (!GravaEReabreRetorno(r) || !PeloLeitor(lido))) return;
  }
  if (Comando("GRAVA") != "GRAVADA") return Falha("o retorno não foi gravado");
  r.id = IdDoRetorno(r.nota);
  if (r.id.empty()) return Falha("o retorno da nota " + std::to_string(r.nota) + " não existe");
  for (const std::string& p : PalletsFechados(turno_, r.id)) palletsComEtiqueta.insert(p);
  EncerraOuDesfaz(r, kRetorno);
}

// The return window opened (again) takes its boxes by the serial reader when the return is `lido`.
bool Posto::PeloLeitor(bool lido) {
  if (!lido) return true;
  if (const std::string resposta = Comando("LEITOR"); resposta != "OK") {
    Falha("o retorno não passou ao leitor: " + resposta);
    return false;
  }
  return true;
}

// Returned box `i` read by the station's serial reader, and read again one or two times more as
// the reader reads the label before it again: recorded once with the weight it left with, each
// read again refused as received, the refusal answered by the operator. The window drops what
// its reader sent while it handled a read (it clears the port after each one), so each read
// again is sent once the station answered after the read before (its command loop answers only
// once the read's handling ended). Now and then a box recorded before is read again a while
// later (it passes the reader again), and refused.
void Posto::LeNoRetorno(Recepcao& r, const std::vector<Devolvida>& caixas, size_t i) {
  const Devolvida& c = caixas[i];
  // The box's own label as the plant printed it when it left (40 characters: its number with the
  // factory code, the product's EAN, its weight, decimals, date, pieces).
  const auto le = [&](const Devolvida& caixa) {
    ++contagem.leiturasNoRetorno;
    char peso[16];
    std::snprintf(peso, sizeof peso, "%07d", caixa.gramas);
    const std::string etiqueta =
        caixa.numero +
        turno_.Valor(
            "SELECT TRIM(E.CODIGO_EAN) FROM VESKA_VEN.PRODUTO_EAN E, VESKA_VEN.PRODUTO P WHERE "
            "P.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO AND E.CODIGO_EMPRESA = 1 AND "
            "P.CODIGO_PRODUTO = '" +
            std::to_string(caixa.produto) + "'") +
        peso + "3" + QDate::currentDate().toString("yyMMdd").toStdString() + "01";
    Evento("leitor: " + etiqueta);
    if (leitor_->Comando("read " + etiqueta) != "ok") Falha("o leitor parou");
  };
  // Read again and refused.
  const auto deNovo = [&](const Devolvida& caixa) {
    le(caixa);
    if (!falhas.empty()) return;
    if (const std::string resposta = Comando("RECUSADAS 1"); resposta != "OK")
      Falha("a caixa " + caixa.numero + " lida de novo não foi recusada: " + resposta);
  };
  const int antes = CaixasDoRetorno(r.nota);
  le(c);
  if (!Espera([&] { return CaixasDoRetorno(r.nota) > antes; }, "caixa " + c.numero + " lida gravada")) {
    Comando("TELA");
    return;
  }
  Comando("TELA");  // the station answers once the read's handling ended
  r.caixas.push_back(Caixa{c.produto, c.gramas});
  ++contagem.caixas;
  ++contagem.devolvidas;
  ++contagem.lidasNoRetorno;
  for (int vez = sorte_.Entre(0, 2); vez > 0 && falhas.empty(); --vez) deNovo(c);
  if (i > 0 && falhas.empty() && sorte_.Chance(30)) {
    ++contagem.releiturasNoRetorno;
    deNovo(caixas[static_cast<size_t>(sorte_.Entre(0, static_cast<int>(i) - 1))]);
  }
}

// -- The transfer road -----------------------------------------------------------------------------

int Posto::CaixasDaTransferencia(int romaneio) {
  return std::stoi(turno_.Valor(
      "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.RECEPCAO_PRODUTO R WHERE "
      "I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND R.TIPO_RECEPCAO = 'E' AND R.NUMERO_ROMANEIO = " +
      std::to_string(romaneio)));
}

// A label read `vezes` times in a row by the station's reader: the serial one (RECEPCAO01) sends
// each read on its line, the keyboard reader of the others types it where the focus is.
void Posto::LeEtiqueta(const std::string& etiqueta, int vezes) {
  contagem.leituras += vezes;
  const std::string leitura = etiqueta + " " + std::to_string(vezes);
  if (serial_) {
    Evento("leitor: " + leitura);
    if (leitor_->Comando("read " + leitura) != "ok") Falha("o leitor parou");
  } else if (Comando("LE " + leitura) != "OK") {
    Falha("o leitor de teclado não leu");
  }
}

// kill -9 in the middle of transfer `r`, a box read and held for its weight; the station starts
// again and the operator opens the reception again by the list's Altera.
bool Posto::MataNaTransferencia(Recepcao& r) {
  estacao_->Mata();
  Evento("kill -9");
  ++contagem.mortes;
  ++contagem.mortesNaEspera;
  r.id = turno_.Valor(
      "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'E' AND "
      "NUMERO_ROMANEIO = " +
      std::to_string(r.nota));
  if (r.id.empty()) {
    Falha("a transferência do romaneio " + std::to_string(r.nota) + " não existe");
    return false;
  }
  AnotaDuvidas(r.id);
  if (!Inicia()) return false;
  const int conexoes = ConexoesDaAntena();
  if (const std::string resposta = Comando("ALTERA " + r.id + " " + kTransferencia); resposta != "DETALHE") {
    Falha("a transferência não abriu de novo: " + resposta);
    return false;
  }
  return AntenaLigada(conexoes);
}

// A transfer from the plant that sends them (long runs only): its shipping list of two to five
// boxes of the two products with the origin's labels, now and then one the truck did not bring
// (never read). Each box is read one to three times in a row, held for its weight, put on the
// scale, recorded net of the tare its window shows and taken off; now and then a box recorded
// before is read again a while later. Now and then the station is killed while a box waits for
// its weight: after the restart that box is read again. Saved, and most of the time closed from
// the list.
void Posto::UmaTransferencia() {
  Recepcao r;
  ++contagem.recepcoes;
  ++contagem.transferencias;
  std::vector<Transferida> lista(static_cast<size_t>(sorte_.Entre(2, 5)));
  for (Transferida& t : lista) t.caixa = Caixa{sorte_.Chance(50) ? 101 : 102, sorte_.Entre(5000, 29999)};
  PoeEmCarretilhas(lista);
  const size_t trazidas = lista.size() - (sorte_.Chance(40) ? 1 : 0);
  r.nota = turno_.NovoRomaneio(lista);
  Evento("romaneio " + std::to_string(r.nota));
  const int conexoes = ConexoesDaAntena();
  if (Comando("TRANSFERE " + std::to_string(r.nota)) != "DETALHE") return Falha("o detalhe não abriu");
  if (!AntenaLigada(conexoes)) return;
  const int morte = sorte_.Chance(20) ? sorte_.Entre(1, static_cast<int>(trazidas)) : 0;
  for (size_t i = 0; i < trazidas; ++i) {
    const Transferida& t = lista[i];
    if (!LeCarretilha(t)) return;
    LeEtiqueta(t.etiqueta, sorte_.Entre(1, 3));
    if (!falhas.empty()) return;
    std::string retida = Comando("RETIDA " + t.numero);
    if (retida.rfind("OK ", 0) == 0 && static_cast<int>(i) + 1 == morte) {
      if (!MataNaTransferencia(r) || !LeCarretilha(t)) return;
      LeEtiqueta(t.etiqueta, sorte_.Entre(1, 2));  // never recorded: read again
      if (!falhas.empty()) return;
      retida = Comando("RETIDA " + t.numero);
    }
    if (retida.rfind("OK ", 0) != 0)
      return Falha("a caixa " + t.numero + " lida não ficou à espera do peso: " + retida);
    const int tara = static_cast<int>(
        std::lround(QString::fromStdString(retida.substr(3)).replace(',', '.').toDouble() * 1000));
    if (!PoeNaBalanca(t.caixa.gramas, [&] { return CaixasDaTransferencia(r.nota); })) return;
    r.caixas.push_back(Caixa{t.caixa.produto, t.caixa.gramas - tara});
    ++contagem.caixas;
    VinculouCarretilha(t);
    TiraDaBalanca(t.caixa.gramas);
    if (!falhas.empty()) return;
    // A while later the reader reads again a box it read before (its trolley passes again).
    if (i > 0 && sorte_.Chance(30)) {
      ++contagem.releituras;
      LeEtiqueta(lista[static_cast<size_t>(sorte_.Entre(0, static_cast<int>(i) - 1))].etiqueta,
                 sorte_.Entre(1, 2));
      if (!falhas.empty()) return;
    }
  }
  for (size_t i = trazidas; i < lista.size(); ++i) {
    nuncaLidas.push_back(lista[i].numero);
    ++contagem.naoLidas;
  }
  if (Comando("GRAVA") != "GRAVADA") return Falha("a transferência não foi gravada");
  r.id = turno_.Valor(
      "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'E' AND "
      "NUMERO_ROMANEIO = " +
      std::to_string(r.nota));
  if (r.id.empty()) return Falha("a transferência do romaneio " + std::to_string(r.nota) + " não existe");
  for (const std::string& p : PalletsFechados(turno_, r.id)) palletsComEtiqueta.insert(p);
  EncerraOuDesfaz(r, kTransferencia);
}

// -- The RFID trolleys of the transfer road -------------------------------------------------------

// A shift as long as asked: RECEPCAO03 has an RFID antenna (kb-sim-rfid-antenna on a socket, the
// station's antenna in its settings): the transfer boxes of product 105 go on trolleys whose tags
// it reads.
void Posto::AntenaDoTurnoLongo() {
  if (nome != "RECEPCAO03") return;
  antena_ = std::make_unique<kbhost::Simulador>("kb-sim-rfid-antenna", QStringList{"--port", "0"});
  turno_.Escreve("UPDATE VESKA_PCP.ANTENA_RFID SET IP = '127.0.0.1', PORTA = :porta WHERE ID_ANTENA_RFID = 1",
                 {{"porta", antena_->Porta()}});
  turno_.Escreve(
      "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET UTILIZA_RFID = 1, ID_ANTENA_RFID = 1 WHERE ESTACAO = :estacao",
      {{"estacao", nome.toStdString()}});
  Evento("antena: porta " + std::to_string(antena_->Porta()));
}

// At the station with the antenna, now and then some boxes of a transfer's list are of product
// 105, each on a trolley of its own with a tag no trolley had before.
void Posto::PoeEmCarretilhas(std::vector<Transferida>& lista) {
  if (!antena_ || !sorte_.Chance(60)) return;
  for (Transferida& t : lista) {
    if (!sorte_.Chance(60)) continue;
    t.caixa.produto = 105;
    t.carretilha = "E28011" + std::to_string(700000 + ++carretilhasDadas);
  }
}

// The stations that connected to the antenna so far (0 without one).
int Posto::ConexoesDaAntena() {
  if (!antena_) return 0;
  const std::string resposta = antena_->Comando("accepted");
  return resposta.rfind("accepted ", 0) == 0 ? std::stoi(resposta.substr(9)) : -1;
}

// The detail window just opened connects to the antenna (one more connection than `antes`): only
// then do the tags the antenna reads reach it. A new window has read none.
bool Posto::AntenaLigada(int antes) {
  if (!antena_) return true;
  tagsNaJanela = 0;
  vinculadasNaJanela.clear();
  return Espera([&] { return ConexoesDaAntena() > antes; }, "a janela ligou-se à antena");
}

// Box `t` on its trolley: the antenna reads the trolley's tag one to three times in a row; now
// and then a trolley whose box this window recorded is read again before or after it (it passes
// the antenna again). Then the window holds the tag for the box (the station's answer once it
// read all of them). True also for a box on no trolley.
bool Posto::LeCarretilha(const Transferida& t) {
  if (t.carretilha.empty()) return true;
  const auto envia = [&](const std::string& tag, int vezes) {
    Evento("antena: " + tag + " " + std::to_string(vezes));
    tagsNaJanela += vezes;
    contagem.tagsLidas += vezes;
    if (antena_->Comando("tag " + tag + " " + std::to_string(vezes)) != "ok") Falha("a antena parou");
  };
  const auto antiga = [&] {
    ++contagem.tagsDeNovo;
    envia(vinculadasNaJanela[static_cast<size_t>(
              sorte_.Entre(0, static_cast<int>(vinculadasNaJanela.size()) - 1))],
          sorte_.Entre(1, 2));
  };
  if (!vinculadasNaJanela.empty() && sorte_.Chance(25)) antiga();
  envia(t.carretilha, sorte_.Entre(1, 3));
  if (!vinculadasNaJanela.empty() && sorte_.Chance(40)) antiga();
  if (!falhas.empty()) return false;
  const std::string resposta = Comando("CARRETILHA " + std::to_string(tagsNaJanela) + " " + t.carretilha);
  if (resposta == "OK") return true;
  Falha("a carretilha " + t.carretilha + " da caixa " + t.numero + ": " + resposta);
  return false;
}

// Box `t` was recorded: on a trolley, it is linked to the trolley's tag.
void Posto::VinculouCarretilha(const Transferida& t) {
  if (t.carretilha.empty()) return;
  carretilhaDe[t.numero] = t.carretilha;
  vinculadasNaJanela.push_back(t.carretilha);
  ++contagem.carretilhas;
}

// A shift as long as asked: RECEPCAO02's label printer is a serial one on a pseudo-terminal of its
// own (no resets), the others network ones.
void Posto::ImpressoraDoTurnoLongo(QStringList& argumentos) {
  if (nome != "RECEPCAO02") return;
  impressoraSerial = true;
  perdida = 0;
  argumentos = QStringList{"--pty", "--record", pasta + "/etiquetas"};
  Evento("impressora: " + argumentos.join(' ').toStdString());
}

// Where the station's COM1 leads: the printer's socket or its line.
QString Posto::PortaDaImpressora() {
  return impressoraSerial ? "device:" + impressora_->Linha()
                          : QString("tcp:127.0.0.1:%1").arg(impressora_->Porta());
}

// A shift as long as asked: now and then, before a box goes on the scale, the label printer stops
// reading for 5 to 60 s (its paper or ribbon changed, its cover opened), then reads on by itself,
// while the boxes go on being weighed.
void Posto::TalvezPareAImpressora() {
  if (turno_.ajustes.minutos <= 0 || turno_.relogio.elapsed() < paradaAte || !sorte_.Chance(5)) return;
  const int ms = sorte_.Entre(5, 60) * 1000;
  Evento("impressora: stall " + std::to_string(ms));
  if (impressora_->Comando("stall " + std::to_string(ms)) != "ok") return Falha("a impressora não parou");
  paradaAte = turno_.relogio.elapsed() + ms;
  ++contagem.paradas;
}

// The shift's work is over: a printer still stalled reads on now.
void Posto::SoltaAImpressora() {
  if (contagem.paradas == 0) return;
  Evento("impressora: go");
  if (impressora_->Comando("go") != "ok") Falha("a impressora não voltou");
}

// The notices of the printers' stops the operator saw, and the boxes and pallets he was
// offered as labels that may not have printed (the part of a mixed offer after "Podem não ter sido
// impressas"), from the output of a process of the station.
void Posto::LeOfertasIncertas(const std::string& saida) {
  for (size_t at = saida.find("\n## AVISO F_AvisoImpressoraParada:"); at != std::string::npos;
       at = saida.find("\n## AVISO F_AvisoImpressoraParada:", at + 1))
    ++contagem.avisosParada;
  for (size_t at = saida.find("\n## AVISO F_AvisoImpressoraVoltou:"); at != std::string::npos;
       at = saida.find("\n## AVISO F_AvisoImpressoraVoltou:", at + 1))
    ++contagem.avisosVolta;
  for (size_t at = saida.find("\n## MSG "); at != std::string::npos; at = saida.find("\n## MSG ", at + 1)) {
    const std::string linha = saida.substr(at + 1, saida.find('\n', at + 1) - at - 1);
    if (linha.find(" desta recepção ") != std::string::npos &&
        linha.find("Deseja imprimi") != std::string::npos)
      ++contagem.ofertas;
    size_t de = linha.find("Podem não ter sido impressas (");
    if (de == std::string::npos && (linha.find("pode não ter sido impressa") != std::string::npos ||
                                    linha.find("podem não ter sido impressas") != std::string::npos))
      de = 0;
    if (de == std::string::npos) continue;
    const auto numeros = [&](const std::vector<std::string>& titulos, std::set<std::string>& em) {
      for (const std::string& titulo : titulos) {
        const size_t lista = linha.find(titulo, de);
        if (lista == std::string::npos) continue;
        const size_t inicio = lista + titulo.size();
        const QString itens = QString::fromStdString(linha.substr(inicio, linha.find('|', inicio) - inicio));
        for (const QString& n : itens.split(", "))
          if (bool numero = false; n.trimmed().toLongLong(&numero) >= 0 && numero) {
            em.insert(n.trimmed().toStdString());
            ++contagem.ofertasIncertas;
          }
      }
    };
    numeros({"Caixa: ", "Caixas: "}, caixasOferecidasIncertas);
    numeros({"Pallet: ", "Pallets: "}, palletsOferecidosIncertos);
  }
}

void Posto::Confere() {
  if (!estacao_ || !estacao_->Rodando() || !falhas.empty() || turno_.HasFailure()) return;
  std::string esperado;
  {
    auto s = erp::OpenSession(turno_.banco.toStdString(), "OPERADOR");
    esperado = Le(*s);
  }
  if (Comando("LE") != esperado) Falha("a estação lê outra coisa que o teste");
}

void Posto::Encerra() {
  if (estacao_ && estacao_->Rodando() && !falhas.empty()) estacao_->Mata();
  if (estacao_ && estacao_->Rodando()) {
    Evento(">> SAI");
    if (!estacao_->Sai()) Falha("a estação não terminou bem: " + estacao_->ComoTerminou());
  }
  Recolhe();
  if (balanca_) log_ += "---- scale:\n" + balanca_->Erros();
  if (impressora_) log_ += "---- label printer:\n" + impressora_->Erros();
  if (antena_) log_ += "---- RFID antenna:\n" + antena_->Erros();
}

void Turno::SetUp() {
  ajustes = Ajustes::DoAmbiente();
  std::printf("soak: seed %llu, %s, noise %s\n", static_cast<unsigned long long>(ajustes.semente),
              ajustes.minutos > 0 ? (std::to_string(ajustes.minutos) + " minutes").c_str()
                                  : (std::to_string(ajustes.rodadas) + " round(s)").c_str(),
              ajustes.ruidoDaPlanta ? "plant" : "calm");
  pasta = dir.path();
  setenv("HOME", pasta.toUtf8().constData(), 1);
  kbhost::SenhaDoPapel(pasta);
  setenv("KOLBRITE_DEMO_PASSWORD", kSenha, 1);
  // The endpoint's answers, in the order calls come: most accepted, the others refused,
  // unavailable, a gateway's 502 or 504, a reply cut short, or slow; a service that refuses the
  // duplicate of what it kept.
  {
    Sorte sorte(ajustes.semente * 104729u + 1u);
    const char* const ruins[] = {"refuse Recusado pelo ERP externo",
                                 "unavailable",
                                 "bad-gateway",
                                 "gateway-timeout",
                                 "cut 20",
                                 "cut-chunked 20",
                                 "cut-close 20"};
    QFile roteiro(pasta + "/respostas.txt");
    if (!roteiro.open(QIODevice::WriteOnly)) ADD_FAILURE() << "respostas.txt";
    for (int i = 0; i < 2000; ++i) {
      // A shift as long as asked also meets an endpoint that hangs past the station's time-out
      // (30 s) and then takes the call: the reception stays pending, and its resend is refused as
      // a duplicate.
      if (ajustes.minutos > 0 && sorte.Chance(2)) {
        roteiro.write("slow 40000\n");
        continue;
      }
      const bool ruim = sorte.Chance(30);
      roteiro.write(ruim ? ruins[sorte.Entre(0, 6)] : sorte.Chance(20) ? "slow 300" : "accept");
      roteiro.write("\n");
      if (ruim && i < 200) ++respostasRuins;
    }
    roteiro.write("accept\n");
  }
  endpoint = std::make_unique<kbhost::Simulador>(
      "webhook-endpoint", QStringList{"--port", "0", "--record", pasta + "/webhook.jsonl", "--script",
                                      pasta + "/respostas.txt", "--refuse-duplicates"});
  banco = pasta + "/plant.db";
  erp::DemoOptions opcoes;
  opcoes.rolePassword = "demo-role";
  opcoes.userPassword = kSenha;
  erp::DemoDatabase::Create(banco.toStdString(), opcoes);
  NumeracaoDaPlanta();
  Escreve("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :u WHERE UPPER(NOME) = 'KOLBRITEWEBHOOKS'",
          {{"u", "http://127.0.0.1:" + std::to_string(endpoint->Porta()) + "/"}});
  // Every station prints the same labels, so that one reading of the printers' bytes serves all.
  Escreve("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '2', UTILIZA_RFID = 0");
  // Transfers hold each box read until the scale here confirms its weight (the products are
  // classified for it).
  if (ajustes.minutos > 0) {
    Escreve("UPDATE VESKA_VEN.PARAMETROS SET CONFIRMAR_PESO_TRANSFERENCIA = 1");
    Escreve("UPDATE VESKA_VEN.PRODUTO SET TIPO_CLASSIFICACAO = 'CCO' WHERE SEQUENCIAL_PRODUTO IN (101, 102)");
  }
  if (ajustes.minutos > 0) ProdutoDeCarretilha();
  // RECEPCAO01's serial barcode reader ends each read with a carriage return and a line feed, as
  // its settings say: reads that come in a row are each one read, however the line delivers them.
  if (ajustes.minutos > 0)
    Escreve(
        "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET STRING_FIM_LEITOR = CHR(13) || CHR(10) WHERE ESTACAO = "
        "'RECEPCAO01'");
  // The returns' products go on pallets of three boxes, so that returns fill pallets.
  Escreve("UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = 3 WHERE CODIGO_PRODUTO IN ('103', '104')");
  relogio.start();
}

// The plant's one sequence of box numbers has handed out every number its database holds, so it
// goes on after the highest: a station numbers a new box by the sequence's eight digits (and the
// company's three-digit code after them), and the demo database's boxes (a closed transfer's
// 00012345001, a shipped 00124519001, pallets' 00900001 on) carry numbers of that form while the
// sequence it makes starts at 1. In a shift of an hour the stations' numbering reached 12345,
// and the box weighed with that number was refused as one already received: a world no plant has.
void Turno::NumeracaoDaPlanta() {
  const std::string maior = Valor(
      "SELECT MAX(SUBSTR(NUMERO_CAIXA, 1, 8)) FROM ("
      "SELECT NUMERO_CAIXA FROM VESKA_PCP.LOTE_ENTRADA UNION ALL "
      "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO UNION ALL "
      "SELECT NUMERO_CAIXA FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO) WHERE LENGTH(NUMERO_CAIXA) IN (8, 11)");
  ASSERT_FALSE(maior.empty()) << "no box number in the demo database";
  const long long primeiro = std::stoll(maior) + 1;
  Escreve("DROP SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA");
  Escreve("CREATE SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA START WITH " + std::to_string(primeiro));
  std::printf("soak: box numbers from %lld on\n", primeiro);
}

void Turno::TearDown() {
  unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
  unsetenv("KOLBRITE_DEMO_PASSWORD");
}

// The invariants at the end of the run.
void Turno::Verifica() {
  for (auto& p : postos) {
    SCOPED_TRACE(p->nome.toStdString());
    // Every box put on the scale is recorded once, in its reception, with its product and weight
    // in order; no other box.
    std::map<std::string, std::string> caixaDe;  // box number -> "product weight"
    for (const Recepcao& r : p->recepcoes) {
      const auto linhas = Linhas(
          "SELECT I.NUMERO_CAIXA, P.CODIGO_PRODUTO, ROUND(I.PESO * 1000) FROM "
          "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = "
          "I.SEQUENCIAL_PRODUTO AND I.ID_RECEPCAO_PRODUTO = " +
          r.id + " ORDER BY I.ID_ITEM_RECEPCAO_PRODUTO");
      std::vector<std::string> esperadas, gravadas;
      for (const Caixa& c : r.caixas)
        esperadas.push_back(std::to_string(c.produto) + " " + std::to_string(c.gramas));
      for (const auto& l : linhas) {
        gravadas.push_back(l.substr(l.find(' ') + 1));
        caixaDe[l.substr(0, l.find(' '))] = gravadas.back();
      }
      EXPECT_EQ(gravadas, esperadas) << "the boxes of reception " << r.id;
    }
    // Every recorded box and every pallet closed in the detail window has one whole label with
    // its own data; one whose fate a kill left in doubt has one or two, or is still owed. A kill
    // may cut the label it was sending.
    const Impresso impresso = LeImpresso(p->pasta, p->perdida);
    if (p->perdida > 0)
      p->contagem.resets += static_cast<int>(
          QDir(p->pasta + "/etiquetas").entryList({"*.prn"}, QDir::Files).size() / p->perdida);
    std::set<std::string> devidas;
    for (const auto& l : Linhas("SELECT I.NUMERO_CAIXA FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, "
                                "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE I.ID_ITEM_RECEPCAO_PRODUTO = "
                                "D.ID_ITEM_RECEPCAO_PRODUTO AND D.NOME_TERMINAL = '" +
                                p->nome.toStdString() + "'"))
      devidas.insert(l);
    std::set<std::string> palletsDevidos;
    for (const auto& l :
         Linhas("SELECT ID_PALLET FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_PALLET <> 0 "
                "AND NOME_TERMINAL = '" +
                p->nome.toStdString() + "'"))
      palletsDevidos.insert(l);
    for (const auto& [numero, copias] : impresso.caixas) {
      for (const std::string& dados : copias)
        EXPECT_EQ(caixaDe.count(numero) ? caixaDe[numero] : "no such box", dados)
            << "a label of box " << numero;
      p->contagem.etiquetas += static_cast<int>(copias.size());
    }
    for (const auto& [numero, dados] : caixaDe) {
      const size_t copias = impresso.caixas.count(numero) ? impresso.caixas.at(numero).size() : 0;
      if (p->carretilhaDe.count(numero)) continue;  // see VerificaCarretilhas
      if (copias == 2) ++p->contagem.duplas;
      if (p->caixasIncertas.count(numero) || p->caixasOferecidasIncertas.count(numero))
        EXPECT_TRUE(copias == 1 || copias == 2 || (copias == 0 && devidas.count(numero)))
            << "labels of box " << numero << " (in doubt after a kill, or offered as such): " << copias;
      else
        EXPECT_TRUE(copias == 1 || (copias == 0 && devidas.count(numero)))
            << "labels of box " << numero << ": " << copias << (devidas.count(numero) ? " (owed)" : "");
    }
    for (const Recepcao& r : p->recepcoes)
      for (const std::string& pallet : PalletsFechados(*this, r.id)) {
        const int copias = impresso.pallets.count(pallet) ? impresso.pallets.at(pallet) : 0;
        if (copias == 2) ++p->contagem.duplas;
        if (p->palletsIncertos.count(pallet) || p->palletsOferecidosIncertos.count(pallet))
          EXPECT_LE(copias, 2) << "labels of pallet " << pallet
                               << " (in doubt after a kill, or offered as such)";
        else if (p->palletsComEtiqueta.count(pallet))
          EXPECT_TRUE(copias == 1 || (copias == 0 && palletsDevidos.count(pallet)))
              << "labels of pallet " << pallet << ": " << copias;
        else
          EXPECT_EQ(copias, 0) << "labels of pallet " << pallet << " (closed with its reception)";
        p->contagem.etiquetas += copias;
        ++p->contagem.pallets;
      }
    EXPECT_LE(static_cast<int>(impresso.pedacos.size()), p->contagem.mortes) << [&] {
      std::string t = "pieces at the printer that are no whole label:";
      for (const auto& e : impresso.pedacos) t += "\n  " + e;
      return t;
    }();
  }
  // The database and the endpoint agree on every reception that is not pending (its last call
  // left unanswered): closed where the last operation the endpoint kept is its close, open where
  // it is its undo or where it kept none.
  QFile registro(pasta + "/webhook.jsonl");
  std::map<std::string, std::string> tomada;  // reception -> the last operation the endpoint kept
  std::map<std::string, int> recebidas;
  if (registro.open(QIODevice::ReadOnly))
    for (const QByteArray& linha : registro.readAll().split('\n')) {
      if (linha.trimmed().isEmpty()) continue;
      const QJsonObject pedido = QJsonDocument::fromJson(linha).object();
      const QJsonObject corpo = QJsonDocument::fromJson(pedido.value("body").toString().toUtf8()).object();
      const std::string id = QString::number(corpo.value("id_integracao").toDouble()).toStdString();
      ++recebidas[id];
      if (pedido.value("taken").toBool()) tomada[id] = corpo.value("operacao").toString().toStdString();
    }
  for (auto& p : postos)
    for (const Recepcao& r : p->recepcoes) {
      const bool fechada =
          Valor(
              "SELECT NVL(TO_CHAR(DATA_ENCERRAMENTO), '-') FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE "
              "ID_RECEPCAO_PRODUTO = " +
              r.id) != "-";
      const bool pendente =
          Valor("SELECT COUNT(*) FROM VESKA_MAT.INTEGRACAO_LOG WHERE CHAVE = '" + r.id +
                "' AND SITUACAO IN ('Integração em Andamento', 'Integração sem Resposta')") != "0";
      const std::string kept = tomada.count(r.id) ? tomada[r.id] : "nothing";
      if (!pendente) {
        EXPECT_EQ(fechada, kept == "insert")
            << "reception " << r.id << " (not pending) is " << (fechada ? "closed" : "open") << "; of its "
            << recebidas[r.id] << " call(s) the endpoint kept last " << kept;
      }
      if (pendente) ++p->contagem.pendentes;
    }
  VerificaCarretilhas();
  // No box of a transfer's list that no reader read is recorded, in any reception.
  for (auto& p : postos)
    for (const std::string& numero : p->nuncaLidas)
      EXPECT_EQ(
          Valor("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE NUMERO_CAIXA = '" + numero + "'"),
          "0")
          << "box " << numero << " of a transfer was never read";
  EXPECT_EQ(Valor("PRAGMA integrity_check"), "ok");
}

// Every transfer box on an RFID trolley is linked to its own trolley's tag, once, and no other tag
// to any box; such a box gets no label (the trolley carries it) and none is owed.
void Turno::VerificaCarretilhas() {
  size_t caixas = 0;
  for (auto& p : postos) {
    SCOPED_TRACE(p->nome.toStdString());
    const Impresso impresso = LeImpresso(p->pasta, p->perdida);
    for (const auto& [numero, tag] : p->carretilhaDe) {
      EXPECT_EQ(Linhas("SELECT T.RFID FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE, "
                       "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA AND "
                       "LE.ID_ITEM_RECEPCAO_PRODUTO = I.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = '" +
                       numero + "'"),
                std::vector<std::string>{"#" + tag})
          << "the trolley of box " << numero;
      EXPECT_EQ(impresso.caixas.count(numero), 0u) << "a label of box " << numero << ", on a trolley";
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, "
                      "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE I.ID_ITEM_RECEPCAO_PRODUTO = "
                      "D.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = '" +
                      numero + "'"),
                "0")
          << "a label owed of box " << numero << ", on a trolley";
    }
    caixas += p->carretilhaDe.size();
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VESKA_PCP.TAG_RFID WHERE ID_LOTE_ENTRADA IS NOT NULL"),
            std::to_string(caixas))
      << "tags linked to boxes";
}

// The shift: each station works its receptions on a thread of its own; at the end each station
// reads what the test reads and ends by its menus, and the invariants are checked.
TEST_F(Turno, AShiftOfReceptionsUnderTheDevicesNoise) {
  for (int i = 1; i <= 3; ++i) postos.push_back(std::make_unique<Posto>(*this, i, ajustes.semente));
  // The stations' steps in turn: each waits at a barrier until every station is through the step
  // before (the devices are set before any station starts, every station worked before any reads
  // what the test reads, and every one read before any ends).
  Barreira configurados(postos.size()), trabalharam(postos.size()), conferiram(postos.size());
  std::vector<QThread*> linhas;
  for (auto& p : postos) {
    Posto* posto = p.get();
    linhas.push_back(QThread::create([posto, &configurados, &trabalharam, &conferiram] {
      posto->Prepara();
      configurados.Chega();
      if (posto->falhas.empty()) posto->Trabalha();
      trabalharam.Chega();
      posto->Confere();
      conferiram.Chega();
      posto->Encerra();
    }));
    linhas.back()->start();
  }
  for (QThread* t : linhas) {
    EXPECT_TRUE(kbtest::WaitUntil([&] { return t->isFinished(); }, 24 * 3600 * 1000));
    delete t;
  }
  for (auto& p : postos)
    for (const std::string& f : p->falhas) ADD_FAILURE() << f;
  if (!HasFailure()) Verifica();
  Contagem soma;
  for (auto& p : postos) {
    soma.recepcoes += p->contagem.recepcoes;
    soma.caixas += p->contagem.caixas;
    soma.etiquetas += p->contagem.etiquetas;
    soma.pallets += p->contagem.pallets;
    soma.encerramentos += p->contagem.encerramentos;
    soma.ruidos += p->contagem.ruidos;
    soma.mortes += p->contagem.mortes;
    soma.reinicios += p->contagem.reinicios;
    soma.mensagens += p->contagem.mensagens;
    soma.resets += p->contagem.resets;
    soma.reenvios += p->contagem.reenvios;
    soma.pendentes += p->contagem.pendentes;
    soma.desfeitos += p->contagem.desfeitos;
    soma.esgotadas += p->contagem.esgotadas;
    soma.aMao += p->contagem.aMao;
    soma.filtros += p->contagem.filtros;
    soma.filtrosDeNovo += p->contagem.filtrosDeNovo;
    soma.liberadas += p->contagem.liberadas;
    soma.recusadas += p->contagem.recusadas;
    soma.retornos += p->contagem.retornos;
    soma.devolvidas += p->contagem.devolvidas;
    soma.retomados += p->contagem.retomados;
    soma.transferencias += p->contagem.transferencias;
    soma.leituras += p->contagem.leituras;
    soma.releituras += p->contagem.releituras;
    soma.naoLidas += p->contagem.naoLidas;
    soma.mortesNaEspera += p->contagem.mortesNaEspera;
    soma.paradas += p->contagem.paradas;
    soma.avisosParada += p->contagem.avisosParada;
    soma.avisosVolta += p->contagem.avisosVolta;
    soma.ofertas += p->contagem.ofertas;
    soma.ofertasIncertas += p->contagem.ofertasIncertas;
    soma.duplas += p->contagem.duplas;
    soma.paradasDaThread += p->contagem.paradasDaThread;
    soma.paradasDaMaquina += p->contagem.paradasDaMaquina;
    soma.paradaPropriaMaxima = std::max(soma.paradaPropriaMaxima, p->contagem.paradaPropriaMaxima);
    soma.carretilhas += p->contagem.carretilhas;
    soma.tagsLidas += p->contagem.tagsLidas;
    soma.tagsDeNovo += p->contagem.tagsDeNovo;
    soma.retornosLidos += p->contagem.retornosLidos;
    soma.lidasNoRetorno += p->contagem.lidasNoRetorno;
    soma.leiturasNoRetorno += p->contagem.leiturasNoRetorno;
    soma.releiturasNoRetorno += p->contagem.releiturasNoRetorno;
    soma.paradaMaxima = std::max(soma.paradaMaxima, p->contagem.paradaMaxima);
  }
  const double minutos = static_cast<double>(relogio.elapsed()) / 60000.0;
  std::printf(
      "soak: seed %llu: %zu station(s), %d receptions, %d boxes, %d labels, %d closed pallets, %d closes, "
      "%d "
      "undone, %d boxes weighed by hand after the supervisor's release, %d receptions saved on the manual "
      "entry "
      "changed after the supervisor's release at the list (%d after the operator's own login was refused), "
      "%d returns to stock of %d boxes (%d saved half-way and opened again), "
      "%d noises injected, %d printer connections reset, %d bad answers among the endpoint's first 200, %d "
      "resends, %d calls the endpoint left past the time-out, %d receptions left pending, %d stations killed "
      "and %d ended and started again, "
      "%d messages answered by the operator, %d views of the list's filters checked against the database "
      "(%d read again as the database changed meanwhile), longest GUI stall over a second %d ms, in %.1f "
      "minutes (%.1f "
      "boxes a "
      "minute)\n",
      static_cast<unsigned long long>(ajustes.semente), postos.size(), soma.recepcoes, soma.caixas,
      soma.etiquetas, soma.pallets, soma.encerramentos, soma.desfeitos, soma.aMao, soma.liberadas,
      soma.recusadas, soma.retornos, soma.devolvidas, soma.retomados, soma.ruidos, soma.resets,
      respostasRuins, soma.reenvios, soma.esgotadas, soma.pendentes, soma.mortes, soma.reinicios,
      soma.mensagens, soma.filtros, soma.filtrosDeNovo, soma.paradaMaxima, minutos,
      minutos > 0 ? soma.caixas / minutos : 0.0);
  std::printf(
      "soak: %d GUI stalls over a second, %d of them the machine's (the thread runnable without a CPU for "
      "all but %d ms or less of it), the longest stall's own time %d ms\n",
      soma.paradasDaThread, soma.paradasDaMaquina, ajustes.paradaMs, soma.paradaPropriaMaxima);
  std::printf(
      "soak: %d transfers read box by box: %d reads (repeats included), %d boxes read again later, %d boxes "
      "of their lists never read, %d stations killed while a box waited for its weight\n",
      soma.transferencias, soma.leituras, soma.releituras, soma.naoLidas, soma.mortesNaEspera);
  std::printf(
      "soak: %d label printer stalls of 5 to 60 s, %d stop and %d return notices seen, %d offers of owed "
      "labels "
      "answered, %d labels offered as possibly not printed, %d labels printed twice\n",
      soma.paradas, soma.avisosParada, soma.avisosVolta, soma.ofertas, soma.ofertasIncertas, soma.duplas);
  std::printf(
      "soak: %d transfer boxes linked to their RFID trolley: %d tag reads the antenna sent (repeats "
      "included), %d of them a trolley linked before read again\n",
      soma.carretilhas, soma.tagsLidas, soma.tagsDeNovo);
  std::printf(
      "soak: %d returns to stock read by the serial reader: %d boxes, %d reads (repeats included), %d boxes "
      "read again later\n",
      soma.retornosLidos, soma.lidasNoRetorno, soma.leiturasNoRetorno, soma.releiturasNoRetorno);
  if (HasFailure()) {
    std::printf("soak: FAILED with seed %llu (KB_SOAK_SEED=%llu replays it); the event logs:\n",
                static_cast<unsigned long long>(ajustes.semente),
                static_cast<unsigned long long>(ajustes.semente));
    for (auto& p : postos) std::printf("%s\n", p->Log().c_str());
    std::printf("---- webhook endpoint:\n%s\n", endpoint->Erros().c_str());
  }
  std::fflush(stdout);
}

// -- The watcher of the GUI thread ------------------------------------------------------------

// The GUI thread waits on a pipe until another thread writes to it (on again after the watcher's
// signal interrupts the wait).
__attribute__((noinline)) void EsperaNoTubo(int fd) {
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, kbtest::kBoundMs) < 0 && errno == EINTR) {
  }
}

// A stall of the GUI thread is told with the wait it was in (the system call and its descriptor),
// its state and times, and its stack at half the limit and at the limit, the waiting function named.
TEST(VigiaDaThread, ContaEmQueEsperaAThreadDaJanelaParou) {
  kbsoak::VigiaDaThread vigia(400);
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  // The wait ends once the watcher holds both stacks.
  std::thread solta([&] {
    for (int i = 0; i < kbtest::kBoundMs / 10 && vigia.Pilhas() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::write(tubo[1], "x", 1), 1);
  });
  vigia.Tique();
  QElapsedTimer relogio;
  relogio.start();
  EsperaNoTubo(tubo[0]);
  const std::string relato = NomeiaQuadros("## PARADA " + std::to_string(relogio.elapsed()) + " -" +
                                           vigia.Relato(relogio.elapsed()));
  solta.join();
  ::close(tubo[0]);
  ::close(tubo[1]);
  EXPECT_NE(relato.find("; in: S poll fd " + std::to_string(tubo[0]) + " pipe:["), std::string::npos)
      << relato;
  EXPECT_NE(relato.find(" propria="), std::string::npos) << relato;
  EXPECT_NE(relato.find("states S"), std::string::npos) << relato;
  const size_t meia = relato.find("\n## PILHA at "), inteira = relato.find("\n## PILHA at ", meia + 1);
  ASSERT_NE(inteira, std::string::npos) << relato;
  EXPECT_GE(std::atoi(relato.c_str() + meia + 13), 200) << relato;
  EXPECT_GE(std::atoi(relato.c_str() + inteira + 13), 400) << relato;
  for (size_t pilha : {meia, inteira}) {
    const std::string quadros = relato.substr(pilha, relato.find("\n## PILHA", pilha + 1) - pilha);
    EXPECT_NE(quadros.find("EsperaNoTubo"), std::string::npos) << relato;
    EXPECT_NE(quadros.find("ContaEmQueEsperaAThreadDaJanelaParou"), std::string::npos) << relato;
  }
}

}  // namespace
