#include "erp/TestDatabase.h"

#include "erp/DemoBands.h"
#include "erp/DemoCertificates.h"
#include "erp/DemoGuides.h"
#include "erp/DemoMediumGuides.h"
#include "erp/DemoShipments.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/oracle/PlsqlLexer.h"
#include "erp/Packages.h"
#include "erp/Schema.h"
#include "erp/Users.h"

namespace erp {

// Demo rows of the reception stations' peripherals (DemoPeripherals.cpp).
void PopulatePeripheralsDemo(db::Session& s);
// Demo rows of label printing (DemoLabels.cpp).
void PopulateLabelsDemo(db::Session& s);
// Demo rows of the physical reception (DemoReceptions.cpp).
void PopulateReceptionsDemo(db::Session& s);
// Demo rows the reception detail window reads (DemoReceptionDetail.cpp).
void PopulateReceptionDetailDemo(db::Session& s);
void PopulateReturnToStockDemo(db::Session& s);
// Demo rows of the cold store and its pallets (DemoPallets.cpp).
void PopulatePalletsDemo(db::Session& s);
// Demo rows of the reception close (DemoClosing.cpp).
void PopulateClosingDemo(db::Session& s);
// Demo rows the weighing of received boxes reads (DemoWeighing.cpp).
void PopulateWeighingDemo(db::Session& s);
// Demo rows of the supplier labels and the storage return (DemoSupplier.cpp).
void PopulateSupplierDemo(db::Session& s);
// Demo rows of box label reading (DemoBoxReading.cpp).
void PopulateBoxReadingDemo(db::Session& s);
// Demo rows of the divergence report (DemoDivergence.cpp).
void PopulateDivergenceDemo(db::Session& s);
// Demo rows of the item insert and the box label (DemoReceptionInsert.cpp).
void PopulateReceptionInsertDemo(db::Session& s);

namespace {

std::string RandomPassword() {
  std::random_device rd;
  static const char* chars = "abcdefghijkmnopqrstuvwxyz23456789";
  std::string out;
  for (int i = 0; i < 16; ++i) out += chars[rd() % 33];
  // A letter first: a valid Oracle password even without quotes.
  if (out[0] >= '2' && out[0] <= '9') out[0] = static_cast<char>('a' + (out[0] - '2'));
  return out;
}

// The schema built once, kept on its own connection and copied into each test database.
struct Template {
  std::mutex mutex;
  std::unique_ptr<db::Session> session;
  // What a copy of the file does not carry: sequences live beside the database and the rows of
  // temporary tables belong to each connection, so their statements run again on each copy.
  std::vector<std::string> perConnection;
};

bool PerConnection(const std::string& statement) {
  auto t = db::plsql::Tokenize(statement);
  return t[0].Is("CREATE") && (t[1].Is("SEQUENCE") || (t[1].Is("GLOBAL") && t[2].Is("TEMPORARY")));
}

// The file in `folder` that holds the schema as this build makes it: named by the files that
// hold the schema's text and its translator (kb_erp and kb_db, or the program they are linked
// into), by their size and time, so that a rebuild of either never finds the file of another.
std::string SharedSchemaFile(const std::string& folder) {
  std::string key;
  for (const void* code : {reinterpret_cast<const void*>(static_cast<int (*)(db::Session&)>(&ApplySchema)),
                           reinterpret_cast<const void*>(&db::plsql::Tokenize)}) {
    Dl_info info{};
    struct stat st {};
    if (!dladdr(code, &info) || !info.dli_fname || ::stat(info.dli_fname, &st) != 0) return std::string();
    key += std::string(info.dli_fname) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_ino) +
           ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  char name[32];
  std::snprintf(name, sizeof name, "schema-%016zx.db", std::hash<std::string>()(key));
  return folder + "/" + name;
}

// Copies the database of `from` into `to` (sqlite handles), whole.
bool CopyHandle(sqlite3* from, sqlite3* to) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) return false;
  const int rc = sqlite3_backup_step(b, -1);
  return sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
}

// Copies the database in `file` into `to`, whole; false when it cannot be read whole.
bool CopyFile(const std::string& file, sqlite3* to) {
  sqlite3* kept = nullptr;
  const bool copied = sqlite3_open_v2(file.c_str(), &kept, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                      CopyHandle(kept, to);
  sqlite3_close_v2(kept);
  return copied;
}

// The schema into `s` (a fresh session of SYSTEM with nothing in its database) from the file
// that KB_TEST_SCHEMA_DIR's folder keeps for the test processes of a build, which is built (and
// written there for the next process) when it is not there or cannot be read. False without the
// variable, or when the folder cannot be used: the caller builds the schema itself.
bool CopySharedSchema(db::Session& s) {
  const char* folder = std::getenv("KB_TEST_SCHEMA_DIR");
  const std::string file = folder && *folder ? SharedSchemaFile(folder) : std::string();
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // One process builds it while the others wait for it, never two at once.
  const int lock = ::open((std::string(folder) + "/schema.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return false;
  }
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};
  std::lock_guard<std::recursive_mutex> guard(s.Mutex());
  if (CopyFile(file, s.Handle())) return true;
  auto built = OpenSession(":memory:", "SYSTEM");
  ApplySchema(*built);
  // Written under another name and renamed: a process never reads half a file. The files of
  // earlier builds go.
  for (const auto& old : std::filesystem::directory_iterator(folder, ec))
    if (old.path().filename().string().rfind("schema-", 0) == 0) std::filesystem::remove(old.path(), ec);
  const std::string part = file + ".part";
  sqlite3* out = nullptr;
  const bool written =
      sqlite3_open_v2(part.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
      CopyHandle(built->Handle(), out);
  sqlite3_close_v2(out);
  if (written)
    std::filesystem::rename(part, file, ec);
  else
    std::filesystem::remove(part, ec);
  std::lock_guard<std::recursive_mutex> from(built->Mutex());
  return CopyHandle(built->Handle(), s.Handle());
}

// The schema's statements a copy of its database does not carry (PerConnection).
const std::vector<std::string>& PerConnectionStatements() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> out;
    for (const auto& file : SchemaFiles())
      for (const auto& statement : SplitScript(file.text))
        if (PerConnection(statement)) out.push_back(statement);
    return out;
  }();
  return statements;
}

// The schema into a new database file's session: a copy of the test processes' kept one (with
// the statements a copy does not carry run again), or built.
void SchemaInto(db::Session& s) {
  if (!CopySharedSchema(s)) {
    ApplySchema(s);
    return;
  }
  for (const auto& statement : PerConnectionStatements()) s.Execute(statement);
}

Template& TheTemplate() {
  static Template t;
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.session) {
    auto s = OpenSession(":memory:", "SYSTEM");
    if (!CopySharedSchema(*s)) ApplySchema(*s);
    t.perConnection = PerConnectionStatements();
    CreateUser(*s, "OPERADOR", TestDatabase::UserPassword());
    SetRolePassword(*s, "VESKA_USER", TestDatabase::RolePassword());
    t.session = std::move(s);
  }
  return t;
}

void Copy(db::Session& from, db::Session& to) {
  std::scoped_lock lock(from.Mutex(), to.Mutex());
  sqlite3_backup* b = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
  if (!b) to.Fail(sqlite3_errcode(to.Handle()), "backup");
  int rc = sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) to.Fail(rc, "backup");
}

void Populate(db::Session& s, const DemoOptions& options, bool demoData);

}  // namespace

const std::string& TestDatabase::UserPassword() {
  static const std::string p = RandomPassword();
  return p;
}

const std::string& TestDatabase::RolePassword() {
  static const std::string p = RandomPassword();
  return p;
}

TestDatabase::TestDatabase(const std::string& user) : TestDatabase(user, ":memory:") {}

TestDatabase::TestDatabase(const std::string& user, const std::string& file) : path_(file) {
  if (file != ":memory:" && std::filesystem::exists(file))
    throw db::EDatabaseError("File already exists: " + file);
  Template& t = TheTemplate();
  session_ = OpenSession(file, user);
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    std::lock_guard<std::recursive_mutex> from(t.session->Mutex());
    std::lock_guard<std::recursive_mutex> to(session_->Mutex());
    Copy(*t.session, *session_);
  }
  for (const auto& statement : t.perConnection) session_->Execute(statement);
  if (user != "OPERADOR" && !user.empty()) CreateUser(*session_, user, UserPassword());
}

TestDatabase::~TestDatabase() = default;

void DemoDatabase::CreateEmpty(const std::string& path, const DemoOptions& options) {
  db::CheckDatabasePath(path);
  if (std::filesystem::exists(path)) throw db::EDatabaseError("File already exists: " + path);
  auto s = OpenSession(path, "SYSTEM");
  SchemaInto(*s);
  Populate(*s, options, false);
}

void DemoDatabase::Create(const std::string& path, const DemoOptions& options) {
  db::CheckDatabasePath(path);
  if (std::filesystem::exists(path)) throw db::EDatabaseError("File already exists: " + path);
  auto s = OpenSession(path, "SYSTEM");
  SchemaInto(*s);
  Populate(*s, options, true);
}

namespace {

// Whether every embedded schema file is recorded in the file, read without a session (no
// dialect, no write, no sync): opening a database that is up to date costs one read.
bool SchemaUpToDate(const std::string& path) {
  sqlite3* db = nullptr;
  bool upToDate = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
    upToDate = erp::SchemaUpToDate(db);
  sqlite3_close_v2(db);
  return upToDate;
}

}  // namespace

int DemoDatabase::Upgrade(const std::string& path) {
  db::CheckDatabasePath(path);  // before the look at its schema, which opens the file
  if (!std::filesystem::exists(path)) throw db::EDatabaseError("File not found: " + path);
  if (SchemaUpToDate(path)) return 0;
  auto s = OpenSession(path, "SYSTEM");
  return ApplySchema(*s);
}

namespace {

// A station numbers a new box by the box sequence's eight digits and its company's three-digit
// code; the demo's boxes carry numbers of that form (a closed transfer's 00012345001, a shipped
// 00124519001, pallets' 00900001 on), so the sequence goes on past the highest of them, as a
// plant's sequence has handed out every number its database holds. From 1 it would reach 12345
// and a new box would be refused as the closed transfer's, already received.
void BoxNumbersAfterTheDemos(db::Session& s) {
  auto q = s.Prepare(
      "SELECT MAX(SUBSTR(NUMERO_CAIXA, 1, 8)) FROM ("
      "SELECT NUMERO_CAIXA FROM VESKA_PCP.LOTE_ENTRADA UNION ALL "
      "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO UNION ALL "
      "SELECT NUMERO_CAIXA FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO) WHERE LENGTH(NUMERO_CAIXA) IN (8, 11)");
  if (!q->Step() || q->Column(0).IsNull()) return;
  const long long first = std::stoll(q->Column(0).AsString()) + 1;
  q.reset();
  s.Execute("DROP SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA");
  s.Execute("CREATE SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA START WITH " + std::to_string(first));
}

void Populate(db::Session& s, const DemoOptions& options, bool demoData) {
  s.StartTransaction();
  try {
    SetRolePassword(s, "VESKA_USER",
                    options.rolePassword.empty() ? ConfiguredRolePassword() : options.rolePassword);
    std::string userPassword = options.userPassword;
    if (userPassword.empty())
      if (const char* env = std::getenv("KOLBRITE_DEMO_PASSWORD")) userPassword = env;
    if (demoData) {
      static const char* const users[] = {"VESKA", "OPERADOR", "SUPERVISOR", "EXPEDICAO"};
      for (const char* u : users) {
        if (!userPassword.empty())
          CreateUser(s, u, userPassword);
        else
          s.Execute(
              "INSERT INTO KB_USERS (USERNAME, USER_ID, CREATED) SELECT :u, NVL(MAX(USER_ID), 100) + 1, "
              "SYSDATE "
              "FROM KB_USERS",
              {{"u", u}});
      }
      static const char* const script[] = {
          "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CIDADE, UF, "
          "SIF) "
          "VALUES (1, 'Frigorífico Vale do Tarumã Ltda', 'Vale do Tarumã', '12.345.678/0001-90', 'Campo "
          "Verde', "
          "'MT', 2817)",
          "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CIDADE, UF, "
          "SIF) "
          "VALUES (2, 'Frigorífico Vale do Tarumã Ltda - Filial Araguaia', 'Tarumã Araguaia', "
          "'12.345.678/0002-71', 'Barra do Garças', 'MT', 4410)",
          "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CIDADE, UF, ATIVA) "
          "VALUES (1001, 'Distribuidora de Carnes Serra Azul Ltda', '23.456.789/0001-01', 'Goiânia', 'GO', "
          "1)",
          "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CIDADE, UF, ATIVA) "
          "VALUES (1002, 'Supermercados Bom Preço S/A', '34.567.890/0001-12', 'Cuiabá', 'MT', 1)",
          "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, CNPJ_CPF, CIDADE, UF, ATIVA) "
          "VALUES (1003, 'Açougue Central do Porto Ltda', '45.678.901/0001-23', 'Santos', 'SP', 0)",
          "INSERT INTO VESKA.USUARIO_PERMISSAO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) "
          "VALUES ('EXPEDICAO', 0, 0, 1)",
          "UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = 'METODO_C'",
      };
      for (const char* sql : script) s.Execute(sql);
      // The webhook endpoint of the reception notification: sim/webhook-endpoint on port 18765,
      // with basic authentication when KOLBRITE_DEMO_WEBHOOK_PASSWORD is set (its password goes
      // in the endpoints' setting file, never in the database).
      const char* webhookPassword = std::getenv("KOLBRITE_DEMO_WEBHOOK_PASSWORD");
      const bool webhookAuth = webhookPassword && *webhookPassword;
      s.Execute(
          "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
          "VALUES (1, 'KOLBRITEWEBHOOKS', 'http://127.0.0.1:18765/', :usuario)",
          {{"usuario", webhookAuth ? db::Variant("kolbrite") : db::Variant()}});
      s.Execute(
          "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
          "STORED_PROCEDURE, RESOLVE_AUTOMATICO) VALUES (1, 1, 'RecebimentoProdutos', 'RecebimentoProdutos', "
          "0)");
      PopulateShipments(s);
      PopulatePeripheralsDemo(s);
      PopulateLabelsDemo(s);
      PopulateGuideShipments(s);
      PopulateCertificateShipments(s);
      PopulateMediumGuideShipments(s);
      PopulateBandShipments(s);
      PopulateReceptionsDemo(s);
      PopulateReceptionDetailDemo(s);
      PopulatePalletsDemo(s);
      PopulateClosingDemo(s);
      PopulateWeighingDemo(s);
      PopulateSupplierDemo(s);
      PopulateBoxReadingDemo(s);
      PopulateDivergenceDemo(s);
      PopulateReceptionInsertDemo(s);
      PopulateReturnToStockDemo(s);
    }
    s.Commit();
  } catch (...) {
    s.Rollback();
    throw;
  }
  if (demoData) BoxNumbersAfterTheDemos(s);
}

}  // namespace

}  // namespace erp
