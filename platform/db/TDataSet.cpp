/*
 * Keeps a query result in memory as rows with a cursor, and lets the rows be edited without
 * writing to the database at once. While a row is edited or inserted, its values live in buffer_,
 * and reads go there instead of to the row; Post moves them into the row and keeps the first
 * originals. Changed rows and the deleted_ list wait until ApplyUpdates hands them to the update
 * object. After that CommitUpdates makes the present values the new baseline, while CancelUpdates
 * puts the originals back. Moves of the cursor first post or cancel an open edit.
 */
#include "db/TDataSet.h"

#include <algorithm>
#include <memory>
#include <new>

#include "db/Session.h"
#include "db/TUpdateSQL.h"
#include "forms/core/SysUtils.h"

namespace db {

namespace {

// FieldValue returns a reference, so the Null it gives when there is no current row has to outlive
// the call.
const Variant kNull;

// A value turned into what a field of the type holds; an empty text clears a non-text field.
Variant Convert(const Variant& v, FieldType type) {
  // Null passes through for every type, so the conversions below only see real values.
  if (v.IsNull()) return v;
  bool emptyText = v.Type() == VarType::String && v.Bytes().empty();
  switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
      return v.Type() == VarType::String ? v : Variant(v.AsString());
    case FieldType::Integer:
      if (emptyText) return Variant();
      return v.Type() == VarType::Integer ? v : Variant(v.AsInteger());
    case FieldType::Float:
    case FieldType::BCD:
      if (emptyText) return Variant();
      return v.Type() == VarType::Float ? v : Variant(v.AsFloat());
    case FieldType::DateTime:
    case FieldType::Date:
      if (emptyText) return Variant();
      return v.Type() == VarType::DateTime ? v : Variant::DateTime(v.AsDateTime());
    case FieldType::Blob:
      return v.Type() == VarType::Blob
                 ? v
                 : Variant::Blob(v.Type() == VarType::String ? v.Bytes() : v.AsString());
    case FieldType::Boolean:
      return Variant(v.AsBoolean());
    case FieldType::Unknown:
      break;
  }
  return v;
}

// Whether Convert would give the value back unchanged (no conversion, no copy to make first).
bool HoldsAs(const Variant& v, FieldType type) {
  switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
      return v.IsNull() || v.Type() == VarType::String;
    case FieldType::Integer:
      return v.IsNull() || v.Type() == VarType::Integer;
    case FieldType::Float:
    case FieldType::BCD:
      return v.IsNull() || v.Type() == VarType::Float;
    case FieldType::DateTime:
    case FieldType::Date:
      return v.IsNull() || v.Type() == VarType::DateTime;
    case FieldType::Blob:
      return v.IsNull() || v.Type() == VarType::Blob;
    case FieldType::Boolean:
      return v.IsNull() || v.Type() == VarType::Boolean;
    case FieldType::Unknown:
      return true;
  }
  return false;
}

// Changes only the bytes a to z, whatever the locale, so letters outside ASCII still have to match
// exactly in a case-insensitive Locate.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

TDataSet::TDataSet(std::string name) : Name(std::move(name)) {}

TDataSet::~TDataSet() {
  // The update object points back here. The link is cleared only if it is still ours, because the
  // object may have been attached to another dataset since.
  if (updateObject_ && updateObject_->dataSet_ == this) updateObject_->dataSet_ = nullptr;
}

// Always throws, and callers rely on that: the code after a Fail call assumes that the check
// passed.
void TDataSet::Fail(const std::string& message) const {
  throw EDatabaseError(Prefix() + message);
}

void TDataSet::CheckActive() const {
  if (state_ == TDataSetState::dsInactive) Fail("Cannot perform this operation on a closed dataset");
}

// Changes are held in the rows until they are applied, so only a dataset with cached updates on
// can be edited.
void TDataSet::CheckEditable() const {
  CheckActive();
  if (!cachedUpdates_) Fail("Cannot modify a read-only dataset");
}

void TDataSet::Fire(const TDataSetNotifyEvent& event) {
  if (event) event(*this);
}

void TDataSet::NotifyListeners(TDataEvent event, TField* field) {
  // The loop runs over a copy, so a listener may add or remove listeners while it is called. One
  // removed during the round is still called in that round.
  auto copy = listeners_;
  for (auto& [id, listener] : copy) listener(*this, event, field);
}

int TDataSet::AddListener(Listener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  // Ids only count up, so an id that was removed is not given to a later listener.
  return nextListener_++;
}

void TDataSet::RemoveListener(int id) {
  listeners_.erase(
      std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& l) { return l.first == id; }),
      listeners_.end());
}

void TDataSet::EnableControls() {
  // Calls nest: only the step from 1 to 0 notifies, and surplus calls leave the counter at 0.
  if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Opening

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  rows_.clear();
  deleted_.clear();
  store_.Clear();
  try {
    InternalOpen();
  } catch (...) {
    // Rows fetched before the failure are dropped, and the dataset stays closed because state_
    // changes only after InternalOpen returns.
    rows_.clear();
    throw;
  }
  state_ = TDataSetState::dsBrowse;
  // A current_ of -1 means no row. An empty result is at its beginning and its end at once, so
  // loops in either direction stop immediately.
  current_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  modified_ = false;
  Fire(AfterOpen);
  Fire(AfterScroll);
  Notify(TDataEvent::Open);
}

void TDataSet::Close() {
  if (!Active()) return;
  // Close itself neither posts an open edit nor applies cached changes, so a BeforeClose handler
  // that wants them kept has to act here.
  Fire(BeforeClose);
  InternalClose();
  state_ = TDataSetState::dsInactive;
  rows_.clear();
  deleted_.clear();
  store_.Clear();
  buffer_.clear();
  current_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
  Fire(AfterClose);
  Notify(TDataEvent::Close);
}

void TDataSet::DefineFields(const std::vector<ColumnDef>& columns) {
  // If names and types match in order, the TField objects are kept, so pointers to them and their
  // event handlers survive a reopen. Otherwise all fields are destroyed and rebuilt, and old
  // pointers become invalid.
  bool same = columns.size() == fields_.size();
  for (size_t i = 0; same && i < columns.size(); ++i)
    same = fields_[i]->name_ == columns[i].name && fields_[i]->type_ == columns[i].type;
  if (same) {
    for (size_t i = 0; i < columns.size(); ++i) fields_[i]->size_ = columns[i].size;
    return;
  }
  fields_.clear();
  for (size_t i = 0; i < columns.size(); ++i)
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), columns[i].name, columns[i].type,
                                               columns[i].size));
}

Variant* TDataSet::NewRow(int width) {
  Row& r = rows_.emplace_back();
  r.id = nextId_++;
  // seq is the place in fetch order, counted from 0, which RestoreOrder sorts by. The id serves as
  // the bookmark and does not depend on position.
  r.seq = rows_.size() - 1;
  r.values = store_.AddFetched(static_cast<size_t>(width));
  return r.values;
}

void TDataSet::ValueStore::NewChunk(size_t n) {
  // Chunks grow with the result (up to 64k values each), so small results stay small. Their
  // values are made as the rows come, in memory the fetch is about to write anyway.
  const size_t next = std::min<size_t>(chunks_.empty() ? 256 : chunks_.back().capacity * 2, size_t{1} << 16);
  // A row's values must lie side by side, so a request larger than the growth step sets the size:
  // a first request for 300 values gets 300, not 256, and the next chunk then doubles to 600.
  const size_t capacity = std::max(next, n);
  // Room for the entry is made before the memory is allocated, so push_back cannot throw and leak
  // the new block.
  chunks_.reserve(chunks_.size() + 1);
  chunks_.push_back({static_cast<Variant*>(::operator new(capacity * sizeof(Variant))), 0, capacity});
}

void TDataSet::ValueStore::Clear() {
  for (Chunk& c : chunks_) {
    // Only the first c.used values have been constructed; the rest of the chunk is raw memory.
    // Without owning_ no destructors run, so a value that owns memory must not sit in a chunk
    // while the flag is false.
    if (owning_) std::destroy_n(c.values, c.used);
    ::operator delete(c.values);
  }
  chunks_.clear();
  texts_.Clear();
  owning_ = false;
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool TDataSet::IsEmpty() const {
  CheckActive();
  // A row being inserted is not in rows_ until Post, but it already counts as content here.
  return rows_.empty() && state_ != TDataSetState::dsInsert;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(rows_.size());
}

int TDataSet::RecNo() const {
  CheckActive();
  // Gives the place the new row will take: while appending to 3 rows this is 4, though RecordCount
  // still says 3.
  if (state_ == TDataSetState::dsInsert) return insertAt_ + 1;
  return current_ < 0 ? -1 : current_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  if (rows_.empty()) return;
  // Clamped after CheckBrowseMode, which may have posted a new row. With 5 rows, 0 goes to the
  // first and 9 to the last.
  int target = std::clamp(recNo, 1, static_cast<int>(rows_.size())) - 1;
  Fire(BeforeScroll);
  current_ = target;
  bof_ = eof_ = false;
  Fire(AfterScroll);
  Notify(TDataEvent::Scroll);
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  current_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  Fire(AfterScroll);
  Notify(TDataEvent::Scroll);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  current_ = static_cast<int>(rows_.size()) - 1;
  eof_ = true;
  bof_ = rows_.empty();
  Fire(AfterScroll);
  Notify(TDataEvent::Scroll);
}

void TDataSet::Next() {
  MoveBy(1);
}
void TDataSet::Prior() {
  MoveBy(-1);
}

// Returns the signed number of rows really moved. The end flags are set only when the move is cut
// short: with 5 rows and current_ at 3, MoveBy(3) moves 1, sets eof_ and returns 1. Reaching the
// last row exactly leaves eof_ false, so a loop that tests it after each Next still visits that
// row.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  int moved = 0;
  Fire(BeforeScroll);
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = eof_ = false;
    int last = static_cast<int>(rows_.size()) - 1;
    if (distance > 0) {
      moved = std::min(distance, last - current_);
      if (moved < distance) eof_ = true;
    } else {
      moved = -std::min(-distance, current_);
      if (moved > distance) bof_ = true;
    }
    current_ += moved;
  }
  Fire(AfterScroll);
  // The scroll events fire even when nothing moved, but listeners hear only of a real move.
  if (moved != 0) Notify(TDataEvent::Scroll);
  return moved;
}

TBookmark TDataSet::GetBookmark() const {
  CheckActive();
  // 0 stands for no row. During an insert this is still the row the cursor was on, as the new one
  // gets its id in Post.
  return current_ < 0 ? 0 : rows_[current_].id;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return false;
  for (const Row& r : rows_)
    if (r.id == bookmark) return true;
  return false;
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  // Done before the search, since posting an insert shifts the positions of later rows.
  CheckActive();
  CheckBrowseMode();
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == bookmark) {
      Fire(BeforeScroll);
      current_ = static_cast<int>(i);
      bof_ = eof_ = false;
      Fire(AfterScroll);
      Notify(TDataEvent::Scroll);
      return;
    }
  Fail("Record not found");
}

// Searches from the first row, not from the cursor, and stops at the first match. When nothing
// matches, the cursor stays, but an open edit has already been posted or cancelled.
bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& keyValues, unsigned options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<TField*> keys;
  size_t start = 0;
  // For "ID;NAME" start runs 0, 3, 8 and stops past the length of 7. Empty parts are skipped, so
  // "ID;" gives one key.
  while (start <= keyFields.size()) {
    size_t end = keyFields.find(';', start);
    if (end == std::string::npos) end = keyFields.size();
    std::string name = forms::Trim(keyFields.substr(start, end - start));
    if (!name.empty()) keys.push_back(&FieldByName(name));
    start = end + 1;
  }
  if (keys.empty() || keys.size() != keyValues.size()) Fail("Locate needs one value per key field");
  bool ci = options & loCaseInsensitive, partial = options & loPartialKey;
  // The wanted texts are prepared once here rather than again for each row.
  std::vector<std::string> texts(keys.size());
  for (size_t k = 0; k < keys.size(); ++k)
    texts[k] = ci ? UpperAscii(keyValues[k].AsString()) : keyValues[k].AsString();
  const TDataSet& self = *this;
  auto matches = [&](const Row& r) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const Variant& v = self.Values(r)[keys[k]->Index()];
      const Variant& want = keyValues[k];
      // Null matches only Null, even in a partial search.
      if (v.IsNull() || want.IsNull()) {
        if (v.IsNull() != want.IsNull()) return false;
        continue;
      }
      // Numbers and dates are compared by value unless an option is set. Either option forces a
      // comparison as text, so a partial search for 12 also finds 123.
      bool textual = ci || partial ||
                     !(keys[k]->IsNumeric() || keys[k]->DataType() == FieldType::DateTime ||
                       keys[k]->DataType() == FieldType::Date);
      if (textual) {
        std::string s = ci ? UpperAscii(v.AsString()) : v.AsString();
        if (partial ? s.compare(0, texts[k].size(), texts[k]) != 0 : s != texts[k]) return false;
      } else if (v.AsFloat() != want.AsFloat()) {
        return false;
      }
    }
    return true;
  };
  for (size_t i = 0; i < rows_.size(); ++i)
    if (matches(rows_[i])) {
      Fire(BeforeScroll);
      current_ = static_cast<int>(i);
      bof_ = eof_ = false;
      Fire(AfterScroll);
      Notify(TDataEvent::Scroll);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Fields

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& f : fields_)
    if (SameName(f->name_, name)) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
  if (TField* f = FindField(name)) return *f;
  throw EFieldNotFound(Name, name);
}

std::vector<std::string> TDataSet::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : fields_) names.push_back(f->name_);
  return names;
}

const Variant& TDataSet::FieldValue(int index) const {
  CheckActive();
  // The reference points into the buffer or the row, so it should be read before the next edit,
  // post or close.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return buffer_[index];
  if (current_ < 0) return kNull;
  return Values(rows_[current_])[index];
}

const Variant& TDataSet::ValueAt(int row, int field) const {
  // Row numbers are those the user sees. With insertAt_ at 1, row 0 is rows_[0], row 1 is the
  // buffer and row 2 is rows_[1].
  CheckActive();
  if ((state_ == TDataSetState::dsEdit && row == current_) ||
      (state_ == TDataSetState::dsInsert && row == insertAt_))
    return buffer_.at(static_cast<size_t>(field));
  if (state_ == TDataSetState::dsInsert && row > insertAt_) --row;  // the new row sits before it
  if (row < 0 || row >= static_cast<int>(rows_.size()) || field < 0 || field >= FieldCount())
    Fail("Record or field out of range");
  return Values(rows_[static_cast<size_t>(row)])[field];
}

Variant TDataSet::FieldOldValue(int index) const {
  CheckActive();
  // An inserted row has no original, so its old values are Null. During an edit the result comes
  // from the stored row, not from the buffer.
  if (state_ == TDataSetState::dsInsert || current_ < 0) return Variant();
  const Row& r = rows_[current_];
  if (r.status == TUpdateStatus::usInserted) return Variant();
  return r.old ? (*r.old)[index] : Values(r)[index];
}

void TDataSet::SetFieldValue(TField& field, const Variant& value) {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {  // both imply active
    CheckActive();
    Fail("Not in edit or insert mode");
  }
  if (field.ReadOnly) Fail("Field '" + field.name_ + "' cannot be modified");
  Variant& slot = buffer_[field.index_];
  // The direct path is taken only without OnValidate, because a refused value needs the earlier
  // one kept for the way back.
  if (!field.OnValidate && HoldsAs(value, field.type_)) {
    slot = value;
  } else if (Variant converted = Convert(value, field.type_); field.OnValidate) {
    Variant before = slot;
    // The new value is in place before OnValidate runs, so the handler can read it through the
    // field. If the handler throws, the old value returns and modified_ stays as it was.
    slot = std::move(converted);
    try {
      field.OnValidate(field);
    } catch (...) {
      slot = std::move(before);
      throw;
    }
  } else {
    slot = std::move(converted);
  }
  modified_ = true;
  // Only blob fields get a change flag of their own; it is reset when an edit or insert begins and
  // when it ends.
  if (field.IsBlob()) field.modified_ = true;
  if (field.OnChange) field.OnChange(field);
  Notify(TDataEvent::FieldChange, &field);
}

void TDataSet::ResetFieldModified() {
  for (auto& f : fields_) f->modified_ = false;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode() {
  // An untouched edit is cancelled rather than posted, so it does not mark the row as modified.
  // Post may throw, for instance on an empty required field, and then the caller's move or insert
  // does not happen.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  // With no row to edit, Edit starts an insert instead.
  if (rows_.empty()) {
    Insert();
    return;
  }
  CheckEditable();
  Fire(BeforeEdit);
  const Variant* v = Values(rows_[current_]);
  // Edits go to a copy. The row keeps its values until Post, so Cancel only has to drop the
  // buffer.
  buffer_.assign(v, v + fields_.size());
  state_ = TDataSetState::dsEdit;
  modified_ = false;
  ResetFieldModified();
  Fire(AfterEdit);
  Notify(TDataEvent::StateChange);
}

void TDataSet::Insert() {
  BeginInsert(false);
}
void TDataSet::Append() {
  BeginInsert(true);
}

void TDataSet::BeginInsert(bool append) {
  CheckActive();
  // Must come before insertAt_ is worked out, since it may post a row and move the cursor.
  CheckBrowseMode();
  CheckEditable();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  savedCurrent_ = current_;
  // With 5 rows and current_ at 2, Insert uses place 2, before the current row, and Append uses 5.
  // current_ itself does not change until Post.
  insertAt_ = append || current_ < 0 ? static_cast<int>(rows_.size()) : current_;
  // The buffer of the last insert or edit is reused: its values become Null in place.
  buffer_.resize(fields_.size());
  for (Variant& v : buffer_) v.SetNull();
  state_ = TDataSetState::dsInsert;
  bof_ = false;
  eof_ = append;
  ResetFieldModified();
  Fire(OnNewRecord);
  // Cleared after OnNewRecord, so defaults set there do not count as changes: a row holding
  // nothing else is cancelled, not posted, when the user moves on.
  modified_ = false;
  Fire(AfterInsert);
  Fire(AfterScroll);
  Notify(TDataEvent::StateChange);
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Fire(BeforePost);
  // Checked after BeforePost, which may still fill values in, and before any row changes, so a
  // failure leaves the edit open.
  for (const auto& f : fields_)
    if (f->Required && buffer_[f->index_].IsNull()) Fail("Field '" + f->name_ + "' must have a value");
  if (state_ == TDataSetState::dsEdit) {
    Row& r = rows_[current_];
    Variant* v = Values(r);
    // Originals are saved only at the first post. A value going from 1 to 2 and then to 3 keeps 1
    // as its old value, which the update needs to find the stored record. An edited inserted row
    // stays inserted.
    if (r.status == TUpdateStatus::usUnmodified) {
      r.old = std::make_unique<std::vector<Variant>>(std::make_move_iterator(v),
                                                     std::make_move_iterator(v + fields_.size()));
      r.status = TUpdateStatus::usModified;
    }
    std::move(buffer_.begin(), buffer_.end(), v);
  } else {
    Row r;
    r.values = store_.Add(buffer_.size());
    std::move(buffer_.begin(), buffer_.end(), r.values);
    r.status = TUpdateStatus::usInserted;
    r.id = nextId_++;
    // Rows added here sort after all fetched ones in RestoreOrder, which matters once
    // CommitUpdates has made them ordinary rows.
    r.seq = UINT64_MAX;
    rows_.insert(rows_.begin() + insertAt_, std::move(r));
    current_ = insertAt_;
  }
  // The buffer keeps the emptied values it moved into the row, for the next insert.
  state_ = TDataSetState::dsBrowse;
  bof_ = eof_ = false;
  modified_ = false;
  ResetFieldModified();
  Fire(AfterPost);
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Cancel() {
  // Doing nothing outside an edit lets CancelUpdates and RevertRecord call this unconditionally.
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Fire(BeforeCancel);
  if (state_ == TDataSetState::dsInsert) current_ = rows_.empty() ? -1 : std::max(0, savedCurrent_);
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
  bof_ = eof_ = rows_.empty();
  modified_ = false;
  ResetFieldModified();
  Fire(AfterCancel);
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    // The row was never posted, so there is nothing to delete.
    Cancel();
    return;
  }
  if (rows_.empty()) Fail("Cannot perform this operation on an empty dataset");
  CheckEditable();
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  // An open edit of the row is dropped, not posted. Values posted earlier keep their originals in
  // r.old.
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  bool wasLast = current_ == static_cast<int>(rows_.size()) - 1;
  Row r = std::move(rows_[current_]);
  rows_.erase(rows_.begin() + current_);
  // A row still marked inserted needs no delete statement and simply disappears. Others move to
  // deleted_ for ApplyUpdates or CancelUpdates.
  if (r.status != TUpdateStatus::usInserted) {
    r.status = TUpdateStatus::usDeleted;
    deleted_.push_back(std::move(r));
  }
  // The index now points to the following row. After deleting the last of 3 rows it steps back
  // from 2 to 1, and after the only row it becomes -1.
  if (current_ >= static_cast<int>(rows_.size())) current_ = static_cast<int>(rows_.size()) - 1;
  bof_ = rows_.empty();
  // eof_ is set after the last row goes, so a forward loop that deletes as it runs comes to an
  // end.
  eof_ = rows_.empty() || wasLast;
  Fire(AfterDelete);
  Fire(AfterScroll);
  Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Cached updates

void TDataSet::SetCachedUpdates(bool on) {
  if (on == cachedUpdates_) return;
  // Turning the mode off discards pending changes, because they could no longer be applied.
  if (!on && Active() && UpdatesPending()) CancelUpdates();
  cachedUpdates_ = on;
}

void TDataSet::SetUpdateObject(TUpdateSQL* updateObject) {
  if (updateObject_ && updateObject_->dataSet_ == this) updateObject_->dataSet_ = nullptr;
  updateObject_ = updateObject;
  if (updateObject_) updateObject_->dataSet_ = this;
}

bool TDataSet::UpdatesPending() const {
  // Values still in the edit buffer are not counted, which is why ApplyUpdates calls
  // CheckBrowseMode first.
  if (!deleted_.empty()) return true;
  for (const Row& r : rows_)
    if (r.status != TUpdateStatus::usUnmodified) return true;
  return false;
}

TUpdateStatus TDataSet::UpdateStatus() const {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  return current_ < 0 ? TUpdateStatus::usUnmodified : rows_[current_].status;
}

void TDataSet::ApplyRow(TUpdateKind kind, const Row& row) {
  if (!updateObject_) Fail("No update object to apply the cached updates");
  const Variant* current = Values(row);
  // A row deleted without earlier edits has no saved originals, so its stored values serve as the
  // old ones. Inserts pass no old values, deletes pass the old ones twice, and modifications pass
  // both sets.
  const Variant* old = row.old ? row.old->data() : current;
  updateObject_->Apply(kind, kind == TUpdateKind::ukDelete ? old : current,
                       kind == TUpdateKind::ukInsert ? nullptr : old);
}

void TDataSet::ApplyUpdates() {
  CheckActive();
  if (!cachedUpdates_) Fail("Cannot perform this operation when cached updates are not enabled");
  CheckBrowseMode();
  if (!UpdatesPending()) return;
  // The destructor calls Finish on the update object even when a write throws.
  struct Finish {
    TUpdateSQL* u;
    ~Finish() {
      if (u) u->Finish();
    }
  } finish{updateObject_};
  // Rows read back after their write (the update object's refresh) take the values read only
  // once every write has succeeded: a failed apply leaves the cache as it was.
  std::vector<std::pair<size_t, std::vector<std::pair<int, Variant>>>> readBack;
  RunAtomically([this, &readBack] {
    // Starting empty means that running this body again does not collect a row twice.
    readBack.clear();
    // Deletes go first, so a new row can reuse a unique key that a deleted row held.
    for (const Row& r : deleted_) ApplyRow(TUpdateKind::ukDelete, r);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      if (r.status != TUpdateStatus::usModified && r.status != TUpdateStatus::usInserted) continue;
      ApplyRow(r.status == TUpdateStatus::usModified ? TUpdateKind::ukModify : TUpdateKind::ukInsert, r);
      std::vector<std::pair<int, Variant>> fields;
      if (updateObject_ && updateObject_->Refresh(Values(r),
                                                  r.status == TUpdateStatus::usInserted ? nullptr
                                                  : r.old                               ? r.old->data()
                                                                                        : Values(r),
                                                  fields))
        readBack.emplace_back(i, std::move(fields));
    }
  });
  // The positions are still valid because the writes neither add, remove nor reorder rows.
  // Statuses stay pending too, until CommitUpdates is called.
  for (auto& [i, fields] : readBack) {
    Variant* values = Values(rows_[i]);
    for (auto& [index, value] : fields) values[index] = std::move(value);
  }
  if (!readBack.empty()) Notify(TDataEvent::DataSetChange);
}

void TDataSet::CommitUpdates() {
  CheckActive();
  // Drops all that is needed to apply or undo the changes, so it belongs after a successful
  // ApplyUpdates.
  for (Row& r : rows_) {
    r.old.reset();
    r.status = TUpdateStatus::usUnmodified;
  }
  deleted_.clear();
}

void TDataSet::RestoreOrder() {
  // The sort is stable, so added rows, which share one seq, keep their order among themselves.
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.seq < b.seq; });
}

void TDataSet::CancelUpdates() {
  CheckActive();
  Cancel();
  // Positions change below, so the current row is remembered by id. If it was an inserted row, it
  // is gone and the cursor goes to the first row.
  TBookmark keep = current_ < 0 ? 0 : rows_[current_].id;
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                             [](const Row& r) { return r.status == TUpdateStatus::usInserted; }),
              rows_.end());
  for (Row& r : rows_)
    if (r.old) {
      std::move(r.old->begin(), r.old->end(), Values(r));
      r.old.reset();
      r.status = TUpdateStatus::usUnmodified;
    }
  for (Row& r : deleted_) {
    if (r.old) {
      std::move(r.old->begin(), r.old->end(), Values(r));
      r.old.reset();
    }
    r.status = TUpdateStatus::usUnmodified;
    // Appended first and sorted into place afterwards: if row 1 of 0, 1, 2 was deleted, the order
    // goes from 0, 2, 1 back to 0, 1, 2.
    rows_.push_back(std::move(r));
  }
  deleted_.clear();
  RestoreOrder();
  current_ = rows_.empty() ? -1 : 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == keep) current_ = static_cast<int>(i);
  bof_ = current_ <= 0;
  eof_ = rows_.empty();
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::RevertRecord() {
  CheckActive();
  Cancel();
  if (current_ < 0) return;
  Row& r = rows_[current_];
  // An inserted row has no original to return to, so it is removed. Deleted rows cannot be reached
  // by the cursor; only CancelUpdates brings them back.
  if (r.status == TUpdateStatus::usInserted) {
    rows_.erase(rows_.begin() + current_);
    if (current_ >= static_cast<int>(rows_.size())) current_ = static_cast<int>(rows_.size()) - 1;
    bof_ = eof_ = rows_.empty();
  } else if (r.old) {
    std::move(r.old->begin(), r.old->end(), Values(r));
    r.old.reset();
    r.status = TUpdateStatus::usUnmodified;
  }
  Notify(TDataEvent::DataSetChange);
}

}  // namespace db
