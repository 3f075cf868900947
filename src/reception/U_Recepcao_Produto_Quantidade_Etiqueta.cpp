#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"

#include <QHBoxLayout>
#include <algorithm>
#include <limits>

#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

TF_Recepcao_Produto_Quantidade_Etiqueta* F_Recepcao_Produto_Quantidade_Etiqueta = nullptr;

TF_Recepcao_Produto_Quantidade_Etiqueta::TF_Recepcao_Produto_Quantidade_Etiqueta(QWidget* owner)
    : TFilter5(owner), Q_Parametros("Q_Parametros") {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Quantidade_Etiqueta"));
  SetCaption("Informe a Quantidade de Etiquetas....");
  SpeedButton2->setText(QStringLiteral("&Imprimir"));
  ToolBar1->addSeparator();
  SpeedButton3 = new QToolButton(ToolBar1);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  SpeedButton3->setText(QStringLiteral("&Detalhe"));
  ToolBar1->addWidget(SpeedButton3);

  auto* linha = new QHBoxLayout();
  Label1 = new QLabel(QStringLiteral("Quantidade"), this);
  nedQtdEtq = new TNumEdit(this, QStringLiteral("nedQtdEtq"));
  nedQtdEtq->SetDecimals(0);
  nedQtdEtq->SetShowSeparator(false);
  nedQtdEtq->SetAlignment(TAlignment::taRightJustify);
  linha->addWidget(Label1);
  linha->addWidget(nedQtdEtq, 1);
  ClientLayout->addLayout(linha);
  Label2 = new QLabel(this);
  Label2->setAlignment(Qt::AlignCenter);
  ClientLayout->addWidget(Label2);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  ClientLayout->addWidget(Gauge1);
  BarEtiquetas = new QLabel(this);
  BarEtiquetas->setObjectName(QStringLiteral("BarEtiquetas"));
  BarEtiquetas->setFrameShape(QFrame::StyledPanel);
  ClientLayout->addWidget(BarEtiquetas);

  // The menu with the Enter and Esc items is attached to no control.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Ok1 = PopupMenu1->addAction(QStringLiteral("Imprimir"));
  Ok1->setObjectName(QStringLiteral("Ok1"));
  Ok1->setShortcut(QKeySequence(Qt::Key_Return));
  Ok1->setVisible(false);
  Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
  Cancela1->setObjectName(QStringLiteral("Cancela1"));
  Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
  Cancela1->setVisible(false);
  forms::Connect(Ok1, &QAction::triggered, this, [this] { SpeedButton2Click(); });
  forms::Connect(Cancela1, &QAction::triggered, this, [this] { SpeedButton1Click(); });

  // The print and cancel buttons run this dialog's handlers, not the base's.
  SpeedButton2->disconnect(this);
  SpeedButton1->disconnect(this);
  forms::Connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  forms::Connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  forms::Connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  forms::Events(nedQtdEtq).OnExit = [this] { nedQtdEtqExit(); };

  Q_Parametros.DatabaseName = "Data_Base";
  Q_Parametros.SQL.SetText(
      "SELECT /* 6447 */ QUANTIDADE_MAX_ETIQ_MULTIPLA FROM VESKA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = "
      ":CODIGO_EMPRESA");
  Q_Parametros.BeforeOpen = [this](db::TDataSet&) { Q_ParametrosBeforeOpen(); };
  Q_Parametros.AfterOpen = [this](db::TDataSet&) { Q_ParametrosAfterOpen(); };
  OnShow = [this] { FormShow(); };
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::FormShow() {
  Gauge1->setValue(0);
  SpeedButton1->setEnabled(true);
  Q_Parametros.Close();
  Q_Parametros.Open();
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::Q_ParametrosBeforeOpen() {
  const int empresa = EmpresaJanela                ? EmpresaJanela()
                      : F_Recepcao_Produto_Detalhe ? F_Recepcao_Produto_Detalhe->Lista().Empresa()
                                                   : 0;
  Q_Parametros.ParamByName("CODIGO_EMPRESA").SetAsInteger(empresa);
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::Q_ParametrosAfterOpen() {
  nedQtdEtq->SetValue(Maximo());
}

int TF_Recepcao_Produto_Quantidade_Etiqueta::Maximo() const {
  if (!Q_Parametros.Active() || Q_Parametros.IsEmpty()) return 0;
  const db::TField& f = Q_Parametros.FieldByName("QUANTIDADE_MAX_ETIQ_MULTIPLA");
  return f.IsNull() ? 0 : static_cast<int>(f.AsInteger());
}

bool TF_Recepcao_Produto_Quantidade_Etiqueta::DentroDoMaximo(double quantidade) {
  // Without a maximum any quantity prints (Cancel stops a long print).
  const int maximo = Maximo();
  if (maximo == 0 || quantidade <= maximo) return true;
  forms::MessageDlg("A quantidade máxima de etiquetas múltiplas não pode exceder o valor de " +
                        std::to_string(maximo) + "!\rEste parâmetro está definido na guia Etiquetas.",
                    forms::mtWarning, {forms::mbOK});
  return false;
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::nedQtdEtqExit() {
  if (!DentroDoMaximo(nedQtdEtq->Value())) forms::Abort();
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::SpeedButton2Click() {
  Gauge1->setValue(0);
  int64_t quantidade = 0;
  if (!forms::TryStrToInt(forms::Trim(nedQtdEtq->text().toStdString()), quantidade)) {
    // Nothing is weighed for a quantity that is no whole number.
    forms::MessageDlg("Quantidade de etiquetas inválida! Informe um número inteiro.", forms::mtWarning,
                      {forms::mbOK});
    BarEtiquetas->setText(QString::fromUtf8(kFalha));
    return;
  }
  // The maximum holds also when the field was not left before printing.
  if (!DentroDoMaximo(static_cast<double>(quantidade))) {
    BarEtiquetas->setText(QString::fromUtf8(kFalha));
    return;
  }
  if (quantidade <= 0) return;
  Gauge1->setMaximum(static_cast<int>(std::min<int64_t>(quantidade, std::numeric_limits<int>::max())));
  // While it prints, Cancel (or Esc) stops the print after the weighing under way; printing again
  // waits for the end.
  struct Imprimindo {
    TF_Recepcao_Produto_Quantidade_Etiqueta& q;
    explicit Imprimindo(TF_Recepcao_Produto_Quantidade_Etiqueta& d) : q(d) {
      q.imprimindo_ = true;
      q.interromper_ = false;
      q.SpeedButton2->setEnabled(false);
      q.Ok1->setEnabled(false);
    }
    ~Imprimindo() {
      q.imprimindo_ = false;
      q.SpeedButton2->setEnabled(true);
      q.Ok1->setEnabled(true);
    }
  } imprimindo(*this);
  for (int64_t i = 1; i <= quantidade; ++i) {
    forms::Application::ProcessMessages();
    if (interromper_) {
      BarEtiquetas->setText(QString::fromUtf8(kInterrompida));
      return;
    }
    Gauge1->setValue(static_cast<int>(std::min<int64_t>(i, Gauge1->maximum())));
    bool ok = false;
    try {
      ok = PesagemJanela ? PesagemJanela()
                         : F_Recepcao_Produto_Detalhe && F_Recepcao_Produto_Detalhe->ExecutaPesagemProduto();
    } catch (const forms::EAbort&) {
      // The weighing showed its own message: the loop ends without another one.
      BarEtiquetas->setText(QString::fromUtf8(kFalha));
      return;
    } catch (...) {
      BarEtiquetas->setText(QString::fromUtf8(kFalha));
      throw;
    }
    BarEtiquetas->setText(QString::fromUtf8(ok ? kSucesso : kFalha));
    if (!ok) break;
  }
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::SpeedButton3Click() {
  if (DetalheJanela)
    DetalheJanela();
  else if (F_Recepcao_Produto_Detalhe)
    F_Recepcao_Produto_Detalhe->b_DetalheClick();
}

void TF_Recepcao_Produto_Quantidade_Etiqueta::SpeedButton1Click() {
  if (imprimindo_) {
    interromper_ = true;
    return;
  }
  TFilter5::SpeedButton1Click();
  Close();
}
