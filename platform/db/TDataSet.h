#pragma once
// A dataset: the rows a query fetched, held in memory, with a current record, states, events and
// cached updates. TQuery fills it from SQL; an update object writes its cached changes back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/EDatabaseError.h"
#include "db/TField.h"

namespace db {

class TDataSet;
class TDatabase;
class TUpdateSQL;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// Locate options.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

// 0 is no bookmark.
using TBookmark = uint64_t;

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

// What a data-aware control hears: a field's value changed, the current record moved, the rows
// or the state changed.
enum class TDataEvent { FieldChange, RecordChange, Scroll, DataSetChange, StateChange, Open, Close };

class TDataSet {
 public:
  explicit TDataSet(std::string name = "");
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // The component name, as errors name the dataset.
  std::string Name;

  // --- opening
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // --- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves up to `distance` rows; returns how far it moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // 1-based number of the current record; -1 when there is none.
  int RecNo() const;
  void SetRecNo(int recNo);
  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark bookmark);
  bool BookmarkValid(TBookmark bookmark) const;
  void FreeBookmark(TBookmark) {}
  // Key fields separated by ";"; one value per key field. Moves to the first match.
  bool Locate(const std::string& keyFields, const std::vector<Variant>& keyValues, unsigned options = 0);
  bool Locate(const std::string& keyField, const Variant& keyValue, unsigned options = 0) {
    return Locate(keyField, std::vector<Variant>{keyValue}, options);
  }

  // --- fields
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int i) const { return *fields_.at(static_cast<size_t>(i)); }
  TField& FieldByName(const std::string& name) const;  // EFieldNotFound when missing
  TField* FindField(const std::string& name) const;
  std::vector<std::string> FieldNames() const;

  // --- editing
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // A field was changed in the edit buffer since Edit or Insert.
  bool Modified() const { return modified_; }
  // Posts a pending edit or insert when something changed, else cancels it.
  void CheckBrowseMode();

  // --- cached updates
  bool CachedUpdates() const { return cachedUpdates_; }
  void SetCachedUpdates(bool on);
  TUpdateSQL* UpdateObject() const { return updateObject_; }
  void SetUpdateObject(TUpdateSQL* updateObject);
  // Writes the cached changes through the update object in one savepoint: when a statement
  // fails, the database and the cache stay as they were and the error is raised.
  void ApplyUpdates();
  // Forgets the applied changes: the current values become the old values.
  void CommitUpdates();
  // Drops every cached change: modified rows get their old values, inserted rows go, deleted
  // rows come back.
  void CancelUpdates();
  // Reverts the current record's cached change.
  void RevertRecord();
  bool UpdatesPending() const;
  TUpdateStatus UpdateStatus() const;

  // --- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;

  // Data-aware controls: listeners hear every change; DisableControls silences them until the
  // matching EnableControls, which reports one DataSetChange.
  using Listener = std::function<void(TDataSet&, TDataEvent, TField*)>;
  int AddListener(Listener listener);
  void RemoveListener(int id);
  void DisableControls() { ++controlsDisabled_; }
  void EnableControls();
  bool ControlsDisabled() const { return controlsDisabled_ > 0; }

  // The database component the dataset runs on (none for a dataset of its own).
  virtual TDatabase* Database() const { return nullptr; }

  // The value of field `field` in row `row` (0-based, RecNo - 1) without moving the cursor; the
  // current row while editing gives the edit buffer. While inserting, the rows are seen with the
  // new one at RecNo() - 1 (RecordCount() + 1 rows).
  const Variant& ValueAt(int row, int field) const;

  // --- for fields
  const Variant& FieldValue(int index) const;
  void SetFieldValue(TField& field, const Variant& value);
  Variant FieldOldValue(int index) const;

 protected:
  struct Row {
    Variant* values = nullptr;                  // the row's values, in the store
    std::unique_ptr<std::vector<Variant>> old;  // values before the cached change
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    uint64_t id = 0;   // bookmark
    uint64_t seq = 0;  // fetch order, for restoring it
  };
  struct ColumnDef {
    std::string name;
    FieldType type;
    int size;
  };

  // Fills the rows; called by Open with the dataset still inactive.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // Writes one cached change (the update object by default).
  virtual void ApplyRow(TUpdateKind kind, const Row& row);
  // Runs `apply` atomically on the dataset's session (no session: just runs it).
  virtual void RunAtomically(const std::function<void()>& apply) { apply(); }

  // Builds the field list (kept when the columns are the same as last time).
  void DefineFields(const std::vector<ColumnDef>& columns);
  // Adds a fetched row of `width` values; returns the room for them (valid until the dataset
  // closes), not yet constructed: Statement::ReadRows constructs them in place, with
  // FetchedTexts(), so that they hold no memory of their own (numbers, texts of up to 16 bytes,
  // longer ones in the text store) and the store frees them all at once.
  Variant* NewRow(int width);
  // Where the fetch keeps the long texts of the rows it adds (see Statement::ReadRow).
  TextStore& FetchedTexts() { return store_.Texts(); }
  // Values written other than by the fetch may hold memory of their own: the store then lets
  // them go one by one at close.
  Variant* Values(const Row& r) {
    store_.MayOwn();
    return r.values;
  }
  const Variant* Values(const Row& r) const { return r.values; }
  std::vector<Row>& Rows() { return rows_; }
  const std::vector<Row>& Rows() const { return rows_; }
  const std::vector<Row>& DeletedRows() const { return deleted_; }
  std::string Prefix() const { return Name.empty() ? std::string() : Name + ": "; }
  [[noreturn]] void Fail(const std::string& message) const;
  void CheckActive() const;
  void Notify(TDataEvent event, TField* field = nullptr) {
    if (controlsDisabled_ == 0 && !listeners_.empty()) NotifyListeners(event, field);
  }

 private:
  friend class TUpdateSQL;
  void Fire(const TDataSetNotifyEvent& event);
  void NotifyListeners(TDataEvent event, TField* field);
  void CheckEditable() const;
  void BeginInsert(bool append);
  void Scrolled(int newCurrent, bool toEnd);
  void ResetFieldModified();
  void RestoreOrder();

  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<Row> rows_;
  std::vector<Row> deleted_;
  // The values of every row, one block per row, in chunks that never move (a large result is
  // not grown and copied again at every doubling), and the long texts of the fetched rows in one
  // text store; all of it goes at once at close.
  class ValueStore {
   public:
    ValueStore() = default;
    ValueStore(const ValueStore&) = delete;
    ValueStore& operator=(const ValueStore&) = delete;
    ~ValueStore() { Clear(); }
    // n Null values, together.
    Variant* Add(size_t n) {
      Variant* at = AddFetched(n);
      std::uninitialized_default_construct_n(at, n);
      owning_ = true;
      return at;
    }
    // Room for n values that will hold no memory of their own (see NewRow), not constructed:
    // the caller constructs them before the store is next used.
    Variant* AddFetched(size_t n) {
      if (chunks_.empty() || chunks_.back().used + n > chunks_.back().capacity) NewChunk(n);
      Chunk& c = chunks_.back();
      Variant* at = c.values + c.used;
      c.used += n;
      return at;
    }
    TextStore& Texts() { return texts_; }
    // Some value may hold memory of its own (else Clear drops the chunks without visiting them).
    void MayOwn() { owning_ = true; }
    void Clear();

   private:
    void NewChunk(size_t n);
    struct Chunk {
      Variant* values;
      size_t used, capacity;
    };
    std::vector<Chunk> chunks_;
    TextStore texts_;
    bool owning_ = false;
  };
  ValueStore store_;
  int current_ = -1;  // index into rows_
  bool bof_ = true;
  bool eof_ = true;
  std::vector<Variant> buffer_;  // edit or insert buffer
  int insertAt_ = -1;
  int savedCurrent_ = -1;
  bool modified_ = false;
  uint64_t nextId_ = 1;
  bool cachedUpdates_ = false;
  TUpdateSQL* updateObject_ = nullptr;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
  int controlsDisabled_ = 0;
};

}  // namespace db
