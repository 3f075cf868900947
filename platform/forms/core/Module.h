#pragma once
// Modules loaded on first use: a library keeps what pulls in large libraries (Qt Network,
// OpenSSL, the spreadsheet writer ...) in a module of its own beside it, so that a process that
// never needs them never loads them.

namespace forms {

// Loads the module `fileName` from the folder of the library (or program) that holds `anchor`
// (the address of one of its functions); its handle, or null when it cannot be loaded. The
// module stays loaded for the life of the process.
void* LoadModuleBeside(const void* anchor, const char* fileName);

}  // namespace forms
