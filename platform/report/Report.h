#pragma once
// A banded report: a page setup, bands (title, page header, column header, group headers and
// footers, detail, sub-detail, summary, page footer) holding items (labels, data texts, memos,
// sums, system data, images, shapes), an optional data source, and the prepared pages.
//
// Positions and sizes are pixels of a 96 dpi design surface (an A4 page is about 794 x 1123),
// relative to their band; font sizes are points. Bands start at the left margin and are as wide
// as the printable width unless given a width of their own.
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/DataSource.h"
#include "report/Page.h"

class QIODevice;
class QPdfWriter;
class QPrinter;
class QWidget;

namespace report {

class Band;
class Report;
class SubReport;

// ---- items -------------------------------------------------------------------------------

// Lines drawn along an item's edges.
struct Frame {
  bool top = false, bottom = false, left = false, right = false;
  double width = 1;
  Qt::PenStyle style = Qt::SolidLine;
  QColor color = Qt::black;
  bool Any() const { return top || bottom || left || right; }
};

enum class SumKind { Sum, Count };
enum class SysDataKind { Date, Time, DateTime, PageNumber, PageCount, ReportTitle };
enum class ShapeKind {
  Rectangle,
  RoundRect,
  Ellipse,
  HorizontalLine,
  VerticalLine,
  TopAndBottom,
  LeftAndRight
};

class Item {
 public:
  explicit Item(std::string name) : Name(std::move(name)) {}
  virtual ~Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  std::string Name;
  double Left = 0, Top = 0, Width = 65, Height = 17;
  // An item prints when it is both enabled and visible.
  bool Enabled = true;
  bool Visible = true;
  int Tag = 0;
  report::Frame Frame;

  double Right() const { return Left + Width; }
  void SetBounds(double left, double top, double width, double height) {
    Left = left, Top = top, Width = width, Height = height;
  }
  Band* Owner() const { return owner_; }

 private:
  friend class Band;
  Band* owner_ = nullptr;
};

class TextItem : public Item {
 public:
  using Item::Item;
  report::Font Font;
  Align Alignment = Align::Left;
  bool WordWrap = false;
  // With word wrap: the band grows to show every line.
  bool Stretch = false;
  bool Transparent = true;
  QColor Color = Qt::white;  // background when not transparent
  // Widens (left-aligned) or moves (right-aligned) the item to fit its one-line text.
  bool AutoSize = false;
};

class Label : public TextItem {
 public:
  using TextItem::TextItem;
  std::string Caption;
};

// Text lines; with word wrap each line is wrapped to the width.
class Memo : public TextItem {
 public:
  explicit Memo(std::string name) : TextItem(std::move(name)) { WordWrap = true; }
  std::vector<std::string> Lines;
  void SetText(const std::string& text);  // splits on line breaks
  std::string Text() const;               // lines joined by "\n"
};

// The value of a field of the current row. With a display format numbers go through
// FormatFloat and dates through FormatDateTime; without one the field's own text shows.
class DataText : public TextItem {
 public:
  using TextItem::TextItem;
  std::string Field;
  std::string DisplayFormat;
  // The rows the field is read from; none: the report's (or sub-report's) source.
  DataSource* Source = nullptr;
};

// A running total of a field over the rows printed since the item last printed.
class Sum : public TextItem {
 public:
  explicit Sum(std::string name) : TextItem(std::move(name)) { Alignment = Align::Right; }
  SumKind Kind = SumKind::Sum;
  std::string Field;
  std::string DisplayFormat;
  DataSource* Source = nullptr;
  bool ResetAfterPrint = true;
  double Value() const { return value_; }
  void Reset() { value_ = 0; }

 private:
  friend class Engine;
  double value_ = 0;
};

// Date, time, page number and the like; Text goes before the value.
class SysData : public TextItem {
 public:
  using TextItem::TextItem;
  SysDataKind Data = SysDataKind::Date;
  std::string Text;
};

class Image : public Item {
 public:
  using Item::Item;
  QImage Picture;
  bool Stretch = false;       // scaled to the item's size
  bool Proportional = false;  // scaled keeping its aspect, within the item
  bool Center = false;
  // A blob field holding the picture (read for every print); empty: `Picture`.
  std::string Field;
  DataSource* Source = nullptr;
};

class Shape : public Item {
 public:
  using Item::Item;
  ShapeKind Kind = ShapeKind::Rectangle;
  double PenWidth = 1;
  Qt::PenStyle PenStyle = Qt::SolidLine;
  QColor PenColor = Qt::black;
  QColor BrushColor;  // invalid: not filled
};

// ---- bands -------------------------------------------------------------------------------

enum class BandKind {
  Title,
  PageHeader,
  ColumnHeader,
  GroupHeader,
  Detail,
  SubDetail,
  GroupFooter,
  Summary,
  PageFooter
};

class Band {
 public:
  Band(Report& report, std::string name, BandKind kind);
  ~Band();
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;

  std::string Name;
  BandKind Kind;
  double Height = 40;
  double Width = 0;  // 0: the printable width
  bool Enabled = true;
  int Tag = 0;
  QColor Color;  // background; invalid: none
  // Starts a new page before printing (not on an empty page).
  bool ForceNewPage = false;
  // Detail and sub-detail bands: rows printed side by side, left to right, this many per line.
  int Columns = 1;
  // A sub-detail band walks these rows once per row of its master (none: prints once).
  DataSource* Source = nullptr;

  // Runs before the band prints; clearing `print` skips it this time.
  std::function<void(Band&, bool& print)> BeforePrint;
  std::function<void(Band&)> AfterPrint;

  template <class T>
  T& Add(std::string name) {
    auto item = std::make_unique<T>(std::move(name));
    T& ref = *item;
    Adopt(std::move(item));
    return ref;
  }
  void Remove(Item& item);
  // Z-order: items are drawn in list order, the last on top.
  void BringToFront(Item& item);
  void SendToBack(Item& item);
  const std::vector<std::unique_ptr<Item>>& Items() const { return items_; }
  Item* Find(const std::string& name) const;
  // The right edge of the rightmost item (0 when empty).
  double RightmostEdge() const;

  // A sub-report printed right after this band, as often as the band prints.
  SubReport& AddSubReport(std::string name);
  const std::vector<std::unique_ptr<SubReport>>& SubReports() const { return subReports_; }

  Report& Owner() const { return report_; }

 private:
  void Adopt(std::unique_ptr<Item> item);
  Report& report_;
  std::vector<std::unique_ptr<Item>> items_;
  std::vector<std::unique_ptr<SubReport>> subReports_;
};

// A break on the value of a field (or of an expression): header before the group's first row,
// footer after its last row, while the source still stands on that row. Both bands start
// disabled; a layout enables the ones it has.
class Group {
 public:
  Group(Report& report, std::string name);
  std::string Name;
  std::string Field;
  std::function<std::string()> Expression;  // used instead of Field when set
  Band& Header;
  Band& Footer;
  bool NewPageOnBreak = false;
};

// A band set of its own over its own rows, printed inside the parent report's flow right after
// the band that holds it: header, the detail rows, footer (header and footer start disabled).
// The parent band's BeforePrint may reopen the rows for the parent's current row.
class SubReport {
 public:
  SubReport(Report& report, std::string name);
  std::string Name;
  bool Enabled = true;
  DataSource* Source = nullptr;
  bool PrintIfEmpty = false;
  Band& Header;
  Band& Detail;
  Band& Footer;
};

// ---- the report --------------------------------------------------------------------------

enum class DeviceType { Screen, Printer, PdfFile };

class Report {
 public:
  explicit Report(std::string name = "");
  virtual ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  std::string Name;
  std::string Title;
  // Page setup.
  QPageSize PageSize{QPageSize::A4};
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;  // millimetres
  // Prints title, headers, footers and summary even when the source has no rows.
  bool PrintIfEmpty = true;
  bool PrintFirstPageHeader = true;
  bool PrintLastPageFooter = true;
  DataSource* Source = nullptr;

  // Output of Print(): the preview, a printer (PrinterName, else the default printer) or a
  // PDF file (FileName).
  DeviceType Device = DeviceType::Screen;
  std::string PrinterName;
  std::string FileName;
  bool ShowPrintDialog = false;
  int Copies = 1;

  std::function<void(Report&)> BeforePrint;
  // After the report went to a printer or a file.
  std::function<void(Report&)> AfterPrint;

  // Page geometry in design pixels.
  double PageWidth() const;
  double PageHeight() const;
  double PrintableWidth() const;

  Band& AddBand(std::string name, BandKind kind);
  Group& AddGroup(std::string name, std::string field);
  const std::vector<Band*>& Bands() const { return bands_; }
  const std::vector<std::unique_ptr<Group>>& Groups() const { return groups_; }
  Band* FindBand(const std::string& name) const;
  Item* FindItem(const std::string& name) const;
  template <class T>
  T& Get(const std::string& name) const {
    T* item = dynamic_cast<T*>(FindItem(name));
    if (!item) MissingItem(name);
    return *item;
  }

  // Lays out every page. Runs the hooks; keeps the pages until the next Prepare or Clear.
  void Prepare();
  bool Prepared() const { return prepared_; }
  void ClearPages();
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const PreparedPage& Page(int number) const;  // 1-based
  const std::vector<PreparedPage>& Pages() const { return pages_; }
  // Page N drawn as an image at the given resolution (96 dpi: one pixel per design pixel).
  QImage PageImage(int number, double dpi = 96, bool monochrome = false) const;

  // Output (each prepares when the pages are not prepared yet).
  void Print();  // to the chosen device
  void Preview(QWidget* parent = nullptr);
  void PrintTo(QPrinter& printer);
  void PrintToPrinter(const std::string& printerName);  // "" = default printer
  // Writes the PDF to the file at path as every output file is written (forms/core/OutputFile.h):
  // a missing path or a regular file, replaced whole; anything else is refused by name first.
  void ExportPdf(const std::string& path);
  // Writes the PDF to an open device (one page per prepared page, the report's paper size).
  void ExportPdf(QIODevice& device);

  // The window Preview() shows is handed to this function instead of being run modally,
  // when one is set (tests).
  static void SetPreviewHook(std::function<void(QWidget& window)> hook);

 private:
  friend class Band;
  friend class Group;
  friend class SubReport;
  friend class Engine;
  Band& NewBand(std::string name, BandKind kind);  // owned, not in the report's band list
  [[noreturn]] void MissingItem(const std::string& name) const;
  void EnsurePrepared();
  // The pages through the writer; `printed`: the document is done when the writer is (AfterPrint).
  void WritePdf(QPdfWriter& writer, const std::string& path, bool printed);

  std::vector<std::unique_ptr<Band>> ownedBands_;
  std::vector<Band*> bands_;
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<PreparedPage> pages_;
  bool prepared_ = false;
};

}  // namespace report
