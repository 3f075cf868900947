#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/Exception.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_PalletRecepcao.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::CodigoFabrica;

namespace {

const char* const kPortasImpressora[] = {"PRN", "TSPRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"};
const char* const kCR = "\r";
const char* const kMensagemLayout = "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra!";
// The net weight a weighing may record: above 1 kg and below 300 kg.
constexpr double kPesoMinimo = 1;
constexpr double kPesoMaximo = 300;

db::Variant Valor(const std::string& sql, const db::ParamValues& params = {}) {
  return recepcao::ValorConsulta(sql, params);
}

bool Vazio(const db::TField& f) { return f.IsNull() || forms::Trim(f.AsString()).empty(); }

[[noreturn]] void Recusa(const std::string& texto, forms::TMsgDlgType tipo = forms::mtError) {
  forms::MessageDlg(texto, tipo, {forms::mbOK});
  forms::Abort();
}

using recepcao::Botao;
using recepcao::Painel;

QLineEdit* Edit(QWidget* dono, const char* nome) {
  auto* e = new QLineEdit(dono);
  e->setObjectName(QString::fromUtf8(nome));
  return e;
}

double Numero(const std::string& texto, double padrao = 0) {
  double v = 0;
  return forms::TryStrToFloat(forms::Trim(texto), v) ? v : padrao;
}

double Numero(const QLineEdit* e, double padrao = 0) { return Numero(e->text().toStdString(), padrao); }

// Round half to even at a number of decimals.
double ArredondaPar(double valor, int decimais) {
  const double fator = std::pow(10.0, decimais);
  return std::nearbyint(valor * fator) / fator;
}

// The text of a field "as a number" for box numbers: digits only, formatted with a zero mask.
std::string FormataNumero(double numero, size_t digitos) {
  return forms::FormatFloat(std::string(digitos, '0'), numero);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction.

TF_RecepcaoProdutoDetalheRetornoEstoque::TF_RecepcaoProdutoDetalheRetornoEstoque(TF_Recepcao_Produto& lista)
    : TF_DetailGrid5(&lista), Q_ItemRecepcaoProduto("Q_ItemRecepcaoProduto"),
      dsItemRecepcaoProduto(this, "dsItemRecepcaoProduto"), qryBalanca("qryBalanca"),
      Q_ParametrosProducao("Q_ParametrosProducao"), Q_LocalizaCaixa("Q_LocalizaCaixa"),
      Q_LinhaProduto("Q_LinhaProduto"), Q_AddItemRecepcao("Q_AddItemRecepcao"),
      ComPortBalanca("ComPortBalanca", this), ComDataPacketBalanca("ComDataPacketBalanca", this),
      ComPortLeitor("ComPortLeitor", this), ComDataPacketLeitor("ComDataPacketLeitor", this), lista_(lista) {
  setObjectName(QStringLiteral("F_RecepcaoProdutoDetalheRetornoEstoque"));
  SetCaption("Detalhe Recepção Produto");
  resize(recepcao::kLarguraMaximaJanela, recepcao::kAlturaMaximaJanela);
  KeyPreview = true;
  dbc::TDataSource* ds = &lista_.DS_MainTable;
  auto edit = [&](QWidget* dono, const char* nome, const char* campo) {
    return recepcao::EditCampo(dono, nome, ds, campo);
  };
  auto texto = [&](QWidget* dono, const char* nome, const char* campo) {
    return recepcao::TextoCampo(dono, nome, ds, campo);
  };
  auto legenda = recepcao::Legenda;

  b_Detalhe = Botao(this, "b_Detalhe", "Detalhes");
  btnEstornar = Botao(this, "btnEstornar", "&Estornar");
  ToolBar1->addWidget(b_Detalhe);
  ToolBar1->addWidget(btnEstornar);

  auto* corpo = new QHBoxLayout();
  auto* esquerda = new QVBoxLayout();
  corpo->addLayout(esquerda, 1);
  ClientLayout->addLayout(corpo, 1);

  // Header.
  pnlDadosRecepcao = Painel(this, "pnlDadosRecepcao");
  auto* g = new QGridLayout(pnlDadosRecepcao);
  int l = 0;
  g->addWidget(legenda(pnlDadosRecepcao, "Código"), l, 0);
  txtCodigoRecepcao = texto(pnlDadosRecepcao, "txtCodigoRecepcao", "ID_RECEPCAO_PRODUTO");
  g->addWidget(txtCodigoRecepcao, l, 1);
  txtTipoRecepcao = texto(pnlDadosRecepcao, "txtTipoRecepcao", "Descrição Tipo Recepção");
  g->addWidget(txtTipoRecepcao, l, 2, 1, 2);
  g->addWidget(legenda(pnlDadosRecepcao, "Data Recepção"), l, 4);
  edtDataRecepcao = new dbc::TDBDateEdit(pnlDadosRecepcao);
  edtDataRecepcao->setObjectName(QStringLiteral("edtDataRecepcao"));
  edtDataRecepcao->SetDataSource(ds);
  edtDataRecepcao->SetDataField("Data Recepção");
  g->addWidget(edtDataRecepcao, l++, 5);
  auto linha = [&](const char* rotulo, dbc::TDBEdit*& e, const char* nomeEdit, const char* campo, QToolButton*& b,
                   const char* nomeBotao) {
    g->addWidget(legenda(pnlDadosRecepcao, rotulo), l, 0);
    e = edit(pnlDadosRecepcao, nomeEdit, campo);
    b = Botao(pnlDadosRecepcao, nomeBotao);
    g->addWidget(e, l, 1);
    g->addWidget(b, l, 2);
  };
  linha("Entidade", edtEntidade, "edtEntidade", "Código Entidade", btnEntidade, "btnEntidade");
  txtEntidade = texto(pnlDadosRecepcao, "txtEntidade", "Nome Entidade");
  g->addWidget(txtEntidade, l++, 3, 1, 3);
  linha("Nota Fiscal", edtNumeroDocumento, "edtNumeroDocumento", "NOTA_SAIDA", btnNumeroDocumento,
        "btnNumeroDocumento");
  txtSerie = legenda(pnlDadosRecepcao, "");
  txtSerie->setObjectName(QStringLiteral("txtSerie"));
  g->addWidget(txtSerie, l++, 3);
  rgFormaEntrada = new QGroupBox(QStringLiteral("Forma Entrada"), pnlDadosRecepcao);
  rgFormaEntrada->setObjectName(QStringLiteral("rgFormaEntrada"));
  {
    auto* h = new QHBoxLayout(rgFormaEntrada);
    for (const char* t : {"Leitor", "Balança"}) {
      auto* r = new QRadioButton(QString::fromUtf8(t), rgFormaEntrada);
      h->addWidget(r);
      rgFormaEntradaItens.push_back(r);
      forms::Connect(r, &QRadioButton::clicked, this, [this] { rgFormaEntradaPropertiesChange(); });
    }
  }
  g->addWidget(rgFormaEntrada, l++, 0, 1, 6);
  linha("Almoxarifado", edtAlmoxarifado, "edtAlmoxarifado", "Código Almoxarifado", btnAlmoxarifado,
        "btnAlmoxarifado");
  txtAlmoxarifado = texto(pnlDadosRecepcao, "txtAlmoxarifado", "Descrição Almoxarifado");
  g->addWidget(txtAlmoxarifado, l++, 3, 1, 3);
  linha("Destino", edtDestino, "edtDestino", "CODIGO_DESTINO", btnDestino, "btnDestino");
  txtDestino = texto(pnlDadosRecepcao, "txtDestino", "DESCRICAO_DESTINO_RECEPCAO");
  g->addWidget(txtDestino, l++, 3, 1, 3);
  g->addWidget(legenda(pnlDadosRecepcao, "Observação"), l, 0);
  edtObservacao = new dbc::TDBMemo(pnlDadosRecepcao);
  edtObservacao->setObjectName(QStringLiteral("edtObservacao"));
  edtObservacao->SetDataSource(ds);
  edtObservacao->SetDataField("OBSERVACAO");
  edtObservacao->setMaximumHeight(48);
  g->addWidget(edtObservacao, l++, 1, 1, 5);
  esquerda->addWidget(pnlDadosRecepcao);

  // Weighing group.
  GroupBoxPesagem = new QGroupBox(QStringLiteral(" Pesagem "), this);
  GroupBoxPesagem->setObjectName(QStringLiteral("GroupBoxPesagem"));
  {
    auto* gp = new QGridLayout(GroupBoxPesagem);
    int c = 0;
    auto campo = [&](const char* rotulo, QLineEdit*& e, const char* nome, QLabel** rot = nullptr) {
      QLabel* lb = legenda(GroupBoxPesagem, rotulo);
      if (rot) *rot = lb;
      e = Edit(GroupBoxPesagem, nome);
      gp->addWidget(lb, 0, c);
      gp->addWidget(e, 1, c++);
    };
    campo("Número Caixa", edtNumeroCaixa, "edtNumeroCaixa");
    btnNumeroCaixa = Botao(GroupBoxPesagem, "btnNumeroCaixa");
    gp->addWidget(btnNumeroCaixa, 1, c++);
    campo("Produto<F2>", edtProduto, "edtProduto");
    btnProduto = Botao(GroupBoxPesagem, "btnProduto");
    gp->addWidget(btnProduto, 1, c++);
    campo("Tara", edtTara, "edtTara", &lblTara);
    campo("Peso <F6>", edtPesoBruto, "edtPesoBruto");
    edtPesoBruto->setReadOnly(true);
    campo("Peças", edtPecas, "edtPecas", &lblPecas);
    campo("Data Abate", edtDataAbate, "edtDataAbate", &lblDataAbate);
    campo("Data Validade", edtDataValidade, "edtDataValidade", &lblDataValidade);
    campo("Número Lote", edtNumeroLote, "edtNumeroLote", &lblNumeroLote);
    edtNumeroLote->setMaxLength(30);
    LedProduto = legenda(GroupBoxPesagem, "");
    LedProduto->setObjectName(QStringLiteral("LedProduto"));
    LedProduto->setFixedSize(16, 16);
    gp->addWidget(LedProduto, 1, c++);
    btnPesagem = Botao(GroupBoxPesagem, "btnPesagem", "Confirma");
    btnPesagem->setToolTip(QStringLiteral("Confirma pesagem"));
    btnPesagem->setEnabled(false);
    gp->addWidget(btnPesagem, 1, c++);
    txtPesoLiquido = legenda(GroupBoxPesagem, "0.000");
    txtPesoLiquido->setObjectName(QStringLiteral("txtPesoLiquido"));
    QFont f = txtPesoLiquido->font();
    f.setPointSize(28);
    f.setBold(true);
    txtPesoLiquido->setFont(f);
    gp->addWidget(txtPesoLiquido, 0, c, 3, 1);
    txtProduto = legenda(GroupBoxPesagem, "");
    txtProduto->setObjectName(QStringLiteral("txtProduto"));
    gp->addWidget(txtProduto, 2, 2, 1, 4);
    lblGrupo = legenda(GroupBoxPesagem, "");
    lblGrupo->setObjectName(QStringLiteral("lblGrupo"));
    lblFamilia = legenda(GroupBoxPesagem, "");
    lblFamilia->setObjectName(QStringLiteral("lblFamilia"));
    gp->addWidget(lblGrupo, 3, 0, 1, 3);
    gp->addWidget(lblFamilia, 3, 3, 1, 3);
  }
  esquerda->addWidget(GroupBoxPesagem);
  pnlTopoCodBar = Painel(this, "pnlTopoCodBar");
  {
    auto* h = new QHBoxLayout(pnlTopoCodBar);
    h->addWidget(legenda(pnlTopoCodBar, "Código de Barras"));
    edtCodBar = Edit(pnlTopoCodBar, "edtCodBar");
    h->addWidget(edtCodBar, 1);
  }
  esquerda->addWidget(pnlTopoCodBar);
  GroupBoxProdutos = new QGroupBox(QStringLiteral(" Produtos "), this);
  GroupBoxProdutos->setObjectName(QStringLiteral("GroupBoxProdutos"));
  {
    auto* v = new QVBoxLayout(GroupBoxProdutos);
    grdItens = new dbc::TDBGrid(GroupBoxProdutos);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->ReadOnly = true;
    grdItens->SetDataSource(&dsItemRecepcaoProduto);
    const std::pair<const char*, const char*> colunas[] = {
        {"CODIGO_PRODUTO", "Produto"},          {"CODIGO_DESCRICAO_PRODUTO", "Descrição Produto"},
        {"PESO", "Peso (Kg)"},                  {"QUANTIDADE_CAIXA", "Qtd Cx"},
        {"QUANTIDADE_PC", "Qtd Pcs"},           {"CODIGO_ALMOXARIFADO", "Almoxarifado"},
        {"NOME_ALMOXARIFADO", "Nome"},          {"DESCRICAO_DESTINO", "Destino"},
    };
    for (const auto& [c, t] : colunas) grdItens->AddColumn(c, t);
    v->addWidget(grdItens, 1);
  }
  esquerda->addWidget(GroupBoxProdutos, 1);

  // Options.
  pnlControles = Painel(this, "pnlControles");
  {
    auto* v = new QVBoxLayout(pnlControles);
    auto check = [&](const char* nome, const char* t) {
      auto* c = new QCheckBox(QString::fromUtf8(t), pnlControles);
      c->setObjectName(QString::fromUtf8(nome));
      v->addWidget(c);
      return c;
    };
    ckbPesoAutomatico = check("ckbPesoAutomatico", "Pesagem Automática");
    ckbGancheira = check("ckbGancheira", "Gancheira");
    SpinGancheira = new QSpinBox(pnlControles);
    SpinGancheira->setObjectName(QStringLiteral("SpinGancheira"));
    SpinGancheira->setRange(1, 9999);
    SpinGancheira->setValue(1);
    v->addWidget(SpinGancheira);
    ckbImprimeEtiqueta = check("ckbImprimeEtiqueta", "Imprimir Etiqueta");
    cbPaletizar = check("cbPaletizar", "Paletizar");
    v->addWidget(legenda(pnlControles, "S.I.F"));
    edtSif = new TNumEdit(pnlControles, QStringLiteral("edtSif"));
    edtSif->SetDecimals(0);
    v->addWidget(edtSif);
    pnlPortaImpressora = Painel(pnlControles, "pnlPortaImpressora");
    auto* gp = new QGridLayout(pnlPortaImpressora);
    gp->addWidget(legenda(pnlPortaImpressora, "Idioma"), 0, 0);
    edtIdioma = Edit(pnlPortaImpressora, "edtIdioma");
    btnIdioma = Botao(pnlPortaImpressora, "btnIdioma");
    txtIdioma = legenda(pnlPortaImpressora, "< Nenhum >");
    txtIdioma->setObjectName(QStringLiteral("txtIdioma"));
    gp->addWidget(edtIdioma, 0, 1);
    gp->addWidget(btnIdioma, 0, 2);
    gp->addWidget(txtIdioma, 1, 0, 1, 3);
    gp->addWidget(legenda(pnlPortaImpressora, "Porta"), 2, 0);
    cmbPortaImpressora = new QComboBox(pnlPortaImpressora);
    cmbPortaImpressora->setObjectName(QStringLiteral("cmbPortaImpressora"));
    for (const char* p : kPortasImpressora) cmbPortaImpressora->addItem(QString::fromUtf8(p));
    gp->addWidget(cmbPortaImpressora, 2, 1, 1, 2);
    pnlPortaImpressora->setVisible(false);
    v->addWidget(pnlPortaImpressora);
    pnlModeloBalanca = Painel(pnlControles, "pnlModeloBalanca");
    auto* hb = new QVBoxLayout(pnlModeloBalanca);
    hb->addWidget(legenda(pnlModeloBalanca, "Balança"));
    cmbBalanca = new QComboBox(pnlModeloBalanca);
    cmbBalanca->setObjectName(QStringLiteral("cmbBalanca"));
    hb->addWidget(cmbBalanca);
    v->addWidget(pnlModeloBalanca);
    v->addStretch(1);
  }
  corpo->addWidget(pnlControles);
  pnlPaletizar = recepcao::PainelPaletizar(this, F_FramePaletizar1);
  pnlPaletizar->setVisible(false);
  corpo->addWidget(pnlPaletizar);
  // As the product detail window: it fits a station screen, and the palletizing panel keeps its
  // place while hidden.
  recepcao::ReservaLugar(pnlPaletizar);
  recepcao::ReservaLugar(pnlPortaImpressora);
  recepcao::RolaConteudo(this, ClientLayout, corpo);
  const std::pair<QLineEdit*, const char*> larguras[] = {
      {edtPesoBruto, "9.999,999"},     {edtTara, "999,999"},            {edtPecas, "99999"},
      {edtNumeroCaixa, "00000000000"}, {edtProduto, "9999999999999"},  {edtDataAbate, "99/99/9999"},
      {edtDataValidade, "99/99/9999"},
  };
  for (const auto& [e, texto] : larguras) recepcao::LarguraPara(e, texto);

  // Queries.
  Q_ItemRecepcaoProduto.DatabaseName = "Data_Base";
  Q_ItemRecepcaoProduto.SQL.Assign(std::vector<std::string>{
      "SELECT g.*,",
      "       (SELECT NVL(SUM(t.peso), 0) FROM veska_ven.item_recepcao_produto t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) PESO_TOTAL,",
      "       (SELECT NVL(SUM(t.quantidade), 0) FROM veska_ven.item_recepcao_produto t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) QUANTIDADE_PC_TOTAL,",
      "       (SELECT COUNT(*) FROM veska_ven.item_recepcao_produto t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) QUANTIDADE_CAIXA_TOTAL",
      "  FROM (SELECT i.sequencial_produto SEQUENCIAL_PRODUTO, p.codigo_produto CODIGO_PRODUTO,",
      "               p.codigo_produto || ' - ' || NVL(p.descricao_faturamento, p.descricao) CODIGO_DESCRICAO_PRODUTO,",
      "               p.descricao DESCRICAO, d.descricao DESCRICAO_DESTINO, d.codigo_destino CODIGO_DESTINO,",
      "               i.codigo_almoxarifado CODIGO_ALMOXARIFADO, a.descricao NOME_ALMOXARIFADO,",
      "               NVL(SUM(i.peso), 0) PESO,",
      "               DECODE(NVL(SUM(i.quantidade), 0), 0, 0, SUM(i.peso) / SUM(i.quantidade)) PESO_ITEM,",
      "               NVL(SUM(i.quantidade), 0) QUANTIDADE_PC, COUNT(*) QUANTIDADE_CAIXA",
      "          FROM veska_ven.item_recepcao_produto i, veska_ven.produto p,",
      "               veska_ven.destino_recepcao_produto d, veska_mat.almoxarifado a",
      "         WHERE p.sequencial_produto = i.sequencial_produto",
      "           AND d.id_destino_recepcao_produto(+) = i.id_destino_recepcao_produto",
      "           AND a.codigo_almoxarifado(+) = i.codigo_almoxarifado",
      "           AND i.id_recepcao_produto = :id_recepcao_produto",
      "         GROUP BY i.sequencial_produto, p.codigo_produto, p.descricao_faturamento, p.descricao, d.descricao,",
      "                  d.codigo_destino, i.codigo_almoxarifado, a.descricao) g",
      " ORDER BY g.codigo_produto"});
  Q_ItemRecepcaoProduto.AfterOpen = [this](db::TDataSet&) {
    for (const char* f : {"PESO", "PESO_TOTAL"}) Q_ItemRecepcaoProduto.FieldByName(f).DisplayFormat = ",#0.000";
    for (const char* f : {"QUANTIDADE_PC", "QUANTIDADE_CAIXA"}) Q_ItemRecepcaoProduto.FieldByName(f).DisplayFormat = ",#0";
    Q_ItemRecepcaoProdutoAfterScroll();
  };
  Q_ItemRecepcaoProduto.AfterScroll = [this](db::TDataSet&) { Q_ItemRecepcaoProdutoAfterScroll(); };
  dsItemRecepcaoProduto.SetDataSet(&Q_ItemRecepcaoProduto);
  qryBalanca.DatabaseName = "Data_Base";
  qryBalanca.SQL.Assign(std::vector<std::string>{
      "SELECT i.descricao_balanca DESCRICAO_BALANCA, i.id_balanca ID_BALANCA,",
      "       i.id_parametro_balanca_item ID_PARAMETRO_BALANCA_ITEM,",
      "       NVL(pb.permite_enderecar_camara, 0) PERMITE_ENDERECAR_CAMARA, pb.porta_impressora_1 PORTA_IMPRESSORA_1",
      "  FROM veska_pcp.parametro_balanca_item i, veska_pcp.balanca b, veska_pcp.parametro_balanca pb",
      " WHERE pb.id_parametro_balanca = i.id_parametro_balanca AND b.id_balanca(+) = i.id_balanca",
      "   AND pb.codigo_empresa = :codigo_empresa AND pb.estacao = :estacao",
      " ORDER BY NVL(i.padrao, 0) DESC, i.id_parametro_balanca_item"});
  Q_ParametrosProducao.DatabaseName = "Data_Base";
  Q_ParametrosProducao.SQL.SetText(
      "SELECT tara_carretilha TARA_CARRETILHA, tara_gancheira TARA_GANCHEIRA, mensagem_automatica MENSAGEM_AUTOMATICA, "
      "layout_gancheira LAYOUT_GANCHEIRA FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa");
  Q_LocalizaCaixa.DatabaseName = "Data_Base";
  Q_LocalizaCaixa.SQL.Assign(std::vector<std::string>{
      "SELECT l.id_lote_entrada ID_LOTE_ENTRADA, NVL(l.peso_expedido, l.peso) PESO, l.quantidade QUANTIDADE,",
      "       l.data_producao DATA_PRODUCAO, l.data_abate DATA_ABATE, p.sequencial_produto SEQUENCIAL_PRODUTO,",
      "       p.codigo_produto CODIGO_PRODUTO, l.tara_embalagem TARA_EMBALAGEM, l.tara_caixa TARA_CAIXA,",
      "       l.tara_total TARA_TOTAL, l.id_linha_producao ID_LINHA_PRODUCAO, NVL(l.cancelado, 0) CANCELADO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l2, veska_ven.item_recepcao_produto i2,",
      "               veska_ven.recepcao_produto r2",
      "         WHERE l2.numero_caixa = l.numero_caixa AND i2.id_item_recepcao_produto = l2.id_item_recepcao_produto",
      "           AND r2.id_recepcao_produto = i2.id_recepcao_produto AND r2.tipo_recepcao = " +
          recepcao::CodigoSQL(recepcao::kTipoRetornoEstoque),
      "           AND NVL(l2.expedido, 0) = 0) DEVOLVIDO,",
      "       DECODE(NVL(l.expedido, 0), 1, 1, DECODE(l.id_item_pedido_lote, NULL, 0, 1)) EXPEDIDO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l3",
      "         WHERE l3.numero_caixa = l.numero_caixa AND l3.id_item_recepcao_produto IS NOT NULL) TEM_RECEPCAO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l4",
      "         WHERE l4.numero_caixa = l.numero_caixa AND l4.id_item_pedido_lote IS NOT NULL) TEM_ITEM_LOTE",
      "  FROM veska_pcp.lote_entrada l, veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto r,",
      "       veska_ven.produto p",
      " WHERE l.numero_caixa = :NUMERO_CAIXA",
      "   AND i.id_item_recepcao_produto(+) = l.id_item_recepcao_produto",
      "   AND r.id_recepcao_produto(+) = i.id_recepcao_produto",
      "   AND NVL(r.codigo_empresa, :CODIGO_EMPRESA) = :CODIGO_EMPRESA",
      "   AND p.sequencial_produto = l.sequencial_produto",
      " ORDER BY l.id_lote_entrada DESC"});
  Q_LinhaProduto.DatabaseName = "Data_Base";
  Q_LinhaProduto.SQL.SetText(
      "SELECT l.codigo_linha CODIGO_LINHA, l.origem ORIGEM, l.valida_palletizacao_expedicao "
      "VALIDA_PALLETIZACAO_EXPEDICAO, p.sequencial_produto SEQUENCIAL_PRODUTO FROM veska_ven.linha l, "
      "veska_ven.produto p WHERE l.codigo_linha = p.codigo_linha AND p.sequencial_produto = :sequencial_produto");
  Q_AddItemRecepcao.DatabaseName = "Data_Base";
  Q_AddItemRecepcao.SQL.Assign(std::vector<std::string>{
      "INSERT /*PRG #000*/ INTO veska_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto,",
      "  sequencial_produto, numero_caixa, codigo_almoxarifado, quantidade, peso, forma_entrada, usuario,",
      "  data_producao, id_destino_recepcao_produto, tara_embalagem, tara_caixa, tara_total, id_idioma,",
      "  sequencia_rastreabilidade, banda, id_recepcao_item_rastreado, sequencial_produto_origem, etiqueta_fornecedor,",
      "  data_abate, data_validade, numero_lote, id_gancheira, quantidade_gancheira, sif, id_pallet)",
      "VALUES (:id_item, :id_recepcao, :sequencial_produto, :numero_caixa, :codigo_almoxarifado, :quantidade, :peso,",
      "  :forma_entrada, :usuario, :data_producao, :id_destino, :tara_embalagem, :tara_caixa, :tara_total, :id_idioma,",
      "  NULL, NULL, NULL, NULL, NULL, :data_abate, :data_validade, :numero_lote, :id_gancheira,",
      "  :quantidade_gancheira, :sif, :id_pallet)"});

  // Handlers.
  struct Campo {
    QWidget* edit;
    QToolButton* botao;
    void (TF_RecepcaoProdutoDetalheRetornoEstoque::*lookup)();
    void (TF_RecepcaoProdutoDetalheRetornoEstoque::*saida)();
  };
  using W = TF_RecepcaoProdutoDetalheRetornoEstoque;
  const Campo campos[] = {
      {edtEntidade, btnEntidade, &W::btnEntidadeClick, &W::edtEntidadeExit},
      {edtNumeroDocumento, btnNumeroDocumento, &W::btnNumeroDocumentoClick, &W::edtNumeroDocumentoExit},
      {edtAlmoxarifado, btnAlmoxarifado, &W::btnAlmoxarifadoClick, &W::edtAlmoxarifadoExit},
      {edtDestino, btnDestino, &W::btnDestinoClick, &W::edtDestinoExit},
      {edtIdioma, btnIdioma, &W::btnIdiomaClick, &W::edtIdiomaExit},
      {edtNumeroCaixa, btnNumeroCaixa, &W::btnNumeroCaixaClick, &W::edtNumeroCaixaExit},
      {edtProduto, btnProduto, &W::btnProdutoClick, &W::edtProdutoExit},
  };
  for (const Campo& c : campos) {
    forms::Connect(c.botao, &QToolButton::clicked, this, [this, lookup = c.lookup] { (this->*lookup)(); });
    forms::Events(c.edit).OnExit = [this, saida = c.saida] { (this->*saida)(); };
    forms::Events(c.edit).OnKeyDown = [this, lookup = c.lookup](int& key, Qt::KeyboardModifiers) {
      if (key == Qt::Key_F3) (this->*lookup)();
    };
  }
  forms::Events(edtCodBar).OnExit = [this] { edtCodBarExit(); };
  forms::Events(edtPesoBruto).OnEnter = [this] { edtPesoBrutoEnter(); };
  forms::Events(edtPesoBruto).OnExit = [this] { edtPesoBrutoExit(); };
  forms::Events(edtPesoBruto).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { edtPesoBrutoKeyDown(key); };
  forms::Connect(edtPesoBruto, &QLineEdit::textChanged, this, [this] { edtPesoBrutoChange(); });
  forms::Events(cmbBalanca).OnExit = [this] { cmbBalancaExit(); };
  forms::Connect(ckbImprimeEtiqueta, &QCheckBox::clicked, this, [this] { ckbImprimeEtiquetaClick(); });
  forms::Connect(cbPaletizar, &QCheckBox::clicked, this, [this] { cbPaletizarClick(); });
  forms::Connect(ckbGancheira, &QCheckBox::clicked, this,
                 [this] { SpinGancheira->setEnabled(ckbGancheira->isChecked() && ckbGancheira->isEnabled()); });
  forms::Connect(cmbPortaImpressora, &QComboBox::currentTextChanged, this, [this] { cmbPortaImpressoraChange(); });
  forms::Connect(btnPesagem, &QToolButton::clicked, this, [this] { btnPesagemClick(); });
  forms::Connect(b_Detalhe, &QToolButton::clicked, this, [this] { b_DetalheClick(); });
  forms::Connect(btnEstornar, &QToolButton::clicked, this, [this] { btnEstornarClick(); });
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction& a) { FormClose(a); };
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
  FormCreate();
}

TF_RecepcaoProdutoDetalheRetornoEstoque::~TF_RecepcaoProdutoDetalheRetornoEstoque() { FormDestroy(); }

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormCreate() {
  TF_DetailGrid5::FormCreate();
  objBalanca = std::make_unique<TBalanca>();
  ComPortBalanca.SetPort("COM1");
  ComPortBalanca.BaudRate = 9600;
  ComDataPacketBalanca.SetComPort(&ComPortBalanca);
  ComDataPacketBalanca.Size = 32;
  ComDataPacketBalanca.IncludeStrings = true;
  ComDataPacketBalanca.OnPacket = [this](const std::string& p) { ComDataPacketBalancaPacket(p); };
  ComPortLeitor.SetPort("COM2");
  ComPortLeitor.BaudRate = 9600;
  ComDataPacketLeitor.SetComPort(&ComPortLeitor);
  ComDataPacketLeitor.OnPacket = [this](const std::string& p) { ComDataPacketLeitorPacket(p); };
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormDestroy() {
  ComDataPacketBalanca.OnPacket = nullptr;
  ComDataPacketLeitor.OnPacket = nullptr;
  objBalanca.reset();
}

std::unique_ptr<TDetalheRecepcao> DetalheRetornoEstoque(TF_Recepcao_Produto& lista) {
  return std::make_unique<TF_RecepcaoProdutoDetalheRetornoEstoque>(lista);
}

// ---------------------------------------------------------------------------------------------
// What the list asks.

void TF_RecepcaoProdutoDetalheRetornoEstoque::Prepara(ModoDetalhe modo, bool habilitaEdicao) {
  vAtivo = false;
  (void)modo;
  b_Detalhe->setEnabled(true);
  for (QWidget* w : {static_cast<QWidget*>(GroupBoxPesagem), static_cast<QWidget*>(pnlDadosRecepcao),
                     static_cast<QWidget*>(pnlTopoCodBar), static_cast<QWidget*>(btnEstornar)})
    w->setEnabled(habilitaEdicao);
}

std::optional<bool> TF_RecepcaoProdutoDetalheRetornoEstoque::TemItens() const {
  if (!Q_ItemRecepcaoProduto.Active()) return std::nullopt;
  return !Q_ItemRecepcaoProduto.IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// Helpers.

bool TF_RecepcaoProdutoDetalheRetornoEstoque::Editando() const {
  const auto s = lista_.MainTable.State();
  return s == db::TDataSetState::dsEdit || s == db::TDataSetState::dsInsert;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::PoeEmEdicao() {
  if (!Editando()) lista_.MainTable.Edit();
}

db::Variant TF_RecepcaoProdutoDetalheRetornoEstoque::ParametroLista(const char* nome) const {
  if (!lista_.Q_Parametros.Active() || lista_.Q_Parametros.IsEmpty()) return db::Variant();
  db::TField* f = lista_.Q_Parametros.FindField(nome);
  return f ? f->Value() : db::Variant();
}

int TF_RecepcaoProdutoDetalheRetornoEstoque::ParametroListaInt(const char* nome) const {
  const db::Variant v = ParametroLista(nome);
  return v.IsNull() ? 0 : static_cast<int>(v.AsInteger());
}

double TF_RecepcaoProdutoDetalheRetornoEstoque::ProdutoAtual() const {
  if (!Q_ItemRecepcaoProduto.Active() || Q_ItemRecepcaoProduto.IsEmpty()) return 0;
  return Q_ItemRecepcaoProduto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
}

int TF_RecepcaoProdutoDetalheRetornoEstoque::FormaEntradaIndice() const {
  return rgFormaEntradaItens[1]->isChecked() ? 1 : 0;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::verificaGancheira() const {
  return FormaEntradaIndice() == 1 && ckbGancheira->isChecked() && ckbImprimeEtiqueta->isChecked() &&
         vUtilizaGancheira;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::SetLedProduto(bool ligado) {
  LedProduto->setProperty("ligado", ligado);
  LedProduto->setStyleSheet(ligado ? QStringLiteral("background: lime; border-radius: 8px;")
                                   : QStringLiteral("background: gray; border-radius: 8px;"));
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::LedProdutoLigado() const { return LedProduto->property("ligado").toBool(); }

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::FiltroSituacaoNota() const {
  return ParametroListaInt("EXIGE_RECEPCAO_CANCELAMENTO") == 1 ? "n.situacao IN ('I', 'R')" : "n.situacao = 'C'";
}

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::CondicaoNotas() const {
  return "FROM veska_mat.nota_saida n WHERE " + FiltroSituacaoNota() +
         " AND (n.especie = 'NFe' OR n.id_cupom IS NOT NULL)"
         " AND (n.codigo_empresa IN (SELECT em.codigo_empresa FROM veska_fis.empresa em, veska_ven.entidade e"
         " WHERE em.cgc = e.cpf_cnpj AND e.codigo_entidade = :entidade)"
         " OR n.codigo_cliente IN (SELECT c.codigo_cliente FROM veska_fin.cliente c, veska_ven.entidade e"
         " WHERE c.codigo_cliente = e.id_entidade AND e.codigo_entidade = :entidade))";
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::RecepcaoEncerrada() const {
  return !Valor("SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id",
                {{"id", Campo("ID_RECEPCAO_PRODUTO").Value()}})
              .IsNull();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::Passo(const std::string& nome) {
  if (AntesDeGravar) AntesDeGravar(nome);
}

std::vector<recepcao::TEtiquetaDevida> TF_RecepcaoProdutoDetalheRetornoEstoque::EtiquetasDevidas() {
  return recepcao::EtiquetasDevidas(Campo("ID_RECEPCAO_PRODUTO").Value(), NomeTerminal());
}

int TF_RecepcaoProdutoDetalheRetornoEstoque::ReimprimeEtiquetasDevidas() {
  return recepcao::ReimprimeEtiquetasDevidas(
      Campo("ID_RECEPCAO_PRODUTO").Value(), NomeTerminal(),
      [this](const recepcao::TEtiquetaDevida& e, double produto) {
        return DefineLayoutEtiqueta(produto) && ImprimeEtiquetaCaixa(e.IdGancheira, e.IdItemRecepcao);
      });
}

// ---------------------------------------------------------------------------------------------
// Showing and closing.

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormShow() {
  const int empresa = Empresa();
  const std::string estacao = NomeTerminal();
  // 1
  FirstTabField = Campo("Data Encerramento").IsNull() ? static_cast<QWidget*>(edtDataRecepcao)
                                                      : static_cast<QWidget*>(grdItens);
  TF_DetailGrid5::FormShow();
  // 2
  vNovoProduto = 0;
  vQuantidadePecaGancheira = 1;
  vUtilizaGancheira = false;
  vAtivo = true;
  vPesagemLiberada = false;
  pesando_ = false;
  pnlPortaImpressora->setVisible(ckbImprimeEtiqueta->isChecked());
  cmbPortaImpressora->setCurrentIndex(0);
  // 3: the tare and rounding switches are sales parameters (VESKA_VEN.PARAMETROS), read from the
  // list's parameter query; the production parameters give the hook-rack label layout.
  Q_ParametrosProducao.Close();
  Q_ParametrosProducao.ParamByName("codigo_empresa").SetAsInteger(empresa);
  Q_ParametrosProducao.Open();
  vTaraRecepcao = ParametroLista("TARA_RECEPCAO").AsString();
  vArredondaPesoGancheira = ParametroLista("ARREDONDA_PESO_GANCHEIRA").AsFloat();
  // 4
  qryBalanca.Close();
  qryBalanca.ParamByName("codigo_empresa").SetAsInteger(empresa);
  qryBalanca.ParamByName("estacao").SetAsString(estacao);
  qryBalanca.Open();
  qryBalanca.First();
  vPermiteEnderecarCamara =
      !qryBalanca.IsEmpty() && qryBalanca.FieldByName("PERMITE_ENDERECAR_CAMARA").AsInteger() == 1;
  cmbBalanca->clear();
  for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
    cmbBalanca->addItem(QString::fromStdString(qryBalanca.FieldByName("DESCRICAO_BALANCA").AsString()),
                        QVariant::fromValue(qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger()));
  qryBalanca.First();
  cmbBalanca->setCurrentIndex(cmbBalanca->count() > 0 ? 0 : -1);
  cmbBalanca->setEnabled(qryBalanca.RecordCount() > 1);
  // 5
  const int item = qryBalanca.IsEmpty() ? 0 : static_cast<int>(qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger());
  LocalizaParametrizacaoPeriferico(empresa, estacao, item, parametroPeriferico);
  // 6-9
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
  ConfiguraLeitor();
  ConfiguraBalanca();
  // 10
  // 11
  txtSerie->setText(QString::fromStdString(Campo("SERIE_NOTA_SAIDA").AsString()));
  vDadosEntrada.clear();
  {
    const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
    rgFormaEntradaItens[forma == "B" ? 1 : 0]->setChecked(true);
  }
  FormaEntrada();
  AtualizaItensRecepcao();
  cbPaletizar->setChecked(false);
  cbPaletizarClick();
  // 12
  F_FramePaletizar1->PrepararFrame(empresa, ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat(), "R");
  // 13
  const int atual = EmpresaAtual();
  const db::Variant imprime = Valor(
      "SELECT imprime_empresa FROM veska_pcp.parametro_numero_etiqueta WHERE codigo_empresa = :e", {{"e", atual}});
  CodigoFabrica =
      !imprime.IsNull() && imprime.AsInteger() == 1 ? forms::FormatFloat("000", atual).substr(0, 3) : std::string();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormClose(forms::TCloseAction& Action) {
  vAtivo = false;
  TF_DetailGrid5::FormClose(Action);
  if (Action == forms::caNone) {
    vAtivo = true;
    return;
  }
  FechaPorta(&ComPortLeitor);
  FechaPorta(&ComPortBalanca);
  if (lista_.MainTable.Active()) {
    lista_.MainTable.Close();
    lista_.MainTable.Open();
  }
  if (FormaEntradaIndice() == 1)
    for (QLineEdit* e : {edtNumeroCaixa, edtProduto, edtPecas}) e->clear();
  try {
    forms::TIniFile ini(".\\PORTIMPRESSORA.INI");
    ini.WriteString(Name(), "PORTIMPRESSORA", cmbPortaImpressora->currentText().toStdString());
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraObjetoBalanca() {
  TBalanca& b = *objBalanca;
  b.PosicaoCaracterEstabilizacao = static_cast<int16_t>(parametroPeriferico.PosicoesInicioEstab);
  b.CaracterPesoEstavel = parametroPeriferico.CaracterEstab;
  b.PosicaoInicioPeso = static_cast<int16_t>(parametroPeriferico.PosicoesInicioPeso);
  b.TamanhoPeso = static_cast<int16_t>(parametroPeriferico.TamanhoString);
  b.CasasDecimaisPeso = static_cast<int16_t>(parametroPeriferico.NumeroDecimais);
  b.UtilizaEstabilizacaoBalanca = static_cast<int16_t>(parametroPeriferico.UtilizaEstabilizacaoBalanca);
  b.QuantidadeVerificacoesPeso = static_cast<int16_t>(parametroPeriferico.QuantidadeVerificacaoPeso);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraLeitor() {
  pnlTopoCodBar->setVisible(FormaEntradaIndice() == 0 && parametroPeriferico.TipoLeitor == "L");
  if (parametroPeriferico.TipoLeitor == "S") ConfiguraPortaLeitor(&ComPortLeitor, &ComDataPacketLeitor, parametroPeriferico);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraBalanca() {
  (void)ConfiguraPortaBalanca(&ComPortBalanca, parametroPeriferico);
  auto caracter = [](int c) { return c == 0 ? std::string() : std::string(1, static_cast<char>(c)); };
  ComDataPacketBalanca.StartString = caracter(parametroPeriferico.CaracterInicio);
  ComDataPacketBalanca.StopString = caracter(parametroPeriferico.CaracterFim);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::TrocaModeloBalanca() {
  const int item = cmbBalanca->currentIndex() < 0 ? 0 : cmbBalanca->currentData().toInt();
  LocalizaParametrizacaoPeriferico(Empresa(), NomeTerminal(), item, parametroPeriferico);
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
  ConfiguraBalanca();
  FormaEntrada();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cmbBalancaExit() { TrocaModeloBalanca(); }

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtualizaItensRecepcao() {
  Q_ItemRecepcaoProduto.Close();
  Q_ItemRecepcaoProduto.ParamByName("id_recepcao_produto").SetValue(Campo("ID_RECEPCAO_PRODUTO").Value());
  Q_ItemRecepcaoProduto.Open();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::Q_ItemRecepcaoProdutoAfterScroll() {
  const bool semItens = !Q_ItemRecepcaoProduto.Active() || Q_ItemRecepcaoProduto.IsEmpty();
  for (QWidget* w : {static_cast<QWidget*>(edtDataRecepcao), static_cast<QWidget*>(edtEntidade),
                     static_cast<QWidget*>(edtNumeroDocumento)})
    forms::SetReadOnly(w, !semItens);
  btnEntidade->setEnabled(semItens);
  btnNumeroDocumento->setEnabled(semItens);
  if (vAtivo && lista_.MainTable.Active())
    F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
}

// ---------------------------------------------------------------------------------------------
// Entry modes.

void TF_RecepcaoProdutoDetalheRetornoEstoque::rgFormaEntradaPropertiesChange() {
  if (lista_.MainTable.Active() && vAtivo) {
    const std::string codigo = FormaEntradaIndice() == 1 ? "B" : "L";
    if (Campo("Forma Entrada").AsString() != codigo) {
      PoeEmEdicao();
      Campo("Forma Entrada").SetAsString(codigo);
    }
  }
  FormaEntrada();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormaEntrada() {
  if (!vAtivo) return;
  if (FormaEntradaIndice() == 0) {
    pnlTopoCodBar->setVisible(parametroPeriferico.TipoLeitor == "L");
    GroupBoxPesagem->setVisible(false);
    for (QCheckBox* c : {ckbPesoAutomatico, ckbGancheira}) {
      c->setChecked(false);
      c->setEnabled(false);
    }
    SpinGancheira->setEnabled(false);
    ckbImprimeEtiqueta->setChecked(false);
    pnlModeloBalanca->setVisible(false);
    pnlPortaImpressora->setVisible(cbPaletizar->isChecked());
  } else {
    pnlTopoCodBar->setVisible(false);
    GroupBoxPesagem->setVisible(true);
    pnlModeloBalanca->setVisible(true);
    ckbPesoAutomatico->setEnabled(true);
    ckbGancheira->setEnabled(true);
    SpinGancheira->setEnabled(ckbGancheira->isChecked());
    MostrarCamposPesagem();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MostrarCamposPesagem() {
  vNovoProduto = 0;
  const std::tuple<QLabel*, QLineEdit*, const char*> campos[] = {
      {lblDataAbate, edtDataAbate, "UTILIZA_DATA_ABATE_RECEPCAO"},
      {lblDataValidade, edtDataValidade, "UTILIZA_DATA_VALIDADE_RECEPCAO"},
      {lblNumeroLote, edtNumeroLote, "UTILIZA_NUMERO_LOTE_RECEPCAO"},
  };
  for (const auto& [rotulo, e, parametro] : campos) {
    const bool visivel = ParametroListaInt(parametro) == 1;
    rotulo->setVisible(visivel);
    e->setVisible(visivel);
    if (!visivel) e->clear();
  }
  const bool semTara = vTaraRecepcao == "B";
  lblTara->setVisible(!semTara);
  edtTara->setVisible(!semTara);
  if (semTara) edtTara->clear();
  const bool compacto = !(edtDataAbate->isVisibleTo(this) && edtDataValidade->isVisibleTo(this)) &&
                        !edtNumeroLote->isVisibleTo(this);
  GroupBoxPesagem->setMaximumHeight(compacto ? 105 : QWIDGETSIZE_MAX);
}

// ---------------------------------------------------------------------------------------------
// Header lookups and exit checks.

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnEntidadeClick() {
  if (!btnEntidade->isEnabled()) return;
  if (forms::CanFocus(edtEntidade)) SetActiveControl(edtEntidade);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #0000*/ e.cpf_cnpj \"CPF/CNPJ\", e.codigo_entidade \"Código\", e.razao_social \"Razão Social\", "
      "e.razao_social \"Fantasia\", t.descricao \"Tipo\" FROM veska_ven.entidade e, veska_ven.relacionamento_entidade r, "
      "veska_ven.tipo_entidade t WHERE r.id_entidade = e.id_entidade AND t.codigo_tipo_entidade = r.codigo_tipo_entidade "
      "AND t.codigo_tipo_entidade IN (1, 3)",
      2, 1, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("Código Entidade").SetValue(v);
  edtEntidadeExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtEntidadeExit() {
  if (!Editando()) return;
  const db::Variant nome =
      BuscaCampo("VESKA_VEN.ENTIDADE", "RAZAO_SOCIAL", "CODIGO_ENTIDADE", "", Campo("Código Entidade").Value());
  Campo("Nome Entidade").SetValue(nome);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnNumeroDocumentoClick() {
  if (!btnNumeroDocumento->isEnabled()) return;
  if (Vazio(Campo("Código Entidade"))) {
    forms::MessageDlg("Atenção! É necessário infiormar uma Entidade. Por favor verifique.", forms::mtError,
                      {forms::mbOK});
    if (forms::CanFocus(edtEntidade)) SetActiveControl(edtEntidade);
    forms::Abort();
  }
  if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ n.nota_saida \"Nota\", n.serie \"Série\", n.data_saida \"Data Saída\", "
      "n.valor_total \"Valor\" " + CondicaoNotas(),
      1, 1, 1, pgWordSearch, "", {{"entidade", Campo("Código Entidade").AsFloat()}});
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("NOTA_SAIDA").SetValue(v);
  edtNumeroDocumentoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtNumeroDocumentoExit() {
  const std::string numero = forms::Trim(Campo("NOTA_SAIDA").AsString());
  if (numero.empty()) {
    txtSerie->clear();
    return;
  }
  // The invoice is matched through the entity: without one it cannot be checked (refused with the
  // lookup button's message; the focus stays in the invoice field).
  if (Vazio(Campo("Código Entidade")))
    Recusa("Atenção! É necessário infiormar uma Entidade. Por favor verifique.");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT n.sequencial_nota_saida, n.serie, n.nota_saida " + CondicaoNotas() +
                " AND n.nota_saida = :nota ORDER BY n.data_emissao DESC");
  q.ParamByName("entidade").SetAsFloat(Campo("Código Entidade").AsFloat());
  q.ParamByName("nota").SetAsString(numero);
  q.Open();
  if (q.IsEmpty()) {
    const std::string exige = ParametroListaInt("EXIGE_RECEPCAO_CANCELAMENTO") == 1
                                  ? "O Documento deverá estar Autorizado ou Denegado."
                                  : "O Documento deverá estar Cancelado.";
    forms::MessageDlg("Documento Fiscal " + numero + ", não localizado. " + exige, forms::mtError, {forms::mbOK});
    if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
    forms::Abort();
  }
  txtSerie->setText(QString::fromStdString(q.Fields(1).AsString()));
  if (!Editando()) return;
  Campo("SERIE_NOTA_SAIDA").SetValue(q.Fields(1).Value());
  Campo("Série").SetValue(q.Fields(1).Value());
  Campo("SEQUENCIAL_NOTA_SAIDA").SetValue(q.Fields(0).Value());
  Campo("Número Nota Entrada").SetValue(q.Fields(2).Value());
  Campo("DOCUMENTO").SetValue(q.Fields(2).Value());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnAlmoxarifadoClick() {
  if (!btnAlmoxarifado->isEnabled()) return;
  if (forms::CanFocus(edtAlmoxarifado)) SetActiveControl(edtAlmoxarifado);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ a.descricao \"Nome\", a.codigo_almoxarifado \"Código\" FROM veska_mat.v_almoxarifado a "
      "WHERE a.codigo_empresa = :empresa",
      2, 1, 1, pgWordSearch, "", {{"empresa", Empresa()}});
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("Código Almoxarifado").SetValue(v);
  edtAlmoxarifadoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtAlmoxarifadoExit() {
  if (!Editando()) return;
  if (Vazio(Campo("Código Almoxarifado"))) {
    Campo("Descrição Almoxarifado").Clear();
    return;
  }
  const db::Variant nome =
      Valor("SELECT descricao FROM veska_mat.v_almoxarifado WHERE codigo_almoxarifado = :c AND codigo_empresa = :e",
            {{"c", Campo("Código Almoxarifado").AsFloat()}, {"e", Empresa()}});
  if (nome.IsNull()) {
    Campo("Código Almoxarifado").Clear();
    Campo("Descrição Almoxarifado").Clear();
    Recusa("Atenção! Almoxarifado não cadastrado ou inativo no sistema! ");
  }
  Campo("Descrição Almoxarifado").SetValue(nome);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnDestinoClick() {
  if (!btnDestino->isEnabled()) return;
  if (forms::CanFocus(edtDestino)) SetActiveControl(edtDestino);
  const std::string camara = vPermiteEnderecarCamara ? "id_camara IS NOT NULL" : "id_camara IS NULL";
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ descricao \"Descrição\", codigo_destino \"Código\" FROM veska_ven.destino_recepcao_produto "
      "WHERE NVL(ativo, 1) = 1 AND " + camara,
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("CODIGO_DESTINO").SetValue(v);
  edtDestinoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtDestinoExit() {
  const db::TField& codigo = Campo("CODIGO_DESTINO");
  if (Vazio(codigo) || codigo.AsFloat() == 0) {
    if (Editando()) {
      Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
      Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
    }
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(std::string("SELECT id_destino_recepcao_produto, descricao, codigo_destino FROM "
                            "veska_ven.destino_recepcao_produto WHERE codigo_destino = :c AND NVL(ativo, 1) = 1 AND ") +
                (vPermiteEnderecarCamara ? "id_camara IS NOT NULL" : "id_camara IS NULL"));
  q.ParamByName("c").SetAsFloat(codigo.AsFloat());
  q.Open();
  PoeEmEdicao();
  if (q.IsEmpty()) {
    for (const char* f : {"DESCRICAO_DESTINO_RECEPCAO", "CODIGO_DESTINO", "ID_DESTINO_RECEPCAO_PRODUTO"})
      Campo(f).Clear();
    forms::MessageDlg("ATENÇÃO! Destino não localizado. Por favor verifique.", forms::mtError, {forms::mbOK});
    if (forms::CanFocus(edtDestino)) SetActiveControl(edtDestino);
    forms::Abort();
  }
  Campo("DESCRICAO_DESTINO_RECEPCAO").SetValue(q.Fields(1).Value());
  Campo("CODIGO_DESTINO").SetValue(q.Fields(2).Value());
  Campo("ID_DESTINO_RECEPCAO_PRODUTO").SetValue(q.Fields(0).Value());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnIdiomaClick() {
  if (!btnIdioma->isEnabled()) return;
  if (forms::CanFocus(edtIdioma)) SetActiveControl(edtIdioma);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ descricao \"Descrição\", id_idioma \"Código\" FROM veska_pcp.idioma", 2, 1, 1,
      pgWordSearch, "");
  if (v.IsNull()) return;
  edtIdioma->setText(QString::fromStdString(v.AsString()));
  edtIdiomaExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtIdiomaExit() {
  const std::string t = forms::Trim(edtIdioma->text().toStdString());
  if (t.empty()) {
    txtIdioma->setText(QStringLiteral("< Nenhum >"));
    return;
  }
  double id = 0;
  const db::Variant d = forms::TryStrToFloat(t, id)
                            ? Valor("SELECT descricao FROM veska_pcp.idioma WHERE id_idioma = :id", {{"id", id}})
                            : db::Variant();
  if (d.IsNull() || forms::Trim(d.AsString()).empty()) {
    txtIdioma->clear();
    ExibirMensagemExpedicao("Idioma informado não encontrado!", 25);
    return;
  }
  txtIdioma->setText(QString::fromStdString(d.AsString()));
}

// ---------------------------------------------------------------------------------------------
// Options, keys, toolbar.

void TF_RecepcaoProdutoDetalheRetornoEstoque::ckbImprimeEtiquetaClick() {
  pnlPortaImpressora->setVisible(ckbImprimeEtiqueta->isChecked() || cbPaletizar->isChecked());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cbPaletizarClick() {
  if (cbPaletizar->isChecked()) {
    const std::string porta =
        qryBalanca.Active() && !qryBalanca.IsEmpty() ? forms::Trim(qryBalanca.FieldByName("PORTA_IMPRESSORA_1").AsString()) : "";
    if (porta.empty()) {
      cbPaletizar->setChecked(false);
      pnlPaletizar->setVisible(false);
      Recusa(
          "Atenção! É para realizar Paletização é necessário configurar a Impressora nos Parametros de "
          "Produto/Estação de Trabalho/Impressoras. Por favor, verifique!");
    }
    cmbPortaImpressora->setCurrentIndex(cmbPortaImpressora->findText(QString::fromStdString(porta), Qt::MatchFixedString));
    F_FramePaletizar1->PrepararFrame(Empresa(), ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat(), "R");
    F_FramePaletizar1->porta_impressora = cmbPortaImpressora->currentText().toStdString();
  }
  pnlPaletizar->setVisible(cbPaletizar->isChecked());
  pnlPortaImpressora->setVisible(cbPaletizar->isChecked() || ckbImprimeEtiqueta->isChecked());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cmbPortaImpressoraChange() {
  F_FramePaletizar1->porta_impressora = cmbPortaImpressora->currentText().toStdString();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (GroupBoxPesagem->isVisibleTo(this)) {
    if (Key == Qt::Key_F2 && forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
    if (Key == Qt::Key_F6 && forms::CanFocus(edtPesoBruto)) SetActiveControl(edtPesoBruto);
  }
  if (pnlPaletizar->isVisibleTo(this)) {
    if (Key == Qt::Key_F3 && F_FramePaletizar1->btnEncerrarPallet->isEnabled()) {
      F_FramePaletizar1->btnEncerrarPallet->click();
      F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
    }
    if (Key == Qt::Key_F8 && F_FramePaletizar1->btnEtiquetaPallet->isEnabled()) F_FramePaletizar1->btnEtiquetaPallet->click();
    if (Key == Qt::Key_F7 && F_FramePaletizar1->btnEnderecarPallet->isEnabled())
      F_FramePaletizar1->btnEnderecarPallet->click();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::b_DetalheClick() {
  const bool leitor = FormaEntradaIndice() == 0;
  if (leitor) PausaLeitor();
  struct Retoma {
    TF_RecepcaoProdutoDetalheRetornoEstoque* w;
    bool leitor;
    ~Retoma() {
      if (leitor) w->RetomaLeitor();
    }
  } retoma{this, leitor};
  if (!GroupBoxProdutos->isVisibleTo(this) && GroupBoxProdutos->isHidden()) return;
  const bool fechada = RecepcaoEncerrada();
  const db::Variant produto = Q_ItemRecepcaoProduto.Active() && !Q_ItemRecepcaoProduto.IsEmpty()
                                  ? Q_ItemRecepcaoProduto.FieldByName("SEQUENCIAL_PRODUTO").Value()
                                  : db::Variant();
  {
    auto dialogo = std::make_unique<TF_Recepcao_Produto_Detalhe_Item>(nullptr, &lista_);
    F_Recepcao_Produto_Detalhe_Item = dialogo.get();
    dialogo->Abre(Campo("ID_RECEPCAO_PRODUTO").Value(), produto);
    dialogo->B_Exclui->setEnabled(!fechada);
    dialogo->B_Altera->setEnabled(!fechada);
    dialogo->ShowModal();
    F_Recepcao_Produto_Detalhe_Item = nullptr;
  }
  AtualizaItensRecepcao();
  if (!produto.IsNull()) Q_ItemRecepcaoProduto.Locate("SEQUENCIAL_PRODUTO", produto);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnEstornarClick() {
  if (AbreEstorno)
    AbreEstorno(*this);
  else
    EstornarRecepcaoProduto(lista_, this);
  if (Q_ItemRecepcaoProduto.Active()) AtualizaItensRecepcao();
}

// ---------------------------------------------------------------------------------------------
// Reader input.

void TF_RecepcaoProdutoDetalheRetornoEstoque::PausaLeitor() {
  try {
    ComPortLeitor.DiscardNull = true;
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::RetomaLeitor() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  try {
    if (!ComPortLeitor.Connected()) ComPortLeitor.Open();
    ComPortLeitor.ClearBuffer(true, true);
    ComPortLeitor.DiscardNull = false;
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FocaCodigoBarras() {
  try {
    if (FormaEntradaIndice() == 0 && parametroPeriferico.TipoLeitor == "L" && pnlTopoCodBar->isVisibleTo(this) &&
        edtCodBar->isEnabled() && forms::CanFocus(edtCodBar))
      SetActiveControl(edtCodBar);
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ComDataPacketLeitorPacket(const std::string& packet) {
  vDadosEntrada = forms::Trim(packet);
  Layout.Carrega(vDadosEntrada);
  if (!Layout.Existe()) {
    ExibirMensagemExpedicao(std::string(kMensagemLayout) + "\n\rCódigo de Barras lido com " +
                                std::to_string(vDadosEntrada.size()) + " posições.",
                            14);
    vDadosEntrada.clear();
    return;
  }
  if (lista_.MainTable.State() == db::TDataSetState::dsInsert) {
    Grava();
    PoeEmEdicao();
  }
  PausaLeitor();
  if (GroupBoxProdutos->isEnabled() && forms::CanFocus(grdItens)) SetActiveControl(grdItens);
  ProcessaLeituraCaixa();
  RetomaLeitor();
  vDadosEntrada.clear();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtCodBarExit() {
  const std::string t = forms::Trim(edtCodBar->text().toStdString());
  if (t.empty()) return;
  edtCodBar->clear();
  TrataCodigoBarras(t);
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::TrataCodigoBarras(const std::string& texto) {
  vDadosEntrada = forms::Trim(texto);
  Layout.Carrega(vDadosEntrada);
  bool resultado = false;
  if (Layout.Existe()) {
    resultado = ProcessaLeituraCaixa();
    vDadosEntrada.clear();
  } else {
    ExibirMensagemExpedicao(std::string(kMensagemLayout) + "\n\rCódigo de Barras lido com " +
                                std::to_string(vDadosEntrada.size()) + " posições.",
                            14);
    vDadosEntrada.clear();
  }
  FocaCodigoBarras();
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Box checks.

bool TF_RecepcaoProdutoDetalheRetornoEstoque::validaCaixa(int16_t modo, const std::string& numeroCaixa) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  const std::string colunas =
      "SELECT l.numero_caixa NUMERO_CAIXA, p.codigo_produto CODIGO_PRODUTO, NVL(l.peso_expedido, l.peso) PESO, "
      "l.quantidade QUANTIDADE, (SELECT COUNT(*) FROM veska_ven.item_recepcao_produto i "
      "WHERE i.id_recepcao_produto = :recepcao AND i.numero_caixa = l.numero_caixa) CAIXA_JA_LIDA ";
  q.SQL.SetText(colunas +
                "FROM veska_mat.nota_saida n, veska_ven.item_pedido ip, veska_ven.item_pedido_lote ipl, "
                "veska_pcp.lote_entrada l, veska_ven.produto p "
                "WHERE n.sequencial_nota_saida = :nota AND ip.sequencial_pedido = n.sequencial_pedido "
                "AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido "
                "AND ipl.sequencial_nota_saida = n.sequencial_nota_saida "
                "AND l.id_item_pedido_lote = ipl.id_item_pedido_lote AND l.numero_caixa = :caixa "
                "AND p.sequencial_produto(+) = l.sequencial_produto "
                "UNION " +
                colunas +
                "FROM veska_mat.nota_saida n, veska_pdv.cupom c, veska_pdv.cupom_item ci, veska_pcp.lote_entrada l, "
                "veska_ven.produto p WHERE n.sequencial_nota_saida = :nota AND c.id_cupom = n.id_cupom "
                "AND ci.id_cupom = c.id_cupom AND l.id_lote_entrada = ci.id_lote_entrada AND l.numero_caixa = :caixa "
                "AND p.sequencial_produto(+) = l.sequencial_produto");
  q.ParamByName("recepcao").SetValue(Campo("ID_RECEPCAO_PRODUTO").Value());
  q.ParamByName("nota").SetValue(Campo("SEQUENCIAL_NOTA_SAIDA").Value());
  q.ParamByName("caixa").SetAsString(numeroCaixa);
  q.Open();
  if (q.IsEmpty()) {
    ExibirMensagemExpedicao(std::string("Atenção!") + kCR +
                                "Caixa não encontrada no sistema ou não foi expedido para o documento informado!",
                            14);
    return false;
  }
  if (q.FieldByName("CAIXA_JA_LIDA").AsInteger() > 0) {
    ExibirMensagemExpedicao(std::string("Atenção!") + kCR + "Esta Caixa ja foi recepcionada!", 28);
    return false;
  }
  if (modo == 1) {
    edtPecas->setText(QString::fromStdString(q.FieldByName("QUANTIDADE").AsString()));
    edtProduto->setText(QString::fromStdString(q.FieldByName("CODIGO_PRODUTO").AsString()));
    edtProdutoExit();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scale mode: box number and product.

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtNumeroCaixaExit() {
  const std::string t = forms::Trim(edtNumeroCaixa->text().toStdString());
  if (!t.empty()) (void)validaCaixa(static_cast<int16_t>(FormaEntradaIndice()), t);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnNumeroCaixaClick() {
  if (!btnNumeroCaixa->isEnabled()) return;
  std::string sql =
      "SELECT /*PRG #000*/ l.numero_caixa \"Numero Caixa\", p.codigo_produto \"Código Produto\", "
      "NVL(l.peso_expedido, l.peso) \"Peso\", l.quantidade \"Quantidade\" "
      "FROM veska_ven.item_pedido_lote ipl, veska_pcp.lote_entrada l, veska_ven.item_pedido ip, veska_ven.pedido pe, "
      "veska_mat.nota_saida n, veska_ven.produto p WHERE l.id_item_pedido_lote = ipl.id_item_pedido_lote "
      "AND ip.sequencial_item_pedido = ipl.sequencial_item_pedido AND pe.sequencial_pedido = ip.sequencial_pedido "
      "AND n.sequencial_pedido = pe.sequencial_pedido AND ipl.sequencial_nota_saida = n.sequencial_nota_saida "
      "AND p.sequencial_produto = l.sequencial_produto AND n.sequencial_nota_saida = :nota "
      "AND NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i WHERE i.id_recepcao_produto = :recepcao "
      "AND i.numero_caixa = l.numero_caixa)";
  db::ParamValues params = {{"nota", Campo("SEQUENCIAL_NOTA_SAIDA").Value()},
                            {"recepcao", Campo("ID_RECEPCAO_PRODUTO").Value()}};
  const std::string produto = forms::Trim(edtProduto->text().toStdString());
  if (!produto.empty() && !vCodigoPesagemAntigo.IsNull() && vCodigoPesagemAntigo.AsString() == produto) {
    sql += " AND p.codigo_produto = :produto";
    params.push_back({"produto", produto});
  }
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 1, 1, 1, pgWordSearch, "", params);
  if (v.IsNull()) return;
  edtNumeroCaixa->setText(QString::fromStdString(v.AsString()));
  edtNumeroCaixaExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnProdutoClick() {
  if (!btnProduto->isEnabled()) return;
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT DISTINCT /*PRG #000*/ p.descricao \"Descrição\", p.codigo_produto \"Produto\" "
      "FROM veska_ven.produto p, veska_ven.item_pedido ip, veska_mat.nota_saida n "
      "WHERE ip.sequencial_produto = p.sequencial_produto AND n.sequencial_pedido = ip.sequencial_pedido "
      "AND n.sequencial_nota_saida = :nota",
      2, 1, 1, pgWordSearch, "", {{"nota", Campo("SEQUENCIAL_NOTA_SAIDA").Value()}});
  if (v.IsNull()) return;
  edtProduto->setText(QString::fromStdString(v.AsString()));
  edtProdutoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtProdutoExit() {
  const std::string codigo = forms::Trim(edtProduto->text().toStdString());
  if (Numero(codigo) <= 0) return;
  auto contaGancheira = [this] {
    SpinGancheira->setValue(verificaGancheira() ? std::max(1, static_cast<int>(vQuantidadePecaGancheira)) : 1);
  };
  if (Vazio(Campo("NOTA_SAIDA"))) {
    forms::MessageDlg("ATENÇÃO! É necessário informar o Número do Documento. Por favor verifique.", forms::mtWarning,
                      {forms::mbOK});
    if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
    contaGancheira();
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT DISTINCT p.codigo_produto CODIGO_PRODUTO, p.descricao DESCRICAO, p.sequencial_produto SEQUENCIAL_PRODUTO, "
      "NVL(p.tara_producao, 0) + NVL(pp.tara_carretilha, 0) + NVL(pp.tara_gancheira, 0) TARA_TOTAL, "
      "NVL(p.peso_bruto * 0.15, 0) PESO_MINIMO, NVL(p.utiliza_gancheira, 0) UTILIZA_GANCHEIRA, "
      "NVL(p.quantidade_caixa_pallet, 1) QUANTIDADE_CAIXA_PALLET, p.codigo_material CODIGO_MATERIAL "
      "FROM veska_ven.produto p, veska_ven.item_pedido_lote ipl, veska_ven.item_pedido ip, veska_ven.pedido pe, "
      "veska_mat.nota_saida n, veska_pcp.parametros pp "
      "WHERE ipl.sequencial_item_pedido = ip.sequencial_item_pedido AND ip.sequencial_produto = p.sequencial_produto "
      "AND pe.sequencial_pedido = ip.sequencial_pedido AND n.sequencial_pedido = pe.sequencial_pedido "
      "AND pp.codigo_empresa(+) = n.codigo_empresa AND n.sequencial_nota_saida = :nota AND p.codigo_produto = :codigo");
  q.ParamByName("nota").SetValue(Campo("SEQUENCIAL_NOTA_SAIDA").Value());
  q.ParamByName("codigo").SetAsString(codigo);
  q.Open();
  if (q.IsEmpty()) {
    forms::MessageDlg("O Produto informado não foi expedido no documento " + Campo("NOTA_SAIDA").AsString() +
                          ". Por Favor verifique.",
                      forms::mtWarning, {forms::mbOK});
    edtPesoBruto->setText(QStringLiteral("0"));
    edtTara->setText(QStringLiteral("0"));
    txtProduto->clear();
    if (forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
    return;
  }
  edtTara->setText(QString::fromStdString(forms::FormatFloat("0.000", q.FieldByName("TARA_TOTAL").AsFloat())));
  txtProduto->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
  vPesoMinimoProduto = q.FieldByName("PESO_MINIMO").AsFloat();
  if (vCodigoPesagemAntigo.IsNull() || vCodigoPesagemAntigo.AsString() != codigo) {
    vNovaPesagem = true;
    vCodigoPesagemAntigo = db::Variant(codigo);
  }
  {
    db::TQuery g;
    g.DatabaseName = "Data_Base";
    g.SQL.SetText(
        "SELECT gr.descricao, f.descricao FROM veska_mat.material m, veska_mat.grupo gr, veska_mat.familia f "
        "WHERE m.codigo_material = :m AND gr.codigo_grupo(+) = m.codigo_grupo AND f.codigo_familia(+) = m.codigo_familia");
    g.ParamByName("m").SetValue(q.FieldByName("CODIGO_MATERIAL").Value());
    g.Open();
    lblGrupo->setText(g.IsEmpty() ? QString() : QString::fromStdString(g.Fields(0).AsString()));
    lblFamilia->setText(g.IsEmpty() ? QString() : QString::fromStdString(g.Fields(1).AsString()));
  }
  vUtilizaGancheira = q.FieldByName("UTILIZA_GANCHEIRA").AsInteger() == 1;
  vQuantidadePecaGancheira = q.FieldByName("QUANTIDADE_CAIXA_PALLET").AsFloat();
  contaGancheira();
}

// ---------------------------------------------------------------------------------------------
// Scale frames and the weighing.

void TF_RecepcaoProdutoDetalheRetornoEstoque::ComDataPacketBalancaPacket(const std::string& packet) {
  LeituraGenerica(packet);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::LeituraGenerica(const std::string& pacote) {
  // A frame that arrives while a weighing is being confirmed (inside one of its messages) is
  // ignored: it must not confirm the same load again.
  if (pesando_ || !GroupBoxPesagem->isVisibleTo(this)) return;
  try {
    const double codigo = Numero(edtProduto);
    const double tara = Numero(edtTara);
    double liquido = 0;
    if (codigo > 0) liquido = -tara;
    auto mostra = [this](double v) { edtPesoBruto->setText(QString::fromStdString(forms::FormatFloat("0.000", v))); };
    if (vPesagemLiberada && codigo != 0) {
      // The settings' wait before a frame is read (on the window's thread, as the scale expects).
      if (parametroPeriferico.TempoEspera > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(parametroPeriferico.TempoEspera));
      objBalanca->processarString(pacote);
      const double peso = objBalanca->Peso();
      if (objBalanca->PesoEstavel()) {
        if (peso > vPesoMinimoProduto) {
          if (!ckbPesoAutomatico->isChecked() && FormaEntradaIndice() == 1 && forms::CanFocus(edtPesoBruto)) {
            SetActiveControl(edtPesoBruto);
            edtPesoBruto->selectAll();
          }
        } else {
          vNovaPesagem = true;
        }
        if (peso <= 0) {
          mostra(liquido);
        } else {
          liquido = peso - tara;
          vPesoGravar = liquido > kPesoMinimo && liquido < kPesoMaximo ? std::round(liquido * 10000) / 10000 : 0;
          mostra(liquido);
          if (!vNovaPesagem) {
            btnPesagem->setEnabled(false);
          } else {
            SetLedProduto(Numero(edtPesoBruto) > 0);
            btnPesagem->setEnabled(LedProdutoLigado());
            if (ckbPesoAutomatico->isChecked() && peso > vPesoMinimoProduto) ConfirmaPesagemAutomatica();
          }
        }
      } else {
        mostra(peso);
        if (peso == 0) vNovaPesagem = true;
        SetLedProduto(false);
        btnPesagem->setEnabled(false);
      }
    } else if (codigo > 0) {
      mostra(liquido);
    }
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    forms::MessageDlg(std::string("Erro na Rotina de Pesagem Genérica. Erro:") + e.what(), forms::mtError,
                      {forms::mbOK});
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoEnter() { vPesagemLiberada = true; }

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoExit() {
  vPesagemLiberada = false;
  if (Numero(edtPesoBruto) > 0) ConfirmaPesagemAutomatica();
  vNovoProduto = 1;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoKeyDown(int& Key) {
  vNovoProduto = (Key == Qt::Key_Return || Key == Qt::Key_Enter) ? 0 : 1;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoChange() {
  txtPesoLiquido->setText(QString::fromStdString(forms::FormatFloat("###0.000", Numero(edtPesoBruto))));
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfirmaPesagemAutomatica() {
  if (pesando_) return;
  // Without a box number the pending weighing waits for it (the confirm button still refuses).
  if (GroupBoxPesagem->isVisibleTo(this) && btnPesagem->isEnabled() && vNovaPesagem &&
      !forms::Trim(edtNumeroCaixa->text().toStdString()).empty())
    btnPesagemClick();
  if (!ckbPesoAutomatico->isChecked() && vNovoProduto == 0 && FormaEntradaIndice() == 1 &&
      forms::CanFocus(edtPesoBruto)) {
    SetActiveControl(edtPesoBruto);
    edtPesoBruto->selectAll();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnPesagemClick() {
  if (pesando_) return;
  struct Fim {
    TF_RecepcaoProdutoDetalheRetornoEstoque* w;
    ~Fim() {
      w->edtNumeroCaixa->clear();
      if (forms::CanFocus(w->edtNumeroCaixa)) w->SetActiveControl(w->edtNumeroCaixa);
    }
  } fim{this};
  if (forms::UpperCase(Campo("Forma Entrada").AsString()) == "P" && ckbImprimeEtiqueta->isChecked()) {
    // A record in the standard-weight mode (the list never makes one here) takes its labels through
    // the label-quantity dialog: each label is one weighing of this window's current entry, so a
    // returned box, which comes back once, ends the repetitions at the second.
    auto dialogo = std::make_unique<TF_Recepcao_Produto_Quantidade_Etiqueta>(this);
    dialogo->EmpresaJanela = [this] { return Empresa(); };
    dialogo->PesagemJanela = [this] { return ExecutaPesagemProduto(); };
    dialogo->DetalheJanela = [this] { b_DetalheClick(); };
    F_Recepcao_Produto_Quantidade_Etiqueta = dialogo.get();
    struct Solta {
      ~Solta() { F_Recepcao_Produto_Quantidade_Etiqueta = nullptr; }
    } solta;
    dialogo->ShowModal();
    return;
  }
  (void)ExecutaPesagemProduto();
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ProdutoInativoAlmoxarifado(double codigoMaterial) {
  const db::Variant ativo =
      Valor("SELECT ativo FROM veska_mat.estoque WHERE codigo_almoxarifado = :a AND codigo_material = :m",
            {{"a", Campo("Código Almoxarifado").AsFloat()}, {"m", codigoMaterial}});
  if (!ativo.IsNull() && ativo.AsInteger() != 0) return false;
  ExibirMensagemExpedicao("O almoxarifado " + Campo("Código Almoxarifado").AsString() +
                              " não está ativo para o Produto " + forms::Trim(edtProduto->text().toStdString()) +
                              "! Verifique os dados no cadastro de Produto !",
                          14);
  return true;
}

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::ComporCodigoBarras(const std::string& numeroCaixa,
                                                                        const std::string& ean, double peso) const {
  const size_t digitos = CodigoFabrica.empty() ? 8 : 11;
  const double data = Campo("Data Recepção").AsFloat();
  return FormataNumero(Numero(numeroCaixa), digitos) + forms::Trim(ean) +
         forms::FormatFloat("0000000", std::round(peso * 1000)) + "3" + forms::FormatDateTime("yymmdd", data) + "01";
}

std::vector<double> TF_RecepcaoProdutoDetalheRetornoEstoque::DivideCarga(double carga, int caixas, int decimais) {
  if (caixas <= 1) return {carga};
  const double parte = ArredondaPar(carga / caixas, decimais);
  std::vector<double> pesos(static_cast<size_t>(caixas), parte);
  pesos.back() = ArredondaPar(carga - parte * (caixas - 1), 3);
  return pesos;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ExecutaPesagemProduto() {
  pesando_ = true;
  struct Fim {
    bool& f;
    ~Fim() { f = false; }
  } fim{pesando_};
  // 1
  if (edtDataValidade->isVisibleTo(this) && !forms::Trim(edtDataValidade->text().toStdString()).empty()) {
    forms::TDateTime abate = 0, validade = 0;
    if (!forms::TryStrToDate(edtDataAbate->text().toStdString(), abate)) abate = std::floor(DataHoraServidor());
    forms::TryStrToDate(edtDataValidade->text().toStdString(), validade);
    if (validade < abate) {
      forms::MessageDlg("Operação Não Permitida! A Data Validade deve ser maior ou igual a Data Abate.", forms::mtError,
                        {forms::mbOK});
      if (forms::CanFocus(edtDataValidade)) SetActiveControl(edtDataValidade);
      return false;
    }
  }
  // 2-3: for this reception type the product list is the product itself.
  const std::string codigo = forms::Trim(edtProduto->text().toStdString());
  const db::Variant material = Valor("SELECT codigo_material FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", codigo}});
  if (ProdutoInativoAlmoxarifado(material.AsFloat())) return false;
  // The box number is checked before the weighing is taken, so that a refusal keeps it pending.
  const std::string caixa = forms::Trim(edtNumeroCaixa->text().toStdString());
  if (caixa.empty()) {
    forms::Application::MessageBox("É necessário informar o número da caixa.\r\nProcesso abortado!",
                                   ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONERROR);
    forms::Abort();
  }
  // The load recorded is the net of the last stable frame, only within the range.
  const double carga = vPesoGravar;
  if (!(carga > kPesoMinimo && carga < kPesoMaximo)) {
    // This load is consumed: the next weighing needs the scale to go down first.
    vNovaPesagem = false;
    SetLedProduto(false);
    btnPesagem->setEnabled(false);
    ExibirMensagemExpedicao("Peso fora da faixa permitida! O peso líquido deve ser maior que 1 Kg e menor que 300 Kg.",
                            22);
    return false;
  }
  // 4
  vNovaPesagem = false;
  SetLedProduto(false);
  btnPesagem->setEnabled(false);
  if (Numero(edtPesoBruto) <= 0) return false;
  // 5
  const db::Variant ean = Valor(
      "SELECT TRIM(e.codigo_ean) FROM veska_ven.produto_ean e, veska_ven.produto p "
      "WHERE p.sequencial_produto = e.sequencial_produto AND p.codigo_produto = :c AND e.codigo_empresa = :e",
      {{"c", codigo}, {"e", Empresa()}});
  if (ean.IsNull() || ean.AsString().empty()) {
    ExibirMensagemExpedicao("Código EAN do produto " + codigo + " não cadastrado para a empresa " +
                                std::to_string(Empresa()) + "!" + kCR +
                                "Acesse o cadastro de Produtos e cadastre para continuar!",
                            19);
    forms::Abort();
  }
  // 7-8: the load is shared between the boxes of a hook rack.
  vPesoItem = carga;
  const int caixas = ckbGancheira->isChecked() ? std::max(1, SpinGancheira->value()) : 1;
  const bool comOsso =
      Valor("SELECT COUNT(*) FROM veska_ven.produto p, veska_ven.linha l WHERE l.codigo_linha = p.codigo_linha "
            "AND NVL(l.carne_com_osso, 0) = 1 AND p.codigo_produto = :c",
            {{"c", codigo}})
          .AsInteger() > 0;
  const int decimais = vArredondaPesoGancheira == 1 && (ckbGancheira->isChecked() || comOsso) ? 1 : 3;
  vPesosCaixas = DivideCarga(carga, caixas, decimais);
  // 9-10
  const std::string barras = ComporCodigoBarras(caixa, ean.AsString(), vPesosCaixas.front());
  edtPesoBruto->setText(QStringLiteral("0"));
  bool resultado = false;
  try {
    resultado = TrataCodigoBarras(barras);
  } catch (...) {
    vPesosCaixas.clear();
    throw;
  }
  vPesosCaixas.clear();
  // 11
  if (edtProduto->isEnabled()) {
    AtivaPesagem();
  } else {
    for (QLineEdit* e : {edtProduto, edtPecas}) e->clear();
    for (QLabel* l : {txtProduto, lblGrupo, lblFamilia}) l->clear();
    if (forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
  }
  return resultado;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::AtivaPortaBalanca(bool abrir) {
  if (!abrir || FormaEntradaIndice() != 1) return true;
  try {
    if (!ComPortBalanca.Connected()) ComPortBalanca.Open();
    ComPortBalanca.ClearBuffer(true, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtivaPesagem() {
  if (!AtivaPortaBalanca(true))
    forms::Application::MessageBox("Não foi possível abrir a porta de comunicação: " + ComPortBalanca.Port(),
                                   ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONWARNING);
  AtualizaStatusBalanca();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtualizaStatusBalanca() {
  LedProduto->setToolTip(ComPortBalanca.Connected() && ComDataPacketBalanca.OnPacket ? QStringLiteral("Balança Ativada.")
                                                                                      : QStringLiteral("Balança Desativada."));
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ReiniciaPesagem() {
  if (!vAtivo) return;
  SetLedProduto(false);
  btnPesagem->setEnabled(false);
  vCodigoPesagemAntigo = db::Variant(0.0);
  FormaEntrada();
  if (FormaEntradaIndice() == 0) {
    RetomaLeitor();
    MostrarCamposPesagem();
    FocaCodigoBarras();
  } else {
    SpinGancheira->setEnabled(ckbGancheira->isChecked());
    AtivaPesagem();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::TocaSomOK() {
  if (forms::SoundFileExists("C:\\Work\\Ok.wav"))
    forms::PlaySound("C:\\Work\\Ok.wav");
  else
    forms::Beep();
}

// ---------------------------------------------------------------------------------------------
// The save.

void TF_RecepcaoProdutoDetalheRetornoEstoque::CalculaTaraProduto(const std::string& codigoProduto) {
  const double caixas = ckbGancheira->isChecked() ? std::max(1, SpinGancheira->value()) : 1;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT /*PRG #315*/ VESKA_VEN.PESO_BRUTO_PRODUTO(p.sequencial_produto, 0, :p_qtd_pc, :p_qtd_cx) - "
      "NVL(e.peso, 0) TARA_EMBALAGEM, VESKA_VEN.PESO_BRUTO_PRODUTO(p.sequencial_produto, 0, :p_qtd_pc, "
      ":p_qtd_cx) TARA_TOTAL, NVL(e.peso, 0) PESO_EMBALAGEM FROM veska_ven.produto p, veska_ven.embalagem e "
      "WHERE e.sequencial_embalagem(+) = p.sequencial_embalagem AND p.codigo_produto = :p_codigo_produto");
  q.ParamByName("p_codigo_produto").SetAsString(codigoProduto);
  q.ParamByName("p_qtd_pc").SetAsFloat(1);
  q.ParamByName("p_qtd_cx").SetAsFloat(caixas);
  q.Open();
  if (q.IsEmpty()) {
    vTaraEmbalagem = vTaraCaixa = vTaraTotalUnd = 0;
    return;
  }
  vTaraEmbalagem = q.FieldByName("TARA_EMBALAGEM").AsFloat() / caixas;
  vTaraCaixa = q.FieldByName("PESO_EMBALAGEM").AsFloat();
  vTaraTotalUnd = q.FieldByName("TARA_TOTAL").AsFloat() / caixas;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AbreLinhaProduto(double sequencialProduto) {
  if (Q_LinhaProduto.Active() && !Q_LinhaProduto.IsEmpty() &&
      Q_LinhaProduto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat() == sequencialProduto)
    return;
  Q_LinhaProduto.Close();
  Q_LinhaProduto.ParamByName("sequencial_produto").SetAsFloat(sequencialProduto);
  Q_LinhaProduto.Open();
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::PaletizaAutomatico(double sequencialProduto) {
  AbreLinhaProduto(sequencialProduto);
  return ParametroListaInt("PALLETIZA_AUTOMATICO_RECEPCAO") == 1 && !ParametroLista("ID_PALLET_RECEPCAO_PRODUTO").IsNull() &&
         !Q_LinhaProduto.IsEmpty() && Q_LinhaProduto.FieldByName("VALIDA_PALLETIZACAO_EXPEDICAO").AsInteger() == 1;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::DefineLayoutEtiqueta(double sequencialProduto) {
  AbreLinhaProduto(sequencialProduto);
  const bool tendal = !Q_LinhaProduto.IsEmpty() && Q_LinhaProduto.FieldByName("ORIGEM").AsString() == "T";
  const db::Variant layout = ParametroLista(tendal ? "ID_LAYOUT_TENDAL_RECEPCAO" : "ID_LAYOUT_TESTEIRA_RECEPCAO");
  vIdLayoutEtiqueta = layout.IsNull() ? 0 : layout.AsFloat();
  return ckbImprimeEtiqueta->isChecked() && !forms::Trim(cmbPortaImpressora->currentText().toStdString()).empty() &&
         !layout.IsNull();
}

double TF_RecepcaoProdutoDetalheRetornoEstoque::BuscaProximaSequenceCaixa() {
  return ProximoSequencial("VESKA_PCP.SQ_NUMERO_CAIXA");
}

double TF_RecepcaoProdutoDetalheRetornoEstoque::GravaGancheira(double sequencialProduto) {
  if (vIdLinhaProducao == 0) {
    const db::Variant linha = Valor(
        "SELECT MIN(id_linha_producao) FROM veska_pcp.linha_producao WHERE codigo_empresa = :e AND tipo_processo = 'T'",
        {{"e", Empresa()}});
    vIdLinhaProducao = linha.IsNull() ? 0 : linha.AsFloat();
  }
  const double id = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
  const db::Variant endereco = BuscaCampo("VESKA_VEN.DESTINO_RECEPCAO_PRODUTO", "ID_ENDERECO_ALMOXARIFADO",
                                          "ID_DESTINO_RECEPCAO_PRODUTO", "", Campo("ID_DESTINO_RECEPCAO_PRODUTO").Value());
  if (endereco.IsNull() || endereco.AsString().empty()) {
    forms::MessageDlg("Endereço Almoxarifado não localizado para o Destino Informado!", forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  Passo("gancheira");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "INSERT INTO veska_pcp.gancheira (id_gancheira, sequencial_produto, id_endereco_almoxarifado, id_linha_producao, "
      "data_criacao, usuario_criacao) VALUES (:id, :produto, :endereco, :linha, TRUNC(SYSDATE), :usuario)");
  q.ParamByName("id").SetAsFloat(id);
  q.ParamByName("produto").SetAsFloat(sequencialProduto);
  q.ParamByName("endereco").SetValue(endereco);
  q.ParamByName("linha").SetValue(vIdLinhaProducao == 0 ? db::Variant() : db::Variant(vIdLinhaProducao));
  q.ParamByName("usuario").SetAsString(UsuarioBanco());
  q.ExecSQL();
  vIdLinhaProducao = 0;
  return id;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ImprimeEtiquetaCaixa(double idGancheira, double idItem) {
  TEtiqueta e;
  if (idGancheira != 0) {
    const double layout = Q_ParametrosProducao.Active() && !Q_ParametrosProducao.IsEmpty()
                              ? Q_ParametrosProducao.FieldByName("LAYOUT_GANCHEIRA").AsFloat()
                              : 0;
    if (layout == 0) {
      ExibirMensagemExpedicao(
          "É necessário configurar o Layout de Gancheira no Cadastro de \"Parâmetros da Produção\"!", 19);
      return false;
    }
    e.idLayoutImpressao = layout;
    e.idGancheira = db::Variant(idGancheira);
  } else {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText("SELECT id_lote_entrada, numero_caixa, id_idioma FROM veska_pcp.lote_entrada "
                  "WHERE id_item_recepcao_produto = :id");
    q.ParamByName("id").SetAsFloat(idItem);
    q.Open();
    if (q.IsEmpty()) {
      ExibirMensagemExpedicao("Etiqueta recém criada não localizada !!!", 23);
      return false;
    }
    if (vIdLayoutEtiqueta == 0) {
      ExibirMensagemExpedicao("É necessário configurar o Layout de Etiqueta no Cadastro de \"Parâmetros de Vendas\"!!!", 19);
      return false;
    }
    e.idLoteEntrada = q.Fields(0).Value();
    e.numeroCaixa = q.Fields(1).AsString();
    e.idLayoutImpressao = vIdLayoutEtiqueta;
    e.idIdioma = q.Fields(2).Value();
  }
  e.imprimeTesteira = true;
  e.codigoEmpresa = db::Variant(static_cast<int64_t>(Empresa()));
  e.portaImpressora = forms::Trim(cmbPortaImpressora->currentText().toStdString());
  e.usaSpoolImpressora = parametroPeriferico.UsaSpoolImpressaoEtiqueta;
  e.qtdEtiquetas = 1;
  // The batch starts through the seam as it is now: the host may commit after the window is gone.
  recepcao::IniciaEtiquetaDevida(e, {idItem, idGancheira}, Campo("ID_RECEPCAO_PRODUTO").Value(),
                                 NomeTerminal(), [inicia = IniciaLoteEtiqueta](const TEtiqueta& lote) {
                                   if (inicia)
                                     inicia(lote);
                                   else
                                     CriarEtq(lote, false);
                                 });
  return true;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ProcessaLeituraCaixa() {
  const std::string barras = forms::Trim(vDadosEntrada);
  const int L = static_cast<int>(barras.size());
  auto recusa = [this](const std::string& texto, int fonte, bool limpa) {
    ExibirMensagemExpedicao(texto, fonte);
    if (limpa) vDadosEntrada.clear();
    return false;
  };
  // 1-3
  if (edtDataValidade->isVisibleTo(this) && forms::Trim(edtDataValidade->text().toStdString()).empty() &&
      ParametroListaInt("OBRIGA_DATA_VALIDADE_RECEPCAO") == 1) {
    recusa("Atenção! Informe a Data de Validade!", 22, false);
    if (forms::CanFocus(edtDataValidade)) SetActiveControl(edtDataValidade);
    return false;
  }
  if (edtNumeroLote->isVisibleTo(this) && forms::Trim(edtNumeroLote->text().toStdString()).empty() &&
      ParametroListaInt("OBRIGA_NUMERO_LOTE_RECEPCAO") == 1) {
    recusa("Atenção! Informe o Número do Lote!", 22, false);
    if (forms::CanFocus(edtNumeroLote)) SetActiveControl(edtNumeroLote);
    return false;
  }
  if (!Campo("Data Encerramento").IsNull())
    return recusa(std::string("Recepção encerrada!") + kCR + "Impossível adicionar algum item.", 20, false);
  // 4
  if (Editando()) {
    Grava();
    PoeEmEdicao();
  }
  // 5
  if (barras.empty()) return true;
  SetarDadosMensagemExpedicao(barras, "0", 0, 0, 0, 0);
  Layout.Carrega(barras);
  // 6
  std::string caixa;
  int D = 0;
  try {
    const recepcao::ItemLayout* item = Layout.Item("NUMERO_CAIXA");
    if (!item) throw forms::Exception("sem número da caixa");
    D = item->digitos;
    if (!CodigoFabrica.empty())
      if (const recepcao::ItemLayout* fab = Layout.Item("CODIGO_FABRICA")) D += fab->digitos;
    caixa = item->posicao >= 1 && item->posicao <= L ? barras.substr(static_cast<size_t>(item->posicao - 1),
                                                                     static_cast<size_t>(D))
                                                     : std::string();
  } catch (...) {
    return recusa("Problemas ao pegar o número da caixa do Código de barras de " + std::to_string(L) + " posições!",
                  22, true);
  }
  if (static_cast<int>(caixa.size()) != D)
    return recusa("Número da caixa (" + caixa + ") inválido!" + kCR + "Código de Barras de " + std::to_string(L) +
                      " posições exige caixa com " + std::to_string(D) + " dígitos.",
                  20, false);
  const int digitosCaixa = Layout.Item("NUMERO_CAIXA")->digitos;
  // 7-8
  Q_LocalizaCaixa.Close();
  Q_LocalizaCaixa.ParamByName("NUMERO_CAIXA").SetAsString(caixa);
  Q_LocalizaCaixa.ParamByName("CODIGO_EMPRESA").SetAsInteger(Empresa());
  Q_LocalizaCaixa.Open();
  if (!validaCaixa(static_cast<int16_t>(FormaEntradaIndice()), caixa)) return false;
  // 9
  const bool registro = !Q_LocalizaCaixa.IsEmpty();
  double sequencialProduto = 0;
  std::string codigoProduto;
  if (registro) {
    auto f = [this](const char* n) -> db::TField& { return Q_LocalizaCaixa.FieldByName(n); };
    sequencialProduto = f("SEQUENCIAL_PRODUTO").AsFloat();
    codigoProduto = f("CODIGO_PRODUTO").AsString();
    if (f("CANCELADO").AsInteger() == 1)
      return recusa("Esta caixa está cancelada. Não será possível recepcioná-la!", 18, true);
    const int64_t devolvido = f("DEVOLVIDO").AsInteger(), expedido = f("EXPEDIDO").AsInteger();
    if (devolvido != 0 && devolvido >= expedido) return recusa("Este produto já Retornou ao Estoque!", 28, true);
    const int64_t itemLote = f("TEM_ITEM_LOTE").AsInteger();
    if (itemLote != 0 && (expedido == 0 || itemLote < f("TEM_RECEPCAO").AsInteger()))
      return recusa("Tipo Recepção inválido! Este produto não foi expedido!", 18, true);
  } else {
    const auto ean = Layout.Campo(barras, "EAN13");
    db::TQuery p;
    p.DatabaseName = "Data_Base";
    bool achou = false;
    try {
      if (ean) {
        for (const char* padrao : {"'%' || :ean", ":ean || '%'"}) {
          p.Close();
          p.SQL.SetText(std::string("SELECT p.sequencial_produto, p.codigo_produto FROM veska_ven.produto p, "
                                    "veska_ven.produto_ean e WHERE e.sequencial_produto = p.sequencial_produto "
                                    "AND e.codigo_ean LIKE ") +
                        padrao);
          p.ParamByName("ean").SetAsString(*ean);
          p.Open();
          if (!p.IsEmpty()) {
            achou = true;
            break;
          }
        }
      }
    } catch (...) {
      achou = false;
    }
    if (!achou)
      return recusa(
          "Código EAN do produto não cadastrado ou parametrizado com quantidade de dígitos diferente no cadastro de "
          "\"Parâmetros de Código de Barras\"!",
          19, true);
    sequencialProduto = p.Fields(0).AsFloat();
    codigoProduto = p.Fields(1).AsString();
  }
  // 10
  db::Variant almoxarifado;
  try {
    almoxarifado = BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
                              "CODIGO_EMPRESA = " + std::to_string(Empresa()), Campo("Código Almoxarifado").Value());
    if (almoxarifado.IsNull()) {
      const db::Variant proprio = Valor(
          "SELECT p.codigo_almoxarifado FROM veska_ven.produto p, veska_mat.v_almoxarifado a "
          "WHERE a.codigo_almoxarifado = p.codigo_almoxarifado AND a.codigo_empresa = :e AND p.sequencial_produto = :s",
          {{"e", Empresa()}, {"s", sequencialProduto}});
      if (!proprio.IsNull()) {
        PoeEmEdicao();
        Campo("Código Almoxarifado").SetValue(proprio);
        edtAlmoxarifadoExit();
        almoxarifado = proprio;
      }
    }
  } catch (const forms::EAbort&) {
    almoxarifado = db::Variant();
  }
  if (almoxarifado.IsNull()) return recusa("Almoxarifado não encontrado ou inativo!", 28, true);
  // 11: the decimals default of this window is 2.
  int decimais = 2;
  if (const recepcao::ItemLayout* d = Layout.Item("NUMERO_DECIMAIS"); d && d->posicao != 0)
    decimais = static_cast<int>(Numero(Layout.Campo(barras, "NUMERO_DECIMAIS").value_or(""), 0));
  const double fator = std::pow(10.0, decimais);
  // 12
  double peso = 0;
  if (registro) {
    peso = Q_LocalizaCaixa.FieldByName("PESO").AsFloat();
  } else {
    peso = Numero(Layout.Campo(barras, "PESO_LIQUIDO").value_or(""), 0) / fator;
  }
  if (peso == 0) return recusa("Peso do produto deve ser maior que zero!", 26, true);
  // 13
  double quantidade = 1;
  if (registro) {
    quantidade = Q_LocalizaCaixa.FieldByName("QUANTIDADE").AsFloat();
  } else if (const recepcao::ItemLayout* q = Layout.Item("QUANTIDADE"); q && q->posicao > 0 && q->digitos > 0) {
    quantidade = Numero(Layout.Campo(barras, "QUANTIDADE").value_or(""), 1);
  }
  if (quantidade <= 0) quantidade = 1;
  // 14
  int caixas = 1;
  if (ckbGancheira->isChecked()) {
    caixas = std::max(1, SpinGancheira->value());
    quantidade = 1;
  }
  // 15
  if (FormaEntradaIndice() == 1 && edtPecas->isVisibleTo(this)) {
    double pecas = 0;
    if (!forms::TryStrToFloat(forms::Trim(edtPecas->text().toStdString()), pecas))
      return recusa("Problemas com o valor informado no campo \"Peças\" !", 26, true);
    if (pecas <= 0) return recusa("O valor informado no campo Peças deve ser maior que zero!", 26, true);
    quantidade = pecas;
  }
  // 16-17
  CalculaTaraProduto(codigoProduto);
  double taraTotal = vTaraTotalUnd;
  if (registro) {
    taraTotal = Q_LocalizaCaixa.FieldByName("TARA_TOTAL").IsNull() ? vTaraTotalUnd
                                                                   : Q_LocalizaCaixa.FieldByName("TARA_TOTAL").AsFloat();
    vIdLinhaProducao = Q_LocalizaCaixa.FieldByName("ID_LINHA_PRODUCAO").AsFloat();
  } else if (const recepcao::ItemLayout* t = Layout.Item("TARA_TOTAL"); t && t->posicao > 0 && t->digitos > 0) {
    double v = 0;
    if (!forms::TryStrToFloat(Layout.Campo(barras, "TARA_TOTAL").value_or(""), v))
      return recusa("Problemas ao obter a \"Tara Total\" !", 26, true);
    taraTotal = v / fator;
  }
  // 18
  forms::TDateTime producao = 0;
  try {
    if (registro) {
      producao = Q_LocalizaCaixa.FieldByName("DATA_PRODUCAO").AsFloat();
    } else if (const recepcao::ItemLayout* d = Layout.Item("DATA_PRODUCAO"); d && d->posicao != 0) {
      const std::string s = Layout.Campo(barras, "DATA_PRODUCAO").value_or("");
      auto parte = [&](size_t i) {
        double v = 0;
        return s.size() >= i + 2 && forms::TryStrToFloat(s.substr(i, 2), v) ? static_cast<int>(v) : 1;
      };
      producao = forms::EncodeDate(2000 + parte(0), parte(2), parte(4));
    } else {
      producao = DataHoraServidor();
    }
  } catch (...) {
    return recusa("Data inválida!", 28, true);
  }
  // 19
  vDataAbate = 0;
  if (registro && !Q_LocalizaCaixa.FieldByName("DATA_ABATE").IsNull())
    vDataAbate = Q_LocalizaCaixa.FieldByName("DATA_ABATE").AsFloat();
  else
    forms::TryStrToDate(edtDataAbate->text().toStdString(), vDataAbate);
  // 20
  const db::Variant destino =
      BuscaCampo("VESKA_VEN.DESTINO_RECEPCAO_PRODUTO", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
                 vPermiteEnderecarCamara ? "ID_CAMARA IS NOT NULL" : "ID_CAMARA IS NULL", Campo("CODIGO_DESTINO").Value());
  if (destino.IsNull()) return recusa("Destino da Recepção inválido!", 18, true);
  // 21
  const bool automatico = PaletizaAutomatico(sequencialProduto);
  const bool etiqueta = DefineLayoutEtiqueta(sequencialProduto);
  db::Variant idioma;
  if (etiqueta) {
    try {
      double id = 0;
      if (forms::TryStrToFloat(forms::Trim(edtIdioma->text().toStdString()), id))
        idioma = BuscaCampo("VESKA_PCP.IDIOMA", "ID_IDIOMA", "ID_IDIOMA", "", db::Variant(id));
      if (idioma.IsNull()) recusa("Idioma da Etiqueta a ser Impressa não localizado!", 23, false);
    } catch (...) {
      recusa("Problemas ao localizar o Idioma da Etiqueta a ser Impressa!", 23, false);
      idioma = db::Variant();
    }
    if (idioma.IsNull()) {
      if (forms::CanFocus(edtIdioma)) SetActiveControl(edtIdioma);
      return false;
    }
  }
  // The weights of the boxes: in scale mode the load validated by the weighing, shared between
  // the boxes of a hook rack; in reader mode the box's own weight.
  std::vector<double> pesos;
  if (FormaEntradaIndice() == 1 && !vPesosCaixas.empty() && static_cast<int>(vPesosCaixas.size()) == caixas)
    pesos = vPesosCaixas;
  else
    pesos = DivideCarga(FormaEntradaIndice() == 1 ? vPesoGravar : peso, caixas, 3);
  // 22: one unit of work for every row of this box; labels and the pallet label after its commit.
  db::Session& sessao = db::TDatabase::Find("Data_Base")->GetSession();
  const bool paletizar = cbPaletizar->isChecked() && pnlPaletizar->isVisibleTo(this);
  double idGancheira = 0;
  double ultimoItem = 0;
  try {
    db::UnitOfWork unidade(sessao);
    if (!recepcao::RecepcaoAbertaNoBanco(Campo("ID_RECEPCAO_PRODUTO").Value())) {
      ExibirMensagemExpedicao(std::string("Recepção encerrada!") + kCR + "Impossível adicionar algum item.", 20);
      forms::Abort();
    }
    // Inside a transaction of the host a failure undoes this box's rows there too.
    db::Savepoint pontoSalvo(sessao);
    std::vector<double> itens;
    std::vector<double> palletsFechados;
    std::string numero = caixa;
    for (int i = 1; i <= caixas; ++i) {
      if (i > 1)
        numero = forms::Trim(FormataNumero(Numero(forms::FormatFloat("0", BuscaProximaSequenceCaixa()) + CodigoFabrica),
                                           static_cast<size_t>(digitosCaixa)));
      if (i == 1 && verificaGancheira()) idGancheira = GravaGancheira(sequencialProduto);
      db::Variant pallet;
      if (paletizar)
        pallet = db::Variant(F_FramePaletizar1->RetornaPallet(sequencialProduto, almoxarifado.AsFloat(),
                                                              Campo("ID_RECEPCAO_PRODUTO").AsFloat(), 0));
      Passo("item " + std::to_string(i));
      const double id = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
      auto& q = Q_AddItemRecepcao;
      const db::ParamValues valores = {
          {"id_item", id},
          {"id_recepcao", Campo("ID_RECEPCAO_PRODUTO").Value()},
          {"sequencial_produto", sequencialProduto},
          {"numero_caixa", numero},
          {"codigo_almoxarifado", Campo("Código Almoxarifado").Value()},
          {"quantidade", quantidade},
          {"peso", pesos[static_cast<size_t>(i - 1)]},
          {"forma_entrada", std::string(FormaEntradaIndice() == 1 ? "B" : "L")},
          {"usuario", UsuarioBanco()},
          {"data_producao", db::Variant::DateTime(producao)},
          {"id_destino", destino},
          {"tara_embalagem", vTaraEmbalagem},
          {"tara_caixa", vTaraCaixa},
          {"tara_total", taraTotal},
          {"id_idioma", etiqueta ? idioma : db::Variant()},
          {"data_abate", vDataAbate > 0 ? db::Variant::DateTime(vDataAbate) : db::Variant()},
          {"data_validade", forms::Trim(edtDataValidade->text().toStdString()).empty()
                                ? db::Variant()
                                : db::Variant::DateTime(forms::StrToDate(edtDataValidade->text().toStdString()))},
          {"numero_lote", forms::Trim(edtNumeroLote->text().toStdString()).empty()
                              ? db::Variant()
                              : db::Variant(edtNumeroLote->text().toStdString())},
          {"id_gancheira", idGancheira != 0 ? db::Variant(idGancheira) : db::Variant()},
          {"quantidade_gancheira", idGancheira != 0 ? db::Variant(static_cast<int64_t>(caixas)) : db::Variant()},
          {"sif", edtSif->Value() != 0 ? db::Variant(edtSif->Value()) : db::Variant()},
          {"id_pallet", pallet},
      };
      for (const auto& [nome, valor] : valores) q.ParamByName(nome).SetValue(valor);
      q.ExecSQL();
      ultimoItem = id;
      itens.push_back(id);
      // The pallet holds the box's production row too (the frame counts a pallet's boxes by it).
      if (!pallet.IsNull()) {
        Passo("pallet " + std::to_string(i));
        sessao.Execute("UPDATE veska_pcp.lote_entrada SET id_pallet = :p WHERE id_item_recepcao_produto = :i",
                       {{"p", pallet}, {"i", id}});
      }
      // Automatic palletizing places the box on the configured pallet through the pallet package,
      // after the detail window's checks; a refused box stays received without it.
      if (automatico)
        recepcao::AdicionaCaixaPalletConfigurado(id, ParametroLista("ID_PALLET_RECEPCAO_PRODUTO").AsFloat(), true,
                                                 [](const std::string& texto) { ExibirMensagemExpedicao(texto, 22); });
      if (paletizar) {
        F_FramePaletizar1->AtualizaGridPallet(sequencialProduto, 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
        db::TQuery& p = F_FramePaletizar1->Q_Pallet;
        if (p.Active() && !p.IsEmpty() && p.FieldByName("RESTANTE").AsFloat() == 0 &&
            p.FieldByName("SITUACAO").AsString() != "C") {
          Passo("fecha pallet " + std::to_string(i));
          const double idPallet = p.FieldByName("ID_PALLET").AsFloat();
          sessao.Execute("BEGIN UPDATE veska_pcp.pallet SET situacao = 'C' WHERE id_pallet = :id_pallet; END;",
                         {{"id_pallet", idPallet}});
          palletsFechados.push_back(idPallet);
        }
      }
    }
    Passo("confirmacao");
    // Labels for the rows of this unit start once it has committed (a label refused after its
    // message leaves the rows as they are): each box label (or the hook rack's) is recorded as
    // owed here, with the rows.
    auto depois = [&unidade](std::function<void()> f) {
      unidade.AfterCommit([f = std::move(f)] {
        try {
          f();
        } catch (const forms::EAbort&) {
        }
      });
    };
    if (etiqueta && idGancheira == 0)
      for (double id : itens) ImprimeEtiquetaCaixa(0, id);
    if (idGancheira != 0) ImprimeEtiquetaCaixa(idGancheira, ultimoItem);
    const std::string porta = cmbPortaImpressora->currentText().toStdString();
    const double empresaRecepcao = Campo("Código Empresa").AsFloat();
    for (double idPallet : palletsFechados)
      depois([this, idPallet, empresaRecepcao, porta] {
        F_FramePaletizar1->ImprimeEtiquetaPallet(idPallet, empresaRecepcao, porta);
      });
    pontoSalvo.Release();
    unidade.Commit();
  } catch (const std::exception& e) {
    // The unit was undone whole: nothing of this box stays and no label is printed.
    const bool abortado = dynamic_cast<const forms::EAbort*>(&e) != nullptr;
    if (!abortado)
      forms::MessageDlg(std::string("Problemas ao Gravar o Item da Recepção!") + kCR + e.what(), forms::mtError,
                        {forms::mbOK});
    AtualizaItensRecepcao();
    if (paletizar) F_FramePaletizar1->AtualizaGridPallet(sequencialProduto, 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
    return false;
  }
  if (automatico) ReiniciaPesagem();
  if (paletizar) F_FramePaletizar1->AtualizaGridPallet(sequencialProduto, 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  TocaSomOK();
  AtualizaItensRecepcao();
  Q_ItemRecepcaoProduto.Locate("SEQUENCIAL_PRODUTO", db::Variant(sequencialProduto));
  return true;
}
