#pragma once
// Money of the bank-slip engine: a fixed-point decimal with four decimal places, kept as a
// signed 64-bit count of ten-thousandths, so that sums and cents never drift as doubles do.
#include <compare>
#include <cstdint>
#include <string>

class Currency {
 public:
  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t tenThousandths) {
    Currency c;
    c.raw_ = tenThousandths;
    return c;
  }
  static constexpr Currency FromCents(int64_t cents) { return FromRaw(cents * 100); }
  // Nearest ten-thousandth, halves away from zero.
  static Currency FromDouble(double value);
  // A decimal text with "." as separator ("1234.56", "-0.5", "7"); at most four decimals and
  // nothing else in the text. Throws forms::EConvertError otherwise.
  static Currency Parse(const std::string& text);

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }
  // Whole cents, halves rounded up (away from zero).
  int64_t Cents() const;
  // Decimal text with "." and as many decimals as given (0 to 4), halves away from zero.
  std::string ToString(int decimals = 2) const;

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
  constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
  constexpr Currency operator-() const { return FromRaw(-raw_); }
  Currency& operator+=(Currency o) {
    raw_ += o.raw_;
    return *this;
  }
  Currency& operator-=(Currency o) {
    raw_ -= o.raw_;
    return *this;
  }

 private:
  int64_t raw_ = 0;
};
