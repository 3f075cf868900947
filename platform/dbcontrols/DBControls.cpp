#include "dbcontrols/DBControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/SysUtils.h"

namespace dbc {

namespace {
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
bool Same(const db::Variant& a, const db::Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsNumeric() && b.IsNumeric()) return a.AsFloat() == b.AsFloat();
  return a.AsString() == b.AsString();
}
}  // namespace

DataControl::DataControl() : link_([this] { Load(); }, [this] { UpdateRecord(); }) {}

bool DataControl::EffectiveReadOnly() const {
  db::TField* f = link_.Field();
  return readOnly_ || !f || f->ReadOnly;
}

void DataControl::Store(const std::function<void(db::TField&)>& write) {
  db::TField* f = Field();
  if (!f) return;
  struct Reset {
    FieldLink& l;
    ~Reset() { l.Writing = false; }
  } reset{link_};
  link_.Writing = true;
  write(*f);
  link_.Modified = false;
}

void DataControl::StoreText(const std::string& text) {
  Store([&](db::TField& f) {
    if (text.empty())
      f.Clear();
    else
      f.SetAsString(text);
  });
}

bool DataControl::BeginChange() {
  if (EffectiveReadOnly() || !link_.Edit()) {
    forms::Beep();
    return false;
  }
  return true;
}

// ---- TDBEdit ----------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!loading_) link_.Modified = true;
  });
}

std::string TDBEdit::EditText(db::TField& f) const {
  return f.Text();
}
std::string TDBEdit::ShownText(db::TField& f) const {
  return f.DisplayText();
}

void TDBEdit::Load() {
  loading_ = true;
  db::TField* f = Field();
  if (isReadOnly() != EffectiveReadOnly()) setReadOnly(EffectiveReadOnly());
  if (!f) {
    setText(QString());
  } else {
    const int maxLen =
        (f->DataType() == db::FieldType::String || f->DataType() == db::FieldType::FixedChar) && f->Size() > 0
            ? f->Size()
            : 32767;
    if (maxLength() != maxLen) setMaxLength(maxLen);  // setting it again would drop the selection
    const QString t = Q(hasFocus() ? EditText(*f) : ShownText(*f));
    if (t != text()) setText(t);  // the same text keeps the selection
  }
  loading_ = false;
}

void TDBEdit::WriteText(db::TField& f, const std::string& text) {
  if (text.empty())
    f.Clear();
  else
    f.SetAsString(text);
}

void TDBEdit::UpdateRecord() {
  if (!link_.Modified) return;
  try {
    const QString t = text();
    Store([&](db::TField& f) { WriteText(f, IsEmptyText(t) ? std::string() : t.toStdString()); });
  } catch (...) {
    selectAll();
    throw;
  }
}

void TDBEdit::ControlEnter() {
  if (!link_.Modified) {
    if (db::TField* f = Field()) {
      loading_ = true;
      setText(Q(EditText(*f)));
      loading_ = false;
    }
  }
  selectAll();
}

void TDBEdit::ControlExit() {
  UpdateRecord();
  if (db::TField* f = Field()) {
    loading_ = true;
    setText(Q(ShownText(*f)));
    loading_ = false;
  }
}

bool TDBEdit::ValidChar(const db::TField& f, QChar c) const {
  switch (f.DataType()) {
    case db::FieldType::Integer:
      return c.isDigit() || c == '-' || c == '+';
    case db::FieldType::Float:
    case db::FieldType::BCD:
      return c.isDigit() || c == '-' || c == '+' || c == 'e' || c == 'E' ||
             c == QChar(forms::FormatSettings().DecimalSeparator);
    default:
      return true;
  }
}

void TDBEdit::ControlKeyDown(int& key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Escape && link_.Modified) {
    link_.Modified = false;
    loading_ = true;
    if (db::TField* f = Field()) setText(Q(EditText(*f)));
    loading_ = false;
    selectAll();
    key = 0;
  } else if (key == Qt::Key_Delete && !BeginChange()) {
    key = 0;
  }
}

void TDBEdit::ControlKeyPress(QChar& key) {
  const ushort c = key.unicode();
  if (c == 3) return;  // copy
  if (c == 13 || c == 27 || (c < 32 && c != 8 && c != 22 && c != 24)) return;
  db::TField* f = Field();
  if (c >= 32 && f && !ValidChar(*f, key)) {
    forms::Beep();
    key = QChar(0);
    return;
  }
  if (!BeginChange()) key = QChar(0);
}

// ---- Date and time edits ----------------------------------------------------------------------

TDBMaskedDateTime::TDBMaskedDateTime(QWidget* parent, const char* mask, std::string format, bool time)
    : TDBEdit(parent), format_(std::move(format)), time_(time) {
  setInputMask(mask);
}

std::string TDBMaskedDateTime::EditText(db::TField& f) const {
  return f.IsNull() ? std::string() : forms::FormatDateTime(format_, f.AsDateTime());
}

bool TDBMaskedDateTime::IsEmptyText(const QString& text) const {
  for (QChar c : text)
    if (c.isDigit()) return false;
  return true;
}

void TDBMaskedDateTime::WriteText(db::TField& f, const std::string& text) {
  if (text.empty()) {
    f.Clear();
    return;
  }
  forms::TFormatSettings fs = forms::FormatSettings();
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  std::string t = text;
  for (char& ch : t)
    if (ch == ' ') ch = '0';
  // The part the control does not edit stays as the field had it.
  const double old = f.IsNull() ? 0 : f.AsDateTime();
  if (time_)
    f.SetAsDateTime(forms::DateOf(old) + forms::StrToTime(t, fs));
  else
    f.SetAsDateTime(forms::StrToDate(t, fs) + forms::TimeOf(old));
}

// ---- TDBMemo --------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!loading_) link_.Modified = true;
  });
}

void TDBMemo::Load() {
  loading_ = true;
  db::TField* f = Field();
  setReadOnly(EffectiveReadOnly());
  setPlainText(f ? Q(f->AsString()) : QString());
  loading_ = false;
}

void TDBMemo::UpdateRecord() {
  if (link_.Modified) StoreText(toPlainText().toStdString());
}

void TDBMemo::ControlKeyPress(QChar& key) {
  const ushort c = key.unicode();
  if (c == 3 || c == 27 || (c < 32 && c != 8 && c != 13 && c != 22 && c != 24)) return;
  if (!BeginChange()) key = QChar(0);
}

void TDBMemo::ControlKeyDown(int& key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Delete && !BeginChange()) key = 0;
}

// ---- TDBCheckBox ------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {}

void TDBCheckBox::Load() {
  db::TField* f = Field();
  bool on = false;
  if (f && !f->IsNull()) {
    if (f->DataType() == db::FieldType::Boolean)
      on = f->AsBoolean();
    else
      on = forms::SameText(forms::Trim(f->AsString()), ValueChecked);
  }
  setChecked(on);
}

void TDBCheckBox::nextCheckState() {
  db::TField* f = Field();
  if (!f || !BeginChange()) return;
  const bool on = !isChecked();
  forms::RunGuarded([&] {
    Store([&](db::TField& field) {
      if (field.DataType() == db::FieldType::Boolean)
        field.SetAsBoolean(on);
      else
        field.SetAsString(on ? ValueChecked : ValueUnchecked);
    });
  });
  Load();
}

// ---- TDBComboBox -------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (loading_) return;
    db::TField* f = Field();
    if (!f) return;
    forms::RunGuarded([&] {
      if (!BeginChange()) {
        Load();
        return;
      }
      StoreText(itemText(index).toStdString());
    });
  });
}

void TDBComboBox::SetListOnly(bool listOnly) {
  setEditable(!listOnly);
  if (!listOnly && lineEdit())
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
      if (!loading_) link_.Modified = true;
    });
  Load();
}

void TDBComboBox::Load() {
  loading_ = true;
  db::TField* f = Field();
  const QString t = f ? Q(f->AsString()) : QString();
  const int i = findText(t);
  if (isEditable()) {
    setCurrentIndex(i);
    setEditText(t);
    if (lineEdit()) lineEdit()->setReadOnly(EffectiveReadOnly());
  } else {
    setCurrentIndex(i);
  }
  link_.Modified = false;
  loading_ = false;
}

void TDBComboBox::UpdateRecord() {
  if (link_.Modified && isEditable()) StoreText(currentText().toStdString());
}

// ---- TDBLookupComboBox ------------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (loading_ || index < 0 || index >= static_cast<int>(keys_.size())) return;
    forms::RunGuarded([&] { SetKeyValue(keys_[static_cast<size_t>(index)]); });
  });
}

TDBLookupComboBox::~TDBLookupComboBox() {
  if (listSource_ && listLink_) listSource_->RemoveLink(listLink_);
}

void TDBLookupComboBox::SetListSource(TDataSource* source) {
  if (listSource_ && listLink_) listSource_->RemoveLink(listLink_);
  listSource_ = source;
  listLink_ = 0;
  if (source)
    listLink_ = source->AddLink([this](db::TDataEvent e, db::TField*) {
      if (e == db::TDataEvent::Open || e == db::TDataEvent::Close || e == db::TDataEvent::DataSetChange)
        RefreshList();
    });
  RefreshList();
}

void TDBLookupComboBox::RefreshList() {
  loading_ = true;
  clear();
  keys_.clear();
  db::TDataSet* ds = listSource_ ? listSource_->DataSet() : nullptr;
  db::TField* key = ds && ds->Active() ? ds->FindField(KeyField) : nullptr;
  db::TField* text = ds && ds->Active() ? ds->FindField(ListField.substr(0, ListField.find(';'))) : nullptr;
  if (key && text) {
    DataSetRows rows(*ds);
    for (int r = 0; r < rows.Count(); ++r) {
      keys_.push_back(rows.Value(r, key->Index()));
      addItem(Q(rows.Value(r, text->Index()).AsString()));
    }
  }
  loading_ = false;
  Load();
}

db::Variant TDBLookupComboBox::KeyValue() const {
  db::TField* f = Field();
  return f ? f->Value() : db::Variant();
}

void TDBLookupComboBox::SetKeyValue(const db::Variant& key) {
  db::TField* f = Field();
  if (!f) return;
  if (!BeginChange()) {
    Load();
    return;
  }
  try {
    Store([&](db::TField& field) { field.SetValue(key); });
  } catch (...) {
    Load();
    throw;
  }
  Load();
}

void TDBLookupComboBox::Load() {
  loading_ = true;
  int index = -1;
  if (db::TField* f = Field())
    for (size_t i = 0; i < keys_.size(); ++i)
      if (Same(keys_[i], f->Value())) {
        index = static_cast<int>(i);
        break;
      }
  setCurrentIndex(index);
  loading_ = false;
}

// ---- TDBText ---------------------------------------------------------------------------------------

TDBText::TDBText(QWidget* parent) : QLabel(parent) {}

void TDBText::Load() {
  db::TField* f = Field();
  setText(f ? Q(f->DisplayText()) : QString());
}

}  // namespace dbc
