#include "base/U_ProcessarContabilizacaoInconsistencia.h"

#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "forms/Guard.h"
#include "forms/core/SysUtils.h"

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
  SetCaption("Inconsistências Contábeis");
  resize(780, 420);
  B_Imprime = base::AddToolButton(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
  Q_Inconsistencia.DatabaseName = "Data_Base";
  Q_Inconsistencia.SQL.Assign({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                               "  from veska_fis.inconsistencia_contabilizacao i", "order by i.data,",
                               "         i.especie"});
  DS_Inconsistencia = new dbc::TDataSource(this, "DS_Inconsistencia");
  DS_Inconsistencia->SetDataSet(&Q_Inconsistencia);
  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->ReadOnly = true;
  DBGrid1->SetDataSource(DS_Inconsistencia);
  DBGrid1->AddColumn("CODIGO_EMPRESA", "Empresa", 60);
  DBGrid1->AddColumn("DATA", "Data", 80);
  DBGrid1->AddColumn("CHAVE", "Chave", 100);
  DBGrid1->AddColumn("ESPECIE", "Espécie", 80);
  DBGrid1->AddColumn("DOCUMENTO", "Documento", 100);
  DBGrid1->AddColumn("DESCRICAO", "Descrição", 320);
  DBGrid1->Column(0).Footer = dbc::FooterKind::Count;
  DBGrid1->Column(0).FooterFormat = "Total:,0";
  DBGrid1->ShowFooter = true;
  DBGrid1->ColumnsChanged();
  ClientLayout->addWidget(DBGrid1);
  forms::Connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
  BuildReport();
  FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
  DS_Inconsistencia->SetDataSet(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::BuildReport() {
  source_ = std::make_unique<report::DataSetSource>(Q_Inconsistencia);
  Relatorio.Source = source_.get();
  Relatorio.Title = "Relação Inconsistências Contabilização";
  auto label = [](report::Band& band, const char* name, const std::string& caption, double left, double top,
                  double width, bool bold = false) -> report::Label& {
    auto& l = band.Add<report::Label>(name);
    l.Caption = caption;
    l.SetBounds(left, top, width, 17);
    l.Font.Bold = bold;
    return l;
  };
  report::Band& title = Relatorio.AddBand("ppTitleBand1", report::BandKind::Title);
  title.Height = 70;
  auto& titulo = label(title, "ppLabel1", "Relação Inconsistências Contabilização", 0, 0, 700, true);
  titulo.Font.Size = 14;
  titulo.Height = 24;
  label(title, "ppLabel2", "Empresa:", 0, 30, 60, true);
  label(title, "pplbEmpresa", "", 62, 30, 600);
  label(title, "ppLabel3", "Período:", 0, 48, 60, true);
  label(title, "pplbPeriodo", "", 62, 48, 300);
  report::Band& header = Relatorio.AddBand("ppHeaderBand1", report::BandKind::ColumnHeader);
  header.Height = 20;
  struct Col {
    const char* title;
    const char* field;
    double left, width;
  };
  const Col cols[] = {{"Empresa", "CODIGO_EMPRESA", 0, 50},
                      {"Espécie", "ESPECIE", 52, 70},
                      {"Data", "DATA", 124, 70},
                      {"Chave", "CHAVE", 196, 90},
                      {"Documento", "DOCUMENTO", 288, 90},
                      {"Descrição", "DESCRICAO_ERRO", 380, 330}};
  report::Band& detail = Relatorio.AddBand("ppDetailBand1", report::BandKind::Detail);
  detail.Height = 18;
  int n = 0;
  for (const Col& c : cols) {
    ++n;
    auto& t = label(header, ("ppTitulo" + std::to_string(n)).c_str(), c.title, c.left, 0, c.width, true);
    t.Frame.bottom = true;
    auto& d = detail.Add<report::DataText>(std::string("ppDB") + c.field);
    d.Field = c.field;
    d.SetBounds(c.left, 0, c.width, 17);
    if (std::string(c.field) == "DESCRICAO_ERRO") {
      d.WordWrap = true;
      d.Stretch = true;
    }
  }
  report::Band& footer = Relatorio.AddBand("ppFooterBand1", report::BandKind::PageFooter);
  footer.Height = 22;
  auto& sistema = label(footer, "ppLabelSistema", "Kolbrite ERP", 0, 4, 200);
  sistema.Frame.top = true;
  auto& emissao = footer.Add<report::SysData>("ppSystemVariable1");
  emissao.Data = report::SysDataKind::DateTime;
  emissao.Text = "Emissão: ";
  emissao.SetBounds(300, 4, 220, 17);
  auto& pagina = footer.Add<report::SysData>("ppSystemVariable2");
  pagina.Data = report::SysDataKind::PageNumber;
  pagina.Text = "Pag.: ";
  pagina.SetBounds(600, 4, 100, 17);
  Relatorio.BeforePrint = [this](report::Report&) { RelatorioBeforePrint(); };
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
  sEmpresaContabil = NomeEmpresa(EmpresaAtual());
  sPeriodoContabil = forms::DateToStr(DataHoraServidor()) + " a " + forms::DateToStr(DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
  Relatorio.Device = report::DeviceType::Printer;
  Relatorio.ClearPages();
  Relatorio.Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
  Relatorio.Get<report::Label>("pplbEmpresa").Caption = sEmpresaContabil;
  Relatorio.Get<report::Label>("pplbPeriodo").Caption = sPeriodoContabil;
}
