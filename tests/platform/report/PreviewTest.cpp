// The viewer and the engine's preview window, rendered offscreen to a PNG in the build folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>

#include "report/PreviewWidget.h"
#include "report/Report.h"
#include "support/TestPaths.h"

using namespace report;

namespace {

struct Listing {
  MemorySource rows{
      {{"CODIGO", FieldKind::Integer}, {"DESCRICAO", FieldKind::Text}, {"PESO", FieldKind::Float}}};
  Report report{"Listagem"};
  Listing() {
    for (int i = 1; i <= 150; ++i) rows.AddRow({i, "Produto " + std::to_string(i), i * 1.125});
    report.Title = "Listagem de Produtos";
    report.Source = &rows;
    Band& header = report.AddBand("QRBand2", BandKind::PageHeader);
    auto& title = header.Add<Label>("QRLabel1");
    title.Caption = "Listagem de Produtos";
    title.Font.Size = 14;
    title.Font.Bold = true;
    title.SetBounds(0, 5, report.PrintableWidth(), 25);
    title.Alignment = Align::Right;
    Band& columns = report.AddBand("ColumnHeaderBand1", BandKind::ColumnHeader);
    columns.Height = 18;
    columns.Color = QColor(192, 192, 192);
    const char* titles[] = {"Código", "Descrição", "Peso"};
    const char* fields[] = {"CODIGO", "DESCRICAO", "PESO"};
    Band& detail = report.AddBand("DetailBand1", BandKind::Detail);
    detail.Height = 17;
    for (int i = 0; i < 3; ++i) {
      auto& l = columns.Add<Label>(std::string("L") + fields[i]);
      l.Caption = titles[i];
      l.Font.Bold = true;
      l.SetBounds(1 + i * 160, 1, 150, 16);
      auto& d = detail.Add<DataText>(std::string("D") + fields[i]);
      d.Field = fields[i];
      d.SetBounds(1 + i * 160, 0, 150, 16);
      if (i != 1) l.Alignment = d.Alignment = Align::Right;
    }
    report.Get<DataText>("DPESO").DisplayFormat = "#,0.000";
    Band& footer = report.AddBand("QRBand4", BandKind::PageFooter);
    footer.Height = 20;
    auto& page = footer.Add<SysData>("QRSysData2");
    page.Data = SysDataKind::PageNumber;
    page.Text = "Página: ";
    page.Left = 600;
  }
};

}  // namespace

TEST(PreviewTest, WindowShowsPagesNavigatesAndRendersToPng) {
  Listing l;
  int shown = 0;
  Report::SetPreviewHook([&](QWidget& w) {
    ++shown;
    auto& window = dynamic_cast<PreviewWindow&>(w);
    PreviewWidget& viewer = window.Viewer();
    window.resize(900, 1000);
    window.show();
    ASSERT_EQ(viewer.PageCount(), 3);
    EXPECT_EQ(viewer.CurrentPage(), 1);
    EXPECT_EQ(window.findChild<QLabel*>("Status")->text(), "Página 1 de 3");
    std::vector<int> changes;
    QObject::connect(&viewer, &PreviewWidget::PageChanged, [&](int p) { changes.push_back(p); });
    window.findChild<QAction*>("Last")->trigger();
    window.findChild<QAction*>("Next")->trigger();  // stays on the last page
    window.findChild<QAction*>("Prior")->trigger();
    window.findChild<QAction*>("First")->trigger();
    EXPECT_EQ(changes, (std::vector<int>{3, 2, 1}));
    viewer.GotoPage(99);
    EXPECT_EQ(viewer.CurrentPage(), 3);
    viewer.GotoPage(1);

    viewer.SetZoom(ZoomMode::PageWidth);
    EXPECT_NEAR(viewer.Scale() * 794, viewer.viewport()->width() - 2 * viewer.DeadSpace, 2);
    viewer.ScrollToBottom();
    EXPECT_TRUE(viewer.AtBottom());
    viewer.ScrollSteps(0, -1);
    EXPECT_FALSE(viewer.AtBottom());
    viewer.ScrollToTop();
    EXPECT_TRUE(viewer.AtTop());
    viewer.SetZoom(ZoomMode::WholePage);
    EXPECT_LE(viewer.Scale() * 1123, viewer.viewport()->height());

    const QString png = QString(KB_BINARY_DIR) + "/report_preview.png";
    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(png));
    // The page is drawn: white paper with dark text somewhere on it.
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);

    QTemporaryDir dir;
    window.SavePdf(dir.path() + "/copia");
    EXPECT_TRUE(QFile::exists(dir.path() + "/copia.pdf"));
  });
  l.report.Preview();
  Report::SetPreviewHook(nullptr);
  EXPECT_EQ(shown, 1);
  // The preview's pages were its own.
  EXPECT_FALSE(l.report.Prepared());
}

TEST(PreviewTest, PrintToTheScreenDeviceOpensThePreview) {
  Listing l;
  int shown = 0;
  Report::SetPreviewHook([&](QWidget&) { ++shown; });
  l.report.Device = DeviceType::Screen;
  l.report.Print();
  Report::SetPreviewHook(nullptr);
  EXPECT_EQ(shown, 1);

  // To a file: the PDF device writes it and reports the print.
  QTemporaryDir dir;
  int printed = 0;
  l.report.AfterPrint = [&](Report&) { ++printed; };
  l.report.Device = DeviceType::PdfFile;
  l.report.FileName = (dir.path() + "/l.pdf").toStdString();
  l.report.Print();
  EXPECT_TRUE(QFile::exists(dir.path() + "/l.pdf"));
  EXPECT_EQ(printed, 1);
}
