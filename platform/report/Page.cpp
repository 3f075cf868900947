#include "report/Page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace report {

const PlacedBand* PreparedPage::FindBand(const std::string& name) const {
  for (const PlacedBand& b : bands)
    if (b.name == name) return &b;
  return nullptr;
}

namespace {

// Text is measured on a 1200 dpi surface and scaled down, so that hinting at screen sizes does
// not move line breaks.
constexpr double kMeasureDpi = 1200;
constexpr double kDesignDpi = 96;

const QImage& MeasureSurface() {
  static const QImage surface = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    const int dpm = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return surface;
}

struct CachedMetrics {
  Font font;
  QFontMetricsF metrics;
};

const QFontMetricsF& Metrics(const Font& font) {
  static std::vector<std::unique_ptr<CachedMetrics>> cache;
  for (const auto& c : cache)
    if (c->font == font) return c->metrics;
  if (cache.size() > 64) cache.erase(cache.begin());
  cache.push_back(
      std::make_unique<CachedMetrics>(CachedMetrics{font, QFontMetricsF(ToQFont(font), &MeasureSurface())}));
  return cache.back()->metrics;
}

// A font whose pixel size on `device` equals its size on the 96 dpi design surface, so that a
// painter scaled from design pixels draws it at its true size.
QFont DeviceFont(const Font& font, const QPaintDevice* device) {
  QFont f = ToQFont(font);
  const int dpi = device ? device->logicalDpiY() : 96;
  f.setPointSizeF(font.Size * kDesignDpi / (dpi > 0 ? dpi : 96));
  return f;
}

void DrawJustified(QPainter& painter, const QRectF& rect, const QString& text) {
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  if (words.size() < 2) {
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    return;
  }
  const QFontMetricsF fm(painter.font(), painter.device());
  double total = 0;
  for (const QString& w : words) total += fm.horizontalAdvance(w);
  const double gap = (rect.width() - total) / (words.size() - 1);
  double x = rect.left();
  const double baseline = rect.top() + fm.ascent();
  for (const QString& w : words) {
    painter.drawText(QPointF(x, baseline), w);
    x += fm.horizontalAdvance(w) + gap;
  }
}

}  // namespace

bool Font::operator==(const Font& o) const {
  return Size == o.Size && Bold == o.Bold && Italic == o.Italic && Underline == o.Underline &&
         StrikeOut == o.StrikeOut && Color == o.Color && Name == o.Name;
}

QString FontFamily(const std::string& name) {
  const QString n = QString::fromStdString(name).trimmed();
  const QString lower = n.toLower();
  if (lower == "arial" || lower == "ms sans serif" || lower == "tahoma" || lower == "verdana" ||
      lower == "helvetica")
    return QStringLiteral("Liberation Sans");
  if (lower == "times new roman" || lower == "times") return QStringLiteral("Liberation Serif");
  if (lower == "courier new" || lower == "courier") return QStringLiteral("Liberation Mono");
  if (lower == "arial narrow") return QStringLiteral("Liberation Sans Narrow");
  return n.isEmpty() ? QStringLiteral("Liberation Sans") : n;
}

QFont ToQFont(const Font& font) {
  QFont f(FontFamily(font.Name));
  f.setPointSizeF(font.Size > 0 ? font.Size : 10);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.StrikeOut);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

double TextWidth(const Font& font, const QString& text) {
  return Metrics(font).horizontalAdvance(text) * kDesignDpi / kMeasureDpi;
}

double LineHeight(const Font& font) {
  return Metrics(font).height() * kDesignDpi / kMeasureDpi;
}

std::vector<QString> WrapText(const Font& font, const QString& text, double width) {
  std::vector<QString> lines;
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
  const QStringList paragraphs = normalized.split('\n');
  const QFontMetricsF& fm = Metrics(font);
  const double limit = width * kMeasureDpi / kDesignDpi;
  for (const QString& paragraph : paragraphs) {
    if (fm.horizontalAdvance(paragraph) <= limit) {
      lines.push_back(paragraph);
      continue;
    }
    QString line;
    const QStringList words = paragraph.split(' ');
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + ' ' + word;
      if (fm.horizontalAdvance(candidate) <= limit) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) lines.push_back(line);
      line = word;
      // A word wider than the line is broken between characters, each piece as long as fits
      // (at least one character), in one pass over the word.
      if (fm.horizontalAdvance(line) > limit) {
        int start = 0;
        double used = 0;
        for (int i = 0; i < word.size();) {
          // A surrogate pair is one character and is never split.
          const int units = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
          const double advance = fm.horizontalAdvance(word.mid(i, units));
          if (i > start && used + advance > limit) {
            lines.push_back(word.mid(start, i - start));
            start = i;
            used = 0;
          }
          used += advance;
          i += units;
        }
        line = word.mid(start);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> PreparedPage::Texts() const {
  std::vector<std::string> out;
  for (const Command& c : commands)
    if (c.kind == Command::Kind::Text) out.push_back(c.text.toStdString());
  return out;
}

void PreparedPage::Render(QPainter& painter, double scale) const {
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  std::vector<QFont> qfonts;
  if (fonts) {
    qfonts.reserve(fonts->size());
    for (const Font& f : *fonts) qfonts.push_back(DeviceFont(f, painter.device()));
  }
  int currentFont = -2;
  for (const Command& c : commands) {
    switch (c.kind) {
      case Command::Kind::Fill:
        painter.fillRect(c.rect, c.brush);
        break;
      case Command::Kind::Text: {
        if (c.font >= 0 && c.font != currentFont && c.font < static_cast<int>(qfonts.size())) {
          painter.setFont(qfonts[static_cast<size_t>(c.font)]);
          currentFont = c.font;
        }
        painter.setPen(c.color);
        const bool clipped = !c.clip.isEmpty();
        if (clipped) {
          painter.save();
          painter.setClipRect(c.clip, Qt::IntersectClip);
        }
        if (c.justify) {
          DrawJustified(painter, c.rect, c.text);
        } else {
          int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
          flags |= c.align == Align::Right    ? Qt::AlignRight
                   : c.align == Align::Center ? Qt::AlignHCenter
                                              : Qt::AlignLeft;
          painter.drawText(c.rect, flags, c.text);
        }
        if (clipped) painter.restore();
        break;
      }
      case Command::Kind::Line:
        painter.setPen(QPen(c.color, c.penWidth, c.penStyle, Qt::FlatCap));
        painter.drawLine(c.rect.topLeft(), c.rect.bottomRight());
        break;
      case Command::Kind::Rect:
      case Command::Kind::RoundRect:
      case Command::Kind::Ellipse:
        if (c.penStyle == Qt::NoPen || c.penWidth <= 0)
          painter.setPen(Qt::NoPen);
        else
          painter.setPen(QPen(c.color, c.penWidth, c.penStyle, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(c.brush.isValid() ? QBrush(c.brush) : QBrush(Qt::NoBrush));
        if (c.kind == Command::Kind::Rect)
          painter.drawRect(c.rect);
        else if (c.kind == Command::Kind::Ellipse)
          painter.drawEllipse(c.rect);
        else
          painter.drawRoundedRect(c.rect, 25, 25, Qt::RelativeSize);
        painter.setBrush(Qt::NoBrush);
        break;
      case Command::Kind::Image:
        if (c.image) painter.drawImage(c.rect, *c.image);
        break;
    }
  }
  painter.restore();
}

}  // namespace report
