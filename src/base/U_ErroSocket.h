#pragma once
// The Portuguese texts of the Windows socket error codes (the numbers the networking layer gives
// its failures: 10060 time-out, 10061 refused, 11001 host not found...), as the windows tell them.
#include <optional>
#include <string>

// The text of a socket error code; nothing for a code not catalogued.
std::optional<std::string> TextoErroSocket(int codigo);
