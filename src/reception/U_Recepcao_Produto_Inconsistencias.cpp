#include "reception/U_Recepcao_Produto_Inconsistencias.h"

#include <QHBoxLayout>
#include <cmath>

#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"

namespace {

const char* const kMarcaInicio = "/*XXX*/";
const char* const kMarcaFim = "/*YYY*/";
const char* const kCinza = "#808080";

}  // namespace

TF_Recepcao_Produto_Justificar::TF_Recepcao_Produto_Justificar(QWidget* owner) : TFilter5(owner) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Justificar"));
  SetCaption("Justificar");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  ClientLayout->addWidget(Memo1);
  // The package's column holds 200 characters: typing stops there.
  forms::Connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = Memo1->toPlainText();
    if (t.size() > kMaximo) {
      Memo1->setPlainText(t.left(kMaximo));
      QTextCursor c = Memo1->textCursor();
      c.movePosition(QTextCursor::End);
      Memo1->setTextCursor(c);
    }
  });
  OnShow = [this] { FormShow(); };
}

std::string TF_Recepcao_Produto_Justificar::Texto() const {
  return Memo1->toPlainText().left(kMaximo).toStdString();
}

void TF_Recepcao_Produto_Justificar::FormShow() {
  Memo1->clear();
}

const std::vector<TF_Recepcao_Produto_Inconsistencias::CampoPesquisa>&
TF_Recepcao_Produto_Inconsistencias::CamposPesquisa() {
  static const std::vector<CampoPesquisa> campos = {
      {"CODIGO_PRODUTO", "Código Produto", 0, TipoCampo::Codigo},
      {"DATA_PRODUCAO_TRANSFERIDO", "Data Produção", 1, TipoCampo::Data},
      {"NUMERO_CAIXA_TRANSFERIDO", "Caixa", 1, TipoCampo::Texto},
      {"PESO_TRANSFERIDO", "Peso", 1, TipoCampo::Numero},
      {"DATA_PRODUCAO_LIDO", "Data Produção", 2, TipoCampo::Data},
      {"NUMERO_CAIXA_LIDO", "Caixa", 2, TipoCampo::Texto},
      {"PESO_LIDO", "Peso", 2, TipoCampo::Numero},
      {"SITUACAO", "Situação", 0, TipoCampo::Texto},
  };
  return campos;
}

const std::vector<std::string>& TF_Recepcao_Produto_Inconsistencias::Operadores() {
  static const std::vector<std::string> ops = {"Contendo", "Iniciado", "Finalizado", "=", "<",
                                               "<=",       ">",        ">=",         "<>"};
  return ops;
}

TF_Recepcao_Produto_Inconsistencias::TF_Recepcao_Produto_Inconsistencias(TF_Recepcao_Produto& lista,
                                                                         QWidget* owner)
    : TF_Single_Form5(owner),
      Q_HistoricoRecepcaoProduto("Q_HistoricoRecepcaoProduto"),
      DS_HistoricoRecepcaoProduto(this, "DS_HistoricoRecepcaoProduto"),
      lista_(lista) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Inconsistencias"));
  SetCaption("Inconsistências Recepção Produto");
  resize(1000, 560);
  Q_HistoricoRecepcaoProduto.DatabaseName = "Data_Base";
  Q_HistoricoRecepcaoProduto.SQL.Assign(std::vector<std::string>{
      "SELECT /*PRG# 7789*/ x.*,", "       (SELECT COUNT(*) FROM veska_ven.historico_recepcao_produto hj",
      "         WHERE hj.id_recepcao_produto = :id_recepcao_produto",
      "           AND hj.data_justificativa IS NOT NULL) QUANTIDADE_JUSTIFICADO", "  FROM (",
      "SELECT 0 SELECIONADO,", "       h.id_historico_recepcao_produto ID_HISTORICO_RECEPCAO_PRODUTO,",
      "       h.justificado JUSTIFICADO,",
      "       NVL2(pi.sequencial_produto, pi.codigo_produto || ' - ' || pi.descricao,",
      "            pc.codigo_produto || ' - ' || pc.descricao) PRODUTO_DESC,",
      "       NVL(pi.codigo_produto, pc.codigo_produto) CODIGO_PRODUTO,",
      "       i.data_producao DATA_PRODUCAO_TRANSFERIDO,", "       i.numero_caixa NUMERO_CAIXA_TRANSFERIDO,",
      "       i.peso PESO_TRANSFERIDO,", "       c.data_producao DATA_PRODUCAO_LIDO,",
      "       c.numero_caixa NUMERO_CAIXA_LIDO,", "       c.peso PESO_LIDO,",
      "       CASE WHEN c.id_consistencia_item_recepcao IS NOT NULL AND i.id_item_recepcao_produto IS NULL "
      "THEN 'FALTOU'",
      "            WHEN i.id_item_recepcao_produto IS NOT NULL AND c.id_consistencia_item_recepcao IS NULL "
      "THEN 'SOBROU'",
      "            ELSE 'DIFERENÇA PESO' END SITUACAO,", "       h.justificativa JUSTIFICATIVA,",
      "       h.data_justificativa DATA_JUSTIFICATIVA", "  FROM veska_ven.historico_recepcao_produto h,",
      "       veska_ven.recepcao_produto r,", "       veska_ven.item_recepcao_produto i,",
      "       veska_ven.consistencia_item_recepcao c,", "       veska_ven.produto pi,",
      "       veska_ven.produto pc", " WHERE h.id_recepcao_produto = :id_recepcao_produto",
      "   AND r.id_recepcao_produto = h.id_recepcao_produto",
      "   AND r.tipo_recepcao <> " + recepcao::CodigoSQL(recepcao::kTipoRetornoEstoque),
      "   AND i.id_item_recepcao_produto(+) = h.id_item_recepcao_produto",
      "   AND c.id_consistencia_item_recepcao(+) = h.id_consistencia_item_recepcao",
      "   AND pi.sequencial_produto(+) = i.sequencial_produto",
      "   AND pc.sequencial_produto(+) = c.sequencial_produto", "UNION", "SELECT 0 SELECIONADO,",
      "       h.id_historico_recepcao_produto ID_HISTORICO_RECEPCAO_PRODUTO,",
      "       h.justificado JUSTIFICADO,",
      "       NVL2(pi.sequencial_produto, pi.codigo_produto || ' - ' || pi.descricao,",
      "            pl.codigo_produto || ' - ' || pl.descricao) PRODUTO_DESC,",
      "       NVL(pi.codigo_produto, pl.codigo_produto) CODIGO_PRODUTO,",
      "       i.data_producao DATA_PRODUCAO_TRANSFERIDO,", "       i.numero_caixa NUMERO_CAIXA_TRANSFERIDO,",
      "       i.peso PESO_TRANSFERIDO,", "       ip.data_producao DATA_PRODUCAO_LIDO,",
      "       (SELECT MIN(le.numero_caixa) FROM veska_pcp.lote_entrada le",
      "         WHERE le.id_item_pedido_lote = l.id_item_pedido_lote) NUMERO_CAIXA_LIDO,",
      "       l.peso PESO_LIDO,",
      "       CASE WHEN l.id_item_pedido_lote IS NOT NULL AND i.id_item_recepcao_produto IS NULL THEN "
      "'FALTOU'",
      "            WHEN i.id_item_recepcao_produto IS NOT NULL AND l.id_item_pedido_lote IS NULL THEN "
      "'SOBROU'",
      "            ELSE 'DIFERENÇA PESO' END SITUACAO,", "       h.justificativa JUSTIFICATIVA,",
      "       h.data_justificativa DATA_JUSTIFICATIVA", "  FROM veska_ven.historico_recepcao_produto h,",
      "       veska_ven.recepcao_produto r,", "       veska_ven.item_recepcao_produto i,",
      "       veska_ven.item_pedido_lote l,", "       veska_ven.item_pedido ip,",
      "       veska_ven.produto pi,", "       veska_ven.produto pl",
      " WHERE h.id_recepcao_produto = :id_recepcao_produto",
      "   AND r.id_recepcao_produto = h.id_recepcao_produto",
      "   AND r.tipo_recepcao = " + recepcao::CodigoSQL(recepcao::kTipoRetornoEstoque),
      "   AND i.id_item_recepcao_produto(+) = h.id_item_recepcao_produto",
      "   AND l.id_item_pedido_lote(+) = h.id_item_pedido_lote",
      // An order batch without a box is left out; a box received without an order batch stays,
      // so that it can be justified.
      "   AND (l.id_item_pedido_lote IS NULL OR EXISTS (SELECT 1 FROM veska_pcp.lote_entrada le",
      "         WHERE le.id_item_pedido_lote = l.id_item_pedido_lote))",
      "   AND ip.sequencial_item_pedido(+) = l.sequencial_item_pedido",
      "   AND pi.sequencial_produto(+) = i.sequencial_produto",
      "   AND pl.sequencial_produto(+) = ip.sequencial_produto", ") x", kMarcaInicio, kMarcaFim,
      " ORDER BY PRODUTO_DESC"});
  Q_HistoricoRecepcaoProduto.SetCachedUpdates(true);
  DS_HistoricoRecepcaoProduto.SetDataSet(&Q_HistoricoRecepcaoProduto);
  sqlInconsistencias = Q_HistoricoRecepcaoProduto.SQL.Lines();

  auto* barra = new QHBoxLayout;
  b_SelecionarTodos =
      base::AddToolButton(ToolBar1, "b_SelecionarTodos", "Selecionar Todos", "Selecionar Todos");
  b_DesmarcarTodos = base::AddToolButton(ToolBar1, "b_DesmarcarTodos", "Desmarcar Todos", "Desmarcar Todos");
  b_InverterSelecao =
      base::AddToolButton(ToolBar1, "b_InverterSelecao", "Inverter Seleção", "Inverter Seleção");
  SpeedButton4 = base::AddToolButton(ToolBar1, "SpeedButton4", "&Justificar");
  B_Desfazer = base::AddToolButton(ToolBar1, "B_Desfazer", "&Desfazer");
  cmbCampo = new QComboBox(this);
  cmbCampo->setObjectName(QStringLiteral("cmbCampo"));
  cmbOperador = new QComboBox(this);
  cmbOperador->setObjectName(QStringLiteral("cmbOperador"));
  for (const std::string& op : Operadores()) cmbOperador->addItem(QString::fromStdString(op));
  edtPesquisa = new QLineEdit(this);
  edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
  B_Pesquisa = new QToolButton(this);
  B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
  B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
  barra->addWidget(cmbCampo);
  barra->addWidget(cmbOperador);
  barra->addWidget(edtPesquisa, 1);
  barra->addWidget(B_Pesquisa);
  ClientLayout->addLayout(barra);
  cxGrid1DBBandedTableView1 = new dbc::TDBGrid(this);
  cxGrid1DBBandedTableView1->setObjectName(QStringLiteral("cxGrid1DBBandedTableView1"));
  cxGrid1DBBandedTableView1->SetDataSource(&DS_HistoricoRecepcaoProduto);
  ClientLayout->addWidget(cxGrid1DBBandedTableView1, 1);
  // The current row in white on dark blue, justified rows in grey text.
  cxGrid1DBBandedTableView1->OnCellStyle = [this](const dbc::RowView& row, const dbc::TColumn&,
                                                  dbc::CellStyle& style) {
    const db::TQuery& q = Q_HistoricoRecepcaoProduto;
    if (q.Active() && row.Row() == q.RecNo() - 1) {
      style.Foreground = QColor(Qt::white);
      style.Background = QColor(10, 36, 106);
    }
    if (!row.Value("DATA_JUSTIFICATIVA").IsNull()) style.Foreground = QColor(kCinza);
  };

  forms::Connect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
  forms::Connect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
  forms::Connect(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
  forms::Connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  forms::Connect(B_Desfazer, &QToolButton::clicked, this, [this] { B_DesfazerClick(); });
  forms::Connect(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
  forms::Connect(edtPesquisa, &QLineEdit::editingFinished, this, [this] { B_Pesquisa->click(); });
  F_Justificar = std::make_unique<TF_Recepcao_Produto_Justificar>(this);
  OnShow = [this] { FormShow(); };
}

TF_Recepcao_Produto_Inconsistencias::~TF_Recepcao_Produto_Inconsistencias() {
  F_Justificar.reset();
  Q_HistoricoRecepcaoProduto.Close();
}

std::string TF_Recepcao_Produto_Inconsistencias::BandaRecebidas() const {
  const std::string tipo = lista_.MainTable.FieldByName("Tipo Recepção").AsString();
  return recepcao::RegrasTipo(tipo).notaDeSaida ? "Caixas Recepcionadas" : "Caixas Transferidas";
}

std::string TF_Recepcao_Produto_Inconsistencias::BandaEsperadas() const {
  const std::string tipo = lista_.MainTable.FieldByName("Tipo Recepção").AsString();
  return recepcao::RegrasTipo(tipo).notaDeSaida ? "Caixas Expedidas" : "Caixas Lidas";
}

void TF_Recepcao_Produto_Inconsistencias::FormShow() {
  TF_Single_Form5::FormShow();
  // Only the searchable fields, labelled with the bands of this reception type.
  cmbCampo->clear();
  for (const CampoPesquisa& c : CamposPesquisa()) {
    std::string rotulo = c.rotulo;
    if (c.banda == 1) rotulo += " - " + BandaRecebidas();
    if (c.banda == 2) rotulo += " - " + BandaEsperadas();
    cmbCampo->addItem(QString::fromStdString(rotulo));
  }
  // Grouped by product; band 0 the selection, bands 1 and 2 the received and the expected box,
  // band 3 the situation and the justification.
  dbc::TDBGrid& grade = *cxGrid1DBBandedTableView1;
  grade.ClearColumns();
  grade.Bands.clear();
  for (const std::string& b : {std::string(), BandaRecebidas(), BandaEsperadas(), std::string()})
    grade.AddBand(b);
  // A column shows its own title, an empty one included (never the field's name).
  auto coluna = [&](const char* campo, const char* titulo, int banda) -> dbc::TColumn& {
    dbc::TColumn& c = grade.AddColumn(campo, titulo);
    c.Title = titulo;
    c.Band = banda;
    return c;
  };
  dbc::TColumn& selecao = coluna("SELECIONADO", "", 0);
  selecao.CheckBox = true;
  selecao.ValueChecked = "1";
  selecao.ValueUnchecked = "0";
  for (int banda = 1; banda <= 2; ++banda) {
    const std::string sufixo = banda == 1 ? "TRANSFERIDO" : "LIDO";
    coluna(("DATA_PRODUCAO_" + sufixo).c_str(), "Data Produção", banda);
    coluna(("NUMERO_CAIXA_" + sufixo).c_str(), "Caixa", banda);
    coluna(("PESO_" + sufixo).c_str(), "Peso", banda).DisplayFormat = "0.000";
  }
  coluna("SITUACAO", "Situação", 3);
  coluna("JUSTIFICATIVA", "Justificativa", 3);
  for (const char* oculta :
       {"CODIGO_PRODUTO", "JUSTIFICADO", "ID_HISTORICO_RECEPCAO_PRODUTO", "DATA_JUSTIFICATIVA"})
    coluna(oculta, "", -1).Visible = false;
  // The product's group rows read "Produto : 100 - Picanha".
  coluna("PRODUTO_DESC", "Produto", -1).Visible = false;
  grade.SetGroupColumn("PRODUTO_DESC");
  grade.ColumnsChanged();
  Q_HistoricoRecepcaoProduto.SQL.Assign(sqlInconsistencias);
  cmbCampo->setCurrentIndex(2);
  cmbOperador->setCurrentIndex(0);
  B_PesquisaClick();
}

void TF_Recepcao_Produto_Inconsistencias::AtualizaDesfazer() {
  db::TQuery& q = Q_HistoricoRecepcaoProduto;
  B_Desfazer->setEnabled(q.Active() && !q.IsEmpty() &&
                         q.FieldByName("QUANTIDADE_JUSTIFICADO").AsInteger() > 0);
}

void TF_Recepcao_Produto_Inconsistencias::Marca(const std::function<int(int)>& novo) {
  db::TQuery& q = Q_HistoricoRecepcaoProduto;
  if (!q.Active()) return;
  q.DisableControls();
  struct Volta {
    db::TQuery& q;
    ~Volta() { q.EnableControls(); }
  } volta{q};
  for (q.First(); !q.Eof(); q.Next()) {
    const int atual = static_cast<int>(q.FieldByName("SELECIONADO").AsInteger());
    const int valor = novo(atual);
    if (valor == atual) continue;
    q.Edit();
    q.FieldByName("SELECIONADO").SetAsInteger(valor);
    q.Post();
  }
  q.First();
}

void TF_Recepcao_Produto_Inconsistencias::b_SelecionarTodosClick() {
  Marca([](int) { return 1; });
}
void TF_Recepcao_Produto_Inconsistencias::b_DesmarcarTodosClick() {
  Marca([](int) { return 0; });
}
void TF_Recepcao_Produto_Inconsistencias::b_InverterSelecaoClick() {
  Marca([](int v) { return v == 1 ? 0 : 1; });
}

void TF_Recepcao_Produto_Inconsistencias::ReabreLista() {
  // The list window's count is read from the database whenever the close asks for it.
  Q_HistoricoRecepcaoProduto.Close();
  Q_HistoricoRecepcaoProduto.Open();
  AtualizaDesfazer();
}

void TF_Recepcao_Produto_Inconsistencias::SpeedButton4Click() {
  SetActiveControl(nullptr);
  if (F_Justificar->ShowModal() != forms::mrOk) return;
  db::TQuery& q = Q_HistoricoRecepcaoProduto;
  LimpaClausulaIn(1);
  int selecionados = 0;
  if (q.Active())
    for (q.First(); !q.Eof(); q.Next())
      if (q.FieldByName("SELECIONADO").AsInteger() == 1) {
        GravaClausulaIn(1, db::Variant(q.FieldByName("ID_HISTORICO_RECEPCAO_PRODUTO").AsFloat()));
        ++selecionados;
      }
  if (selecionados == 0) {
    forms::MessageDlg("ATENÇÃO: É necessário selecionar a(s) caixa(s) que deseja justificar.", forms::mtError,
                      {forms::mbOK});
    cxGrid1DBBandedTableView1->setFocus();
    forms::Abort();
  }
  db::TQuery bloco;
  bloco.DatabaseName = "Data_Base";
  bloco.SQL.Assign(std::vector<std::string>{
      " BEGIN   ", "veska_ven.pkg_historico_recepcao_produto.justificar(:p_justificativa);", "COMMIT;",
      " END; "});
  bloco.ParamByName("p_justificativa").SetAsString(F_Justificar->Texto());
  bloco.ExecSQL();
  ReabreLista();
  forms::MessageDlg("Processamento concluído !", forms::mtInformation, {forms::mbOK});
}

void TF_Recepcao_Produto_Inconsistencias::B_DesfazerClick() {
  // Every justification of the reception goes: ask first.
  if (forms::MessageDlg("Confirma desfazer todas as justificativas desta recepção ?", forms::mtConfirmation,
                        forms::mbYesNo) != forms::mrYes)
    return;
  db::TQuery bloco;
  bloco.DatabaseName = "Data_Base";
  bloco.SQL.Assign(std::vector<std::string>{
      "BEGIN ", "veska_ven.pkg_historico_recepcao_produto.desfazer_justificar(:p_id_recepcao_produto);",
      "COMMIT;", "END; "});
  bloco.ParamByName("p_id_recepcao_produto")
      .SetValue(lista_.MainTable.FieldByName("ID_RECEPCAO_PRODUTO").Value());
  bloco.ExecSQL();
  ReabreLista();
}

std::string TF_Recepcao_Produto_Inconsistencias::MontaCondicaoPesquisa(const std::string& operador,
                                                                       const std::string& parametro) {
  const std::string pct = "'%'";
  if (operador == "Contendo") return "LIKE (" + pct + "|| " + parametro + " ||" + pct + ")";
  if (operador == "Iniciado") return "LIKE ( " + parametro + " ||" + pct + ")";
  if (operador == "Finalizado") return "LIKE (" + pct + "|| " + parametro + " )";
  return operador + " " + parametro;
}

void TF_Recepcao_Produto_Inconsistencias::B_PesquisaClick() {
  db::TQuery& q = Q_HistoricoRecepcaoProduto;
  const std::string texto = forms::Trim(edtPesquisa->text().toStdString());
  const int campo = cmbCampo->currentIndex();
  const int operador = cmbOperador->currentIndex();
  std::string condicao;
  db::Variant valor;
  if (!texto.empty() && campo >= 0 && campo < static_cast<int>(CamposPesquisa().size()) && operador >= 0 &&
      operador < static_cast<int>(Operadores().size())) {
    const CampoPesquisa& c = CamposPesquisa()[static_cast<size_t>(campo)];
    const std::string& op = Operadores()[static_cast<size_t>(operador)];
    const bool compara = operador >= 3;
    const std::string coluna = c.coluna;
    // Numbers and dates are checked before the query closes: a bad text keeps the rows shown.
    if (compara && (c.tipo == TipoCampo::Numero || c.tipo == TipoCampo::Codigo)) {
      double numero = 0;
      if (!forms::TryStrToFloat(texto, numero))
        throw forms::Exception("'" + texto + "' não é um valor numérico válido");
      // A product code is text: compared as the number it holds, not as text against a number.
      condicao = "WHERE " + (c.tipo == TipoCampo::Codigo ? "TO_NUMBER(" + coluna + ")" : coluna) + " " +
                 MontaCondicaoPesquisa(op, ":pParametro");
      valor = db::Variant(numero);
    } else if (compara && c.tipo == TipoCampo::Data) {
      forms::TDateTime data = 0;
      if (!forms::TryStrToDate(texto, data)) throw forms::Exception("'" + texto + "' não é uma data válida");
      condicao = "WHERE TRUNC(" + coluna + ") " + MontaCondicaoPesquisa(op, ":pParametro");
      valor = db::Variant::DateTime(std::trunc(data));
    } else {
      // A date is searched as the text the grid shows.
      const std::string campo = c.tipo == TipoCampo::Data ? "TO_CHAR(" + coluna + ", 'DD/MM/YYYY')" : coluna;
      condicao = "WHERE NVL(" + campo + ",'')" + MontaCondicaoPesquisa(op, ":pParametro");
      valor = db::Variant(forms::UpperCase(texto));
    }
  }
  q.Close();
  std::vector<std::string> linhas = sqlInconsistencias;
  if (!condicao.empty()) {
    std::vector<std::string> novas;
    bool dentro = false;
    for (const std::string& l : linhas) {
      if (l.find(kMarcaInicio) != std::string::npos) {
        dentro = true;
        novas.push_back(kMarcaInicio);
        novas.push_back(condicao);
        continue;
      }
      if (dentro && l.find(kMarcaFim) != std::string::npos) dentro = false;
      if (!dentro) novas.push_back(l);
    }
    linhas = std::move(novas);
  }
  q.SQL.Assign(linhas);
  if (!condicao.empty()) q.ParamByName("pParametro").SetValue(valor);
  q.ParamByName("id_recepcao_produto").SetValue(lista_.MainTable.FieldByName("ID_RECEPCAO_PRODUTO").Value());
  q.Open();
  AtualizaDesfazer();
}

namespace recepcao {

void RevisaInconsistencias(TF_Recepcao_Produto& lista) {
  auto janela = std::make_unique<TF_Recepcao_Produto_Inconsistencias>(lista, &lista);
  janela->ShowModal();
}

}  // namespace recepcao
