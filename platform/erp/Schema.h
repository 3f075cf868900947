#pragma once
// The schema of the stand-in ERP: Oracle SQL files (platform/erp/schema/<schema>/NNNN_name.sql)
// embedded into the library and applied in order. Each applied file is recorded in the database
// (table KB_SCHEMA_FILE), so that opening an older database applies only the files it lacks.
#include <span>
#include <string>
#include <vector>

struct sqlite3;

namespace db {
class Session;
}

namespace erp {

struct SchemaFile {
  std::string name;  // path below schema/, e.g. "veska/0120_config_veska.sql"
  std::string text;
};

// The embedded files as found (sorted by path).
const std::vector<SchemaFile>& EmbeddedSchemaFiles();
// Their paths alone, in the same order.
std::span<const char* const> EmbeddedSchemaFileNames();
// The files in the order they are applied: by their number, then by path.
std::vector<SchemaFile> SchemaFiles();

// Splits a script into statements: each ends with ";" outside strings and comments; a block
// (BEGIN, DECLARE, CREATE TRIGGER / PROCEDURE / FUNCTION / PACKAGE) ends with a line holding
// only "/". Comments between statements are dropped.
std::vector<std::string> SplitScript(const std::string& text);

// Applies the files the database does not have yet, each in a transaction of its own together
// with its record; returns how many were applied. The session must speak the Oracle dialect.
// Several files may describe one object: a CREATE TABLE of a table that exists adds the columns
// it lacks, and an ALTER TABLE ... ADD of a column, or a CREATE INDEX, already there is skipped.
int ApplySchema(db::Session& session);
// The same with the given files, in the order given.
int ApplySchema(db::Session& session, const std::vector<SchemaFile>& files);

// Names of the files recorded as applied.
std::vector<std::string> AppliedSchemaFiles(db::Session& session);
// Whether every embedded file is recorded as applied (false when the record table is missing or
// cannot be read). Reads the record through SQLite itself and creates nothing.
bool SchemaUpToDate(db::Session& session);
bool SchemaUpToDate(sqlite3* db);

}  // namespace erp
