#pragma once
// Data-aware controls. Each shows one field of the current record of its data source's
// dataset, follows the record when it moves, and writes back:
//   text controls (TDBEdit, TDBMemo, TDBDateEdit, TDBTimeEdit, editable TDBComboBox) when the
//   focus leaves them (a value the field refuses raises, the text is selected and the focus
//   stays) or when UpdateRecord() / TDataSource::UpdateRecord() is called;
//   choice controls (TDBCheckBox, list-style TDBComboBox, TDBLookupComboBox) at once.
// Typing puts the dataset into edit (AutoEdit of the source); a key that cannot change the field
// (read-only, no record, a letter in a number) beeps and is dropped. Escape drops a pending edit.
// While focused a text control shows the field's edit text, otherwise its display text.
//
//   auto* edt = new TDBEdit(this);  edt->SetDataSource(&DS_MainTable);  edt->SetDataField("NOME");
//   TDBCheckBox: ValueChecked / ValueUnchecked (default "True"/"False"; "1"/"0" for numbers).
//   TDBComboBox: Items (addItem), SetListOnly(true) for a fixed drop-down list.
//   TDBLookupComboBox: SetListSource(&DS_Lista), KeyField, ListField; the data field takes the
//   key of the chosen row; KeyValue() is the current key.
//   TDBText: a label with the display text. TDBDateEdit ("  /  /    " when null) and
//   TDBTimeEdit ("hh:nn", or "hh:nn:ss" with ShowSeconds) clear the field when emptied.
//   SetReadOnly(bool): the control's own read-only switch (a read-only field or a missing
//   field make it read-only too); forms::SetReadOnly works on them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "dbcontrols/DataSetRows.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"

namespace dbc {

// The data link part every control shares.
class DataControl : public forms::ControlBehaviour {
 public:
  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const std::string& DataField() const { return link_.DataField(); }
  void SetDataField(const std::string& name) { link_.SetDataField(name); }
  db::TField* Field() const { return link_.Field(); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Load();
  }
  bool ControlReadOnly() const override { return readOnly_; }
  void SetControlReadOnly(bool readOnly) override { SetReadOnly(readOnly); }
  // Writes a pending change to the field.
  virtual void UpdateRecord() {}
  bool Modified() const { return link_.Modified; }

 protected:
  DataControl();
  virtual void Load() = 0;
  // The field takes input now; else beeps.
  bool BeginChange();
  bool EffectiveReadOnly() const;
  // Writes the field without hearing the change back; a pending edit is done when it succeeds.
  void Store(const std::function<void(db::TField&)>& write);
  void StoreText(const std::string& text);  // "" clears the field
  FieldLink link_;
  bool readOnly_ = false;
  bool loading_ = false;
};

class TDBEdit : public QLineEdit, public DataControl {
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  void UpdateRecord() override;
  void ControlEnter() override;
  void ControlExit() override;
  void ControlKeyDown(int& key, Qt::KeyboardModifiers) override;
  void ControlKeyPress(QChar& key) override;

 protected:
  void Load() override;
  virtual std::string EditText(db::TField& f) const;
  virtual std::string ShownText(db::TField& f) const;
  virtual bool IsEmptyText(const QString& text) const { return text.isEmpty(); }
  virtual void WriteText(db::TField& f, const std::string& text);
  virtual bool ValidChar(const db::TField& f, QChar c) const;
};

// Date or time typed through a mask; emptied means null.
class TDBMaskedDateTime : public TDBEdit {
 protected:
  TDBMaskedDateTime(QWidget* parent, const char* mask, std::string format, bool time);
  std::string EditText(db::TField& f) const override;
  std::string ShownText(db::TField& f) const override { return EditText(f); }
  bool IsEmptyText(const QString& text) const override;
  void WriteText(db::TField& f, const std::string& text) override;
  bool ValidChar(const db::TField&, QChar c) const override { return c.isDigit(); }

 private:
  std::string format_;
  bool time_;
};

class TDBDateEdit : public TDBMaskedDateTime {
 public:
  explicit TDBDateEdit(QWidget* parent = nullptr)
      : TDBMaskedDateTime(parent, "99/99/9999; ", "dd/mm/yyyy", false) {}
};

class TDBTimeEdit : public TDBMaskedDateTime {
 public:
  explicit TDBTimeEdit(QWidget* parent = nullptr, bool showSeconds = false)
      : TDBMaskedDateTime(parent, showSeconds ? "99:99:99; " : "99:99; ", showSeconds ? "hh:nn:ss" : "hh:nn",
                          true) {}
};

class TDBMemo : public QPlainTextEdit, public DataControl {
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  void UpdateRecord() override;
  void ControlExit() override { UpdateRecord(); }
  void ControlKeyPress(QChar& key) override;
  void ControlKeyDown(int& key, Qt::KeyboardModifiers) override;
  forms::EnterKeyAction EnterAction() const override { return forms::EnterKeyAction::KeepEnter; }

 protected:
  void Load() override;
};

class TDBCheckBox : public QCheckBox, public DataControl {
 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);
  std::string ValueChecked = "True";
  std::string ValueUnchecked = "False";

 protected:
  void Load() override;
  void nextCheckState() override;
};

class TDBComboBox : public QComboBox, public DataControl {
 public:
  explicit TDBComboBox(QWidget* parent = nullptr);
  void SetListOnly(bool listOnly);  // fixed drop-down list (no typing)
  void UpdateRecord() override;
  void ControlExit() override { UpdateRecord(); }

 protected:
  void Load() override;
};

class TDBLookupComboBox : public QComboBox, public DataControl {
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  ~TDBLookupComboBox() override;
  void SetListSource(TDataSource* source);
  TDataSource* ListSource() const { return listSource_; }
  std::string KeyField;
  std::string ListField;
  db::Variant KeyValue() const;
  void SetKeyValue(const db::Variant& key);  // writes the field (as a choice does)
  void RefreshList();

 protected:
  void Load() override;

 private:
  std::vector<db::Variant> keys_;
  QPointer<TDataSource> listSource_;
  int listLink_ = 0;
};

class TDBText : public QLabel, public DataControl {
 public:
  explicit TDBText(QWidget* parent = nullptr);

 protected:
  void Load() override;
};

}  // namespace dbc
