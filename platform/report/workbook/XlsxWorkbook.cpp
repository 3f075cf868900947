// The workbook writer over libxlsxwriter, a module of its own (see report/Workbook.h).
#include <xlsxwriter.h>

#include "forms/core/Exception.h"
#include "report/Workbook.h"

namespace {

class XlsxWorkbook : public report::Workbook {
 public:
  XlsxWorkbook(const std::string& path, const std::string& sheetName) : book_(workbook_new(path.c_str())) {
    if (!book_) throw forms::Exception("Cannot create file \"" + path + "\"");
    sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
    workbook_add_worksheet(book_, nullptr);
    date_ = Format("dd/mm/yyyy");
    dateTime_ = Format("dd/mm/yyyy hh:mm:ss");
    integer_ = Format("0");
  }
  ~XlsxWorkbook() override {
    if (book_) workbook_close(book_);
  }
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  void Text(int row, int col, const std::string& text) override {
    if (!text.empty()) Check(worksheet_write_string(sheet_, Row(row), Col(col), text.c_str(), nullptr));
  }
  void Number(int row, int col, double value) override {
    Check(worksheet_write_number(sheet_, Row(row), Col(col), value, nullptr));
  }
  void Integer(int row, int col, double value) override {
    Check(worksheet_write_number(sheet_, Row(row), Col(col), value, integer_));
  }
  void Date(int row, int col, double day, bool withTime) override {
    Check(worksheet_write_number(sheet_, Row(row), Col(col), day, withTime ? dateTime_ : date_));
  }
  void Width(int col, double width) override {
    worksheet_set_column(sheet_, Col(col), Col(col), width, nullptr);
  }
  void Save() override {
    lxw_workbook* book = book_;
    book_ = nullptr;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) throw forms::Exception(lxw_strerror(error));
  }

 private:
  lxw_format* Format(const char* mask) {
    lxw_format* f = workbook_add_format(book_);
    format_set_num_format(f, mask);
    return f;
  }
  static lxw_row_t Row(int r) { return static_cast<lxw_row_t>(r); }
  static lxw_col_t Col(int c) { return static_cast<lxw_col_t>(c); }
  static void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw forms::Exception(lxw_strerror(error));
  }
  lxw_workbook* book_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* date_ = nullptr;
  lxw_format* dateTime_ = nullptr;
  lxw_format* integer_ = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) report::Workbook* kb_workbook_new(
    const std::string* path, const std::string* sheetName) {
  return new XlsxWorkbook(*path, *sheetName);
}
