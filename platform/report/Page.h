#pragma once
// Prepared pages: what a report laid out, as drawing commands in design pixels (96 dpi), and
// their rendering onto any painter (screen, image, PDF, printer).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace report {

enum class Align : uint8_t { Left, Right, Center, Justify };

struct Font {
  std::string Name = "Arial";
  double Size = 10;  // points
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  QColor Color = Qt::black;
  bool operator==(const Font& o) const;
};

// The Qt font for a report font at a design scale of 96 pixels per inch; the names of the
// common Windows faces map to their metric-compatible Liberation faces.
QFont ToQFont(const Font& font);
QString FontFamily(const std::string& name);

// Widths of text in design pixels, measured at a high resolution so that line breaks do not
// depend on the output device.
double TextWidth(const Font& font, const QString& text);
double LineHeight(const Font& font);
// Word-wraps text (line breaks kept) to the width.
std::vector<QString> WrapText(const Font& font, const QString& text, double width);

struct Command {
  enum class Kind : uint8_t { Text, Line, Rect, RoundRect, Ellipse, Image, Fill };
  Kind kind = Kind::Text;
  Align align = Align::Left;
  // A justified line is spread to the full width (not the last line of a paragraph).
  bool justify = false;
  // The text holds "\x01" where the number of pages goes, filled in when the report is done.
  bool pageCount = false;
  int font = -1;  // index into the page set's font table
  QRectF rect;    // a line runs from rect.topLeft() to rect.bottomRight()
  QRectF clip;    // text: empty for none
  QString text;
  QColor color = Qt::black;  // text and pen
  QColor brush;              // fill; invalid for none
  double penWidth = 1;
  Qt::PenStyle penStyle = Qt::SolidLine;
  std::shared_ptr<const QImage> image;
};

// Where a band was placed on a page (design pixels from the page's top).
struct PlacedBand {
  std::string name;
  double top = 0, height = 0;
};

struct PreparedPage {
  double width = 0, height = 0;  // design pixels
  bool landscape = false;
  std::vector<Command> commands;
  std::vector<PlacedBand> bands;  // in print order
  // The first placement of the named band on this page, or null.
  const PlacedBand* FindBand(const std::string& name) const;
  std::shared_ptr<const std::vector<Font>> fonts;

  // Every text of the page in drawing order (for tests and searches).
  std::vector<std::string> Texts() const;
  // Draws the page with its top left at the painter's origin, one design pixel being `scale`
  // painter units.
  void Render(QPainter& painter, double scale) const;
};

}  // namespace report
