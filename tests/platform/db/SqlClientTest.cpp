#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DbFixture.h"
#include "support/ConteudoDaPasta.h"
#include "support/TestPaths.h"

namespace {

struct ClientRun {
  int status;
  std::string out, err;
};

class SqlClient : public DbFixture {
 protected:
  // Runs the client on the fixture's database with a script file.
  ClientRun Client(const std::string& script, const std::string& options = "") {
    std::string in = (dir_ / "script.sql").string();
    std::ofstream(in) << script;
    return Sql("--db '" + path_ + "' " + options + " '" + in + "'");
  }
  // Runs the client with these arguments (quoted for the shell).
  ClientRun Sql(const std::string& arguments) {
    std::string command = std::string(KB_BINARY_DIR) + "/bin/kolbrite-sql";
    command += ' ';
    command += arguments;
    return Shell(command);
  }
  // Runs a shell command, keeping its output and its standard error apart.
  ClientRun Shell(const std::string& command) {
    std::string err = (dir_ / "stderr.txt").string();
    std::string cmd = command + " 2>'" + err + "'";
    ClientRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(err);
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    return r;
  }
};

TEST_F(SqlClient, PrintsRowsAndChanges) {
  ClientRun r = Client(
      "-- a comment line\n"
      "select ID, NOME\n"
      "  from ITEM where ID < 3 order by ID;\n"
      "update ITEM set PESO = 1 where ID > 1;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ID|NOME\n1|Picanha\n2|Alcatra\n2 rows changed.\n");
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM WHERE PESO = 1"), "2;");
}

TEST_F(SqlClient, CsvOutput) {
  session_->Execute("INSERT INTO ITEM VALUES (4, 'Cupim, \"especial\"', 12.3400, 45000.25, NULL)");
  ClientRun r = Client("select ID, NOME, PESO, DATA from ITEM where ID in (3, 4) order by ID;\n", "--csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ID,NOME,PESO,DATA\r\n"
            "3,Maminha,,\r\n"
            "4,\"Cupim, \"\"especial\"\"\",12.34,2023-03-15 06:00:00\r\n");
}

TEST_F(SqlClient, ErrorStopsTheRunWithStatusOne) {
  ClientRun r = Client(
      "insert into ITEM (ID, NOME) values (5, 'Acem');\n"
      "insert into ITEM (ID, NOME) values (1, 'Repetido');\n"
      "insert into ITEM (ID, NOME) values (6, 'Nunca');\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1 row changed.\n");
  EXPECT_EQ(r.err, "ORA-00001: unique constraint (ITEM.ID) violated\n");
  EXPECT_EQ(Committed("SELECT ID FROM ITEM WHERE ID > 3"), "5;");
}

TEST_F(SqlClient, TransactionsAndBlocks) {
  ClientRun r = Client(
      "begin;\n"
      "delete from ITEM;\n"
      "rollback;\n"
      "begin transaction;\n"
      "delete from ITEM where ID = 3;\n"
      "commit;\n"
      "begin\n"
      "  delete from ITEM where ID = 2;\n"
      "  insert into ITEM (ID, NOME) values (102, 'apagado');\n"
      "end;\n"
      "/\n"
      "select count(*) N from ITEM;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Transaction started.\n3 rows changed.\nRolled back.\nTransaction started.\n1 row changed.\n"
            "Committed.\nBlock done.\nN\n2\n");
  EXPECT_EQ(Committed("SELECT ID FROM ITEM ORDER BY ID"), "1;102;");
}

// The client opens the database file it is given and never makes one on a mistyped path;
// --create makes a missing one, owner-only.
TEST_F(SqlClient, OpensAnExistingFileAndCreatesOneOnlyWhenAsked) {
  const std::string missing = (dir_ / "erp-mistyped.db").string();
  const std::string script = (dir_ / "count.sql").string();
  std::ofstream(script) << "select count(*) N from dual;\n";
  ClientRun r = Sql("--db '" + missing + "' '" + script + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(missing + ": No such file or directory (--create makes a new database file)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(missing));

  r = Sql("--db '" + dir_.string() + "' '" + script + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"" + dir_.string() + "\" is a folder, not a regular file"), std::string::npos)
      << r.err;

  r = Sql("--db '" + missing + "' --create '" + script + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "N\n1\n");
  struct stat st {};
  ASSERT_EQ(::stat(missing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file exists now: the same command without --create opens it.
  r = Sql("--db '" + missing + "' '" + script + "'");
  EXPECT_EQ(r.status, 0) << r.err;
}

// With or without --create (and through --new, --demo and --upgrade), a path that names a link
// (to a database or to nothing), a FIFO or a folder is refused by name before anything is
// opened or made: no database where a dangling link points, no mode or journal given to a
// link's target, no wait on a FIFO.
TEST_F(SqlClient, APathThatNamesAnythingButARegularFileIsNeitherOpenedNorMade) {
  const std::filesystem::path pasta = dir_ / "caminhos";
  std::filesystem::create_directory(pasta);
  const std::string script = (dir_ / "count.sql").string();
  std::ofstream(script) << "select count(*) N from dual;\n";
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  const std::string banco = (pasta / "erp.db").string();
  const struct {
    const char* diz;
    std::function<int()> planta;
  } tipos[] = {
      {"is a symbolic link", [&] { return ::symlink(path_.c_str(), banco.c_str()); }},
      {"is a symbolic link to nothing",
       [&] { return ::symlink((pasta / "nada.db").c_str(), banco.c_str()); }},
      {"is a named pipe (FIFO)", [&] { return ::mkfifo(banco.c_str(), 0600); }},
      {"is a folder", [&] { return ::mkdir(banco.c_str(), 0700); }},
  };
  for (const auto& tipo : tipos) {
    for (const char* opcoes : {"", "--create", "--new", "--demo", "--upgrade"}) {
      SCOPED_TRACE(std::string(tipo.diz) + " " + opcoes);
      ASSERT_EQ(tipo.planta(), 0);
      const auto antes = testsupport::ConteudoDaPasta(pasta);
      // The fixture's database (the links' target) and its side files.
      auto alvo = [&] {
        auto nomes = testsupport::ConteudoDaPasta(dir_);
        std::erase_if(nomes, [](const auto& nome) { return nome.first.rfind("erp.db", 0) != 0; });
        return nomes;
      };
      const auto alvo_antes = alvo();
      const bool db = std::string(opcoes).find("--create") == 0 || !*opcoes;
      ClientRun r = db ? Sql("--db '" + banco + "' " + opcoes + " '" + script + "'")
                       : Sql(std::string(opcoes) + " '" + banco + "'");
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Unable to open database \"" + banco + "\": \"" + banco + "\" " + tipo.diz +
                           ", not a regular file\n");
      EXPECT_EQ(testsupport::ConteudoDaPasta(pasta), antes) << "nothing made, changed or removed";
      EXPECT_EQ(alvo(), alvo_antes) << "the link's target is left as it was";
      std::filesystem::remove_all(banco);
    }
  }
}

// A script that cannot be read to its end (here a folder given as the script, from a file
// argument and from the standard input) fails the run: it is never reported as done.
TEST_F(SqlClient, AScriptThatCannotBeReadFailsTheRun) {
  ClientRun r = Sql("--db '" + path_ + "' '" + dir_.string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kolbrite-sql: cannot read " + dir_.string() + ": Is a directory\n");
  r = Sql("--db '" + path_ + "' < '" + dir_.string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kolbrite-sql: cannot read the standard input: Is a directory\n");
}

// A statement holds at most 1 MiB (its lines and the line breaks between them): one that would
// be longer is refused, naming its first line, before it is read whole (one endless line
// included), and the statements before it stay done.
TEST_F(SqlClient, RefusesAStatementOverOneMebibyteBeforeReadingItWhole) {
  constexpr size_t kMax = 1024 * 1024;
  // A query, then a comment line that brings the statement to `bytes`, then its ";".
  auto statement = [](size_t bytes) {
    const std::string head = "select count(*) N from dual\n-- ";
    const std::string tail = "\n;";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail + "\n";
  };
  ClientRun r = Client(statement(kMax));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "N\n1\n");

  const std::string script = (dir_ / "script.sql").string();
  r = Client("insert into ITEM (ID, NOME) values (7, 'Antes');\n" + statement(kMax + 1) +
             "insert into ITEM (ID, NOME) values (8, 'Depois');\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1 row changed.\n");
  EXPECT_EQ(r.err, "kolbrite-sql: " + script + ": the statement at line 2 is longer than 1048576 bytes\n");
  EXPECT_EQ(Committed("SELECT ID FROM ITEM WHERE ID > 6"), "7;");

  // Input without an end and without a line break: a file argument and the standard input.
  r = Sql("--db '" + path_ + "' /dev/zero");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kolbrite-sql: /dev/zero: the statement at line 1 is longer than 1048576 bytes\n");
  r = Sql("--db '" + path_ + "' < /dev/zero");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kolbrite-sql: the standard input: the statement at line 1 is longer than 1048576 bytes\n");
}

}  // namespace
