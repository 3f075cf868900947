// A 2,000-row listing of 6 columns: preparing every page, and writing them to PDF; wrapping one
// long word. Target: preparing under 0.5 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "Ratios.h"
#include "report/Report.h"

using namespace report;

namespace {

struct Listing {
  MemorySource rows{{{"CODIGO", FieldKind::Integer},
                     {"DESCRICAO", FieldKind::Text},
                     {"DATA", FieldKind::DateTime},
                     {"QTDE", FieldKind::Integer},
                     {"PESO", FieldKind::Float},
                     {"OBS", FieldKind::Text}}};
  Report report{"Listagem"};

  Listing() {
    for (int i = 1; i <= 2000; ++i)
      rows.AddRow({i, "Produto número " + std::to_string(i), 46000.0 + i % 300, i % 17, i * 1.375,
                   i % 3 ? "Caixa conferida" : ""});
    report.Source = &rows;
    Band& header = report.AddBand("QRBand2", BandKind::PageHeader);
    auto& title = header.Add<Label>("QRLabel1");
    title.Caption = "Listagem de Produtos";
    title.Font.Size = 14;
    title.SetBounds(0, 5, report.PrintableWidth(), 25);
    title.Alignment = Align::Right;
    Band& columns = report.AddBand("ColumnHeaderBand1", BandKind::ColumnHeader);
    columns.Height = 18;
    columns.Color = QColor(192, 192, 192);
    Band& detail = report.AddBand("DetailBand1", BandKind::Detail);
    detail.Height = 17;
    const char* fields[] = {"CODIGO", "DESCRICAO", "DATA", "QTDE", "PESO", "OBS"};
    const double widths[] = {60, 200, 80, 60, 90, 180};
    double left = 1;
    for (int i = 0; i < 6; ++i) {
      auto& l = columns.Add<Label>(std::string("L") + fields[i]);
      l.Caption = fields[i];
      l.Font.Bold = true;
      l.SetBounds(left, 1, widths[i], 16);
      auto& d = detail.Add<DataText>(std::string("D") + fields[i]);
      d.Field = fields[i];
      d.SetBounds(left, 0, widths[i], 16);
      left += widths[i] + 10;
    }
    report.Get<DataText>("DPESO").DisplayFormat = "#,0.000";
    report.Get<DataText>("DDATA").DisplayFormat = "dd/mm/yyyy";
    Band& footer = report.AddBand("QRBand4", BandKind::PageFooter);
    footer.Height = 20;
    auto& page = footer.Add<SysData>("QRSysData2");
    page.Data = SysDataKind::PageNumber;
    page.Text = "Página: ";
    page.Left = 600;
  }
};

void BM_PrepareListing(benchmark::State& state) {
  Listing l;
  int pages = 0;
  for (auto _ : kbbench::Loop(state)) {
    l.report.Prepare();
    pages += l.report.PageCount();
  }
  state.counters["pages"] = l.report.PageCount();
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareListing)->Unit(benchmark::kMillisecond);

void BM_ListingPdf(benchmark::State& state) {
  Listing l;
  QTemporaryDir dir;
  l.report.Prepare();
  for (auto _ : kbbench::Loop(state)) l.report.ExportPdf((dir.path() + "/listagem.pdf").toStdString());
  state.counters["pages"] = l.report.PageCount();
}
BENCHMARK(BM_ListingPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// One word of 4,000 characters without a blank in a 120-pixel memo: broken in one pass.
void BM_WrapLongWord(benchmark::State& state) {
  const Font font;
  const QString word(static_cast<int>(state.range(0)), QChar('W'));
  size_t lines = 0;
  for (auto _ : kbbench::Loop(state)) lines = WrapText(font, word, 120).size();
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WrapLongWord)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return kbbench::RunWithRatios(argc, argv,
                                {{"listing of 2,000 rows prepared", "BM_PrepareListing", "", 500}});
}
