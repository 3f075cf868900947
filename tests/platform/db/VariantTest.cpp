/*
 * Checks that variant values keep their exact bytes, both on their own and when many of them are
 * backed by one text store or one query result. A fixed set of texts feeds the value tests, which
 * copy, move, reassign and overwrite each one, then read copies after the store behind the
 * originals is gone. The database tests carry the same concern through a dataset: values taken
 * from it are read after it closes, and rows edited in its cache must still give back the fetched
 * texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DbFixture.h"
#include "db/Variant.h"
#include "forms/core/FalseWarnings.h"

using db::TextStore;
using db::Variant;
using db::VarType;

namespace {

// Texts held in the value, just past it, long, with a zero byte and beyond a store's block.
// (g++ 12 takes the long one's concatenation for a copy out of bounds: forms/core/FalseWarnings.h.)
KB_FALSE_STRING_BOUNDS_OFF
std::vector<std::string> Texts() {
  // Sizes are 0, 1, 16, 17, 25 and 5003 bytes. The explicit 25 is needed: without it the string
  // would end at the zero byte, after 8. Order matters too, since the store test picks entries 4
  // and 5 by index.
  return {"",
          "A",
          "0123456789abcdef",
          "0123456789abcdefg",
          std::string("Recepcao\0fisica - lote 12", 25),
          std::string(5000, 'x') + "fim"};
}
KB_FALSE_STRING_BOUNDS_ON

TEST(Variant, TextsKeepTheirBytesThroughCopiesMovesAndAssignments) {
  for (const std::string& s : Texts()) {
    SCOPED_TRACE(s.size());
    Variant v(s);
    EXPECT_EQ(v.Type(), VarType::String);
    EXPECT_EQ(v.Bytes(), s);
    EXPECT_EQ(v.AsString(), s);
    Variant copy = v;
    EXPECT_EQ(copy, v);
    // Equal content at a different address: a copy that shared its source's bytes would fail here,
    // the empty text included.
    EXPECT_NE(copy.Bytes().data(), v.Bytes().data());
    Variant moved = std::move(copy);
    EXPECT_EQ(moved.Bytes(), s);
    Variant assigned(int64_t{7});
    assigned = moved;
    EXPECT_EQ(assigned.Bytes(), s);
    // Self-assignment must not release the bytes before they are copied.
    assigned = assigned;
    EXPECT_EQ(assigned.Bytes(), s);
    // A value set from its own bytes, and a text replaced by a number and back.
    assigned.SetText(assigned.Bytes().data() + (s.empty() ? 0 : 1), s.empty() ? 0 : s.size() - 1);
    // Source and destination overlapped in that call. The 17-byte text shrinks to the 16 bytes
    // "123456789abcdefg", "A" becomes empty, and the empty text skips the offset so as not to
    // point past its end.
    EXPECT_EQ(assigned.Bytes(), s.empty() ? s : s.substr(1));
    assigned.SetInteger(5);
    EXPECT_EQ(assigned.AsInteger(), 5);
    EXPECT_TRUE(assigned.Bytes().empty());
    assigned = Variant::Blob(s);
    EXPECT_EQ(assigned.Type(), VarType::Blob);
    EXPECT_EQ(assigned.Bytes(), s);
    EXPECT_NE(assigned, v);  // a blob is not a text of the same bytes
  }
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(std::string(20, ' ') + "true").AsString().size(), 24u);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_NE(Variant("0123456789abcdefg"), Variant("0123456789abcdefh"));
}

TEST(Variant, ValuesKeptInAStoreAreCopiedOutWithTheirOwnBytes) {
  std::vector<Variant> copies;
  {
    TextStore store;
    std::vector<Variant> kept(Texts().size());
    // Each call to Texts() builds a temporary that dies with the statement, so the value cannot go
    // on pointing at the source bytes.
    for (size_t i = 0; i < kept.size(); ++i) kept[i].SetText(Texts()[i].data(), Texts()[i].size(), store);
    Variant blob;
    // 22 counts the zero byte and the 17 characters after it.
    blob.SetBlob("\x89PNG\0x0123456789abcdef", 22, store);
    kept.push_back(std::move(blob));
    // Copied before the store is cleared; the checks after this block read only these copies.
    for (const Variant& v : kept) copies.push_back(v);
    // A stored value moved stays valid while the store lives.
    Variant moved = std::move(kept[4]);
    EXPECT_EQ(moved.Bytes(), Texts()[4]);
    kept[4] = kept[5];
    EXPECT_EQ(kept[4].Bytes(), Texts()[5]);
    store.Clear();
  }
  for (size_t i = 0; i < Texts().size(); ++i) EXPECT_EQ(copies[i].Bytes(), Texts()[i]);
  EXPECT_EQ(copies.back().Type(), VarType::Blob);
  EXPECT_EQ(copies.back().Bytes(), std::string("\x89PNG\0x0123456789abcdef", 22));
}

class FetchedRows : public DbFixture {};

// Enough rows to fill several chunks of values and blocks of texts; every value read back.
TEST_F(FetchedRows, LargeResultsReadBackAndOutliveNothing) {
  session_->ExecuteRaw(
      "CREATE TABLE LONGA (ID NUMBER(10), NOME VARCHAR2(4000), PESO NUMBER(12,3), FOTO BLOB)");
  auto name = [](int i) {
    return "Caixa de picanha " + std::string(static_cast<size_t>(i % 50), '*') + std::to_string(i);
  };
  session_->StartTransaction();
  auto ins = session_->Prepare("INSERT INTO LONGA VALUES (:ID, :NOME, :PESO, :FOTO)");
  const int kRows = 5000;
  // Every seventh name is short, the others run from 19 to 70 bytes. Blobs hold 0 to 39 zero bytes
  // before the "b", so a read that stopped at a zero would lose the end.
  for (int i = 1; i <= kRows; ++i)
    ins->Execute({{"ID", i},
                  {"NOME", i % 7 == 0 ? std::string("curta") : name(i)},
                  {"PESO", i * 0.5},
                  {"FOTO", Variant::Blob(std::string(static_cast<size_t>(i % 40), '\0') + "b")}});
  session_->Commit();
  auto q = Query("SELECT ID, NOME, PESO, FOTO, NOME || '-' || ID EXPR FROM LONGA ORDER BY ID");
  Variant firstName, lastBlob;
  // The second pass opens the same query again after Close and overwrites the two values kept from
  // the first.
  for (int pass = 0; pass < 2; ++pass) {
    q->Open();
    ASSERT_EQ(q->RecordCount(), kRows);
    int i = 0;
    for (q->First(); !q->Eof(); q->Next()) {
      ++i;
      const std::string n = i % 7 == 0 ? std::string("curta") : name(i);
      ASSERT_EQ(q->Fields(0).AsInteger(), i);
      ASSERT_EQ(q->Fields(1).AsString(), n);
      ASSERT_EQ(q->Fields(2).AsFloat(), i * 0.5);
      ASSERT_EQ(q->Fields(3).Value().Bytes(), std::string(static_cast<size_t>(i % 40), '\0') + "b");
      ASSERT_EQ(q->Fields(4).AsString(), n + "-" + std::to_string(i));
    }
    // Rows and columns count from zero, so row 2 is ID 3, read by index although the cursor has
    // reached the end.
    EXPECT_EQ(q->ValueAt(2, 1).Bytes(), name(3));
    firstName = q->ValueAt(0, 1);
    lastBlob = q->ValueAt(kRows - 1, 3);
    q->Close();
  }
  EXPECT_EQ(firstName.Bytes(), name(1));
  // 5000 % 40 is 0, so this blob is the single byte "b".
  EXPECT_EQ(lastBlob.Bytes(), std::string(kRows % 40, '\0') + "b");
}

// Rows edited, inserted and reverted in the cache mix fetched values with values of their own.
TEST_F(FetchedRows, EditedAndRevertedRowsKeepTheirTexts) {
  const std::string longName = "Alcatra completa sem osso e sem capa";
  db::TUpdateSQL upd("UPD");
  auto q = EditableItems(upd);
  session_->ExecuteRaw("UPDATE ITEM SET NOME = 'Picanha maturada de novilho precoce' WHERE ID = 1");
  q->Open();
  q->Edit();
  q->FieldByName("NOME").SetValue(Variant(longName));
  q->Post();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), longName);
  // Post leaves the fetched text available as the old value beside the edited one.
  EXPECT_EQ(q->FieldByName("NOME").OldValue().AsString(), "Picanha maturada de novilho precoce");
  q->Append();
  q->FieldByName("ID").SetValue(Variant(9));
  q->FieldByName("NOME").SetValue(Variant(longName + " (nova)"));
  q->Post();
  q->First();
  q->Next();
  q->Edit();
  q->FieldByName("NOME").SetValue(Variant(longName + " (segunda)"));
  q->Post();
  // Undoes the second row's edit only; the first row's edit and the appended row wait for
  // CancelUpdates, which brings the count back to 3.
  q->RevertRecord();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Alcatra");
  q->CancelUpdates();
  q->First();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Picanha maturada de novilho precoce");
  EXPECT_EQ(q->RecordCount(), 3);
  // Reopening fetches from the table again, showing that the cached edits never reached it.
  q->Close();
  q->Open();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Picanha maturada de novilho precoce");
}

}  // namespace
