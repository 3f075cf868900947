#pragma once
// Integration endpoints' passwords that earlier versions kept in clear in the database file
// (VESKA_MAT.INTEGRACAO_API.SENHA). This version keeps them in the endpoints' owner-only setting
// file (KOLBRITE_ENDPOINT_PASSWORDS_FILE, else kolbrite/endpoint-passwords in the user's
// configuration folder; one "NAME=password" a line), where the integration client reads them.
#include <string>
#include <vector>

namespace db {
class Session;
}

namespace erp {

// The setting file of the endpoints' passwords.
std::string EndpointPasswordsFile();

// Moves every password stored in VESKA_MAT.INTEGRACAO_API.SENHA to the setting file (a line
// for the endpoint, unless the file has one already, which then stands) and clears it from the
// database, the file being written and synced first so that no password is lost on the way. A
// password that cannot be moved (the file unprotected or unwritable, a name or password that no
// line can hold) stays where it is. Returns one notice per endpoint handled, never showing a
// password; nothing when the database holds none (or has no such table).
std::vector<std::string> MoveStoredEndpointPasswords(db::Session& session);

}  // namespace erp
