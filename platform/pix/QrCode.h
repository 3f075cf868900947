#pragma once
// QR codes of the PIX charges. The encoder (libqrencode) lives in a module (qrcode/QrEncoder.cpp)
// that kb_pix loads on the first code made, so that a process that makes none never loads it.
#include <string>
#include <vector>

namespace pix {

// The modules of the QR code of data at error correction level M in the smallest version that
// holds it: width x width values, row by row, 1 for a dark module. False when the data cannot be
// encoded; raises forms::Exception when the module cannot be loaded.
bool EncodeQrCode(const std::string& data, int& width, std::vector<unsigned char>& modules);

}  // namespace pix
