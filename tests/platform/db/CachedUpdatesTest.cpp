#include <gtest/gtest.h>

#include "DbFixture.h"

using db::TUpdateStatus;
using db::Variant;

namespace {

using CachedUpdates = DbFixture;

// Changes every kind of row: edits row 1 (and its key), deletes row 2, inserts row 10.
void ChangeRows(db::TQuery& q) {
  q.First();
  q.Edit();
  q.FieldByName("ID").SetAsInteger(11);
  q.FieldByName("NOME").SetAsString("Picanha fatiada");
  q.Post();
  q.Next();
  q.Delete();
  q.Append();
  q.FieldByName("ID").SetAsInteger(10);
  q.FieldByName("NOME").SetAsString("Cupim");
  q.FieldByName("DATA").SetAsDateTime(45100.25);
  q.Post();
}

TEST_F(CachedUpdates, ChangesStayInTheCacheUntilApplied) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  EXPECT_FALSE(q->UpdatesPending());
  ChangeRows(*q);
  EXPECT_TRUE(q->UpdatesPending());
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usInserted);
  q->First();
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usModified);
  EXPECT_EQ(q->FieldByName("ID").OldValue(), Variant(int64_t{1}));
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 11);
  q->Next();
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usUnmodified);
  EXPECT_EQ(Seen("SELECT ID FROM ITEM ORDER BY ID"), "1;2;3;");

  q->ApplyUpdates();
  EXPECT_EQ(Seen("SELECT ID, NOME, DATA FROM ITEM ORDER BY ID"),
            "3,Maminha,;10,Cupim,23/06/2023 06:00:00;11,Picanha fatiada,15/03/2023 12:00:00;");
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM"), "3;");
  EXPECT_TRUE(q->UpdatesPending());  // applied, not yet committed to the cache
  q->CommitUpdates();
  EXPECT_FALSE(q->UpdatesPending());
  q->First();
  EXPECT_EQ(q->FieldByName("ID").OldValue(), Variant(int64_t{11}));
}

TEST_F(CachedUpdates, CancelUpdatesRestoresTheRowsAsRead) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  ChangeRows(*q);
  q->CancelUpdates();
  EXPECT_FALSE(q->UpdatesPending());
  std::string rows;
  for (q->First(); !q->Eof(); q->Next())
    rows += q->FieldByName("ID").AsString() + q->FieldByName("NOME").AsString() + ";";
  EXPECT_EQ(rows, "1Picanha;2Alcatra;3Maminha;");
  EXPECT_EQ(Seen("SELECT COUNT(*) FROM ITEM"), "3;");
}

TEST_F(CachedUpdates, RevertRecordUndoesOneRow) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  ChangeRows(*q);
  q->RevertRecord();  // the inserted row goes
  EXPECT_EQ(q->RecordCount(), 2);
  q->First();
  q->RevertRecord();
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usUnmodified);
  EXPECT_TRUE(q->UpdatesPending());  // the deletion of row 2 stays
}

TEST_F(CachedUpdates, FailedApplyLeavesDatabaseAndCacheUnchanged) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  ChangeRows(*q);
  // A second inserted row whose key is taken: the apply fails after the other rows were written.
  q->Append();
  q->FieldByName("ID").SetAsInteger(3);
  q->FieldByName("NOME").SetAsString("Duplicada");
  q->Post();
  for (bool inTransaction : {false, true}) {
    if (inTransaction) database_->StartTransaction();
    EXPECT_THROW(q->ApplyUpdates(), db::EDatabaseError);
    EXPECT_EQ(database_->InTransaction(), inTransaction);
    EXPECT_EQ(Seen("SELECT ID, NOME FROM ITEM ORDER BY ID"), "1,Picanha;2,Alcatra;3,Maminha;");
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usInserted);
    if (inTransaction) database_->Rollback();
  }
  // The caller edits again and the apply goes through.
  q->Edit();
  q->FieldByName("ID").SetAsInteger(4);
  q->Post();
  database_->StartTransaction();
  q->ApplyUpdates();
  database_->Commit();
  q->CommitUpdates();
  EXPECT_EQ(Committed("SELECT ID FROM ITEM ORDER BY ID"), "3;4;10;11;");
}

// With a refresh statement a written row is read back: the cache then holds what the statements
// stored (a value they computed, a default), and the next modify's old values are those. A failed
// apply leaves the cache as it was, rows written before the failure included.
TEST_F(CachedUpdates, RowsAreReadBackAfterTheirWrite) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  upd.InsertSQL.SetText("INSERT INTO ITEM (ID, NOME, PESO) VALUES (:ID, UPPER(:NOME), COALESCE(:PESO, 1.5))");
  upd.ModifySQL.SetText(
      "UPDATE ITEM SET NOME = :NOME || ' (revisto)' WHERE ID = :OLD_ID AND NOME = :OLD_NOME");
  upd.RefreshSQL.SetText("SELECT NOME, PESO FROM ITEM WHERE ID = :ID");
  q->Open();
  q->Append();
  q->FieldByName("ID").SetAsInteger(10);
  q->FieldByName("NOME").SetAsString("cupim");
  q->Post();
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "CUPIM");
  EXPECT_DOUBLE_EQ(q->FieldByName("PESO").AsFloat(), 1.5);
  // The modify finds the row by what it stored (its old name is the stored one).
  q->Edit();
  q->FieldByName("NOME").SetAsString("Cupim");
  q->Post();
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Cupim (revisto)");
  EXPECT_EQ(Seen("SELECT NOME FROM ITEM WHERE ID = 10"), "Cupim (revisto);");
  // A later row fails: the one written before it keeps its cached values.
  q->Edit();
  q->FieldByName("NOME").SetAsString("Cupim extra");
  q->Post();
  q->Append();
  q->FieldByName("ID").SetAsInteger(3);
  q->Post();
  EXPECT_THROW(q->ApplyUpdates(), db::EDatabaseError);
  ASSERT_TRUE(q->Locate("ID", Variant(int64_t{10})));
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "Cupim extra");
  EXPECT_EQ(Seen("SELECT NOME FROM ITEM WHERE ID = 10"), "Cupim (revisto);");
}

// A row changed elsewhere fails with the application's own message for it, as it stands (the
// operator reads no component name), and with the engine's text naming the update object when
// the application gives none.
TEST_F(CachedUpdates, ARowChangedElsewhereSaysTheApplicationsMessageAsItStands) {
  const struct {
    const char* propria;
    const char* mensagem;
  } casos[] = {{"Registro alterado por outro usuário!", "Registro alterado por outro usuário!"},
               {"", "UPD_Item: Update failed: the record was changed or deleted by another user"}};
  for (const auto& c : casos) {
    session_->ExecuteRaw("DELETE FROM ITEM; INSERT INTO ITEM (ID, NOME) VALUES (1, 'Picanha');");
    db::TUpdateSQL upd("UPD_Item");
    auto q = EditableItems(upd);
    upd.ChangedElsewhereMessage = c.propria;
    q->Open();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Picanha fatiada");
    q->Post();
    db::Session::Open(path_)->ExecuteRaw("DELETE FROM ITEM WHERE ID = 1");
    try {
      q->ApplyUpdates();
      ADD_FAILURE() << "the apply reported success";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
  }
}

TEST_F(CachedUpdates, ARowChangedElsewhereFailsTheApplyInsteadOfLosingTheEdit) {
  const struct {
    const char* what;
    const char* elsewhere;  // run and committed by another session after the rows were read
    bool edit;              // edit row 1, else delete it
    const char* message;
  } cases[] = {
      {"edit of a row deleted elsewhere", "DELETE FROM ITEM WHERE ID = 1", true,
       "changed or deleted by another user"},
      {"delete of a row deleted elsewhere", "DELETE FROM ITEM WHERE ID = 1", false,
       "changed or deleted by another user"},
      {"edit of a row whose key changed", "UPDATE ITEM SET ID = 7 WHERE ID = 1", true,
       "changed or deleted by another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session_->ExecuteRaw(
        "DELETE FROM ITEM; INSERT INTO ITEM (ID, NOME) VALUES (1, 'Picanha'), (2, 'Alcatra');");
    db::TUpdateSQL upd;
    auto q = EditableItems(upd);
    q->Open();
    if (c.edit) {
      q->Edit();
      q->FieldByName("NOME").SetAsString("Picanha fatiada");
      q->Post();
    } else {
      q->Delete();
    }
    q->Last();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Alcatra fatiada");  // a row that still applies
    q->Post();
    db::Session::Open(path_)->ExecuteRaw(c.elsewhere);
    const std::string before = Seen("SELECT ID, NOME FROM ITEM ORDER BY ID");

    database_->StartTransaction();
    try {
      q->ApplyUpdates();
      ADD_FAILURE() << "the apply reported success";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(database_->InTransaction());  // the caller's unit of work is the caller's to end
    database_->Rollback();
    EXPECT_EQ(Seen("SELECT ID, NOME FROM ITEM ORDER BY ID"), before);  // nothing of the apply stays
    EXPECT_TRUE(q->UpdatesPending());                                  // and the cache still holds the edits
    q->Close();
  }
}

TEST_F(CachedUpdates, AKeyThatNamesSeveralRowsFailsTheApply) {
  session_->ExecuteRaw(
      "CREATE TABLE NOKEY (GRUPO NUMBER, NOME VARCHAR2(20));"
      "INSERT INTO NOKEY VALUES (1, 'a'); INSERT INTO NOKEY VALUES (1, 'b');");
  db::TUpdateSQL upd;
  upd.ModifySQL.SetText("UPDATE NOKEY SET NOME = :NOME WHERE GRUPO = :OLD_GRUPO");
  upd.DeleteSQL.SetText("DELETE FROM NOKEY WHERE GRUPO = :OLD_GRUPO");
  auto q = Query("SELECT GRUPO, NOME FROM NOKEY ORDER BY NOME", "Q_NoKey");
  q->SetCachedUpdates(true);
  q->SetUpdateObject(&upd);
  q->Open();
  q->Edit();
  q->FieldByName("NOME").SetAsString("c");
  q->Post();
  try {
    q->ApplyUpdates();
    ADD_FAILURE() << "the apply reported success";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("2 records changed where the key names one"), std::string::npos)
        << e.what();
    EXPECT_EQ(e.Statement(), "UPDATE NOKEY SET NOME = :NOME WHERE GRUPO = :OLD_GRUPO\n");
  }
  EXPECT_EQ(Seen("SELECT NOME FROM NOKEY ORDER BY NOME"), "a;b;");
}

TEST_F(CachedUpdates, CommentOnlyStatementsKeepRowsInMemory) {
  db::TUpdateSQL upd("Upd_Criterio");
  upd.ModifySQL.Add("/* inserido para permitir alterar */");
  upd.InsertSQL.Add("/* inserido para permitir inserir */");
  upd.DeleteSQL.Add("/* inserido para permitir excluir */");
  // The criteria query of the filter dialog, in SQLite's words.
  auto q =
      Query("select ' ' conector, ' ' campo, ' ' operador, ' ' valor1, ' ' valor2 where 1 = 0", "Q_Criterio");
  q->SetCachedUpdates(true);
  q->SetUpdateObject(&upd);
  q->AfterInsert = [](db::TDataSet& ds) {
    ds.FieldByName("CONECTOR").SetAsString("E");
    ds.FieldByName("OPERADOR").SetAsString("IGUAL");
  };
  q->Open();
  ASSERT_EQ(q->FieldCount(), 5);
  q->Append();
  q->FieldByName("CAMPO").SetAsString("NOME");
  q->FieldByName("VALOR1").SetAsString("O'Brien");
  q->Post();
  q->Append();
  q->FieldByName("CAMPO").SetAsString("ID");
  q->Post();
  q->First();
  q->Delete();
  database_->StartTransaction();
  q->ApplyUpdates();
  database_->Commit();
  q->CommitUpdates();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("CONECTOR").AsString(), "E");
  EXPECT_EQ(q->FieldByName("CAMPO").AsString(), "ID");

  // Copying rows by position into another such dataset, closed and reopened empty.
  auto copy = Query(q->SQL.Text(), "Q_Criterio_Filtro2");
  copy->SetCachedUpdates(true);
  db::TUpdateSQL upd2;
  upd2.ModifySQL.Add("/* inserido para permitir alterar */");
  upd2.InsertSQL.Add("/* inserido para permitir inserir */");
  upd2.DeleteSQL.Add("/* inserido para permitir excluir */");
  copy->SetUpdateObject(&upd2);
  copy->Close();
  copy->Open();
  for (q->First(); !q->Eof(); q->Next()) {
    copy->Append();
    for (int i = 0; i < q->FieldCount(); ++i) copy->Fields(i).SetValue(q->Fields(i).Value());
    copy->Post();
  }
  EXPECT_EQ(copy->RecordCount(), 1);
  EXPECT_EQ(copy->FieldByName("operador").AsString(), "IGUAL");
}

TEST_F(CachedUpdates, EmptyUpdateStatementIsAnError) {
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  upd.DeleteSQL.Clear();
  q->Open();
  q->Delete();
  EXPECT_THROW(q->ApplyUpdates(), db::EDatabaseError);
  EXPECT_EQ(Seen("SELECT COUNT(*) FROM ITEM"), "3;");
}

// The record editor's save: start a transaction when none is open, post, apply, commit; on a
// failure roll back and go back to editing.
TEST_F(CachedUpdates, EditorSaveRollsBackAndEditsAgainOnFailure) {
  session_->ExecuteRaw(
      "CREATE TRIGGER NO_ZERO BEFORE INSERT ON ITEM WHEN NEW.PESO = 0 "
      "BEGIN SELECT RAISE(ABORT, 'ORA-20001: peso zerado'); END;");
  db::TUpdateSQL upd;
  auto q = EditableItems(upd);
  q->Open();
  auto grava = [&] {
    if (!database_->InTransaction()) database_->StartTransaction();
    try {
      q->Post();
      q->ApplyUpdates();
      if (database_->InTransaction()) database_->Commit();
    } catch (...) {
      if (database_->InTransaction()) database_->Rollback();
      q->Edit();
      throw;
    }
    q->CommitUpdates();
  };
  q->Append();
  q->FieldByName("ID").SetAsInteger(20);
  q->FieldByName("NOME").SetAsString("Costela");
  q->FieldByName("PESO").SetAsFloat(0);
  try {
    grava();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-20001: peso zerado");
  }
  EXPECT_FALSE(database_->InTransaction());
  EXPECT_EQ(q->State(), db::TDataSetState::dsEdit);
  q->FieldByName("PESO").SetAsFloat(12.5);
  grava();
  EXPECT_EQ(Committed("SELECT NOME, PESO FROM ITEM WHERE ID = 20"), "Costela,12,5;");
  EXPECT_FALSE(q->UpdatesPending());
}

}  // namespace

namespace {

TEST_F(CachedUpdates, BindNamesMapToQuotedFieldNames) {
  db::TUpdateSQL upd;
  upd.ParamFields = {{"CODIGO", "Código Item"}, {"NOME_ITEM", "Nome do Item"}};
  upd.ModifySQL.SetText("UPDATE ITEM SET ID = :CODIGO, NOME = :NOME_ITEM WHERE ID = :OLD_CODIGO");
  upd.InsertSQL.SetText("INSERT INTO ITEM (ID, NOME) VALUES (:CODIGO, :nome_item)");
  upd.DeleteSQL.SetText("DELETE FROM ITEM WHERE ID = :old_codigo");
  auto q = Query("SELECT ID \"Código Item\", NOME \"Nome do Item\" FROM ITEM ORDER BY ID", "MainTable");
  q->SetCachedUpdates(true);
  q->SetUpdateObject(&upd);
  q->Open();
  q->First();
  q->Edit();
  q->FieldByName("Código Item").SetAsInteger(21);
  q->FieldByName("Nome do Item").SetAsString("Fraldinha");
  q->Post();
  q->Next();
  q->Delete();
  q->Append();
  q->FieldByName("Código Item").SetAsInteger(30);
  q->FieldByName("Nome do Item").SetAsString("Acém");
  q->Post();
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(Seen("SELECT ID, NOME FROM ITEM ORDER BY ID"), "3,Maminha;21,Fraldinha;30,Acém;");
}

}  // namespace
