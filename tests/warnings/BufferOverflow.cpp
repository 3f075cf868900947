// A unit that writes past a buffer, which the compiler sees: the build of the project's own code
// must refuse it, whichever of the bounds warnings the compiler reports it by (test
// build_fails_on_a_buffer_overflow_warning); none of them is turned off for the whole project.
#include <cstring>

char destino[4];

void Fixture(const char* origem) {
  std::memcpy(destino, origem, 8);
}
