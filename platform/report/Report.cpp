#include "report/Report.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "forms/core/Exception.h"
#include "forms/core/OutputFile.h"
#include "forms/core/SysUtils.h"
#include "report/PreviewWidget.h"
#include "report/Printing.h"

namespace report {

namespace {

constexpr double kPixelsPerMm = 96.0 / 25.4;

std::function<void(QWidget&)>& PreviewHook() {
  static std::function<void(QWidget&)> hook;
  return hook;
}

QString OneLine(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ').replace('\r', ' ');
  return s;
}

}  // namespace

// ---- items and bands ---------------------------------------------------------------------

void Memo::SetText(const std::string& text) {
  Lines.clear();
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      Lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty() || text.empty() || (text.back() != '\n' && text.back() != '\r')) Lines.push_back(line);
  if (text.empty()) Lines.clear();
}

std::string Memo::Text() const {
  std::string out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) out += '\n';
    out += Lines[i];
  }
  return out;
}

Band::Band(Report& report, std::string name, BandKind kind)
    : Name(std::move(name)), Kind(kind), report_(report) {}
Band::~Band() = default;

void Band::Adopt(std::unique_ptr<Item> item) {
  item->owner_ = this;
  items_.push_back(std::move(item));
}

void Band::Remove(Item& item) {
  std::erase_if(items_, [&](const std::unique_ptr<Item>& p) { return p.get() == &item; });
}

void Band::BringToFront(Item& item) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const std::unique_ptr<Item>& p) { return p.get() == &item; });
  if (it != items_.end()) std::rotate(it, it + 1, items_.end());
}

void Band::SendToBack(Item& item) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const std::unique_ptr<Item>& p) { return p.get() == &item; });
  if (it != items_.end()) std::rotate(items_.begin(), it, it + 1);
}

Item* Band::Find(const std::string& name) const {
  for (const auto& item : items_)
    if (forms::SameText(item->Name, name)) return item.get();
  return nullptr;
}

double Band::RightmostEdge() const {
  double right = 0;
  for (const auto& item : items_) right = std::max(right, item->Right());
  return right;
}

SubReport& Band::AddSubReport(std::string name) {
  subReports_.push_back(std::make_unique<SubReport>(report_, std::move(name)));
  return *subReports_.back();
}

Group::Group(Report& report, std::string name)
    : Name(name),
      Header(report.NewBand(name + "Header", BandKind::GroupHeader)),
      Footer(report.NewBand(name + "Footer", BandKind::GroupFooter)) {
  Header.Enabled = false;
  Footer.Enabled = false;
}

SubReport::SubReport(Report& report, std::string name)
    : Name(name),
      Header(report.NewBand(name + "Header", BandKind::ColumnHeader)),
      Detail(report.NewBand(name + "Detail", BandKind::Detail)),
      Footer(report.NewBand(name + "Footer", BandKind::Summary)) {
  Header.Enabled = false;
  Footer.Enabled = false;
}

// ---- report --------------------------------------------------------------------------------

Report::Report(std::string name) : Name(std::move(name)) {}
Report::~Report() = default;

double Report::PageWidth() const {
  const QSizeF mm = PageSize.size(QPageSize::Millimeter);
  return (Orientation == QPageLayout::Landscape ? mm.height() : mm.width()) * kPixelsPerMm;
}

double Report::PageHeight() const {
  const QSizeF mm = PageSize.size(QPageSize::Millimeter);
  return (Orientation == QPageLayout::Landscape ? mm.width() : mm.height()) * kPixelsPerMm;
}

double Report::PrintableWidth() const {
  return PageWidth() - (LeftMargin + RightMargin) * kPixelsPerMm;
}

Band& Report::NewBand(std::string name, BandKind kind) {
  ownedBands_.push_back(std::make_unique<Band>(*this, std::move(name), kind));
  return *ownedBands_.back();
}

Band& Report::AddBand(std::string name, BandKind kind) {
  Band& band = NewBand(std::move(name), kind);
  bands_.push_back(&band);
  return band;
}

Group& Report::AddGroup(std::string name, std::string field) {
  groups_.push_back(std::make_unique<Group>(*this, std::move(name)));
  groups_.back()->Field = std::move(field);
  return *groups_.back();
}

Band* Report::FindBand(const std::string& name) const {
  for (const auto& band : ownedBands_)
    if (forms::SameText(band->Name, name)) return band.get();
  return nullptr;
}

Item* Report::FindItem(const std::string& name) const {
  // Group and sub-report bands belong to the report too.
  for (const auto& band : ownedBands_)
    if (Item* item = band->Find(name)) return item;
  return nullptr;
}

void Report::MissingItem(const std::string& name) const {
  throw forms::Exception("Report " + Name + ": component " + name + " not found");
}

const PreparedPage& Report::Page(int number) const {
  if (number < 1 || number > PageCount())
    throw forms::Exception("Page " + std::to_string(number) + " does not exist");
  return pages_[static_cast<size_t>(number - 1)];
}

void Report::ClearPages() {
  pages_.clear();
  prepared_ = false;
}

QImage Report::PageImage(int number, double dpi, bool monochrome) const {
  const PreparedPage& page = Page(number);
  const double scale = dpi / 96.0;
  QImage image(static_cast<int>(std::lround(page.width * scale)),
               static_cast<int>(std::lround(page.height * scale)), QImage::Format_RGB32);
  const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    page.Render(painter, scale);
  }
  if (monochrome) return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  return image;
}

void Report::SetPreviewHook(std::function<void(QWidget&)> hook) {
  PreviewHook() = std::move(hook);
}

// Outputs prepare the pages when the caller did not; pages an output prepared itself are
// dropped at its end, so that the next output reads the data again.
namespace {
struct OwnPages {
  Report& report;
  bool own;
  explicit OwnPages(Report& r) : report(r), own(!r.Prepared()) {
    if (own) report.Prepare();
  }
  ~OwnPages() {
    if (own) report.ClearPages();
  }
};
}  // namespace

void Report::Print() {
  switch (Device) {
    case DeviceType::Screen:
      Preview();
      return;
    case DeviceType::PdfFile:
      ExportPdf(FileName);
      return;
    case DeviceType::Printer:
      if (ShowPrintDialog) {
        PrintSupport& printing = Printing();
        const PrinterPtr printer = printing.NewPrinter(true);
        if (!PrinterName.empty()) printing.SetPrinterName(*printer, QString::fromStdString(PrinterName));
        if (!printing.Choose(*printer, nullptr)) return;
        PrintTo(*printer);
      } else {
        PrintToPrinter(PrinterName);
      }
      return;
  }
}

void Report::Preview(QWidget* parent) {
  OwnPages pages(*this);
  PreviewWindow window(*this, parent);
  if (PreviewHook())
    PreviewHook()(window);
  else
    window.exec();
}

void Report::PrintToPrinter(const std::string& printerName) {
  PrintSupport& printing = Printing();
  const PrinterPtr printer = printing.NewPrinter(true);
  if (!printerName.empty()) {
    printing.SetPrinterName(*printer, QString::fromStdString(printerName));
  } else {
    const QString def = printing.DefaultPrinterName();
    if (def.isEmpty()) throw forms::Exception("There is no default printer currently selected");
    printing.SetPrinterName(*printer, def);
  }
  if (!printing.Valid(*printer)) throw forms::Exception("Printer selected is not valid");
  PrintTo(*printer);
}

void Report::PrintTo(QPrinter& printer) {
  OwnPages own(*this);
  PrintSupport& printing = Printing();
  printing.SetUpJob(printer, std::max(1, Copies), QString::fromStdString(Title));
  // The page calls go through the paint device's interface (Qt Gui), the rest through the module.
  QPagedPaintDevice& device = printer;
  const bool landscape = !pages_.empty() && pages_.front().landscape;
  device.setPageLayout(
      QPageLayout(PageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
  QPainter painter;
  if (!painter.begin(&device)) throw forms::Exception("Printer selected is not valid");
  const double scale = printing.Resolution(printer) / 96.0;
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) device.newPage();
    pages_[i].Render(painter, scale);
  }
  painter.end();
  if (AfterPrint) AfterPrint(*this);
}

// The named file follows the rule of every output file (forms/core/OutputFile.h): what stands
// there and is no regular file is refused before the pages are made, and the document is made
// in memory and then written whole.
void Report::ExportPdf(const std::string& path) {
  forms::CheckOutputFile(path);
  OwnPages own(*this);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    WritePdf(writer, path, false);
  }
  buffer.close();
  forms::WriteOutputFile(path, bytes.toStdString());
  if (AfterPrint) AfterPrint(*this);
}

void Report::ExportPdf(QIODevice& device) {
  OwnPages own(*this);
  QPdfWriter writer(&device);
  WritePdf(writer, "", true);
}

void Report::WritePdf(QPdfWriter& writer, const std::string& path, bool printed) {
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("Kolbrite"));
  if (!Title.empty()) writer.setTitle(QString::fromStdString(Title));
  const bool landscape = !pages_.empty() && pages_.front().landscape;
  writer.setPageLayout(
      QPageLayout(PageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
  QPainter painter;
  if (!painter.begin(&writer)) throw forms::Exception("Cannot create file \"" + path + "\"");
  const double scale = writer.resolution() / 96.0;
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) writer.newPage();
    pages_[i].Render(painter, scale);
  }
  if (!painter.end()) throw forms::Exception("Cannot create file \"" + path + "\"");
  if (printed && AfterPrint) AfterPrint(*this);
}

// ---- preparing -----------------------------------------------------------------------------

class Engine {
 public:
  explicit Engine(Report& report) : r_(report), fonts_(std::make_shared<std::vector<Font>>()) {}

  std::vector<PreparedPage> Run();

 private:
  struct SumEntry {
    Sum* sum;
    DataSource* source;
  };

  void CollectSums();
  void CollectSumsOf(const Band& band, DataSource* source);
  void Accumulate(DataSource* source);
  void StartPage();
  void EndPage(bool last);
  void NewPage() {
    EndPage(false);
    StartPage();
  }
  // Prints a band in the page flow (or, for page header and footer, at `atY`).
  void PrintBand(Band& band, DataSource* source, double atY = -1);
  void PrintSubDetails(DataSource* master);
  void PrintSubReport(SubReport& sub);
  void PrintRows();
  void FlushColumns();
  double StretchedHeight(const Band& band, DataSource* source) const;
  void Emit(Item& item, double x, double y, DataSource* source);
  void EmitText(TextItem& item, const QString& text, double x, double y, bool pageCount = false);
  int FontIndex(const Font& font);
  std::string FieldText(const std::string& owner, DataSource* source, const std::string& field,
                        const std::string& format) const;
  std::string GroupKey(const Group& group) const;
  Band* FindKind(BandKind kind) const;
  double Top() const { return r_.TopMargin * kPixelsPerMm; }
  double BottomLimit() const;

  Report& r_;
  std::shared_ptr<std::vector<Font>> fonts_;
  std::vector<PreparedPage> pages_;
  PreparedPage* page_ = nullptr;
  double y_ = 0;
  double bodyTop_ = 0;  // where rows start on the current page
  int pageNumber_ = 0;
  bool inPageBand_ = false;
  // Side-by-side rows.
  Band* columnBand_ = nullptr;
  int column_ = 0;
  double columnHeight_ = 0;
  std::vector<SumEntry> sums_;
  forms::TDateTime now_ = 0;
};

Band* Engine::FindKind(BandKind kind) const {
  for (Band* band : r_.Bands())
    if (band->Kind == kind && band->Enabled) return band;
  return nullptr;
}

double Engine::BottomLimit() const {
  double limit = r_.PageHeight() - r_.BottomMargin * kPixelsPerMm;
  if (Band* footer = FindKind(BandKind::PageFooter)) limit -= footer->Height;
  return limit;
}

int Engine::FontIndex(const Font& font) {
  for (size_t i = 0; i < fonts_->size(); ++i)
    if ((*fonts_)[i] == font) return static_cast<int>(i);
  fonts_->push_back(font);
  return static_cast<int>(fonts_->size() - 1);
}

void Engine::CollectSumsOf(const Band& band, DataSource* source) {
  for (const auto& item : band.Items())
    if (auto* sum = dynamic_cast<Sum*>(item.get())) {
      sum->value_ = 0;
      sums_.push_back({sum, sum->Source ? sum->Source : source});
    }
  for (const auto& sub : band.SubReports())
    for (const Band* b : {&sub->Header, &sub->Detail, &sub->Footer}) CollectSumsOf(*b, sub->Source);
}

void Engine::CollectSums() {
  sums_.clear();
  for (Band* band : r_.Bands())
    CollectSumsOf(*band, band->Kind == BandKind::SubDetail && band->Source ? band->Source : r_.Source);
  for (const auto& group : r_.Groups()) {
    CollectSumsOf(group->Header, r_.Source);
    CollectSumsOf(group->Footer, r_.Source);
  }
}

void Engine::Accumulate(DataSource* source) {
  for (const SumEntry& e : sums_) {
    if (e.source != source) continue;
    if (e.sum->Kind == SumKind::Count) {
      e.sum->value_ += 1;
      continue;
    }
    if (!source) continue;
    const int field = source->FieldIndex(e.sum->Field);
    if (field < 0) throw forms::Exception(e.sum->Name + ": Field '" + e.sum->Field + "' not found");
    if (!source->IsNull(field)) e.sum->value_ += source->Number(field);
  }
}

std::string Engine::FieldText(const std::string& owner, DataSource* source, const std::string& field,
                              const std::string& format) const {
  if (!source || field.empty()) return "";
  const int index = source->FieldIndex(field);
  if (index < 0) throw forms::Exception(owner + ": Field '" + field + "' not found");
  if (source->IsNull(index)) return "";
  if (!format.empty()) {
    switch (source->Kind(index)) {
      case FieldKind::Integer:
      case FieldKind::Float:
        return forms::FormatFloat(format, source->Number(index));
      case FieldKind::DateTime:
        return forms::FormatDateTime(format, source->Number(index));
      default:
        break;
    }
  }
  return source->Text(index);
}

std::string Engine::GroupKey(const Group& group) const {
  if (group.Expression) return group.Expression();
  return FieldText(group.Name, r_.Source, group.Field, "");
}

void Engine::StartPage() {
  PreparedPage page;
  page.width = r_.PageWidth();
  page.height = r_.PageHeight();
  page.landscape = r_.Orientation == QPageLayout::Landscape;
  page.fonts = fonts_;
  pages_.push_back(std::move(page));
  page_ = &pages_.back();
  ++pageNumber_;
  y_ = Top();
  inPageBand_ = true;
  if (Band* header = FindKind(BandKind::PageHeader); header && (pageNumber_ > 1 || r_.PrintFirstPageHeader))
    PrintBand(*header, r_.Source);
  if (pageNumber_ == 1)
    if (Band* title = FindKind(BandKind::Title)) PrintBand(*title, r_.Source);
  if (Band* columns = FindKind(BandKind::ColumnHeader)) PrintBand(*columns, r_.Source);
  inPageBand_ = false;
  bodyTop_ = y_;
}

void Engine::EndPage(bool last) {
  FlushColumns();
  Band* footer = FindKind(BandKind::PageFooter);
  if (footer && (!last || r_.PrintLastPageFooter)) {
    inPageBand_ = true;
    PrintBand(*footer, r_.Source, r_.PageHeight() - r_.BottomMargin * kPixelsPerMm - footer->Height);
    inPageBand_ = false;
  }
}

void Engine::FlushColumns() {
  if (columnBand_ && column_ > 0) y_ += columnHeight_;
  columnBand_ = nullptr;
  column_ = 0;
  columnHeight_ = 0;
}

double Engine::StretchedHeight(const Band& band, DataSource* source) const {
  double height = band.Height;
  for (const auto& ptr : band.Items()) {
    auto* text = dynamic_cast<const TextItem*>(ptr.get());
    if (!text || !text->Stretch || !text->WordWrap || !text->Enabled || !text->Visible) continue;
    std::string content;
    if (auto* memo = dynamic_cast<const Memo*>(text))
      content = memo->Text();
    else if (auto* data = dynamic_cast<const DataText*>(text))
      content = FieldText(data->Name, data->Source ? data->Source : source, data->Field, data->DisplayFormat);
    else if (auto* label = dynamic_cast<const Label*>(text))
      content = label->Caption;
    else
      continue;
    const size_t lines =
        std::max<size_t>(1, WrapText(text->Font, QString::fromStdString(content), text->Width).size());
    height = std::max(height, text->Top + static_cast<double>(lines) * LineHeight(text->Font));
  }
  return height;
}

void Engine::PrintBand(Band& band, DataSource* source, double atY) {
  if (!band.Enabled) return;
  bool print = true;
  if (band.BeforePrint) band.BeforePrint(band, print);
  if (!print || !band.Enabled) return;

  const bool columned =
      band.Columns > 1 && (band.Kind == BandKind::Detail || band.Kind == BandKind::SubDetail);
  if (!columned || columnBand_ != &band) FlushColumns();
  const double height = StretchedHeight(band, source);
  const double bandWidth =
      band.Width > 0 ? band.Width : (columned ? r_.PrintableWidth() / band.Columns : r_.PrintableWidth());
  double x = r_.LeftMargin * kPixelsPerMm;

  if (atY < 0 && !inPageBand_) {
    const bool startOfLine = !columned || column_ == 0;
    if (startOfLine) {
      if (band.ForceNewPage && y_ > bodyTop_)
        NewPage();
      else if (y_ + height > BottomLimit() && y_ > bodyTop_)
        NewPage();
    }
  }
  if (columned) {
    columnBand_ = &band;
    x += column_ * bandWidth;
  }
  const double y = atY >= 0 ? atY : y_;
  page_->bands.push_back({band.Name, y, height});

  if (band.Color.isValid()) {
    Command fill;
    fill.kind = Command::Kind::Fill;
    fill.rect = QRectF(x, y, bandWidth, height);
    fill.brush = band.Color;
    page_->commands.push_back(std::move(fill));
  }
  for (const auto& item : band.Items()) Emit(*item, x, y, source);

  if (columned) {
    columnHeight_ = std::max(columnHeight_, height);
    if (++column_ >= band.Columns) FlushColumns();
  } else if (atY < 0) {
    y_ += height;
  }
  if (band.AfterPrint) band.AfterPrint(band);
  for (const auto& sub : band.SubReports()) PrintSubReport(*sub);
}

void Engine::PrintSubReport(SubReport& sub) {
  if (!sub.Enabled) return;
  DataSource* source = sub.Source;
  if (source) {
    source->First();
    if (source->Eof() && !sub.PrintIfEmpty) return;
  }
  PrintBand(sub.Header, source);
  if (source) {
    for (; !source->Eof(); source->Next()) {
      Accumulate(source);
      PrintBand(sub.Detail, source);
    }
  } else {
    PrintBand(sub.Detail, nullptr);
  }
  FlushColumns();
  PrintBand(sub.Footer, source);
}

void Engine::PrintSubDetails(DataSource* master) {
  for (Band* band : r_.Bands()) {
    if (band->Kind != BandKind::SubDetail || !band->Enabled) continue;
    if (!band->Source) {
      PrintBand(*band, master);
      continue;
    }
    for (band->Source->First(); !band->Source->Eof(); band->Source->Next()) {
      Accumulate(band->Source);
      PrintBand(*band, band->Source);
    }
    FlushColumns();
  }
}

void Engine::PrintRows() {
  DataSource* source = r_.Source;
  Band* detail = FindKind(BandKind::Detail);
  if (!source) {
    Accumulate(nullptr);
    if (detail) PrintBand(*detail, nullptr);
    PrintSubDetails(nullptr);
    return;
  }
  const auto& groups = r_.Groups();
  const size_t n = groups.size();
  std::vector<std::string> keys(n);
  bool first = true;
  for (; !source->Eof();) {
    // Headers of the groups that start at this row.
    size_t level = n;
    for (size_t i = 0; i < n; ++i) {
      const std::string key = GroupKey(*groups[i]);
      if (first || key != keys[i]) {
        level = std::min(level, i);
      }
      keys[i] = key;
    }
    if (first) level = 0;
    for (size_t i = level; i < n; ++i) {
      if (groups[i]->NewPageOnBreak && !first && y_ > bodyTop_) {
        FlushColumns();
        NewPage();
      }
      PrintBand(groups[i]->Header, source);
    }
    first = false;

    Accumulate(source);
    if (detail) PrintBand(*detail, source);
    PrintSubDetails(source);

    // Look one row ahead to find the groups that end here, then come back so that the footers
    // see the group's last row.
    size_t ending = n;
    if (n > 0) {
      source->Next();
      if (source->Eof()) {
        ending = 0;
      } else {
        for (size_t i = 0; i < n; ++i)
          if (GroupKey(*groups[i]) != keys[i]) {
            ending = i;
            break;
          }
        source->Prior();
      }
      if (ending < n) FlushColumns();
      for (size_t i = n; i-- > ending;) PrintBand(groups[i]->Footer, source);
      if (!source->Eof()) source->Next();
    } else {
      source->Next();
    }
  }
}

void Engine::Emit(Item& item, double x, double y, DataSource* source) {
  if (!item.Enabled || !item.Visible) return;
  const double left = x + item.Left;
  const double top = y + item.Top;
  const QRectF rect(left, top, item.Width, item.Height);

  if (auto* label = dynamic_cast<Label*>(&item)) {
    EmitText(*label, QString::fromStdString(label->Caption), x, y);
  } else if (auto* memo = dynamic_cast<Memo*>(&item)) {
    EmitText(*memo, QString::fromStdString(memo->Text()), x, y);
  } else if (auto* data = dynamic_cast<DataText*>(&item)) {
    EmitText(*data,
             QString::fromStdString(FieldText(data->Name, data->Source ? data->Source : source, data->Field,
                                              data->DisplayFormat)),
             x, y);
  } else if (auto* sum = dynamic_cast<Sum*>(&item)) {
    const std::string text = sum->DisplayFormat.empty() ? forms::FloatToStr(sum->value_)
                                                        : forms::FormatFloat(sum->DisplayFormat, sum->value_);
    EmitText(*sum, QString::fromStdString(text), x, y);
    if (sum->ResetAfterPrint) sum->value_ = 0;
  } else if (auto* sys = dynamic_cast<SysData*>(&item)) {
    std::string value;
    bool pageCount = false;
    switch (sys->Data) {
      case SysDataKind::Date:
        value = forms::DateToStr(now_);
        break;
      case SysDataKind::Time:
        value = forms::TimeToStr(now_);
        break;
      case SysDataKind::DateTime:
        value = forms::DateToStr(now_) + " " + forms::TimeToStr(now_);
        break;
      case SysDataKind::PageNumber:
        value = std::to_string(pageNumber_);
        break;
      case SysDataKind::PageCount:
        value = "\x01";
        pageCount = true;
        break;
      case SysDataKind::ReportTitle:
        value = r_.Title;
        break;
    }
    EmitText(*sys, QString::fromStdString(sys->Text + value), x, y, pageCount);
  } else if (auto* image = dynamic_cast<Image*>(&item)) {
    std::shared_ptr<const QImage> picture;
    if (!image->Field.empty()) {
      DataSource* src = image->Source ? image->Source : source;
      const std::string bytes = FieldText(image->Name, src, image->Field, "").empty()
                                    ? std::string()
                                    : src->Bytes(src->FieldIndex(image->Field));
      QImage loaded;
      if (!bytes.empty() &&
          loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        picture = std::make_shared<const QImage>(std::move(loaded));
    } else if (!image->Picture.isNull()) {
      picture = std::make_shared<const QImage>(image->Picture);
    }
    if (picture) {
      QRectF target = rect;
      const double pw = picture->width() * 96.0 / std::max(1.0, picture->dotsPerMeterX() * 0.0254);
      const double ph = picture->height() * 96.0 / std::max(1.0, picture->dotsPerMeterY() * 0.0254);
      if (image->Proportional && pw > 0 && ph > 0) {
        const double k = std::min(rect.width() / pw, rect.height() / ph);
        target.setSize(QSizeF(pw * k, ph * k));
      } else if (!image->Stretch) {
        target.setSize(QSizeF(std::min(pw, rect.width()), std::min(ph, rect.height())));
      }
      if (image->Center) target.moveCenter(rect.center());
      Command c;
      c.kind = Command::Kind::Image;
      c.rect = target;
      if (!image->Stretch && !image->Proportional && (pw > rect.width() || ph > rect.height())) {
        // Shown at its size: the part outside the item is cut off.
        const double sx = picture->width() / pw, sy = picture->height() / ph;
        picture = std::make_shared<const QImage>(picture->copy(0, 0, static_cast<int>(target.width() * sx),
                                                               static_cast<int>(target.height() * sy)));
      }
      c.image = std::move(picture);
      page_->commands.push_back(std::move(c));
    }
  } else if (auto* shape = dynamic_cast<Shape*>(&item)) {
    Command c;
    c.color = shape->PenColor;
    c.penWidth = shape->PenWidth;
    c.penStyle = shape->PenStyle;
    c.brush = shape->BrushColor;
    auto line = [&](QPointF a, QPointF b) {
      Command l = c;
      l.kind = Command::Kind::Line;
      l.rect = QRectF(a, b);
      page_->commands.push_back(std::move(l));
    };
    switch (shape->Kind) {
      case ShapeKind::Rectangle:
        c.kind = Command::Kind::Rect;
        break;
      case ShapeKind::RoundRect:
        c.kind = Command::Kind::RoundRect;
        break;
      case ShapeKind::Ellipse:
        c.kind = Command::Kind::Ellipse;
        break;
      case ShapeKind::HorizontalLine:
        line({left, rect.center().y()}, {rect.right(), rect.center().y()});
        break;
      case ShapeKind::VerticalLine:
        line({rect.center().x(), top}, {rect.center().x(), rect.bottom()});
        break;
      case ShapeKind::TopAndBottom:
        line(rect.topLeft(), rect.topRight());
        line(rect.bottomLeft(), rect.bottomRight());
        break;
      case ShapeKind::LeftAndRight:
        line(rect.topLeft(), rect.bottomLeft());
        line(rect.topRight(), rect.bottomRight());
        break;
    }
    if (c.kind != Command::Kind::Text) {
      c.rect = rect;
      page_->commands.push_back(std::move(c));
    }
  }

  if (item.Frame.Any()) {
    Command c;
    c.kind = Command::Kind::Line;
    c.color = item.Frame.color;
    c.penWidth = item.Frame.width;
    c.penStyle = item.Frame.style;
    auto line = [&](QPointF a, QPointF b) {
      Command l = c;
      l.rect = QRectF(a, b);
      page_->commands.push_back(std::move(l));
    };
    if (item.Frame.top) line(rect.topLeft(), rect.topRight());
    if (item.Frame.bottom) line(rect.bottomLeft(), rect.bottomRight());
    if (item.Frame.left) line(rect.topLeft(), rect.bottomLeft());
    if (item.Frame.right) line(rect.topRight(), rect.bottomRight());
  }
}

void Engine::EmitText(TextItem& item, const QString& text, double x, double y, bool pageCount) {
  double left = x + item.Left;
  const double top = y + item.Top;
  double width = item.Width;
  const int font = FontIndex(item.Font);

  if (!item.Transparent) {
    Command fill;
    fill.kind = Command::Kind::Fill;
    fill.rect = QRectF(left, top, width, item.Height);
    fill.brush = item.Color;
    page_->commands.push_back(std::move(fill));
  }
  if (text.isEmpty()) return;

  Command c;
  c.kind = Command::Kind::Text;
  c.font = font;
  c.color = item.Font.Color;
  c.align = item.Alignment == Align::Justify ? Align::Left : item.Alignment;
  c.pageCount = pageCount;

  if (!item.WordWrap) {
    QString line = text;
    if (line.contains('\n') || line.contains('\r')) line = OneLine(text.toStdString());
    const double needed = TextWidth(item.Font, line);
    if (item.AutoSize && needed > width) {
      if (item.Alignment == Align::Right)
        left -= needed - width;
      else if (item.Alignment == Align::Center)
        left -= (needed - width) / 2;
      width = needed;
    }
    c.rect = QRectF(left, top, width, std::max(item.Height, LineHeight(item.Font)));
    // Text wider than its item is cut at the item's edges.
    if (needed > width + 0.01) c.clip = QRectF(left, top - item.Height, width, item.Height * 3);
    c.text = std::move(line);
    page_->commands.push_back(std::move(c));
    return;
  }

  const double lineHeight = LineHeight(item.Font);
  const std::vector<QString> lines = WrapText(item.Font, text, width);
  // Paragraph ends, for justified text: the last line of each paragraph stays left-aligned.
  std::vector<bool> paragraphEnd(lines.size(), false);
  if (item.Alignment == Align::Justify) {
    size_t li = 0;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    for (const QString& paragraph : normalized.split('\n')) {
      const size_t count = WrapText(item.Font, paragraph, width).size();
      li += count;
      if (li >= 1 && li - 1 < paragraphEnd.size()) paragraphEnd[li - 1] = true;
    }
  }
  const double bottom = item.Stretch ? 1e12 : top + std::max(item.Height, lineHeight);
  for (size_t i = 0; i < lines.size(); ++i) {
    const double ly = top + static_cast<double>(i) * lineHeight;
    if (i > 0 && ly + lineHeight > bottom + 0.5) break;
    Command l = c;
    l.rect = QRectF(left, ly, width, lineHeight);
    l.text = lines[i];
    l.justify = item.Alignment == Align::Justify && !paragraphEnd[i];
    if (!l.justify && TextWidth(item.Font, lines[i]) > width + 0.01)
      l.clip = QRectF(left, ly - lineHeight, width, lineHeight * 3);
    page_->commands.push_back(std::move(l));
  }
}

std::vector<PreparedPage> Engine::Run() {
  now_ = forms::Now();
  CollectSums();
  DataSource* source = r_.Source;
  if (source) {
    source->First();
    if (source->Eof() && !r_.PrintIfEmpty) return {};
  }
  StartPage();
  PrintRows();
  FlushColumns();
  if (Band* summary = FindKind(BandKind::Summary)) PrintBand(*summary, source);
  EndPage(true);

  const QString count = QString::number(pages_.size());
  for (PreparedPage& page : pages_)
    for (Command& c : page.commands)
      if (c.pageCount) c.text.replace(QChar(1), count);
  return std::move(pages_);
}

void Report::Prepare() {
  pages_.clear();
  prepared_ = false;
  if (BeforePrint) BeforePrint(*this);
  Engine engine(*this);
  pages_ = engine.Run();
  prepared_ = true;
}

}  // namespace report
