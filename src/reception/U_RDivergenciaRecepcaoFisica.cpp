#include "reception/U_RDivergenciaRecepcaoFisica.h"

#include <QGridLayout>
#include <cmath>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_Preview.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/SysUtils.h"
#include "reception/C_Recepcao_Produto.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Relatorios.h"

namespace {

const char* const kPeso = "#,0.000;-#,0.000";
const char* const kPecas = "#,0;-#,0";

report::Label& Titulo(report::Band& b, const std::string& nome, const std::string& texto, double x, double y,
                      double w, report::Align alinhamento = report::Align::Left) {
  report::Label& l = b.Add<report::Label>(nome);
  l.Caption = texto;
  l.SetBounds(x, y, w, 14);
  l.Font.Size = 7;
  l.Font.Bold = true;
  l.Alignment = alinhamento;
  return l;
}

report::DataText& Campo(report::Band& b, const std::string& campo, double x, double y, double w,
                        const std::string& formato = "") {
  report::DataText& d = b.Add<report::DataText>("db" + campo);
  d.Field = campo;
  d.DisplayFormat = formato;
  d.SetBounds(x, y, w, 14);
  d.Font.Size = 7;
  if (!formato.empty()) d.Alignment = report::Align::Right;
  return d;
}

// A memo field: wrapped to its width, the band grows with it.
report::DataText& Memo(report::Band& b, const std::string& campo, double x, double y, double w) {
  report::DataText& d = Campo(b, campo, x, y, w);
  d.WordWrap = true;
  d.Stretch = true;
  return d;
}

// The quantity and weight columns: field, left, width, format.
struct Coluna {
  const char* campo;
  double x, w;
  const char* formato;
};
const Coluna kColunas[] = {
    {"QTDE_NOTA", 236, 40, kPecas},          {"PESO_NOTA", 278, 60, kPeso},
    {"QTDE_RECEPCAO", 340, 40, kPecas},      {"PESO_RECEPCAO", 382, 60, kPeso},
    {"AJUSTE_ENTRADA", 444, 55, kPeso},      {"AJUSTE_SAIDA", 501, 55, kPeso},
    {"PESO_NF_COMPLEMENTO", 558, 55, kPeso}, {"QTDE_NF_COMPLEMENTO", 615, 35, kPecas},
    {"PESO_NF_DEVOLUCAO", 652, 55, kPeso},   {"QTDE_NF_DEVOLUCAO", 709, 35, kPecas},
    {"DIFERENCA_QTDE", 746, 40, kPecas},     {"DIFERENCA_PESO", 788, 60, kPeso},
};

void Somas(report::Band& b, const std::string& prefixo) {
  for (const Coluna& c : kColunas) {
    report::Sum& s = b.Add<report::Sum>(prefixo + c.campo);
    s.Field = c.campo;
    s.DisplayFormat = c.formato;
    s.SetBounds(c.x, 2, c.w, 14);
    s.Font.Size = 7;
    s.Font.Bold = true;
  }
}

}  // namespace

TF_RDivergenciaRecepcaoFisica::TF_RDivergenciaRecepcaoFisica(QWidget* owner) : TF_Print_Form5(owner) {
  setObjectName(QStringLiteral("F_RDivergenciaRecepcaoFisica"));
  SetCaption("EST11 - Divergências da Recepção Física");
  Q_Relatorio.DatabaseName = "Data_Base";
  Q_Relatorio.SQL.Assign(std::vector<std::string>{
      "SELECT d.*,",
      "       TO_CHAR(:P_DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:P_DATA_FINAL, 'DD/MM/YYYY') "
      "P_PERIODO",
      "  FROM TABLE(veska_ven.pkg_recepcao_produto.ppl_divergencia_recepcao(:P_CODIGO_EMPRESA,",
      "             :P_ID_RECEPCAO_PRODUTO, :P_DATA_INICIAL, :P_DATA_FINAL)) d",
      " ORDER BY d.nota_entrada, d.serie, d.id_recepcao_produto, d.codigo_material"});
  Q_Empresa.DatabaseName = "Data_Base";
  Q_Empresa.SQL.Assign(std::vector<std::string>{
      "SELECT e.codigo_empresa CODIGO_EMPRESA,",
      "       e.codigo_empresa || ' - ' || e.razao_social RAZAO_SOCIAL,",
      "       '(' || TO_CHAR(e.codigo_empresa, 'FM09') || ') ' || e.razao_social EMPRESA",
      "  FROM veska_fis.empresa e", " WHERE veska.permissao_empresa(e.codigo_empresa) = 1",
      " ORDER BY EMPRESA"});

  // The selection controls (this system runs the report without showing them).
  auto* selecao = new QFrame(this);
  selecao->setObjectName(QStringLiteral("pnlSelecao"));
  auto* grade = new QGridLayout(selecao);
  cbEmpresa = new QComboBox(selecao);
  cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
  // The list's period editors: a date typed into one cleared, or over all it shows, is taken.
  edtDataInicial = recepcao::EditorDataVazia(selecao, QDate(1900, 1, 1));
  edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
  edtDataFinal = recepcao::EditorDataVazia(selecao, QDate(1900, 1, 1));
  edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
  edtRecepcao = new TNumEdit(selecao, QStringLiteral("edtRecepcao"));
  edtRecepcao->SetDecimals(0);
  edtRecepcao->SetShowSeparator(false);
  btnRecepcao = new QToolButton(selecao);
  btnRecepcao->setObjectName(QStringLiteral("btnRecepcao"));
  btnRecepcao->setText(QStringLiteral("..."));
  lblRecepcao = new QLabel(QStringLiteral("<Todas>"), selecao);
  lblRecepcao->setObjectName(QStringLiteral("lblRecepcao"));
  lblRecepcao->setTextFormat(Qt::PlainText);
  grade->addWidget(new QLabel(QStringLiteral("Empresa"), selecao), 0, 0);
  grade->addWidget(cbEmpresa, 0, 1, 1, 3);
  grade->addWidget(new QLabel(QStringLiteral("Período"), selecao), 1, 0);
  grade->addWidget(edtDataInicial, 1, 1);
  grade->addWidget(edtDataFinal, 1, 2);
  grade->addWidget(new QLabel(QStringLiteral("Recepção"), selecao), 2, 0);
  grade->addWidget(edtRecepcao, 2, 1);
  grade->addWidget(btnRecepcao, 2, 2);
  grade->addWidget(lblRecepcao, 2, 3);
  layout()->addWidget(selecao);
  forms::Connect(btnRecepcao, &QToolButton::clicked, this, [this] { btnRecepcaoClick(); });
  forms::Events(edtRecepcao).OnExit = [this] { edtRecepcaoExit(); };
  forms::Events(edtRecepcao).OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
    edtRecepcaoKeyDown(key, shift);
  };

  OnShow = [this] { FormShow(); };
  EventoVisualizaFilho = [this] { B_VisualizaClick(B_Visualiza); };
  EventoImprimeFilho = [this] { B_VisualizaClick(B_Imprime); };
  MontaRelatorio();
}

TF_RDivergenciaRecepcaoFisica::~TF_RDivergenciaRecepcaoFisica() = default;

void TF_RDivergenciaRecepcaoFisica::MontaRelatorio() {
  fonte_ = std::make_unique<report::DataSetSource>(Q_Relatorio);
  report::Report& r = ppReport1;
  r.Source = fonte_.get();
  r.Orientation = QPageLayout::Landscape;
  r.Device = report::DeviceType::Screen;
  r.PrintIfEmpty = true;

  report::Band& cab = r.AddBand("ppHeaderBand1", report::BandKind::PageHeader);
  cab.Height = 112;
  report::Image& logo = cab.Add<report::Image>("ppImage1");
  logo.SetBounds(0, 0, 120, 40);
  logo.Proportional = true;
  report::Label& titulo = Titulo(cab, "ppLabel1", "Relatório de Divergências da Recepção Física", 130, 0, 780,
                                 report::Align::Center);
  titulo.Font.Size = 12;
  titulo.Height = 22;
  Titulo(cab, "ppLabel2", "EST11", 960, 0, 87, report::Align::Right).Font.Size = 10;
  Titulo(cab, "ppLabel3", "Período:", 130, 26, 90);
  Campo(cab, "P_PERIODO", 222, 26, 300).Font.Bold = false;
  Titulo(cab, "ppLabel4", "Empresa:", 130, 40, 90);
  report::Label& empresa = Titulo(cab, "lblEmpresa", "", 222, 40, 600);
  empresa.Font.Bold = false;
  Titulo(cab, "ppLabel5", "Recepção Física:", 130, 54, 90);
  report::Label& recepcao = Titulo(cab, "lblRecepcaoFisica", "", 222, 54, 600);
  recepcao.Font.Bold = false;
  // Column titles: the group titles over their unit titles.
  const double y1 = 76, y2 = 92;
  report::Shape& linha = cab.Add<report::Shape>("ppLine1");
  linha.Kind = report::ShapeKind::HorizontalLine;
  linha.SetBounds(0, 72, 1047, 2);
  Titulo(cab, "ppLabel6", "Produto", 0, y2, 166);
  // Right-aligned over its column, wide enough for the whole title.
  Titulo(cab, "ppLabel7", "Tolerância", 168, y2, 66, report::Align::Right);
  Titulo(cab, "ppLabel8", "Nota Fiscal", 236, y1, 102, report::Align::Center);
  Titulo(cab, "ppLabel9", "Recepção", 340, y1, 102, report::Align::Center);
  Titulo(cab, "ppLabel10", "( - )", 444, y1, 55, report::Align::Right);
  Titulo(cab, "ppLabel11", "Ajus. Entr.", 444, y2, 55, report::Align::Right);
  Titulo(cab, "ppLabel12", "( + )", 501, y1, 55, report::Align::Right);
  Titulo(cab, "ppLabel13", "Ajus. Sai.", 501, y2, 55, report::Align::Right);
  Titulo(cab, "ppLabel14", "NF Compl.", 558, y1, 92, report::Align::Center);
  Titulo(cab, "ppLabel15", "NF Dev.", 652, y1, 92, report::Align::Center);
  Titulo(cab, "ppLabel16", "Diferença", 746, y1, 102, report::Align::Center);
  Titulo(cab, "ppLabel17", "Resolução", 852, y2, 195);
  const std::pair<const char*, const Coluna*> unidades[] = {
      {"Pç", &kColunas[0]},  {"Kg", &kColunas[1]}, {"Pç", &kColunas[2]}, {"Kg", &kColunas[3]},
      {"Kg", &kColunas[6]},  {"Pç", &kColunas[7]}, {"Kg", &kColunas[8]}, {"Pç", &kColunas[9]},
      {"Pç", &kColunas[10]}, {"Kg", &kColunas[11]}};
  int n = 0;
  for (const auto& [unidade, coluna] : unidades)
    Titulo(cab, "lblUnidade" + std::to_string(++n), unidade, coluna->x, y2, coluna->w, report::Align::Right);
  report::Shape& linha2 = cab.Add<report::Shape>("ppLine2");
  linha2.Kind = report::ShapeKind::HorizontalLine;
  linha2.SetBounds(0, 108, 1047, 2);

  report::Group& nota = r.AddGroup("ppGroup1", "NOTA_ENTRADA");
  (void)nota;
  report::Group& grupo = r.AddGroup("ppGroup2", "ID_RECEPCAO_PRODUTO");
  grupo.Header.Enabled = true;
  grupo.Header.Height = 32;
  Titulo(grupo.Header, "ppLabel18", "Nota Fiscal:", 0, 2, 60);
  Campo(grupo.Header, "NOTA_ENTRADA", 62, 2, 80).Font.Bold = true;
  Titulo(grupo.Header, "ppLabel19", "Série:", 150, 2, 35);
  Campo(grupo.Header, "SERIE", 187, 2, 40).Font.Bold = true;
  Titulo(grupo.Header, "ppLabel20", "Divergencias:", 0, 16, 70);
  Memo(grupo.Header, "DIVERGENCIA", 72, 16, 975);

  report::Band& detalhe = r.AddBand("ppDetailBand1", report::BandKind::Detail);
  detalhe.Height = 16;
  Campo(detalhe, "CODIGO_PRODUTO", 0, 1, 40);
  Campo(detalhe, "DESCRICAO_MATERIAL", 42, 1, 150);
  Campo(detalhe, "TOLERANCIA", 194, 1, 40, "#,0.00");
  for (const Coluna& c : kColunas) Campo(detalhe, c.campo, c.x, 1, c.w, c.formato);
  Memo(detalhe, "COMO_RESOLVER", 852, 1, 195);

  grupo.Footer.Enabled = true;
  grupo.Footer.Height = 20;
  report::Shape& traco = grupo.Footer.Add<report::Shape>("ppLine3");
  traco.Kind = report::ShapeKind::HorizontalLine;
  traco.SetBounds(236, 0, 612, 1);
  Somas(grupo.Footer, "somaRecepcao_");

  report::Band& resumo = r.AddBand("ppSummaryBand1", report::BandKind::Summary);
  resumo.Height = 20;
  Titulo(resumo, "ppLabel21", "Total Geral", 0, 2, 120);
  Somas(resumo, "somaGeral_");

  report::Band& rodape = r.AddBand("ppFooterBand1", report::BandKind::PageFooter);
  rodape.Height = 18;
  report::SysData& emissao = rodape.Add<report::SysData>("ppSystemVariable1");
  emissao.Data = report::SysDataKind::DateTime;
  emissao.Text = "Emissão: ";
  emissao.SetBounds(0, 2, 220, 14);
  emissao.Font.Size = 7;
  report::SysData& pagina = rodape.Add<report::SysData>("ppSystemVariable2");
  pagina.Data = report::SysDataKind::PageNumber;
  pagina.Text = "Página: ";
  pagina.SetBounds(480, 2, 90, 14);
  pagina.Font.Size = 7;
  report::Label& usuario = rodape.Add<report::Label>("lblUsuario");
  usuario.SetBounds(800, 2, 247, 14);
  usuario.Font.Size = 7;
  usuario.Alignment = report::Align::Right;

  r.BeforePrint = [this](report::Report&) { ppReport1BeforePrint(); };
}

void TF_RDivergenciaRecepcaoFisica::AbreEmpresas() {
  Q_Empresa.Close();
  Q_Empresa.Open();
  cbEmpresa->clear();
  for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next())
    cbEmpresa->addItem(QString::fromStdString(Q_Empresa.FieldByName("EMPRESA").AsString()),
                       QVariant::fromValue<qlonglong>(Q_Empresa.FieldByName("CODIGO_EMPRESA").AsInteger()));
  Q_Empresa.First();
}

bool TF_RDivergenciaRecepcaoFisica::PosicionaEmpresa(double codigoEmpresa) {
  const bool achou = Q_Empresa.Active() && Q_Empresa.Locate("CODIGO_EMPRESA", db::Variant(codigoEmpresa));
  cbEmpresa->setCurrentIndex(
      cbEmpresa->findData(QVariant::fromValue<qlonglong>(static_cast<qlonglong>(codigoEmpresa))));
  return achou;
}

void TF_RDivergenciaRecepcaoFisica::ppReport1BeforePrint() {
  auto& logo = ppReport1.Get<report::Image>("ppImage1");
  if (logo.Tag == 0) {
    logo.Tag = 1;
    try {
      logo.Picture = LogotipoEmpresa();
    } catch (const std::exception&) {
      logo.Picture = QImage();  // no logo: the header prints without it
    }
  }
  ppReport1.Get<report::Label>("lblEmpresa").Caption = Q_Empresa.Active() && !Q_Empresa.IsEmpty()
                                                           ? Q_Empresa.FieldByName("RAZAO_SOCIAL").AsString()
                                                           : std::string();
  ppReport1.Get<report::Label>("lblRecepcaoFisica").Caption =
      edtRecepcao->text().toStdString() + " - " + lblRecepcao->text().toStdString();
  ppReport1.Get<report::Label>("lblUsuario").Caption = "Usuário: " + UsuarioBanco();
}

void TF_RDivergenciaRecepcaoFisica::FormShow() {
  AbreEmpresas();
  PosicionaEmpresa(EmpresaAtual());
  const forms::TDateTime hoje = forms::DateOf(DataHoraServidor());
  TCF_Recepcao_Produto::SetData(edtDataInicial, hoje);
  TCF_Recepcao_Produto::SetData(edtDataFinal, hoje);
}

void TF_RDivergenciaRecepcaoFisica::B_VisualizaClick(QObject* Sender) {
  auto aviso = [](QWidget* foco, const std::string& texto) {
    forms::MessageDlg(texto, forms::mtWarning, {forms::mbOK});
    foco->setFocus();
    forms::Abort();
  };
  const auto inicial = TCF_Recepcao_Produto::DataDe(edtDataInicial);
  const auto final_ = TCF_Recepcao_Produto::DataDe(edtDataFinal);
  if (!inicial) aviso(edtDataInicial, "ATENÇÃO! É necessário informar a Data inicial. Por favor verifique.");
  if (!final_) aviso(edtDataFinal, "ATENÇÃO! É necessário informar a Data final. Por favor verifique.");
  if (*inicial > *final_)
    aviso(edtDataInicial,
          "ATENÇÃO! A Data Inicial deverá ser menor ou igual a Data Final. Por favor verifique.");
  const QVariant empresa = cbEmpresa->currentData();
  if (empresa.isValid()) PosicionaEmpresa(static_cast<double>(empresa.toLongLong()));
  Q_Relatorio.Close();
  Q_Relatorio.ParamByName("P_CODIGO_EMPRESA")
      .SetValue(empresa.isValid() ? db::Variant(static_cast<int64_t>(empresa.toLongLong())) : db::Variant());
  Q_Relatorio.ParamByName("P_ID_RECEPCAO_PRODUTO").SetAsFloat(edtRecepcao->Value());
  Q_Relatorio.ParamByName("P_DATA_INICIAL").SetAsDateTime(*inicial);
  Q_Relatorio.ParamByName("P_DATA_FINAL").SetAsDateTime(*final_);
  Q_Relatorio.Open();
  struct Fecha {
    db::TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{Q_Relatorio};
  if (Sender == B_Imprime) {
    ppReport1.Device = report::DeviceType::Printer;
    ppReport1.ShowPrintDialog = true;
    ppReport1.Print();
  } else {
    ppReport1.Device = report::DeviceType::Screen;
    Preview(Sender, ppReport1);
  }
}

void TF_RDivergenciaRecepcaoFisica::btnRecepcaoClick() {
  const QVariant empresa = cbEmpresa->currentData();
  // The receptions and the return batches of the returns bulletin that generate one.
  const auto inicial = TCF_Recepcao_Produto::DataDe(edtDataInicial);
  const auto final_ = TCF_Recepcao_Produto::DataDe(edtDataFinal);
  const std::string periodo = inicial && final_ ? " AND {d} >= :data_inicial AND {d} < :data_final + 1" : "";
  auto noPeriodo = [&](const std::string& data) {
    std::string t = periodo;
    for (size_t p; (p = t.find("{d}")) != std::string::npos;) t.replace(p, 3, data);
    return t;
  };
  std::vector<std::string> sql = {
      "SELECT r.id_recepcao_produto \"Recepção\", r.data_recepcao \"Data\", e.razao_social \"Entidade\"",
      "  FROM veska_ven.recepcao_produto r, veska_ven.entidade e",
      " WHERE e.id_entidade = r.id_entidade AND r.codigo_empresa = :codigo_empresa" +
          noPeriodo("r.data_recepcao"),
      "UNION ALL",
      "SELECT l.id_lote_devolucao, b.data_boletim, e.razao_social",
      "  FROM veska_ven.lote_devolucao l, veska_ven.boletim_ocorrencia_dev b, veska_ven.entidade e",
      " WHERE b.id_boletim_ocorrencia_dev = l.id_boletim_ocorrencia_dev AND e.codigo_entidade(+) = "
      "b.codigo_cliente",
      "   AND l.gera_recepcao_fisica = 1 AND b.codigo_empresa = :codigo_empresa" +
          noPeriodo("b.data_boletim"),
      " ORDER BY 2 DESC"};
  db::ParamValues params = {{"codigo_empresa", empresa.isValid()
                                                   ? db::Variant(static_cast<int64_t>(empresa.toLongLong()))
                                                   : db::Variant()}};
  if (inicial && final_) {
    params.push_back({"data_inicial", db::Variant::DateTime(*inicial)});
    params.push_back({"data_final", db::Variant::DateTime(*final_)});
  }
  std::string texto;
  for (const std::string& l : sql) texto += l + "\n";
  auto pesquisa = std::make_unique<TF_PesquisaGlobal5>(this);
  const db::Variant id = pesquisa->Open(texto, 1, 3, 0, pgWordSearch, "", params);
  if (id.IsNull()) return;
  edtRecepcao->SetValue(id.AsFloat());
  edtRecepcaoExit();
}

void TF_RDivergenciaRecepcaoFisica::edtRecepcaoExit() {
  const double id = edtRecepcao->Value();
  if (id == 0) {
    lblRecepcao->setText(QStringLiteral("<Todas>"));
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT e.razao_social FROM veska_ven.recepcao_produto r, veska_ven.entidade e",
      " WHERE r.id_recepcao_produto = :id AND e.id_entidade = r.id_entidade", "UNION ALL",
      "SELECT e.razao_social FROM veska_ven.lote_devolucao l, veska_ven.boletim_ocorrencia_dev b, "
      "veska_ven.entidade e",
      " WHERE l.id_lote_devolucao = :id AND b.id_boletim_ocorrencia_dev = l.id_boletim_ocorrencia_dev",
      "   AND e.codigo_entidade(+) = b.codigo_cliente"});
  q.ParamByName("id").SetAsFloat(id);
  q.Open();
  if (q.IsEmpty()) {
    lblRecepcao->setText(QStringLiteral("<Todas>"));
    forms::MessageDlg("Recepção inválida ou não cadastrada no Sistema!", forms::mtWarning, {forms::mbOK});
    return;
  }
  lblRecepcao->setText(QString::fromStdString(q.Fields(0).AsString()));
}

void TF_RDivergenciaRecepcaoFisica::edtRecepcaoKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_F3) btnRecepcao->click();
}

namespace recepcao {

void RelatorioDivergencia(TF_Recepcao_Produto& lista) {
  if (!lista.MainTable.Active() || lista.MainTable.IsEmpty()) return;
  // Released in every case, also when a step fails.
  auto relatorio = std::make_unique<TF_RDivergenciaRecepcaoFisica>(&lista);
  struct Fecha {
    db::TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{relatorio->Q_Relatorio};
  db::TDataSet& r = lista.MainTable;
  relatorio->AbreEmpresas();
  relatorio->PosicionaEmpresa(r.FieldByName("Código Empresa").AsFloat());
  relatorio->edtRecepcao->SetValue(r.FieldByName("ID_RECEPCAO_PRODUTO").AsFloat());
  relatorio->lblRecepcao->setText(QString::fromStdString(r.FieldByName("Nome Entidade").AsString()));
  db::TQuery& q = relatorio->Q_Relatorio;
  q.Close();
  q.ParamByName("P_CODIGO_EMPRESA").SetValue(r.FieldByName("Código Empresa").Value());
  q.ParamByName("P_ID_RECEPCAO_PRODUTO").SetValue(r.FieldByName("ID_RECEPCAO_PRODUTO").Value());
  q.ParamByName("P_DATA_INICIAL").SetValue(r.FieldByName("Data Recepção").Value());
  q.ParamByName("P_DATA_FINAL").SetValue(r.FieldByName("Data Recepção").Value());
  q.Open();
  relatorio->ppReport1.Device = report::DeviceType::Screen;
  auto preview = std::make_unique<TF_Preview>(&lista);
  preview->Execute(relatorio->ppReport1);
}

}  // namespace recepcao
