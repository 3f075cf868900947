// The SQL front end: an Oracle statement is translated, then run on a throwaway ERP database.
// Any database error is a proper answer; a crash, a sanitizer report or a hang is not.
#include <cstdint>
#include <string>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Translator.h"
#include "erp/TestDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    db::oracle::TranslateSql(sql);
  } catch (const db::EDatabaseError&) {
    return 0;
  }
  erp::TestDatabase database;
  try {
    auto statement = database->Prepare(sql);
    for (int rows = 0; rows < 1000 && statement->Step(); ++rows) {
      for (int i = 0; i < statement->ColumnCount(); ++i) statement->Column(i).AsString();
    }
  } catch (const db::EDatabaseError&) {
  }
  return 0;
}
