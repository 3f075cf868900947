#include "reception/U_EtiquetaDevidaOferta.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QVBoxLayout>
#include <map>

#include "forms/Application.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

std::string DescricaoEtiquetaDevida(const TEtiquetaDevida& d) {
  std::string nome;
  if (d.IdPallet != 0)
    nome = "Pallet " + forms::FloatToStr(d.IdPallet);
  else if (d.IdGancheira != 0)
    nome = "Gancheira " + forms::FloatToStr(d.IdGancheira);
  else
    nome = "Caixa " + (d.NumeroCaixa.empty() ? "item " + forms::FloatToStr(d.IdItemRecepcao) : d.NumeroCaixa);
  if (d.NaoImpressa) return nome + " - não impressa";
  if (d.Recebida) return nome + " - pode ter sido impressa: a impressora recebeu a etiqueta inteira";
  return nome + " - pode não ter sido impressa: a estação foi encerrada enquanto enviava";
}

TF_EtiquetasDevidas::TF_EtiquetasDevidas(std::vector<TEtiquetaDevida>& devidas, QWidget* owner)
    : forms::TForm(owner), devidas_(devidas) {
  setObjectName(QStringLiteral("F_EtiquetasDevidas"));
  SetCaption("Etiquetas devidas");
  auto* layout = new QVBoxLayout(this);
  lblMsg = new QLabel(this);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setWordWrap(true);
  QFont fonte = lblMsg->font();
  fonte.setPointSize(12);
  lblMsg->setFont(fonte);
  lblMsg->setText(QString::fromStdString(TextoEtiquetasDevidas(devidas)));
  layout->addWidget(lblMsg);
  lblInstrucao = new QLabel(this);
  lblInstrucao->setObjectName(QStringLiteral("lblInstrucao"));
  lblInstrucao->setWordWrap(true);
  lblInstrucao->setText(QStringLiteral(
      "Marque as etiquetas a imprimir de novo (barra de espaço). As desmarcadas deixam de ser devidas."));
  layout->addWidget(lblInstrucao);
  tvEtiquetas = new QTreeWidget(this);
  tvEtiquetas->setObjectName(QStringLiteral("tvEtiquetas"));
  tvEtiquetas->setHeaderHidden(true);
  tvEtiquetas->setColumnCount(1);
  tvEtiquetas->setFont(fonte);
  // A reception's labels under it, in the order given.
  std::map<double, QTreeWidgetItem*> recepcoes;
  for (const auto& d : devidas) {
    QTreeWidgetItem*& recepcao = recepcoes[d.IdRecepcao];
    if (!recepcao) {
      recepcao = new QTreeWidgetItem(tvEtiquetas);
      recepcao->setText(0, QString::fromStdString("Recepção " + forms::FloatToStr(d.IdRecepcao)));
      recepcao->setFlags(recepcao->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
      recepcao->setExpanded(true);
    }
    auto* item = new QTreeWidgetItem(recepcao);
    item->setText(0, QString::fromStdString(DescricaoEtiquetaDevida(d)));
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setCheckState(0, d.Marcada ? Qt::Checked : Qt::Unchecked);
    itens_.push_back(item);
  }
  tvEtiquetas->expandAll();
  if (!itens_.empty()) tvEtiquetas->setCurrentItem(itens_.front());
  layout->addWidget(tvEtiquetas, 1);
  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("&Imprimir as marcadas"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnNao = new QPushButton(QStringLiteral("&Agora não"), this);
  btnNao->setObjectName(QStringLiteral("btnNao"));
  botoes->addWidget(btnOk);
  botoes->addWidget(btnNao);
  layout->addLayout(botoes);
  SetButtonModalResult(btnOk, forms::mrOk);
  SetButtonModalResult(btnNao, forms::mrCancel);
  SetDefaultButton(btnOk);
  SetCancelButton(btnNao);
  // Within a 1366 x 768 screen whatever the number of labels: the list scrolls.
  resize(720, 520);
  if (const QScreen* tela = QGuiApplication::primaryScreen())
    setMaximumHeight(std::max(300, tela->availableGeometry().height() - 40));
}

void TF_EtiquetasDevidas::Aplica() {
  for (size_t i = 0; i < devidas_.size() && i < itens_.size(); ++i)
    devidas_[i].Marcada = itens_[i]->checkState(0) == Qt::Checked;
}

bool EscolheEtiquetasDevidas(std::vector<TEtiquetaDevida>& devidas) {
  TF_EtiquetasDevidas janela(devidas, forms::Application::Instance().Owner());
  if (janela.ShowModal() != forms::mrOk) return false;
  janela.Aplica();
  return true;
}

}  // namespace recepcao
