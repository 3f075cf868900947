// The schema of the test databases, built once for the processes of a build and kept in a file
// of the folder KB_TEST_SCHEMA_DIR names: a process that finds it gets the same database (in
// memory, and in a new ERP file) as one that builds the schema itself, and a file that cannot be
// read is built again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ErpTestSupport.h"
#include "erp/Users.h"

using namespace erp::test;

namespace {

// What a database holds and does, one line each: its objects, its schema files, a sequence and
// a temporary table of the session.
std::string Describe(db::Session& s) {
  std::string out;
  for (const auto& row :
       Rows(s, "SELECT type || ' ' || name || ' ' || sql FROM sqlite_master ORDER BY type, name"))
    out += row[0] + "\n";
  for (const auto& row : Rows(s, "SELECT NAME FROM KB_SCHEMA_FILE ORDER BY NAME")) out += row[0] + "\n";
  out += One(s, "SELECT VESKA_VEN.SQ_RECEPCAO_PRODUTO.NEXTVAL FROM DUAL").AsString() + "\n";
  s.Execute("INSERT INTO VESKA.CLAUSULA_IN (CHAVE) VALUES (1)");
  out += One(s, "SELECT COUNT(*) FROM VESKA.CLAUSULA_IN").AsString() + "\n";
  return out;
}

// In a child process (KB_SCHEMA_CHILD set): a fresh test database and a new empty ERP file
// described, between markers on standard output.
TEST(TestDatabaseChild, DescribesItsDatabase) {
  if (!std::getenv("KB_SCHEMA_CHILD")) GTEST_SKIP() << "run by TestDatabases.*";
  erp::TestDatabase db;
  std::string out = "<<\n" + Describe(db.Session());
  // The user of the process logs on.
  out += std::string(erp::CheckPassword(db.Session(), "OPERADOR", erp::TestDatabase::UserPassword())
                         ? "logon"
                         : "no logon") +
         "\n";
  char folder[] = "/tmp/kb_schema_file_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/erp.db";
  erp::DemoDatabase::CreateEmpty(file, {"papel", ""});
  {
    auto s = erp::OpenSession(file, "SYSTEM");
    out += "file:\n" + Describe(*s);
  }
  std::filesystem::remove_all(folder);
  std::fputs((out + ">>\n").c_str(), stdout);
}

// What the child process printed between its markers (all it printed when it failed).
std::string Child(const std::string& folder) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  const std::string command = "KB_SCHEMA_CHILD=1 KB_TEST_SCHEMA_DIR='" + folder + "' '" + self +
                              "' --gtest_filter=TestDatabaseChild.DescribesItsDatabase 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string text;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, got);
  if (::pclose(p) != 0) return "failed: " + text;
  const size_t from = text.find("<<\n"), to = text.find(">>\n");
  return from == std::string::npos || to == std::string::npos ? text : text.substr(from, to - from);
}

// The schema files the folder holds.
std::vector<std::filesystem::path> Kept(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(folder))
    if (f.path().filename().string().rfind("schema-", 0) == 0) files.push_back(f.path());
  return files;
}

TEST(TestDatabases, TheSchemaKeptForTheBuildGivesTheDatabaseThatBuildingItGives) {
  char name[] = "/tmp/kb_schema_XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string folder = name;
  // Built alone (no folder), then built and kept, then read from what was kept.
  const std::string alone = Child("");
  ASSERT_NE(alone.find("logon\nfile:\n"), std::string::npos) << alone;
  EXPECT_NE(alone.find("table VESKA_VEN.RECEPCAO_PRODUTO"), std::string::npos) << alone;
  EXPECT_EQ(Child(folder), alone);
  auto kept = Kept(folder);
  ASSERT_EQ(kept.size(), 1u);
  const auto written = std::filesystem::last_write_time(kept[0]);
  EXPECT_EQ(Child(folder), alone);
  ASSERT_EQ(Kept(folder), kept);
  EXPECT_EQ(std::filesystem::last_write_time(kept[0]), written);
  // A file cut short is built again.
  std::filesystem::resize_file(kept[0], 100);
  EXPECT_EQ(Child(folder), alone);
  ASSERT_EQ(Kept(folder), kept);
  EXPECT_GT(std::filesystem::file_size(kept[0]), 100u);
  std::filesystem::remove_all(folder);
}

}  // namespace
