#include "erp/SessionFactory.h"

#include "db/Session.h"
#include "db/TDatabase.h"
#include "erp/Users.h"

namespace erp {

void InstallSessionFactory() {
  db::TDatabase::SetSessionFactory([](const db::TDatabase& database) {
    return Logon(database.Params.Values("SERVER NAME"), database.Params.Values("USER NAME"),
                 database.Params.Values("PASSWORD"));
  });
}

}  // namespace erp
