#include "pix/QrCode.h"

#include <dlfcn.h>

#include <mutex>

#include "forms/core/Exception.h"
#include "forms/core/Folders.h"

namespace pix {

bool EncodeQrCode(const std::string& data, int& width, std::vector<unsigned char>& modules) {
  using Encode = int (*)(const std::string*, std::vector<unsigned char>*);
  static Encode encode = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&EncodeQrCode), "libkb_qrcode.so"))
      encode = reinterpret_cast<Encode>(dlsym(h, "kb_qr_encode"));
  });
  if (!encode) throw forms::Exception("The QR code module libkb_qrcode.so is missing");
  width = encode(&data, &modules);
  return width > 0;
}

}  // namespace pix
