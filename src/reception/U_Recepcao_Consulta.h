#pragma once
// Small database reads the reception windows share: the first column of the first row of a
// statement with bound values, and the database user's employee switches.
#include <string>

#include "db/TQuery.h"
#include "db/Variant.h"

namespace recepcao {

// The first column of the first row; Null when there is none.
db::Variant ValorConsulta(const std::string& sql, const db::ParamValues& params = {});

// Sets up a query of the database user's own employee row (an exact match on the user name):
// peso_manual, permitir_pesagem_recepcao_aut, permite_estornar_recepcao.
void PreparaConsultaFuncionario(db::TQuery& q);

// Whether boxes may still be added to the reception as the database holds it now: the row exists
// and is neither closed nor finalized. Read inside the unit of work that adds them, so that a
// close another station committed after this window read the row is seen.
bool RecepcaoAbertaNoBanco(const db::Variant& id);
// Whether the reception has its closing date set in the database (a reception not found is not).
bool RecepcaoEncerradaNoBanco(const db::Variant& id);

}  // namespace recepcao
