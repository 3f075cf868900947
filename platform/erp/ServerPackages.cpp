// The stand-in's packages: VESKA.PKG_VESKA, VESKA.SET_NLS_PARAMETERS, VESKA.PKG_ERRO,
// VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL, VESKA_VEN.PKG_LAYOUT_EXP and DBMS_SESSION.SET_ROLE.
#include <cctype>
#include <cstdio>
#include <mutex>

#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"
#include "erp/Query.h"
#include "erp/Users.h"

namespace erp {

namespace {

using db::Session;
using db::Variant;
using db::oracle::PackageArgs;
using db::oracle::Packages;
using db::oracle::ParamMode;

const char* const kEmpresa = "VESKA.PKG_VESKA.EMPRESA";
const char* const kInconsistencias = "VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.PENDENTES";

Variant Permission(Session& s, const char* column) {
  return QueryValue(
      s, std::string("SELECT ") + column + " FROM VESKA.USUARIO_PERMISSAO WHERE USUARIO = :usuario",
      {{"usuario", s.UserName()}});
}

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
char ToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "ORA-nnnnn" at position p.
bool OraCodeAt(const std::string& s, size_t p) {
  if (s.compare(p, 4, "ORA-") != 0 || p + 9 > s.size()) return false;
  for (size_t i = p + 4; i < p + 9; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Removes "VESKA." and "VESKA_XXX." qualifiers (any case) from a text.
std::string WithoutSchemas(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    bool boundary = i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_');
    if (boundary && s.size() - i > 6) {
      std::string head;
      for (size_t k = i; k < i + 5; ++k) head += ToUpper(s[k]);
      if (head == "VESKA") {
        size_t j = i + 5;
        if (s[j] == '_')
          for (++j; j < s.size() && IsUpper(ToUpper(s[j])); ++j) {
          }
        if (j < s.size() && s[j] == '.') {
          i = j + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Package state of the accounting queue: rows separated by RS, fields by US.
constexpr char kRS = '\x1e', kUS = '\x1f';

std::string Field(const Variant& v) {
  if (v.IsNull()) return "";
  if (v.Type() == db::VarType::DateTime || v.IsNumeric()) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v.AsFloat());
    return (v.Type() == db::VarType::DateTime ? "D" : "N") + std::string(buf);
  }
  return "S" + v.AsString();
}

Variant Unfield(const std::string& f) {
  if (f.empty()) return Variant();
  std::string rest = f.substr(1);
  if (f[0] == 'D') return Variant::DateTime(std::stod(rest));
  if (f[0] == 'N') return Variant(std::stod(rest));
  return Variant(rest);
}

void Register() {
  Packages& p = Packages::Instance();
  p.RegisterFunction("VESKA.PKG_VESKA.GET_EMPRESA", {},
                     [](Session& s, PackageArgs&) { return s.State(kEmpresa); });
  // The session's own state: a block that only sets it takes no write lock.
  p.RegisterProcedure(
      "VESKA.PKG_VESKA.SET_EMPRESA", {ParamMode::In},
      [](Session& s, PackageArgs& a) {
        s.SetState(kEmpresa, a[0].IsNull() ? Variant() : Variant(a[0].AsInteger()));
        return Variant();
      },
      true);
  p.RegisterFunction("VESKA.PKG_VESKA.GET_NO_INSERT", {},
                     [](Session& s, PackageArgs&) { return Permission(s, "NO_INSERT"); });
  p.RegisterFunction("VESKA.PKG_VESKA.GET_NO_UPDATE", {},
                     [](Session& s, PackageArgs&) { return Permission(s, "NO_UPDATE"); });
  p.RegisterFunction("VESKA.PKG_VESKA.GET_NO_DELETE", {},
                     [](Session& s, PackageArgs&) { return Permission(s, "NO_DELETE"); });
  p.RegisterProcedure(
      "VESKA.SET_NLS_PARAMETERS", {},
      [](Session& s, PackageArgs&) {
        s.SetState("NLS_DATE_FORMAT", Variant("DD/MM/YYYY"));
        s.SetState("NLS_NUMERIC_CHARACTERS", Variant(",."));
        return Variant();
      },
      true);
  p.RegisterFunction("VESKA.PKG_ERRO.MENSAGEM_ERRO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
    std::string m = MensagemErro(s, a[0].AsString());
    return m.empty() ? Variant() : Variant(m);
  });
  p.RegisterProcedure("VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", {},
                      [](Session& s, PackageArgs&) {
                        std::string queue = s.State(kInconsistencias).AsString();
                        size_t b = 0;
                        while (b < queue.size()) {
                          size_t e = queue.find(kRS, b);
                          if (e == std::string::npos) e = queue.size();
                          std::vector<Variant> f;
                          size_t fb = b;
                          for (int i = 0; i < 6; ++i) {
                            size_t fe = queue.find(kUS, fb);
                            if (fe == std::string::npos || fe > e) fe = e;
                            f.push_back(Unfield(queue.substr(fb, fe - fb)));
                            fb = fe + 1;
                          }
                          s.Execute(
                              "INSERT INTO VESKA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                              "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                              "VALUES (:empresa, :data, :chave, :especie, :documento, :descricao)",
                              {{"empresa", f[0]},
                               {"data", f[1]},
                               {"chave", f[2]},
                               {"especie", f[3]},
                               {"documento", f[4]},
                               {"descricao", f[5]}});
                          b = e + 1;
                        }
                        s.SetState(kInconsistencias, Variant());
                        return Variant();
                      });
  p.RegisterProcedure("VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", {},
                      [](Session& s, PackageArgs&) {
                        s.SetState(kInconsistencias, Variant());
                        return Variant();
                      });
  p.RegisterProcedure("VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA",
                      std::vector<ParamMode>(6, ParamMode::In), [](Session& s, PackageArgs& a) {
                        AdicionaInconsistencia(s, {a[0], a[1], a[2], a[3], a[4], a[5]});
                        return Variant();
                      });
  p.RegisterProcedure(
      "VESKA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
        s.Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = SYSDATE WHERE ID_LAYOUT_EXP = :id",
                  {{"id", a[0]}});
        return Variant();
      });
  for (const char* name : {"DBMS_SESSION.SET_ROLE", "SYS.DBMS_SESSION.SET_ROLE"})
    p.RegisterProcedure(name, {ParamMode::In}, [](Session& s, PackageArgs& a) {
      SetRole(s, a[0].AsString());
      return Variant();
    });
  RegisterPeripheralPackages();
  RegisterCertificatePackages();
  RegisterReceptionPackages();
  RegisterPalletPackages();
  RegisterReceptionClosePackages();
  RegisterWeighingPackages();
  RegisterExportReceptionPackages();
  RegisterBoxReadingPackages();
  RegisterDivergencePackages();
  RegisterReceptionInsertPackages();
}

}  // namespace

void RegisterPackages() {
  static std::once_flag once;
  std::call_once(once, Register);
}

std::string MensagemErro(Session& s, const std::string& text) {
  // The first message: from its ORA- code to the next line that starts with another code.
  size_t p = std::string::npos;
  for (size_t i = 0; i + 9 <= text.size(); ++i)
    if (OraCodeAt(text, i)) {
      p = i;
      break;
    }
  if (p == std::string::npos) return Trim(WithoutSchemas(text));
  std::string code = text.substr(p, 9);
  Variant known = QueryValue(s, "SELECT MENSAGEM FROM VESKA.MENSAGEM_ERRO WHERE CODIGO_ERRO = :codigo",
                             {{"codigo", code}});
  if (!known.IsNull()) return known.AsString();
  size_t b = p + 9;
  if (b < text.size() && text[b] == ':') ++b;
  size_t e = b;
  while (e < text.size()) {
    size_t nl = text.find('\n', e);
    if (nl == std::string::npos) {
      e = text.size();
      break;
    }
    if (OraCodeAt(text, nl + 1)) {
      e = nl;
      break;
    }
    e = nl + 1;
  }
  return Trim(WithoutSchemas(text.substr(b, e - b)));
}

void AdicionaInconsistencia(Session& s, const InconsistenciaContabil& row) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  std::string queue = s.State(kInconsistencias).AsString();
  if (!queue.empty()) queue += kRS;
  queue += Field(row.codigoEmpresa) + kUS + Field(row.data) + kUS + Field(row.chave) + kUS +
           Field(row.especie) + kUS + Field(row.documento) + kUS + Field(row.descricaoErro);
  s.SetState(kInconsistencias, Variant(queue));
}

// Registered when the library loads, so that any session of the process finds the routines.
static const bool kRegistered = (RegisterPackages(), true);

}  // namespace erp
