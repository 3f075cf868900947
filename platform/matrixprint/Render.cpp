#include "matrixprint/Render.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <map>

#include "forms/core/Exception.h"
#include "forms/core/OutputFile.h"

namespace mp {
namespace {

constexpr double kA4Width = 8.27;
constexpr double kA4Height = 11.69;
constexpr int kPdfResolution = 1200;

QString FixedFamily() {
  static const QString family = [] {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"DejaVu Sans Mono", "Liberation Mono"})
      if (families.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  }();
  return family;
}

// A font whose character advance is exactly the pitch of the flags' size on the painter's device.
QFont FontFor(uint16_t flags, QPaintDevice* device, double dpi) {
  QFont font(FixedFamily());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setBold((flags & (ffNegrito | ffDuplaPassada)) != 0);
  font.setItalic((flags & ffItalico) != 0);
  font.setUnderline((flags & ffSublinhado) != 0);
  font.setPointSizeF(100);
  const double advance = QFontMetricsF(font, device).horizontalAdvance(QLatin1Char('0'));
  const double pitch = dpi / CharsPerInch(flags);
  if (advance > 0) font.setPointSizeF(100 * pitch / advance);
  return font;
}

QColor ToQColor(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

QSizeF PageSizeInches(const Page& page) {
  const double columnPitch = 1.0 / CharsPerInch(page.geometry.fontSize);
  const double linePitch = 1.0 / LinesPerInch(page.geometry.lpp);
  double right = page.geometry.columns * columnPitch;
  for (const auto& item : page.items)
    right =
        std::max(right, (item.column - 1) * columnPitch +
                            static_cast<double>(PrintableText(item.text).size()) / CharsPerInch(item.flags));
  const double bottom = std::max(page.geometry.lines, page.LastLine()) * linePitch;
  return QSizeF(std::max(kA4Width, right + 2 * kMarginInches),
                std::max(kA4Height, bottom + 2 * kMarginInches));
}

void PaintPage(QPainter& painter, const Page& page, double dpi) {
  const double columnPitch = dpi / CharsPerInch(page.geometry.fontSize);
  const double linePitch = dpi / LinesPerInch(page.geometry.lpp);
  const double margin = kMarginInches * dpi;
  std::map<uint16_t, QFont> fonts;
  painter.save();
  for (const auto& item : page.items) {
    const std::u32string text = PrintableText(item.text);
    if (text.empty()) continue;
    auto it = fonts.find(item.flags);
    if (it == fonts.end()) it = fonts.emplace(item.flags, FontFor(item.flags, painter.device(), dpi)).first;
    painter.setFont(it->second);
    painter.setPen(ToQColor(item.colour));
    const QFontMetricsF metrics(it->second, painter.device());
    // The text sits on its line's cell: baseline at the cell's top plus the font's ascent, centred
    // within the line pitch.
    const double top = margin + (item.line - 1) * linePitch;
    const double baseline = top + (linePitch - metrics.height()) / 2 + metrics.ascent();
    const double x = margin + (item.column - 1) * columnPitch;
    painter.drawText(QPointF(x, baseline),
                     QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
  }
  painter.restore();
}

bool WritePdf(const std::vector<Page>& pages, const std::string& path, std::string* error) {
  // The document is made in memory and written whole by the rule of every output file.
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  QPdfWriter writer(&file);
  writer.setResolution(kPdfResolution);
  writer.setTitle(QStringLiteral("Relatório"));
  auto pageSize = [](const Page& page) {
    return QPageSize(PageSizeInches(page), QPageSize::Inch, QString(), QPageSize::ExactMatch);
  };
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  if (!pages.empty()) writer.setPageSize(pageSize(pages.front()));
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (error) *error = "cannot start the PDF document";
    return false;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      writer.setPageSize(pageSize(pages[i]));
      writer.newPage();
    }
    PaintPage(painter, pages[i], kPdfResolution);
  }
  painter.end();
  file.close();
  try {
    forms::WriteOutputFile(path, bytes.toStdString());
  } catch (const forms::Exception& e) {
    if (error) *error = e.Message();
    return false;
  }
  return true;
}

}  // namespace mp
