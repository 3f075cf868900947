#include "pix/Decompress.h"

#include <zlib.h>

#include <cstdint>

#include "pix/PixUtil.h"

namespace pix {

namespace {

struct TooLarge {};

// Inflates with the given window bits; false when the data is not a complete stream.
bool Inflate(const unsigned char* data, size_t size, int windowBits, size_t limite, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  unsigned char buf[16384];
  int rc;
  out.clear();
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
    if (out.size() > limite) {
      inflateEnd(&z);
      throw TooLarge();
    }
  } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

uint32_t Le(const std::string& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

std::string DescompactarStream(const std::string& data, size_t limite) {
  auto u = [&](size_t i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0u; };
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::string out;
  try {
    if (u(0) == 0x1F && u(1) == 0x8B && u(2) == 0x08) {
      if (Inflate(bytes, data.size(), 15 + 16, limite, out)) return out;
    } else if (u(0) == 0x78 && u(1) == 0x9C) {
      if (Inflate(bytes, data.size(), 15, limite, out)) return out;
    } else if (u(0) == 0x50 && u(1) == 0x4B && u(2) == 0x03 && u(3) == 0x04 && data.size() >= 30) {
      uint32_t method = Le(data, 8, 2);
      uint32_t compressed = Le(data, 18, 4);
      size_t start = 30 + Le(data, 26, 2) + Le(data, 28, 2);
      if (start <= data.size()) {
        size_t avail = data.size() - start;
        size_t n = compressed && compressed <= avail ? compressed : avail;
        if (method == 0) {
          if (n > limite) throw TooLarge();
          return data.substr(start, n);
        }
        if (method == 8 && Inflate(bytes + start, n, -15, limite, out)) return out;
      }
    }
  } catch (const TooLarge&) {
    throw EPixException("Resposta descompactada excede o limite de " + std::to_string(limite) + " bytes");
  }
  return data;
}

}  // namespace pix
