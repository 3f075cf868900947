// The PL/SQL front end: tokenizing and parsing an anonymous block (the interpreter only runs
// parsed trees). Parse errors are proper answers.
#include <cstdint>
#include <string>

#include "db/EDatabaseError.h"
#include "db/oracle/PlsqlLexer.h"
#include "db/oracle/PlsqlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;
  try {
    const auto tokens = db::plsql::Tokenize(std::string(reinterpret_cast<const char*>(data), size));
    db::plsql::ParseBlock(tokens);
  } catch (const db::EDatabaseError&) {
  }
  return 0;
}
