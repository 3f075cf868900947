#pragma once
// Shared inside kb_printers only.
#include <string>

typedef struct _http_s http_t;

namespace printers::internal {

// A connection to the configured CUPS server; nullptr (and the reason in *error) when unreachable.
http_t* ConnectCups(std::string* error);

}  // namespace printers::internal
