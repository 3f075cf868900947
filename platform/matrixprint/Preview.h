#pragma once
// The preview of a job's pages: one page at a time, scaled to the window, with page navigation.
#include <QDialog>
#include <vector>

#include "matrixprint/TRDprint.h"

class QLabel;
class QPushButton;

namespace mp {

class PageView;

class TPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TPreviewDialog(std::vector<Page> pages, QWidget* parent = nullptr);
  int CurrentPage() const { return current_; }  // 0-based
  int PageCount() const { return static_cast<int>(pages_.size()); }
  void ShowPage(int index);

 private:
  std::vector<Page> pages_;
  int current_ = 0;
  PageView* view_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* prior_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* last_ = nullptr;
};

// Shows the job's pages in a modal preview.
void Preview(const TRDprint& job, QWidget* parent = nullptr);

}  // namespace mp
