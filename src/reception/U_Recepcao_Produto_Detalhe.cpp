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

const char* const kAdvertencia = ".:: Advertência ::.";
// The scratch key of the purchase-order lookup: the host keeps its print selection under key 0.
constexpr int kChaveFornecedorOrdemCompra = 34;
constexpr int kChaveLayoutsRecepcao = 33;
const char* const kPortasImpressao[] = {"TSPRN", "PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"};

using recepcao::CampoVazio;
using recepcao::ValorConsulta;

bool ZeroOuVazio(const db::TField& f) {
  return CampoVazio(f) || f.AsFloat() == 0;
}

[[noreturn]] void Recusa(const std::string& texto, forms::TMsgDlgType tipo = forms::mtError) {
  forms::MessageDlg(texto, tipo, {forms::mbOK});
  forms::Abort();
}

void Advertencia(const std::string& texto) {
  forms::Application::MessageBox(texto, kAdvertencia, forms::MB_OK | forms::MB_ICONWARNING);
}

using recepcao::Botao;
using recepcao::Legenda;
using recepcao::Painel;
using recepcao::RegraDocumento;

void Cor(QWidget* w, bool janela) {
  w->setStyleSheet(janela ? QString() : QStringLiteral("background: palette(button);"));
}

// Editable in the window colour, or read-only with the button-face colour.
void Editavel(QWidget* w, bool editavel) {
  forms::SetReadOnly(w, !editavel);
  Cor(w, editavel);
}

}  // namespace

TF_Recepcao_Produto_Detalhe* F_Recepcao_Produto_Detalhe = nullptr;
std::string CodigoFabrica;
TReaderRFID ReaderRFID;
int ModeloLeitorRFID = 0;

const std::vector<TCampoCabecalho>& CamposCabecalho() {
  using W = TF_Recepcao_Produto_Detalhe;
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
  MontaBarra();
  auto* corpo = new QHBoxLayout();
  auto* esquerda = new QVBoxLayout();
  corpo->addLayout(esquerda, 1);
  ClientLayout->addLayout(corpo, 1);
  MontaCabecalho(esquerda);
  MontaCliente(esquerda);
  MontaControles(corpo);
  // The window fits a station screen and scrolls what does not fit. The palletizing panel, the
  // weighing confirmation and the label panels of the controls column keep their place while
  // hidden: nothing moves when they appear.
  for (QWidget* painel : {static_cast<QWidget*>(pnlPaletizar), static_cast<QWidget*>(pnlPesagemConfirmada),
                          static_cast<QWidget*>(pnlPortaImpressora),
                          static_cast<QWidget*>(pnlLayoutIndustrializado), static_cast<QWidget*>(pnlSIF)})
    recepcao::ReservaLugar(painel);
  recepcao::RolaConteudo(this, ClientLayout, corpo);
  const std::pair<QLineEdit*, const char*> larguras[] = {
      {edPeso, "9.999,999"},           {edtTara, "999,999"},           {edPecas, "99999"},
      {edtNumeroCaixa, "00000000000"}, {edProduto, "9999999999999"},   {dbRomaneio, "9999999999"},
      {cxDataAbate, "99/99/9999"},     {cxDataValidade, "99/99/9999"},
  };
  for (const auto& [e, texto] : larguras) recepcao::LarguraPara(e, texto);
  PreparaConsultas();
  ConectaCabecalho();
  forms::Connect(b_Detalhe, &QToolButton::clicked, this, [this] { b_DetalheClick(); });
  forms::Connect(btnEstornar, &QToolButton::clicked, this, [this] { btnEstornarClick(); });
  B_Novo->disconnect(this);
  forms::Connect(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
  ConectaGravacao();
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction& a) { FormClose(a); };
  ConectaPesagem();
  ConectaFornecedor();
  ConectaBalanca();
  ConectaLeitura();
  FormCreate();
}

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
  btnCarregarGRF = botaoBarra("btnCarregarGRF", "&Carregar GRF");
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

TF_Recepcao_Produto_Detalhe::~TF_Recepcao_Produto_Detalhe() {
  FormDestroy();
  if (F_Recepcao_Produto_Detalhe == this) F_Recepcao_Produto_Detalhe = nullptr;
}

void TF_Recepcao_Produto_Detalhe::FormCreate() {
  v_gerada_automatico_ordem_transferencia = false;
  UltimaTag = db::Variant(std::string("0"));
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

void TF_Recepcao_Produto_Detalhe::FormDestroy() {
  objBalanca.reset();
  if (::F_Recepcao_Produto_Sequencia == F_Recepcao_Produto_Sequencia.get())
    ::F_Recepcao_Produto_Sequencia = nullptr;
  F_Recepcao_Produto_Sequencia.reset();
}

// ---------------------------------------------------------------------------------------------
// What the list asks.

void TF_Recepcao_Produto_Detalhe::Prepara(ModoDetalhe modo, bool habilitaEdicao) {
  ativo = false;
  (void)modo;
  b_Detalhe->setEnabled(true);
  GroupBoxPesagem->setEnabled(habilitaEdicao);
  Panel1->setEnabled(habilitaEdicao);
  btnEstornar->setEnabled(habilitaEdicao);
  edicaoHabilitada_ = habilitaEdicao;
}

void TF_Recepcao_Produto_Detalhe::HabilitaDataRecepcao(bool habilita) {
  cxDataRecepcao->setEnabled(habilita);
}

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

bool TF_Recepcao_Produto_Detalhe::ExisteRomaneio(const std::string& chave) {
  double numero = 0;
  if (!forms::TryStrToFloat(forms::Trim(chave), numero)) return false;
  if (RomaneioExiste(chave)) return true;
  return ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.consistencia_item_recepcao WHERE sequencial_romaneio = :chave",
             {{"chave", numero}})
             .AsInteger() > 0;
}

QWidget* TF_Recepcao_Produto_Detalhe::Controle(const char* nome) const {
  return findChild<QWidget*>(QString::fromUtf8(nome));
}

// ---------------------------------------------------------------------------------------------
// Small helpers.

bool TF_Recepcao_Produto_Detalhe::Editando() const {
  const auto s = lista_.MainTable.State();
  return s == db::TDataSetState::dsEdit || s == db::TDataSetState::dsInsert;
}
bool TF_Recepcao_Produto_Detalhe::Alterando() const {
  return lista_.MainTable.State() == db::TDataSetState::dsEdit;
}
char TF_Recepcao_Produto_Detalhe::Tipo() const {
  if (!lista_.MainTable.Active()) return 0;
  const std::string t = forms::UpperCase(Campo("Tipo Recepção").AsString());
  return t.empty() ? 0 : t[0];
}
int TF_Recepcao_Produto_Detalhe::ParametroLista(const char* nome) const {
  if (!lista_.Q_Parametros.Active() || lista_.Q_Parametros.IsEmpty()) return 0;
  db::TField* f = lista_.Q_Parametros.FindField(nome);
  return f && !f->IsNull() ? static_cast<int>(f->AsInteger()) : 0;
}
void TF_Recepcao_Produto_Detalhe::PoeEmEdicao() {
  if (!Editando()) lista_.MainTable.Edit();
}
void TF_Recepcao_Produto_Detalhe::Escolhe(const char* campo, const db::Variant& valor) {
  PoeEmEdicao();
  Campo(campo).SetValue(valor);
}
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
char TF_Recepcao_Produto_Detalhe::FormaEntrada() const {
  const int i = FormaEntradaIndice();
  return i < 0 ? 0 : recepcao::FormasEntrada()[static_cast<size_t>(i)].codigo;
}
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
  for (QLabel* l : {L_Produto}) l->clear();
}

std::string TF_Recepcao_Produto_Detalhe::ArquivoPortaImpressora() {
  return ".\\PORTIMPRESSORA.INI";
}

// ---------------------------------------------------------------------------------------------
// Showing.

void TF_Recepcao_Produto_Detalhe::FormShow() {
  const int empresaLista = lista_.Empresa();
  const int empresaAtual = EmpresaAtual();
  // 1-4
  vconfirmou_peso_transferencia = true;
  avisouSemPortaImpressora_ = false;
  pnlPesagemConfirmada->setVisible(false);
  nomeTerminal = NomeTerminal();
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
  ativo = true;
  if (Panel1->isEnabled() && DBEdit1->isEnabled()) FirstTabField = DBEdit1;
  TF_DetailGrid5::FormShow();
  // 8: station settings.
  LeParametrosEstacao(empresaLista);
  // 9: the scale and the reader.
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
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
  ConfiguraTelaTipoRecepcao();
  // 15-17
  AtualizaItensRecepcao();
  if (Alterando() && forms::UpperCase(Campo("Forma Entrada").AsString()) == "M" && Versao() != 2)
    SetFormaEntradaIndice(2);
  HabilitaAlmoxarifadoDestino();
  inicializando = false;
  // 18
  const bool automatica =
      !Q_Funcionario.IsEmpty() && Q_Funcionario.FieldByName("permitir_pesagem_recepcao_aut").AsInteger() == 1;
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
  Panel1->setMinimumHeight(pnlProcedencia->isVisibleTo(this) ? 340 : 316);
  // 23
  if (forms::UpperCase(Campo("Forma Entrada").AsString()) == "B" &&
      CampoVazio(Campo("Usuário Encerramento")) && CampoVazio(Campo("Data Encerramento"))) {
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
  localizaArmazenagem(false);
  // 28
  GravaLayoutsRecepcao(empresaLista);
  // Labels the station still owes for this reception.
  recepcao::OfereceEtiquetasDevidas(*this);
  // 29
  if (Editando() && forms::CanFocus(DBEditCategoria)) DBEditCategoriaExit();
}

void TF_Recepcao_Produto_Detalhe::LeParametrosEstacao(int empresaLista) {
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
  if (!ativo) return;
  const recepcao::TipoRecepcao* c = &recepcao::RegrasTipo(Tipo());
  if (c->janela != recepcao::JanelaDetalhe::Produto) return;
  const int V = Versao();
  const bool inserindo = lista_.MainTable.State() == db::TDataSetState::dsInsert;
  // 1-2
  pnlTopoProdutos->setVisible(c->pedidoLocalExportacao);
  if (c->armazenagem) localizaArmazenagem(false);
  rgFormaEntrada->setEnabled(!c->entradaPeloPedido);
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
    for (QWidget* w : {pnlRomaneio, pnlPedExportacao, pnlOvExportacao}) w->setVisible(false);
  }
  forms::SetControlsEnabled({dbDestino, b_Destino}, c->destinoHabilitado);
  if (c->destinoHabilitado) Editavel(dbDestino, true);
  if (c->cabecalhoTravado) {
    forms::SetControlsEnabled({DBEdit1, B_Entidade, cxDataRecepcao, DBEdit5, SpeedButton1, DBEdit10, DBMemo1},
                              false);
    Panel1->setEnabled(true);
    b_Detalhe->setEnabled(true);
    rgFormaEntrada->setEnabled(false);
    habilitaPesagemBalancao();
  }
  GroupBoxProdutos->setVisible(true);
  pnlContador->setVisible(FormaEntrada() == 'L');
  pnlSIF->setVisible(c->sifPorParametro && ParametroLista("SOLICITA_SIF_COMPRA_PRODUTOS") == 1);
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
  ckbPedidoVendaClick();
  // 8
  const bool porta = c->portaImpressora && cbImprimeEtq->isChecked();
  pnlPortaImpressora->setVisible(porta);
  pnlLayoutIndustrializado->setVisible(porta);
  // 9
  if (V != 2) {
    rgTipoDocumentoItens[1]->setEnabled(!c->entradaPeloPedido);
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
  const recepcao::TipoRecepcao* c = &tipo;
  const int V = Versao();
  auto novo = [&](char d) {
    if (!inserindo) return;
    Campo("TIPO_DOCUMENTO").SetAsString(std::string(1, d));
    const char docs[] = {'R', 'N', 'P'};
    for (size_t i = 0; i < 3; ++i) rgTipoDocumentoItens[i]->setChecked(docs[i] == d);
  };
  switch (c->documento) {
    case RegraDocumento::Transferencia: {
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
    if (!visivel) e->clear();
  }
}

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

void TF_Recepcao_Produto_Detalhe::ConfiguraPainelDocumento(bool trocouDocumento) {
  const char D = TipoDocumento();
  const int V = Versao();
  pnlNota->setVisible(D == 'N' || V == 2);
  pnlRomaneio->setVisible(D == 'R' && V != 2);
  pnlPedExportacao->setVisible(D == 'P' && V != 2);
  pnlOvExportacao->setVisible(D == 'O' && V != 2);
  if (!Editando()) {
    if (D == 'N' || V == 2) btnNota->setVisible(true);
    return;
  }
  std::vector<const char*> limpa;
  if (D == 'N' || V == 2) {
    limpa = {"NUMERO_ROMANEIO", "SEQUENCIAL_PEDIDO_EXPORTACAO", "ID_ORDEM_VENDA"};
    btnNota->setVisible(true);
  } else if (D == 'R') {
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

void TF_Recepcao_Produto_Detalhe::rgTipoDocumentoClick(bool peloOperador) {
  if (!lista_.MainTable.Active()) return;
  PoeEmEdicao();
  static const char docs[] = {'R', 'N', 'P'};
  for (size_t i = 0; i < rgTipoDocumentoItens.size(); ++i)
    if (rgTipoDocumentoItens[i]->isChecked()) Campo("TIPO_DOCUMENTO").SetAsString(std::string(1, docs[i]));
  ConfiguraPainelDocumento(peloOperador);
}

void TF_Recepcao_Produto_Detalhe::HabilitaNotaEntrada() {
  if (!recepcao::RegrasTipo(Tipo()).notaPorItens) return;
  const bool aberta = CampoVazio(Campo("Usuário Encerramento")) && CampoVazio(Campo("Data Encerramento"));
  const bool vazia = !Q_Item_Recepcao_Produto.Active() || Q_Item_Recepcao_Produto.IsEmpty();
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

void TF_Recepcao_Produto_Detalhe::RegraAlmoxarifado() {
  if (ParametroLista("UTILIZA_ALMOX_PADRAO_RECEPCAO") != 1) {
    Editavel(dbAlmoxarifado, true);
    forms::SetControlsEnabled({dbAlmoxarifado, B_Almoxarifado}, true);
    return;
  }
  if (Editando()) {
    Campo("Código Almoxarifado")
        .SetValue(lista_.Q_Parametros.FieldByName("ALMOXARIFADO_PADRAO_RECEPCAO").Value());
    dbAlmoxarifadoExit();
  }
  Editavel(dbAlmoxarifado, false);
  B_Almoxarifado->setEnabled(false);
}

void TF_Recepcao_Produto_Detalhe::AtualizaItensRecepcao() {
  if (GroupBoxProdutos->isVisibleTo(this) || !GroupBoxProdutos->isHidden()) {
    Q_Item_Recepcao_Produto.Close();
    Q_Item_Recepcao_Produto.ParamByName("id_recepcao_produto").SetValue(Campo("ID_RECEPCAO_PRODUTO").Value());
    Q_Item_Recepcao_Produto.Open();
  }
}

void TF_Recepcao_Produto_Detalhe::Q_Item_Recepcao_ProdutoAfterOpen() {
  for (const char* f : {"PESO", "PESO_ITEM", "PESO_TOTAL"})
    Q_Item_Recepcao_Produto.FieldByName(f).DisplayFormat = "0.000";
  for (const char* f : {"QUANTIDADE_PC", "QUANTIDADE_CAIXA", "QUANTIDADE_PC_TOTAL", "QUANTIDADE_CAIXA_TOTAL"})
    Q_Item_Recepcao_Produto.FieldByName(f).DisplayFormat = "0";
  // Once items exist the reception date cannot change.
  cxDataRecepcao->setEnabled(Q_Item_Recepcao_Produto.IsEmpty());
}

double TF_Recepcao_Produto_Detalhe::ProdutoAtual() const {
  if (!Q_Item_Recepcao_Produto.Active() || Q_Item_Recepcao_Produto.IsEmpty()) return 0;
  return Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
}

void TF_Recepcao_Produto_Detalhe::Q_Item_Recepcao_ProdutoAfterScroll() {
  if (!ativo || !lista_.MainTable.Active()) return;
  F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
}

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
  B_Sair->setEnabled(true);
  forms::MessageDlg(
      "Recepção Gerada Automaticamente através do processo de Ordem de Transferência. Somente é permitido "
      "visualizar os "
      "dados",
      forms::mtInformation, {forms::mbOK});
}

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

int TF_Recepcao_Produto_Detalhe::BuscaSifFornecedor(const std::string& codigoEntidade) {
  double codigo = 0;
  if (!forms::TryStrToFloat(forms::Trim(codigoEntidade), codigo)) return 0;
  const db::Variant sif = ValorConsulta(
      "SELECT f.sif FROM veska_mat.fornecedor f, veska_ven.entidade e "
      "WHERE f.id_entidade = e.id_entidade AND e.codigo_entidade = :codigo",
      {{"codigo", codigo}});
  return sif.IsNull() ? 0 : static_cast<int>(sif.AsInteger());
}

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
    PoeEmEdicao();
    Campo("Código Almoxarifado").Clear();
    forms::Abort();
  }
  return produtoNaNota;
}

void TF_Recepcao_Produto_Detalhe::localizaArmazenagem(bool abortar_processo) {
  if (lista_.TipoRecepcaoItemIndex() != 5) return;
  auto semArquivo = [this] {
    rgFormaEntradaItens[4]->setVisible(false);
    pnlImportacaoProdutosArmazenagem->setVisible(false);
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
  semArquivo();
  if (abortar_processo) forms::Abort();
}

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
// Lookups.

namespace {
const char* const kPedidoLocal =
    "SELECT p.numero_pedido \"N° Pedido\", p.data_pedido \"Data Emissão\", p.codigo_empresa \"Empresa\", "
    "c.codigo_entidade \"Cód. Cliente\", c.razao_social \"Razão Social Cliente\", "
    "p.id_representante \"Cód. Agente\", ag.razao_social \"Razão Social Agente\" "
    "FROM veska_ven.pedido p, veska_ven.romaneio r, veska_ven.entidade c, veska_fin.representante ag "
    "WHERE r.sequencial_romaneio = p.sequencial_romaneio AND c.id_entidade(+) = p.id_entidade "
    "AND ag.codigo_representante(+) = p.id_representante AND p.codigo_empresa = :empresa";
}

void TF_Recepcao_Produto_Detalhe::B_EntidadeClick() {
  if (forms::CanFocus(DBEdit1)) SetActiveControl(DBEdit1);
  std::string sql =
      "SELECT REPLACE(REPLACE(REPLACE(REPLACE(e.cpf_cnpj, '.', ''), '-', ''), '/', ''), '\\', '') "
      "\"CPF/CNPJ\", "
      "e.codigo_entidade \"Código\", e.razao_social \"Razão Social\", e.nome_fantasia \"Fantasia\", "
      "t.descricao \"Tipo\" FROM veska_ven.v_entidade e, veska_ven.relacionamento_entidade r, "
      "veska_ven.tipo_entidade t WHERE r.id_entidade = e.id_entidade "
      "AND t.codigo_tipo_entidade = r.codigo_tipo_entidade AND t.codigo_tipo_entidade IN (1, 3)";
  if (lista_.TipoRecepcaoItemIndex() == 5)
    sql +=
        " AND EXISTS (SELECT 1 FROM veska_ven.armazem_exportacao a WHERE a.codigo_entidade = "
        "e.codigo_entidade)";
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 2, 1, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("Código Entidade", v);
  DBEdit1Exit();
}

void TF_Recepcao_Produto_Detalhe::btnPecuaristaClick() {
  if (!btnPecuarista->isEnabled()) return;
  if (forms::CanFocus(dbPecuarista)) SetActiveControl(dbPecuarista);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT e.codigo_entidade \"Código\", e.razao_social \"Razão Social\" FROM veska_ven.v_entidade e, "
      "veska_pec.pecuarista p WHERE p.id_entidade = e.id_entidade",
      1, 2, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_PECUARISTA", v);
  dbPecuaristaExit();
}

void TF_Recepcao_Produto_Detalhe::B_OrdemCompraClick() {
  if (forms::CanFocus(DBEdit8)) SetActiveControl(DBEdit8);
  LimpaClausulaIn(kChaveFornecedorOrdemCompra);
  if (!CampoVazio(Campo("Código Entidade")))
    GravaClausulaIn(kChaveFornecedorOrdemCompra, db::Variant(Campo("Código Entidade").AsFloat()));
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT o.ano_ordem_compra || '-' || o.numero_ordem_compra \"Ordem Compra\", o.ano_ordem_compra "
      "\"Ano\", "
      "o.numero_ordem_compra \"Número\", o.data_emissao \"Data Emissão\", o.ROWID \"ROWID\" "
      "FROM veska_mat.ordem_compra o WHERE o.aprovado = 'S' AND o.data_baixa IS NULL "
      "AND o.codigo_fornecedor IN (SELECT c.numero FROM veska.clausula_in c WHERE c.chave = :chave)",
      5, 1, 1, pgWordSearch, "", {{"chave", kChaveFornecedorOrdemCompra}});
  if (v.IsNull()) return;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT ano_ordem_compra, numero_ordem_compra FROM veska_mat.ordem_compra WHERE ROWID = :r");
  q.ParamByName("r").SetValue(v);
  q.Open();
  if (q.IsEmpty()) return;
  Escolhe("Ano Ordem Compra", q.FieldByName("ano_ordem_compra").Value());
  Campo("Número Ordem Compra").SetValue(q.FieldByName("numero_ordem_compra").Value());
}

namespace {
// The incoming invoices of an entity: its codes as supplier, else as customer.
const char* const kNotasDaEntidade =
    "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c "
    "WHERE c.codigo_categoria(+) = n.codigo_categoria "
    "AND (n.codigo_fornecedor IN (SELECT f.codigo_fornecedor FROM veska_mat.fornecedor f, veska_ven.entidade "
    "e "
    "WHERE f.id_entidade = e.id_entidade AND e.codigo_entidade = :entidade) "
    "OR (n.codigo_fornecedor IS NULL AND n.codigo_cliente IN (SELECT cl.codigo_cliente FROM "
    "veska_fin.cliente cl, "
    "veska_ven.entidade e WHERE cl.codigo_cliente = e.codigo_entidade AND e.codigo_entidade = :entidade)))";
}  // namespace

void TF_Recepcao_Produto_Detalhe::btnNotaClick() {
  if (CampoVazio(Campo("Código Entidade"))) return;
  if (forms::CanFocus(DBEdit3)) SetActiveControl(DBEdit3);
  const db::Variant v = F_PesquisaGlobal5->Open(
      std::string("SELECT n.nota_entrada \"Nota\", n.serie \"Série\", n.data_entrada \"Data Entrada\", "
                  "n.valor_total \"Valor\" ") +
          kNotasDaEntidade,
      1, 1, 1, pgWordSearch, "", {{"entidade", Campo("Código Entidade").AsFloat()}});
  if (v.IsNull()) return;
  Escolhe("Número Nota Entrada", v);
  DBEdit3Exit();
}

void TF_Recepcao_Produto_Detalhe::btnRoaneioClick() {
  if (forms::CanFocus(dbRomaneio)) SetActiveControl(dbRomaneio);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT chave \"N° Romaneio\", data \"Data\", tipo \"Tipo\" FROM (SELECT DISTINCT "
      "c.sequencial_romaneio chave, "
      "NULL data, 'Transferência' tipo FROM veska_ven.consistencia_item_recepcao c WHERE "
      "c.sequencial_romaneio IS NOT "
      "NULL UNION SELECT r.sequencial_romaneio, r.data_saida, 'Local' FROM veska_ven.romaneio r) ORDER BY 2 "
      "DESC, 1 DESC",
      1, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("NUMERO_ROMANEIO", v);
}

void TF_Recepcao_Produto_Detalhe::btnOvExportacaoClick() {
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT o.id_ordem_venda \"Código OV\", o.ref_frigorifico \"Nº Ref. Frigorifico\", o.ref_cliente \"Nº "
      "Ref. "
      "Cliente\", o.descricao \"Descrição OV\", d.sigla \"Sigla Destino\", d.descricao \"Descrição Destino\" "
      "FROM veska_ven.ordem_venda o, veska_pec.destino_abate d WHERE d.id_destino_abate(+) = "
      "o.id_destino_abate",
      1, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("ID_ORDEM_VENDA", v);
}

void TF_Recepcao_Produto_Detalhe::btnPedLocalClick() {
  const db::Variant v = F_PesquisaGlobal5->Open(
      std::string(kPedidoLocal) + " ORDER BY p.data_pedido DESC, p.sequencial_pedido DESC", 1, 1, 1,
      pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe(
      "SEQUENCIAL_PEDIDO_EXPORT_LOCAL",
      ValorConsulta(
          "SELECT sequencial_pedido FROM veska_ven.pedido WHERE codigo_empresa = :e AND numero_pedido = :n",
          {{"e", lista_.Empresa()}, {"n", v}}));
  Campo("Número Pedido").SetValue(v);
  dbPedLocalExit();
}

namespace {
const char* const kCondicaoPedidoVenda =
    " AND r.local_expedicao = 'A' AND NVL(p.expedido, 0) = 0 AND NVL(p.situacao, 'E') = 'A'";
}

void TF_Recepcao_Produto_Detalhe::btnPedidoVendaClick() {
  const db::Variant v = F_PesquisaGlobal5->Open(std::string(kPedidoLocal) + kCondicaoPedidoVenda +
                                                    " ORDER BY p.data_pedido DESC, p.sequencial_pedido DESC",
                                                1, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe(
      "SEQUENCIAL_PEDIDO_VENDA",
      ValorConsulta(
          "SELECT sequencial_pedido FROM veska_ven.pedido WHERE codigo_empresa = :e AND numero_pedido = :n",
          {{"e", lista_.Empresa()}, {"n", v}}));
  Campo("Número Pedido").SetValue(v);
  edtPedidoVendaExit();
}

void TF_Recepcao_Produto_Detalhe::B_AlmoxarifadoClick() {
  if (forms::CanFocus(dbAlmoxarifado)) SetActiveControl(dbAlmoxarifado);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT nome \"Nome\", codigo_almoxarifado \"Código\" FROM veska_mat.v_almoxarifado WHERE "
      "codigo_empresa = :empresa",
      2, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe("Código Almoxarifado", v);
  dbAlmoxarifadoExit();
}

namespace {
std::string CondicaoCamara(int permite) {
  return permite == 1 ? " AND id_camara IS NOT NULL" : " AND id_camara IS NULL";
}
}  // namespace

void TF_Recepcao_Produto_Detalhe::b_DestinoClick() {
  if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT descricao \"Descrição\", codigo_destino \"Código\" FROM "
      "veska_ven.v_destino_recepcao_produto_mat "
      "WHERE ativo = 1" +
          CondicaoCamara(permite_enderecar_camara),
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_DESTINO", v);
  dbDestinoExit();
}

void TF_Recepcao_Produto_Detalhe::SpeedButton1Click() {
  if (forms::CanFocus(DBEdit5)) SetActiveControl(DBEdit5);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT t.razao_social \"Razão Social\", t.sequencial_transportadora \"Código\" FROM "
      "veska_ven.transportadora t, "
      "veska_ven.v_entidade e WHERE e.id_entidade = t.id_entidade",
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("SEQUENCIAL_TRANSPORTADORA", v);
  DBEdit5Exit();
}

void TF_Recepcao_Produto_Detalhe::btnPesagemClick() {
  if (forms::CanFocus(edtPesagem)) SetActiveControl(edtPesagem);
  // Today's weighings are listed too: the window reaches to the end of today.
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT p.placa \"Placa\", p.uf \"UF\", p.id_pesagem \"Pesagem\", p.data_pesagem_tara \"Data Pesagem "
      "Tara\", "
      "p.observacao \"Observação\" FROM veska_pec.pesagem p, veska_pec.categoria_pesagem c "
      "WHERE c.id_categoria_pesagem(+) = p.id_categoria_pesagem AND p.codigo_empresa = :empresa "
      "AND p.data_criacao >= TRUNC(SYSDATE) - 7 AND p.data_criacao < TRUNC(SYSDATE) + 1 "
      "AND NVL(p.cancelado, 0) = 0 ORDER BY p.data_criacao DESC",
      3, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe("ID_PESAGEM", v);
  edtPesagemExit();
}

void TF_Recepcao_Produto_Detalhe::btnProcedenciaClick() {
  if (forms::CanFocus(dbProcedencia)) SetActiveControl(dbProcedencia);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT descricao \"Descrição\", id_destino_abate \"Código\" FROM veska_pec.destino_abate "
      "WHERE tipo_destino = 'P' AND NVL(ativo, 1) = 1",
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("ID_DESTINO_ABATE", v);
  dbProcedenciaExit();
}

void TF_Recepcao_Produto_Detalhe::SpeedButton4Click() {
  if (forms::CanFocus(DBEditCategoria)) SetActiveControl(DBEditCategoria);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT codigo_categoria \"Código\", descricao \"Descrição\" FROM veska_ven.categoria_recepcao_produto",
      1, 2, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_CATEGORIA", v);
  DBEditCategoriaExit();
}

// ---------------------------------------------------------------------------------------------
// Exit checks.

void TF_Recepcao_Produto_Detalhe::DBEdit1Exit() {
  if (Editando()) {
    const db::Variant nome = BuscaCampo("VESKA_VEN.ENTIDADE", "RAZAO_SOCIAL", "CODIGO_ENTIDADE", "",
                                        Campo("Código Entidade").Value());
    Campo("Nome Entidade").SetValue(nome.IsNull() ? db::Variant(std::string()) : nome);
  }
  if (!CampoVazio(Campo("Nome Entidade"))) {
    const db::Variant id = BuscaCampo("VESKA_VEN.ENTIDADE", "ID_ENTIDADE", "CODIGO_ENTIDADE", "",
                                      Campo("Código Entidade").Value());
    if (!id.IsNull() && EntidadeAtiva(id.AsFloat()) == 0)
      Recusa("Atenção! Essa Entidade encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
  }
  if (edtSif->Value() == 0) edtSif->SetValue(BuscaSifFornecedor(Campo("Código Entidade").AsString()));
  localizaArmazenagem(true);
}

void TF_Recepcao_Produto_Detalhe::dbPecuaristaExit() {
  if (CampoVazio(Campo("CODIGO_PECUARISTA"))) return;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT e.codigo_entidade, e.razao_social, p.id_pecuarista, e.id_entidade FROM veska_ven.entidade e, "
      "veska_pec.pecuarista p WHERE p.id_entidade = e.id_entidade AND e.codigo_entidade = :c");
  q.ParamByName("c").SetAsFloat(Campo("CODIGO_PECUARISTA").AsFloat());
  q.Open();
  if (q.IsEmpty()) return;
  PoeEmEdicao();
  Campo("CODIGO_PECUARISTA").SetValue(q.Fields(0).Value());
  Campo("Nome Pecuarista").SetValue(q.Fields(1).Value());
  Campo("ID_PECUARISTA").SetValue(q.Fields(2).Value());
  if (EntidadeAtiva(q.Fields(3).AsFloat()) == 0)
    Recusa("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

void TF_Recepcao_Produto_Detalhe::DBEdit3Exit() {
  if (CampoVazio(Campo("Número Nota Entrada"))) return;
  double entidade = 0;
  forms::TryStrToFloat(forms::Trim(Campo("Código Entidade").AsString()), entidade);
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  // The invoice's category and its company's parameters come with it.
  std::string de = kNotasDaEntidade;
  de = SubstituiTexto(de, "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c",
                      "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c, "
                      "veska_mat.nota_entrada_parametros p");
  q.SQL.SetText(
      "SELECT n.serie, n.situacao, NVL(c.possui_recepcao_fisica, 0) possui_recepcao_fisica, "
      "p.recepcao_fisica " +
      de + " AND p.codigo_empresa(+) = n.codigo_empresa AND n.nota_entrada = :nota ORDER BY n.situacao");
  q.ParamByName("entidade").SetAsFloat(entidade);
  q.ParamByName("nota").SetValue(Campo("Número Nota Entrada").Value());
  q.Open();
  if (q.IsEmpty() || !Editando()) return;
  if (q.FieldByName("situacao").AsString() == "F" && q.FieldByName("recepcao_fisica").AsString() == "O" &&
      q.FieldByName("possui_recepcao_fisica").AsInteger() == 1) {
    forms::MessageDlg("Documento Inválido! Nota Entrada informada já está Fechada! Verifique!",
                      forms::mtWarning, {forms::mbOK});
    Campo("Número Nota Entrada").Clear();
    DBEdit3->clear();
    DBEdit4->clear();
    forms::Abort();
  }
  Campo("Série").SetValue(q.FieldByName("serie").Value());
}

void TF_Recepcao_Produto_Detalhe::dbRomaneioExit() {
  const db::TField& f = Campo("NUMERO_ROMANEIO");
  if (CampoVazio(f) || ExisteRomaneio(f.AsString())) return;
  Advertencia("O documento(Romaneio " + f.AsString() + ") informado não existe!");
}

void TF_Recepcao_Produto_Detalhe::dbOvExportacaoExit() {
  const db::TField& f = Campo("ID_ORDEM_VENDA");
  if (CampoVazio(f)) return;
  if (ValorConsulta("SELECT COUNT(*) FROM veska_ven.ordem_venda WHERE id_ordem_venda = :id",
                    {{"id", f.Value()}})
          .AsInteger() == 0)
    Advertencia("Ordem Venda de Exportação não encontrada!");
}

void TF_Recepcao_Produto_Detalhe::dbPedLocalExit() {
  const db::TField& f = Campo("SEQUENCIAL_PEDIDO_EXPORT_LOCAL");
  if (CampoVazio(f)) return;
  if (ValorConsulta("SELECT COUNT(*) FROM veska_ven.pedido WHERE sequencial_pedido = :id",
                    {{"id", f.Value()}})
          .AsInteger() == 0)
    Advertencia("Pedido Exportação Local não encontrado!");
}

void TF_Recepcao_Produto_Detalhe::edtPedidoVendaExit() {
  const db::TField& f = Campo("SEQUENCIAL_PEDIDO_VENDA");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT c.razao_social FROM veska_ven.pedido p, veska_ven.romaneio r, veska_ven.entidade c "
      "WHERE r.sequencial_romaneio = p.sequencial_romaneio AND c.id_entidade(+) = p.id_entidade "
      "AND p.codigo_empresa = :empresa AND p.sequencial_pedido = :chave" +
      std::string(kCondicaoPedidoVenda));
  q.ParamByName("empresa").SetAsInteger(lista_.Empresa());
  q.ParamByName("chave").SetValue(f.Value());
  q.Open();
  if (!q.IsEmpty()) {
    PoeEmEdicao();
    Campo("DESCRICAO_PEDIDO_VENDA").SetValue(q.Fields(0).Value());
    return;
  }
  if (!CampoVazio(f)) {
    Advertencia("Pedido Venda não encontrado!");
    return;
  }
  if (Editando()) Campo("DESCRICAO_PEDIDO_VENDA").Clear();
}

void TF_Recepcao_Produto_Detalhe::dbAlmoxarifadoExit() {
  if (!Editando()) return;
  if (CampoVazio(Campo("Código Almoxarifado"))) {
    Campo("Descrição Almoxarifado").Clear();
    return;
  }
  const db::Variant nome = BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO",
                                      "CODIGO_EMPRESA = " + std::to_string(lista_.Empresa()),
                                      Campo("Código Almoxarifado").Value());
  if (nome.IsNull()) {
    forms::MessageDlg("Atenção! Almoxarifado não cadastrado ou inativo no sistema! ", forms::mtError,
                      {forms::mbOK});
    Campo("Código Almoxarifado").Clear();
    Campo("Descrição Almoxarifado").Clear();
    forms::Abort();
  }
  Campo("Descrição Almoxarifado").SetValue(nome);
}

void TF_Recepcao_Produto_Detalhe::dbDestinoExit() {
  db::TField& codigo = Campo("CODIGO_DESTINO");
  if (!ZeroOuVazio(codigo)) {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT id_destino_recepcao_produto, codigo_destino, descricao FROM "
        "veska_ven.v_destino_recepcao_produto_mat WHERE codigo_destino = :c AND ativo = 1" +
        CondicaoCamara(permite_enderecar_camara));
    q.ParamByName("c").SetAsFloat(codigo.AsFloat());
    q.Open();
    PoeEmEdicao();
    if (q.IsEmpty()) {
      forms::MessageDlg("Destino Inválido !", forms::mtError, {forms::mbOK});
      Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
      Campo("CODIGO_DESTINO").Clear();
      Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
      if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
      forms::Abort();
    }
    Campo("ID_DESTINO_RECEPCAO_PRODUTO").SetValue(q.Fields(0).Value());
    Campo("CODIGO_DESTINO").SetValue(q.Fields(1).Value());
    Campo("DESCRICAO_DESTINO_RECEPCAO").SetValue(q.Fields(2).Value());
    return;
  }
  if (Editando()) {
    Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
    Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
  }
  if (!codigo.IsNull()) {
    forms::MessageDlg("Obrigatório informar um destino para recepcionar Matéria-Prima!", forms::mtWarning,
                      {forms::mbOK});
    if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
    forms::Abort();
  }
}

void TF_Recepcao_Produto_Detalhe::DBEdit5Exit() {
  if (Editando()) {
    const db::Variant nome =
        BuscaCampo("VESKA_VEN.Transportadora", "Razao_Social", "Sequencial_Transportadora", "",
                   Campo("SEQUENCIAL_TRANSPORTADORA").Value());
    Campo("RAZAO_SOCIAL_TRANSPORTADORA").SetValue(nome.IsNull() ? db::Variant(std::string()) : nome);
  }
  if (CampoVazio(Campo("RAZAO_SOCIAL_TRANSPORTADORA"))) return;
  const db::Variant id = BuscaCampo("VESKA_VEN.Transportadora", "id_entidade", "Sequencial_Transportadora",
                                    "", Campo("SEQUENCIAL_TRANSPORTADORA").Value());
  if (!id.IsNull() && EntidadeAtiva(id.AsFloat()) == 0)
    Recusa(
        "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
}

void TF_Recepcao_Produto_Detalhe::edtPesagemExit() {
  if (ParametroLista("SOLICITA_PLACA_RECEPCAO") != 1) return;
  db::TField& id = Campo("ID_PESAGEM");
  if (ZeroOuVazio(id)) {
    if (Editando() && !Campo("PLACA_VEICULO").IsNull()) Campo("PLACA_VEICULO").Clear();
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT placa, id_pesagem, NVL(cancelado, 0) cancelado FROM veska_pec.pesagem WHERE codigo_empresa = "
      ":empresa "
      "AND id_pesagem = :id AND data_criacao >= TRUNC(SYSDATE) - 7 AND data_criacao < TRUNC(SYSDATE) + 1");
  q.ParamByName("empresa").SetAsInteger(lista_.Empresa());
  q.ParamByName("id").SetAsFloat(id.AsFloat());
  q.Open();
  PoeEmEdicao();
  if (q.IsEmpty()) {
    forms::MessageDlg("ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique.", forms::mtError,
                      {forms::mbOK});
    Campo("PLACA_VEICULO").Clear();
    return;
  }
  if (q.FieldByName("cancelado").AsInteger() == 1) {
    forms::MessageDlg("ATENÇÃO! Pesagem Balanção informada foi Cancelada.", forms::mtError, {forms::mbOK});
    Campo("PLACA_VEICULO").Clear();
    Campo("ID_PESAGEM").Clear();
    if (forms::CanFocus(edtPesagem)) SetActiveControl(edtPesagem);
    forms::Abort();
  }
  Campo("PLACA_VEICULO").SetValue(q.FieldByName("placa").Value());
}

void TF_Recepcao_Produto_Detalhe::dbProcedenciaExit() {
  db::TField& id = Campo("ID_DESTINO_ABATE");
  if (ZeroOuVazio(id)) {
    if (Editando()) {
      Campo("PROCEDENCIA").Clear();
      Campo("ID_DESTINO_ABATE").Clear();
    }
    return;
  }
  const db::Variant d = ValorConsulta(
      "SELECT descricao FROM veska_pec.destino_abate WHERE id_destino_abate = :id AND NVL(ativo, 1) = 1",
      {{"id", id.AsFloat()}});
  PoeEmEdicao();
  if (d.IsNull()) {
    forms::MessageDlg("Habilitação não cadastrada ou inativa!", forms::mtError, {forms::mbOK});
    Campo("PROCEDENCIA").Clear();
    Campo("ID_DESTINO_ABATE").Clear();
    if (forms::CanFocus(dbProcedencia)) SetActiveControl(dbProcedencia);
    forms::Abort();
  }
  Campo("PROCEDENCIA").SetValue(d);
}

void TF_Recepcao_Produto_Detalhe::DBEditCategoriaExit() {
  db::TField& codigo = Campo("CODIGO_CATEGORIA");
  auto produtoLivre = [this] {
    edProduto->setEnabled(true);
    B_Produto->setEnabled(true);
    edProduto->setStyleSheet(QStringLiteral("background: white;"));
  };
  if (ZeroOuVazio(codigo)) {
    produtoLivre();
    if (Editando() && !Campo("DESCRICAO_CATEGORIA").IsNull()) Campo("DESCRICAO_CATEGORIA").Clear();
  } else {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT id_categoria_recepcao_produto, descricao FROM veska_ven.categoria_recepcao_produto "
        "WHERE codigo_categoria = :c");
    q.ParamByName("c").SetAsFloat(codigo.AsFloat());
    q.Open();
    if (Editando()) {
      Campo("DESCRICAO_CATEGORIA").SetValue(q.IsEmpty() ? db::Variant(std::string()) : q.Fields(1).Value());
      Campo("ID_CATEGORIA_RECEPCAO_PRODUTO").SetValue(q.IsEmpty() ? db::Variant() : q.Fields(0).Value());
    }
    if (q.IsEmpty())
      ExibeMensagem("Categoria não localizada!", 25, false);
    else
      produtoLivre();
  }
  if (forms::CanFocus(edtTara)) SetActiveControl(edtTara);
}

// ---------------------------------------------------------------------------------------------
// Toolbar and closing.

void TF_Recepcao_Produto_Detalhe::b_DetalheClick() {
  const bool fechada = RecepcaoEncerrada(Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  if (!GroupBoxProdutos->isVisibleTo(this) && GroupBoxProdutos->isHidden()) return;
  const db::Variant produto = Q_Item_Recepcao_Produto.Active() && !Q_Item_Recepcao_Produto.IsEmpty()
                                  ? Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").Value()
                                  : db::Variant();
  TF_Recepcao_Produto_Detalhe_Item::MostraItens(&lista_, Campo("ID_RECEPCAO_PRODUTO").Value(), produto,
                                                fechada);
  AtualizaItensRecepcao();
  if (!produto.IsNull()) Q_Item_Recepcao_Produto.Locate("SEQUENCIAL_PRODUTO", produto);
  HabilitaNotaEntrada();
}

void TF_Recepcao_Produto_Detalhe::btnEstornarClick() {
  // The item list is refreshed whether the reversal dialog ends well or fails.
  struct Limpeza {
    TF_Recepcao_Produto_Detalhe* w;
    ~Limpeza() {
      w->UltimaTag = db::Variant(std::string());
      if (w->Q_Item_Recepcao_Produto.Active())
        forms::RunGuarded([this] {
          w->AtualizaItensRecepcao();
          w->HabilitaNotaEntrada();
        });
    }
  } limpeza{this};
  UltimaTag = db::Variant(std::string());
  EstornarRecepcaoProduto(lista_);
}

void TF_Recepcao_Produto_Detalhe::B_NovoClick() {
  TF_DetailGrid5::B_NovoClick();
  for (QLineEdit* e : {cxDataAbate, cxDataValidade, EdtNumeroLote})
    if (e->isVisibleTo(this)) e->clear();
}

void TF_Recepcao_Produto_Detalhe::FormClose(forms::TCloseAction& Action) {
  ativo = false;
  TF_DetailGrid5::FormClose(Action);
  // The operator answered Cancel to the save question: the window stays open with its edit.
  if (Action == forms::caNone) {
    ativo = true;
    return;
  }
  try {
    FechaPorta(&ComPortLeitor);
    FechaPortaBalanca();
  } catch (...) {
  }
  if (lista_.MainTable.Active()) {
    lista_.MainTable.Close();
    lista_.MainTable.Open();
  }
  try {
    forms::TIniFile ini(ArquivoPortaImpressora());
    ini.WriteString(Name(), "PORTIMPRESSORA", cbPortaImpressora->currentText().toStdString());
  } catch (...) {
  }
  if (terminal_utiliza_rfid) {
    try {
      AtivarLeitorRFID(ssClient, false);
    } catch (...) {
    }
  }
}

std::unique_ptr<TDetalheRecepcao> DetalheRecepcaoPadrao(TF_Recepcao_Produto& lista,
                                                        recepcao::JanelaDetalhe tipo) {
  if (tipo == recepcao::JanelaDetalhe::Produto) {
    auto janela = std::make_unique<TF_Recepcao_Produto_Detalhe>(lista);
    F_Recepcao_Produto_Detalhe = janela.get();
    return janela;
  }
  return nullptr;
}
