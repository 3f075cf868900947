#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <sqlite3.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "db/Session.h"
#include "support/ConteudoDaPasta.h"

using db::Session;
using db::Variant;

namespace {

std::unique_ptr<Session> MemorySession() {
  auto s = Session::Open(":memory:");
  s->ExecuteRaw("CREATE TABLE T (ID NUMBER(10), NOME VARCHAR2(40), VALOR NUMBER(12,2), DT DATE, X)");
  return s;
}

int64_t Count(Session& s, const std::string& table = "T") {
  auto st = s.Prepare("SELECT COUNT(*) FROM " + table);
  EXPECT_TRUE(st->Step());
  return st->Column(0).AsInteger();
}

}  // namespace

TEST(Session, BindsByNameWithoutRegardToCaseAndRepeatedNamesOnce) {
  auto s = MemorySession();
  auto st = s->Prepare("INSERT INTO T (ID, NOME, VALOR, X) VALUES (:id, :Nome, :ID * 2, :nome)");
  ASSERT_EQ(st->ParamNames().size(), 2u);
  EXPECT_EQ(st->Execute({{"ID", 7}, {"NOME", "abc"}}), 1);
  auto q = s->Prepare("SELECT ID, NOME, VALOR, X FROM T WHERE ID = :Id");
  q->Bind({{"id", 7}});
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->Column(0), Variant(int64_t{7}));
  EXPECT_EQ(q->Column(1), Variant("abc"));
  EXPECT_EQ(q->Column(2), Variant(14.0));
  EXPECT_EQ(q->Column(3), Variant("abc"));
  EXPECT_FALSE(q->Step());
}

// A statement given back, whatever was done with it (left in the middle of its rows, run to its end
// without a reset, stepped through its handle), leaves the next Prepare of its text a statement
// reset and without bindings; the object given back serves another text with nothing of the first.
TEST(Session, StatementsGivenBackLeaveTheNextPrepareAFreshStatement) {
  auto s = MemorySession();
  s->ExecuteRaw("INSERT INTO T (ID, NOME) VALUES (1, 'um'); INSERT INTO T (ID, NOME) VALUES (2, 'dois')");
  const std::string text = "SELECT NOME FROM T WHERE ID = :ID OR :ID IS NULL ORDER BY ID";
  auto firstName = [&](const db::ParamValues& params) {
    auto st = s->Prepare(text);
    if (!params.empty()) st->Bind(params);
    return st->Step() ? st->Column(0).AsString() : std::string("(none)");
  };
  const std::vector<std::pair<const char*, std::function<void(db::Statement&)>>> leftAs = {
      {"in the middle of its rows", [](db::Statement& st) { EXPECT_TRUE(st.Step()); }},
      {"at its end, not reset",
       [](db::Statement& st) {
         while (st.Step()) {
         }
       }},
      {"stepped through its handle",
       [](db::Statement& st) {
         while (sqlite3_step(st.Handle()) == SQLITE_ROW) {
         }
       }},
      {"in the middle, through its handle after a reset",
       [](db::Statement& st) {
         st.Reset();
         EXPECT_EQ(sqlite3_step(st.Handle()), SQLITE_ROW);
       }},
  };
  for (const auto& [how, use] : leftAs) {
    SCOPED_TRACE(how);
    {
      auto st = s->Prepare(text);
      st->BindAt(0, Variant(int64_t{2}));
      use(*st);
    }
    EXPECT_EQ(firstName({}), "um");  // no binding left: every row
    EXPECT_EQ(firstName({{"ID", 2}}), "dois");
  }
  auto ins = s->Prepare("INSERT INTO T (ID) VALUES (3)");  // takes an object given back
  EXPECT_EQ(ins->Sql(), "INSERT INTO T (ID) VALUES (3)");
  EXPECT_EQ(ins->Kind(), db::Translation::Kind::Dml);
  EXPECT_EQ(ins->ColumnCount(), 0);
  EXPECT_TRUE(ins->ParamNames().empty());
  EXPECT_EQ(ins->Execute(), 1);
  EXPECT_EQ(ins->Changes(), 1);
  auto commit = s->Prepare("COMMIT");
  EXPECT_EQ(commit->Kind(), db::Translation::Kind::Commit);
  EXPECT_EQ(commit->ColumnCount(), 0);
  EXPECT_FALSE(commit->Step());
  EXPECT_EQ(Count(*s), 3);
}

TEST(Session, ColumnTypesFromDeclarationsAndValues) {
  auto s = MemorySession();
  s->Execute("INSERT INTO T VALUES (1, 'a', 2.5, :d, 3)", {{"d", Variant::DateTime(45000.25)}});
  auto q = s->Prepare("SELECT ID, NOME, VALOR, DT, X, 1.5, 'z' FROM T");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->ColumnType(0), db::FieldType::Integer);
  EXPECT_EQ(q->ColumnType(1), db::FieldType::String);
  EXPECT_EQ(q->ColumnSize(1), 40);
  EXPECT_EQ(q->ColumnType(2), db::FieldType::BCD);
  EXPECT_EQ(q->ColumnType(3), db::FieldType::DateTime);
  EXPECT_EQ(q->Column(3), Variant::DateTime(45000.25));
  EXPECT_EQ(q->ColumnType(4), db::FieldType::Integer);
  EXPECT_EQ(q->ColumnType(5), db::FieldType::Float);
  EXPECT_EQ(q->ColumnType(6), db::FieldType::String);
}

// A statement taken again from the cache keeps what was learnt of its columns and parameters
// until the schema changes under it; then it is learnt again, here from the second use on (the
// first one after the change still runs on what the statement was prepared with).
TEST(Session, CachedStatementLearnsItsColumnsAgainAfterTheSchemaChanges) {
  auto s = MemorySession();
  s->ExecuteRaw("CREATE TABLE S (A NUMBER(10), B VARCHAR2(5))");
  s->Execute("INSERT INTO S VALUES (1, 'x')");
  const std::string sql = "SELECT * FROM S WHERE A = :A";
  for (int i = 0; i < 2; ++i) {
    auto st = s->Prepare(sql);
    ASSERT_EQ(st->ColumnCount(), 2);
    EXPECT_EQ(st->ColumnType(1), db::FieldType::String);
    ASSERT_EQ(st->ParamNames().size(), 1u);
    st->Bind({{"A", 1}});
    ASSERT_TRUE(st->Step());
  }
  s->ExecuteRaw("DROP TABLE S; CREATE TABLE S (A NUMBER(10), B DATE, C VARCHAR2(5))");
  s->Execute("INSERT INTO S VALUES (1, 45000, 'y')");
  {
    auto st = s->Prepare(sql);
    st->Bind({{"A", 1}});
    ASSERT_TRUE(st->Step());
  }
  auto st = s->Prepare(sql);
  ASSERT_EQ(st->ColumnCount(), 3);
  EXPECT_EQ(st->ColumnName(2), "C");
  EXPECT_EQ(st->ColumnType(1), db::FieldType::DateTime);
  st->Bind({{"A", 1}});
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(2).AsString(), "y");
}

TEST(Session, AutocommitOutsideTransactionCommitAndRollbackInside) {
  auto s = MemorySession();
  EXPECT_FALSE(s->InTransaction());
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  EXPECT_FALSE(s->InTransaction());
  s->StartTransaction();
  EXPECT_THROW(s->StartTransaction(), db::EDatabaseError);
  s->Execute("INSERT INTO T (ID) VALUES (2)");
  s->Rollback();
  EXPECT_EQ(Count(*s), 1);
  s->StartTransaction();
  s->Execute("INSERT INTO T (ID) VALUES (3)");
  s->Commit();
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(Count(*s), 2);
  s->Commit();  // nothing open: no error
  s->Rollback();
}

TEST(Session, FailedStatementInsideTransactionUndoesOnlyItself) {
  auto s = MemorySession();
  s->ExecuteRaw("CREATE TABLE U (ID INTEGER PRIMARY KEY)");
  s->StartTransaction();
  s->Execute("INSERT INTO U VALUES (1)");
  // The second row of this statement fails: the first row it wrote is undone too.
  EXPECT_THROW(s->Execute("INSERT INTO U SELECT 5 UNION ALL SELECT 1"), db::EDatabaseError);
  EXPECT_TRUE(s->InTransaction());
  s->Execute("INSERT INTO U VALUES (2)");
  s->Commit();
  EXPECT_EQ(Count(*s, "U"), 2);
}

TEST(Session, SqlErrorsCarryTheEngineMessage) {
  auto s = MemorySession();
  try {
    s->Prepare("SELECT * FROM NO_SUCH_TABLE");
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "no such table: NO_SUCH_TABLE");
    EXPECT_EQ(e.ClassName(), "EDatabaseError");
  }
  EXPECT_THROW(s->Prepare("SELECT 1; SELECT 2"), db::EDatabaseError);
  auto empty = s->Prepare("/* only a comment */");
  EXPECT_FALSE(empty->Step());
}

TEST(Session, CommitAndRollbackStatementsWithoutDialect) {
  auto s = MemorySession();
  s->StartTransaction();
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  s->Execute("rollback");
  EXPECT_FALSE(s->InTransaction());
  s->Execute("begin");
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  s->Execute("commit;");
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(Count(*s), 1);
}

TEST(Session, StateAndUser) {
  auto s = Session::Open(":memory:", nullptr, "ANA");
  EXPECT_EQ(s->UserName(), "ANA");
  s->SetUserName("BIA");
  EXPECT_EQ(s->UserName(), "BIA");
  EXPECT_TRUE(s->State("EMPRESA").IsNull());
  s->SetState("EMPRESA", 3);
  EXPECT_EQ(s->State("EMPRESA").AsInteger(), 3);
}

TEST(Session, ParameterNamesSkipLiteralsCommentsAndAssignments) {
  EXPECT_EQ(db::ParamNamesOf("select to_char(d, 'HH24:MI') \"a:b\" from t where x = :1 -- :no\n"
                             "and y = :Chave /* :nem */ and z = :chave"),
            (std::vector<std::string>{"1", "Chave"}));
  EXPECT_EQ(db::ParamNamesOf("begin v := :a; end;"), (std::vector<std::string>{"a"}));
  auto s = MemorySession();
  s->Execute("INSERT INTO T (ID, NOME) VALUES (5, 'x')");
  auto q = s->Prepare("SELECT NOME FROM T WHERE ID = :1");
  q->Bind({{"1", "5"}});
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->Column(0).AsString(), "x");
}

TEST(Session, SharedMemoryDatabaseSeenByTwoSessions) {
  const char* uri = "file:kb_session_shared?mode=memory&cache=shared";
  auto a = Session::Open(uri);
  auto b = Session::Open(uri);
  a->ExecuteRaw("CREATE TABLE S (X INTEGER); INSERT INTO S VALUES (1)");
  EXPECT_EQ(Count(*b, "S"), 1);
}

TEST(Session, WorkAfterCommitRunsOnlyOnceTheRowsAreCommitted) {
  auto s = MemorySession();
  std::vector<std::string> log;
  // Without a transaction the rows are committed: the work runs at once.
  s->AfterCommit([&] { log.push_back("now"); });
  EXPECT_EQ(log, std::vector<std::string>{"now"});

  log.clear();
  s->StartTransaction();
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  s->AfterCommit([&] { log.push_back("a:" + std::to_string(Count(*s))); });
  s->AfterCommit([&] { throw db::EDatabaseError("label failed"); });
  s->AfterCommit([&] { log.push_back("b"); });
  EXPECT_TRUE(log.empty());
  EXPECT_THROW(s->Commit(), db::EDatabaseError);  // the first error goes on, the rest still ran
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b"}));

  log.clear();
  s->StartTransaction();
  s->AfterCommit([&] { log.push_back("dropped"); });
  s->Rollback();
  s->StartTransaction();
  s->Commit();
  EXPECT_TRUE(log.empty());
}

TEST(Session, UnitOfWorkJoinsAnOpenTransactionAndCommitsOnlyItsOwn) {
  auto s = MemorySession();
  std::vector<std::string> log;
  {
    db::UnitOfWork outer(*s);
    EXPECT_TRUE(outer.Opened());
    s->Execute("INSERT INTO T (ID) VALUES (1)");
    {
      db::UnitOfWork inner(*s);
      EXPECT_FALSE(inner.Opened());
      s->Execute("INSERT INTO T (ID) VALUES (2)");
      inner.AfterCommit([&] { log.push_back("inner"); });
      inner.Commit();  // joined: nothing is committed yet
    }
    EXPECT_TRUE(s->InTransaction());
    EXPECT_TRUE(log.empty());
    outer.Commit();
  }
  EXPECT_EQ(log, std::vector<std::string>{"inner"});
  EXPECT_EQ(Count(*s), 2);

  // An opened unit that ends uncommitted (an error left its scope) undoes everything, also what
  // a joined unit did, and drops their work.
  try {
    db::UnitOfWork outer(*s);
    s->Execute("INSERT INTO T (ID) VALUES (3)");
    db::UnitOfWork inner(*s);
    inner.AfterCommit([&] { log.push_back("lost"); });
    inner.Commit();
    throw std::runtime_error("second part failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(Count(*s), 2);
  EXPECT_EQ(log, std::vector<std::string>{"inner"});
}

TEST(Session, WorkOfAnUndoneSavepointIsDroppedAndTheRestKept) {
  auto s = MemorySession();
  std::vector<std::string> log;
  s->StartTransaction();
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  s->AfterCommit([&] { log.push_back("before"); });
  EXPECT_THROW(s->Atomically([&] {
    s->Execute("INSERT INTO T (ID) VALUES (2)");
    s->AfterCommit([&] { log.push_back("undone"); });
    s->Atomically([&] { s->AfterCommit([&] { log.push_back("undone inner"); }); });
    throw db::EDatabaseError("second part refused");
  }),
               db::EDatabaseError);
  s->Atomically([&] {
    s->Execute("INSERT INTO T (ID) VALUES (3)");
    s->AfterCommit([&] { log.push_back("kept"); });
  });
  EXPECT_TRUE(log.empty());
  s->Commit();
  EXPECT_EQ(log, (std::vector<std::string>{"before", "kept"}));
  EXPECT_EQ(Count(*s), 2);
}

TEST(Session, AUnitWithoutATransactionRunsItsWorkOnceCommittedAndDropsItOnFailure) {
  auto s = MemorySession();
  std::vector<std::string> log;
  s->Atomically([&] {
    s->Execute("INSERT INTO T (ID) VALUES (1)");
    s->AfterCommit([&] { log.push_back("a:" + std::to_string(Count(*s))); });
    EXPECT_TRUE(log.empty());
  });
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(log, std::vector<std::string>{"a:1"});

  log.clear();
  EXPECT_THROW(s->Atomically([&] {
    s->AfterCommit([&] { log.push_back("lost"); });
    throw db::EDatabaseError("refused");
  }),
               db::EDatabaseError);
  s->StartTransaction();
  s->Commit();
  EXPECT_TRUE(log.empty());
}

TEST(Session, AScopedSavepointKeepsItsWorkOnlyWhenReleased) {
  auto s = MemorySession();
  std::vector<std::string> log;
  s->StartTransaction();
  for (const bool solta : {false, true}) {
    db::Savepoint ponto(*s);
    s->Execute("INSERT INTO T (ID) VALUES (1)");
    s->AfterCommit([&log, solta] { log.push_back(solta ? "kept" : "undone"); });
    if (solta) ponto.Release();
  }
  s->Commit();
  EXPECT_EQ(log, std::vector<std::string>{"kept"});
  EXPECT_EQ(Count(*s), 1);
}

// Work of another thread that must not join the transaction a unit has open: it runs once that
// transaction ends, by commit or by rollback (whose undo it survives), on the thread that ends it,
// and at once when none is open; an error of its own goes no further.
TEST(Session, WorkOutsideTransactionRunsWhenTheOpenOneEndsAndSurvivesItsRollback) {
  auto s = MemorySession();
  s->Execute("INSERT INTO T (ID) VALUES (1)");
  std::vector<std::string> log;
  s->OutsideTransaction([&] { log.push_back("now"); });
  EXPECT_EQ(log, std::vector<std::string>{"now"});
  for (const bool confirma : {true, false}) {
    SCOPED_TRACE(confirma);
    s->Execute("DELETE FROM T WHERE ID = 2");
    log.clear();
    std::thread::id onde;
    {
      db::UnitOfWork unidade(*s);
      s->Execute("INSERT INTO T (ID) VALUES (3)");
      std::thread lote([&] {
        s->OutsideTransaction([&] { throw db::EDatabaseError("its own"); });
        s->OutsideTransaction([&] {
          onde = std::this_thread::get_id();
          s->Execute("INSERT INTO T (ID) VALUES (2)");
          log.push_back("cleared, in a transaction: " + std::to_string(s->InTransaction()));
        });
      });
      lote.join();
      EXPECT_TRUE(log.empty()) << "not inside the unit";
      if (confirma) unidade.Commit();
    }
    EXPECT_EQ(log, std::vector<std::string>{"cleared, in a transaction: 0"});
    EXPECT_EQ(onde, std::this_thread::get_id());
    EXPECT_EQ(Count(*s), confirma ? 3 : 2) << "the unit's row as the unit went, the work's kept";
    s->Execute("DELETE FROM T WHERE ID = 3");
  }
  // A savepoint that is the transaction ends it too, released or undone.
  for (const bool solta : {true, false}) {
    log.clear();
    {
      db::Savepoint ponto(*s);
      s->OutsideTransaction([&] { log.push_back("after"); });
      EXPECT_TRUE(log.empty());
      if (solta) ponto.Release();
    }
    EXPECT_EQ(log, std::vector<std::string>{"after"});
  }
}

namespace {

// A database file the session creates is its owner's alone, and so are its journal files,
// whatever the process's umask lets through.
TEST(SessionFiles, NewDatabaseFilesAreOwnerOnly) {
  char modelo[] = "/tmp/kb-session-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string pasta = modelo;
  const mode_t antes = umask(022);
  {
    auto s = db::Session::Open(pasta + "/novo.db");
    s->ExecuteRaw("CREATE TABLE t (x)");
    s->ExecuteRaw("INSERT INTO t VALUES (1)");
    for (const char* nome : {"/novo.db", "/novo.db-wal", "/novo.db-shm"}) {
      struct stat st {};
      ASSERT_EQ(stat((pasta + nome).c_str(), &st), 0) << nome;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << nome;
    }
  }
  umask(antes);
  std::filesystem::remove_all(pasta);
}

// A database file that an earlier version left readable by others (0644), with its journals, is
// its owner's alone again once opened; a link planted in a journal's place is not followed.
TEST(SessionFiles, OpeningAnExistingDatabaseMakesItsFilesOwnerOnly) {
  char modelo[] = "/tmp/kb-session-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string pasta = modelo;
  const std::string banco = pasta + "/antigo.db";
  auto modo = [](const std::string& f) {
    struct stat st {};
    return lstat(f.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
  };
  const std::string alheio = pasta + "/alheio.txt";
  std::ofstream(alheio).close();  // empty, as a journal to play back never is
  chmod(alheio.c_str(), 0644);
  {
    auto primeira = db::Session::Open(banco);
    primeira->ExecuteRaw("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    for (const char* nome : {"", "-wal", "-shm"}) chmod((banco + nome).c_str(), 0644);
    std::ofstream(banco + "-journal").close();  // empty: no journal to play back
    chmod((banco + "-journal").c_str(), 0664);
    // The sequences' side file and its journals, as a session of the dialect left them.
    {
      auto sequencias = db::Session::Open(banco + "-seq");
      sequencias->ExecuteRaw("CREATE TABLE sequences (name TEXT)");
      for (const char* nome : {"-seq", "-seq-wal", "-seq-shm"}) chmod((banco + nome).c_str(), 0644);
      auto segunda = db::Session::Open(banco);
      for (const char* nome : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
        EXPECT_EQ(modo(banco + nome), 0600u) << nome;
    }
    auto segunda = db::Session::Open(banco);
    auto st = segunda->Prepare("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->Column(0).AsInteger(), 1);
  }
  std::filesystem::remove(banco + "-journal");
  std::filesystem::create_symlink(alheio, banco + "-journal");
  chmod(banco.c_str(), 0640);
  EXPECT_THROW(db::Session::Open(banco), db::EDatabaseError) << "a link in a journal's place is refused";
  EXPECT_EQ(modo(banco), 0640u) << "a refused database is left as it was";
  EXPECT_EQ(modo(alheio), 0644u) << "a link in a journal's place is not followed";
  std::filesystem::remove_all(pasta);
}

// A database path names a regular file or nothing. Whatever else stands at it, or at one of the
// files the engine keeps beside it, is refused by its name before anything is opened or made:
// the engine would write its journals beside a device, follow a link (giving the link's target
// the database's mode, its journals and write queue) and make a database where a dangling link
// points.
TEST(SessionFiles, APathThatNamesAnythingButARegularFileIsRefusedByName) {
  char modelo[] = "/tmp/kb-session-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string raiz = modelo;
  struct Tipo {
    const char* palavras;  // what the refusal says the path is
    std::function<bool(const std::string& pasta, const std::string& caminho)> planta;
  };
  const Tipo tipos[] = {
      {"is a symbolic link",
       [](const std::string& pasta, const std::string& caminho) {
         std::ofstream(pasta + "/alvo.db") << "a file of someone else's";
         chmod((pasta + "/alvo.db").c_str(), 0644);
         return symlink((pasta + "/alvo.db").c_str(), caminho.c_str()) == 0;
       }},
      {"is a symbolic link to nothing",
       [](const std::string& pasta, const std::string& caminho) {
         return symlink((pasta + "/nada.db").c_str(), caminho.c_str()) == 0;
       }},
      {"is a folder", [](const std::string&, const std::string& c) { return mkdir(c.c_str(), 0700) == 0; }},
      {"is a named pipe (FIFO)",
       [](const std::string&, const std::string& c) { return mkfifo(c.c_str(), 0600) == 0; }},
      {"is a socket",
       [](const std::string&, const std::string& caminho) {
         sockaddr_un endereco{};
         endereco.sun_family = AF_UNIX;
         if (caminho.size() >= sizeof endereco.sun_path) return false;
         std::strcpy(endereco.sun_path, caminho.c_str());
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool feito = bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
         close(fd);
         return feito;
       }},
      // A null device of the test's own (made only where the process may make devices).
      {"is a device",
       [](const std::string&, const std::string& c) {
         return mknod(c.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       }},
  };
  int caso = 0;
  for (const Tipo& tipo : tipos) {
    for (const char* onde :
         {"", "-wal", "-shm", "-journal", "-queue", "-seq", "-seq-wal", "-seq-shm", "-seq-journal"}) {
      for (const bool uri : {false, true}) {
        const std::string pasta = raiz + "/" + std::to_string(++caso);
        ASSERT_EQ(mkdir(pasta.c_str(), 0700), 0);
        const std::string banco = pasta + "/erp.db";
        // Beside a side file the database itself is a regular file (empty: a database without tables).
        if (*onde) std::ofstream(banco).close();
        if (!tipo.planta(pasta, banco + onde)) {
          ASSERT_STREQ(tipo.palavras, "is a device") << "cannot make " << banco + onde;
          continue;  // no devices here: the other kinds stand for it
        }
        const auto antes = testsupport::ConteudoDaPasta(pasta);
        const std::string nome = uri ? "file:" + banco + "?mode=rwc" : banco;
        SCOPED_TRACE(nome + " with " + std::string(onde) + " " + tipo.palavras);
        try {
          db::Session::Open(nome);
          ADD_FAILURE() << "opened";
        } catch (const db::EDatabaseError& e) {
          EXPECT_EQ(e.Message(), "Unable to open database \"" + nome + "\": \"" + banco + onde + "\" " +
                                     tipo.palavras + ", not a regular file");
        }
        EXPECT_EQ(testsupport::ConteudoDaPasta(pasta), antes) << "nothing made, changed or removed";
      }
    }
  }
  // An in-memory database names no file, whatever its name holds.
  EXPECT_NO_THROW(db::Session::Open("file:" + raiz + "/1/erp.db?mode=memory&cache=shared"));
  std::filesystem::remove_all(raiz);
}

}  // namespace

namespace {

// Two connections on one file, as two stations: a unit of work that reads before it writes waits
// for the other connection's write transaction to end (the busy time-out), then sees and keeps
// one state; it never fails at once because the other wrote meanwhile.
TEST(SessionFiles, AUnitThatReadsFirstWaitsForTheOtherWriterInsteadOfFailingAtOnce) {
  char modelo[] = "/tmp/kb-session-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string pasta = modelo;
  {
    auto a = db::Session::Open(pasta + "/erp.db");
    auto b = db::Session::Open(pasta + "/erp.db");
    a->ExecuteRaw("CREATE TABLE T (ID INTEGER)");
    // Generous: the other station's transaction ends long before this on any machine.
    a->SetBusyTimeout(120000);
    // The other station holds a write transaction; it commits once this unit has read (the
    // fault: the unit then cannot write), or after a second when the unit waits for the lock
    // before it reads (the mend).
    std::mutex m;
    std::condition_variable cv;
    bool leu = false;
    const auto leuAgora = [&] {
      std::lock_guard<std::mutex> l(m);
      leu = true;
      cv.notify_all();
    };
    const auto comOutroEscrevendo = [&](const std::function<void()>& unidade) {
      b->StartTransaction();
      b->Execute("INSERT INTO T (ID) VALUES (1)");
      leu = false;
      std::thread outra([&] {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(1), [&] { return leu; });
        b->Commit();
      });
      try {
        unidade();
      } catch (...) {
        outra.join();
        throw;
      }
      outra.join();
    };
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      comOutroEscrevendo([&] {
        a->Atomically([&] {
          const int64_t antes = Count(*a);
          leuAgora();
          a->Execute("INSERT INTO T (ID) VALUES (:n)", {{"n", Variant(antes + 10)}});
        });
      });
      comOutroEscrevendo([&] {
        db::Savepoint ponto(*a);
        const int64_t antes = Count(*a);
        leuAgora();
        a->Execute("INSERT INTO T (ID) VALUES (:n)", {{"n", Variant(antes + 10)}});
        ponto.Release();
      });
      EXPECT_FALSE(a->InTransaction());
    }
    // Each unit saw the other station's row before it wrote its own.
    auto st = a->Prepare("SELECT ID FROM T WHERE ID >= 10 ORDER BY ID");
    std::vector<int64_t> ids;
    while (st->Step()) ids.push_back(st->Column(0).AsInteger());
    EXPECT_EQ(ids, (std::vector<int64_t>{11, 13, 15, 17}));

    // While the other keeps its transaction, the unit gives up only after its busy time-out.
    a->SetBusyTimeout(300);
    b->StartTransaction();
    b->Execute("INSERT INTO T (ID) VALUES (2)");
    const auto inicio = std::chrono::steady_clock::now();
    try {
      a->Atomically([&] {
        Count(*a);
        a->Execute("INSERT INTO T (ID) VALUES (3)");
      });
      ADD_FAILURE() << "the unit wrote while the other connection held the write lock";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.SqliteCode() & 0xff, SQLITE_BUSY) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(300));
    EXPECT_FALSE(a->InTransaction());
    b->Rollback();
  }
  std::filesystem::remove_all(pasta);
}

}  // namespace

// The engine's library holds SQLite, and it is the process's only copy: the sqlite3_ functions the
// rest of the project calls are the library's, and a connection opened through them meets the
// session's write lock (two copies would each keep their own POSIX locks of the file, and neither
// would see the other's).
TEST(Session, TheProcessHoldsOneSqliteWhoseConnectionsMeetTheSessionsLocks) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_open_v2), &info), 0);
  const std::string holder = info.dli_fname ? info.dli_fname : "";
  int sqliteLibraries = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* count) {
        if (object->dlpi_name && std::string(object->dlpi_name).find("libsqlite3") != std::string::npos)
          ++*static_cast<int*>(count);
        return 0;
      },
      &sqliteLibraries);
#ifdef KB_ENGINE_HOLDS_SQLITE
  EXPECT_NE(holder.find("libkb_db.so"), std::string::npos) << holder;
  EXPECT_EQ(sqliteLibraries, 0);
#else
  EXPECT_NE(holder.find("libsqlite3"), std::string::npos) << holder;
  EXPECT_EQ(sqliteLibraries, 1);
#endif

  const auto pasta = std::filesystem::temp_directory_path() / ("kb_one_sqlite_" + std::to_string(getpid()));
  std::filesystem::create_directories(pasta);
  const std::string file = (pasta / "um.db").string();
  {
    auto s = Session::Open(file);
    s->ExecuteRaw("CREATE TABLE T (ID NUMBER(10))");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (int round = 0; round < 2; ++round) {  // the lock is met again after the session's commit
      s->StartTransaction();
      s->Execute("INSERT INTO T (ID) VALUES (1)");
      EXPECT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY) << round;
      s->Commit();
      ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << round;
      EXPECT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << round;
    }
    sqlite3_close(raw);
  }
  std::filesystem::remove_all(pasta);
}
