#pragma once
// The controls of the host's certificate windows that plain Qt widgets do not cover: the radio
// group with its item index, the date and time editors with their "not given" values, the memo
// bound to a field of a dataset and the order grid with multiple selection over a dataset.
#include <QAbstractTableModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimeEdit>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/TDataSet.h"
#include "forms/core/SysUtils.h"
#include "matrixprint/TRDprint.h"

class QButtonGroup;

namespace hw {

// Puts a print job back to its design settings (default style: none).
void ConfiguraImpressao(mp::TRDprint& job, int linhas, int colunas, mp::TLinhasPorPolegada lpp,
                        mp::TFonteTamanho fonte);

// Radio group: one item selected (-1 none).
class TRadioGroup : public QGroupBox {
 public:
  TRadioGroup(const QString& caption, const std::vector<std::string>& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::string> items_;
  QButtonGroup* group_;
};

// Date editor: the date typed as "dd/mm/yyyy"; an empty or invalid text gives the negative null
// date.
class TDateEdit : public QLineEdit {
 public:
  static constexpr forms::TDateTime NullDate = -700000.0;
  explicit TDateEdit(QWidget* parent = nullptr);
  forms::TDateTime Date() const;
  void SetDate(forms::TDateTime date);  // NullDate (or any value below 0) clears the editor
};

// Time editor of hours and minutes; 0 (00:00) means no time given.
class TTimeEdit : public QTimeEdit {
 public:
  explicit TTimeEdit(QWidget* parent = nullptr);
  forms::TDateTime Time() const;  // the fraction of a day
  void SetTime(forms::TDateTime time);
};

// Memo of the window's observation, wrapping long text at its width in characters. Text() is the
// text as typed, its lines joined by CR LF, in composed form (a letter followed by a combining
// accent, as text pasted from some documents has it, is read as the one accented letter it shows,
// one column); Lines() are the lines of that text as the memo shows them: a line
// holds at most Colunas() characters, followed by the blanks at which it wraps; it wraps where
// the text's line-breaking rules allow (after blanks, after a hyphen), and a word longer than
// the width is broken at the width. A last empty line (text ending in a line break) is not
// counted, and an empty memo has no line. The memo shows Colunas() columns whatever the length
// of its text (its vertical scroll bar is always there).
class TMemo : public QPlainTextEdit {
 public:
  static constexpr int kColunasPadrao = 72;
  explicit TMemo(QWidget* parent = nullptr);
  std::string Text() const;
  void SetText(const std::string& text);  // CR LF, LF or CR end a line
  std::vector<std::string> Lines() const;
  int LineCount() const { return static_cast<int>(Lines().size()); }
  // Deletes the shown lines from `index` on: the text ends where that line began.
  void DeleteLinesFrom(int index);
  int Colunas() const { return colunas_; }
  void SetColunas(int colunas);

  // The shown lines of a text (lines separated by '\n') at a width, as (start, length) in the text.
  static std::vector<std::pair<int, int>> LinhasVisiveis(const QString& texto, int colunas);

 private:
  QString TextoComposto() const;
  int colunas_ = kColunasPadrao;
};

// Memo showing a text field of the current record of a dataset; Text is the field's value, in
// composed form.
class TDBMemo : public QPlainTextEdit {
 public:
  TDBMemo(db::TDataSet& dataSet, std::string field, QWidget* parent = nullptr);
  ~TDBMemo() override;
  std::string Text() const;
  void Refresh();

 private:
  db::TDataSet& dataSet_;
  std::string field_;
  int listener_ = 0;
};

// Grid over the rows of a dataset with multiple selection by bookmarks. The current grid row
// follows the dataset and clicking a row makes it the current record.
class TDBGridMultiSelect : public QTableView {
 public:
  TDBGridMultiSelect(db::TDataSet& dataSet, QWidget* parent = nullptr);
  ~TDBGridMultiSelect() override;

  // Columns shown: field name and title; none: every field.
  void SetColumns(std::vector<std::pair<std::string, std::string>> columns);
  // The bookmarks of the selected rows, in row order.
  std::vector<db::TBookmark> SelectedRows() const;
  int SelectedCount() const { return static_cast<int>(SelectedRows().size()); }
  void SetRowSelected(db::TBookmark bookmark, bool on);
  void SelectAllRows();
  void ClearSelectedRows();
  db::TDataSet& DataSet() const { return dataSet_; }
  void Reload();

 private:
  class Model;
  void SyncSelection();
  db::TDataSet& dataSet_;
  Model* model_;
  std::set<db::TBookmark> selected_;
  std::vector<db::TBookmark> rowBookmarks_;
  std::vector<std::pair<std::string, std::string>> columns_;
  int listener_ = 0;
  bool syncing_ = false;
  bool reloading_ = false;
};

}  // namespace hw
