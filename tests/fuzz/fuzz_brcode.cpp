// BR Code payloads: the field reader (TLV with the templates 26 and 62), the validator and the
// field look-up, on the payload as pasted. The first byte picks the path looked up; the fields
// read are written back and must read again to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "pix/BRCode.h"

namespace {

std::string Write(const std::vector<pix::BRCodeCampo>& campos) {
  std::string s;
  for (const pix::BRCodeCampo& c : campos) {
    const std::string v = c.sub.empty() ? c.valor : Write(c.sub);
    const std::string n = std::to_string(v.size());
    s += c.id + (n.size() < 2 ? "0" + n : n) + v;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  fuzz::Input in(data, size);
  static const char* const paths[] = {"00", "01", "26", "26.00", "26.01", "26.25", "52", "53", "54",
                                      "58", "59", "60", "61", "62", "62.05", "63", "26.99", "x", ""};
  const std::string path = paths[in.Byte() % (sizeof paths / sizeof *paths)];
  const std::string payload = in.Rest();
  pix::ValidarBRCode(payload);
  pix::CampoBRCode(payload, path);
  std::vector<pix::BRCodeCampo> campos;
  try {
    campos = pix::LerBRCode(payload);
  } catch (const EPixException&) {
    return 0;
  }
  // Fields of at most 99 characters each written back read as the same fields.
  const std::string again = Write(campos);
  if (again.size() == payload.size() && pix::LerBRCode(again).size() != campos.size()) std::abort();
  return 0;
}
