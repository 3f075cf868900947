#include "matrixprint/Preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "matrixprint/Render.h"

namespace mp {

// Draws one page as white paper at the widget's width.
class PageView : public QWidget {
 public:
  explicit PageView(QWidget* parent) : QWidget(parent) { setMinimumSize(400, 560); }
  void SetPage(const Page* page) {
    page_ = page;
    updateGeometry();
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    if (!page_) return width;
    const QSizeF inches = PageSizeInches(*page_);
    return static_cast<int>(width * inches.height() / inches.width());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!page_) return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double dpi = width() / PageSizeInches(*page_).width();
    PaintPage(painter, *page_, dpi);
  }

 private:
  const Page* page_ = nullptr;
};

TPreviewDialog::TPreviewDialog(std::vector<Page> pages, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)) {
  setObjectName(QStringLiteral("TPreviewDialog"));
  setWindowTitle(QStringLiteral("Visualização"));
  resize(900, 1000);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  auto button = [this, bar](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    bar->addWidget(b);
    return b;
  };
  first_ = button("B_Primeira", QStringLiteral("<< Primeira"));
  prior_ = button("B_Anterior", QStringLiteral("< Anterior"));
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(QStringLiteral("L_Pagina"));
  bar->addWidget(pageLabel_);
  next_ = button("B_Proxima", QStringLiteral("Próxima >"));
  last_ = button("B_Ultima", QStringLiteral("Última >>"));
  bar->addStretch();
  auto* close = button("B_Fechar", QStringLiteral("Fechar"));
  layout->addLayout(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  view_ = new PageView(scroll);
  scroll->setWidget(view_);
  layout->addWidget(scroll, 1);
  connect(first_, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(prior_, &QPushButton::clicked, this, [this] { ShowPage(current_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowPage(current_ + 1); });
  connect(last_, &QPushButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  ShowPage(0);
}

void TPreviewDialog::ShowPage(int index) {
  current_ = std::clamp(index, 0, std::max(PageCount() - 1, 0));
  view_->SetPage(pages_.empty() ? nullptr : &pages_[static_cast<size_t>(current_)]);
  pageLabel_->setText(
      QStringLiteral("Página %1 de %2").arg(pages_.empty() ? 0 : current_ + 1).arg(PageCount()));
  first_->setEnabled(current_ > 0);
  prior_->setEnabled(current_ > 0);
  next_->setEnabled(current_ + 1 < PageCount());
  last_->setEnabled(current_ + 1 < PageCount());
}

void Preview(const TRDprint& job, QWidget* parent) {
  TPreviewDialog dialog(job.Pages(), parent);
  dialog.exec();
}

}  // namespace mp
