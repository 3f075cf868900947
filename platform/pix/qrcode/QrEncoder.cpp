// The QR code encoder over libqrencode, a module of its own (see pix/QrCode.h).
#include <qrencode.h>

#include <string>
#include <vector>

// The width of the code (0 when the data cannot be encoded) and its modules in `modules`.
extern "C" __attribute__((visibility("default"))) int kb_qr_encode(const std::string* data,
                                                                   std::vector<unsigned char>* modules) {
  QRcode* qr = QRcode_encodeData(static_cast<int>(data->size()),
                                 reinterpret_cast<const unsigned char*>(data->data()), 0, QR_ECLEVEL_M);
  if (!qr) return 0;
  const int n = qr->width;
  modules->assign(static_cast<size_t>(n) * n, 0);
  for (size_t i = 0; i < modules->size(); ++i) (*modules)[i] = qr->data[i] & 1;
  QRcode_free(qr);
  return n;
}
