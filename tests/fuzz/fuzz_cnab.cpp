// The collection return file reader: the input is the file's bytes, written to a file of this
// process and read as the bank's return (CNAB 240 or 400, told by the header's width, then the
// bank module the header names), followed by the collection report of what was read. A refused
// file is a proper answer; a crash, a sanitizer report or a hang is not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "bankslip/cbCobranca.h"
#include "forms/core/Exception.h"

namespace {

const std::string& FileName() {
  static const std::string name = "/tmp/fuzz_cnab_" + std::to_string(getpid()) + ".ret";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TcbCobranca cob;
  cob.NomeArquivo = FileName();
  try {
    if (cob.LerRetorno()) {
      cob.Relatorio();
      for (int i = 0; i < cob.Titulos().Count(); ++i) {
        const TcbTitulo& t = cob.Titulos()[i];
        TextoTipoOcorrencia(t.TipoOcorrencia);
      }
    }
  } catch (const forms::Exception&) {
  }
  std::remove(FileName().c_str());
  return 0;
}
