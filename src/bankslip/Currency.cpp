#include "bankslip/Currency.h"

#include <cmath>

#include "forms/core/Exception.h"

Currency Currency::FromDouble(double value) {
  return FromRaw(static_cast<int64_t>(std::llround(value * 10000.0)));
}

Currency Currency::Parse(const std::string& text) {
  auto fail = [&]() -> Currency { throw forms::EConvertError("'" + text + "' is not a valid money value"); };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0;
  int wholeDigits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
    if (whole > 92233720368546LL) return fail();
    whole = whole * 10 + (text[i] - '0');
  }
  int64_t frac = 0;
  int fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
      if (fracDigits == 4) return fail();
      frac = frac * 10 + (text[i] - '0');
    }
  }
  if (i != text.size() || wholeDigits + fracDigits == 0) return fail();
  for (int k = fracDigits; k < 4; ++k) frac *= 10;
  int64_t raw = whole * 10000 + frac;
  return FromRaw(negative ? -raw : raw);
}

int64_t Currency::Cents() const {
  // Halves away from zero: 0.005 gives 1 cent.
  if (raw_ >= 0) return (raw_ + 50) / 100;
  return -((-raw_ + 50) / 100);
}

std::string Currency::ToString(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  int64_t div = 1;
  for (int k = decimals; k < 4; ++k) div *= 10;
  int64_t a = raw_ < 0 ? -raw_ : raw_;
  int64_t v = (a + div / 2) / div;
  int64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  std::string s = std::to_string(v / scale);
  if (decimals > 0) {
    std::string f = std::to_string(v % scale);
    s += "." + std::string(static_cast<size_t>(decimals) - f.size(), '0') + f;
  }
  return (raw_ < 0 && v != 0 ? "-" : "") + s;
}
