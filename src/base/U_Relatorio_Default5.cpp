#include "base/U_Relatorio_Default5.h"

#include "base/U_VESKA.h"
#include "dbcontrols/DBGrid.h"

namespace {

// How far the issue date and page number move when the page turns to landscape.
constexpr double kDeslocamentoPaisagem = 328;

bool Numerico(db::FieldType t) {
  return t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::BCD;
}

}  // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5()
    : report::Report("TF_Relatorio_Default5"),
      QRBand2(AddBand("QRBand2", report::BandKind::PageHeader)),
      QRLabel1(QRBand2.Add<report::Label>("QRLabel1")),
      QRImage1(QRBand2.Add<report::Image>("QRImage1")),
      QRShape2(QRBand2.Add<report::Shape>("QRShape2")),
      QRBand4(AddBand("QRBand4", report::BandKind::PageFooter)),
      QRLabel4(QRBand4.Add<report::Label>("QRLabel4")),
      QRLabel5(QRBand4.Add<report::Label>("QRLabel5")),
      QRSysData1(QRBand4.Add<report::SysData>("QRSysData1")),
      QRLabel6(QRBand4.Add<report::Label>("QRLabel6")),
      QRSysData2(QRBand4.Add<report::SysData>("QRSysData2")),
      ShapeRodape(QRBand4.Add<report::Shape>("ShapeRodape")) {
  Title = "Visualização";
  PrintIfEmpty = true;
  PrintFirstPageHeader = true;
  PrintLastPageFooter = true;

  QRBand2.Height = 60;
  QRImage1.SetBounds(0, 2, 110, 48);
  QRImage1.Stretch = true;
  QRLabel1.Caption = "Título do Relatório";
  QRLabel1.Font.Size = 14;
  QRLabel1.Font.Bold = true;
  QRLabel1.Alignment = report::Align::Right;
  QRLabel1.SetBounds(120, 12, PrintableWidth() - 120, 24);
  QRShape2.Kind = report::ShapeKind::HorizontalLine;
  QRShape2.SetBounds(0, 52, PrintableWidth(), 4);

  QRBand4.Height = 26;
  ShapeRodape.Kind = report::ShapeKind::HorizontalLine;
  ShapeRodape.SetBounds(0, 0, PrintableWidth(), 4);
  QRLabel4.Caption = "Kolbrite - Sistema de Gestão";
  QRLabel4.SetBounds(0, 7, 300, 14);
  QRLabel5.Caption = "Emissão:";
  QRLabel5.SetBounds(424, 7, 50, 14);
  QRSysData1.Data = report::SysDataKind::DateTime;
  QRSysData1.SetBounds(476, 7, 130, 14);
  QRLabel6.Caption = "Página:";
  QRLabel6.SetBounds(620, 7, 46, 14);
  QRSysData2.Data = report::SysDataKind::PageNumber;
  QRSysData2.SetBounds(668, 7, 50, 14);
  for (report::TextItem* t :
       {static_cast<report::TextItem*>(&QRLabel4), static_cast<report::TextItem*>(&QRLabel5),
        static_cast<report::TextItem*>(&QRSysData1), static_cast<report::TextItem*>(&QRLabel6),
        static_cast<report::TextItem*>(&QRSysData2)})
    t->Font.Size = 8;

  BeforePrint = [this](report::Report&) {
    // The title keeps to the band's right edge, the lines span the band, in either orientation.
    QRLabel1.Width = PrintableWidth() - QRLabel1.Left;
    QRShape2.Width = ShapeRodape.Width = PrintableWidth();
    CarregaLogotipo();
  };
  QRBand2.BeforePrint = [this](report::Band&, bool&) { CarregaLogotipo(); };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::CarregaLogotipo() {
  if (!QRImage1.Enabled || QRImage1.Tag != 0) return;
  QRImage1.Tag = 1;
  try {
    QRImage1.Picture = LogotipoEmpresa();
  } catch (const std::exception&) {
    // A missing logo leaves the image empty.
  }
}

void TF_Relatorio_Default5::SetDataSet(db::TDataSet* dataSet) {
  source_ = dataSet ? std::make_unique<report::DataSetSource>(*dataSet) : nullptr;
  Source = source_.get();
}

TF_Listagem5::TF_Listagem5()
    : ColumnHeaderBand1(AddBand("ColumnHeaderBand1", report::BandKind::ColumnHeader)),
      DetailBand1(AddBand("DetailBand1", report::BandKind::Detail)) {
  Name = "TF_Listagem5";
  QRShape2.Enabled = false;
  ShapeRodape.Enabled = false;
  ColumnHeaderBand1.Height = 18;
  ColumnHeaderBand1.Color = QColor(192, 192, 192);
  DetailBand1.Height = 17;
  DetailBand1.Color = Qt::white;
}

void TF_Listagem5::CriaRelatorio(dbc::TDBGrid& Grid, TipoGrade tipo) {
  std::vector<Coluna> colunas;
  db::TDataSet* dataSet = Grid.DataSet();
  for (const dbc::TColumn& c : Grid.Columns()) {
    Coluna col;
    col.Campo = c.FieldName;
    const db::TField* field = dataSet ? dataSet->FindField(c.FieldName) : nullptr;
    col.Titulo = !c.Title.empty() ? c.Title : field ? field->DisplayLabel() : c.FieldName;
    col.Largura = c.Width > 0 ? c.Width : Grid.columnWidth(c.Index) > 0 ? Grid.columnWidth(c.Index) : 64;
    col.Visivel = c.Visible;
    colunas.push_back(col);
  }
  CriaRelatorio(dataSet, colunas, tipo != TipoGrade::Grade, tipo == TipoGrade::VisaoBandas);
}

void TF_Listagem5::CriaRelatorio(db::TDataSet* dataSet, const std::vector<Coluna>& colunas,
                                 bool textoADireita, bool somenteVisiveis) {
  SetDataSet(dataSet);
  if (!dataSet) return;
  int n = 0;
  for (const Coluna& c : colunas) {
    if (somenteVisiveis && !c.Visivel) continue;
    ++n;
    const double left = ColumnHeaderBand1.Items().empty() ? 1 : ColumnHeaderBand1.RightmostEdge() + 10;
    auto& label = ColumnHeaderBand1.Add<report::Label>("QRLabelTitulo" + std::to_string(n));
    label.Caption = c.Titulo;
    label.SetBounds(left, 1, c.Largura, 16);
    label.Font.Bold = true;
    label.Transparent = true;
    auto& text = DetailBand1.Add<report::DataText>("QRDBText" + std::to_string(n));
    text.Field = c.Campo;
    text.SetBounds(left, 0, c.Largura, 16);

    const db::TField* field = dataSet->FindField(c.Campo);
    const db::FieldType type = field ? field->DataType() : db::FieldType::Unknown;
    const bool direita =
        Numerico(type) ||
        (textoADireita && (type == db::FieldType::String || type == db::FieldType::FixedChar ||
                           type == db::FieldType::DateTime || type == db::FieldType::Date));
    label.Alignment = text.Alignment = direita ? report::Align::Right : report::Align::Left;

    if (text.Right() > PrintableWidth() && Orientation == QPageLayout::Portrait) {
      Orientation = QPageLayout::Landscape;
      for (report::Item* item :
           {static_cast<report::Item*>(&QRLabel5), static_cast<report::Item*>(&QRSysData1),
            static_cast<report::Item*>(&QRLabel6), static_cast<report::Item*>(&QRSysData2)})
        item->Left += kDeslocamentoPaisagem;
    }
    if (text.Right() > PrintableWidth()) {
      ColumnHeaderBand1.Remove(label);
      DetailBand1.Remove(text);
    }
  }
}
