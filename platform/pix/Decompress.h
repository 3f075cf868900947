#pragma once
// Decompression told by the first bytes: 1F 8B 08 gzip, 78 9C zlib, 50 4B 03 04 a ZIP archive
// (its first entry); anything else, or data that does not inflate, is returned unchanged.
// The output is capped: beyond the limit EPixException is raised (a small body can inflate
// to gigabytes).
#include <cstddef>
#include <string>

namespace pix {

constexpr size_t kMaxDescompactado = 16 * 1024 * 1024;

std::string DescompactarStream(const std::string& data, size_t limite = kMaxDescompactado);

}  // namespace pix
