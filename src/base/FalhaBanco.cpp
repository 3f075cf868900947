#include "base/FalhaBanco.h"

#include "db/EDatabaseError.h"

namespace base {

const char* const kBancoOcupado =
    "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente.";

bool BancoOcupado(const std::exception& e) {
  if (const auto* d = dynamic_cast<const db::EDatabaseError*>(&e)) {
    const int primaria = d->SqliteCode() & 0xff;
    if (primaria == 5 || primaria == 6) return true;  // SQLITE_BUSY, SQLITE_LOCKED
  }
  return std::string(e.what()).find("ORA-00054") != std::string::npos;
}

std::string TextoFalha(const std::exception& e) {
  return BancoOcupado(e) ? kBancoOcupado : e.what();
}

}  // namespace base
