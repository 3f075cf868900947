// Entry modes and scale input of the detail window: the mode radio, the weighing fields by
// mode and type, the scale connection (serial or network), scale frames and the stable-weight rule.
#include <QGridLayout>
#include <chrono>
#include <memory>
#include <thread>

#include "base/FalhaBanco.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "devices/ClientSocket.h"
#include "devices/ComPort.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_RotinaBalanca.h"
#include "peripherals/U_SelecionarBalanca.h"
#include "reception/U_LeituraFixaBalanca.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

const char* const kAguardandoPesagem = "Aguardando Pesagem...";

// How each entry mode sets up the weighing fields (index order of the radio).
enum class PainelProduto { Transferencia, Habilitado, Inalterado };
struct TRegraFormaEntrada {
  char forma;
  bool leitor;          // the barcode reader is resumed and the weighing group hidden
  bool pesoAutomatico;  // cbPesoAutomatico enabled
  bool gancheira;       // cbGancheira enabled (SpinGancheira as it is ticked)
  bool pesoEditavel;    // edPeso typed by the operator
  bool limpaProduto;    // edProduto cleared
  bool importacao;      // the storage-return import panel shown
  PainelProduto painel;
  bool taraOculta;   // tare hidden and cleared
  bool caixaOculta;  // box number hidden
};
const TRegraFormaEntrada kRegras[] = {
    // forma leitor auto   ganch  edita  limpa  import painel                       tara   caixa
    {'L', true, false, false, false, false, false, PainelProduto::Transferencia, false, false},
    {'B', false, true, true, false, false, false, PainelProduto::Habilitado, false, false},
    {'M', false, false, true, true, false, false, PainelProduto::Habilitado, true, false},
    {'P', false, false, true, false, true, false, PainelProduto::Habilitado, false, true},
    {'A', true, false, false, false, false, true, PainelProduto::Inalterado, false, false},
};
const TRegraFormaEntrada* RegraDaForma(char forma) {
  for (const auto& r : kRegras)
    if (r.forma == forma) return &r;
  return nullptr;
}

// Background colours of the weighing edits.
enum class CorCampo { Janela, Menu, Info, FaceBotao };
void Pinta(QWidget* w, CorCampo c) {
  switch (c) {
    case CorCampo::Janela:
      w->setStyleSheet(QString());
      break;
    case CorCampo::Menu:
      w->setStyleSheet(QStringLiteral("background: palette(alternate-base);"));
      break;
    case CorCampo::Info:
      w->setStyleSheet(QStringLiteral("background: palette(tooltip-base);"));
      break;
    case CorCampo::FaceBotao:
      w->setStyleSheet(QStringLiteral("background: palette(button);"));
      break;
  }
  w->setProperty("cor", static_cast<int>(c));
}

// The caption above an edit of the product panel's grid (the row above it, same column).
QWidget* RotuloDe(QWidget* edit) {
  auto* grade = edit->parentWidget() ? qobject_cast<QGridLayout*>(edit->parentWidget()->layout()) : nullptr;
  if (!grade) return nullptr;
  const int i = grade->indexOf(edit);
  if (i < 0) return nullptr;
  int linha = 0, coluna = 0, linhas = 0, colunas = 0;
  grade->getItemPosition(i, &linha, &coluna, &linhas, &colunas);
  QLayoutItem* acima = linha > 0 ? grade->itemAtPosition(linha - 1, coluna) : nullptr;
  return acima && qobject_cast<QLabel*>(acima->widget()) ? acima->widget() : nullptr;
}

// A control shown or hidden, an edit with its caption.
void Mostra(QWidget* controle, bool visivel) {
  controle->setVisible(visivel);
  if (!qobject_cast<QLineEdit*>(controle)) return;
  if (QWidget* r = RotuloDe(controle)) r->setVisible(visivel);
}

std::string CaractereDe(int codigo) {
  return codigo == 0 ? std::string() : QString(QChar(static_cast<char16_t>(codigo))).toStdString();
}

}  // namespace

// Marks the scale's read handler as on the stack: nothing modal runs inside it (a confirm and its
// messages are deferred to the event loop), so that no nested loop can close the device under it.
struct TF_Recepcao_Produto_Detalhe::TNaLeituraBalanca {
  explicit TNaLeituraBalanca(TF_Recepcao_Produto_Detalhe& w) : w_(w) { ++w_.naLeituraBalanca_; }
  ~TNaLeituraBalanca() { --w_.naLeituraBalanca_; }
  TNaLeituraBalanca(const TNaLeituraBalanca&) = delete;
  TNaLeituraBalanca& operator=(const TNaLeituraBalanca&) = delete;
  TF_Recepcao_Produto_Detalhe& w_;
};

// Holds the weighing as running; frames and confirms that come meanwhile are dropped.
struct TF_Recepcao_Produto_Detalhe::TNivelPesagem {
  explicit TNivelPesagem(TF_Recepcao_Produto_Detalhe& w) : w_(w) { ++w_.nivelPesagem_; }
  ~TNivelPesagem() { --w_.nivelPesagem_; }
  TNivelPesagem(const TNivelPesagem&) = delete;
  TNivelPesagem& operator=(const TNivelPesagem&) = delete;
  TF_Recepcao_Produto_Detalhe& w_;
};

void TF_Recepcao_Produto_Detalhe::SetLedProduto(bool on) {
  LedProduto->setProperty("aceso", on);
  LedProduto->setStyleSheet(on ? QStringLiteral("background: #00c000; border-radius: 8px;")
                               : QStringLiteral("background: #404040; border-radius: 8px;"));
}

bool TF_Recepcao_Produto_Detalhe::LedProdutoLigado() const {
  return LedProduto->property("aceso").toBool();
}

// ---------------------------------------------------------------------------------------------
// Wiring.

void TF_Recepcao_Produto_Detalhe::ConectaBalanca() {
  ComDataPacketBalanca.OnPacket = [this](const std::string& s) { ComDataPacketBalancaPacket(s); };
  ssClientBalanca.OnRead = [this](devices::TClientSocket&) { ssClientBalancaRead(); };
  ssClientBalanca.OnError = [this](devices::TClientSocket&, int& code) { ssClientBalancaError(code); };
  // A scale that goes away leaves no live reading behind, and is looked for again.
  ssClientBalanca.OnDisconnect = [this](devices::TClientSocket&) { BalancaPerdida(); };
  for (QLineEdit* e : {edPeso, edPecas}) {
    forms::Events(e).OnEnter = [this] { edPesoEnter(); };
    forms::Events(e).OnExit = [this] { edPesoExit(); };
    forms::Connect(e, &QLineEdit::textChanged, this, [this] { edPesoChange(); });
  }
  forms::Events(edPeso).OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) { edPesoKeyDown(key, m); };
  for (QRadioButton* r : rgFormaEntradaItens) forms::Events(r).OnExit = [this] { rgFormaEntradaExit(); };
  forms::Connect(cbGancheira, &QCheckBox::clicked, this, [this] { cbGancheiraClick(); });
  forms::Connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  auto acao = [this](const char* nome, const char* texto, Qt::Key tecla,
                     void (TF_Recepcao_Produto_Detalhe::*fn)()) {
    auto* a = new QAction(QString::fromUtf8(texto), this);
    a->setObjectName(QString::fromUtf8(nome));
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    forms::Connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    return a;
  };
  Produto1 = acao("Produto1", "Produto", Qt::Key_F2, &TF_Recepcao_Produto_Detalhe::Produto1Click);
  Peso1 = acao("Peso1", "Peso", Qt::Key_F6, &TF_Recepcao_Produto_Detalhe::Peso1Click);
  Confirma1 = acao("Confirma1", "Confirma", Qt::Key_F5, &TF_Recepcao_Produto_Detalhe::Confirma1Click);
  // The window's pop-up menu: the toolbar's buttons, then the three keys above.
  struct ItemMenu {
    const char* nome;
    const char* texto;
    QToolButton* botao;
  };
  for (const ItemMenu& i :
       {ItemMenu{"Detalhes1", "Detalhes", b_Detalhe}, ItemMenu{"Balanca1", "Balança", SpeedButton2},
        ItemMenu{"Scanner1", "Scanner", SpeedButton3}, ItemMenu{"Estornar1", "Estornar", btnEstornar}}) {
    auto* a = new QAction(QString::fromUtf8(i.texto), this);
    a->setObjectName(QString::fromUtf8(i.nome));
    forms::Connect(a, &QAction::triggered, this, [b = i.botao] {
      if (b->isEnabled()) b->click();
    });
    insertAction(Produto1, a);
  }
  setContextMenuPolicy(Qt::ActionsContextMenu);
  tmrAguardaPesagem_ = new QTimer(this);
  tmrAguardaPesagem_->setSingleShot(true);
  tmrAguardaPesagem_->setInterval(kEsperaPesagemMs);
  forms::Connect(tmrAguardaPesagem_, &QTimer::timeout, this, [this] {
    lblPeso->setText(QString::fromUtf8(kAguardandoPesagem));
    B_Pesagem->setEnabled(true);
  });
  relogioBalanca_.start();
  tmrVigiaBalanca_ = new QTimer(this);
  tmrVigiaBalanca_->setSingleShot(true);
  forms::Connect(tmrVigiaBalanca_, &QTimer::timeout, this, [this] { BalancaPerdida(); });
  tmrBalancaVazia_ = new QTimer(this);
  tmrBalancaVazia_->setInterval(kPedidoBalancaVaziaMs);
  forms::Connect(tmrBalancaVazia_, &QTimer::timeout, this, [this] { PedeBalancaVazia(); });
  tmrReconectaBalanca_ = new QTimer(this);
  tmrReconectaBalanca_->setInterval(kReconexaoBalancaMs);
  forms::Connect(tmrReconectaBalanca_, &QTimer::timeout, this, [this] { ReconectaBalanca(); });
}

// ---------------------------------------------------------------------------------------------
// Small helpers.

double TF_Recepcao_Produto_Detalhe::PesoDigitado() const {
  return recepcao::NumeroDoEdit(edPeso);
}
void TF_Recepcao_Produto_Detalhe::SetPesoDigitado(double peso) {
  edPeso->setText(QString::fromStdString(forms::FormatFloat("0.000", peso)));
}
bool TF_Recepcao_Produto_Detalhe::ProdutoInformado() const {
  return recepcao::NumeroDoEdit(edProduto) > 0;
}
double TF_Recepcao_Produto_Detalhe::TaraInformada() const {
  return recepcao::NumeroDoEdit(edtTara);
}
// The weight field holds the keyboard: a dialog over the window (the reversal) takes it, and the
// scale weighs nothing behind it.
bool TF_Recepcao_Produto_Detalhe::PesoTemFoco() const {
  return recepcao::CampoComFoco(edPeso, ActiveControl() == edPeso);
}

int TF_Recepcao_Produto_Detalhe::AssentadasNaJanela() const {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  // The weight-request protocol's scale answers each request with one settled weight.
  if (p.protocoloBalancaPrix == 1) return 0;
  const int n = recepcao::TEstadoBalanca::AssentadasParaPeso(p.QuantidadeVerificacaoPeso);
  // Stability by repeated readings: the generic routine counted the station's readings already.
  if (p.TipoRotinaBalanca == "G" && p.UtilizaEstabilizacaoBalanca == 0)
    return std::max(0, n - p.QuantidadeVerificacaoPeso);
  return n;
}

void TF_Recepcao_Produto_Detalhe::SemPesoAConfirmar() {
  SetLedProduto(false);
  // With the weight-request protocol the button asks the scale for the weight.
  if (parametroPeriferico.protocoloBalancaPrix != 1) B_Pesagem->setEnabled(false);
}

// The notice to take the load off: the window waits for an empty scale and has recorded nothing
// from the settled load on it (its start, a refused weighing), on a road the scale weighs.
void TF_Recepcao_Produto_Detalhe::MostraRetireCaixa() {
  const char forma = FormaEntrada();
  const bool balanca = forma == 'B' || (forma == 'L' && pnlProduto->isVisibleTo(this));
  const bool mostra = balanca && GroupBoxPesagem->isVisibleTo(this) && EstadoBalanca.RetireCaixa();
  if (mostra) pnlPesagemConfirmada->setVisible(false);
  if (lblRetireCaixa->isHidden() == mostra) lblRetireCaixa->setVisible(mostra);
}
bool TF_Recepcao_Produto_Detalhe::AguardandoPesagem() const {
  return tmrAguardaPesagem_ && tmrAguardaPesagem_->isActive();
}
bool TF_Recepcao_Produto_Detalhe::PesagemEmCurso() const {
  return nivelPesagem_ > 0 || confirmacaoAgendada_ || AguardandoPesagem();
}

void TF_Recepcao_Produto_Detalhe::FocaPeso() {
  if (!forms::CanFocus(edPeso)) return;
  SetActiveControl(edPeso);
  edPeso->selectAll();
}

void TF_Recepcao_Produto_Detalhe::CorPeso(int r, int g, int b) {
  lblPeso->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);").arg(r).arg(g).arg(b));
}

double TF_Recepcao_Produto_Detalhe::PesoFaixaPeso(double tara) const {
  if (FormaEntrada() == 'M') return PesoDigitado();
  return vPesoBrutoBalanca - tara;
}

bool TF_Recepcao_Produto_Detalhe::TestaReal(const std::string& Texto) {
  return TestaRealTexto(Texto);
}

std::string TF_Recepcao_Produto_Detalhe::RetornaValor(const std::string& Inicio, const std::string& Fim,
                                                      const std::string& Texto) {
  return RetornaValorQuadro(Inicio, Fim, Texto);
}

// ---------------------------------------------------------------------------------------------
// Entry modes.

void TF_Recepcao_Produto_Detalhe::rgFormaEntradaSeleciona(char codigo) {
  if (!lista_.MainTable.Active()) return;
  if (!rgFormaEntradaClick()) return;
  if (Campo("Forma Entrada").AsString() == std::string(1, codigo)) return;
  PoeEmEdicao();
  Campo("Forma Entrada").SetAsString(std::string(1, codigo));
  rgFormaEntradaPropertiesChange();
}

bool TF_Recepcao_Produto_Detalhe::rgFormaEntradaClick() {
  pnlContador->setVisible(FormaEntrada() == 'L');
  bool aceito = true;
  if (Versao() == 2) {
    const std::string anterior = forms::UpperCase(Campo("Forma Entrada").AsString());
    if (FormaEntrada() == 'M') {
      forms::MessageDlg("Operação não permitida para a Versão 2 de Controle de Estoque!", forms::mtError,
                        {forms::mbOK});
      const auto& formas = recepcao::FormasEntrada();
      for (size_t i = 0; i < formas.size(); ++i)
        rgFormaEntradaItens[i]->setChecked(!anterior.empty() && formas[i].codigo == anterior[0]);
      if (!anterior.empty() && Campo("Forma Entrada").AsString() != anterior) {
        PoeEmEdicao();
        Campo("Forma Entrada").SetAsString(anterior);
      }
      pnlContador->setVisible(FormaEntrada() == 'L');
      const int i = FormaEntradaIndice();
      if (i >= 0 && forms::CanFocus(rgFormaEntradaItens[static_cast<size_t>(i)]))
        SetActiveControl(rgFormaEntradaItens[static_cast<size_t>(i)]);
      aceito = false;
    }
  }
  if (parametroPeriferico.protocoloBalancaPrix == 1) lblPeso->setText(QString::fromUtf8(kAguardandoPesagem));
  return aceito;
}

void TF_Recepcao_Produto_Detalhe::rgFormaEntradaPropertiesChange() {
  ConfiguraFormaEntrada();
  VerificaObrigaNumeroCaixa();
}

void TF_Recepcao_Produto_Detalhe::rgFormaEntradaExit() {
  VerificaObrigaNumeroCaixa();
}

void TF_Recepcao_Produto_Detalhe::ConfiguraFormaEntrada() {
  if (!ativo) return;
  const char forma = FormaEntrada();
  const TRegraFormaEntrada* regra = RegraDaForma(forma);
  // 1-2
  SetLedProduto(false);
  B_Pesagem->setEnabled(false);
  pnlImportacaoProdutosArmazenagem->setVisible(false);
  cbPesoAutomatico->setEnabled(regra && regra->pesoAutomatico);
  codigoPesagemAntigo = 0;
  pnlTopoCodBar->setVisible(forma == 'L' && parametroPeriferico.TipoLeitor == "L");
  if (regra) {
    // 3
    if (!regra->pesoAutomatico) cbPesoAutomatico->setChecked(false);
    vLoginManual = forma == 'M' && vLoginManual;
    if (regra->leitor) {
      if (recepcao::RegrasTipo(Tipo()).confirmaPesoPorParametro &&
          ParametroLista("CONFIRMAR_PESO_TRANSFERENCIA") == 1) {
        GroupBoxPesagem->setVisible(true);
        GroupBoxPesagem->setEnabled(false);
        cbPesoAutomatico->setEnabled(true);
        pnlProduto->setEnabled(false);
      } else {
        GroupBoxPesagem->setVisible(false);
      }
      SpinGancheira->setValue(1);
      SpinGancheira->setEnabled(false);
      cbGancheira->setChecked(false);
      cbGancheira->setEnabled(false);
      RetomaLeitor();
      HabilitaCamposPesagem();
      FocaCodigoBarras();
      if (regra->importacao) pnlImportacaoProdutosArmazenagem->setVisible(true);
    } else {
      if (forma == 'M' && forms::CanFocus(dbRomaneio)) SetActiveControl(dbRomaneio);
      if (forma != 'M') {
        GroupBoxPesagem->setVisible(true);
        GroupBoxPesagem->setEnabled(true);
        FechaPorta(&ComPortLeitor);
      }
      if (forma == 'B') pnlProduto->setEnabled(true);
      cbGancheira->setEnabled(regra->gancheira);
      SpinGancheira->setEnabled(cbGancheira->isChecked());
      forms::SetReadOnly(edPeso, !regra->pesoEditavel);
      SetPesoDigitado(0);
      if (regra->limpaProduto) edProduto->clear();
      if (forma == 'B' && parametroPeriferico.protocoloBalancaPrix == 1) {
        AtivaPesagem();
        lblPeso->setText(QString::fromUtf8(kAguardandoPesagem));
      }
      HabilitaCamposPesagem();
      if (forma == 'M' && recepcao::CampoVazio(Campo("Data Encerramento")) && !vLoginManual) {
        bool cancelado = false;
        // The release that opened this reception for change was given with the right already.
        bool liberado = lista_.vLoginConectou;
        if (!liberado) {
          // Any user with the right releases, with that user's password; the release serves this
          // one change.
          TF_Login login(this, &lista_);
          login.Direito = kDireitoPesoManual;
          login.ShowModal();
          cancelado = login.MrResult == 2;
          liberado = login.MrResult == 6;
          lista_.vLoginConectou = false;
        }
        if (liberado) {
          vLoginManual = true;
          if (!inicializando) {
            GroupBoxPesagem->setVisible(true);
            GroupBoxPesagem->setEnabled(true);
            FechaPorta(&ComPortLeitor);
            forms::SetReadOnly(edPeso, false);
            SetPesoDigitado(0);
          }
        } else {
          if (!cancelado)
            forms::MessageDlg("Usuário sem permissão para esta Operação! ", forms::mtError, {forms::mbOK});
          SetFormaEntradaIndice(0);
          ConfiguraFormaEntrada();
          GroupBoxProdutos->setVisible(true);
          return;
        }
      }
    }
  }
  // 4
  cbPaletizar->setVisible(true);
}

void TF_Recepcao_Produto_Detalhe::HabilitaCamposPesagem() {
  const char forma = FormaEntrada();
  const recepcao::TipoRecepcao& T = recepcao::RegrasTipo(Tipo());
  // The full layout first: every weighing field shown (the dates and the batch number as the
  // company uses them), the group and family captions below.
  for (QWidget* w :
       {static_cast<QWidget*>(edtTara), static_cast<QWidget*>(edPecas), static_cast<QWidget*>(edtNumeroCaixa),
        static_cast<QWidget*>(btnNumeroCaixa), static_cast<QWidget*>(edProduto),
        static_cast<QWidget*>(B_Produto), static_cast<QWidget*>(edPeso), static_cast<QWidget*>(lblGrupo),
        static_cast<QWidget*>(lblFamilia)})
    Mostra(w, true);
  const std::tuple<QLabel*, QLineEdit*, const char*> datas[] = {
      {lblDataAbate, cxDataAbate, "UTILIZA_DATA_ABATE_RECEPCAO"},
      {lblDataValidade, cxDataValidade, "UTILIZA_DATA_VALIDADE_RECEPCAO"},
      {lblNumeroLote, EdtNumeroLote, "UTILIZA_NUMERO_LOTE_RECEPCAO"},
  };
  for (const auto& [rotulo, e, parametro] : datas) {
    const bool visivel = ParametroLista(parametro) == 1;
    rotulo->setVisible(visivel);
    e->setVisible(visivel);
  }
  vNovoProdMaterial = 0;

  const TRegraFormaEntrada* regra = RegraDaForma(forma);
  auto campos = [&](bool habilitado, CorCampo corChave, CorCampo corPeso) {
    forms::SetControlsEnabled({edtNumeroCaixa, btnNumeroCaixa, edProduto, B_Produto, edtTara, edPecas},
                              habilitado);
    for (QWidget* w : {static_cast<QWidget*>(edtNumeroCaixa), static_cast<QWidget*>(edProduto),
                       static_cast<QWidget*>(edtTara)})
      Pinta(w, corChave);
    Pinta(edPecas, habilitado ? CorCampo::Info : corChave);
    Pinta(edPeso, corPeso);
  };
  auto ocultaTara = [&] {
    Mostra(edtTara, false);
    edtTara->clear();
  };
  auto ocultaCaixa = [&] {
    for (QWidget* w : {static_cast<QWidget*>(edtNumeroCaixa), static_cast<QWidget*>(btnNumeroCaixa)})
      Mostra(w, false);
  };
  if (regra) {
    switch (regra->painel) {
      case PainelProduto::Transferencia:
        if (T.confirmaPesoPorParametro && ParametroLista("CONFIRMAR_PESO_TRANSFERENCIA") == 1) {
          pnlProduto->setVisible(true);
          pnlProduto->setEnabled(true);
          campos(false, CorCampo::Menu, CorCampo::Info);
        } else {
          pnlProduto->setVisible(false);
        }
        pnlMaterial->setVisible(false);
        break;
      case PainelProduto::Habilitado:
        pnlProduto->setVisible(true);
        pnlProduto->setEnabled(true);
        pnlMaterial->setVisible(false);
        campos(true, CorCampo::Janela, CorCampo::Info);
        break;
      case PainelProduto::Inalterado:
        break;
    }
    if (regra->taraOculta) ocultaTara();
    if (regra->caixaOculta) ocultaCaixa();
    if (forma == 'B') {
      if (forms::UpperCase(forms::Trim(v_tara_recepcao)) == "B") ocultaTara();
      if (T.caixaOcultaNaBalanca && TipoDocumento() != 'R') ocultaCaixa();
      if (parametroPeriferico.protocoloBalancaPrix == 1 && ProdutoInformado()) B_Pesagem->setEnabled(true);
    }
  }
  // Every mode.
  if (T.rastreado) {
    ocultaCaixa();
    for (QWidget* w : {static_cast<QWidget*>(lblGrupo), static_cast<QWidget*>(lblFamilia),
                       static_cast<QWidget*>(lblDataAbate), static_cast<QWidget*>(cxDataAbate),
                       static_cast<QWidget*>(lblDataValidade), static_cast<QWidget*>(cxDataValidade),
                       static_cast<QWidget*>(lblNumeroLote), static_cast<QWidget*>(EdtNumeroLote)})
      w->setVisible(false);
    for (QLineEdit* e : {cxDataAbate, cxDataValidade, EdtNumeroLote}) e->clear();
    GroupBoxProdutos->setVisible(true);
  }
  if (lista_.MainTable.Active() && CategoriaPorFaixaPeso(Campo("CODIGO_CATEGORIA").AsFloat())) {
    // The product comes from the weight: the lock the category put on its edit and lookup
    // button stays whatever the mode enabled above.
    forms::SetControlsEnabled({edProduto, B_Produto}, false);
    Pinta(edProduto, CorCampo::FaceBotao);
  }
}

void TF_Recepcao_Produto_Detalhe::VerificaObrigaNumeroCaixa() {
  bool habilita = true;
  if (FormaEntrada() == 'M') {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT NVL(obriga_numero_caixa_recepcao, 0) obriga FROM veska_rh.funcionario WHERE username = USER");
    q.Open();
    habilita = q.IsEmpty() || q.FieldByName("obriga").AsInteger() == 0;
  }
  forms::SetControlsEnabled({edPecas, edPeso}, habilita);
}

bool TF_Recepcao_Produto_Detalhe::CategoriaPorFaixaPeso(double categoria) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT NVL(classificar_por_faixa_peso, 0) faixa FROM veska_ven.categoria_recepcao_produto "
      "WHERE codigo_categoria = :codigo_categoria");
  q.ParamByName("codigo_categoria").SetAsFloat(categoria);
  q.Open();
  return !q.IsEmpty() && q.FieldByName("faixa").AsInteger() == 1;
}

void TF_Recepcao_Produto_Detalhe::cbGancheiraClick() {
  SpinGancheira->setEnabled(cbGancheira->isChecked());
}

void TF_Recepcao_Produto_Detalhe::SpeedButton2Click() {
  auto seletor = std::make_unique<TF_SelecionarBalanca>(this);
  seletor->setarParametros(lista_.Empresa(), NomeTerminal(),
                           static_cast<int>(parametroPeriferico.id_parametro_balanca_item.AsInteger()));
  seletor->ShowModal();
  if (seletor->balancaSelecionada()) {
    forms::MessageDlg("Aplicando configurações! ", forms::mtInformation, {forms::mbOK});
    Close();
  }
}

// ---------------------------------------------------------------------------------------------
// Scale set-up.

void TF_Recepcao_Produto_Detalhe::ConfiguraSeparadorBalanca() {
  ComDataPacketBalanca.StartString = CaractereDe(parametroPeriferico.CaracterInicio);
  ComDataPacketBalanca.StopString = CaractereDe(parametroPeriferico.CaracterFim);
}

void TF_Recepcao_Produto_Detalhe::ConfiguraBalanca() {
  if (parametroPeriferico.balancaComunicacao == "S") {
    FechaPorta(&ssClientBalanca);
    ConfiguraPortaBalanca(&ComPortBalanca, parametroPeriferico);
    DetectaPortaBalanca(parametroPeriferico, ComPortBalanca);
  } else if (parametroPeriferico.balancaComunicacao == "I") {
    AtivaPesagem();
  }
  ConfiguraSeparadorBalanca();
}

void TF_Recepcao_Produto_Detalhe::ConfiguraLeitor() {
  pnlTopoCodBar->setVisible(FormaEntrada() == 'L' && parametroPeriferico.TipoLeitor == "L");
  if (parametroPeriferico.TipoLeitor == "S")
    ConfiguraPortaLeitor(&ComPortLeitor, &ComDataPacket1, parametroPeriferico);
}

void TF_Recepcao_Produto_Detalhe::ConfiguraObjetoBalanca() {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  TBalanca& b = *objBalanca;
  b.PosicaoCaracterEstabilizacao = static_cast<int16_t>(p.PosicoesInicioEstab);
  b.CaracterPesoEstavel = p.CaracterEstab;
  b.PosicaoInicioPeso = static_cast<int16_t>(p.PosicoesInicioPeso);
  b.TamanhoPeso = static_cast<int16_t>(p.TamanhoString);
  b.CasasDecimaisPeso = static_cast<int16_t>(p.NumeroDecimais);
  b.UtilizaEstabilizacaoBalanca = static_cast<int16_t>(p.UtilizaEstabilizacaoBalanca);
  b.QuantidadeVerificacoesPeso = static_cast<int16_t>(p.QuantidadeVerificacaoPeso);
  b.UtilizaProtocoloPrt1 = p.protocoloBalancaPrix == 1;
  b.CaracterInicioString = p.CaracterInicio;
  b.TamanhoBuffer = static_cast<int16_t>(p.TamanhoBuffer);
  if (p.protocoloBalancaPrix == 1 && ProdutoInformado()) {
    lblPeso->setText(QString::fromUtf8(kAguardandoPesagem));
    B_Pesagem->setEnabled(true);
  } else {
    lblPeso->setText(QStringLiteral("0.00"));
  }
}

void TF_Recepcao_Produto_Detalhe::AtivaPesagem() {
  try {
    AtivaPortaBalanca(true);
    if (parametroPeriferico.protocoloBalancaPrix == 1 && ProdutoInformado()) {
      cbPesoAutomatico->setChecked(false);
      cbPesoAutomatico->setEnabled(false);
      SetLedProduto(ComPortBalanca.Connected() || ssClientBalanca.Active());
      if (!pnlProduto->isHidden()) B_Pesagem->setEnabled(true);
    }
    // Only a typed weight is the operator's to arm; with the scale its own empty readings do (a
    // held transfer box included).
    if (!cbPesoAutomatico->isChecked() && (FormaEntrada() == 'M' || FormaEntrada() == 'P'))
      EstadoBalanca.Digitada();
    pesagemAtiva = true;
    // The request protocol's first weighing waits for the scale to show itself empty: it is asked
    // from now on.
    if (parametroPeriferico.protocoloBalancaPrix == 1 && !EstadoBalanca.NovaPesagem &&
        ComPortBalanca.Connected())
      tmrBalancaVazia_->start();
  } catch (...) {
    pesagemAtiva = false;
    throw;
  }
}

void TF_Recepcao_Produto_Detalhe::AtivaPortaBalanca(bool activate) {
  if (FormaEntrada() != 'B' && vconfirmou_peso_transferencia) return;
  if (activate) {
    if (parametroPeriferico.balancaComunicacao == "S") {
      FechaPorta(&ssClientBalanca);
      try {
        if (!ComPortBalanca.Connected()) ComPortBalanca.Open();
        ComPortBalanca.ClearBuffer(true, true);
      } catch (const forms::EAbort&) {
        throw;
      } catch (const std::exception&) {
        throw forms::Exception("Não foi possível abrir a porta de comunicação: " + ComPortBalanca.Port());
      }
    } else if (parametroPeriferico.balancaComunicacao == "I") {
      FechaPorta(&ComPortBalanca);
      if (ssClientBalanca.Host != parametroPeriferico.balancaIP ||
          ssClientBalanca.Port != parametroPeriferico.balancaIpPorta || !ssClientBalanca.Active()) {
        try {
          ssClientBalanca.Close();
        } catch (...) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ConectaBalancaRede();
      }
    }
  }
  AtualizaStatusBalanca();
}

void TF_Recepcao_Produto_Detalhe::ConectaBalancaRede() {
  try {
    ssClientBalanca.Host = parametroPeriferico.balancaIP;
    ssClientBalanca.Port = parametroPeriferico.balancaIpPorta;
    ssClientBalanca.Open();
  } catch (...) {
  }
  // Until its first frame the scale has shown nothing live: a connection that never sends is
  // looked for again like a lost one.
  if (parametroPeriferico.protocoloBalancaPrix != 1)
    tmrVigiaBalanca_->start(static_cast<int>(VigiaBalanca.PrazoMs()));
}

// Active while its port is open and, for a scale that streams, its frames come.
void TF_Recepcao_Produto_Detalhe::AtualizaStatusBalanca() {
  if (pnlProduto->isHidden()) return;
  const bool aberta = ComPortBalanca.Connected() || ssClientBalanca.Active();
  const bool viva = parametroPeriferico.protocoloBalancaPrix == 1 || VigiaBalanca.Viva();
  LedProduto->setToolTip(aberta && viva ? QStringLiteral("Balança Ativada.")
                                        : QStringLiteral("Balança Desativada."));
}

void TF_Recepcao_Produto_Detalhe::FechaPortaBalanca() {
  pesagemAtiva = false;
  try {
    if (parametroPeriferico.balancaComunicacao == "I") {
      try {
        ssClientBalanca.Close();
      } catch (...) {
      }
    } else {
      FechaPorta(&ComPortBalanca);
    }
  } catch (...) {
    pesagemAtiva = true;
    throw;
  }
  if (tmrAguardaPesagem_) tmrAguardaPesagem_->stop();
  tmrVigiaBalanca_->stop();
  tmrReconectaBalanca_->stop();
  VigiaBalanca.Perdida();
}

// A frame of a scale that streams: it is live until its next frame is overdue.
void TF_Recepcao_Produto_Detalhe::QuadroChegou() {
  tmrReconectaBalanca_->stop();
  if (parametroPeriferico.protocoloBalancaPrix == 1) return;
  const bool estava = VigiaBalanca.Viva();
  tmrVigiaBalanca_->start(static_cast<int>(VigiaBalanca.Chegou(relogioBalanca_.elapsed())));
  if (!estava) AtualizaStatusBalanca();
}

// The scale's frames stopped (or its connection went): its last reading stays on the display as
// an unstable one, nothing can confirm it, and a network scale is connected again.
void TF_Recepcao_Produto_Detalhe::BalancaPerdida() {
  tmrVigiaBalanca_->stop();
  VigiaBalanca.Perdida();
  // Only a load that settles once frames come again is weighed.
  EstadoBalanca.EsperaNovaLeitura();
  if (FormaEntrada() == 'B' || !vconfirmou_peso_transferencia) {
    CorPeso(255, 51, 51);
    SetLedProduto(false);
    if (parametroPeriferico.protocoloBalancaPrix != 1) B_Pesagem->setEnabled(false);
  }
  AtualizaStatusBalanca();
  // A network scale is connected again, a serial one (an adapter unplugged and plugged again)
  // opened again, until its frames come back.
  const std::string& via = parametroPeriferico.balancaComunicacao;
  if ((via == "I" || via == "S") && pesagemAtiva && parametroPeriferico.protocoloBalancaPrix != 1 &&
      !tmrReconectaBalanca_->isActive())
    tmrReconectaBalanca_->start();
}

void TF_Recepcao_Produto_Detalhe::ReconectaBalanca() {
  const bool usaBalanca = FormaEntrada() == 'B' || !vconfirmou_peso_transferencia;
  const std::string& via = parametroPeriferico.balancaComunicacao;
  if (!isVisible() || !pesagemAtiva || !usaBalanca || (via != "I" && via != "S")) {
    tmrReconectaBalanca_->stop();
    return;
  }
  if (VigiaBalanca.Viva()) {
    tmrReconectaBalanca_->stop();
    return;
  }
  if (via == "S") {
    // The port is opened again on the device its name maps to now: a serial adapter that went
    // away comes back under the same name.
    ComPortBalanca.Close();
    try {
      ComPortBalanca.Open();
      ComPortBalanca.ClearBuffer(true, true);
    } catch (...) {
    }
    tmrVigiaBalanca_->start(static_cast<int>(VigiaBalanca.PrazoMs()));
    AtualizaStatusBalanca();
    return;
  }
  // A connection that sends nothing (the scale switched off without closing it) is given up too.
  try {
    ssClientBalanca.Close();
  } catch (...) {
  }
  ConectaBalancaRede();
  AtualizaStatusBalanca();
}

// ---------------------------------------------------------------------------------------------
// Frames.

void TF_Recepcao_Produto_Detalhe::ComDataPacketBalancaPacket(const std::string& Str) {
  // With no transfer box held the scale weighs nothing, but it is still watched for being
  // emptied: the next box read is weighed only after the last one left.
  if (FormaEntrada() != 'B' && vconfirmou_peso_transferencia) return RegistraQuadro(Str);
  QuadroChegou();
  const bool resposta = pedidoOperador_;
  // The answers to the request protocol's own asks for an empty scale only say whether the last
  // box left.
  if (parametroPeriferico.protocoloBalancaPrix == 1 && !resposta) return RegistraQuadro(Str);
  // A frame that comes while a weighing runs (its messages are up, or the request protocol's
  // wait) weighs nothing: a stale frame must not weigh again. It still shows whether the weighed
  // box left the scale.
  if (PesagemEmCurso()) return RegistraQuadroNaPesagem(Str);
  leituraNaPesagem_.Esquece();
  pedidoOperador_ = false;
  {
    TNaLeituraBalanca naLeitura(*this);
    TNivelPesagem emCurso(*this);
    if (parametroPeriferico.TipoRotinaBalanca == "G")
      LeituraGenerica(Str);
    else
      LeituraFixa(Str);
    forms::Application::ProcessMessages();
  }
  // The answer weighs from the event loop, once this handler has returned.
  if (parametroPeriferico.protocoloBalancaPrix == 1) AgendaConfirmacao(&ComDataPacketBalanca);
}

// The confirm a frame asked for runs from the event loop: its messages and modal loops never run
// inside the device's read handler. Frames that come before it runs are dropped (the weighing is
// under way); when it runs, the weighing must still be confirmable.
void TF_Recepcao_Produto_Detalhe::AgendaConfirmacao(QObject* sender) {
  if (confirmacaoAgendada_) return;
  confirmacaoAgendada_ = true;
  remetenteAgendado_ = sender;
  PostaConfirmacao();
}

void TF_Recepcao_Produto_Detalhe::PostaConfirmacao() {
  QTimer::singleShot(0, this, [this] { forms::RunGuarded([this] { ConfirmacaoAgendada(); }); });
}

void TF_Recepcao_Produto_Detalhe::ConfirmacaoAgendada() {
  if (!confirmacaoAgendada_) return;
  // Events processed inside the handler itself: the confirm waits for it to return.
  if (naLeituraBalanca_ > 0) return PostaConfirmacao();
  confirmacaoAgendada_ = false;
  QObject* sender = remetenteAgendado_;
  remetenteAgendado_ = nullptr;
  if (!isVisible() || nivelPesagem_ > 0) return;
  if (sender != &ComDataPacketBalanca &&
      (pnlProduto->isHidden() || !B_Pesagem->isEnabled() || !EstadoBalanca.Liberada()))
    return;
  TNivelPesagem emCurso(*this);
  ConfirmaPesagem(sender);
}

// A message a frame raised, shown from the event loop once the read handler has returned.
void TF_Recepcao_Produto_Detalhe::MensagemDaLeitura(const std::string& texto) {
  if (naLeituraBalanca_ == 0) {
    forms::MessageDlg(texto, forms::mtError, {forms::mbOK});
    return;
  }
  QTimer::singleShot(0, this, [texto] {
    forms::RunGuarded([&] { forms::MessageDlg(texto, forms::mtError, {forms::mbOK}); });
  });
}

// One frame read only for the scale's state (whether it was emptied), the window left as it is.
void TF_Recepcao_Produto_Detalhe::RegistraQuadro(const std::string& Str) {
  leituraNaPesagem_.Esquece();
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  if (p.TipoRotinaBalanca == "G") {
    objBalanca->processarString(Str);
    if (objBalanca->StringProcessada)
      EstadoBalanca.Registra(objBalanca->Peso(), objBalanca->PesoEstavel(), peso_minimo,
                             p.QuantidadeVerificacaoPeso);
    MostraRetireCaixa();
    return;
  }
  if (p.Balanca.empty()) return;
  const TLeituraFixaQuadro l = LeituraFixaQuadro(ModeloFixo(), Str);
  if (l.Valido && l.Legivel)
    EstadoBalanca.Registra(l.Leitura, EstavelFixo(l), peso_minimo, p.QuantidadeVerificacaoPeso);
  MostraRetireCaixa();
}

void TF_Recepcao_Produto_Detalhe::RegistraQuadroNaPesagem(const std::string& Str) {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  if (p.TipoRotinaBalanca == "G") {
    if (objBalanca)
      leituraNaPesagem_.Le(EstadoBalanca, *objBalanca, Str, peso_minimo, p.QuantidadeVerificacaoPeso);
    return;
  }
  if (p.Balanca.empty()) return;
  const TLeituraFixaQuadro l = LeituraFixaQuadro(ModeloFixo(), Str);
  if (l.Valido && l.Legivel)
    EstadoBalanca.RegistraNaPesagem(l.Leitura, EstavelFixo(l), peso_minimo, p.QuantidadeVerificacaoPeso);
}

TModeloBalancaFixa TF_Recepcao_Produto_Detalhe::ModeloFixo() const {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  TModeloBalancaFixa modelo;
  modelo.Balanca = forms::UpperCase(p.Balanca);
  modelo.CaracterInicio = p.CaracterInicio;
  modelo.CaracterFim = p.CaracterFim;
  modelo.NumeroDecimais = p.NumeroDecimais;
  modelo.PosicoesInicioEstab = p.PosicoesInicioEstab;
  modelo.PosicoesInicioPeso = p.PosicoesInicioPeso;
  modelo.TamanhoString = p.TamanhoString;
  return modelo;
}

bool TF_Recepcao_Produto_Detalhe::EstavelFixo(const TLeituraFixaQuadro& l) const {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  return l.Estabilidade == p.CaracterEstab ||
         (p.UtilizaEstabilizacaoBalanca == 0 && p.QuantidadeVerificacaoPeso > 0);
}

void TF_Recepcao_Produto_Detalhe::ConfirmaPesagem(QObject* sender) {
  if (ConfirmacaoPesagem)
    ConfirmacaoPesagem(sender);
  else
    B_PesagemClick(sender);
}

// Every whole frame of the read, in order: the scale's state counts each of them (a read may
// hold several frames).
void TF_Recepcao_Produto_Detalhe::ssClientBalancaRead() {
  if (parametroPeriferico.balancaComunicacao != "I") return;
  objBalanca->UltimaLeituraBalanca = forms::Now();
  for (std::string quadro = objBalanca->geraStringLeitura(ssClientBalanca.ReceiveText()); !quadro.empty();
       quadro = objBalanca->geraStringLeitura(std::string()))
    QuadroDaRede(quadro);
}

void TF_Recepcao_Produto_Detalhe::QuadroDaRede(const std::string& quadro) {
  if (FormaEntrada() != 'B' && vconfirmou_peso_transferencia) return RegistraQuadro(quadro);
  QuadroChegou();
  if (PesagemEmCurso()) return RegistraQuadroNaPesagem(quadro);
  leituraNaPesagem_.Esquece();
  TNaLeituraBalanca naLeitura(*this);
  TNivelPesagem emCurso(*this);
  AtualizaStatusBalanca();
  LeituraGenerica(quadro);
}

void TF_Recepcao_Produto_Detalhe::ssClientBalancaError(int& ErrorCode) {
  ErrorCode = 0;
  // The socket is closed after an error: the scale is lost until it answers again.
  BalancaPerdida();
}

void TF_Recepcao_Produto_Detalhe::LeituraFixa(const std::string& Str) {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  const bool produto = ProdutoInformado();
  const double tara = TaraInformada();
  double N = produto ? -tara : 0;
  const bool sequencia = F_Recepcao_Produto_Sequencia && F_Recepcao_Produto_Sequencia->isVisible();
  if (p.Balanca.empty()) {
    if (produto) SetPesoDigitado(N);
    return;
  }
  // The scale's state follows every readable frame, wherever the focus is: a box lifted while
  // the operator works elsewhere still empties the scale. A frame whose weight does not read is
  // no reading at all.
  const TLeituraFixaQuadro l = LeituraFixaQuadro(ModeloFixo(), Str);
  const bool legivel = l.Valido && l.Legivel;
  const bool estavel = EstavelFixo(l);
  const bool carga =
      legivel && EstadoBalanca.Registra(l.Leitura, estavel, peso_minimo, p.QuantidadeVerificacaoPeso);
  MostraRetireCaixa();
  if (!((PesoTemFoco() && produto) || sequencia)) {
    if (produto) SetPesoDigitado(N);
    return;
  }
  if (!legivel || !PesoTemFoco()) return;
  const double r = l.Leitura;
  if (carga && !cbPesoAutomatico->isChecked() && FormaEntrada() == 'B') FocaPeso();
  if (r > 0) {
    EstadoBalanca.Conta(r, estavel);
    N = r - tara;
    if (PesoTemFoco() && produto) SetPesoDigitado(N);
    if (EstadoBalanca.Assentado(r, AssentadasNaJanela())) {
      const bool led = PesoTemFoco() && produto && PesoDigitado() != 0;
      SetLedProduto(led);
      B_Pesagem->setEnabled(led);
      if (cbPesoAutomatico->isChecked() && r > peso_minimo) ConfirmaPesagemAutomatica();
    } else {
      SetLedProduto(false);
      B_Pesagem->setEnabled(false);
    }
  } else {
    if (PesoTemFoco() && produto) SetPesoDigitado(N);
    // The scale shows itself empty: nothing is left to confirm.
    SemPesoAConfirmar();
  }
}

void TF_Recepcao_Produto_Detalhe::LeituraGenerica(const std::string& Str) {
  try {
    const TParametrizacaoPeriferico& p = parametroPeriferico;
    if (p.TempoEspera > 0) std::this_thread::sleep_for(std::chrono::milliseconds(p.TempoEspera));
    objBalanca->processarString(Str);
    // A frame the routine could not read is no reading: the display and the state stay.
    if (!objBalanca->StringProcessada) return;
    const double G = objBalanca->Peso();
    // The scale's state follows every reading, wherever the focus is.
    EstadoBalanca.Registra(G, objBalanca->PesoEstavel(), peso_minimo, p.QuantidadeVerificacaoPeso);
    if (G > 0) EstadoBalanca.Conta(G, objBalanca->PesoEstavel());
    MostraRetireCaixa();
    const bool produto = ProdutoInformado();
    const double tara = TaraInformada();
    double N = produto ? G - tara : 0;
    const bool sequencia = F_Recepcao_Produto_Sequencia && F_Recepcao_Produto_Sequencia->isVisible();
    const bool categoria = lista_.MainTable.Active() && Campo("CODIGO_CATEGORIA").AsFloat() != 0;
    if (!((PesoTemFoco() && produto) || sequencia || (PesoTemFoco() && categoria))) {
      CorPeso(255, 51, 51);
      if (produto) SetPesoDigitado(N);
    } else {
      if (G > 0) N = G - tara;
      if (objBalanca->PesoEstavel()) {
        if (N >= peso_minimo) CorPeso(0, 255, 0);
        if (N > peso_minimo && !cbPesoAutomatico->isChecked() && FormaEntrada() == 'B') FocaPeso();
        if (G <= 0) {
          if (PesoTemFoco() && produto) SetPesoDigitado(N);
          // The scale settled empty: nothing is left to confirm.
          SemPesoAConfirmar();
        } else {
          if (PesoTemFoco()) SetPesoDigitado(N);
          // A weight only once the station's count of equal settled readings came (a load whose
          // first settled frame lost a digit is not taken for that frame).
          if (EstadoBalanca.Assentado(G, AssentadasNaJanela()) && G > peso_minimo) {
            const bool led = PesoTemFoco() && PesoDigitado() != 0;
            SetLedProduto(led);
            B_Pesagem->setEnabled(led);
            if (cbPesoAutomatico->isChecked()) ConfirmaPesagemAutomatica();
          } else {
            SetLedProduto(false);
            B_Pesagem->setEnabled(false);
          }
        }
      } else {
        CorPeso(255, 51, 51);
        if (G > 0) N = G - tara;
        if (PesoTemFoco() && produto) SetPesoDigitado(N);
        SetLedProduto(false);
        B_Pesagem->setEnabled(false);
      }
    }
    lblPeso->setText(QString::fromStdString(forms::FormatFloat("#,##0.000", N)));
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MensagemDaLeitura(std::string("Erro na Rotina de Pesagem Genérica. Erro:") + base::TextoFalha(e));
  }
}

void TF_Recepcao_Produto_Detalhe::ConfirmaPesagemAutomatica() {
  if (pnlProduto->isHidden()) return;
  if (B_Pesagem->isEnabled() && EstadoBalanca.Liberada()) {
    if (naLeituraBalanca_ > 0) {
      AgendaConfirmacao(nullptr);
    } else {
      TNivelPesagem emCurso(*this);
      ConfirmaPesagem(nullptr);
    }
  }
  if (!cbPesoAutomatico->isChecked() && vNovoProdMaterial == 0) {
    const char forma = FormaEntrada();
    if (forma == 'B' || forma == 'M') FocaPeso();
  }
}

// ---------------------------------------------------------------------------------------------
// Weight-request protocol.

// The operator's request: its answer is the weighing (when the scale was emptied since the last
// box). A click does not arm the weighing by itself: the same box asked for again is refused.
void TF_Recepcao_Produto_Detalhe::SolicitaPesagem() {
  if (!ComPortBalanca.Connected()) return;
  pedidoOperador_ = true;
  ComPortBalanca.WriteStr(CaractereDe(parametroPeriferico.ComandoLeituraPrix));
}

// After a recorded box the request protocol's scale is asked now and then until it shows itself
// empty: only its answers can say that the box left.
void TF_Recepcao_Produto_Detalhe::PedeBalancaVazia() {
  if (parametroPeriferico.protocoloBalancaPrix != 1 || !pesagemAtiva || EstadoBalanca.NovaPesagem ||
      pedidoOperador_ || !ComPortBalanca.Connected()) {
    tmrBalancaVazia_->stop();
    return;
  }
  ComPortBalanca.WriteStr(CaractereDe(parametroPeriferico.ComandoLeituraPrix));
}

void TF_Recepcao_Produto_Detalhe::AguardaPesagem() {
  B_Pesagem->setEnabled(false);
  if (tmrAguardaPesagem_) tmrAguardaPesagem_->start();
  if (!EstadoBalanca.NovaPesagem) tmrBalancaVazia_->start();
}

// ---------------------------------------------------------------------------------------------
// Manual weight fields and the menu.

void TF_Recepcao_Produto_Detalhe::edPesoEnter() {
  AtivaPesagem();
}

void TF_Recepcao_Produto_Detalhe::edPesoChange() {
  const char forma = FormaEntrada();
  const double peso = PesoDigitado();
  if (forma == 'M' || forma == 'P') {
    B_Pesagem->setEnabled(peso != 0);
    SetLedProduto(peso != 0);
  }
  if (parametroPeriferico.protocoloBalancaPrix == 1 && peso <= 0)
    lblPeso->setText(QString::fromUtf8(kAguardandoPesagem));
  else
    lblPeso->setText(QString::fromStdString(forms::FormatFloat("###0.000", peso)));
  if (peso < peso_minimo) {
    pnlPesagemConfirmada->setVisible(false);
    // A typed weight going back to nothing is a new weighing. With the scale (mode "Balança", a
    // held transfer box) only the scale's own empty readings are: the field is cleared after each
    // box while the box is still on the scale, and that box must not be confirmed again.
    if (FormaEntrada() == 'M' || FormaEntrada() == 'P') EstadoBalanca.Digitada();
  }
}

void TF_Recepcao_Produto_Detalhe::edPesoExit() {
  const double peso = PesoDigitado();
  if (peso > 0 && recepcao::RegrasTipo(Tipo()).pesoPadrao &&
      ProdutoPesoPadraoAutomatico(forms::Trim(edProduto->text().toStdString()))) {
    ExibeMensagem(
        "Esse produto está configurado como Peso Padrão Automático. Não é permitido fazer a entrada com uma "
        "forma "
        "diferente de Peso Padrão! Verifique as Informações Complementares do Produto",
        16, false);
    return;
  }
  if (peso > 0 && forms::UpperCase(Campo("Forma Entrada").AsString()) != "P" &&
      !cbPesoAutomatico->isChecked())
    ConfirmaPesagemAutomatica();
  vNovoProdMaterial = 1;
}

void TF_Recepcao_Produto_Detalhe::edPesoKeyDown(int& Key, Qt::KeyboardModifiers) {
  const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
  vNovoProdMaterial = enter ? 0 : 1;
  // A held transfer box waits in this field for its weight: Return (a keyboard reader's read of
  // its label again, typed where the focus is) leaves the focus where the weighing reads the scale.
  if (enter && !vconfirmou_peso_transferencia) {
    Key = 0;
    return;
  }
  if (enter && PesoDigitado() > 0 && forms::UpperCase(Campo("Forma Entrada").AsString()) == "P" &&
      !PesagemEmCurso())
    ConfirmaPesagem(nullptr);
}

void TF_Recepcao_Produto_Detalhe::Produto1Click() {
  vNovoProdMaterial = 1;
  if (!forms::CanFocus(edProduto)) return;
  SetActiveControl(edProduto);
  edProduto->selectAll();
}

void TF_Recepcao_Produto_Detalhe::Peso1Click() {
  FocaPeso();
}

void TF_Recepcao_Produto_Detalhe::Confirma1Click() {
  if (PesoTemFoco() && B_Pesagem->isEnabled() && !PesagemEmCurso()) ConfirmaPesagem(nullptr);
}
