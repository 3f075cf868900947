#include "peripherals/U_ImpressaoEtiquetasMensagem.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "forms/Application.h"
#include "forms/Sound.h"

TF_ImpressaoEtiquetasMensagem* F_ImpressaoEtiquetasMensagem = nullptr;

namespace {

QFont Letras(int pixels) {
  QFont f(QStringLiteral("Times New Roman"));
  f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

}  // namespace

TF_ImpressaoEtiquetasMensagem::TF_ImpressaoEtiquetasMensagem(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_ImpressaoEtiquetasMensagem"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Named in the station's task bar and window list as the message window is, not by the program.
  SetCaption("Mensagem");
  resize(721, 130);
  const QString vermelho = QStringLiteral("color: #8B0000;");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(Panel1);
  Label1 = new QLabel(Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setWordWrap(true);
  Label1->setFont(Letras(24));
  Label1->setStyleSheet(vermelho);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setMinimumSize(677, 77);
  Panel1Caption = new QLabel(Panel1);
  Panel1Caption->setObjectName(QStringLiteral("Panel1Caption"));
  Panel1Caption->setAlignment(Qt::AlignCenter);
  Panel1Caption->setFont(Letras(27));
  Panel1Caption->setStyleSheet(vermelho);
  inner->addWidget(Label1);
  inner->addWidget(Panel1Caption, 1);
  auto* buttons = new QHBoxLayout;
  SpeedButton2 = new QPushButton(QStringLiteral("&Sim"), Panel1);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton1 = new QPushButton(QStringLiteral("&OK"), Panel1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton3 = new QPushButton(QStringLiteral("&Não"), Panel1);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  buttons->addStretch(1);
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(SpeedButton3);
  buttons->addStretch(1);
  inner->addLayout(buttons);
  layout->addWidget(Panel1);
  auto sim = [this] {
    SetActiveControl(nullptr);
    resultado = 6;
    SetModalResult(forms::mrOk);
  };
  auto nao = [this] {
    SetActiveControl(nullptr);
    resultado = 7;
    SetModalResult(forms::mrCancel);
  };
  connect(SpeedButton2, &QPushButton::clicked, this, sim);
  connect(SpeedButton3, &QPushButton::clicked, this, nao);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    resultado = 1;
    SetModalResult(forms::mrOk);
  });
  // The hidden menu item "&Não" on Esc.
  auto* no2 = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  no2->setObjectName(QStringLiteral("No2"));
  connect(no2, &QShortcut::activated, this, nao);
  montagem_pallet = false;
  OnShow = [this] { FormShow(); };
}

void TF_ImpressaoEtiquetasMensagem::SetPanelCaption(const std::string& texto) {
  Panel1Caption->setText(QString::fromStdString(texto));
}

std::string TF_ImpressaoEtiquetasMensagem::PanelCaption() const {
  return Panel1Caption->text().toStdString();
}

void TF_ImpressaoEtiquetasMensagem::FormShow() {
  SomErro();
}

void TF_ImpressaoEtiquetasMensagem::SomErro() {
  try {
    PlayerErroEnabled = forms::SoundFileExists(PlayerErro);
    if (PlayerErroEnabled)
      forms::PlaySound(PlayerErro);
    else
      forms::Beep();
  } catch (...) {
  }
}
