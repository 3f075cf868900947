#include "base/U_AguardaIntegracao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

TF_AguardaIntegracao::TF_AguardaIntegracao(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_AguardaIntegracao"));
  SetCaption(".:: Informação ::.");
  // No close button: the wait ends when the reply (or the time-out) comes.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  lblMensagem = new QLabel(this);
  lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
  lblMensagem->setWordWrap(true);
  lblMensagem->setAlignment(Qt::AlignCenter);
  QFont fonte = lblMensagem->font();
  fonte.setPointSize(14);
  fonte.setBold(true);
  lblMensagem->setFont(fonte);
  lblTempo = new QLabel(this);
  lblTempo->setObjectName(QStringLiteral("lblTempo"));
  lblTempo->setAlignment(Qt::AlignCenter);
  pbAguarda = new QProgressBar(this);
  pbAguarda->setObjectName(QStringLiteral("pbAguarda"));
  pbAguarda->setRange(0, 0);  // no end known: the bar runs
  pbAguarda->setTextVisible(false);
  layout->addWidget(lblMensagem);
  layout->addWidget(lblTempo);
  layout->addWidget(pbAguarda);
  setFixedSize(520, 170);
  SetSegundos(0);
}

void TF_AguardaIntegracao::SetTexto(const std::string& texto) {
  lblMensagem->setText(QString::fromStdString(texto));
}

void TF_AguardaIntegracao::SetSegundos(int segundos) {
  lblTempo->setText(QStringLiteral("Aguardando há %1 s").arg(segundos));
}

void TF_AguardaIntegracao::closeEvent(QCloseEvent* event) {
  event->ignore();
}

void TF_AguardaIntegracao::keyPressEvent(QKeyEvent* event) {
  event->accept();  // Escape and Enter do not close it
}

namespace {

// Drops the operator's input to every window but the sign while the station waits: a click or a
// key meant for a window behind it is neither run now nor left to run after the wait. A modal
// window that opens meanwhile (a message a background job shows on this thread) stands over the
// sign and takes its input: the wait goes on only once that window's loop returns, so it must be
// answerable.
class SemEntrada : public QObject {
 public:
  explicit SemEntrada(QWidget* sinal) : sinal_(sinal) { qApp->installEventFilter(this); }
  ~SemEntrada() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    switch (evento->type()) {
      case QEvent::Show: {
        auto* w = qobject_cast<QWidget*>(alvo);
        if (w && w != sinal_ && w->isWindow() && w->isModal()) acima_.emplace_back(w);
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride: {
        auto* w = qobject_cast<QWidget*>(alvo);
        return !(w && Aceita(w->window()));
      }
      default:
        return false;
    }
  }

 private:
  bool Aceita(QWidget* janela) const {
    if (janela == sinal_) return true;
    return std::any_of(acima_.begin(), acima_.end(), [&](const QPointer<QWidget>& a) { return a == janela; });
  }
  QWidget* sinal_;
  // The modal windows shown since the wait began.
  std::vector<QPointer<QWidget>> acima_;
};

}  // namespace

void AguardaIntegracao(const std::string& texto, const std::function<void()>& trabalho, int atrasoMs) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) {
    trabalho();
    return;
  }
  std::exception_ptr erro;
  QEventLoop espera;
  // Shared with the worker: the loop it wakes may be gone by the time its call is delivered.
  auto terminou = std::make_shared<std::atomic<bool>>(false);
  QPointer<QEventLoop> alvo(&espera);
  std::thread trabalhador([&erro, &trabalho, terminou, alvo] {
    try {
      trabalho();
    } catch (...) {
      erro = std::current_exception();
    }
    terminou->store(true);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alvo] {
          if (alvo) alvo->quit();
        },
        Qt::QueuedConnection);
  });
  TF_AguardaIntegracao janela;
  janela.SetTexto(texto);
  janela.setWindowModality(Qt::ApplicationModal);
  QElapsedTimer relogio;
  relogio.start();
  QTimer passo;
  passo.setInterval(250);
  QObject::connect(&passo, &QTimer::timeout, &janela, [&] {
    if (relogio.elapsed() < atrasoMs) return;
    janela.SetSegundos(static_cast<int>(relogio.elapsed() / 1000));
    if (!janela.isVisible()) {
      janela.show();
      janela.raise();
    }
  });
  passo.start();
  if (atrasoMs <= 0) janela.show();
  {
    SemEntrada semEntrada(&janela);
    if (!terminou->load()) espera.exec();
  }
  trabalhador.join();
  passo.stop();
  janela.hide();
  if (erro) std::rethrow_exception(erro);
}
