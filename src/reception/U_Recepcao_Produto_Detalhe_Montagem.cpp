// The detail window's construction, panel by panel: the tool bar, the header with its documents
// and fields, the client panel with the weighing group, the controls column, the queries and the
// header fields' handlers.
#include "reception/U_Recepcao_Produto_Detalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"

namespace {

const char* const kPortasImpressao[] = {"TSPRN", "PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"};

using recepcao::Botao;
using recepcao::Legenda;
using recepcao::Painel;

}  // namespace

// The edits and texts of the header and the client panel show the list's current row.
dbc::TDBEdit* TF_Recepcao_Produto_Detalhe::EditCabecalho(QWidget* dono, const char* nome, const char* campo) {
  return recepcao::EditCampo(dono, nome, &lista_.DS_MainTable, campo);
}

dbc::TDBText* TF_Recepcao_Produto_Detalhe::TextoCabecalho(QWidget* dono, const char* nome,
                                                          const char* campo) {
  return recepcao::TextoCampo(dono, nome, &lista_.DS_MainTable, campo);
}

void TF_Recepcao_Produto_Detalhe::MontaBarra() {
  auto botaoBarra = [&](const char* nome, const char* t) {
    QToolButton* b = Botao(this, nome, t);
    ToolBar1->addWidget(b);
    return b;
  };
  b_Detalhe = botaoBarra("b_Detalhe", "&Detalhes");
  SpeedButton2 = botaoBarra("SpeedButton2", "&Balança");
  SpeedButton3 = botaoBarra("SpeedButton3", "S&canner");
  btnEstornar = botaoBarra("btnEstornar", "&Estornar");
  // "S&canner" has Alt+C: the graphic files take Alt+R.
  btnCarregarGRF = botaoBarra("btnCarregarGRF", "Carregar G&RF");
}

// Code, type, date, supplier, order and purchase order; then the documents and the fields.
void TF_Recepcao_Produto_Detalhe::MontaCabecalho(QVBoxLayout* esquerda) {
  Panel1 = Painel(this, "Panel1");
  auto* g = new QGridLayout(Panel1);
  int l = 0;
  g->addWidget(Legenda(Panel1, "Código"), l, 0);
  DBTextCodigo = TextoCabecalho(Panel1, "DBTextCodigo", "ID_RECEPCAO_PRODUTO");
  g->addWidget(DBTextCodigo, l, 1);
  DBTextTipo = TextoCabecalho(Panel1, "DBTextTipo", "Descrição Tipo Recepção");
  g->addWidget(DBTextTipo, l, 2, 1, 2);
  g->addWidget(Legenda(Panel1, "Data Recepção"), l, 4);
  cxDataRecepcao = new dbc::TDBDateEdit(Panel1);
  cxDataRecepcao->setObjectName(QStringLiteral("cxDataRecepcao"));
  cxDataRecepcao->SetDataSource(&lista_.DS_MainTable);
  cxDataRecepcao->SetDataField("Data Recepção");
  g->addWidget(cxDataRecepcao, l++, 5);

  g->addWidget(Legenda(Panel1, "Entidade"), l, 0);
  DBEdit1 = EditCabecalho(Panel1, "DBEdit1", "Código Entidade");
  B_Entidade = Botao(Panel1, "B_Entidade");
  DBText1 = TextoCabecalho(Panel1, "DBText1", "Nome Entidade");
  g->addWidget(DBEdit1, l, 1);
  g->addWidget(B_Entidade, l, 2);
  g->addWidget(DBText1, l++, 3, 1, 3);

  lblPedido = Legenda(Panel1, "Pedido");
  DBEdit2 = EditCabecalho(Panel1, "DBEdit2", "Número Pedido");
  B_Pedido = Botao(Panel1, "B_Pedido");
  lblPecuarista = Legenda(Panel1, "Pecuarista");
  dbPecuarista = EditCabecalho(Panel1, "dbPecuarista", "CODIGO_PECUARISTA");
  btnPecuarista = Botao(Panel1, "btnPecuarista");
  DBTextPecuarista = TextoCabecalho(Panel1, "DBTextPecuarista", "Nome Pecuarista");
  g->addWidget(lblPedido, l, 0);
  g->addWidget(DBEdit2, l, 1);
  g->addWidget(B_Pedido, l, 2);
  g->addWidget(lblPecuarista, l, 3);
  g->addWidget(dbPecuarista, l, 4);
  g->addWidget(btnPecuarista, l, 5);
  g->addWidget(DBTextPecuarista, l++, 6);

  lblOrdemCompra = Legenda(Panel1, "Ordem Compra");
  DBEdit6 = EditCabecalho(Panel1, "DBEdit6", "Ano Ordem Compra");
  DBEdit8 = EditCabecalho(Panel1, "DBEdit8", "Número Ordem Compra");
  B_OrdemCompra = Botao(Panel1, "B_OrdemCompra");
  g->addWidget(lblOrdemCompra, l, 0);
  g->addWidget(DBEdit6, l, 1);
  g->addWidget(DBEdit8, l, 2);
  g->addWidget(B_OrdemCompra, l++, 3);

  MontaDocumentos(g, l);
  MontaCamposCabecalho(g, l);
  esquerda->addWidget(Panel1);
}

// The document panels (one shows, by document type), the local order and the entry mode.
void TF_Recepcao_Produto_Detalhe::MontaDocumentos(QGridLayout* g, int& l) {
  lblDocumento = Legenda(Panel1, "Documento");
  g->addWidget(lblDocumento, l, 0);
  pnlNota = Painel(Panel1, "pnlNota");
  {
    auto* h = new QHBoxLayout(pnlNota);
    h->setContentsMargins(0, 0, 0, 0);
    DBEdit3 = EditCabecalho(pnlNota, "DBEdit3", "Número Nota Entrada");
    btnNota = Botao(pnlNota, "btnNota");
    btnNota->setVisible(false);
    DBEdit4 = EditCabecalho(pnlNota, "DBEdit4", "Série");
    h->addWidget(DBEdit3);
    h->addWidget(btnNota);
    h->addWidget(Legenda(pnlNota, "Série"));
    h->addWidget(DBEdit4);
  }
  pnlRomaneio = Painel(Panel1, "pnlRomaneio");
  {
    auto* h = new QHBoxLayout(pnlRomaneio);
    h->setContentsMargins(0, 0, 0, 0);
    dbRomaneio = EditCabecalho(pnlRomaneio, "dbRomaneio", "NUMERO_ROMANEIO");
    btnRomaneio = Botao(pnlRomaneio, "btnRomaneio");
    h->addWidget(Legenda(pnlRomaneio, "Romaneio"));
    h->addWidget(dbRomaneio);
    h->addWidget(btnRomaneio);
  }
  pnlPedExportacao = Painel(Panel1, "pnlPedExportacao");
  {
    auto* h = new QHBoxLayout(pnlPedExportacao);
    h->setContentsMargins(0, 0, 0, 0);
    dbPedExportacao = EditCabecalho(pnlPedExportacao, "dbPedExportacao", "SEQUENCIAL_PEDIDO_EXPORTACAO");
    h->addWidget(Legenda(pnlPedExportacao, "Pedido Exportação"));
    h->addWidget(dbPedExportacao);
  }
  pnlOvExportacao = Painel(Panel1, "pnlOvExportacao");
  {
    auto* h = new QHBoxLayout(pnlOvExportacao);
    h->setContentsMargins(0, 0, 0, 0);
    dbOvExportacao = EditCabecalho(pnlOvExportacao, "dbOvExportacao", "ID_ORDEM_VENDA");
    btnOvExportacao = Botao(pnlOvExportacao, "btnOvExportacao");
    h->addWidget(Legenda(pnlOvExportacao, "OV Exportação"));
    h->addWidget(dbOvExportacao);
    h->addWidget(btnOvExportacao);
  }
  pnlTipoDocumento = Painel(Panel1, "pnlTipoDocumento");
  {
    auto* h = new QHBoxLayout(pnlTipoDocumento);
    h->setContentsMargins(0, 0, 0, 0);
    rgTipoDocumento = new QGroupBox(QStringLiteral("Tipo Documento"), pnlTipoDocumento);
    rgTipoDocumento->setObjectName(QStringLiteral("rgTipoDocumento"));
    auto* gr = new QGridLayout(rgTipoDocumento);
    int i = 0;
    for (const char* t : {"Romaneio", "Nota", "Pedido"}) {
      auto* r = new QRadioButton(QString::fromUtf8(t), rgTipoDocumento);
      gr->addWidget(r, i / 2, i % 2);
      rgTipoDocumentoItens.push_back(r);
      forms::Connect(r, &QRadioButton::clicked, this, [this] { rgTipoDocumentoClick(); });
      ++i;
    }
    h->addWidget(rgTipoDocumento);
  }
  auto* docs = new QHBoxLayout();
  for (QWidget* w : {static_cast<QWidget*>(pnlNota), static_cast<QWidget*>(pnlRomaneio),
                     static_cast<QWidget*>(pnlPedExportacao), static_cast<QWidget*>(pnlOvExportacao),
                     static_cast<QWidget*>(pnlTipoDocumento)})
    docs->addWidget(w);
  g->addLayout(docs, l++, 1, 1, 6);

  pnlPedLocalExportacao = Painel(Panel1, "pnlPedLocalExportacao");
  {
    auto* h = new QHBoxLayout(pnlPedLocalExportacao);
    h->setContentsMargins(0, 0, 0, 0);
    dbPedLocal = EditCabecalho(pnlPedLocalExportacao, "dbPedLocal", "SEQUENCIAL_PEDIDO_EXPORT_LOCAL");
    btnPedLocal = Botao(pnlPedLocalExportacao, "btnPedLocal");
    h->addWidget(Legenda(pnlPedLocalExportacao, "Pedido Local"));
    h->addWidget(dbPedLocal);
    h->addWidget(btnPedLocal);
  }
  g->addWidget(pnlPedLocalExportacao, l++, 0, 1, 4);

  rgFormaEntrada = new QGroupBox(QStringLiteral("Forma Entrada"), Panel1);
  rgFormaEntrada->setObjectName(QStringLiteral("rgFormaEntrada"));
  {
    auto* h = new QHBoxLayout(rgFormaEntrada);
    for (const auto& c : recepcao::FormasEntrada()) {
      auto* r = new QRadioButton(QString::fromUtf8(c.rotulo), rgFormaEntrada);
      h->addWidget(r);
      rgFormaEntradaItens.push_back(r);
      forms::Connect(r, &QRadioButton::clicked, this,
                     [this, codigo = c.codigo] { rgFormaEntradaSeleciona(codigo); });
    }
  }
  g->addWidget(rgFormaEntrada, l++, 0, 1, 7);
}

void TF_Recepcao_Produto_Detalhe::MontaCamposCabecalho(QGridLayout* g, int& l) {
  auto linhaCampo = [&](const char* rotulo, dbc::TDBEdit*& e, const char* nomeEdit, const char* campo,
                        QToolButton*& b, const char* nomeBotao, dbc::TDBText*& t, const char* nomeTexto,
                        const char* campoTexto) {
    g->addWidget(Legenda(Panel1, rotulo), l, 0);
    e = EditCabecalho(Panel1, nomeEdit, campo);
    b = Botao(Panel1, nomeBotao);
    t = TextoCabecalho(Panel1, nomeTexto, campoTexto);
    g->addWidget(e, l, 1);
    g->addWidget(b, l, 2);
    g->addWidget(t, l++, 3, 1, 4);
  };
  linhaCampo("Almoxarifado", dbAlmoxarifado, "dbAlmoxarifado", "Código Almoxarifado", B_Almoxarifado,
             "B_Almoxarifado", DBText3, "DBText3", "Descrição Almoxarifado");
  linhaCampo("Destino", dbDestino, "dbDestino", "CODIGO_DESTINO", b_Destino, "b_Destino", DBText4, "DBText4",
             "DESCRICAO_DESTINO_RECEPCAO");
  linhaCampo("Transportadora", DBEdit5, "DBEdit5", "SEQUENCIAL_TRANSPORTADORA", SpeedButton1, "SpeedButton1",
             DBText7, "DBText7", "RAZAO_SOCIAL_TRANSPORTADORA");
  linhaCampo("Categoria", DBEditCategoria, "DBEditCategoria", "CODIGO_CATEGORIA", SpeedButton4,
             "SpeedButton4", DBText5, "DBText5", "DESCRICAO_CATEGORIA");

  g->addWidget(Legenda(Panel1, "Placa"), l, 0);
  DBEdit10 = EditCabecalho(Panel1, "DBEdit10", "PLACA_VEICULO");
  g->addWidget(DBEdit10, l, 1);
  lblPesagem = Legenda(Panel1, "Pesagem");
  edtPesagem = EditCabecalho(Panel1, "edtPesagem", "ID_PESAGEM");
  btnPesagem = Botao(Panel1, "btnPesagem");
  g->addWidget(lblPesagem, l, 3);
  g->addWidget(edtPesagem, l, 4);
  g->addWidget(btnPesagem, l++, 5);
  g->addWidget(Legenda(Panel1, "Certificado Sanitário"), l, 0);
  DBEdit7 = EditCabecalho(Panel1, "DBEdit7", "CERTIFICADO_SANITARIO");
  g->addWidget(DBEdit7, l++, 1, 1, 2);
  g->addWidget(Legenda(Panel1, "Observação"), l, 0);
  DBMemo1 = new dbc::TDBMemo(Panel1);
  DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
  DBMemo1->SetDataSource(&lista_.DS_MainTable);
  DBMemo1->SetDataField("OBSERVACAO");
  DBMemo1->setMaximumHeight(48);
  g->addWidget(DBMemo1, l++, 1, 1, 6);
  pnlProcedencia = Painel(Panel1, "pnlProcedencia");
  {
    auto* h = new QHBoxLayout(pnlProcedencia);
    h->setContentsMargins(0, 0, 0, 0);
    dbProcedencia = EditCabecalho(pnlProcedencia, "dbProcedencia", "ID_DESTINO_ABATE");
    btnProcedencia = Botao(pnlProcedencia, "btnProcedencia");
    dbtProcedencia = TextoCabecalho(pnlProcedencia, "dbtProcedencia", "PROCEDENCIA");
    h->addWidget(Legenda(pnlProcedencia, "Habilitação"));
    h->addWidget(dbProcedencia);
    h->addWidget(btnProcedencia);
    h->addWidget(dbtProcedencia, 1);
  }
  g->addWidget(pnlProcedencia, l++, 0, 1, 7);
}

// The barcode bar, the sales order, the weighing group, the import, the confirmation and the grid.
void TF_Recepcao_Produto_Detalhe::MontaCliente(QVBoxLayout* esquerda) {
  pnlClient = Painel(this, "pnlClient");
  auto* cl = new QVBoxLayout(pnlClient);
  pnlTopoProdutos = Painel(pnlClient, "pnlTopoProdutos");
  {
    auto* h = new QHBoxLayout(pnlTopoProdutos);
    h->setContentsMargins(0, 0, 0, 0);
    btnRecepcionaExp = Botao(pnlTopoProdutos, "btnRecepcionaExp", "");
    h->addWidget(btnRecepcionaExp);
    h->addStretch(1);
  }
  pnlTopoCodBar = Painel(pnlClient, "pnlTopoCodBar");
  {
    auto* h = new QHBoxLayout(pnlTopoCodBar);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Legenda(pnlTopoCodBar, "CodBar"));
    edtCodBar = new QLineEdit(pnlTopoCodBar);
    edtCodBar->setObjectName(QStringLiteral("edtCodBar"));
    h->addWidget(edtCodBar, 1);
  }
  cl->addWidget(pnlTopoProdutos);
  cl->addWidget(pnlTopoCodBar);
  pnlPedidoLocalVenda = Painel(pnlClient, "pnlPedidoLocalVenda");
  {
    auto* h = new QHBoxLayout(pnlPedidoLocalVenda);
    edtPedidoVenda = EditCabecalho(pnlPedidoLocalVenda, "edtPedidoVenda", "SEQUENCIAL_PEDIDO_VENDA");
    btnPedidoVenda = Botao(pnlPedidoLocalVenda, "btnPedidoVenda");
    DBText2 = TextoCabecalho(pnlPedidoLocalVenda, "DBText2", "DESCRICAO_PEDIDO_VENDA");
    ckbPedidoVenda =
        new QCheckBox(QStringLiteral("Expedir Caixas Recepcionadas contra o pedido"), pnlPedidoLocalVenda);
    ckbPedidoVenda->setObjectName(QStringLiteral("ckbPedidoVenda"));
    h->addWidget(ckbPedidoVenda);
    h->addWidget(edtPedidoVenda);
    h->addWidget(btnPedidoVenda);
    h->addWidget(DBText2, 1);
    forms::Connect(ckbPedidoVenda, &QCheckBox::clicked, this, [this] { ckbPedidoVendaClick(); });
  }
  cl->addWidget(pnlPedidoLocalVenda);
  MontaPesagem(cl);
  pnlImportacaoProdutosArmazenagem = Painel(pnlClient, "pnlImportacaoProdutosArmazenagem");
  {
    auto* h = new QHBoxLayout(pnlImportacaoProdutosArmazenagem);
    h->setContentsMargins(0, 0, 0, 0);
    btnRecepcaoProdutoArmazenagem =
        Botao(pnlImportacaoProdutosArmazenagem, "btnRecepcaoProdutoArmazenagem", "Importar Arquivo");
    h->addWidget(btnRecepcaoProdutoArmazenagem);
    h->addStretch(1);
  }
  cl->addWidget(pnlImportacaoProdutosArmazenagem);
  pnlPesagemConfirmada = Painel(pnlClient, "pnlPesagemConfirmada");
  {
    auto* h = new QHBoxLayout(pnlPesagemConfirmada);
    h->addWidget(Legenda(pnlPesagemConfirmada, "Pesagem Realizada!"));
  }
  cl->addWidget(pnlPesagemConfirmada);
  GroupBoxProdutos = new QGroupBox(QStringLiteral("Produtos"), pnlClient);
  GroupBoxProdutos->setObjectName(QStringLiteral("GroupBoxProdutos"));
  {
    auto* v = new QVBoxLayout(GroupBoxProdutos);
    cxGrid2DBTableView1 = new dbc::TDBGrid(GroupBoxProdutos);
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->ReadOnly = true;
    cxGrid2DBTableView1->SetDataSource(&dsItem_Recepcao_Produto);
    const std::pair<const char*, const char*> colunas[] = {
        {"CODIGO_DESCRICAO_PRODUTO", "Produto"},
        {"DESCRICAO_DESTINO", "Destino"},
        {"NOME_ALMOXARIFADO", "Almoxarifado"},
        {"PESO", "Peso"},
        {"PESO_ITEM", "Peso Médio"},
        {"QUANTIDADE_PC", "Qtd Pcs"},
        {"QUANTIDADE_CAIXA", "Qtd Cx"},
    };
    for (const auto& [campo, titulo] : colunas) cxGrid2DBTableView1->AddColumn(campo, titulo);
    v->addWidget(cxGrid2DBTableView1, 1);
    pnlContador = Painel(GroupBoxProdutos, "pnlContador");
    auto* h = new QHBoxLayout(pnlContador);
    txtContador = Legenda(pnlContador, "000000");
    txtContador->setObjectName(QStringLiteral("txtContador"));
    btnContador = Botao(pnlContador, "btnContador", "&Zerar Contador");
    h->addWidget(txtContador);
    h->addWidget(btnContador);
    v->addWidget(pnlContador);
  }
  cl->addWidget(GroupBoxProdutos, 1);
  esquerda->addWidget(pnlClient, 1);
}

void TF_Recepcao_Produto_Detalhe::MontaPesagem(QVBoxLayout* cl) {
  GroupBoxPesagem = new QGroupBox(QStringLiteral(" Pesagem "), pnlClient);
  GroupBoxPesagem->setObjectName(QStringLiteral("GroupBoxPesagem"));
  {
    auto* v = new QVBoxLayout(GroupBoxPesagem);
    pnlCategoriaRecepcao = Painel(GroupBoxPesagem, "pnlCategoriaRecepcao");
    pnlProduto = Painel(GroupBoxPesagem, "pnlProduto");
    auto* gp = new QGridLayout(pnlProduto);
    auto linha = [&](int col, const char* rotulo, QLineEdit*& e, const char* nome, QLabel** rot = nullptr) {
      QLabel* lb = Legenda(pnlProduto, rotulo);
      if (rot) *rot = lb;
      e = new QLineEdit(pnlProduto);
      e->setObjectName(QString::fromUtf8(nome));
      gp->addWidget(lb, 0, col);
      gp->addWidget(e, 1, col);
    };
    linha(0, "Número Caixa", edtNumeroCaixa, "edtNumeroCaixa");
    btnNumeroCaixa = Botao(pnlProduto, "btnNumeroCaixa");
    gp->addWidget(btnNumeroCaixa, 2, 0);
    linha(1, "Produto", edProduto, "edProduto");
    B_Produto = Botao(pnlProduto, "B_Produto");
    gp->addWidget(B_Produto, 1, 2);
    L_Produto = Legenda(pnlProduto, "");
    gp->addWidget(L_Produto, 2, 1, 1, 3);
    linha(3, "Tara", edtTara, "edtTara");
    linha(4, "Peso", edPeso, "edPeso");
    linha(5, "Peças", edPecas, "edPecas");
    linha(6, "Data Abate", cxDataAbate, "cxDataAbate", &lblDataAbate);
    linha(7, "Data Validade", cxDataValidade, "cxDataValidade", &lblDataValidade);
    linha(8, "Número Lote", EdtNumeroLote, "EdtNumeroLote", &lblNumeroLote);
    lblGrupo = Legenda(pnlProduto, "Grupo");
    lblFamilia = Legenda(pnlProduto, "Família");
    gp->addWidget(lblGrupo, 3, 0);
    gp->addWidget(lblFamilia, 3, 1);
    LedProduto = Legenda(pnlProduto, "");
    LedProduto->setObjectName(QStringLiteral("LedProduto"));
    LedProduto->setFixedSize(16, 16);
    gp->addWidget(LedProduto, 1, 9);
    B_Pesagem = Botao(pnlProduto, "B_Pesagem", "     F5 - Confirma");
    B_Pesagem->setEnabled(false);
    gp->addWidget(B_Pesagem, 1, 10);
    lblPeso = Legenda(pnlProduto, "0.00");
    lblPeso->setObjectName(QStringLiteral("lblPeso"));
    {
      QFont f = lblPeso->font();
      f.setPointSize(28);
      f.setBold(true);
      lblPeso->setFont(f);
    }
    gp->addWidget(lblPeso, 0, 11, 3, 1);
    pnlMaterial = Painel(GroupBoxPesagem, "pnlMaterial");
    v->addWidget(pnlCategoriaRecepcao);
    v->addWidget(pnlProduto);
    v->addWidget(pnlMaterial);
  }
  cl->addWidget(GroupBoxPesagem);
}

void TF_Recepcao_Produto_Detalhe::MontaControles(QHBoxLayout* corpo) {
  // Controls column and the palletizing frame's panel.
  pnlControles = Painel(this, "pnlControles");
  {
    auto* v = new QVBoxLayout(pnlControles);
    lblBalancaSelecionada = Legenda(pnlControles, "");
    lblBalancaSelecionada->setObjectName(QStringLiteral("lblBalancaSelecionada"));
    cbPesoAutomatico = new QCheckBox(QStringLiteral("Pesagem Automática"), pnlControles);
    cbPesoAutomatico->setObjectName(QStringLiteral("cbPesoAutomatico"));
    cbGancheira = new QCheckBox(QStringLiteral("Gancheira"), pnlControles);
    cbGancheira->setObjectName(QStringLiteral("cbGancheira"));
    SpinGancheira = new QSpinBox(pnlControles);
    SpinGancheira->setObjectName(QStringLiteral("SpinGancheira"));
    SpinGancheira->setRange(1, 9999);
    cbImprimeEtq = new QCheckBox(QStringLiteral("Imprimir Etiqueta"), pnlControles);
    cbImprimeEtq->setObjectName(QStringLiteral("cbImprimeEtq"));
    cbPaletizar = new QCheckBox(QStringLiteral("Paletizar"), pnlControles);
    cbPaletizar->setObjectName(QStringLiteral("cbPaletizar"));
    pnlSIF = Painel(pnlControles, "pnlSIF");
    auto* hs = new QHBoxLayout(pnlSIF);
    hs->addWidget(Legenda(pnlSIF, "S.I.F"));
    edtSif = new TNumEdit(pnlSIF, QStringLiteral("edtSif"));
    edtSif->SetDecimals(0);
    hs->addWidget(edtSif);
    pnlPortaImpressora = Painel(pnlControles, "pnlPortaImpressora");
    auto* hp = new QHBoxLayout(pnlPortaImpressora);
    cbPortaImpressora = new QComboBox(pnlPortaImpressora);
    cbPortaImpressora->setObjectName(QStringLiteral("cbPortaImpressora"));
    for (const char* p : kPortasImpressao) cbPortaImpressora->addItem(QString::fromUtf8(p));
    hp->addWidget(Legenda(pnlPortaImpressora, "Porta"));
    hp->addWidget(cbPortaImpressora);
    pnlPortaImpressora->setVisible(false);
    hp->addWidget(Legenda(pnlPortaImpressora, "Idioma"));
    edtIdioma = new QLineEdit(pnlPortaImpressora);
    edtIdioma->setObjectName(QStringLiteral("edtIdioma"));
    b_Psqidioma = Botao(pnlPortaImpressora, "b_Psqidioma");
    lblDescIdioma = Legenda(pnlPortaImpressora, "");
    lblDescIdioma->setObjectName(QStringLiteral("lblDescIdioma"));
    hp->addWidget(edtIdioma);
    hp->addWidget(b_Psqidioma);
    hp->addWidget(lblDescIdioma);
    pnlLayoutIndustrializado = Painel(pnlControles, "pnlLayoutIndustrializado");
    {
      auto* hl = new QHBoxLayout(pnlLayoutIndustrializado);
      hl->addWidget(Legenda(pnlLayoutIndustrializado, "Layout"));
      edtLayoutEtiqueta = new QLineEdit(pnlLayoutIndustrializado);
      edtLayoutEtiqueta->setObjectName(QStringLiteral("edtLayoutEtiqueta"));
      btnLayoutEtiqueta = Botao(pnlLayoutIndustrializado, "btnLayoutEtiqueta");
      txtEtiqueta = Legenda(pnlLayoutIndustrializado, "");
      txtEtiqueta->setObjectName(QStringLiteral("txtEtiqueta"));
      hl->addWidget(edtLayoutEtiqueta);
      hl->addWidget(btnLayoutEtiqueta);
      hl->addWidget(txtEtiqueta, 1);
    }
    for (QWidget* w : {static_cast<QWidget*>(lblBalancaSelecionada), static_cast<QWidget*>(cbPesoAutomatico),
                       static_cast<QWidget*>(cbGancheira), static_cast<QWidget*>(SpinGancheira),
                       static_cast<QWidget*>(cbImprimeEtq), static_cast<QWidget*>(cbPaletizar),
                       static_cast<QWidget*>(pnlSIF), static_cast<QWidget*>(pnlPortaImpressora),
                       static_cast<QWidget*>(pnlLayoutIndustrializado)})
      v->addWidget(w);
    v->addStretch(1);
  }
  corpo->addWidget(pnlControles);
  pnlPaletizar = recepcao::PainelPaletizar(this, F_FramePaletizar1);
  // Pallet labels are owed, like box labels, from the unit that closes the pallet until printed.
  recepcao::RegistraEtiquetasPalletDevidas(
      *F_FramePaletizar1, [this] { return Campo("ID_RECEPCAO_PRODUTO").Value(); },
      [this] { return nomeTerminal; });
  corpo->addWidget(pnlPaletizar);
}

void TF_Recepcao_Produto_Detalhe::PreparaConsultas() {
  Q_Item_Recepcao_Produto.DatabaseName = "Data_Base";
  // The groups come from the reception's running totals (kept by the item triggers), so that
  // refreshing the grid after a box costs the number of groups, not of boxes.
  Q_Item_Recepcao_Produto.SQL.Assign(std::vector<std::string>{
      "SELECT g.*,",
      "       (SELECT NVL(SUM(t.peso), 0) FROM veska_ven.total_item_recepcao t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) PESO_TOTAL,",
      "       (SELECT NVL(SUM(t.quantidade), 0) FROM veska_ven.total_item_recepcao t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) QUANTIDADE_PC_TOTAL,",
      "       (SELECT NVL(SUM(t.caixas), 0) FROM veska_ven.total_item_recepcao t",
      "         WHERE t.id_recepcao_produto = :id_recepcao_produto) QUANTIDADE_CAIXA_TOTAL",
      "  FROM (SELECT i.sequencial_produto SEQUENCIAL_PRODUTO, p.codigo_produto CODIGO_PRODUTO,",
      "               p.codigo_produto || ' - ' || NVL(p.descricao_faturamento, p.descricao) "
      "CODIGO_DESCRICAO_PRODUTO,",
      "               p.descricao DESCRICAO,",
      "               d.descricao DESCRICAO_DESTINO, d.codigo_destino CODIGO_DESTINO,",
      "               i.codigo_almoxarifado CODIGO_ALMOXARIFADO, a.descricao NOME_ALMOXARIFADO,",
      "               NVL(SUM(i.peso), 0) PESO,",
      "               DECODE(NVL(SUM(i.quantidade), 0), 0, NVL(SUM(i.peso), 0), SUM(i.peso) / "
      "SUM(i.quantidade)) PESO_ITEM,",
      "               NVL(SUM(i.quantidade), 0) QUANTIDADE_PC, SUM(i.caixas) QUANTIDADE_CAIXA",
      "          FROM veska_ven.total_item_recepcao i, veska_ven.produto p,",
      "               veska_ven.destino_recepcao_produto d, veska_mat.almoxarifado a",
      "         WHERE p.sequencial_produto = i.sequencial_produto",
      "           AND d.id_destino_recepcao_produto(+) = i.id_destino_recepcao_produto",
      "           AND a.codigo_almoxarifado(+) = i.codigo_almoxarifado",
      "           AND i.id_recepcao_produto = :id_recepcao_produto",
      "         GROUP BY i.sequencial_produto, p.codigo_produto, p.descricao, p.descricao_faturamento, "
      "d.descricao, d.codigo_destino,",
      "                  i.codigo_almoxarifado, a.descricao) g",
      " ORDER BY g.codigo_produto"});
  Q_Item_Recepcao_Produto.AfterOpen = [this](db::TDataSet&) { Q_Item_Recepcao_ProdutoAfterOpen(); };
  Q_Item_Recepcao_Produto.AfterScroll = [this](db::TDataSet&) { Q_Item_Recepcao_ProdutoAfterScroll(); };
  dsItem_Recepcao_Produto.SetDataSet(&Q_Item_Recepcao_Produto);
  recepcao::PreparaConsultaFuncionario(Q_Funcionario);
  Q_Parametros.DatabaseName = "Data_Base";
  Q_Parametros.SQL.Assign(std::vector<std::string>{
      "SELECT tara_carretilha, tara_gancheira, mensagem_automatica, layout_gancheira",
      "  FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa"});
  qryParametroBalancaLeitor.DatabaseName = "Data_Base";
  qryParametroBalancaLeitor.SQL.Assign(
      std::vector<std::string>{"SELECT pb.*, NVL(pb.permite_enderecar_camara, 0) PERMITE_ENDERECAR_CAMARA_",
                               "  FROM veska_pcp.parametro_balanca pb WHERE pb.estacao = :estacao AND "
                               "pb.codigo_empresa = :codigo_empresa"});
  qryBalanca.DatabaseName = "Data_Base";
  qryBalanca.SQL.Assign(std::vector<std::string>{
      "SELECT i.descricao_balanca, i.id_balanca, i.id_parametro_balanca_item",
      "  FROM veska_pcp.parametro_balanca_item i, veska_pcp.balanca b, veska_pcp.parametro_balanca pb",
      " WHERE pb.id_parametro_balanca = i.id_parametro_balanca AND b.id_balanca(+) = i.id_balanca",
      "   AND pb.codigo_empresa = :codigo_empresa AND pb.estacao = :estacao",
      " ORDER BY NVL(i.padrao, 0) DESC, i.id_parametro_balanca_item"});
  dsBalanca.SetDataSet(&qryBalanca);
  Q_PalletGRF.DatabaseName = "Data_Base";
  Q_PalletGRF.SQL.Assign(std::vector<std::string>{
      "SELECT p.layout_pallet_homogeneo LAYOUT_PALLET_HOMOGENEO, l.ativo ATIVO",
      "  FROM veska_pcp.parametros p, veska_ven.layout_exp l",
      " WHERE l.id_layout_exp(+) = p.layout_pallet_homogeneo AND p.codigo_empresa = :codigo_empresa"});
  Q_GRF.DatabaseName = "Data_Base";
  Q_GRF.SQL.Assign(std::vector<std::string>{
      "SELECT DISTINCT g.id_pacote_grf ID_PACOTE_GRF FROM veska_ven.layout_exp_grf g",
      " WHERE g.id_layout_exp IN (SELECT c.numero FROM veska.clausula_in c WHERE c.chave = 33)"});
  Q_ValidaAlmoxarifadoNotaEntrada.DatabaseName = "data_base";
  Q_ValidaAlmoxarifadoNotaEntrada.SQL.Assign(std::vector<std::string>{
      "SELECT ie.codigo_almoxarifado CODIGO_ALMOXARIFADO, ie.sequencial_nota_entrada "
      "SEQUENCIAL_NOTA_ENTRADA,",
      "       ie.codigo_material CODIGO_MATERIAL, ne.data_emissao DATA_EMISSAO, ne.nota_entrada "
      "NOTA_ENTRADA,",
      "       ne.serie SERIE, a.descricao NOME",
      "  FROM veska_mat.item_entrada ie, veska_mat.nota_entrada ne, veska_mat.almoxarifado a",
      " WHERE ne.sequencial_nota_entrada = ie.sequencial_nota_entrada",
      "   AND a.codigo_almoxarifado(+) = ie.codigo_almoxarifado",
      "   AND ne.nota_entrada = :NOTA_ENTRADA AND ne.serie = :SERIE",
      "   AND ne.codigo_fornecedor = :ENTIDADE AND ne.codigo_empresa = :CODIGO_EMPRESA",
      " ORDER BY ie.id_item_entrada"});
  Q_Armazem.DatabaseName = "Data_Base";
  Q_Armazem.SQL.Assign(std::vector<std::string>{
      "SELECT a.* FROM veska_ven.armazem_exportacao a WHERE a.codigo_entidade = :codigo_entidade"});
}

void TF_Recepcao_Produto_Detalhe::ConectaCabecalho() {
  // Handlers of the header fields: lookup button, F3 and exit check, from the field table.
  for (const TCampoCabecalho& c : CamposCabecalho()) {
    auto* e = findChild<QWidget*>(QString::fromUtf8(c.edit));
    auto* b = findChild<QToolButton*>(QString::fromUtf8(c.botao));
    if (!e || !b) continue;
    forms::Connect(b, &QToolButton::clicked, this, [this, lookup = c.lookup] { (this->*lookup)(); });
    if (c.saida) forms::Events(e).OnExit = [this, saida = c.saida] { (this->*saida)(); };
    if (c.f3 == RegraF3::Clique && std::string(c.edit) == "DBEditCategoria") continue;  // no key handler
    forms::Events(e).OnKeyDown = [this, b, regra = c.f3, lookup = c.lookup](int& key, Qt::KeyboardModifiers) {
      if (key != Qt::Key_F3) return;
      const bool abre = regra == RegraF3::Sempre || regra == RegraF3::Clique ||
                        (regra == RegraF3::BotaoHabilitado && b->isEnabled()) ||
                        (regra == RegraF3::BotaoVisivel && b->isVisibleTo(this));
      if (abre) (this->*lookup)();
    };
  }
  // F3 in the year of the purchase order and in the certificate edit, as their neighbours.
  forms::Events(DBEdit6).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3 && B_OrdemCompra->isEnabled()) B_OrdemCompraClick();
  };
  forms::Events(DBEdit7).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3) SpeedButton1Click();
  };
  forms::Events(DBEdit7).OnExit = [this] { DBEdit5Exit(); };
}
