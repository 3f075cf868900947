#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "DbFixture.h"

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
    std::string err = (dir_ / "stderr.txt").string();
    std::ofstream(in) << script;
    std::string cmd =
        std::string(KB_SQL_CLIENT) + " --db '" + path_ + "' " + options + " '" + in + "' 2>'" + err + "'";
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

}  // namespace
