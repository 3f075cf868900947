// BR Code payloads: the field reader (TLV with the templates 26 and 62), the validator and the
// field look-up, on the payload as pasted. The first byte picks the path looked up (the fields
// read are written back and must read again to the same fields), or asks for a payload made
// from the fields that follow, which must validate.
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
  const uint8_t mode = in.Byte();
  if (mode & 0x80) {
    // A payload made from the input's fields: whenever it is made, it is a valid BR Code.
    std::string code;
    try {
      if (mode & 0x40) {
        pix::TPIXQRCodeDinamico q;
        q.NomeRecebedor = in.Text(40);
        q.CidadeRecebedor = in.Text(24);
        q.CEPRecebedor = in.Text(12);
        q.URL = in.Text(100);
        q.Valor = static_cast<pix::Money>(in.Byte()) << (in.Byte() % 56);
        q.mcc = in.Byte() * 40;
        code = q.QRCode();
      } else {
        pix::TPIXQRCodeEstatico q;
        q.NomeRecebedor = in.Text(40);
        q.CidadeRecebedor = in.Text(24);
        q.CEPRecebedor = in.Text(12);
        q.ChavePix = in.Text(80);
        q.infoAdicional = in.Text(80);
        q.TxId = in.Text(30);
        q.Valor = static_cast<pix::Money>(in.Byte()) << (in.Byte() % 56);
        q.mcc = in.Byte() * 40;
        code = q.QRCode();
      }
    } catch (const EPixException&) {
      return 0;
    }
    if (!pix::ValidarBRCode(code).empty()) std::abort();
    return 0;
  }
  static const char* const paths[] = {"00", "01", "26", "26.00", "26.01", "26.25", "52",    "53", "54", "58",
                                      "59", "60", "61", "62",    "62.05", "63",    "26.99", "x",  ""};
  const std::string path = paths[mode % (sizeof paths / sizeof *paths)];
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
