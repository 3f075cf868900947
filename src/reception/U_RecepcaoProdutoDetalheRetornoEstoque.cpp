// The return-to-stock window: its construction (the header, the weighing group, the items, the
// options, the queries and the handlers), creation and destruction, what the list asks of it, and
// the small reads the other files of the window share. The other roads are in the files
// U_RecepcaoProdutoDetalheRetornoEstoque_<road>.cpp: Exibicao (shown and closed, entry modes),
// Cabecalho (header lookups, options, tool bar), Leitura (readers, invoice check), Pesagem (scale
// mode), Gravacao (the save of a box) and Etiqueta (labels and pallets).
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/U_VESKA.h"
#include "forms/Guard.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_EtiquetasDevidas.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_Interno.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_RetornoEstoque_Gravacao.h"
#include "reception/U_RetornoEstoque_Leitura.h"

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::CodigoFabrica;

namespace {

const char* const kPortasImpressora[] = {"PRN", "TSPRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"};

using recepcao::Botao;
using recepcao::Painel;
using retorno_estoque::Edit;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction.

TF_RecepcaoProdutoDetalheRetornoEstoque::TF_RecepcaoProdutoDetalheRetornoEstoque(TF_Recepcao_Produto& lista)
    : TF_DetailGrid5(&lista),
      Q_ItemRecepcaoProduto("Q_ItemRecepcaoProduto"),
      dsItemRecepcaoProduto(this, "dsItemRecepcaoProduto"),
      qryBalanca("qryBalanca"),
      Q_ParametrosProducao("Q_ParametrosProducao"),
      Q_LocalizaCaixa("Q_LocalizaCaixa"),
      Q_LinhaProduto("Q_LinhaProduto"),
      Q_AddItemRecepcao("Q_AddItemRecepcao"),
      ComPortBalanca("ComPortBalanca", this),
      ComDataPacketBalanca("ComDataPacketBalanca", this),
      ComPortLeitor("ComPortLeitor", this),
      ComDataPacketLeitor("ComDataPacketLeitor", this),
      lista_(lista) {
  setObjectName(QStringLiteral("F_RecepcaoProdutoDetalheRetornoEstoque"));
  SetCaption("Detalhe Recepção Produto");
  resize(recepcao::kLarguraMaximaJanela, recepcao::kAlturaMaximaJanela);
  KeyPreview = true;
  b_Detalhe = Botao(this, "b_Detalhe", "Detalhes");
  btnEstornar = Botao(this, "btnEstornar", "&Estornar");
  ToolBar1->addWidget(b_Detalhe);
  ToolBar1->addWidget(btnEstornar);

  auto* corpo = new QHBoxLayout();
  auto* esquerda = new QVBoxLayout();
  corpo->addLayout(esquerda, 1);
  ClientLayout->addLayout(corpo, 1);

  MontaCabecalho(esquerda);
  MontaPesagem(esquerda);
  MontaItens(esquerda);
  MontaOpcoes(corpo);
  pnlPaletizar = recepcao::PainelPaletizar(this, F_FramePaletizar1);
  // Pallet labels are owed, like box labels, from the unit that closes the pallet until printed.
  recepcao::RegistraEtiquetasPalletDevidas(
      *F_FramePaletizar1, [this] { return Campo("ID_RECEPCAO_PRODUTO").Value(); },
      [] { return NomeTerminal(); });
  pnlPaletizar->setVisible(false);
  corpo->addWidget(pnlPaletizar);
  // As the product detail window: it fits a station screen, and the palletizing panel keeps its
  // place while hidden.
  recepcao::ReservaLugar(pnlPaletizar);
  recepcao::ReservaLugar(pnlPortaImpressora);
  recepcao::RolaConteudo(this, ClientLayout, corpo);
  const std::pair<QLineEdit*, const char*> larguras[] = {
      {edtPesoBruto, "9.999,999"},     {edtTara, "999,999"},          {edtPecas, "99999"},
      {edtNumeroCaixa, "00000000000"}, {edtProduto, "9999999999999"}, {edtDataAbate, "99/99/9999"},
      {edtDataValidade, "99/99/9999"},
  };
  for (const auto& [e, texto] : larguras) recepcao::LarguraPara(e, texto);
  PreparaConsultas();
  LigaEventos();
  FormCreate();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MontaCabecalho(QVBoxLayout* esquerda) {
  dbc::TDataSource* ds = &lista_.DS_MainTable;
  auto edit = [&](QWidget* dono, const char* nome, const char* campo) {
    return recepcao::EditCampo(dono, nome, ds, campo);
  };
  auto texto = [&](QWidget* dono, const char* nome, const char* campo) {
    return recepcao::TextoCampo(dono, nome, ds, campo);
  };
  auto legenda = recepcao::Legenda;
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
  auto linha = [&](const char* rotulo, dbc::TDBEdit*& e, const char* nomeEdit, const char* campo,
                   QToolButton*& b, const char* nomeBotao) {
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
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MontaPesagem(QVBoxLayout* esquerda) {
  auto legenda = recepcao::Legenda;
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
    lblRetireCaixa = legenda(GroupBoxPesagem, "Retire a caixa da balança");
    lblRetireCaixa->setObjectName(QStringLiteral("lblRetireCaixa"));
    lblRetireCaixa->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    lblRetireCaixa->setVisible(false);
    recepcao::ReservaLugar(lblRetireCaixa);
    gp->addWidget(lblRetireCaixa, 2, c - 2, 1, 2);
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
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MontaItens(QVBoxLayout* esquerda) {
  GroupBoxProdutos = new QGroupBox(QStringLiteral(" Produtos "), this);
  GroupBoxProdutos->setObjectName(QStringLiteral("GroupBoxProdutos"));
  {
    auto* v = new QVBoxLayout(GroupBoxProdutos);
    grdItens = new dbc::TDBGrid(GroupBoxProdutos);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->ReadOnly = true;
    // The product column reads its code and whole name.
    grdItens->FitColumnsToContents = true;
    grdItens->SetDataSource(&dsItemRecepcaoProduto);
    const std::pair<const char*, const char*> colunas[] = {
        {"CODIGO_PRODUTO", "Produto"}, {"CODIGO_DESCRICAO_PRODUTO", "Descrição Produto"},
        {"PESO", "Peso (Kg)"},         {"QUANTIDADE_CAIXA", "Qtd Cx"},
        {"QUANTIDADE_PC", "Qtd Pcs"},  {"CODIGO_ALMOXARIFADO", "Almoxarifado"},
        {"NOME_ALMOXARIFADO", "Nome"}, {"DESCRICAO_DESTINO", "Destino"},
    };
    for (const auto& [c, t] : colunas) grdItens->AddColumn(c, t);
    v->addWidget(grdItens, 1);
  }
  esquerda->addWidget(GroupBoxProdutos, 1);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MontaOpcoes(QHBoxLayout* corpo) {
  auto legenda = recepcao::Legenda;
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
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::PreparaConsultas() {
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
      "               p.codigo_produto || ' - ' || NVL(p.descricao_faturamento, p.descricao) "
      "CODIGO_DESCRICAO_PRODUTO,",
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
      "         GROUP BY i.sequencial_produto, p.codigo_produto, p.descricao_faturamento, p.descricao, "
      "d.descricao,",
      "                  d.codigo_destino, i.codigo_almoxarifado, a.descricao) g",
      " ORDER BY g.codigo_produto"});
  Q_ItemRecepcaoProduto.AfterOpen = [this](db::TDataSet&) {
    for (const char* f : {"PESO", "PESO_TOTAL"})
      Q_ItemRecepcaoProduto.FieldByName(f).DisplayFormat = ",#0.000";
    for (const char* f : {"QUANTIDADE_PC", "QUANTIDADE_CAIXA"})
      Q_ItemRecepcaoProduto.FieldByName(f).DisplayFormat = ",#0";
    Q_ItemRecepcaoProdutoAfterScroll();
  };
  Q_ItemRecepcaoProduto.AfterScroll = [this](db::TDataSet&) { Q_ItemRecepcaoProdutoAfterScroll(); };
  dsItemRecepcaoProduto.SetDataSet(&Q_ItemRecepcaoProduto);
  qryBalanca.DatabaseName = "Data_Base";
  qryBalanca.SQL.Assign(std::vector<std::string>{
      "SELECT i.descricao_balanca DESCRICAO_BALANCA, i.id_balanca ID_BALANCA,",
      "       i.id_parametro_balanca_item ID_PARAMETRO_BALANCA_ITEM,",
      "       NVL(pb.permite_enderecar_camara, 0) PERMITE_ENDERECAR_CAMARA, pb.porta_impressora_1 "
      "PORTA_IMPRESSORA_1",
      "  FROM veska_pcp.parametro_balanca_item i, veska_pcp.balanca b, veska_pcp.parametro_balanca pb",
      " WHERE pb.id_parametro_balanca = i.id_parametro_balanca AND b.id_balanca(+) = i.id_balanca",
      "   AND pb.codigo_empresa = :codigo_empresa AND pb.estacao = :estacao",
      " ORDER BY NVL(i.padrao, 0) DESC, i.id_parametro_balanca_item"});
  Q_ParametrosProducao.DatabaseName = "Data_Base";
  Q_ParametrosProducao.SQL.SetText(
      "SELECT tara_carretilha TARA_CARRETILHA, tara_gancheira TARA_GANCHEIRA, mensagem_automatica "
      "MENSAGEM_AUTOMATICA, "
      "layout_gancheira LAYOUT_GANCHEIRA FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa");
  recepcao::PreparaConsultaCaixaRetorno(Q_LocalizaCaixa);
  Q_LinhaProduto.DatabaseName = "Data_Base";
  Q_LinhaProduto.SQL.SetText(
      "SELECT l.codigo_linha CODIGO_LINHA, l.origem ORIGEM, l.valida_palletizacao_expedicao "
      "VALIDA_PALLETIZACAO_EXPEDICAO, p.sequencial_produto SEQUENCIAL_PRODUTO FROM veska_ven.linha l, "
      "veska_ven.produto p WHERE l.codigo_linha = p.codigo_linha AND p.sequencial_produto = "
      ":sequencial_produto");
  recepcao::PreparaInsercaoItemRetorno(Q_AddItemRecepcao);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::LigaEventos() {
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
  forms::Events(edtPesoBruto).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    edtPesoBrutoKeyDown(key);
  };
  forms::Connect(edtPesoBruto, &QLineEdit::textChanged, this, [this] { edtPesoBrutoChange(); });
  forms::Events(cmbBalanca).OnExit = [this] { cmbBalancaExit(); };
  forms::Connect(ckbImprimeEtiqueta, &QCheckBox::clicked, this, [this] { ckbImprimeEtiquetaClick(); });
  forms::Connect(cbPaletizar, &QCheckBox::clicked, this, [this] { cbPaletizarClick(); });
  forms::Connect(ckbGancheira, &QCheckBox::clicked, this, [this] {
    SpinGancheira->setEnabled(ckbGancheira->isChecked() && ckbGancheira->isEnabled());
  });
  forms::Connect(cmbPortaImpressora, &QComboBox::currentTextChanged, this,
                 [this] { cmbPortaImpressoraChange(); });
  forms::Connect(btnPesagem, &QToolButton::clicked, this, [this] { btnPesagemClick(); });
  forms::Connect(b_Detalhe, &QToolButton::clicked, this, [this] { b_DetalheClick(); });
  forms::Connect(btnEstornar, &QToolButton::clicked, this, [this] { btnEstornarClick(); });
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction& a) { FormClose(a); };
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

TF_RecepcaoProdutoDetalheRetornoEstoque::~TF_RecepcaoProdutoDetalheRetornoEstoque() {
  FormDestroy();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormCreate() {
  TF_DetailGrid5::FormCreate();
  objBalanca = std::make_unique<TBalanca>();
  ComPortBalanca.SetPort("COM1");
  ComPortBalanca.BaudRate = 9600;
  ComDataPacketBalanca.SetComPort(&ComPortBalanca);
  ComDataPacketBalanca.Size = 32;
  ComDataPacketBalanca.IncludeStrings = true;
  ComDataPacketBalanca.OnPacket = [this](const std::string& p) { ComDataPacketBalancaPacket(p); };
  relogioBalanca_.start();
  tmrVigiaBalanca_ = new QTimer(this);
  tmrVigiaBalanca_->setSingleShot(true);
  forms::Connect(tmrVigiaBalanca_, &QTimer::timeout, this, [this] { BalancaPerdida(); });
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

bool TF_RecepcaoProdutoDetalheRetornoEstoque::LedProdutoLigado() const {
  return LedProduto->property("ligado").toBool();
}

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::FiltroSituacaoNota() const {
  return ParametroListaInt("EXIGE_RECEPCAO_CANCELAMENTO") == 1 ? "n.situacao IN ('I', 'R')"
                                                               : "n.situacao = 'C'";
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
  return recepcao::RecepcaoEncerradaNoBanco(Campo("ID_RECEPCAO_PRODUTO").Value());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::Passo(const std::string& nome) {
  if (AntesDeGravar) AntesDeGravar(nome);
}
