// The workbook writer over libxlsxwriter, a module of its own (see report/Workbook.h).
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <fstream>
#include <sstream>

#include "forms/core/Exception.h"
#include "forms/core/OutputFile.h"
#include "report/Workbook.h"

namespace {

// The workbook is made in a folder of its own (owner-only, in the system's temporary folder) and
// then written at the path named by the rule of every output file (forms/core/OutputFile.h): what
// stands there and is no regular file is refused before anything is made.
class XlsxWorkbook : public report::Workbook {
 public:
  XlsxWorkbook(const std::string& path, const std::string& sheetName) : path_(path) {
    forms::CheckOutputFile(path);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kb-planilha.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw forms::Exception("Cannot create file \"" + path + "\"");
    folder_ = pattern;
    made_ = folder_ + "/planilha.xlsx";
    book_ = workbook_new(made_.c_str());
    if (!book_) {
      Discard();
      throw forms::Exception("Cannot create file \"" + path + "\"");
    }
    sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
    workbook_add_worksheet(book_, nullptr);
    date_ = Format("dd/mm/yyyy");
    dateTime_ = Format("dd/mm/yyyy hh:mm:ss");
    integer_ = Format("0");
  }
  ~XlsxWorkbook() override {
    if (book_) workbook_close(book_);
    Discard();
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
    std::ifstream in(made_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw forms::Exception("Cannot create file \"" + path_ + "\"");
    forms::WriteOutputFile(path_, bytes.str());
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
  void Discard() {
    if (folder_.empty()) return;
    ::unlink(made_.c_str());
    ::rmdir(folder_.c_str());
    folder_.clear();
  }
  std::string path_, folder_, made_;
  lxw_workbook* book_ = nullptr;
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
