// One cold translation of the 40-line statement: the first and only statement this process
// translates, with the literal given as its argument in place of :INICIO. Prints the translation's
// time in nanoseconds; under callgrind (started with --collect-atstart=no) only the translation
// is collected.
#include <time.h>
#include <cstdio>
#include <string>

#include "Callgrind.h"
#include "Statement40.h"
#include "db/oracle/Translator.h"

int main(int argc, char** argv) {
  std::string text = kStatement;
  const std::string bind = ":INICIO";
  text.replace(text.find(bind), bind.size(), argc > 1 ? argv[1] : "0");
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  CALLGRIND_TOGGLE_COLLECT;
  const auto translation = db::oracle::TranslateSql(text);
  CALLGRIND_TOGGLE_COLLECT;
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!translation || translation->sql.empty()) return 1;
  std::printf("%lld\n", static_cast<long long>(end.tv_sec - start.tv_sec) * 1000000000LL +
                            (end.tv_nsec - start.tv_nsec));
  return 0;
}
