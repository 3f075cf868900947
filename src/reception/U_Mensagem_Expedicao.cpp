#include "reception/U_Mensagem_Expedicao.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/SysUtils.h"

namespace {

DadosMensagemExpedicao g_dados;

QLabel* Rotulo(QWidget* parent, const char* name, const char* text, bool destaque) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  if (destaque) l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  return l;
}

QFrame* Barra(QWidget* parent, const char* name, std::array<QLabel*, 4>& panels) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (QLabel*& p : panels) {
    p = new QLabel(bar);
    p->setFixedWidth(180);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    layout->addWidget(p);
  }
  layout->addStretch(1);
  return bar;
}

// A number of the barcode: 1 when it is not one (the date parts).
int NumeroOuUm(const std::string& s) {
  int64_t n = 0;
  return forms::TryStrToInt(forms::Trim(s), n) ? static_cast<int>(n) : 1;
}

}  // namespace

TF_Mensagem_Expedicao::TF_Mensagem_Expedicao(QWidget* owner)
    : forms::TForm(owner),
      Q_ParametoCodigoBarras(Layout.Q_ParametoCodigoBarras),
      Q_LocalizaProduto("Q_LocalizaProduto") {
  setObjectName(QStringLiteral("F_Mensagem_Expedicao"));
  SetCaption("Mensagem");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  KeyPreview = true;
  resize(710, 293);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PanelMsg = new QFrame(this);
  PanelMsg->setObjectName(QStringLiteral("PanelMsg"));
  PanelMsg->setFocusPolicy(Qt::StrongFocus);
  QFont fonte(QStringLiteral("Times New Roman"));
  fonte.setPixelSize(27);
  fonte.setBold(true);
  PanelMsg->setFont(fonte);
  PanelMsg->setStyleSheet(QStringLiteral("color: red;"));
  auto* msgLayout = new QVBoxLayout(PanelMsg);
  lblMensagem = new QLabel(PanelMsg);
  lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
  lblMensagem->setAlignment(Qt::AlignCenter);
  lblMensagem->setWordWrap(true);
  lblMensagem->setAttribute(Qt::WA_TranslucentBackground);
  msgLayout->addWidget(lblMensagem);
  layout->addWidget(PanelMsg, 1);

  PanelMsgOpcao =
      PainelOpcoes("PanelMsgOpcao", "O peso desse produto ultrapassou o limite máximo! ", Label1, Label2,
                   {{&B_Nao_Aceita_Continua, {"Não aceita o produto e Continua ?", 1}},
                    {&B_Nao_Aceita_Encerra, {"Não aceita o produto e Encerra ?", 2}},
                    {&B_Aceita_Encerra, {"Aceita o produto e Encerra ?", 3}}});
  PanelMsgEncerrar =
      PainelOpcoes("PanelMsgEncerrar", "O peso desse produto atingiu o limite mínimo ! ", Label3, Label4,
                   {{&BitBtn1, {"Deseja Continuar ?", 0}}, {&BitBtn2, {"Deseja Encerrar ?", 1}}});
  PanelMsgTroca = PainelOpcoes(
      "PanelMsgTroca", "Este produto não pertence a este Pedido !", Label5, Label6,
      {{&BitBtn3, {"Deseja Cancelar ?", 0}}, {&BitBtn4, {"Deseja substituir outro produto por este ?", 1}}});
  PanelMsgLiberacao = PainelOpcoes(
      "PanelMsgLiberacao", "A quantidade total desse produto já foi atingida !", Label7, Label8,
      {{&BitBtn5, {"Deseja Cancelar ?", 0}}, {&BitBtn6, {"Deseja liberar expedição deste produto ?", 1}}});
  PanelOpcaoPeso = PainelOpcoes("PanelOpcaoPeso", "Peso menor que o mínimo ou maior que o máximo permitido! ",
                                Label9, Label10,
                                {{&BitBtn7, {"Não aceita o produto e Continua ?", 1}},
                                 {&BitBtn8, {"Não aceita o produto e Encerra ?", 2}},
                                 {&BitBtn9, {"Aceita o produto e Continua ?", 3}}});
  for (QFrame* p : {PanelMsgOpcao, PanelMsgEncerrar, PanelMsgTroca, PanelMsgLiberacao, PanelOpcaoPeso}) {
    p->hide();
    layout->addWidget(p, 1);
  }
  BarProduto = Barra(this, "BarProduto", PanelsProduto);
  BarQuantidade = Barra(this, "BarQuantidade", PanelsQuantidade);
  layout->addWidget(BarProduto);
  layout->addWidget(BarQuantidade);

  Q_LocalizaProduto.DatabaseName = "Data_Base";
  Q_LocalizaProduto.SQL.Add("SELECT p.codigo_produto, p.sequencial_produto");
  Q_LocalizaProduto.SQL.Add("  FROM veska_ven.produto p, veska_ven.produto_ean e");
  Q_LocalizaProduto.SQL.Add(" WHERE e.sequencial_produto = p.sequencial_produto");
  Q_LocalizaProduto.SQL.Add("   AND e.codigo_barra LIKE :CODIGO_BARRA");
  Q_LocalizaProduto.SQL.Add(" ORDER BY p.codigo_produto");

  OnShow = [this] { FormShow(); };
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

QFrame* TF_Mensagem_Expedicao::PainelOpcoes(
    const char* name, const char* titulo, QLabel*& cabecalho, QLabel*& opcoes,
    std::initializer_list<std::pair<QPushButton**, std::pair<const char*, int>>> botoes) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QString::fromLatin1(name));
  auto* l = new QVBoxLayout(panel);
  cabecalho = Rotulo(panel, "", titulo, true);
  opcoes = Rotulo(panel, "", "Opções :", false);
  l->addWidget(cabecalho);
  l->addWidget(opcoes);
  bool primeiro = true;
  for (const auto& [variavel, definicao] : botoes) {
    auto* b = new QPushButton(QString::fromUtf8(definicao.first), panel);
    b->setProperty("tag", definicao.second);
    *variavel = b;
    if (primeiro) b->setDefault(true);
    primeiro = false;
    forms::Connect(b, &QPushButton::clicked, this, [this, b] { CliqueOpcao(b); });
    l->addWidget(b);
  }
  return panel;
}

void TF_Mensagem_Expedicao::FormShow() {
  QWidget* foco = PanelMsg;
  switch (ID) {
    case 2:
      foco = B_Nao_Aceita_Continua;
      break;
    case 3:
      foco = BitBtn1;
      break;
    case 4:
      foco = BitBtn3;
      break;
    case 5:
      foco = BitBtn5;
      break;
    case 6:
      foco = BitBtn7;
      break;
    default:
      break;
  }
  if (forms::CanFocus(foco)) SetActiveControl(foco);
}

void TF_Mensagem_Expedicao::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) &&
      (PanelMsg->isVisibleTo(this) || PanelMsgTroca->isVisibleTo(this)))
    Close();
}

void TF_Mensagem_Expedicao::CliqueOpcao(QPushButton* Sender) {
  Tag = Sender->property("tag").toInt();
  Close();
}

void TF_Mensagem_Expedicao::Fechar1Click() {
  Close();
}

void TF_Mensagem_Expedicao::LocalizaParametros(const std::string& coluna_relacionada, double campo_chave) {
  Layout.LocalizaParametros(coluna_relacionada, campo_chave);
}

void TF_Mensagem_Expedicao::ExibeDadosCodigoBarras(const std::string& codigoBarras) {
  Layout.Carrega(codigoBarras);
  const auto campo = [&](const char* coluna) { return Layout.Campo(codigoBarras, coluna).value_or(""); };
  // Product: by the EAN slice, ending with it, else starting with it. A code without a layout
  // names no product.
  const std::string ean = campo("EAN13");
  std::string produto;
  if (Layout.Existe()) {
    const std::string chave = ean.empty() ? forms::Trim(codigoBarras) : ean;
    for (const std::string& padrao : {"%" + chave, chave + "%"}) {
      Q_LocalizaProduto.Close();
      Q_LocalizaProduto.ParamByName("CODIGO_BARRA").SetAsString(padrao);
      Q_LocalizaProduto.Open();
      if (!Q_LocalizaProduto.IsEmpty()) {
        produto = Q_LocalizaProduto.FieldByName("CODIGO_PRODUTO").AsString();
        break;
      }
    }
    Q_LocalizaProduto.Close();
  }
  PanelsProduto[0]->setText(QString::fromStdString(" Código : " + ean));
  PanelsProduto[1]->setText(QString::fromStdString(" Produto : " + produto));

  double peso = 0;
  try {
    int decimais = 2;
    const recepcao::ItemLayout* itemDecimais = Layout.Item("NUMERO_DECIMAIS");
    if (itemDecimais && itemDecimais->posicao != 0) {
      int64_t d = 0;
      decimais = forms::TryStrToInt(forms::Trim(campo("NUMERO_DECIMAIS")), d) ? static_cast<int>(d) : 0;
    }
    double liquido = 0;
    if (!forms::TryStrToFloat(forms::Trim(campo("PESO_LIQUIDO")), liquido)) liquido = 0;
    peso = liquido / std::pow(10.0, decimais);
  } catch (const std::exception&) {
    peso = 0;
  }
  PanelsProduto[2]->setText(QString::fromStdString(" Peso : " + forms::FormatFloat(",0.000", peso)));

  try {
    forms::TDateTime data = 0;
    const recepcao::ItemLayout* itemData = Layout.Item("DATA_PRODUCAO");
    if (itemData && itemData->posicao != 0) {
      const std::string codigo = forms::Trim(codigoBarras);
      const auto parte = [&](int deslocamento) {
        const size_t inicio = static_cast<size_t>(itemData->posicao - 1 + deslocamento);
        return inicio < codigo.size() ? codigo.substr(inicio, 2) : std::string();
      };
      const int ano = NumeroOuUm(parte(0)), mes = NumeroOuUm(parte(2)), dia = NumeroOuUm(parte(4));
      data = forms::StrToDate(forms::FormatFloat("00", dia) + "/" + forms::FormatFloat("00", mes) + "/" +
                              forms::FormatFloat("00", ano));
    } else {
      data = DataHoraServidor();
    }
    PanelsProduto[3]->setText(QString::fromStdString(" Data : " + forms::FormatDateTime("dd/mm/yyyy", data)));
  } catch (const std::exception&) {
    PanelsProduto[3]->setText(QString::fromUtf8(" Data :   /  /    "));
  }

  const char* const rotulos[] = {
      " Quantia Pedida : ", " Quantia Expedida : ", " Quantia Mínima : ", " Quantia Máxima : "};
  const double valores[] = {g_dados.pedida, g_dados.expedida, g_dados.minima, g_dados.maxima};
  for (size_t i = 0; i < 4; ++i)
    PanelsQuantidade[i]->setText(
        QString::fromStdString(rotulos[i] + forms::FormatFloat(g_dados.formatoNumero, valores[i])));
}

void TF_Mensagem_Expedicao::TocaSomErro() {
  try {
    if (forms::SoundFileExists(PlayerErro))
      forms::PlaySound(PlayerErro);
    else
      forms::Beep();
  } catch (...) {
  }
}

void SetarDadosMensagemExpedicao(const std::string& codigoBarras, const std::string& formatoNumero,
                                 double pedida, double expedida, double minima, double maxima) {
  g_dados = {codigoBarras, formatoNumero, pedida, expedida, minima, maxima};
}

const DadosMensagemExpedicao& DadosAtuaisMensagemExpedicao() {
  return g_dados;
}

void ExibirMensagemExpedicao(const std::string& texto, int tamanhoFonte) {
  // The data belong to this one message.
  struct Limpa {
    ~Limpa() { g_dados = DadosMensagemExpedicao(); }
  } limpa;
  auto janela = std::make_unique<TF_Mensagem_Expedicao>(forms::Application::Instance().Owner());
  janela->ID = 1;
  janela->resize(janela->width(), 180);
  QFont fonte = janela->lblMensagem->font();
  fonte.setPointSize(tamanhoFonte);
  janela->lblMensagem->setFont(fonte);
  janela->lblMensagem->setText(QString::fromStdString(texto));
  janela->lblMensagem->show();
  janela->PanelMsg->show();
  try {
    janela->ExibeDadosCodigoBarras(g_dados.codigoBarras);
  } catch (const std::exception&) {
  }
  janela->TocaSomErro();
  // The text whole: the dialog grows (or its font shrinks) to hold it.
  AjustaJanelaAoTexto(janela.get(), janela->lblMensagem);
  janela->ShowModal();
}
