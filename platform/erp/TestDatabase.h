#pragma once
// Fresh ERP databases: an in-memory one for a test, and a demo file with a believable plant.
#include <memory>
#include <string>

namespace db {
class Session;
}

namespace erp {

// An in-memory ERP with every schema, private to one test. The schema is built once per
// process and copied, so that a new database takes a few milliseconds; with KB_TEST_SCHEMA_DIR
// set (the test programs set it to a folder of their build) it is built once for every process
// of the build and kept there in a file, which a rebuild of the schema or its translator replaces. The
// session runs the Oracle dialect as user OPERADOR (or the given user), who exists with UserPassword(); the
// role VESKA_USER answers to RolePassword(). Both passwords are drawn at random once per process.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& user = "OPERADOR");
  // The same on a database file (which must not exist yet, in the test's own folder), for tests
  // where other sessions open the database too (erp::OpenSession / erp::Logon on Path()).
  TestDatabase(const std::string& user, const std::string& file);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  db::Session& Session() { return *session_; }
  // ":memory:" or the file.
  const std::string& Path() const { return path_; }
  db::Session* operator->() { return session_.get(); }

  static const std::string& UserPassword();
  static const std::string& RolePassword();

 private:
  std::string path_;
  std::unique_ptr<db::Session> session_;
};

// The demo database: companies, users, configuration and the session table of a plant.
struct DemoOptions {
  // Password of the role VESKA_USER; empty: ConfiguredRolePassword().
  std::string rolePassword;
  // Password of the demo users; empty: the environment variable KOLBRITE_DEMO_PASSWORD, and when
  // that is unset too the users get no password (trial logins are refused).
  std::string userPassword;
};

// With KB_TEST_SCHEMA_DIR set (in test processes) the schema of a new file is copied from the
// file kept there for TestDatabase instead of built.
class DemoDatabase {
 public:
  // Creates the file (which must not exist) with every schema and the demo data.
  static void Create(const std::string& path, const DemoOptions& options = {});
  // Creates an empty ERP database file with every schema (no demo data).
  static void CreateEmpty(const std::string& path, const DemoOptions& options = {});
  // Applies the schema files an existing file lacks; returns how many were applied.
  static int Upgrade(const std::string& path);
};

}  // namespace erp
