// The capped decompressor of PSP replies: gzip, zlib and the first entry of a ZIP archive, told
// by the first bytes. The first byte of the input sets the cap; the output never exceeds it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "pix/Decompress.h"
#include "pix/PixUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  fuzz::Input in(data, size);
  const size_t limite = static_cast<size_t>(in.Byte()) * 1024 + 1;
  const std::string body = in.Rest();
  try {
    const std::string out = pix::DescompactarStream(body, limite);
    if (out != body && out.size() > limite) std::abort();
  } catch (const EPixException&) {
  }
  return 0;
}
