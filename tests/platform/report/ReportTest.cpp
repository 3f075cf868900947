// The banded report engine: pages, groups and sums, page numbers, bands moved to the next page,
// stretching memos, side-by-side rows, PDF and page images.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "forms/core/SysUtils.h"
#include "report/Report.h"

using namespace report;

namespace {

const Command* FindText(const PreparedPage& page, const std::string& text) {
  for (const Command& c : page.commands)
    if (c.kind == Command::Kind::Text && c.text.toStdString() == text) return &c;
  return nullptr;
}

int PageOf(const Report& r, const std::string& text) {
  for (int p = 1; p <= r.PageCount(); ++p)
    if (FindText(r.Page(p), text)) return p;
  return 0;
}

// Products in two groups, with quantities.
MemorySource Products() {
  MemorySource s({{"GRUPO", FieldKind::Text}, {"PRODUTO", FieldKind::Text}, {"QTDE", FieldKind::Float}});
  s.AddRow({"A", "Alcatra", 1.5});
  s.AddRow({"A", "Acém", 2.0});
  s.AddRow({"A", "Fraldinha", MemorySource::Value()});
  s.AddRow({"B", "Picanha", 4.25});
  s.AddRow({"B", "Maminha", 0.25});
  return s;
}

struct ListingFixture : ::testing::Test {
  void SetUp() override {
    forms::SetClock([] { return forms::EncodeDate(2026, 3, 14) + forms::EncodeTime(8, 5, 0, 0); });
  }
  void TearDown() override { forms::SetClock(nullptr); }
};

}  // namespace

TEST_F(ListingFixture, GroupsPrintHeadersFootersAndSumsInRowOrder) {
  MemorySource rows = Products();
  Report r("R");
  r.Source = &rows;
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  detail.Height = 20;
  detail.Add<DataText>("Produto").Field = "PRODUTO";
  auto& qtde = detail.Add<DataText>("Qtde");
  qtde.Field = "QTDE";
  qtde.DisplayFormat = "#,0.00";
  qtde.Left = 200;
  Group& g = r.AddGroup("Grupo", "GRUPO");
  g.Header.Enabled = g.Footer.Enabled = true;
  g.Header.Height = g.Footer.Height = 20;
  auto& header = g.Header.Add<DataText>("GrupoNome");
  header.Field = "GRUPO";
  // The footer shows the group's last row and the group's sum.
  g.Footer.Add<DataText>("Ultimo").Field = "PRODUTO";
  auto& sum = g.Footer.Add<Sum>("SomaGrupo");
  sum.Field = "QTDE";
  sum.DisplayFormat = "#,0.00";
  sum.Left = 200;
  std::vector<std::string> seenInFooter;
  g.Footer.BeforePrint = [&](Band&, bool&) { seenInFooter.push_back(rows.Text(1)); };
  Band& summary = r.AddBand("Summary", BandKind::Summary);
  auto& total = summary.Add<Sum>("Total");
  total.Field = "QTDE";
  total.DisplayFormat = "#,0.00";
  auto& count = summary.Add<Sum>("Linhas");
  count.Kind = SumKind::Count;
  count.DisplayFormat = "0";
  count.Left = 100;

  r.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(r.Page(1).Texts(), (std::vector<std::string>{"A", "Alcatra", "1,50", "Acém", "2,00", "Fraldinha",
                                                         "Fraldinha", "3,50", "B", "Picanha", "4,25",
                                                         "Maminha", "0,25", "Maminha", "4,50", "8,00", "5"}));
  EXPECT_EQ(seenInFooter, (std::vector<std::string>{"Fraldinha", "Maminha"}));

  // Preparing again starts the sums over.
  r.Prepare();
  EXPECT_TRUE(FindText(r.Page(1), "8,00"));
  EXPECT_FALSE(FindText(r.Page(1), "16,00"));
}

TEST_F(ListingFixture, PageHeadersFootersNumbersAndDate) {
  MemorySource rows({{"N", FieldKind::Integer}});
  for (int i = 1; i <= 120; ++i) rows.AddRow({i});
  Report r("R");
  r.Title = "Listagem Teste";
  r.Source = &rows;
  Band& header = r.AddBand("Header", BandKind::PageHeader);
  header.Add<SysData>("Titulo").Data = SysDataKind::ReportTitle;
  Band& columns = r.AddBand("Columns", BandKind::ColumnHeader);
  columns.Height = 20;
  columns.Add<Label>("Col").Caption = "Número";
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  detail.Height = 20;
  detail.Add<DataText>("N").Field = "N";
  Band& footer = r.AddBand("Footer", BandKind::PageFooter);
  footer.Height = 30;
  auto& date = footer.Add<SysData>("Emissao");
  date.Data = SysDataKind::DateTime;
  date.Text = "Emissão: ";
  auto& page = footer.Add<SysData>("Pagina");
  page.Data = SysDataKind::PageNumber;
  page.Text = "Página: ";
  page.Left = 300;
  auto& pages = footer.Add<SysData>("Paginas");
  pages.Data = SysDataKind::PageCount;
  pages.Text = "de ";
  pages.Left = 400;

  r.Prepare();
  // 297 mm less 20 mm of margins, 40 of header, 20 of column titles and 30 of footer: 47 rows.
  ASSERT_EQ(r.PageCount(), 3);
  for (int p = 1; p <= 3; ++p) {
    const PreparedPage& pg = r.Page(p);
    EXPECT_TRUE(FindText(pg, "Listagem Teste")) << p;
    EXPECT_TRUE(FindText(pg, "Número")) << p;
    EXPECT_TRUE(FindText(pg, "Página: " + std::to_string(p))) << p;
    EXPECT_TRUE(FindText(pg, "de 3")) << p;
    EXPECT_TRUE(FindText(pg, "Emissão: 14/03/2026 08:05:00")) << p;
    // The footer sits at the bottom margin.
    const Command* f = FindText(pg, "Página: " + std::to_string(p));
    EXPECT_NEAR(f->rect.top(), r.PageHeight() - 10 * 96 / 25.4 - 30, 0.01);
  }
  EXPECT_EQ(PageOf(r, "47"), 1);
  EXPECT_EQ(PageOf(r, "48"), 2);
  EXPECT_EQ(PageOf(r, "120"), 3);
  // The rows continue below the column titles.
  EXPECT_NEAR(FindText(r.Page(2), "48")->rect.top(), FindText(r.Page(2), "Número")->rect.top() + 20, 0.01);
}

TEST_F(ListingFixture, BandThatDoesNotFitMovesToTheNextPage) {
  // The bank slip's four bands: 1,271 pixels on a page with 1,104 printable.
  Report r("Boleto");
  r.TopMargin = 5;
  r.BottomMargin = 0;
  Band& entrega = r.AddBand("QRBandComprovanteEntrega", BandKind::Title);
  entrega.Height = 187;
  entrega.Add<Label>("Entrega").Caption = "Comprovante de Entrega";
  Band& recibo = r.AddBand("QRSubDetail1", BandKind::SubDetail);
  recibo.Height = 367;
  recibo.Add<Label>("Recibo").Caption = "Recibo do Pagador";
  Band& registro = r.AddBand("QRFichaRegistro", BandKind::SubDetail);
  registro.Height = 339;
  registro.Add<Label>("Registro").Caption = "Ficha de Registro";
  Band& ficha = r.AddBand("bandDetalhe", BandKind::Summary);
  ficha.Height = 378;
  auto& ficha_label = ficha.Add<Label>("Ficha");
  ficha_label.Caption = "Ficha de Compensação";
  ficha_label.Top = 10;

  r.Prepare();
  ASSERT_EQ(r.PageCount(), 2);
  EXPECT_EQ(PageOf(r, "Ficha de Registro"), 1);
  const Command* moved = FindText(r.Page(2), "Ficha de Compensação");
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->rect.top(), 5 * 96 / 25.4 + 10, 0.01);

  // Without the registration slip everything fits one page, the compensation slip right below.
  registro.Enabled = false;
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_NEAR(FindText(r.Page(1), "Ficha de Compensação")->rect.top(), 5 * 96 / 25.4 + 187 + 367 + 10, 0.01);

  // A band switched off by its hook takes no space.
  registro.Enabled = true;
  registro.BeforePrint = [](Band&, bool& print) { print = false; };
  r.Prepare();
  EXPECT_EQ(r.PageCount(), 1);
  EXPECT_FALSE(FindText(r.Page(1), "Ficha de Registro"));
}

TEST_F(ListingFixture, StretchingMemoGrowsItsBandAndBreaksLines) {
  MemorySource rows({{"TEXTO", FieldKind::Text}});
  rows.AddRow({"primeira linha bem comprida que não cabe na largura do campo de texto estreito"});
  rows.AddRow({"curta"});
  Report r("R");
  r.Source = &rows;
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  detail.Height = 20;
  auto& text = detail.Add<DataText>("Texto");
  text.Field = "TEXTO";
  text.Width = 120;
  text.WordWrap = text.Stretch = true;
  r.Prepare();
  const PreparedPage& page = r.Page(1);
  std::vector<const Command*> lines;
  for (const Command& c : page.commands)
    if (c.kind == Command::Kind::Text) lines.push_back(&c);
  ASSERT_GT(lines.size(), 3u);
  for (const Command* c : lines) EXPECT_LE(TextWidth(Font(), c->text), 120.01) << c->text.toStdString();
  const Command* last = lines.back();
  EXPECT_EQ(last->text.toStdString(), "curta");
  // The second row starts below every line of the first.
  const Command* beforeLast = lines[lines.size() - 2];
  EXPECT_GE(last->rect.top(), beforeLast->rect.bottom() - 0.01);

  // Without stretch the lines beyond the item's height are cut.
  text.Stretch = false;
  text.Height = 17;
  r.Prepare();
  EXPECT_EQ(r.Page(1).Texts().size(), 2u);
}

TEST_F(ListingFixture, SubReportListsItsRowsSideBySideAfterItsBand) {
  MemorySource products({{"PRODUTO", FieldKind::Text}});
  products.AddRow({"Alcatra"});
  products.AddRow({"Picanha"});
  MemorySource boxes({{"PESO", FieldKind::Float}});
  Report r("R");
  r.Source = &products;
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  detail.Height = 20;
  detail.Add<DataText>("Produto").Field = "PRODUTO";
  SubReport& sub = detail.AddSubReport("Caixas");
  sub.Source = &boxes;
  sub.Detail.Columns = 4;
  sub.Detail.Height = 15;
  auto& peso = sub.Detail.Add<DataText>("Peso");
  peso.Field = "PESO";
  peso.DisplayFormat = "#,0.000";
  sub.Footer.Enabled = true;
  sub.Footer.Height = 15;
  auto& total = sub.Footer.Add<Sum>("TotalCaixas");
  total.Field = "PESO";
  total.DisplayFormat = "#,0.000";
  // The product's band fills the boxes for its own product.
  detail.BeforePrint = [&](Band&, bool&) {
    boxes = MemorySource({{"PESO", FieldKind::Float}});
    const int n = products.Text(0) == "Alcatra" ? 6 : 1;
    for (int i = 1; i <= n; ++i) boxes.AddRow({i * 1.0});
  };
  r.Prepare();
  const PreparedPage& page = r.Page(1);
  EXPECT_EQ(page.Texts(), (std::vector<std::string>{"Alcatra", "1,000", "2,000", "3,000", "4,000", "5,000",
                                                    "6,000", "21,000", "Picanha", "1,000", "1,000"}));
  const double width = r.PrintableWidth() / 4;
  const Command* one = FindText(page, "2,000");
  EXPECT_NEAR(one->rect.left() - FindText(page, "Alcatra")->rect.left(), width, 0.01);
  // Four boxes to a line: the fifth starts the second line; the total comes after the last line.
  const Command* fifth = FindText(page, "5,000");
  EXPECT_NEAR(fifth->rect.top(), one->rect.top() + 15, 0.01);
  EXPECT_NEAR(FindText(page, "21,000")->rect.top(), fifth->rect.top() + 15, 0.01);
  EXPECT_NEAR(FindText(page, "Picanha")->rect.top(), fifth->rect.top() + 30, 0.01);
}

TEST_F(ListingFixture, EmptySourceAndMissingField) {
  MemorySource rows({{"N", FieldKind::Integer}});
  Report r("R");
  r.Source = &rows;
  r.AddBand("Title", BandKind::Title).Add<Label>("T").Caption = "Título";
  r.AddBand("Detail", BandKind::Detail).Add<DataText>("N").Field = "N";
  r.AddBand("Summary", BandKind::Summary).Add<Label>("S").Caption = "Fim";
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(r.Page(1).Texts(), (std::vector<std::string>{"Título", "Fim"}));
  r.PrintIfEmpty = false;
  r.Prepare();
  EXPECT_EQ(r.PageCount(), 0);

  rows.AddRow({1});
  r.Get<DataText>("N").Field = "NAO_EXISTE";
  try {
    r.Prepare();
    FAIL() << "no error";
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(), "N: Field 'NAO_EXISTE' not found");
  }
  EXPECT_THROW(r.Get<Label>("N"), forms::Exception);
}

TEST_F(ListingFixture, PdfTextIsReadableAndImagesHaveThePageSize) {
  MemorySource rows = Products();
  Report r("R");
  r.Title = "Relatório de Produtos";
  r.Source = &rows;
  Band& header = r.AddBand("Header", BandKind::PageHeader);
  auto& title = header.Add<Label>("QRLabel1");
  title.Caption = "Relatório de Produtos";
  title.Font.Size = 14;
  title.Width = 300;
  auto& line = header.Add<Shape>("QRShape2");
  line.Kind = ShapeKind::HorizontalLine;
  line.SetBounds(0, 30, r.PrintableWidth(), 2);
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  detail.Height = 18;
  detail.Add<DataText>("Produto").Field = "PRODUTO";
  auto& q = detail.Add<DataText>("Qtde");
  q.Field = "QTDE";
  q.DisplayFormat = "#,0.000";
  q.Alignment = Align::Right;
  q.Left = 200;
  r.AddBand("Footer", BandKind::PageFooter).Add<SysData>("Pag").Data = SysDataKind::PageNumber;

  QTemporaryDir dir;
  const std::string pdf = (dir.path() + "/produtos.pdf").toStdString();
  r.ExportPdf(pdf);
  EXPECT_FALSE(r.Prepared());  // the export's own pages are not kept
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Relatório de Produtos")) << text.toStdString();
  EXPECT_TRUE(text.contains("Acém")) << text.toStdString();
  EXPECT_TRUE(text.contains("4,250")) << text.toStdString();

  // An unwritable path is an error, not a silent success.
  EXPECT_THROW(r.ExportPdf((dir.path() + "/nao/existe/x.pdf").toStdString()), forms::Exception);

  r.Prepare();
  const QImage page = r.PageImage(1);
  EXPECT_EQ(page.width(), 794);
  EXPECT_EQ(page.height(), 1123);
  EXPECT_EQ(r.PageImage(1, 192, true).format(), QImage::Format_Mono);
  EXPECT_EQ(r.PageImage(1, 192).width(), 1587);
  // Something is drawn where the title is and nothing in the right margin.
  const int top = static_cast<int>(10 * 96 / 25.4);
  bool inked = false;
  for (int x = top; x < top + 200 && !inked; ++x)
    for (int y = top; y < top + 20 && !inked; ++y) inked = qGray(page.pixel(x, y)) < 128;
  EXPECT_TRUE(inked);
  for (int y = 0; y < 1123; y += 7) ASSERT_EQ(page.pixel(790, y), qRgb(255, 255, 255));
}

TEST_F(ListingFixture, LandscapePagesAndLiberationFonts) {
  Report r("R");
  r.Orientation = QPageLayout::Landscape;
  EXPECT_NEAR(r.PageWidth(), 297 * 96 / 25.4, 0.01);
  EXPECT_NEAR(r.PrintableWidth() - 328, 210 * 96 / 25.4 - 20 * 96 / 25.4, 1.0);
  EXPECT_EQ(FontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(FontFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(FontFamily("Times New Roman"), "Liberation Serif");
  // Arial is measured with the metric-compatible face, not with the fallback face.
  Font liberation, dejavu;
  liberation.Name = "Liberation Sans";
  dejavu.Name = "DejaVu Sans";
  const QString text = "Relatório de Conferência";
  EXPECT_DOUBLE_EQ(TextWidth(Font(), text), TextWidth(liberation, text));
  EXPECT_GT(std::abs(TextWidth(dejavu, text) - TextWidth(liberation, text)), 5);
  r.AddBand("Title", BandKind::Title).Add<Label>("T").Caption = "x";
  r.Prepare();
  EXPECT_TRUE(r.Page(1).landscape);
  EXPECT_EQ(r.PageImage(1).width(), 1123);
}

// A word without blanks wider than the line is broken into pieces that each fill the line as far
// as they fit, with nothing lost; the words around it keep to lines of their own.
TEST(WrapText, LongWordIsBrokenIntoFullPieces) {
  const Font font;
  const QString word(4000, QChar('W'));
  const struct {
    QString text;
    QString before, after;  // the word on the first line; the word after the last piece
  } cases[] = {{word, "", ""}, {"antes " + word + " fim", "antes", " fim"}};
  for (const auto& c : cases) {
    std::vector<QString> lines = WrapText(font, c.text, 120);
    if (!c.before.isEmpty()) {
      ASSERT_EQ(lines.front(), c.before);
      lines.erase(lines.begin());
      // The word's last piece leaves room for the next word on its line.
      ASSERT_TRUE(lines.back().endsWith(c.after)) << lines.back().toStdString();
      lines.back().chop(c.after.size());
    }
    ASSERT_GT(lines.size(), 2u);
    QString joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      EXPECT_LE(TextWidth(font, lines[i]), 120.01) << i;
      // Every piece but the last is full: one more character would not fit.
      if (i + 1 < lines.size()) {
        EXPECT_GT(TextWidth(font, lines[i] + "W"), 120) << i;
      }
    }
    EXPECT_EQ(joined, word);
  }
  // A line narrower than one character still moves on, one character a line.
  EXPECT_EQ(WrapText(font, "WWW", 1), (std::vector<QString>{"W", "W", "W"}));
}
