#include "report/PreviewWidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "forms/core/Exception.h"
#include "report/Printing.h"
#include "report/Report.h"

namespace report {

class PageCanvas : public QWidget {
 public:
  explicit PageCanvas(PreviewWidget& viewer) : QWidget(&viewer), viewer_(viewer) {
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    Report* report = viewer_.report_;
    if (!report || viewer_.page_ < 1 || viewer_.page_ > report->PageCount()) return;
    const PreparedPage& page = report->Page(viewer_.page_);
    const double s = viewer_.scale_;
    const QRectF paper(viewer_.DeadSpace, viewer_.DeadSpace, page.width * s, page.height * s);
    painter.fillRect(paper.translated(3, 3), QColor(128, 128, 128));
    painter.fillRect(paper, Qt::white);
    painter.save();
    painter.translate(paper.topLeft());
    painter.setClipRect(QRectF(0, 0, paper.width(), paper.height()));
    page.Render(painter, s);
    painter.restore();
  }

 private:
  PreviewWidget& viewer_;
};

PreviewWidget::PreviewWidget(QWidget* parent) : QScrollArea(parent), canvas_(new PageCanvas(*this)) {
  setObjectName(QStringLiteral("PreviewWidget"));
  setWidget(canvas_);
  setWidgetResizable(false);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
}

void PreviewWidget::SetReport(Report* report) {
  report_ = report;
  page_ = 0;
  Refresh();
}

int PreviewWidget::PageCount() const {
  return report_ ? report_->PageCount() : 0;
}

void PreviewWidget::Refresh() {
  const int count = PageCount();
  const int old = page_;
  page_ = count == 0 ? 0 : std::clamp(page_ == 0 ? 1 : page_, 1, count);
  UpdateScale();
  if (page_ != old) emit PageChanged(page_);
  SetStatus(count == 0 ? QString() : QStringLiteral("Página %1 de %2").arg(page_).arg(count));
}

void PreviewWidget::GotoPage(int page) {
  const int count = PageCount();
  if (count == 0) return;
  page = std::clamp(page, 1, count);
  if (page == page_) return;
  page_ = page;
  UpdateScale();
  ScrollToTop();
  emit PageChanged(page_);
  SetStatus(QStringLiteral("Página %1 de %2").arg(page_).arg(count));
}

void PreviewWidget::SetZoom(ZoomMode mode, int percent) {
  zoomMode_ = mode;
  percent_ = std::max(1, percent);
  UpdateScale();
}

void PreviewWidget::UpdateScale() {
  double pageW = 794, pageH = 1123;
  if (report_ && page_ >= 1 && page_ <= report_->PageCount()) {
    pageW = report_->Page(page_).width;
    pageH = report_->Page(page_).height;
  }
  const double availW = std::max(50, viewport()->width() - 2 * DeadSpace);
  const double availH = std::max(50, viewport()->height() - 2 * DeadSpace);
  switch (zoomMode_) {
    case ZoomMode::PageWidth:
      scale_ = availW / pageW;
      break;
    case ZoomMode::WholePage:
      scale_ = std::min(availW / pageW, availH / pageH);
      break;
    case ZoomMode::Percent:
      scale_ = percent_ / 100.0 * logicalDpiX() / 96.0;
      break;
  }
  canvas_->resize(static_cast<int>(std::ceil(pageW * scale_)) + 2 * DeadSpace,
                  static_cast<int>(std::ceil(pageH * scale_)) + 2 * DeadSpace);
  canvas_->update();
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (zoomMode_ != ZoomMode::Percent) UpdateScale();
}

void PreviewWidget::ScrollSteps(int dx, int dy) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx * horizontalScrollBar()->singleStep());
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy * verticalScrollBar()->singleStep());
}

void PreviewWidget::ScrollToTop() {
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}
void PreviewWidget::ScrollToBottom() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
bool PreviewWidget::AtTop() const {
  return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}
bool PreviewWidget::AtBottom() const {
  return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PreviewWidget::SetStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  emit StatusChanged(status_);
}

// ---- the engine's preview window -----------------------------------------------------------

PreviewWindow::PreviewWindow(Report& report, QWidget* parent)
    : QDialog(parent),
      report_(report),
      viewer_(new PreviewWidget(this)),
      zoom_(new QComboBox(this)),
      status_(new QLabel(this)) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(report.Title.empty() ? QStringLiteral("Visualização")
                                      : QString::fromStdString(report.Title));
  // The screen's whole work area, also where no window manager maximizes the window.
  const QScreen* tela = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (tela) setGeometry(tela->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  auto button = [&](const char* name, const QString& text, auto slot) {
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  button("First", QStringLiteral("|<"), [this] { viewer_->FirstPage(); });
  button("Prior", QStringLiteral("<"), [this] { viewer_->PriorPage(); });
  button("Next", QStringLiteral(">"), [this] { viewer_->NextPage(); });
  button("Last", QStringLiteral(">|"), [this] { viewer_->LastPage(); });
  zoom_->setObjectName(QStringLiteral("Zoom"));
  zoom_->addItems(
      {QStringLiteral("Página Inteira"), QStringLiteral("Largura da Página"), QStringLiteral("100%")});
  bar->addWidget(zoom_);
  connect(zoom_, &QComboBox::currentIndexChanged, this, [this](int i) {
    viewer_->SetZoom(i == 0 ? ZoomMode::WholePage : i == 1 ? ZoomMode::PageWidth : ZoomMode::Percent, 100);
  });
  button("Print", QStringLiteral("Imprimir"), [this] {
    PrintSupport& printing = Printing();
    const PrinterPtr printer = printing.NewPrinter(true);
    if (printing.Choose(*printer, this)) report_.PrintTo(*printer);
  });
  button("SavePdf", QStringLiteral("Salvar PDF"), [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), QString(),
                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    // A path the output-file rule refuses (a link, a pipe, a device...) is named in a message;
    // the preview stays open for another name.
    try {
      SavePdf(path);
    } catch (const forms::Exception& e) {
      QMessageBox::warning(this, QStringLiteral("Salvar PDF"), QString::fromStdString(e.Message()));
    }
  });
  button("Close", QStringLiteral("Fechar"), [this] { reject(); });
  layout->addWidget(bar);
  layout->addWidget(viewer_, 1);
  status_->setObjectName(QStringLiteral("Status"));
  layout->addWidget(status_);
  connect(viewer_, &PreviewWidget::StatusChanged, status_, &QLabel::setText);
  viewer_->SetZoom(ZoomMode::WholePage);
  viewer_->SetReport(&report_);
}

void PreviewWindow::SavePdf(const QString& path) {
  QString file = path;
  if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QLatin1String(".pdf");
  report_.ExportPdf(file.toStdString());
}

}  // namespace report
