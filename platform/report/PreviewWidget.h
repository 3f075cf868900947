#pragma once
// The report viewer: one prepared page at a time, with page navigation, zoom and scrolling; and
// the engine's own preview window around it.
#include <QDialog>
#include <QScrollArea>

class QComboBox;
class QLabel;

namespace report {

class Report;

enum class ZoomMode { PageWidth, WholePage, Percent };

class PreviewWidget : public QScrollArea {
  Q_OBJECT
 public:
  explicit PreviewWidget(QWidget* parent = nullptr);

  // Shows the report's prepared pages (none: an empty viewer). Call Refresh after the report
  // was prepared again.
  void SetReport(Report* report);
  Report* GetReport() const { return report_; }
  void Refresh();

  int PageCount() const;
  int CurrentPage() const { return page_; }  // 1-based; 0 without pages
  void GotoPage(int page);
  void FirstPage() { GotoPage(1); }
  void PriorPage() { GotoPage(page_ - 1); }
  void NextPage() { GotoPage(page_ + 1); }
  void LastPage() { GotoPage(PageCount()); }

  void SetZoom(ZoomMode mode, int percent = 100);
  ZoomMode Zoom() const { return zoomMode_; }
  // Design pixels to widget pixels.
  double Scale() const { return scale_; }

  // Scrolling by scroll-bar steps, and to the ends.
  void ScrollSteps(int dx, int dy);
  void ScrollToTop();
  void ScrollToBottom();
  bool AtTop() const;
  bool AtBottom() const;

  // Space around the page, in widget pixels.
  int DeadSpace = 30;
  QString Status() const { return status_; }

 signals:
  void PageChanged(int page);
  void StatusChanged(const QString& status);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class PageCanvas;
  void UpdateScale();
  void SetStatus(const QString& status);
  Report* report_ = nullptr;
  QWidget* canvas_;
  int page_ = 0;
  ZoomMode zoomMode_ = ZoomMode::PageWidth;
  int percent_ = 100;
  double scale_ = 1;
  QString status_;
};

// The preview a report shows by itself: toolbar with page buttons, zoom, print, save as PDF and
// close; the status line below.
class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PreviewWindow(Report& report, QWidget* parent = nullptr);
  PreviewWidget& Viewer() const { return *viewer_; }
  // Saves the pages to a PDF file (the window's save button asks for the name).
  void SavePdf(const QString& path);

 private:
  Report& report_;
  PreviewWidget* viewer_;
  QComboBox* zoom_;
  QLabel* status_;
};

}  // namespace report
