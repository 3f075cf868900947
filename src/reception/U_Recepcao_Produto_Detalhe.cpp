/*
 * Runs the detail window of a product reception, whose header lives in the list window's MainTable
 * and whose products come from Q_Item_Recepcao_Produto. The list calls Prepara to state what may
 * be edited; FormShow then reads the station and company parameters, sets up scale, reader and
 * RFID, shapes the controls by the type's rules and loads the items. Order matters there, because
 * later steps override what earlier ones enabled. The flag ativo holds back the set-up by type and
 * the pallet refresh outside the time the window is shown. FormClose releases the devices and
 * stores the printer port.
 */
#include "reception/U_Recepcao_Produto_Detalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe_EtiquetasDevidas.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

// GravaLayoutsRecepcao clears this key before it writes the layout ids, so the ids of an earlier
// showing do not stay beside the new ones.
constexpr int kChaveLayoutsRecepcao = 33;

using recepcao::CampoVazio;
using recepcao::ValorConsulta;

using recepcao::RegraDocumento;

// An empty style sheet drops the widget's own colour and gives back the inherited look. The button
// colour is taken from the palette, so it follows the desktop theme.
void Cor(QWidget* w, bool janela) {
  w->setStyleSheet(janela ? QString() : QStringLiteral("background: palette(button);"));
}

// Editable in the window colour, or read-only with the button-face colour.
void Editavel(QWidget* w, bool editavel) {
  // The enabled state is left alone, so a caller that needs the control enabled or disabled sets
  // that besides, as RegraAlmoxarifado does.
  forms::SetReadOnly(w, !editavel);
  Cor(w, editavel);
}

}  // namespace

// Points to the window without owning it: DetalheRecepcaoPadrao sets it and the destructor clears
// it.
TF_Recepcao_Produto_Detalhe* F_Recepcao_Produto_Detalhe = nullptr;
// Read again on each FormShow for the current company, through LeParametrosVenda.
std::string CodigoFabrica;
TReaderRFID ReaderRFID;
// Set from the model that CarregarParametrosRFID reports in FormShow; it goes back to 0 when the
// loading reports none.
int ModeloLeitorRFID = 0;

// Ties each header field to its edit, its search button, a RegraF3 value and the two handlers.
// Controls are given by name as text, so the compiler does not notice a renamed one. The purchase
// order has no exit handler: test the last member for null before calling it.
const std::vector<TCampoCabecalho>& CamposCabecalho() {
  using W = TF_Recepcao_Produto_Detalhe;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<TCampoCabecalho> tabela = {
      {"entidade", "DBEdit1", "B_Entidade", RegraF3::Sempre, &W::B_EntidadeClick, &W::DBEdit1Exit},
      {"pecuarista", "dbPecuarista", "btnPecuarista", RegraF3::Clique, &W::btnPecuaristaClick,
       &W::dbPecuaristaExit},
      {"ordem de compra", "DBEdit8", "B_OrdemCompra", RegraF3::BotaoHabilitado, &W::B_OrdemCompraClick,
       nullptr},
      {"nota de entrada", "DBEdit3", "btnNota", RegraF3::BotaoVisivel, &W::btnNotaClick, &W::DBEdit3Exit},
      {"romaneio", "dbRomaneio", "btnRomaneio", RegraF3::BotaoHabilitado, &W::btnRoaneioClick,
       &W::dbRomaneioExit},
      {"ordem de venda de exportação", "dbOvExportacao", "btnOvExportacao", RegraF3::BotaoHabilitado,
       &W::btnOvExportacaoClick, &W::dbOvExportacaoExit},
      {"pedido local de exportação", "dbPedLocal", "btnPedLocal", RegraF3::BotaoHabilitado,
       &W::btnPedLocalClick, &W::dbPedLocalExit},
      {"pedido de venda", "edtPedidoVenda", "btnPedidoVenda", RegraF3::BotaoHabilitado,
       &W::btnPedidoVendaClick, &W::edtPedidoVendaExit},
      {"almoxarifado", "dbAlmoxarifado", "B_Almoxarifado", RegraF3::BotaoHabilitado, &W::B_AlmoxarifadoClick,
       &W::dbAlmoxarifadoExit},
      {"destino", "dbDestino", "b_Destino", RegraF3::BotaoHabilitado, &W::b_DestinoClick, &W::dbDestinoExit},
      {"transportadora", "DBEdit5", "SpeedButton1", RegraF3::Sempre, &W::SpeedButton1Click, &W::DBEdit5Exit},
      {"pesagem balanção", "edtPesagem", "btnPesagem", RegraF3::Sempre, &W::btnPesagemClick,
       &W::edtPesagemExit},
      {"procedência", "dbProcedencia", "btnProcedencia", RegraF3::BotaoHabilitado, &W::btnProcedenciaClick,
       &W::dbProcedenciaExit},
      {"categoria", "DBEditCategoria", "SpeedButton4", RegraF3::Clique, &W::SpeedButton4Click,
       &W::DBEditCategoriaExit},
  };
  return tabela;
}

// ---------------------------------------------------------------------------------------------
// Construction.

TF_Recepcao_Produto_Detalhe::TF_Recepcao_Produto_Detalhe(TF_Recepcao_Produto& lista)
    : TF_DetailGrid5(&lista),
      Q_Item_Recepcao_Produto("Q_Item_Recepcao_Produto"),
      dsItem_Recepcao_Produto(this, "dsItem_Recepcao_Produto"),
      Q_Funcionario("Q_Funcionario"),
      Q_Parametros("Q_Parametros"),
      qryParametroBalancaLeitor("qryParametroBalancaLeitor"),
      qryBalanca("qryBalanca"),
      dsBalanca(this, "dsBalanca"),
      Q_PalletGRF("Q_PalletGRF"),
      Q_GRF("Q_GRF"),
      Q_ValidaAlmoxarifadoNotaEntrada("Q_ValidaAlmoxarifadoNotaEntrada"),
      Q_Armazem("Q_Armazem"),
      ssClient("ssClient", this),
      ComPortBalanca("ComPortBalanca", this),
      ComDataPacketBalanca("ComDataPacketBalanca", this),
      ssClientBalanca("ssClientBalanca", this),
      ComPortLeitor("ComPortLeitor", this),
      ComDataPacket1("ComDataPacket1", this),
      Q_LinhaProduto("Q_LinhaProduto"),
      lista_(lista) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Detalhe"));
  SetCaption("Detalhe Recepção Produto");
  resize(recepcao::kLarguraMaximaJanela, recepcao::kAlturaMaximaJanela);
  // The controls are built before the queries and handlers are prepared, since the connections
  // further down dereference them. FormCreate comes last, when the device handlers are already in
  // place.
  MontaBarra();
  auto* corpo = new QGridLayout();
  ClientLayout->addLayout(corpo, 1);
  MontaCabecalho(corpo);
  MontaControles(corpo);
  MontaCliente(corpo);
  FixaDisposicao();
  // The window fits a station screen: the product and pallet grids give up rows first (their
  // natural height would push the box list below the fold); should a larger font still not fit,
  // the window scrolls.
  recepcao::RolaConteudo(this, ClientLayout, corpo, true);
  PreparaConsultas();
  ConectaCabecalho();
  forms::Connect(b_Detalhe, &QToolButton::clicked, this, [this] { b_DetalheClick(); });
  forms::Connect(btnEstornar, &QToolButton::clicked, this, [this] { btnEstornarClick(); });
  // Drops what was connected from this button to the window. B_NovoClick calls the base handler
  // itself, so a connection left by the base class would run that handler a second time on each
  // click.
  B_Novo->disconnect(this);
  forms::Connect(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
  // Escape leaves by B_Sair through FormKeyDown: first it closes a notice that takes no keys.
  SetCancelButton(nullptr);
  ConectaGravacao();
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction& a) { FormClose(a); };
  ConectaPesagem();
  ConectaFornecedor();
  ConectaBalanca();
  ConectaLeitura();
  FormCreate();
}

TF_Recepcao_Produto_Detalhe::~TF_Recepcao_Produto_Detalhe() {
  // The scale's socket outlives the members its handlers use.
  ssClientBalanca.OnDisconnect = nullptr;
  ssClientBalanca.OnError = nullptr;
  FormDestroy();
  // Another window may have been created and registered before this one is destroyed; the test
  // keeps its pointer from being wiped.
  if (F_Recepcao_Produto_Detalhe == this) F_Recepcao_Produto_Detalhe = nullptr;
}

// Creates the sequence window and the scale object and ties each data packet to its port.
// FormDestroy undoes the two creations.
void TF_Recepcao_Produto_Detalhe::FormCreate() {
  v_gerada_automatico_ordem_transferencia = false;
  UltimaTag = db::Variant(std::string("0"));
  // The sequence window gets a function and not an id, so it reads the reception of the current
  // row at the time it asks. While the table is closed it gets a null value.
  F_Recepcao_Produto_Sequencia = std::make_unique<TF_Recepcao_Produto_Sequencia>(this, v_dataAbate, [this] {
    return lista_.MainTable.Active() ? Campo("ID_RECEPCAO_PRODUTO").Value() : db::Variant();
  });
  ::F_Recepcao_Produto_Sequencia = F_Recepcao_Produto_Sequencia.get();
  objBalanca = std::make_unique<TBalanca>();
  // Design defaults of the devices; the station settings replace them when shown.
  ComPortBalanca.SetPort("COM1");
  ComPortBalanca.BaudRate = 9600;
  ComDataPacketBalanca.SetComPort(&ComPortBalanca);
  ComDataPacketBalanca.IncludeStrings = true;
  ComPortLeitor.SetPort("COM2");
  ComPortLeitor.BaudRate = 9600;
  ComPortLeitor.FlowControl = devices::TFlowControl::Hardware;
  ComDataPacket1.SetComPort(&ComPortLeitor);
}

// The global pointer is compared and cleared before the owner is reset: afterwards get() would
// return null, the comparison would fail and the global would point to a destroyed window.
void TF_Recepcao_Produto_Detalhe::FormDestroy() {
  objBalanca.reset();
  if (::F_Recepcao_Produto_Sequencia == F_Recepcao_Produto_Sequencia.get())
    ::F_Recepcao_Produto_Sequencia = nullptr;
  F_Recepcao_Produto_Sequencia.reset();
}

// ---------------------------------------------------------------------------------------------
// What the list asks.

void TF_Recepcao_Produto_Detalhe::Prepara(ModoDetalhe modo, bool habilitaEdicao) {
  // Records the mode and sets the first enabled states before the window is shown. With ativo off,
  // ConfiguraTelaTipoRecepcao and the item scroll do nothing until FormShow turns it on.
  ativo = false;
  somenteConsulta_ = modo == ModoDetalhe::Consulta;
  b_Detalhe->setEnabled(true);
  GroupBoxPesagem->setEnabled(habilitaEdicao);
  Panel1->setEnabled(habilitaEdicao);
  btnEstornar->setEnabled(habilitaEdicao);
  // Kept because FormShow enables the controls as a whole and would lose the state just given to
  // btnEstornar; it restores the button from here.
  edicaoHabilitada_ = habilitaEdicao;
}

void TF_Recepcao_Produto_Detalhe::HabilitaDataRecepcao(bool habilita) {
  cxDataRecepcao->setEnabled(habilita);
}

// No value means the item query is closed and nothing is known. The caller must tell that from
// false, which means an open query without items.
std::optional<bool> TF_Recepcao_Produto_Detalhe::TemItens() const {
  if (!Q_Item_Recepcao_Produto.Active()) return std::nullopt;
  return !Q_Item_Recepcao_Produto.IsEmpty();
}

bool TF_Recepcao_Produto_Detalhe::AlmoxarifadoPodeReceberFoco() const {
  return forms::CanFocus(dbAlmoxarifado);
}
void TF_Recepcao_Produto_Detalhe::FocaAlmoxarifado() {
  SetActiveControl(dbAlmoxarifado);
}
bool TF_Recepcao_Produto_Detalhe::PedidoLocalPodeReceberFoco() const {
  return forms::CanFocus(dbPedLocal);
}
void TF_Recepcao_Produto_Detalhe::FocaPedidoLocal() {
  SetActiveControl(dbPedLocal);
}

// Text that is no number, such as "abc" or an empty key, gives false without a query. Otherwise
// RomaneioExiste is asked first, and the count in consistencia_item_recepcao only when it finds
// nothing.
bool TF_Recepcao_Produto_Detalhe::ExisteRomaneio(const std::string& chave) {
  double numero = 0;
  if (!forms::TryStrToFloat(forms::Trim(chave), numero)) return false;
  if (RomaneioExiste(chave)) return true;
  return ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.consistencia_item_recepcao WHERE sequencial_romaneio = :chave",
             {{"chave", numero}})
             .AsInteger() > 0;
}

// Searches the whole tree of child widgets by object name. The result is null when no widget has
// that name, so test it before use.
QWidget* TF_Recepcao_Produto_Detalhe::Controle(const char* nome) const {
  return findChild<QWidget*>(QString::fromUtf8(nome));
}

// ---------------------------------------------------------------------------------------------
// Small helpers.

bool TF_Recepcao_Produto_Detalhe::Editando() const {
  // True for a new row as well as for a stored one being changed; Alterando is the narrower test
  // and leaves the new row out.
  const auto s = lista_.MainTable.State();
  return s == db::TDataSetState::dsEdit || s == db::TDataSetState::dsInsert;
}
bool TF_Recepcao_Produto_Detalhe::Alterando() const {
  return lista_.MainTable.State() == db::TDataSetState::dsEdit;
}
// Gives the first letter of the type in upper case, so "p" and "P" are the same type. A closed
// table or an empty field gives 0, and callers pass that on to RegrasTipo as it is.
char TF_Recepcao_Produto_Detalhe::Tipo() const {
  if (!lista_.MainTable.Active()) return 0;
  const std::string t = forms::UpperCase(Campo("Tipo Recepção").AsString());
  return t.empty() ? 0 : t[0];
}
// A closed query, an empty one, an absent column and a null value all give 0. The tests for 1
// across the window therefore read a missing parameter as switched off.
int TF_Recepcao_Produto_Detalhe::ParametroLista(const char* nome) const {
  if (!lista_.Q_Parametros.Active() || lista_.Q_Parametros.IsEmpty()) return 0;
  db::TField* f = lista_.Q_Parametros.FindField(nome);
  return f && !f->IsNull() ? static_cast<int>(f->AsInteger()) : 0;
}
// An insert or an edit under way is left as it is, so the call may be repeated before each field
// change.
void TF_Recepcao_Produto_Detalhe::PoeEmEdicao() {
  if (!Editando()) lista_.MainTable.Edit();
}
void TF_Recepcao_Produto_Detalhe::Escolhe(const char* campo, const db::Variant& valor) {
  PoeEmEdicao();
  Campo(campo).SetValue(valor);
}
// The checked radio wins over the stored field, so a choice not yet written is already seen.
// Radios and codes are paired by position, and the code array has three entries, so a fourth radio
// would need a fourth code. The field can also hold a letter without a radio, such as the 'O' that
// ConfiguraPainelDocumento handles. With neither source the result is 0.
char TF_Recepcao_Produto_Detalhe::TipoDocumento() const {
  static const char codigos[] = {'R', 'N', 'P'};
  for (size_t i = 0; i < rgTipoDocumentoItens.size(); ++i)
    if (rgTipoDocumentoItens[i]->isChecked()) return codigos[i];
  if (lista_.MainTable.Active()) {
    const std::string d = forms::UpperCase(Campo("TIPO_DOCUMENTO").AsString());
    if (!d.empty()) return d[0];
  }
  return 0;
}
int TF_Recepcao_Produto_Detalhe::FormaEntradaIndice() const {
  for (size_t i = 0; i < rgFormaEntradaItens.size(); ++i)
    if (rgFormaEntradaItens[i]->isChecked()) return static_cast<int>(i);
  return -1;
}
// The radio's position is the index into FormasEntrada(), so both lists must keep the same order.
// With no radio checked the result is 0.
char TF_Recepcao_Produto_Detalhe::FormaEntrada() const {
  const int i = FormaEntradaIndice();
  return i < 0 ? 0 : recepcao::FormasEntrada()[static_cast<size_t>(i)].codigo;
}
// An index out of range is ignored. The radio changes even with the table closed, but the field is
// written only when its code differs: choosing the form already stored does not put the row in
// edit.
void TF_Recepcao_Produto_Detalhe::SetFormaEntradaIndice(int indice) {
  if (indice < 0 || indice >= static_cast<int>(rgFormaEntradaItens.size())) return;
  rgFormaEntradaItens[static_cast<size_t>(indice)]->setChecked(true);
  if (!lista_.MainTable.Active()) return;
  const std::string codigo(1, recepcao::FormasEntrada()[static_cast<size_t>(indice)].codigo);
  if (Campo("Forma Entrada").AsString() == codigo) return;
  PoeEmEdicao();
  Campo("Forma Entrada").SetAsString(codigo);
}
void TF_Recepcao_Produto_Detalhe::PlacaDocumento(bool direita) {
  // The document caption and the invoice panel move right of the document-type panel or left.
  auto* layout = pnlNota->parentWidget()->layout();
  (void)layout;
  pnlNota->setProperty("placa", direita ? QStringLiteral("direita") : QStringLiteral("esquerda"));
}
void TF_Recepcao_Produto_Detalhe::LimpaCamposPesagem() {
  for (QLineEdit* e : {edProduto, edtNumeroCaixa, edtTara, edPeso, edPecas}) e->clear();
  for (QLabel* l : {L_Produto, lblDescricaoGrupo, lblDescricaoFamilia}) l->clear();
}

// The path is relative, so the file is looked for in the working directory of the process.
std::string TF_Recepcao_Produto_Detalhe::ArquivoPortaImpressora() {
  return ".\\PORTIMPRESSORA.INI";
}

// ---------------------------------------------------------------------------------------------
// Showing.

void TF_Recepcao_Produto_Detalhe::FormShow() {
  // Two companies are in play: the list's company selects the station, device, pallet and label
  // parameters, while the current company selects the factory code and the sales parameters.
  // Passing one for the other reads another company's settings.
  const int empresaLista = lista_.Empresa();
  const int empresaAtual = EmpresaAtual();
  // 1-4
  vconfirmou_peso_transferencia = true;
  palletEmPesagem_.clear();
  avisouSemPortaImpressora_ = false;
  pnlPesagemConfirmada->setVisible(false);
  // Whatever is on the scale now may be a box recorded before (this window shown again, the
  // station started again): the first weighing waits for the scale to settle empty.
  EstadoBalanca.EsperaVazia();
  lblRetireCaixa->setVisible(false);
  nomeTerminal = NomeTerminal();
  // The same window may serve several receptions, so whatever BloqueiaRecepcaoOrdemTransferencia
  // disabled for the last one is enabled again before the rules of this one are applied.
  HabilitaControles(this, true);
  // A reception opened only to be viewed (closed) keeps its reversal off.
  btnEstornar->setEnabled(edicaoHabilitada_);
  vNovoProdMaterial = 0;
  vQuantidadePecaGancheira = 1;
  vUtilizaGancheira = false;
  contador_caixas = 0;
  terminal_utiliza_rfid = false;
  produto_utiliza_rfid = false;
  txtContador->setText(QString::fromStdString(forms::FormatFloat("000000", 0)));
  pnlPortaImpressora->setVisible(cbImprimeEtq->isChecked());
  pnlLayoutIndustrializado->setVisible(cbImprimeEtq->isChecked());
  // 5
  Q_Funcionario.Close();
  Q_Funcionario.Open();
  Q_Parametros.Close();
  Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(empresaLista);
  Q_Parametros.Open();
  // 6-7
  inicializando = true;
  LimpaCamposPesagem();
  // Must be on before ConfiguraTelaTipoRecepcao below, which returns at once while it is off.
  ativo = true;
  if (Panel1->isEnabled() && DBEdit1->isEnabled()) FirstTabField = DBEdit1;
  TF_DetailGrid5::FormShow();
  // 8: station settings.
  LeParametrosEstacao(empresaLista);
  // 9: the scale and the reader.
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
  // The devices are set up only after LeParametrosEstacao has filled parametroPeriferico and the
  // station queries for this terminal.
  ConfiguraBalanca();
  ConfiguraLeitor();
  // 10: RFID antenna.
  int modelo = 0;
  terminal_utiliza_rfid =
      CarregarParametrosRFID(nomeTerminal, ssClient, "0", empresaLista, ReaderRFID, modelo);
  ModeloLeitorRFID = modelo;
  // 11
  AbrePlayerOK();
  DadosEntrada.clear();
  // 12
  cbGancheiraClick();
  // 13-14: factory code, sales parameters of the current company, then the set-up by type.
  LeParametrosVenda(empresaAtual);
  // Runs after LeParametrosVenda has put the radios on the stored values: the type's rules may
  // then choose another form or document, and reading the row later would undo that.
  ConfiguraTelaTipoRecepcao();
  // 15-17
  AtualizaItensRecepcao();
  // The products' columns as the window starts: the boxes weighed later move none out of sight.
  recepcao::FixaColunas(*cxGrid2DBTableView1, "CODIGO_DESCRICAO_PRODUTO");
  if (Alterando() && forms::UpperCase(Campo("Forma Entrada").AsString()) == "M" && Versao() != 2)
    SetFormaEntradaIndice(2);
  HabilitaAlmoxarifadoDestino();
  inicializando = false;
  // 18
  const bool automatica =
      !Q_Funcionario.IsEmpty() && Q_Funcionario.FieldByName("permitir_pesagem_recepcao_aut").AsInteger() == 1;
  // The employee's permission decides both whether the box is shown and whether it starts ticked.
  // An empty employee query counts as no permission.
  cbPesoAutomatico->setVisible(automatica);
  cbPesoAutomatico->setChecked(automatica);
  // 19-20
  cbPortaImpressora->setCurrentIndex(0);
  cbPaletizarClick();
  ConfiguraFormaEntrada();
  VerificaObrigaNumeroCaixa();
  ConfiguraSeparadorBalanca();
  for (QLineEdit* e : {cxDataValidade, EdtNumeroLote})
    if (e->isVisibleTo(this)) e->clear();
  // 21
  VerificarOrdemTransferencia(Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  BloqueiaRecepcaoOrdemTransferencia();
  // 22
  pnlProcedencia->setVisible(recepcao::RegrasTipo(Tipo()).procedenciaPorParametro &&
                             ParametroLista("UTILIZA_TRANSF_PROD_RASTREADO") == 1);
  // 23
  if (forms::UpperCase(Campo("Forma Entrada").AsString()) == "B" &&
      CampoVazio(Campo("Usuário Encerramento")) && CampoVazio(Campo("Data Encerramento"))) {
    // A reception of form "B" that is still open keeps its invoice editable whatever its type,
    // even with items. HabilitaNotaEntrada grants the same only to types with notaPorItens.
    pnlNota->setEnabled(true);
    Editavel(DBEdit3, true);
    Editavel(DBEdit4, true);
  }
  // 24-25
  cbPaletizar->setChecked(false);
  cbPaletizarClick();
  F_FramePaletizar1->PrepararFrame(empresaLista, ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat(),
                                   "R");
  AtualizaBotaoRecepcaoExportacao();
  // 26
  SelecionaPortaEstacao();
  // 27
  edtSif->SetValue(BuscaSifFornecedor(Campo("Código Entidade").AsString()));
  // With false an entity that has no warehouse still brings up the message, but does not break off
  // the showing of the window.
  localizaArmazenagem(false);
  // 28
  GravaLayoutsRecepcao(empresaLista);
  // Labels the station still owes for this reception.
  recepcao::OfereceEtiquetasDevidas(*this);
  // 29
  if (Editando() && forms::CanFocus(DBEditCategoria)) DBEditCategoriaExit();
  // The title names the reception; one opened only to be viewed (closed) weighs, labels and
  // palletizes nothing.
  const db::TField& codigo = Campo("ID_RECEPCAO_PRODUTO");
  SetCaption(codigo.IsNull() ? "Detalhe Recepção Produto"
                             : "Detalhe Recepção Produto - " + codigo.AsString());
  // Has to stay after the set-up: HabilitaControles enables these controls, and
  // ConfiguraTelaTipoRecepcao may enable Panel1 again for a type with a locked header.
  if (somenteConsulta_)
    forms::SetControlsEnabled({GroupBoxPesagem, Panel1, cbPesoAutomatico, cbGancheira, SpinGancheira,
                               cbImprimeEtq, cbPaletizar, pnlPaletizar},
                              false);
}

void TF_Recepcao_Produto_Detalhe::LeParametrosEstacao(int empresaLista) {
  // Needs nomeTerminal, since both queries are keyed by station and company. The first scale found
  // becomes the station's scale: its name goes to the label, and its id selects the settings
  // loaded into parametroPeriferico. Without a scale the id passed is 0, and without a station row
  // permite_enderecar_camara is 0.
  qryParametroBalancaLeitor.Close();
  qryParametroBalancaLeitor.ParamByName("estacao").SetAsString(nomeTerminal);
  qryParametroBalancaLeitor.ParamByName("codigo_empresa").SetAsInteger(empresaLista);
  qryParametroBalancaLeitor.Open();
  permite_enderecar_camara =
      qryParametroBalancaLeitor.IsEmpty()
          ? 0
          : static_cast<int>(qryParametroBalancaLeitor.FieldByName("PERMITE_ENDERECAR_CAMARA_").AsInteger());
  qryBalanca.Close();
  qryBalanca.ParamByName("estacao").SetAsString(nomeTerminal);
  qryBalanca.ParamByName("codigo_empresa").SetAsInteger(empresaLista);
  qryBalanca.Open();
  qryBalanca.First();
  lblBalancaSelecionada->setText(
      qryBalanca.IsEmpty() ? QString()
                           : QString::fromStdString(qryBalanca.FieldByName("descricao_balanca").AsString()));
  LocalizaParametrizacaoPeriferico(
      empresaLista, nomeTerminal,
      qryBalanca.IsEmpty()
          ? 0
          : static_cast<int>(qryBalanca.FieldByName("id_parametro_balanca_item").AsInteger()),
      parametroPeriferico);
}

// The factory code and the sales parameters of the current company; the radios from the row.
void TF_Recepcao_Produto_Detalhe::LeParametrosVenda(int empresaAtual) {
  // 13: factory code.
  CodigoFabrica = recepcao::CodigoFabricaDaEmpresa(empresaAtual);
  // 14: sales parameters of the current company, then the set-up by type.
  {
    // NVL makes a flag that was never filled read as 0, that is, switched off. The three members
    // are assigned only when the company has a row.
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT tara_recepcao, NVL(obrigatorio_ordem_compra, 0) obrigatorio_ordem_compra, "
        "NVL(arredonda_peso_gancheira, 0) arredonda_peso_gancheira FROM veska_ven.parametros WHERE "
        "codigo_empresa = :e");
    q.ParamByName("e").SetAsInteger(empresaAtual);
    q.Open();
    if (!q.IsEmpty()) {
      v_tara_recepcao = q.FieldByName("tara_recepcao").AsString();
      vObrigatorioOC = static_cast<int>(q.FieldByName("obrigatorio_ordem_compra").AsInteger());
      vArredondaPesoGancheira = static_cast<int>(q.FieldByName("arredonda_peso_gancheira").AsInteger());
    }
  }
  {
    // The radios are set directly and not through SetFormaEntradaIndice, so showing a stored
    // reception does not put it in edit. The first letter of each field is what selects the radio.
    const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
    const auto& formas = recepcao::FormasEntrada();
    for (size_t i = 0; i < formas.size(); ++i)
      rgFormaEntradaItens[i]->setChecked(!forma.empty() && formas[i].codigo == forma[0]);
    const std::string doc = forms::UpperCase(Campo("TIPO_DOCUMENTO").AsString());
    const char docs[] = {'R', 'N', 'P'};
    for (size_t i = 0; i < 3; ++i) rgTipoDocumentoItens[i]->setChecked(!doc.empty() && doc[0] == docs[i]);
  }
}

// The printer port of the station.
void TF_Recepcao_Produto_Detalhe::SelecionaPortaEstacao() {
  // The name is trimmed and put in upper case, so " lpt1" is looked for as "LPT1", and the
  // fixed-string match ignores case as well. A port that is not found gives -1, which leaves the
  // combo with no selection.
  const std::string porta =
      qryParametroBalancaLeitor.IsEmpty()
          ? std::string()
          : forms::UpperCase(
                forms::Trim(qryParametroBalancaLeitor.FieldByName("PORTA_IMPRESSORA_1").AsString()));
  const int indice = cbPortaImpressora->findText(QString::fromStdString(porta), Qt::MatchFixedString);
  cbPortaImpressora->setCurrentIndex(indice);
  // A port the combo does not offer would print nothing, silently: the operator is told.
  if (indice < 0 && !porta.empty())
    forms::MessageDlg(
        "Atenção! A porta de impressão \"" + porta +
            "\" configurada para a estação não é uma das portas disponíveis. Selecione a porta de "
            "impressão.",
        forms::mtWarning, {forms::mbOK});
}

// The label layouts of the reception under key 33 (a missing layout is left out).
void TF_Recepcao_Produto_Detalhe::GravaLayoutsRecepcao(int empresaLista) {
  Q_PalletGRF.Close();
  Q_PalletGRF.ParamByName("codigo_empresa").SetAsInteger(empresaLista);
  Q_PalletGRF.Open();
  // The old ids go first; then the list's header layout and the company's homogeneous pallet
  // layout are added, each only when it is filled.
  LimpaClausulaIn(kChaveLayoutsRecepcao);
  const db::Variant testeira = lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
                                   ? lista_.Q_Parametros.FieldByName("ID_LAYOUT_TESTEIRA_RECEPCAO").Value()
                                   : db::Variant();
  const db::Variant homogeneo =
      Q_PalletGRF.IsEmpty() ? db::Variant() : Q_PalletGRF.FieldByName("LAYOUT_PALLET_HOMOGENEO").Value();
  for (const db::Variant& v : {testeira, homogeneo})
    if (!v.IsNull()) GravaClausulaIn(kChaveLayoutsRecepcao, db::Variant(v.AsFloat()));
  Q_GRF.Close();
  Q_GRF.Open();
}

// ---------------------------------------------------------------------------------------------
// Set-up by type.

void TF_Recepcao_Produto_Detalhe::ConfiguraTelaTipoRecepcao() {
  // Applies the rules RegrasTipo holds for the reception's type. It starts by enabling the header
  // widely, and each later step narrows that, so a rule moved upwards would be undone. Types that
  // belong to another window are left untouched.
  if (!ativo) return;
  const recepcao::TipoRecepcao* c = &recepcao::RegrasTipo(Tipo());
  if (c->janela != recepcao::JanelaDetalhe::Produto) return;
  const int V = Versao();
  // Defaults are for a new row: the code uses this flag so that an existing reception keeps the
  // form and document it was stored with, unless a rule of the type fixes them.
  const bool inserindo = lista_.MainTable.State() == db::TDataSetState::dsInsert;
  // 1-2
  pnlTopoProdutos->setVisible(c->pedidoLocalExportacao);
  if (c->armazenagem) localizaArmazenagem(false);
  rgFormaEntrada->setEnabled(!c->entradaPeloPedido);
  // When V is not 2, a type whose entry comes from the order is held to the first form and the
  // group is disabled. Other types start there only on insert, and their fourth form is offered
  // only with pesoPadrao.
  if (V != 2) {
    if (c->entradaPeloPedido) {
      SetFormaEntradaIndice(0);
      rgFormaEntrada->setEnabled(false);
    } else {
      rgFormaEntradaItens[0]->setEnabled(true);
      rgFormaEntradaItens[3]->setEnabled(c->pesoPadrao);
      if (inserindo) SetFormaEntradaIndice(0);
    }
  } else if (inserindo) {
    SetFormaEntradaIndice(0);
  }
  // 3
  forms::SetControlsEnabled({DBEdit1, B_Entidade, DBEdit4, DBEdit6, DBEdit8, B_OrdemCompra, DBEdit5,
                             SpeedButton1, DBEdit10, btnRomaneio, DBMemo1},
                            true);
  // 4
  ConfiguraPainelDocumento();
  // 5
  lblGrupo->setVisible(true);
  lblFamilia->setVisible(true);
  pnlSIF->setVisible(false);
  habilitaPesagemBalancao();
  // 6: the branch of the type.
  for (QWidget* w :
       {static_cast<QWidget*>(lblPedido), static_cast<QWidget*>(DBEdit2), static_cast<QWidget*>(B_Pedido)})
    w->setVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(lblOrdemCompra), static_cast<QWidget*>(DBEdit6),
                     static_cast<QWidget*>(DBEdit8), static_cast<QWidget*>(B_OrdemCompra)})
    w->setVisible(c->ordemCompraVisivel);
  forms::SetControlsEnabled({DBEdit6, DBEdit8, B_OrdemCompra}, c->ordemCompraHabilitada);
  if (c->regraAlmoxarifado)
    RegraAlmoxarifado();
  else
    forms::SetControlsEnabled({dbAlmoxarifado, B_Almoxarifado}, false);
  ConfiguraTipoDocumento(*c, inserindo);
  forms::SetControlsEnabled({DBEdit3, btnNota, DBEdit4}, c->notaHabilitada);
  DBEdit4->setVisible(true);
  forms::SetControlsEnabled({dbRomaneio, btnRomaneio}, c->romaneioHabilitado);
  if (c->romaneioHabilitado) {
    Cor(dbRomaneio, true);
  } else {
    // ConfiguraPainelDocumento above may have shown one of these by the stored document; a type
    // without romaneio hides them again.
    for (QWidget* w : {pnlRomaneio, pnlPedExportacao, pnlOvExportacao}) w->setVisible(false);
  }
  forms::SetControlsEnabled({dbDestino, b_Destino}, c->destinoHabilitado);
  if (c->destinoHabilitado) Editavel(dbDestino, true);
  if (c->cabecalhoTravado) {
    forms::SetControlsEnabled({DBEdit1, B_Entidade, cxDataRecepcao, DBEdit5, SpeedButton1, DBEdit10, DBMemo1},
                              false);
    // Only the header is locked: the panel and the detail button stay enabled so the items can
    // still be opened.
    Panel1->setEnabled(true);
    b_Detalhe->setEnabled(true);
    rgFormaEntrada->setEnabled(false);
    // Called again because the header lock has just disabled DBEdit10, and the truck-scale
    // controls are shown or hidden by that state.
    habilitaPesagemBalancao();
  }
  GroupBoxProdutos->setVisible(true);
  pnlContador->setVisible(FormaEntrada() == 'L');
  pnlSIF->setVisible(c->sifPorParametro && ParametroLista("SOLICITA_SIF_COMPRA_PRODUTOS") == 1);
  // A tracked type takes no typed weight: edPeso is read-only and automatic weighing is ticked.
  // Label printing is ticked and its box disabled, so the operator cannot turn it off there.
  if (c->rastreado) {
    lblGrupo->setVisible(false);
    lblFamilia->setVisible(false);
    pnlTopoProdutos->setVisible(false);
    pnlMaterial->setVisible(false);
    cbGancheira->setEnabled(true);
    SpinGancheira->setEnabled(cbGancheira->isChecked());
    edPeso->setReadOnly(true);
    cbPesoAutomatico->setChecked(true);
    cbImprimeEtq->setChecked(true);
    cbImprimeEtq->setEnabled(false);
    cbPortaImpressora->setCurrentText(QStringLiteral("TSPRN"));
  }
  // 7
  pnlPedLocalExportacao->setVisible(c->pedidoLocalExportacao);
  pnlPedidoLocalVenda->setVisible(c->pedidoLocalVenda);
  ckbPedidoVenda->setChecked(!CampoVazio(Campo("SEQUENCIAL_PEDIDO_VENDA")));
  // Called by hand because setChecked does not emit clicked; without the call the order's edit and
  // button would keep the state of the reception shown before.
  ckbPedidoVendaClick();
  // 8
  const bool porta = c->portaImpressora && cbImprimeEtq->isChecked();
  // Worked out after the branch for tracked types, which may just have ticked cbImprimeEtq.
  pnlPortaImpressora->setVisible(porta);
  pnlLayoutIndustrializado->setVisible(porta);
  // 9
  if (V != 2) {
    rgTipoDocumentoItens[1]->setEnabled(!c->entradaPeloPedido);
    // Passing false says that the operator changed nothing, so the fields of the other documents
    // keep their stored values.
    if (Editando()) rgTipoDocumentoClick(false);
  }
  // 10
  HabilitaCamposPesagem();
  // 11
  AtualizaItensRecepcao();
  // 12
  ConfiguraDatasItem(*c);
  // 13
  HabilitaNotaEntrada();
  // 14: producer.
  ConfiguraProdutor(*c);
}

// The document-type panel by the type's rule; a new reception takes the rule's document.
void TF_Recepcao_Produto_Detalhe::ConfiguraTipoDocumento(const recepcao::TipoRecepcao& tipo, bool inserindo) {
  // Each rule decides whether the panel is shown, whether the operator may change the document and
  // with which document a new reception starts. A panel that is shown but disabled only tells the
  // operator what the document is.
  const recepcao::TipoRecepcao* c = &tipo;
  const int V = Versao();
  // Writes the starting document to both the field and the radios, so the two agree from the
  // start. On a stored reception it does nothing.
  auto novo = [&](char d) {
    if (!inserindo) return;
    Campo("TIPO_DOCUMENTO").SetAsString(std::string(1, d));
    const char docs[] = {'R', 'N', 'P'};
    for (size_t i = 0; i < 3; ++i) rgTipoDocumentoItens[i]->setChecked(docs[i] == d);
  };
  switch (c->documento) {
    case RegraDocumento::Transferencia: {
      // The choice is offered only when V is not 2 and the list's company has a country code other
      // than 5860. A new reception then starts as 'R'; in the other cases the panel is hidden and
      // it starts as 'N'.
      const bool mostra = V != 2 && lista_.codigoPaisEmpresa.AsInteger() != 5860;
      pnlTipoDocumento->setVisible(mostra);
      pnlTipoDocumento->setEnabled(mostra);
      PlacaDocumento(mostra);
      novo(mostra ? 'R' : 'N');
      break;
    }
    case RegraDocumento::Comum:
      if (V == 2) {
        pnlTipoDocumento->setVisible(false);
        PlacaDocumento(false);
      } else {
        pnlTipoDocumento->setVisible(true);
        pnlTipoDocumento->setEnabled(false);
        PlacaDocumento(true);
      }
      novo('N');
      break;
    case RegraDocumento::Armazenagem:
      if (V != 2 && TipoDocumento() == 'N') {
        pnlTipoDocumento->setVisible(true);
        pnlTipoDocumento->setEnabled(false);
        PlacaDocumento(true);
      } else {
        pnlTipoDocumento->setVisible(false);
        PlacaDocumento(false);
      }
      novo('N');
      break;
  }
}

// The slaughter date, expiry date and lot of the items, each by its list parameter.
void TF_Recepcao_Produto_Detalhe::ConfiguraDatasItem(const recepcao::TipoRecepcao& tipo) {
  const recepcao::TipoRecepcao* c = &tipo;
  const std::tuple<QLabel*, QLineEdit*, const char*> datas[] = {
      {lblDataAbate, cxDataAbate, "UTILIZA_DATA_ABATE_RECEPCAO"},
      {lblDataValidade, cxDataValidade, "UTILIZA_DATA_VALIDADE_RECEPCAO"},
      {lblNumeroLote, EdtNumeroLote, "UTILIZA_NUMERO_LOTE_RECEPCAO"},
  };
  for (const auto& [rotulo, e, parametro] : datas) {
    const bool visivel = ParametroLista(parametro) == 1 && !c->rastreado;
    rotulo->setVisible(visivel);
    e->setVisible(visivel);
    // A hidden edit is emptied, so a date or lot typed for an earlier reception is not left behind
    // where the operator cannot see it.
    if (!visivel) e->clear();
  }
}

// The producer fields need both the type's rule and the parameter of the current company equal to
// 1. A null parameter, or a company without a row, hides them.
void TF_Recepcao_Produto_Detalhe::ConfiguraProdutor(const recepcao::TipoRecepcao& tipo) {
  const recepcao::TipoRecepcao* c = &tipo;
  const db::Variant pecuarista =
      ValorConsulta("SELECT solicita_pecuarista_recepcao FROM veska_ven.parametros WHERE codigo_empresa = :e",
                    {{"e", EmpresaAtual()}});
  const bool produtor = !pecuarista.IsNull() && pecuarista.AsInteger() == 1 && c->produtor;
  for (QWidget* w : {static_cast<QWidget*>(lblPecuarista), static_cast<QWidget*>(dbPecuarista),
                     static_cast<QWidget*>(btnPecuarista), static_cast<QWidget*>(DBTextPecuarista)})
    w->setVisible(produtor);
}

// Shows the panel of the current document; when V is 2 the invoice panel is shown whatever the
// document. With trocouDocumento the fields of the other documents are cleared as well, so a
// reception does not keep two documents at once.
void TF_Recepcao_Produto_Detalhe::ConfiguraPainelDocumento(bool trocouDocumento) {
  const char D = TipoDocumento();
  const int V = Versao();
  pnlNota->setVisible(D == 'N' || V == 2);
  pnlRomaneio->setVisible(D == 'R' && V != 2);
  pnlPedExportacao->setVisible(D == 'P' && V != 2);
  pnlOvExportacao->setVisible(D == 'O' && V != 2);
  // Outside insert and edit the fields cannot be written, so only the visible state is adjusted.
  if (!Editando()) {
    if (D == 'N' || V == 2) btnNota->setVisible(true);
    return;
  }
  std::vector<const char*> limpa;
  if (D == 'N' || V == 2) {
    limpa = {"NUMERO_ROMANEIO", "SEQUENCIAL_PEDIDO_EXPORTACAO", "ID_ORDEM_VENDA"};
    btnNota->setVisible(true);
  } else if (D == 'R') {
    // Going from 'N' to 'R', for example, clears the invoice number, the series, the export order
    // and the sales order, and keeps the romaneio number.
    limpa = {"Número Nota Entrada", "Série", "SEQUENCIAL_PEDIDO_EXPORTACAO", "ID_ORDEM_VENDA"};
  } else if (D == 'P') {
    limpa = {"Número Nota Entrada", "Série", "NUMERO_ROMANEIO", "ID_ORDEM_VENDA"};
  } else if (D == 'O') {
    limpa = {"Número Nota Entrada", "Série", "NUMERO_ROMANEIO", "SEQUENCIAL_PEDIDO_EXPORTACAO"};
  }
  // Opening a reception keeps what it holds: fields the window does not show are saved as stored.
  if (!trocouDocumento) return;
  for (const char* f : limpa)
    if (!Campo(f).IsNull()) Campo(f).Clear();
}

// Stores the checked document and rearranges the panels. The argument tells an operator's change
// from a call made during set-up, and only the former clears the fields of the other documents.
void TF_Recepcao_Produto_Detalhe::rgTipoDocumentoClick(bool peloOperador) {
  if (!lista_.MainTable.Active()) return;
  PoeEmEdicao();
  static const char docs[] = {'R', 'N', 'P'};
  for (size_t i = 0; i < rgTipoDocumentoItens.size(); ++i)
    if (rgTipoDocumentoItens[i]->isChecked()) Campo("TIPO_DOCUMENTO").SetAsString(std::string(1, docs[i]));
  ConfiguraPainelDocumento(peloOperador);
}

// Decides whether invoice and document type may still change, for types with notaPorItens. It
// looks at the item query, so call it after the items were reloaded, as b_DetalheClick and
// btnEstornarClick do. With three items and form 'L', an open reception may still change the
// invoice but not the document type; once closed, it may change neither.
void TF_Recepcao_Produto_Detalhe::HabilitaNotaEntrada() {
  if (!recepcao::RegrasTipo(Tipo()).notaPorItens) return;
  const bool aberta = CampoVazio(Campo("Usuário Encerramento")) && CampoVazio(Campo("Data Encerramento"));
  const bool vazia = !Q_Item_Recepcao_Produto.Active() || Q_Item_Recepcao_Produto.IsEmpty();
  // For an empty field c_str()[0] is the terminating zero, which matches neither form, so only a
  // reception without items stays editable.
  const char forma = forms::UpperCase(Campo("Forma Entrada").AsString()).c_str()[0];
  if (vazia || (forma == 'B' && aberta)) {
    Editavel(DBEdit3, true);
    Editavel(DBEdit4, true);
    btnNota->setEnabled(true);
    rgTipoDocumento->setEnabled(true);
  } else if (forma == 'L' && aberta) {
    Editavel(DBEdit3, true);
    Editavel(DBEdit4, true);
    btnNota->setEnabled(true);
    rgTipoDocumento->setEnabled(false);
  } else {
    Editavel(DBEdit3, false);
    Editavel(DBEdit4, false);
    btnNota->setEnabled(false);
    rgTipoDocumento->setEnabled(false);
  }
}

// With the standard warehouse parameter on, the warehouse is locked in every state. Otherwise,
// while a stored row is being changed, types fed by an order have warehouse and destination
// disabled; in the other states both are enabled. Tracked types keep what
// ConfiguraTelaTipoRecepcao gave them.
void TF_Recepcao_Produto_Detalhe::HabilitaAlmoxarifadoDestino() {
  const recepcao::TipoRecepcao& t = recepcao::RegrasTipo(Tipo());
  if (t.rastreado) return;
  const bool padrao = ParametroLista("UTILIZA_ALMOX_PADRAO_RECEPCAO") == 1;
  if (Alterando()) {
    if (!padrao) {
      forms::SetControlsEnabled({dbAlmoxarifado, B_Almoxarifado}, !t.entradaPeloPedido);
      forms::SetReadOnly(dbAlmoxarifado, t.entradaPeloPedido);
    } else {
      Editavel(dbAlmoxarifado, false);
      B_Almoxarifado->setEnabled(false);
    }
    forms::SetControlsEnabled({dbDestino, b_Destino, dbPedExportacao}, !t.entradaPeloPedido);
  } else {
    if (!padrao) {
      forms::SetControlsEnabled({dbAlmoxarifado, B_Almoxarifado}, true);
    } else {
      Editavel(dbAlmoxarifado, false);
      B_Almoxarifado->setEnabled(false);
    }
    forms::SetControlsEnabled({dbDestino, b_Destino, dbPedExportacao}, true);
  }
}

// With the parameter on, the standard warehouse replaces the one in the row, on insert and on edit
// alike, and the edit is locked. Reading the parameter as 1 also proves that the list's query is
// open and has a row, so FieldByName can follow without another test.
void TF_Recepcao_Produto_Detalhe::RegraAlmoxarifado() {
  if (ParametroLista("UTILIZA_ALMOX_PADRAO_RECEPCAO") != 1) {
    Editavel(dbAlmoxarifado, true);
    forms::SetControlsEnabled({dbAlmoxarifado, B_Almoxarifado}, true);
    return;
  }
  if (Editando()) {
    Campo("Código Almoxarifado")
        .SetValue(lista_.Q_Parametros.FieldByName("ALMOXARIFADO_PADRAO_RECEPCAO").Value());
    // A value set by code does not leave the edit, so the exit handler is run by hand, as it would
    // run after typing.
    dbAlmoxarifadoExit();
  }
  Editavel(dbAlmoxarifado, false);
  B_Almoxarifado->setEnabled(false);
}

// Reloads the linked tags, then runs the item query again unless the products group was itself
// hidden; a parent that is not shown yet does not count. Reopening loses the current product, so a
// caller that needs it must locate it again.
void TF_Recepcao_Produto_Detalhe::AtualizaItensRecepcao() {
  CarregaTagsVinculadas();
  if (GroupBoxProdutos->isVisibleTo(this) || !GroupBoxProdutos->isHidden()) {
    Q_Item_Recepcao_Produto.Close();
    Q_Item_Recepcao_Produto.ParamByName("id_recepcao_produto").SetValue(Campo("ID_RECEPCAO_PRODUTO").Value());
    Q_Item_Recepcao_Produto.Open();
  }
}

// Weights show three decimals, so 12.5 appears as 12.500, while pieces and boxes show as whole
// numbers.
void TF_Recepcao_Produto_Detalhe::Q_Item_Recepcao_ProdutoAfterOpen() {
  for (const char* f : {"PESO", "PESO_ITEM", "PESO_TOTAL"})
    Q_Item_Recepcao_Produto.FieldByName(f).DisplayFormat = "0.000";
  for (const char* f : {"QUANTIDADE_PC", "QUANTIDADE_CAIXA", "QUANTIDADE_PC_TOTAL", "QUANTIDADE_CAIXA_TOTAL"})
    Q_Item_Recepcao_Produto.FieldByName(f).DisplayFormat = "0";
  // Once items exist the reception date cannot change.
  cxDataRecepcao->setEnabled(Q_Item_Recepcao_Produto.IsEmpty());
}

// 0 stands for no product, which happens while the item query is closed or empty; the pallet frame
// is called with that value too.
double TF_Recepcao_Produto_Detalhe::ProdutoAtual() const {
  if (!Q_Item_Recepcao_Produto.Active() || Q_Item_Recepcao_Produto.IsEmpty()) return 0;
  return Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
}

// Keeps the pallet grid on the product under the cursor. Moves of the cursor before the window is
// shown or while it closes are ignored through ativo.
void TF_Recepcao_Produto_Detalhe::Q_Item_Recepcao_ProdutoAfterScroll() {
  if (!ativo || !lista_.MainTable.Active()) return;
  F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
}

// Only sets the flag, from the database and not from the row in memory. Call it before
// BloqueiaRecepcaoOrdemTransferencia, which acts on that flag.
void TF_Recepcao_Produto_Detalhe::VerificarOrdemTransferencia(double id) {
  v_gerada_automatico_ordem_transferencia =
      ValorConsulta(
          "SELECT COUNT(*) FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id "
          "AND id_ordem_transferencia IS NOT NULL",
          {{"id", id}})
          .AsInteger() > 0;
}

void TF_Recepcao_Produto_Detalhe::BloqueiaRecepcaoOrdemTransferencia() {
  if (!v_gerada_automatico_ordem_transferencia) return;
  HabilitaControles(this, false);
  // The exit button is enabled again after the general lock; otherwise the operator would have no
  // button to leave by.
  B_Sair->setEnabled(true);
  forms::MessageDlg(
      "Recepção Gerada Automaticamente através do processo de Ordem de Transferência. Somente é permitido "
      "visualizar os "
      "dados",
      forms::mtInformation, {forms::mbOK});
}

// With the parameter on, DBEdit10 becomes read-only and the weighing edit and its button appear;
// with it off the edit is typed in and they are hidden. A disabled DBEdit10 hides them in both
// cases, so call this after its enabled state has been decided.
void TF_Recepcao_Produto_Detalhe::habilitaPesagemBalancao() {
  const bool placa = ParametroLista("SOLICITA_PLACA_RECEPCAO") == 1;
  if (DBEdit10->isEnabled()) {
    forms::SetReadOnly(DBEdit10, placa);
    for (QWidget* w : {static_cast<QWidget*>(lblPesagem), static_cast<QWidget*>(edtPesagem),
                       static_cast<QWidget*>(btnPesagem)})
      w->setVisible(placa);
  } else {
    for (QWidget* w : {static_cast<QWidget*>(lblPesagem), static_cast<QWidget*>(edtPesagem),
                       static_cast<QWidget*>(btnPesagem)})
      w->setVisible(false);
  }
}

bool TF_Recepcao_Produto_Detalhe::RecepcaoEncerrada(double id) {
  return recepcao::RecepcaoEncerradaNoBanco(db::Variant(id));
}

// Gives 0 for a code that is no number, for an entity without a supplier row and for a supplier
// whose SIF is null; the caller cannot tell these apart.
int TF_Recepcao_Produto_Detalhe::BuscaSifFornecedor(const std::string& codigoEntidade) {
  double codigo = 0;
  if (!forms::TryStrToFloat(forms::Trim(codigoEntidade), codigo)) return 0;
  const db::Variant sif = ValorConsulta(
      "SELECT f.sif FROM veska_mat.fornecedor f, veska_ven.entidade e "
      "WHERE f.id_entidade = e.id_entidade AND e.codigo_entidade = :codigo",
      {{"codigo", codigo}});
  return sif.IsNull() ? 0 : static_cast<int>(sif.AsInteger());
}

// Checks the reception's warehouse against the invoice. True means the product is on the invoice
// and each of its lines has that warehouse; false means that the invoice has no rows or lacks the
// product. A different warehouse does not return: it aborts. With lines of the product at
// warehouses 5 and 7 and a reception at 5, the first line passes and the second one aborts.
bool TF_Recepcao_Produto_Detalhe::VerificaAlmoxarifadoNota() {
  double entidade = 0;
  if (!forms::TryStrToFloat(forms::Trim(DBEdit1->text().toStdString()), entidade)) {
    // The invoice is matched by its supplier's code: a code that is no number matches nothing.
    forms::MessageDlg("Atenção! Código da Entidade inválido: informe o código numérico da Entidade.",
                      forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  Q_ValidaAlmoxarifadoNotaEntrada.Close();
  Q_ValidaAlmoxarifadoNotaEntrada.ParamByName("CODIGO_EMPRESA").SetAsInteger(EmpresaAtual());
  Q_ValidaAlmoxarifadoNotaEntrada.ParamByName("NOTA_ENTRADA")
      .SetAsString(Campo("Número Nota Entrada").AsString());
  Q_ValidaAlmoxarifadoNotaEntrada.ParamByName("SERIE").SetAsString(DBEdit4->text().toStdString());
  Q_ValidaAlmoxarifadoNotaEntrada.ParamByName("ENTIDADE").SetAsFloat(entidade);
  Q_ValidaAlmoxarifadoNotaEntrada.Open();
  if (Q_ValidaAlmoxarifadoNotaEntrada.IsEmpty()) return false;
  // Every item of the invoice for the product being received is checked, in item order; the
  // product edit holds the product code, which the invoice item carries as its material code.
  const std::string almoxarifado = forms::Trim(Campo("Código Almoxarifado").AsString());
  const std::string produto = forms::Trim(edProduto->text().toStdString());
  bool produtoNaNota = false;
  for (Q_ValidaAlmoxarifadoNotaEntrada.First(); !Q_ValidaAlmoxarifadoNotaEntrada.Eof();
       Q_ValidaAlmoxarifadoNotaEntrada.Next()) {
    db::TQuery& q = Q_ValidaAlmoxarifadoNotaEntrada;
    if (forms::Trim(q.FieldByName("CODIGO_MATERIAL").AsString()) != produto) continue;
    produtoNaNota = true;
    if (forms::Trim(q.FieldByName("CODIGO_ALMOXARIFADO").AsString()) == almoxarifado) continue;
    // The name shown comes from the current item row when there is one, otherwise from the
    // header's description field.
    const std::string nomeLinha = Q_Item_Recepcao_Produto.Active() && !Q_Item_Recepcao_Produto.IsEmpty()
                                      ? Q_Item_Recepcao_Produto.FieldByName("NOME_ALMOXARIFADO").AsString()
                                      : Campo("Descrição Almoxarifado").AsString();
    const std::string texto =
        "O Almoxarifado: " + dbAlmoxarifado->text().toStdString() + " - " + nomeLinha +
        " está Divergente do Almoxarifado " + q.FieldByName("CODIGO_ALMOXARIFADO").AsString() + " - " +
        q.FieldByName("NOME").AsString() +
        " Informado nos Itens da Nota: " + q.FieldByName("NOTA_ENTRADA").AsString() +
        " Série: " + q.FieldByName("SERIE").AsString() +
        " Emitida Dia: " + q.FieldByName("DATA_EMISSAO").AsString() + " Por Favor, Verifique o Almoxarifado!";
    forms::MessageDlg(texto, forms::mtError, {forms::mbOK});
    if (forms::CanFocus(dbAlmoxarifado)) SetActiveControl(dbAlmoxarifado);
    // The wrong warehouse is cleared before Abort, because nothing after it runs and the operator
    // must be left with an empty field to fill in.
    PoeEmEdicao();
    Campo("Código Almoxarifado").Clear();
    forms::Abort();
  }
  return produtoNaNota;
}

// Offers the entry by file, the fifth form, only when the entity's warehouse integrates with "A".
// A missing entity just hides it, while an entity without a warehouse also brings a message and,
// with abortar_processo, stops the caller. For another item index of the list nothing changes.
void TF_Recepcao_Produto_Detalhe::localizaArmazenagem(bool abortar_processo) {
  if (lista_.TipoRecepcaoItemIndex() != 5) return;
  auto semArquivo = [this] {
    rgFormaEntradaItens[4]->setVisible(false);
    pnlImportacaoProdutosArmazenagem->setVisible(false);
    // A hidden radio must not stay selected, so the entry falls back to the first form.
    if (FormaEntradaIndice() == 4) SetFormaEntradaIndice(0);
  };
  const db::TField& entidade = Campo("Código Entidade");
  if (CampoVazio(entidade) || entidade.AsFloat() <= 0) {
    semArquivo();
    return;
  }
  Q_Armazem.Close();
  Q_Armazem.ParamByName("codigo_entidade").SetAsFloat(entidade.AsFloat());
  Q_Armazem.Open();
  if (!Q_Armazem.IsEmpty()) {
    const bool arquivo = forms::UpperCase(Q_Armazem.FieldByName("FORMA_INTEGRACAO").AsString()) == "A";
    rgFormaEntradaItens[4]->setVisible(arquivo);
    pnlImportacaoProdutosArmazenagem->setVisible(FormaEntradaIndice() == 4 && arquivo);
    if (!arquivo && FormaEntradaIndice() == 4) SetFormaEntradaIndice(0);
    return;
  }
  forms::MessageDlg("ATENÇÃO! É necessário vincular a Entidade a um Armazém. Por favor verifique.",
                    forms::mtError, {forms::mbOK});
  // Done before the possible Abort, so the file entry is already hidden when the caller is
  // stopped.
  semArquivo();
  if (abortar_processo) forms::Abort();
}

// On a closed reception the order is locked and its value kept, whatever the tick. Otherwise the
// tick opens the edit, and removing it clears the order, but only while the row is in insert or
// edit.
void TF_Recepcao_Produto_Detalhe::ckbPedidoVendaClick() {
  if (lista_.Encerrou) {
    Editavel(edtPedidoVenda, false);
    btnPedidoVenda->setEnabled(false);
    return;
  }
  if (ckbPedidoVenda->isChecked()) {
    Editavel(edtPedidoVenda, true);
    btnPedidoVenda->setEnabled(true);
  } else {
    Editavel(edtPedidoVenda, false);
    btnPedidoVenda->setEnabled(false);
    if (Editando() && !Campo("SEQUENCIAL_PEDIDO_VENDA").IsNull()) Campo("SEQUENCIAL_PEDIDO_VENDA").Clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Toolbar and closing.

void TF_Recepcao_Produto_Detalhe::b_DetalheClick() {
  const bool fechada = RecepcaoEncerrada(Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  if (!GroupBoxProdutos->isVisibleTo(this) && GroupBoxProdutos->isHidden()) return;
  // The current product is noted before the item window opens, because the refresh afterwards
  // reopens the query and loses the position.
  const db::Variant produto = Q_Item_Recepcao_Produto.Active() && !Q_Item_Recepcao_Produto.IsEmpty()
                                  ? Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").Value()
                                  : db::Variant();
  TF_Recepcao_Produto_Detalhe_Item::MostraItens(&lista_, Campo("ID_RECEPCAO_PRODUTO").Value(), produto,
                                                fechada);
  tagsVinculadas_.clear();  // a box deleted there gave its trolley's tag back
  // A box removed there may be the one on the scale: the next weighing waits for an empty scale.
  EstadoBalanca.EsperaVazia();
  AtualizaItensRecepcao();
  // A product whose boxes were all deleted is no longer found; the result of the search is not
  // needed.
  if (!produto.IsNull()) Q_Item_Recepcao_Produto.Locate("SEQUENCIAL_PRODUTO", produto);
  HabilitaNotaEntrada();
}

void TF_Recepcao_Produto_Detalhe::btnEstornarClick() {
  // The item list is refreshed whether the reversal dialog ends well or fails.
  struct Limpeza {
    TF_Recepcao_Produto_Detalhe* w;
    ~Limpeza() {
      w->UltimaTag = db::Variant(std::string());
      w->tagsVinculadas_.clear();  // a reversed box gave its trolley's tag back
      // The box on the scale may be the one reversed, or one lifted and put back meanwhile: the
      // next weighing waits for the scale to settle empty.
      w->EstadoBalanca.EsperaVazia();
      w->MostraRetireCaixa();
      // The destructor may run while an exception is already on its way, and one that escaped from
      // it would end the program. The database work therefore goes through RunGuarded.
      if (w->Q_Item_Recepcao_Produto.Active())
        forms::RunGuarded([this] {
          w->AtualizaItensRecepcao();
          w->HabilitaNotaEntrada();
        });
    }
  } limpeza{this};
  // The last tag is forgotten before the reversal as well as after it, so the dialog does not
  // start with a tag read earlier.
  UltimaTag = db::Variant(std::string());
  EstornarRecepcaoProduto(lista_);
}

// The base handler starts the new reception; then the visible date and lot edits are emptied so
// the previous values do not carry over. ConfiguraDatasItem empties those it hides.
void TF_Recepcao_Produto_Detalhe::B_NovoClick() {
  TF_DetailGrid5::B_NovoClick();
  for (QLineEdit* e : {cxDataAbate, cxDataValidade, EdtNumeroLote})
    if (e->isVisibleTo(this)) e->clear();
}

void TF_Recepcao_Produto_Detalhe::FormClose(forms::TCloseAction& Action) {
  // Off while the base closes, so that scrolling caused by the closing does not refresh the
  // pallets; it is turned on again when the operator cancels.
  ativo = false;
  TF_DetailGrid5::FormClose(Action);
  // The operator answered Cancel to the save question: the window stays open with its edit.
  if (Action == forms::caNone) {
    ativo = true;
    return;
  }
  // Ports, settings file and RFID reader are handled in separate guarded steps: a port that fails
  // to close does not keep the printer port from being stored or the reader from being switched
  // off.
  try {
    FechaPorta(&ComPortLeitor);
    FechaPortaBalanca();
  } catch (...) {
  }
  recepcao::ReabreNaMesmaRecepcao(lista_.MainTable, "ID_RECEPCAO_PRODUTO");
  try {
    forms::TIniFile ini(ArquivoPortaImpressora());
    ini.WriteString(Name(), "PORTIMPRESSORA", cbPortaImpressora->currentText().toStdString());
  } catch (...) {
  }
  if (terminal_utiliza_rfid) {
    try {
      // Done only when FormShow found RFID settings for this terminal.
      AtivarLeitorRFID(ssClient, false);
    } catch (...) {
    }
  }
}

// The caller owns the returned window, while the global pointer only refers to it. For any kind
// other than Produto the result is null, so the caller must test it.
std::unique_ptr<TDetalheRecepcao> DetalheRecepcaoPadrao(TF_Recepcao_Produto& lista,
                                                        recepcao::JanelaDetalhe tipo) {
  if (tipo == recepcao::JanelaDetalhe::Produto) {
    auto janela = std::make_unique<TF_Recepcao_Produto_Detalhe>(lista);
    F_Recepcao_Produto_Detalhe = janela.get();
    return janela;
  }
  return nullptr;
}
