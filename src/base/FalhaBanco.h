#pragma once
// A failure of the database as the operator reads it: a database that another station keeps
// busy says what to do, on every road that meets it.
#include <exception>
#include <string>

namespace base {

// "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente."
extern const char* const kBancoOcupado;

// The database refused the work because another station held its write lock past the busy
// time-out (ORA-00054).
bool BancoOcupado(const std::exception& e);

// kBancoOcupado for a busy database; any other failure's own text.
std::string TextoFalha(const std::exception& e);

}  // namespace base
