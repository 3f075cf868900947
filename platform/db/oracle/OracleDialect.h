#pragma once
// The Oracle dialect of the engine: the ERP's Oracle SQL translated at run time (translations
// cached per statement text), Oracle's functions and sequences on every connection, PL/SQL
// blocks handed to the interpreter, and Oracle-like error texts.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/Dialect.h"
#include "db/oracle/OracleFormat.h"

struct sqlite3;

namespace db::oracle {

struct ConnectionContext;
struct OracleTranslation;

class OracleDialect : public Dialect {
 public:
  static std::shared_ptr<OracleDialect> Create();

  void Attach(Session& session) override;
  bool MakeMissingTable(Session& session, const std::string& sqliteMessage) override;
  std::shared_ptr<const Translation> Translate(const std::string& sql) override;
  bool StillTranslates(const Translation& known) override;
  void AdjustBind(Variant& value) const override;
  const Variant& BindValue(const Variant& value, Variant& scratch) const override;
  ParamValues ExecuteBlock(Session& session, const Translation& block, const ParamValues& params) override;
  std::string ErrorMessage(int sqliteCode, const std::string& sqliteMessage,
                           const std::string& sql) const override;

  // The session's NLS settings (decimal and group characters, date format); set them before
  // sessions attach.
  const Nls& NlsSettings() const { return nls_; }
  void SetNls(const Nls& nls) { nls_ = nls; }

  // Translations kept in the cache (for tests and the benchmark).
  size_t CachedTranslations() const;

 private:
  OracleDialect() = default;
  ConnectionContext* ContextOf(sqlite3* db) const;

  Nls nls_;
  mutable std::mutex cacheMutex_;
  // Translations by text, most recently used first; the least recently used goes when full.
  using CachedTranslations_ = std::list<std::pair<std::string, std::shared_ptr<const Translation>>>;
  CachedTranslations_ lru_;
  std::unordered_map<std::string_view, CachedTranslations_::iterator> cache_;
  // The same entries by translation (StillTranslates), and the translation used last (the first
  // of lru_), which StillTranslates confirms without the lock: using it again changes no order.
  std::unordered_map<const Translation*, CachedTranslations_::iterator> byTranslation_;
  std::atomic<const Translation*> mostRecent_{nullptr};
  void Touch(CachedTranslations_::iterator entry);  // first in lru_, the lock held
  // Translations the dialect runs itself (sequences, temporary tables...), by address.
  std::unordered_map<const Translation*, std::weak_ptr<const OracleTranslation>> internal_;
  mutable std::mutex contextsMutex_;
  std::unordered_map<sqlite3*, ConnectionContext*> contexts_;
};

}  // namespace db::oracle
