// The detail window's construction, panel by panel: the tool bar, the header with its documents
// and fields, the client panel with the weighing group, the controls column, the queries and the
// header fields' handlers.
#include "reception/U_Recepcao_Produto_Detalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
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

// The order here is the order of the entries in cbPortaImpressora: MontaControles adds them one by
// one, so combo index 0 is "TSPRN" and index 7 is "COM3". Inserting a name in the middle shifts
// the index of those after it.
const char* const kPortasImpressao[] = {"TSPRN", "PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"};

using recepcao::Botao;
using recepcao::Legenda;
using recepcao::Painel;

}  // namespace

// The edits and texts of the header and the client panel show the list's current row.
dbc::TDBEdit* TF_Recepcao_Produto_Detalhe::EditCabecalho(QWidget* dono, const char* nome, const char* campo) {
  // The edit is bound to the list's own data source, not to a copy of the row, so the window
  // follows when the list moves to another record. The result is parented to dono, which deletes
  // it; callers just keep the pointer.
  return recepcao::EditCampo(dono, nome, &lista_.DS_MainTable, campo);
}

// Bound to the same source as EditCabecalho, so a code in an edit and the description beside it
// come from one and the same row.
dbc::TDBText* TF_Recepcao_Produto_Detalhe::TextoCabecalho(QWidget* dono, const char* nome,
                                                          const char* campo) {
  return recepcao::TextoCampo(dono, nome, &lista_.DS_MainTable, campo);
}

// ToolBar1 has to exist before this runs. The buttons appear on the bar in the order of the calls
// below, and the letter after "&" in a caption becomes its Alt key, so a new button needs a letter
// that is still free.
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

// The header in two columns: on the left the reception's code, type and date, the supplier, the
// order, the documents and the entry mode; on the right the warehouse, destination, carrier and
// category, the truck, the certificate, the notes and the origin.
void TF_Recepcao_Produto_Detalhe::MontaCabecalho(QGridLayout* corpo) {
  // Panel1 is created first because the helpers called further down, MontaDocumentos and
  // MontaCamposCabecalho, parent their widgets to it through the member and take just the grid and
  // the row counter as arguments.
  Panel1 = Painel(this, "Panel1");
  auto* colunas = new QHBoxLayout(Panel1);
  auto* g = new QGridLayout();
  colunas->addLayout(g, 1);
  colunas->addSpacing(12);
  auto* d = new QGridLayout();
  colunas->addLayout(d, 1);
  // Column 3 takes the spare width in both grids. On the right it holds the descriptions; on the
  // left the boxes made by linha span columns 1 to 3 and so grow with it.
  for (QGridLayout* grade : {g, d}) grade->setColumnStretch(3, 1);
  // Each row of the left column: its caption, then its controls in one box, the texts read from
  // the database taking what is left.
  int l = 0;
  // Each pair is a control and its stretch factor: 0 keeps the control at its own width, 1 lets it
  // grow. The row counter l is captured by reference, so a call uses the current row and leaves l
  // at the next one.
  auto linha = [&](QWidget* legenda, std::initializer_list<std::pair<QWidget*, int>> controles) {
    g->addWidget(legenda, l, 0);
    auto* h = new QHBoxLayout();
    bool estica = false;
    for (const auto& [w, fator] : controles) {
      h->addWidget(w, fator);
      estica = estica || fator > 0;
    }
    // A row without a growing control gets an empty stretch at its end, otherwise the box would
    // spread its controls across the column. The code row, with factors 0 and 1, needs none; the
    // date row, with a lone 0, gets one.
    if (!estica) h->addStretch(1);
    g->addLayout(h, l++, 1, 1, 3);
  };
  DBTextCodigo = TextoCabecalho(Panel1, "DBTextCodigo", "ID_RECEPCAO_PRODUTO");
  // Room for ten digits, whatever the code's length, so the type's description beside it starts at
  // the same place for reception 7 as for reception 1234567890.
  DBTextCodigo->setFixedWidth(DBTextCodigo->fontMetrics().horizontalAdvance(QStringLiteral("9999999999")));
  DBTextTipo = TextoCabecalho(Panel1, "DBTextTipo", "Descrição Tipo Recepção");
  linha(Legenda(Panel1, "Código"), {{DBTextCodigo, 0}, {DBTextTipo, 1}});
  // EditCabecalho makes plain TDBEdits, so the date edit is created and bound by hand to the same
  // source. It needs its object name set here too, which the helper otherwise receives as an
  // argument.
  cxDataRecepcao = new dbc::TDBDateEdit(Panel1);
  cxDataRecepcao->setObjectName(QStringLiteral("cxDataRecepcao"));
  cxDataRecepcao->SetDataSource(&lista_.DS_MainTable);
  cxDataRecepcao->SetDataField("Data Recepção");
  linha(Legenda(Panel1, "Data Recepção"), {{cxDataRecepcao, 0}});

  DBEdit1 = EditCabecalho(Panel1, "DBEdit1", "Código Entidade");
  B_Entidade = Botao(Panel1, "B_Entidade");
  DBText1 = TextoCabecalho(Panel1, "DBText1", "Nome Entidade");
  linha(Legenda(Panel1, "Entidade"), {{DBEdit1, 0}, {B_Entidade, 0}, {DBText1, 1}});

  // The order number, and the producer on the same row when the type asks for one.
  lblPedido = Legenda(Panel1, "Pedido");
  DBEdit2 = EditCabecalho(Panel1, "DBEdit2", "Número Pedido");
  B_Pedido = Botao(Panel1, "B_Pedido");
  lblPecuarista = Legenda(Panel1, "Pecuarista");
  dbPecuarista = EditCabecalho(Panel1, "dbPecuarista", "CODIGO_PECUARISTA");
  btnPecuarista = Botao(Panel1, "btnPecuarista");
  DBTextPecuarista = TextoCabecalho(Panel1, "DBTextPecuarista", "Nome Pecuarista");
  // These keep their space while hidden, so a reception type that asks for no producer leaves the
  // rest of the order row where it was.
  for (QWidget* w : {static_cast<QWidget*>(lblPecuarista), static_cast<QWidget*>(dbPecuarista),
                     static_cast<QWidget*>(btnPecuarista)})
    recepcao::ReservaLugar(w);
  linha(lblPedido, {{DBEdit2, 0},
                    {B_Pedido, 0},
                    {lblPecuarista, 0},
                    {dbPecuarista, 0},
                    {btnPecuarista, 0},
                    {DBTextPecuarista, 1}});

  lblOrdemCompra = Legenda(Panel1, "Ordem Compra");
  DBEdit6 = EditCabecalho(Panel1, "DBEdit6", "Ano Ordem Compra");
  DBEdit8 = EditCabecalho(Panel1, "DBEdit8", "Número Ordem Compra");
  B_OrdemCompra = Botao(Panel1, "B_OrdemCompra");
  linha(lblOrdemCompra, {{DBEdit6, 0}, {DBEdit8, 0}, {B_OrdemCompra, 0}});

  // The left grid has used rows 0 to 4 by now, so MontaDocumentos receives l = 5 and carries on
  // from there: documents in row 5, local order in row 6, entry mode in row 7. A row added above
  // moves them down by itself.
  MontaDocumentos(g, l);
  // The right grid counts its rows from zero, independently of l.
  int r = 0;
  MontaCamposCabecalho(d, r);
  // The window's body is a grid shared by three methods: the header sits at row 0, column 0,
  // MontaControles takes row 0, column 1, and MontaCliente takes row 1 across both columns.
  corpo->addWidget(Panel1, 0, 0);
}

// The document panels (one shows, by document type, all in one place), the local order and the
// entry mode.
void TF_Recepcao_Produto_Detalhe::MontaDocumentos(QGridLayout* g, int& l) {
  // The caption goes into column 0 without advancing l; the row is closed further down, where the
  // box with the document panels is added with l++. Anything put into the grid between the two
  // would land in the same row.
  lblDocumento = Legenda(Panel1, "Documento");
  g->addWidget(lblDocumento, l, 0);
  pnlNota = Painel(Panel1, "pnlNota");
  {
    auto* h = new QHBoxLayout(pnlNota);
    h->setContentsMargins(0, 0, 0, 0);
    DBEdit3 = EditCabecalho(pnlNota, "DBEdit3", "Número Nota Entrada");
    btnNota = Botao(pnlNota, "btnNota");
    // The button starts hidden but holds its space between the number and the series, so showing
    // it later does not push the series edit aside.
    btnNota->setVisible(false);
    recepcao::ReservaLugar(btnNota);
    DBEdit4 = EditCabecalho(pnlNota, "DBEdit4", "Série");
    h->addWidget(DBEdit3);
    h->addWidget(btnNota);
    h->addWidget(Legenda(pnlNota, "Série"));
    h->addWidget(DBEdit4);
    h->addStretch(1);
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
    h->addStretch(1);
  }
  pnlPedExportacao = Painel(Panel1, "pnlPedExportacao");
  {
    auto* h = new QHBoxLayout(pnlPedExportacao);
    h->setContentsMargins(0, 0, 0, 0);
    dbPedExportacao = EditCabecalho(pnlPedExportacao, "dbPedExportacao", "SEQUENCIAL_PEDIDO_EXPORTACAO");
    h->addWidget(Legenda(pnlPedExportacao, "Pedido Exportação"));
    h->addWidget(dbPedExportacao);
    h->addStretch(1);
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
    h->addStretch(1);
  }
  pnlTipoDocumento = Painel(Panel1, "pnlTipoDocumento");
  {
    auto* h = new QHBoxLayout(pnlTipoDocumento);
    h->setContentsMargins(0, 0, 0, 0);
    rgTipoDocumento = new QGroupBox(QStringLiteral("Tipo Documento"), pnlTipoDocumento);
    rgTipoDocumento->setObjectName(QStringLiteral("rgTipoDocumento"));
    auto* gr = new QGridLayout(rgTipoDocumento);
    int i = 0;
    // Two buttons per line: i = 0 gives cell (0,0), i = 1 gives (0,1) and i = 2 gives (1,0). The
    // vector keeps this order, so index 0 is Romaneio, 1 is Nota and 2 is Pedido; changing the
    // captions' order changes what an index means.
    for (const char* t : {"Romaneio", "Nota", "Pedido"}) {
      // The group box is the parent of the three buttons, which is what makes Qt treat them as one
      // exclusive choice, apart from the radio buttons of rgFormaEntrada.
      auto* r = new QRadioButton(QString::fromUtf8(t), rgTipoDocumento);
      gr->addWidget(r, i / 2, i % 2);
      rgTipoDocumentoItens.push_back(r);
      // The handler gets no argument, so it has to find the choice in the buttons themselves. Qt
      // emits clicked for the user's action and not for setChecked, so code that checks a button
      // must call the handler itself if it wants its effects.
      forms::Connect(r, &QRadioButton::clicked, this, [this] { rgTipoDocumentoClick(); });
      ++i;
    }
    h->addWidget(rgTipoDocumento);
  }
  // The documents share one place as wide as the widest of them: changing the document type
  // moves nothing.
  auto* documentos = new QGridLayout();
  // The four panels lie on top of each other in cell (0,0), so at most one may be visible at a
  // time; two shown together would be drawn over one another. Hidden ones still count in the
  // cell's size, which gives it the width of the widest.
  for (QWidget* w : {static_cast<QWidget*>(pnlNota), static_cast<QWidget*>(pnlRomaneio),
                     static_cast<QWidget*>(pnlPedExportacao), static_cast<QWidget*>(pnlOvExportacao)}) {
    recepcao::ReservaLugar(w);
    documentos->addWidget(w, 0, 0, Qt::AlignVCenter);
  }
  // The document type group stands beside the shared cell, not in it, so it can be shown together
  // with one of the four panels.
  recepcao::ReservaLugar(pnlTipoDocumento);
  auto* docs = new QHBoxLayout();
  docs->addLayout(documentos);
  docs->addWidget(pnlTipoDocumento);
  docs->addStretch(1);
  g->addLayout(docs, l++, 1, 1, 3);

  pnlPedLocalExportacao = Painel(Panel1, "pnlPedLocalExportacao");
  {
    auto* h = new QHBoxLayout(pnlPedLocalExportacao);
    h->setContentsMargins(0, 0, 0, 0);
    dbPedLocal = EditCabecalho(pnlPedLocalExportacao, "dbPedLocal", "SEQUENCIAL_PEDIDO_EXPORT_LOCAL");
    btnPedLocal = Botao(pnlPedLocalExportacao, "btnPedLocal");
    h->addWidget(Legenda(pnlPedLocalExportacao, "Pedido Local"));
    h->addWidget(dbPedLocal);
    h->addWidget(btnPedLocal);
    h->addStretch(1);
  }
  // The panel carries its own caption, so it starts in column 0 and covers the four columns
  // instead of leaving the caption's column to a separate label.
  g->addWidget(pnlPedLocalExportacao, l++, 0, 1, 4);

  rgFormaEntrada = new QGroupBox(QStringLiteral("Forma Entrada"), Panel1);
  rgFormaEntrada->setObjectName(QStringLiteral("rgFormaEntrada"));
  {
    auto* h = new QHBoxLayout(rgFormaEntrada);
    // The buttons are built from the table of entry modes, so a mode added there appears here
    // without further change. rgFormaEntradaItens runs parallel to the table: item i is the button
    // of entry i.
    for (const auto& c : recepcao::FormasEntrada()) {
      auto* r = new QRadioButton(QString::fromUtf8(c.rotulo), rgFormaEntrada);
      recepcao::ReservaLugar(r);
      h->addWidget(r);
      rgFormaEntradaItens.push_back(r);
      // The code is copied into the handler because c refers to the loop's element. The handler
      // thus passes the mode's own code and does not depend on the button's position.
      forms::Connect(r, &QRadioButton::clicked, this,
                     [this, codigo = c.codigo] { rgFormaEntradaSeleciona(codigo); });
    }
  }
  g->addWidget(rgFormaEntrada, l++, 0, 1, 4);
  // l now points one past the last row. Giving that empty row the spare height keeps the rows
  // above packed at the top; a row added after this call would receive the stretch instead.
  g->setRowStretch(l, 1);
}

void TF_Recepcao_Produto_Detalhe::MontaCamposCabecalho(QGridLayout* g, int& l) {
  // Builds one row of code, lookup button and description. The widgets' pointers are passed by
  // reference, so the call itself fills the window's members; l moves on in the last statement,
  // after the four cells of the row were placed.
  auto linhaCampo = [&](const char* rotulo, dbc::TDBEdit*& e, const char* nomeEdit, const char* campo,
                        QToolButton*& b, const char* nomeBotao, dbc::TDBText*& t, const char* nomeTexto,
                        const char* campoTexto) {
    g->addWidget(Legenda(Panel1, rotulo), l, 0);
    e = EditCabecalho(Panel1, nomeEdit, campo);
    b = Botao(Panel1, nomeBotao);
    t = TextoCabecalho(Panel1, nomeTexto, campoTexto);
    g->addWidget(e, l, 1);
    g->addWidget(b, l, 2);
    g->addWidget(t, l++, 3);
  };
  linhaCampo("Almoxarifado", dbAlmoxarifado, "dbAlmoxarifado", "Código Almoxarifado", B_Almoxarifado,
             "B_Almoxarifado", DBText3, "DBText3", "Descrição Almoxarifado");
  linhaCampo("Destino", dbDestino, "dbDestino", "CODIGO_DESTINO", b_Destino, "b_Destino", DBText4, "DBText4",
             "DESCRICAO_DESTINO_RECEPCAO");
  linhaCampo("Transportadora", DBEdit5, "DBEdit5", "SEQUENCIAL_TRANSPORTADORA", SpeedButton1, "SpeedButton1",
             DBText7, "DBText7", "RAZAO_SOCIAL_TRANSPORTADORA");
  linhaCampo("Categoria", DBEditCategoria, "DBEditCategoria", "CODIGO_CATEGORIA", SpeedButton4,
             "SpeedButton4", DBText5, "DBText5", "DESCRICAO_CATEGORIA");

  // The plate, and the truck weighing on the same row when the plant asks for it.
  g->addWidget(Legenda(Panel1, "Placa"), l, 0);
  DBEdit10 = EditCabecalho(Panel1, "DBEdit10", "PLACA_VEICULO");
  g->addWidget(DBEdit10, l, 1);
  lblPesagem = Legenda(Panel1, "Pesagem");
  edtPesagem = EditCabecalho(Panel1, "edtPesagem", "ID_PESAGEM");
  btnPesagem = Botao(Panel1, "btnPesagem");
  {
    // The caption, edit and button of the weighing share one box in columns 2 and 3, because
    // columns 0 and 1 of this row hold the plate. The closing stretch keeps them next to the plate
    // when the column is wide.
    auto* h = new QHBoxLayout();
    h->addWidget(lblPesagem);
    h->addWidget(edtPesagem);
    h->addWidget(btnPesagem);
    h->addStretch(1);
    g->addLayout(h, l++, 2, 1, 2);
  }
  g->addWidget(Legenda(Panel1, "Certificado Sanitário"), l, 0);
  DBEdit7 = EditCabecalho(Panel1, "DBEdit7", "CERTIFICADO_SANITARIO");
  g->addWidget(DBEdit7, l++, 1, 1, 3);
  // The caption is aligned to the top because the memo is two lines high; centred, it would stand
  // between the lines.
  g->addWidget(Legenda(Panel1, "Observação"), l, 0, Qt::AlignTop);
  DBMemo1 = new dbc::TDBMemo(Panel1);
  DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
  DBMemo1->SetDataSource(&lista_.DS_MainTable);
  DBMemo1->SetDataField("OBSERVACAO");
  // Two lines of text plus 12 pixels for the frame and margins: with a line spacing of 16 the memo
  // is 44 pixels high. The height follows the font, so a larger font still shows two lines.
  DBMemo1->setFixedHeight(2 * DBMemo1->fontMetrics().lineSpacing() + 12);
  g->addWidget(DBMemo1, l++, 1, 1, 3);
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
  recepcao::ReservaLugar(pnlProcedencia);
  g->addWidget(pnlProcedencia, l++, 0, 1, 4);
  // The right grid also ends with rows 0 to 7 in use, and row 8 takes the spare height, as on the
  // left.
  g->setRowStretch(l, 1);
}

// Below the header, across the window: the strip of the barcode, the export and sales orders and
// the import; the weighing group; the product grid with the palletizing panel at its right.
void TF_Recepcao_Produto_Detalhe::MontaCliente(QGridLayout* corpo) {
  // pnlClient must be made before MontaPesagem is called below, which parents its group to it. The
  // grid cl has three rows: the strip in 0, the weighing group in 1, and in 2 the products beside
  // the palletizing panel.
  pnlClient = Painel(this, "pnlClient");
  auto* cl = new QGridLayout(pnlClient);
  cl->setContentsMargins(0, 0, 0, 0);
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
  pnlPedidoLocalVenda = Painel(pnlClient, "pnlPedidoLocalVenda");
  {
    auto* h = new QHBoxLayout(pnlPedidoLocalVenda);
    h->setContentsMargins(0, 0, 0, 0);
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
    // Runs on the user's click. Setting the box from code with setChecked does not reach this
    // handler.
    forms::Connect(ckbPedidoVenda, &QCheckBox::clicked, this, [this] { ckbPedidoVendaClick(); });
  }
  pnlImportacaoProdutosArmazenagem = Painel(pnlClient, "pnlImportacaoProdutosArmazenagem");
  {
    auto* h = new QHBoxLayout(pnlImportacaoProdutosArmazenagem);
    h->setContentsMargins(0, 0, 0, 0);
    btnRecepcaoProdutoArmazenagem =
        Botao(pnlImportacaoProdutosArmazenagem, "btnRecepcaoProdutoArmazenagem", "Importar Arquivo");
    h->addWidget(btnRecepcaoProdutoArmazenagem);
    h->addStretch(1);
  }
  {
    // Each keeps its place whether it shows or not: a mode or a type shows them, nothing moves.
    auto* faixa = new QHBoxLayout();
    // The second number is the share of the spare width: the first panel stays at its own size,
    // and the other three divide the rest in about 2 : 3 : 2. The sales order gets the largest
    // part because its description grows inside it.
    const std::pair<QWidget*, int> paineis[] = {{pnlTopoProdutos, 0},
                                                {pnlTopoCodBar, 2},
                                                {pnlPedidoLocalVenda, 3},
                                                {pnlImportacaoProdutosArmazenagem, 2}};
    for (const auto& [w, estica] : paineis) {
      recepcao::ReservaLugar(w);
      faixa->addWidget(w, estica);
    }
    cl->addLayout(faixa, 0, 0, 1, 2);
  }
  MontaPesagem(cl);
  GroupBoxProdutos = new QGroupBox(QStringLiteral("Produtos"), pnlClient);
  GroupBoxProdutos->setObjectName(QStringLiteral("GroupBoxProdutos"));
  {
    auto* v = new QVBoxLayout(GroupBoxProdutos);
    cxGrid2DBTableView1 = new dbc::TDBGrid(GroupBoxProdutos);
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    // The rows are sums made by the GROUP BY in PreparaConsultas, and none of them stands for a
    // single stored item, so there is no record that an edit in the grid could be written to.
    cxGrid2DBTableView1->ReadOnly = true;
    // The product column reads its code and whole name.
    cxGrid2DBTableView1->FitColumnsToContents = true;
    cxGrid2DBTableView1->SetDataSource(&dsItem_Recepcao_Produto);
    // These names must match the column aliases of Q_Item_Recepcao_Produto. That query also
    // returns columns that are not listed here, such as the product's sequence and the totals,
    // which code can read from the dataset.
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
    h->setContentsMargins(0, 0, 0, 0);
    txtContador = Legenda(pnlContador, "000000");
    txtContador->setObjectName(QStringLiteral("txtContador"));
    btnContador = Botao(pnlContador, "btnContador", "&Zerar Contador");
    h->addWidget(txtContador);
    h->addWidget(btnContador);
    h->addStretch(1);
    recepcao::ReservaLugar(pnlContador);
    v->addWidget(pnlContador);
  }
  cl->addWidget(GroupBoxProdutos, 2, 0);
  // This call has to come before the statements that use F_FramePaletizar1: the registration below
  // dereferences it at once, and FixaDisposicao does so later to measure the pallet grid.
  pnlPaletizar = recepcao::PainelPaletizar(pnlClient, F_FramePaletizar1);
  // Pallet labels are owed, like box labels, from the unit that closes the pallet until printed.
  recepcao::RegistraEtiquetasPalletDevidas(
      *F_FramePaletizar1, [this] { return Campo("ID_RECEPCAO_PRODUTO").Value(); },
      [this] { return nomeTerminal; });
  cl->addWidget(pnlPaletizar, 2, 1);
  // Row 2 takes the spare height and column 0 the spare width, so enlarging the window enlarges
  // the product grid, while the strip, the weighing group and the palletizing panel keep their
  // size.
  cl->setRowStretch(2, 1);
  cl->setColumnStretch(0, 1);
  corpo->addWidget(pnlClient, 1, 0, 1, 2);
}

// The weighing group: the weighing fields on the left (each in its own column, a hidden one
// giving its place to the next), the LED, the confirm button, the confirmation and the large
// weight at a fixed place on the right.
void TF_Recepcao_Produto_Detalhe::MontaPesagem(QGridLayout* cl) {
  // The group is a child of pnlClient and goes into row 1 of the grid received from MontaCliente,
  // so it cannot be built on its own.
  GroupBoxPesagem = new QGroupBox(QStringLiteral(" Pesagem "), pnlClient);
  GroupBoxPesagem->setObjectName(QStringLiteral("GroupBoxPesagem"));
  auto* v = new QVBoxLayout(GroupBoxPesagem);
  v->setSpacing(2);
  pnlCategoriaRecepcao = Painel(GroupBoxPesagem, "pnlCategoriaRecepcao");
  pnlProduto = Painel(GroupBoxPesagem, "pnlProduto");
  auto* hp = new QHBoxLayout(pnlProduto);
  hp->setContentsMargins(0, 0, 0, 0);
  pnlCamposPesagem = new QWidget(pnlProduto);
  pnlCamposPesagem->setObjectName(QStringLiteral("pnlCamposPesagem"));
  auto* gp = new QGridLayout(pnlCamposPesagem);
  gp->setContentsMargins(0, 0, 0, 0);
  // Puts a caption in row 0 and its edit in row 1 of the same column. The optional rot hands the
  // caption back to the caller, for the fields whose caption must be shown or hidden along with
  // the edit; the other captions stay reachable just through their parent.
  auto linha = [&](int col, const char* rotulo, QLineEdit*& e, const char* nome, QLabel** rot = nullptr) {
    QLabel* lb = Legenda(pnlCamposPesagem, rotulo);
    if (rot) *rot = lb;
    e = new QLineEdit(pnlCamposPesagem);
    e->setObjectName(QString::fromUtf8(nome));
    gp->addWidget(lb, 0, col);
    gp->addWidget(e, 1, col);
  };
  linha(0, "Número Caixa", edtNumeroCaixa, "edtNumeroCaixa");
  btnNumeroCaixa = Botao(pnlCamposPesagem, "btnNumeroCaixa");
  // The lookup buttons take columns of their own, 1 and 3, in the edits' row, which is why the
  // fields' column numbers skip from 0 to 2 and from 2 to 4.
  gp->addWidget(btnNumeroCaixa, 1, 1);
  linha(2, "Produto", edProduto, "edProduto");
  B_Produto = Botao(pnlCamposPesagem, "B_Produto");
  gp->addWidget(B_Produto, 1, 3);
  linha(4, "Tara", edtTara, "edtTara");
  linha(5, "Peso", edPeso, "edPeso");
  linha(6, "Peças", edPecas, "edPecas");
  // The slaughter and expiry dates are plain line edits, unlike cxDataRecepcao in the header: they
  // are not bound to a data source here and hold whatever text was entered.
  linha(7, "Data Abate", cxDataAbate, "cxDataAbate", &lblDataAbate);
  linha(8, "Data Validade", cxDataValidade, "cxDataValidade", &lblDataValidade);
  linha(9, "Número Lote", EdtNumeroLote, "EdtNumeroLote", &lblNumeroLote);
  // The product's description under its code; its group and family on the row below.
  L_Produto = Legenda(pnlCamposPesagem, "");
  L_Produto->setObjectName(QStringLiteral("L_Produto"));
  // Starts under the product's code in column 2 and spans nine columns, 2 to 10, so a long
  // description uses the width below the other fields.
  gp->addWidget(L_Produto, 2, 2, 1, 9);
  lblGrupo = Legenda(pnlCamposPesagem, "Grupo");
  lblFamilia = Legenda(pnlCamposPesagem, "Família");
  lblDescricaoGrupo = new QLabel(pnlCamposPesagem);
  lblDescricaoGrupo->setObjectName(QStringLiteral("lblDescricaoGrupo"));
  lblDescricaoFamilia = new QLabel(pnlCamposPesagem);
  lblDescricaoFamilia->setObjectName(QStringLiteral("lblDescricaoFamilia"));
  gp->addWidget(lblGrupo, 3, 0);
  gp->addWidget(lblDescricaoGrupo, 3, 1, 1, 4);
  gp->addWidget(lblFamilia, 3, 5);
  gp->addWidget(lblDescricaoFamilia, 3, 6, 1, 5);
  // These texts change with the product. Elided, a long description is cut in its label instead of
  // widening the columns and moving the edits.
  for (QLabel* t : {L_Produto, lblDescricaoGrupo, lblDescricaoFamilia}) recepcao::TextoElidido(t);
  // Column 10 has no field of its own, just the ends of the spanning texts. It absorbs the spare
  // width, so when a field is hidden the next ones close up to the left and the gap appears here.
  gp->setColumnStretch(10, 1);
  hp->addWidget(pnlCamposPesagem);
  hp->addStretch(1);

  // Grid at the right end: the LED and the confirm button in row 0, the messages under them in
  // rows 1 and 2, and the large weight in column 2 over the three rows. The stretch before it in
  // hp keeps it at the right edge.
  auto* direita = new QGridLayout();
  LedProduto = Legenda(pnlProduto, "");
  LedProduto->setObjectName(QStringLiteral("LedProduto"));
  LedProduto->setFixedSize(16, 16);
  direita->addWidget(LedProduto, 0, 0);
  B_Pesagem = Botao(pnlProduto, "B_Pesagem", "     F5 - Confirma");
  // Confirming starts out disabled; the button does nothing until other code enables it.
  B_Pesagem->setEnabled(false);
  direita->addWidget(B_Pesagem, 0, 1);
  pnlPesagemConfirmada = Painel(pnlProduto, "pnlPesagemConfirmada");
  {
    auto* c = new QVBoxLayout(pnlPesagemConfirmada);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(Legenda(pnlPesagemConfirmada, "Pesagem Realizada!"));
  }
  recepcao::ReservaLugar(pnlPesagemConfirmada);
  direita->addWidget(pnlPesagemConfirmada, 1, 0, 2, 2, Qt::AlignTop);
  lblRetireCaixa = Legenda(pnlProduto, "Retire a caixa da balança");
  lblRetireCaixa->setObjectName(QStringLiteral("lblRetireCaixa"));
  lblRetireCaixa->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
  lblRetireCaixa->setVisible(false);
  recepcao::ReservaLugar(lblRetireCaixa);
  // The same cells as pnlPesagemConfirmada, so the two messages take turns in one place. They must
  // not be visible together, as their texts would overlap. Both keep their space while hidden, so
  // the weight beside them does not move.
  direita->addWidget(lblRetireCaixa, 1, 0, 2, 2, Qt::AlignTop);
  lblPeso = new recepcao::TMostradorPeso(pnlProduto, 28);
  lblPeso->setObjectName(QStringLiteral("lblPeso"));
  lblPeso->setText(QStringLiteral("0.00"));
  direita->addWidget(lblPeso, 0, 2, 3, 1, Qt::AlignTop);
  direita->setRowStretch(2, 1);
  hp->addLayout(direita);
  pnlMaterial = Painel(GroupBoxPesagem, "pnlMaterial");
  // The order of these three calls is the order from top to bottom. The category and material
  // panels receive no content in this method.
  v->addWidget(pnlCategoriaRecepcao);
  v->addWidget(pnlProduto);
  v->addWidget(pnlMaterial);
  // Shown or hidden by the mode, the group keeps its place.
  for (QWidget* w : {static_cast<QWidget*>(GroupBoxPesagem), static_cast<QWidget*>(pnlProduto),
                     static_cast<QWidget*>(pnlMaterial), static_cast<QWidget*>(pnlCategoriaRecepcao)})
    recepcao::ReservaLugar(w);
  cl->addWidget(GroupBoxPesagem, 1, 0, 1, 2);
}

// The controls column at the header's right: the scale, the weighing, label and palletizing
// switches and the label settings.
void TF_Recepcao_Produto_Detalhe::MontaControles(QGridLayout* corpo) {
  pnlControles = Painel(this, "pnlControles");
  auto* v = new QVBoxLayout(pnlControles);
  v->setContentsMargins(0, 0, 0, 0);
  lblBalancaSelecionada = Legenda(pnlControles, "");
  lblBalancaSelecionada->setObjectName(QStringLiteral("lblBalancaSelecionada"));
  recepcao::TextoElidido(lblBalancaSelecionada);
  cbPesoAutomatico = new QCheckBox(QStringLiteral("Pesagem Automática"), pnlControles);
  cbPesoAutomatico->setObjectName(QStringLiteral("cbPesoAutomatico"));
  recepcao::ReservaLugar(cbPesoAutomatico);
  cbGancheira = new QCheckBox(QStringLiteral("Gancheira"), pnlControles);
  cbGancheira->setObjectName(QStringLiteral("cbGancheira"));
  SpinGancheira = new QSpinBox(pnlControles);
  SpinGancheira->setObjectName(QStringLiteral("SpinGancheira"));
  // The lower limit of 1 excludes a zero count. A new spin box holds 0, so setting the range also
  // moves its value to 1.
  SpinGancheira->setRange(1, 9999);
  cbImprimeEtq = new QCheckBox(QStringLiteral("Imprimir Etiqueta"), pnlControles);
  cbImprimeEtq->setObjectName(QStringLiteral("cbImprimeEtq"));
  cbPaletizar = new QCheckBox(QStringLiteral("Paletizar"), pnlControles);
  cbPaletizar->setObjectName(QStringLiteral("cbPaletizar"));
  pnlSIF = Painel(pnlControles, "pnlSIF");
  auto* hs = new QHBoxLayout(pnlSIF);
  hs->setContentsMargins(0, 0, 0, 0);
  hs->addWidget(Legenda(pnlSIF, "S.I.F"));
  edtSif = new TNumEdit(pnlSIF, QStringLiteral("edtSif"));
  // No decimals: the number is entered as a whole one.
  edtSif->SetDecimals(0);
  hs->addWidget(edtSif);
  hs->addStretch(1);
  // The printer port, and the label language below it.
  pnlPortaImpressora = Painel(pnlControles, "pnlPortaImpressora");
  auto* gpi = new QGridLayout(pnlPortaImpressora);
  gpi->setContentsMargins(0, 0, 0, 0);
  cbPortaImpressora = new QComboBox(pnlPortaImpressora);
  cbPortaImpressora->setObjectName(QStringLiteral("cbPortaImpressora"));
  for (const char* p : kPortasImpressao) cbPortaImpressora->addItem(QString::fromUtf8(p));
  gpi->addWidget(Legenda(pnlPortaImpressora, "Porta"), 0, 0);
  gpi->addWidget(cbPortaImpressora, 0, 1, 1, 2);
  // Hides the port and the language together, since both are children of this panel. The widgets
  // added to it below are not hidden one by one and appear with it as soon as it is shown.
  pnlPortaImpressora->setVisible(false);
  gpi->addWidget(Legenda(pnlPortaImpressora, "Idioma"), 1, 0);
  edtIdioma = new QLineEdit(pnlPortaImpressora);
  edtIdioma->setObjectName(QStringLiteral("edtIdioma"));
  b_Psqidioma = Botao(pnlPortaImpressora, "b_Psqidioma");
  lblDescIdioma = Legenda(pnlPortaImpressora, "");
  lblDescIdioma->setObjectName(QStringLiteral("lblDescIdioma"));
  recepcao::TextoElidido(lblDescIdioma);
  gpi->addWidget(edtIdioma, 1, 1);
  gpi->addWidget(b_Psqidioma, 1, 2);
  gpi->addWidget(lblDescIdioma, 1, 3);
  gpi->setColumnStretch(3, 1);
  pnlLayoutIndustrializado = Painel(pnlControles, "pnlLayoutIndustrializado");
  {
    auto* hl = new QHBoxLayout(pnlLayoutIndustrializado);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(Legenda(pnlLayoutIndustrializado, "Layout"));
    edtLayoutEtiqueta = new QLineEdit(pnlLayoutIndustrializado);
    edtLayoutEtiqueta->setObjectName(QStringLiteral("edtLayoutEtiqueta"));
    btnLayoutEtiqueta = Botao(pnlLayoutIndustrializado, "btnLayoutEtiqueta");
    txtEtiqueta = Legenda(pnlLayoutIndustrializado, "");
    txtEtiqueta->setObjectName(QStringLiteral("txtEtiqueta"));
    recepcao::TextoElidido(txtEtiqueta);
    hl->addWidget(edtLayoutEtiqueta);
    hl->addWidget(btnLayoutEtiqueta);
    hl->addWidget(txtEtiqueta, 1);
  }
  v->addWidget(lblBalancaSelecionada);
  v->addWidget(cbPesoAutomatico);
  {
    auto* h = new QHBoxLayout();
    h->addWidget(cbGancheira);
    h->addWidget(SpinGancheira);
    h->addStretch(1);
    v->addLayout(h);
  }
  for (QWidget* w : {static_cast<QWidget*>(cbImprimeEtq), static_cast<QWidget*>(cbPaletizar),
                     static_cast<QWidget*>(pnlSIF), static_cast<QWidget*>(pnlPortaImpressora),
                     static_cast<QWidget*>(pnlLayoutIndustrializado)})
    v->addWidget(w);
  // Keeps the controls at the top when the header beside them is taller than this column.
  v->addStretch(1);
  corpo->addWidget(pnlControles, 0, 1);
}

// The window is laid out once, for its widest content: each edit as wide as its longest value,
// the texts read from the database elided in their boxes, the panels that a mode, a type or a
// switch shows keeping their place while hidden, and the columns whose content changes while a
// reception is weighed (the controls column, the weighing fields, the palletizing panel) fixed
// at the width they need with everything shown. Nothing else moves when a mode, a product, a
// weight or a switch changes.
void TF_Recepcao_Produto_Detalhe::FixaDisposicao() {
  // To be called after the methods that build the panels, as it dereferences their widgets. Each
  // text is a sample of the longest value expected, with 9 for a digit and the separators in
  // place: edPeso gets room for 9.999,999. A longer value still fits in the edit but is not shown
  // whole.
  const std::pair<QLineEdit*, const char*> larguras[] = {
      {edPeso, "9.999,999"},
      {edtTara, "999,999"},
      {edPecas, "99999"},
      {edtNumeroCaixa, "00000000000"},
      {edProduto, "9999999999999"},
      {dbRomaneio, "9999999999"},
      {cxDataAbate, "99/99/9999"},
      {cxDataValidade, "99/99/9999"},
      {EdtNumeroLote, "9999999999"},
      {edtIdioma, "99999"},
      {edtLayoutEtiqueta, "999999"},
      {edtSif, "999999"},
      {DBEdit1, "9999999999"},
      {DBEdit2, "9999999999"},
      {cxDataRecepcao, "99/99/9999"},
  };
  // Each of these edits is as wide as its longest value and no wider: the weighing fields, the
  // confirm and the large weight fit one row of the window.
  for (const auto& [e, texto] : larguras) {
    recepcao::LarguraPara(e, texto);
    // LarguraPara leaves the measured width as the edit's minimum. Copying it to the maximum fixes
    // the width, so the layout can neither squeeze nor stretch the edit.
    e->setMaximumWidth(e->minimumWidth());
  }
  // DBTextCodigo is left out because MontaCabecalho already gave it a fixed width.
  for (QLabel* t : std::initializer_list<QLabel*>{DBTextTipo, DBText1, DBTextPecuarista, DBText3, DBText4,
                                                  DBText7, DBText5, dbtProcedencia, DBText2})
    recepcao::TextoElidido(t);
  // This must come before the widths are fixed at the end of the method: a hidden widget that does
  // not keep its place is ignored in its parent's size hint. pnlPortaImpressora is hidden at
  // construction, and without this the controls column would be measured without it.
  for (QWidget* painel : {static_cast<QWidget*>(pnlPaletizar), static_cast<QWidget*>(pnlPortaImpressora),
                          static_cast<QWidget*>(pnlLayoutIndustrializado), static_cast<QWidget*>(pnlSIF)})
    recepcao::ReservaLugar(painel);
  // The palletizing grid shows all its columns without scrolling across.
  dbc::TDBGrid* pallets = F_FramePaletizar1->grbPallet;
  // Both side frames, the vertical scroll bar whether or not it is showing, and the columns'
  // widths: with a frame of 1, a bar of 15 and columns of 100 and 150 the minimum is 2 + 15 + 250
  // = 267. A column widened after this call is not taken into account.
  int grade = 2 * pallets->frameWidth() + pallets->verticalScrollBar()->sizeHint().width();
  for (const dbc::TColumn& c : pallets->Columns()) grade += c.Width;
  pallets->setMinimumWidth(grade);
  pnlControles->setMinimumWidth(240);
  // The larger of the minimum and the size hint becomes the fixed width: for the controls column a
  // hint of 215 gives 240 and a hint of 310 gives 310. The weighing fields have to be visible at
  // this point, because one hidden earlier would be missing from the hint and find no room when
  // shown.
  for (QWidget* w :
       {static_cast<QWidget*>(pnlControles), pnlCamposPesagem, static_cast<QWidget*>(pnlPaletizar)})
    w->setFixedWidth(std::max(w->minimumWidth(), w->sizeHint().width()));
}

// Sets the texts, connections and events of the queries but opens none of them. Whoever opens one
// must first fill the parameters named with a colon in its text.
void TF_Recepcao_Produto_Detalhe::PreparaConsultas() {
  // PESO_ITEM is weight divided by pieces, with DECODE guarding the division: 120 in 8 pieces
  // gives 15, and 120 with no pieces gives 120. The (+) joins keep items that have no destination
  // or warehouse. The same product in two warehouses makes two rows. The totals are repeated in
  // every row, so a reception without items returns no row and hence no totals.
  Q_Item_Recepcao_Produto.DatabaseName = "Data_Base";
  // The reception's items grouped by product, destination and warehouse, with the totals of all.
  Q_Item_Recepcao_Produto.SQL.Assign(std::vector<std::string>{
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
      "               p.descricao DESCRICAO,",
      "               d.descricao DESCRICAO_DESTINO, d.codigo_destino CODIGO_DESTINO,",
      "               i.codigo_almoxarifado CODIGO_ALMOXARIFADO, a.descricao NOME_ALMOXARIFADO,",
      "               NVL(SUM(i.peso), 0) PESO,",
      "               DECODE(NVL(SUM(i.quantidade), 0), 0, NVL(SUM(i.peso), 0), SUM(i.peso) / "
      "SUM(i.quantidade)) PESO_ITEM,",
      "               NVL(SUM(i.quantidade), 0) QUANTIDADE_PC, COUNT(*) QUANTIDADE_CAIXA",
      "          FROM veska_ven.item_recepcao_produto i, veska_ven.produto p,",
      "               veska_ven.destino_recepcao_produto d, veska_mat.almoxarifado a",
      "         WHERE p.sequencial_produto = i.sequencial_produto",
      "           AND d.id_destino_recepcao_produto(+) = i.id_destino_recepcao_produto",
      "           AND a.codigo_almoxarifado(+) = i.codigo_almoxarifado",
      "           AND i.id_recepcao_produto = :id_recepcao_produto",
      "         GROUP BY i.sequencial_produto, p.codigo_produto, p.descricao, p.descricao_faturamento, "
      "d.descricao, d.codigo_destino,",
      "                  i.codigo_almoxarifado, a.descricao) g",
      " ORDER BY g.codigo_produto"});
  // Both events are set before the query is first opened, so that opening already runs them. The
  // dataset argument is dropped because the methods work on the window's own query.
  Q_Item_Recepcao_Produto.AfterOpen = [this](db::TDataSet&) { Q_Item_Recepcao_ProdutoAfterOpen(); };
  Q_Item_Recepcao_Produto.AfterScroll = [this](db::TDataSet&) { Q_Item_Recepcao_ProdutoAfterScroll(); };
  // Feeds cxGrid2DBTableView1, which MontaCliente bound to this data source.
  dsItem_Recepcao_Produto.SetDataSet(&Q_Item_Recepcao_Produto);
  recepcao::PreparaConsultaFuncionario(Q_Funcionario);
  Q_Parametros.DatabaseName = "Data_Base";
  Q_Parametros.SQL.Assign(std::vector<std::string>{
      "SELECT tara_carretilha, tara_gancheira, mensagem_automatica, layout_gancheira",
      "  FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa"});
  // The extra column has a trailing underscore because pb.* already returns one with the plain
  // name. Code that reads the underscored one gets 0 where the table holds null. The row is chosen
  // by workstation and company together.
  qryParametroBalancaLeitor.DatabaseName = "Data_Base";
  qryParametroBalancaLeitor.SQL.Assign(
      std::vector<std::string>{"SELECT pb.*, NVL(pb.permite_enderecar_camara, 0) PERMITE_ENDERECAR_CAMARA_",
                               "  FROM veska_pcp.parametro_balanca pb WHERE pb.estacao = :estacao AND "
                               "pb.codigo_empresa = :codigo_empresa"});
  qryBalanca.DatabaseName = "Data_Base";
  // The scales of this workstation, those marked padrao first and then by id; a null mark counts
  // as 0. The first row is therefore the default scale if there is one. The (+) keeps an entry
  // whose scale is not found in balanca.
  qryBalanca.SQL.Assign(std::vector<std::string>{
      "SELECT i.descricao_balanca, i.id_balanca, i.id_parametro_balanca_item",
      "  FROM veska_pcp.parametro_balanca_item i, veska_pcp.balanca b, veska_pcp.parametro_balanca pb",
      " WHERE pb.id_parametro_balanca = i.id_parametro_balanca AND b.id_balanca(+) = i.id_balanca",
      "   AND pb.codigo_empresa = :codigo_empresa AND pb.estacao = :estacao",
      " ORDER BY NVL(i.padrao, 0) DESC, i.id_parametro_balanca_item"});
  dsBalanca.SetDataSet(&qryBalanca);
  Q_PalletGRF.DatabaseName = "Data_Base";
  // The layout is outer joined, so a company without a pallet layout still returns its row, with
  // ATIVO null. An empty result means instead that the company has no parameters.
  Q_PalletGRF.SQL.Assign(std::vector<std::string>{
      "SELECT p.layout_pallet_homogeneo LAYOUT_PALLET_HOMOGENEO, l.ativo ATIVO",
      "  FROM veska_pcp.parametros p, veska_ven.layout_exp l",
      " WHERE l.id_layout_exp(+) = p.layout_pallet_homogeneo AND p.codigo_empresa = :codigo_empresa"});
  Q_GRF.DatabaseName = "Data_Base";
  // The layouts are not a parameter: they are read from clausula_in under key 33, so those rows
  // have to be in place before the query is opened, or it returns nothing. DISTINCT gives a
  // package used by several layouts once.
  Q_GRF.SQL.Assign(std::vector<std::string>{
      "SELECT DISTINCT g.id_pacote_grf ID_PACOTE_GRF FROM veska_ven.layout_exp_grf g",
      " WHERE g.id_layout_exp IN (SELECT c.numero FROM veska.clausula_in c WHERE c.chave = 33)"});
  Q_ValidaAlmoxarifadoNotaEntrada.DatabaseName = "data_base";
  // Returns one row per item of the entry note, in the order of the items' ids, so the warehouses
  // of its items can be compared. Number and series alone do not identify a note here; supplier
  // and company are part of the condition. An item without a known warehouse is kept, with NOME
  // null.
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
  // The join with ENTIDADE turns the entity's code, which is what the header shows, into the id
  // that ARMAZEM_EXPORTACAO refers to. No row comes back for an entity without an export
  // warehouse.
  Q_Armazem.SQL.Assign(std::vector<std::string>{
      "SELECT AE.* FROM VESKA_VEN.ARMAZEM_EXPORTACAO AE, VESKA_VEN.ENTIDADE E",
      " WHERE E.ID_ENTIDADE = AE.ID_ENTIDADE AND E.CODIGO_ENTIDADE = :codigo_entidade"});
}

// Finds the widgets by object name, so it must run after they are built, and a name changed in a
// Monta method must be changed in the field table as well.
void TF_Recepcao_Produto_Detalhe::ConectaCabecalho() {
  // Handlers of the header fields: lookup button, F3 and exit check, from the field table.
  for (const TCampoCabecalho& c : CamposCabecalho()) {
    auto* e = findChild<QWidget*>(QString::fromUtf8(c.edit));
    auto* b = findChild<QToolButton*>(QString::fromUtf8(c.botao));
    // An entry whose edit or button is not found is passed over silently: it gets no click, exit
    // or F3 handler, and no error is raised.
    if (!e || !b) continue;
    // The pointer to the lookup method is copied into the handler, since c refers to the loop's
    // element; ->* then calls it on this window.
    forms::Connect(b, &QToolButton::clicked, this, [this, lookup = c.lookup] { (this->*lookup)(); });
    if (c.saida) forms::Events(e).OnExit = [this, saida = c.saida] { (this->*saida)(); };
    // The category edit is left without F3, but its button and its exit check were already
    // connected above. The names are compared as std::string because comparing the two char
    // pointers would compare addresses and not text.
    if (c.f3 == RegraF3::Clique && std::string(c.edit) == "DBEditCategoria") continue;  // no key handler
    forms::Events(e).OnKeyDown = [this, b, regra = c.f3, lookup = c.lookup](int& key, Qt::KeyboardModifiers) {
      if (key != Qt::Key_F3) return;
      // Sempre and Clique open the lookup unconditionally, while the other two rules follow the
      // state of the button at the moment of the key press. isVisibleTo(this) also takes the
      // panels in between into account: the button of a document panel that is hidden counts as
      // not visible, so F3 does nothing there.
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
