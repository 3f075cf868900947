#pragma once
// Excel 2007 workbooks for the exports. The writer and its libraries (the spreadsheet writer,
// the zip library, OpenSSL) live in a module (workbook/XlsxWorkbook.cpp) that kb_report loads
// on the first workbook written, so that a process that exports none never loads them.
#include <memory>
#include <string>

namespace report {

// A workbook being written: its first sheet (where the cells go) and an empty second sheet, with
// date, date-time and integer number formats. Save closes and checks it; a workbook freed
// without Save is closed as it stands.
class Workbook {
 public:
  virtual ~Workbook() = default;
  // An empty text writes no cell.
  virtual void Text(int row, int col, const std::string& text) = 0;
  virtual void Number(int row, int col, double value) = 0;
  virtual void Integer(int row, int col, double value) = 0;
  // A day number as a date cell ("dd/mm/yyyy", with " hh:mm:ss" when withTime).
  virtual void Date(int row, int col, double day, bool withTime) = 0;
  virtual void Width(int col, double width) = 0;
  virtual void Save() = 0;
};

// Raises forms::Exception when the file cannot be created or the module cannot be loaded.
std::unique_ptr<Workbook> NewWorkbook(const std::string& path, const std::string& sheetName);

}  // namespace report
