#pragma once
// Users, passwords and password-protected roles of the stand-in server, and sessions opened on
// an ERP database file.
#include <memory>
#include <string>

namespace db {
class Session;
}

namespace erp {

// Opens a session on an ERP database (a file path or ":memory:") with the Oracle dialect and
// the server-side routines, as the given user (upper-cased), without a password check.
std::unique_ptr<db::Session> OpenSession(const std::string& path, const std::string& user);
// Opens a session after checking the user's password: a wrong or missing password raises
// "ORA-01017: invalid username/password; logon denied".
std::unique_ptr<db::Session> Logon(const std::string& path, const std::string& user,
                                   const std::string& password);

// Makes database components (db::TDatabase) that open a session of their own log on to the
// stand-in: "SERVER NAME" is the database file, "USER NAME" and "PASSWORD" are checked.
void InstallSessionFactory();

// Creates the user, or gives an existing user a new password (kept as a salted hash).
void CreateUser(db::Session& session, const std::string& user, const std::string& password);
bool CheckPassword(db::Session& session, const std::string& user, const std::string& password);

// Sets the password that SET ROLE <role> IDENTIFIED BY <password> must give.
void SetRolePassword(db::Session& session, const std::string& role, const std::string& password);
// The role the session enabled with SET ROLE (empty when none).
std::string EnabledRole(const db::Session& session);
// The SET ROLE check: "ROLE [IDENTIFIED BY password]" or "NONE". Raises ORA-01979 for a wrong
// password and ORA-01919 for an unknown role.
void SetRole(db::Session& session, const std::string& command);

// The password of the application role VESKA_USER as this machine is configured: the first line
// of the file that KOLBRITE_ROLE_PASSWORD_FILE names, else of "kolbrite/role-password" in the
// user's configuration folder, which must be readable by its owner only (created with a random
// password when missing). The library reads the role password from the same file, so that every
// program of a machine gives the role the one password.
std::string ConfiguredRolePassword();

// Salted password hash ("pbkdf2-sha256$<iterations>$<salt>$<hash>") and its check.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& password, const std::string& stored);

}  // namespace erp
