#pragma once
// The link between a dataset and its data-aware controls.
//
//   TDataSource DS_MainTable(this, "DS_MainTable");
//   DS_MainTable.SetDataSet(&MainTable);       // the dataset must outlive the link or be unset
//   DS_MainTable.OnDataChange = [](TDataSource&, db::TField* field) {...};  // record moved or a
//                                              // field changed (field null for the record)
//   DS_MainTable.OnStateChange = [](TDataSource&) {...};
//   DS_MainTable.UpdateRecord();               // every control writes its pending text
//   DS_MainTable.AutoEdit                      // typing into a control puts the dataset in edit
//
// FieldLink is what a control holds: data source + field name; it hears the dataset and asks
// the control to reload, puts the dataset into edit before a change, and finds the field by name
// (without regard to case) each time, since reopening rebuilds fields.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "db/TDataSet.h"

namespace dbc {

class TDataSource : public QObject {
 public:
  explicit TDataSource(QObject* owner = nullptr, const std::string& name = "");
  ~TDataSource() override;

  db::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(db::TDataSet* dataSet);
  db::TDataSetState State() const { return dataSet_ ? dataSet_->State() : db::TDataSetState::dsInactive; }
  bool Enabled = true;
  bool AutoEdit = true;

  std::function<void(TDataSource&, db::TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnStateChange;

  // Controls register here; `fn` hears every dataset event (and DataSetChange when the dataset
  // of the source changes).
  using LinkFn = std::function<void(db::TDataEvent, db::TField*)>;
  int AddLink(LinkFn fn, std::function<void()> updateData = nullptr);
  void RemoveLink(int id);
  void UpdateRecord();
  // Edit when browsing and AutoEdit is on; false when the dataset cannot be edited now.
  bool Edit();

 private:
  void Hear(db::TDataEvent event, db::TField* field);
  db::TDataSet* dataSet_ = nullptr;
  int listener_ = 0;
  struct Link {
    LinkFn fn;
    std::function<void()> updateData;
  };
  std::map<int, Link> links_;
  int nextLink_ = 1;
};

class FieldLink {
 public:
  // onChange: reload the control from the field; updateData: write the control's pending text.
  FieldLink(std::function<void()> onChange, std::function<void()> updateData);
  ~FieldLink();
  FieldLink(const FieldLink&) = delete;
  FieldLink& operator=(const FieldLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return fieldName_; }
  void SetDataField(const std::string& name);

  db::TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  db::TField* Field() const;  // nullptr when the dataset is closed or has no such field
  bool Active() const;
  bool Editing() const;
  // The field can take a change now (read-only flags, dataset state, AutoEdit).
  bool CanModify() const;
  // Puts the dataset into edit (AutoEdit); false when it cannot be modified.
  bool Edit();
  bool Modified = false;
  // Set while the control writes the field, so that it does not reload from its own change.
  bool Writing = false;

 private:
  void Attach();
  void Detach();
  std::function<void()> onChange_;
  std::function<void()> updateData_;
  QPointer<TDataSource> source_;
  int link_ = 0;
  std::string fieldName_;
};

}  // namespace dbc
