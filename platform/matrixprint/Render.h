#pragma once
// Drawing of recorded pages in a fixed-pitch font: on any painter (preview) and to PDF.
#include <QSizeF>
#include <string>
#include <vector>

#include "matrixprint/TRDprint.h"

class QPainter;

namespace mp {

// Left and top margin of the drawn form, in inches.
constexpr double kMarginInches = 0.25;

// The paper a page needs, in inches: A4 portrait, grown to hold texts beyond it.
QSizeF PageSizeInches(const Page& page);
// Draws the page with its top-left paper corner at the painter's origin, at `dpi` device units per
// inch. The background is left as it is.
void PaintPage(QPainter& painter, const Page& page, double dpi);
// Writes the pages to a PDF file; false (and the reason in *error) when the file cannot be written.
bool WritePdf(const std::vector<Page>& pages, const std::string& path, std::string* error = nullptr);

}  // namespace mp
