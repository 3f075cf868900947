#include "base/U_MensagemPadrao.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "forms/Application.h"
#include "forms/Sound.h"
#include "forms/core/SysUtils.h"

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_MensagemPadrao"));
  SetCaption("Mensagem");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  KeyPreview = true;
  resize(620, 300);
  auto* layout = new QVBoxLayout(this);
  pnlMsg = new QFrame(this);
  pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
  pnlMsg->setFrameShape(QFrame::Panel);
  pnlMsg->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(pnlMsg);
  lblMsg = new QLabel(pnlMsg);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setAlignment(Qt::AlignCenter);
  lblMsg->setWordWrap(true);
  lblMsg->setAttribute(Qt::WA_TranslucentBackground);
  inner->addWidget(lblMsg);
  layout->addWidget(pnlMsg, 1);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnSim = new QPushButton(QStringLiteral("&Sim"), this);
  btnSim->setObjectName(QStringLiteral("btnSim"));
  btnNao = new QPushButton(QStringLiteral("&Não"), this);
  btnNao->setObjectName(QStringLiteral("btnNao"));
  buttons->addStretch(1);
  buttons->addWidget(btnSim);
  buttons->addWidget(btnNao);
  buttons->addWidget(btnOk);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  SetDefaultButton(btnOk);
  // Escape acknowledges a message as its Ok does; a question (Sim/Não, no Ok) needs its answer.
  SetCancelButton(btnOk);
  SetButtonModalResult(btnOk, forms::mrOk);
  SetButtonModalResult(btnSim, forms::mrYes);
  SetButtonModalResult(btnNao, forms::mrNo);
  OnShow = [this] { FormShow(); };
}

void TF_MensagemPadrao::FormShow() {
  if (DisparaSomErro) TocaSomErro();
  forms::Application::ProcessMessages();
}

void TF_MensagemPadrao::TocaSomErro() {
  PlayerErroEnabled = forms::SoundFileExists(PlayerErro);
  // PlaySound never raises; without the file it sounds the system beep.
  if (PlayerErroEnabled)
    forms::PlaySound(PlayerErro);
  else
    forms::Beep();
}

void ExibeMensagem(const std::string& Texto, int TamanhoFonte, bool SomErro) {
  auto janela = std::make_unique<TF_MensagemPadrao>(forms::Application::Instance().Owner());
  QFont fonte = janela->lblMsg->font();
  fonte.setPointSize(TamanhoFonte);
  janela->lblMsg->setFont(fonte);
  janela->lblMsg->setText(QString::fromStdString(forms::Trim(Texto)));
  janela->DisparaSomErro = SomErro;
  janela->btnSim->hide();
  janela->btnNao->hide();
  janela->btnOk->show();
  AjustaJanelaAoTexto(janela.get(), janela->lblMsg);
  janela->ShowModal();
}

void AjustaJanelaAoTexto(QWidget* janela, QLabel* rotulo) {
  QLayout* layout = janela->layout();
  if (!layout) return;
  // The height the window's layout needs at its width with the label's current font.
  const auto necessaria = [&] {
    layout->invalidate();
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(janela->width())
                                       : layout->totalSizeHint().height();
  };
  const int largura = std::min(janela->width(), kLarguraMaximaMensagem);
  janela->resize(largura, janela->height());
  int altura = necessaria();
  QFont fonte = rotulo->font();
  while (altura > kAlturaMaximaMensagem && fonte.pointSize() > 8) {
    fonte.setPointSize(fonte.pointSize() - 1);
    rotulo->setFont(fonte);
    altura = necessaria();
  }
  if (altura > janela->height()) janela->resize(largura, std::min(altura, kAlturaMaximaMensagem));
}
