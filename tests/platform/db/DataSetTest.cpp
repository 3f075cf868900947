#include <gtest/gtest.h>

#include "DbFixture.h"
#include "forms/core/SysUtils.h"

using db::TDataSetState;
using db::TUpdateStatus;
using db::Variant;

namespace {

struct NavCase {
  const char* moves;  // F first, L last, N next, P prior, + MoveBy(5), - MoveBy(-5)
  int recNo;
  bool bof, eof;
  int id;  // the ID the fields read
};

class Navigation : public DbFixture, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, MovesAndKeepsTheLastRowAtEof) {
  const NavCase& c = GetParam();
  auto q = Query("SELECT ID, NOME FROM ITEM ORDER BY ID");
  q->Open();
  for (const char* m = c.moves; *m; ++m) {
    switch (*m) {
      case 'F':
        q->First();
        break;
      case 'L':
        q->Last();
        break;
      case 'N':
        q->Next();
        break;
      case 'P':
        q->Prior();
        break;
      case '+':
        q->MoveBy(5);
        break;
      case '-':
        q->MoveBy(-5);
        break;
    }
  }
  EXPECT_EQ(q->RecNo(), c.recNo) << c.moves;
  EXPECT_EQ(q->Bof(), c.bof) << c.moves;
  EXPECT_EQ(q->Eof(), c.eof) << c.moves;
  EXPECT_EQ(q->FieldByName("id").AsInteger(), c.id) << c.moves;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Navigation,
    ::testing::Values(NavCase{"", 1, true, false, 1}, NavCase{"N", 2, false, false, 2},
                      NavCase{"NN", 3, false, false, 3}, NavCase{"NNN", 3, false, true, 3},
                      NavCase{"NNNN", 3, false, true, 3}, NavCase{"NNNP", 2, false, false, 2},
                      NavCase{"P", 1, true, false, 1}, NavCase{"L", 3, false, true, 3},
                      NavCase{"LF", 1, true, false, 1}, NavCase{"+", 3, false, true, 3},
                      NavCase{"L-", 1, true, false, 1}, NavCase{"NP", 1, false, false, 1},
                      NavCase{"NPP", 1, true, false, 1}),
    [](const ::testing::TestParamInfo<NavCase>& info) {
      std::string name = "Open";
      for (const char* m = info.param.moves; *m; ++m)
        name += *m == '+' ? "Fwd5" : *m == '-' ? "Back5" : std::string(1, *m);
      return name;
    });

using DataSet = DbFixture;

TEST_F(DataSet, WalkToEofVisitsEveryRowOnce) {
  auto q = Query("SELECT NOME FROM ITEM ORDER BY ID");
  q->Open();
  std::string names;
  for (q->First(); !q->Eof(); q->Next()) names += q->FieldByName("NOME").AsString() + ";";
  EXPECT_EQ(names, "Picanha;Alcatra;Maminha;");
  EXPECT_EQ(q->FieldByName("nome").AsString(), "Maminha");
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->MoveBy(-5), -2);
}

TEST_F(DataSet, EmptyResultKeepsItsFields) {
  auto q = Query("SELECT ID, NOME FROM ITEM WHERE 1 = 0");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_TRUE(q->Bof());
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_EQ(q->RecNo(), -1);
  ASSERT_EQ(q->FieldCount(), 2);
  EXPECT_TRUE(q->FieldByName("NOME").IsNull());
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "");
  q->Next();
  EXPECT_TRUE(q->Eof());
}

// An expression column's type comes from the kind of all its values, never from its first row:
// a sum whose first value is whole is still a floating column, so the next rows keep their
// decimals for every reader that goes by the field's type.
TEST_F(DataSet, ExpressionColumnsAreTypedByAllTheirValues) {
  const struct {
    const char *primeiro, *segundo;  // the expression's values in the two rows
    db::FieldType tipo;
    const char* texto;  // the second row as text
  } casos[] = {
      {"22", "66.75", db::FieldType::Float, "66,75"}, {"22.5", "66", db::FieldType::Float, "66"},
      {"3", "4", db::FieldType::Float, "4"},          {"NULL", "86.5", db::FieldType::Float, "86,5"},
      {"NULL", "NULL", db::FieldType::String, ""},    {"'a'", "2", db::FieldType::String, "2"},
      {"2", "'b'", db::FieldType::String, "b"},       {"'a'", "'b'", db::FieldType::String, "b"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.primeiro) + ", " + c.segundo);
    auto q = Query(std::string("SELECT G, V FROM (SELECT 1 G, ") + c.primeiro + " V UNION ALL SELECT 2, " +
                   c.segundo + ") ORDER BY G");
    q->Open();
    auto& v = q->FieldByName("V");
    EXPECT_EQ(v.DataType(), c.tipo);
    q->Next();
    EXPECT_EQ(v.AsString(), c.texto);
  }
}

TEST_F(DataSet, MissingFieldAndClosedDatasetRaiseDatabaseErrors) {
  auto q = Query("SELECT ID FROM ITEM", "Q_RelatorioFrig");
  q->Open();
  try {
    q->FieldByName("NOME_CLIENTE");
    FAIL();
  } catch (const db::EFieldNotFound& e) {
    EXPECT_EQ(e.Message(), "Q_RelatorioFrig: Field 'NOME_CLIENTE' not found");
    EXPECT_EQ(e.ClassName(), "EDatabaseError");
  }
  EXPECT_EQ(q->FindField("nome_cliente"), nullptr);
  ASSERT_NE(q->FindField("Id"), nullptr);
  q->Close();
  EXPECT_THROW(q->FieldByName("ID").AsInteger(), db::EDatabaseError);
  EXPECT_THROW(q->First(), db::EDatabaseError);
}

TEST_F(DataSet, FieldsAreTypedFromTheSchema) {
  auto q = Query("SELECT ID, NOME, PESO, DATA, FOTO, COUNT(*) OVER () N FROM ITEM ORDER BY ID");
  q->Open();
  EXPECT_EQ(q->FieldByName("ID").DataType(), db::FieldType::Integer);
  EXPECT_EQ(q->FieldByName("NOME").DataType(), db::FieldType::String);
  EXPECT_EQ(q->FieldByName("NOME").Size(), 40);
  EXPECT_EQ(q->FieldByName("PESO").DataType(), db::FieldType::BCD);
  EXPECT_EQ(q->FieldByName("DATA").DataType(), db::FieldType::DateTime);
  EXPECT_EQ(q->FieldByName("FOTO").DataType(), db::FieldType::Blob);
  // An expression of no declared type: a NUMBER of no scale, a floating field.
  EXPECT_EQ(q->FieldByName("N").DataType(), db::FieldType::Float);
  EXPECT_EQ(q->FieldByName("N").AsString(), "3");
  auto& peso = q->FieldByName("PESO");
  EXPECT_EQ(peso.AsString(), "1,5");
  EXPECT_DOUBLE_EQ(peso.AsFloat(), 1.5);
  EXPECT_EQ(peso.AsInteger(), 2);
  peso.DisplayFormat = "#,##0.000";
  EXPECT_EQ(peso.DisplayText(), "1,500");
  auto& data = q->FieldByName("DATA");
  EXPECT_EQ(data.AsVariant().Type(), db::VarType::DateTime);
  EXPECT_EQ(data.AsString(), "15/03/2023 12:00:00");
  data.DisplayFormat = "dd/mm/yyyy";
  EXPECT_EQ(data.DisplayText(), "15/03/2023");
  EXPECT_EQ(q->FieldByName("NOME").DisplayLabel(), "NOME");
  q->Last();
  EXPECT_TRUE(peso.IsNull());
  EXPECT_EQ(peso.DisplayText(), "");
  EXPECT_EQ(peso.AsFloat(), 0);
}

TEST_F(DataSet, ParametersByNameTypedAndKeptAcrossSqlChanges) {
  auto q = Query("SELECT NOME FROM ITEM WHERE ID = :id OR (ID > :ID AND NOME LIKE :nome)");
  ASSERT_EQ(q->ParamCount(), 2);
  q->ParamByName("ID").SetAsInteger(1);
  q->ParamByName("NOME").SetAsString("M%");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  // A change of the text closes the query; values of names that stay are kept.
  q->SQL.Add("ORDER BY ID DESC");
  EXPECT_FALSE(q->Active());
  q->Open();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Maminha");
  q->SQL.Clear();
  q->SQL.Add("SELECT ID, NOME FROM ITEM");
  q->SQL.Add("WHERE ID >= :Id");
  EXPECT_THROW(q->ParamByName("nome"), db::EDatabaseError);
  q->ParamByName("ID").SetAsInteger(1);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->FieldCount(), 2);
  q->Close();
  q->ParamByName("id").Clear();
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  // A query that gives no rows cannot be opened; it runs with ExecSQL.
  auto upd = Query("UPDATE ITEM SET PESO = :p WHERE DATA < :d");
  upd->ParamByName("p").SetAsFloat(9.5);
  upd->ParamByName("d").SetAsDateTime(45000.75);
  EXPECT_THROW(upd->Open(), db::EDatabaseError);
  upd->ExecSQL();
  EXPECT_EQ(upd->RowsAffected(), 1);
  EXPECT_EQ(Seen("SELECT PESO FROM ITEM WHERE ID = 1"), "9,5;");
}

TEST_F(DataSet, LocateAndBookmarks) {
  auto q = Query("SELECT ID, NOME FROM ITEM ORDER BY ID");
  q->Open();
  EXPECT_TRUE(q->Locate("NOME", Variant("alcatra"), db::loCaseInsensitive));
  EXPECT_EQ(q->RecNo(), 2);
  db::TBookmark mark = q->GetBookmark();
  EXPECT_TRUE(q->Locate("ID;NOME", {Variant(3), Variant("Mam")}, db::loPartialKey));
  EXPECT_EQ(q->RecNo(), 3);
  EXPECT_FALSE(q->Locate("NOME", Variant("alcatra")));
  EXPECT_EQ(q->RecNo(), 3);
  q->GotoBookmark(mark);
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
  EXPECT_TRUE(q->BookmarkValid(mark));
  q->SetRecNo(1);
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
}

TEST_F(DataSet, EventsRunInOrder) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  std::string log;
  auto hook = [&](const char* name) {
    return [&log, name](db::TDataSet&) { log += std::string(name) + " "; };
  };
  q->BeforeOpen = hook("BeforeOpen");
  q->AfterOpen = hook("AfterOpen");
  q->BeforeClose = hook("BeforeClose");
  q->AfterClose = hook("AfterClose");
  q->BeforeInsert = hook("BeforeInsert");
  q->AfterInsert = hook("AfterInsert");
  q->BeforeEdit = hook("BeforeEdit");
  q->AfterEdit = hook("AfterEdit");
  q->BeforePost = hook("BeforePost");
  q->AfterPost = hook("AfterPost");
  q->BeforeCancel = hook("BeforeCancel");
  q->AfterCancel = hook("AfterCancel");
  q->BeforeDelete = hook("BeforeDelete");
  q->AfterDelete = hook("AfterDelete");
  q->BeforeScroll = hook("BeforeScroll");
  q->AfterScroll = hook("AfterScroll");
  q->OnNewRecord = [&](db::TDataSet& ds) {
    log += "OnNewRecord ";
    ds.FieldByName("NOME").SetAsString("novo");
  };
  struct Step {
    std::function<void()> action;
    const char* expected;
  };
  std::vector<Step> steps = {
      {[&] { q->Open(); }, "BeforeOpen AfterOpen AfterScroll "},
      {[&] { q->Next(); }, "BeforeScroll AfterScroll "},
      {[&] { q->Edit(); }, "BeforeEdit AfterEdit "},
      {[&] { q->FieldByName("PESO").SetAsFloat(3); }, ""},
      {[&] { q->Post(); }, "BeforePost AfterPost "},
      {[&] { q->Append(); }, "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll "},
      {[&] { q->Cancel(); }, "BeforeCancel AfterCancel "},
      {[&] { q->Insert(); }, "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll "},
      // An insert nobody touched after OnNewRecord is dropped when the cursor moves.
      {[&] { q->First(); }, "BeforeCancel AfterCancel BeforeScroll AfterScroll "},
      {[&] {
         q->Edit();
         q->FieldByName("PESO").SetAsFloat(4);
         q->Next();
       },
       "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll "},
      {[&] { q->Delete(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll "},
      {[&] { q->Close(); }, "BeforeClose AfterClose "},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    log.clear();
    steps[i].action();
    EXPECT_EQ(log, steps[i].expected) << "step " << i;
  }
}

TEST_F(DataSet, StatesAndEditingRules) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  EXPECT_EQ(q->State(), TDataSetState::dsInactive);
  q->Open();
  EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
  EXPECT_THROW(q->FieldByName("NOME").SetAsString("x"), db::EDatabaseError);  // not editing
  q->Edit();
  EXPECT_EQ(q->State(), TDataSetState::dsEdit);
  q->FieldByName("NOME").SetAsString("Fraldinha");
  EXPECT_EQ(q->FieldByName("NOME").OldValue(), Variant("Picanha"));
  EXPECT_EQ(q->FieldByName("NOME").NewValue(), Variant("Fraldinha"));
  q->Cancel();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Picanha");
  // Texts are converted to the field's type; an empty text clears a number.
  q->Edit();
  q->FieldByName("PESO").SetAsString("7,25");
  EXPECT_EQ(q->FieldByName("PESO").AsVariant(), Variant(7.25));
  q->FieldByName("PESO").SetAsString("");
  EXPECT_TRUE(q->FieldByName("PESO").IsNull());
  EXPECT_THROW(q->FieldByName("ID").SetAsString("abc"), forms::EConvertError);
  q->FieldByName("ID").ReadOnly = true;
  EXPECT_THROW(q->FieldByName("ID").SetAsInteger(5), db::EDatabaseError);
  q->FieldByName("ID").ReadOnly = false;
  q->Cancel();
  q->FieldByName("NOME").Required = true;
  q->Append();
  EXPECT_EQ(q->State(), TDataSetState::dsInsert);
  q->FieldByName("ID").SetAsInteger(9);
  EXPECT_THROW(q->Post(), db::EDatabaseError);  // NOME must have a value
  EXPECT_EQ(q->State(), TDataSetState::dsInsert);
  q->Cancel();
  // Without cached updates a query is read-only.
  auto ro = Query("SELECT * FROM ITEM");
  ro->Open();
  EXPECT_THROW(ro->Edit(), db::EDatabaseError);
  // Edit on an empty dataset inserts.
  auto empty = Query("SELECT * FROM ITEM WHERE 1 = 0");
  empty->SetCachedUpdates(true);
  empty->Open();
  empty->Edit();
  EXPECT_EQ(empty->State(), TDataSetState::dsInsert);
}

TEST_F(DataSet, RecordChangesOldNewValuesAndBlobModified) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  q->Edit();
  auto& foto = q->FieldByName("FOTO");
  EXPECT_FALSE(foto.Modified());
  foto.SetAsBlob(std::string("\x89PNG\0\1", 6));
  EXPECT_TRUE(foto.Modified());
  EXPECT_EQ(foto.AsVariant().Bytes().size(), 6u);
  q->Post();
  EXPECT_FALSE(q->Modified());
  q->Edit();
  EXPECT_FALSE(foto.Modified());
  q->Cancel();
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(Seen("SELECT LENGTH(FOTO) FROM ITEM WHERE ID = 1"), "6;");
}

TEST_F(DataSet, RowsReadWithoutMovingTheCursor) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  int scrolls = 0;
  q->AfterScroll = [&](db::TDataSet&) { ++scrolls; };
  auto& nome = q->FieldByName("NOME");
  EXPECT_EQ(q->ValueAt(2, nome.Index()), Variant("Maminha"));
  q->Next();
  q->Edit();
  nome.SetAsString("Alcatra grossa");
  EXPECT_EQ(q->ValueAt(1, nome.Index()), Variant("Alcatra grossa"));
  q->Cancel();
  q->Insert();  // before row 2
  nome.SetAsString("Nova");
  EXPECT_EQ(q->ValueAt(0, nome.Index()), Variant("Picanha"));
  EXPECT_EQ(q->ValueAt(1, nome.Index()), Variant("Nova"));
  EXPECT_EQ(q->ValueAt(2, nome.Index()), Variant("Alcatra"));
  EXPECT_EQ(q->ValueAt(3, nome.Index()), Variant("Maminha"));
  EXPECT_THROW(q->ValueAt(4, nome.Index()), db::EDatabaseError);
  EXPECT_EQ(scrolls, 2);  // the Next and the Insert only
  auto& peso = q->FieldByName("PESO");
  peso.DisplayFormat = "0.00";
  EXPECT_EQ(peso.DisplayTextOf(q->ValueAt(0, peso.Index())), "1,50");
}

TEST_F(DataSet, ControlsHearChangesUnlessDisabled) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  std::vector<std::string> heard;
  int id = q->AddListener([&](db::TDataSet&, db::TDataEvent e, db::TField* f) {
    static const char* names[] = {"FieldChange", "RecordChange", "Scroll", "DataSetChange",
                                  "StateChange", "Open",         "Close"};
    heard.push_back(std::string(names[static_cast<int>(e)]) + (f ? ":" + f->FieldName() : ""));
  });
  q->Open();
  q->Next();
  q->Edit();
  q->FieldByName("NOME").SetAsString("x");
  q->Post();
  EXPECT_EQ(heard,
            (std::vector<std::string>{"Open", "Scroll", "StateChange", "FieldChange:NOME", "DataSetChange"}));
  heard.clear();
  q->DisableControls();
  for (q->First(); !q->Eof(); q->Next()) {
  }
  q->EnableControls();
  EXPECT_EQ(heard, (std::vector<std::string>{"DataSetChange"}));
  q->RemoveListener(id);
  q->Close();
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
