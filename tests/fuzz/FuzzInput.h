#pragma once
// Splits a fuzz input into the settings its first bytes choose and the text that follows, so
// one input drives both how a parser is set up and what it reads.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next byte (0 past the end).
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A short text: a length byte (at most `max`) and that many bytes.
  std::string Text(size_t max) {
    const size_t n = std::min<size_t>(Byte() % (max + 1), size_ - pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  // Everything not read yet.
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
