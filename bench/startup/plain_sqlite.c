/* The baseline of the SQL client's start-up: a plain C program that opens the database file,
   runs one statement and prints its rows. */
#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
  sqlite3* db = NULL;
  sqlite3_stmt* st = NULL;
  if (argc < 3) return 2;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK) return 1;
  if (sqlite3_prepare_v2(db, argv[2], -1, &st, NULL) != SQLITE_OK) return 1;
  while (sqlite3_step(st) == SQLITE_ROW) {
    int i, n = sqlite3_column_count(st);
    for (i = 0; i < n; ++i) printf("%s%s", i ? "|" : "", (const char*)sqlite3_column_text(st, i));
    printf("\n");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return 0;
}
