#include "dbcontrols/DataSource.h"

namespace dbc {

TDataSource::TDataSource(QObject* owner, const std::string& name) : QObject(owner) {
  setObjectName(QString::fromStdString(name));
}

TDataSource::~TDataSource() {
  if (dataSet_ && listener_) dataSet_->RemoveListener(listener_);
}

void TDataSource::SetDataSet(db::TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_ && listener_) dataSet_->RemoveListener(listener_);
  listener_ = 0;
  dataSet_ = dataSet;
  if (dataSet_)
    listener_ = dataSet_->AddListener([this](db::TDataSet&, db::TDataEvent e, db::TField* f) { Hear(e, f); });
  Hear(db::TDataEvent::DataSetChange, nullptr);
}

void TDataSource::Hear(db::TDataEvent event, db::TField* field) {
  if (!Enabled) return;
  const auto links = links_;  // a control may unlink while hearing
  for (const auto& [id, link] : links)
    if (links_.count(id)) link.fn(event, field);
  if (event == db::TDataEvent::StateChange) {
    if (OnStateChange) OnStateChange(*this);
  } else if (event != db::TDataEvent::Close && OnDataChange) {
    OnDataChange(*this, event == db::TDataEvent::FieldChange ? field : nullptr);
  }
}

int TDataSource::AddLink(LinkFn fn, std::function<void()> updateData) {
  const int id = nextLink_++;
  links_[id] = Link{std::move(fn), std::move(updateData)};
  return id;
}

void TDataSource::RemoveLink(int id) {
  links_.erase(id);
}

void TDataSource::UpdateRecord() {
  const auto links = links_;
  for (const auto& [id, link] : links)
    if (links_.count(id) && link.updateData) link.updateData();
}

bool TDataSource::Edit() {
  if (!dataSet_ || !dataSet_->Active()) return false;
  const auto s = dataSet_->State();
  if (s == db::TDataSetState::dsEdit || s == db::TDataSetState::dsInsert) return true;
  if (!AutoEdit) return false;
  if (dataSet_->IsEmpty()) return false;
  dataSet_->Edit();
  return true;
}

// ---- FieldLink -----------------------------------------------------------------------------------

FieldLink::FieldLink(std::function<void()> onChange, std::function<void()> updateData)
    : onChange_(std::move(onChange)), updateData_(std::move(updateData)) {}

FieldLink::~FieldLink() {
  Detach();
}

void FieldLink::Detach() {
  if (source_ && link_) source_->RemoveLink(link_);
  link_ = 0;
}

void FieldLink::Attach() {
  if (!source_) return;
  link_ = source_->AddLink(
      [this](db::TDataEvent e, db::TField* f) {
        if (Writing) return;
        if (e == db::TDataEvent::FieldChange && f && f != Field()) return;
        Modified = false;
        if (onChange_) onChange_();
      },
      [this] {
        if (updateData_) updateData_();
      });
}

void FieldLink::SetDataSource(TDataSource* source) {
  Detach();
  source_ = source;
  Attach();
  Modified = false;
  if (onChange_) onChange_();
}

void FieldLink::SetDataField(const std::string& name) {
  fieldName_ = name;
  Modified = false;
  if (onChange_) onChange_();
}

db::TField* FieldLink::Field() const {
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || fieldName_.empty()) return nullptr;
  return ds->FindField(fieldName_);
}

bool FieldLink::Active() const {
  return Field() != nullptr;
}

bool FieldLink::Editing() const {
  db::TDataSet* ds = DataSet();
  return ds && (ds->State() == db::TDataSetState::dsEdit || ds->State() == db::TDataSetState::dsInsert);
}

bool FieldLink::CanModify() const {
  db::TField* f = Field();
  if (!f || f->ReadOnly) return false;
  return Editing() || (source_ && source_->AutoEdit && !DataSet()->IsEmpty());
}

bool FieldLink::Edit() {
  if (!CanModify()) return false;
  return source_->Edit();
}

}  // namespace dbc
