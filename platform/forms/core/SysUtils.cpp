#include "forms/core/SysUtils.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace forms {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Day number of 1899-12-30 counted from 1970-01-01 is -25569.
constexpr int64_t kUnixEpochDay = 25569;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Splits a day number into whole days and milliseconds of the day. The fraction is taken as
// a magnitude for negative numbers (-1.25 is 1899-12-29 06:00), and a time that rounds to
// midnight carries into the next day.
void Split(TDateTime dt, int64_t& days, int64_t& ms) {
  if (!std::isfinite(dt) || std::fabs(dt) > 1e8) throw EConvertError("Invalid floating point operation");
  const double whole = std::trunc(dt);
  days = static_cast<int64_t>(whole);
  ms = std::llround(std::fabs(dt - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms = 0;
    days += dt < 0 ? -1 : 1;
  }
}

std::function<TDateTime()>& ClockFn() {
  static std::function<TDateTime()> clock;
  return clock;
}
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string Pad(int64_t v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// ---- Floating-point digits -------------------------------------------------------------

// The decimal digits of |value| at 15 significant digits: digits without leading zeros and
// the decimal exponent, so that value = 0.d1d2d3... x 10^exp. Zero gives empty digits.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value) && value != 0;
  if (value == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf: "d.dddddddddddddde[+-]xx"
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant.push_back(*p);
  const int e = std::atoi(p + 1);
  while (!mant.empty() && mant.back() == '0') mant.pop_back();
  d.digits = mant;
  d.exponent = e + 1;
  return d;
}

// Rounds half away from zero, keeping `decimals` digits after the point. Gives the integer
// digits (no leading zeros, may be empty) and exactly `decimals` fraction digits.
void RoundDecimal(const Decimal& d, int decimals, std::string& intPart, std::string& fracPart) {
  // Digits laid out with the point after position `exponent`.
  std::string all;
  int pointPos = d.exponent;
  if (pointPos < 0) {
    all.assign(static_cast<size_t>(-pointPos), '0');
    all += d.digits;
    pointPos = 0;
  } else {
    all = d.digits;
    if (static_cast<int>(all.size()) < pointPos) all.append(static_cast<size_t>(pointPos) - all.size(), '0');
  }
  const int keep = pointPos + decimals;
  if (static_cast<int>(all.size()) < keep) all.append(static_cast<size_t>(keep) - all.size(), '0');
  bool roundUp = static_cast<int>(all.size()) > keep && all[static_cast<size_t>(keep)] >= '5';
  all.resize(static_cast<size_t>(keep));
  if (roundUp) {
    int i = keep - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++all[static_cast<size_t>(i)];
    } else {
      all.insert(all.begin(), '1');
      ++pointPos;
    }
  }
  intPart = all.substr(0, static_cast<size_t>(pointPos));
  fracPart = all.substr(static_cast<size_t>(pointPos));
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

// ---- FormatFloat ----------------------------------------------------------------------

// The sections of a mask, split on ';' outside quotes.
std::vector<std::string> SplitSections(const std::string& mask) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back().push_back(c);
  }
  return out;
}

struct SectionInfo {
  int intPlaceholders = 0;
  int minInt = 0;
  int maxDec = 0;
  int minDec = 0;
  bool thousands = false;
  bool hasPoint = false;
  bool scientific = false;
  char expSign = '+';
  int expDigits = 0;
};

SectionInfo Analyse(const std::string& sec) {
  SectionInfo info;
  char quote = 0;
  bool afterPoint = false;
  bool seenZero = false;
  for (size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (info.scientific) {
      continue;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++info.maxDec;
        if (c == '0') info.minDec = info.maxDec;
      } else {
        ++info.intPlaceholders;
        if (c == '0') seenZero = true;
        if (seenZero) ++info.minInt;
      }
    } else if (c == '.') {
      if (!afterPoint) afterPoint = info.hasPoint = true;
    } else if (c == ',') {
      info.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      info.scientific = true;
      info.expSign = sec[i + 1];
      for (size_t j = i + 2; j < sec.size() && sec[j] == '0'; ++j) ++info.expDigits;
    }
  }
  return info;
}

// Writes `value` (non-negative digits already rounded) through the section's layout.
std::string Render(const std::string& sec, const SectionInfo& info, std::string intDigits,
                   std::string fracDigits, int exponent, bool minus, const TFormatSettings& fs) {
  while (static_cast<int>(intDigits.size()) < info.minInt) intDigits.insert(intDigits.begin(), '0');
  while (static_cast<int>(fracDigits.size()) > info.minDec && fracDigits.back() == '0') fracDigits.pop_back();

  std::string out;
  if (minus) out.push_back('-');
  const int nInt = static_cast<int>(intDigits.size());
  int intSeen = 0;   // integer placeholders passed
  int fracSeen = 0;  // fraction placeholders passed
  bool afterPoint = false;
  char quote = 0;
  auto emitInt = [&](int from, int to) {  // digits [from, to) of intDigits
    for (int k = from; k < to; ++k) {
      out.push_back(intDigits[static_cast<size_t>(k)]);
      const int fromRight = nInt - 1 - k;
      if (info.thousands && fromRight > 0 && fromRight % 3 == 0) out.push_back(fs.ThousandSeparator);
    }
  };
  for (size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        // Placeholder `intSeen` takes the digit aligned to it from the right; the first one
        // also takes every digit the mask has no room for.
        const int slot = nInt - (info.intPlaceholders - intSeen);
        if (intSeen == 0)
          emitInt(0, std::max(0, slot + 1));
        else if (slot >= 0)
          emitInt(slot, slot + 1);
        ++intSeen;
      } else {
        if (fracSeen < static_cast<int>(fracDigits.size()))
          out.push_back(fracDigits[static_cast<size_t>(fracSeen)]);
        ++fracSeen;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        if (intSeen == 0) emitInt(0, nInt);  // mask like ".00": digits before the point
        if (!fracDigits.empty()) out.push_back(fs.DecimalSeparator);
      }
    } else if (c == ',') {
      // grouping is placed with the digits
    } else if (info.scientific && (c == 'E' || c == 'e') && i + 1 < sec.size() &&
               (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      out.push_back(c);
      if (exponent < 0)
        out.push_back('-');
      else if (sec[i + 1] == '+')
        out.push_back('+');
      out += Pad(std::abs(exponent), info.expDigits);
      i += 1 + static_cast<size_t>(info.expDigits);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Formats |value| with one section; reports whether the rounded result is zero.
std::string FormatSection(const std::string& sec, double value, bool minus, const TFormatSettings& fs,
                          bool& isZero) {
  const SectionInfo info = Analyse(sec);
  Decimal d = ToDecimal(value);
  std::string intDigits, fracDigits;
  int exponent = 0;
  if (info.scientific) {
    const int intPlaces = std::max(1, info.intPlaceholders);
    if (!d.digits.empty()) {
      exponent = d.exponent - intPlaces;
      d.exponent = intPlaces;
    }
    RoundDecimal(d, info.maxDec, intDigits, fracDigits);
    if (static_cast<int>(intDigits.size()) > intPlaces) {  // rounding added a digit
      ++exponent;
      d.exponent = intPlaces - 1;
      RoundDecimal(d, info.maxDec, intDigits, fracDigits);
    }
  } else {
    RoundDecimal(d, info.maxDec, intDigits, fracDigits);
  }
  isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
  return Render(sec, info, intDigits, fracDigits, exponent, minus && !isZero, fs);
}

// ---- Date and time parsing ---------------------------------------------------------------

struct Scanner {
  const std::string& s;
  size_t pos = 0;
  void SkipBlanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  bool Number(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 9) {
      value = value * 10 + (s[pos] - '0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos >= s.size();
  }
};

// Order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
std::string DateOrder(const std::string& fmt) {
  std::string order;
  for (char c : fmt) {
    char u = Upper(c);
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order.push_back(u);
  }
  if (order.size() != 3) return "DMY";
  return order;
}

bool ScanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& out) {
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!sc.Number(n[0], digits[0])) return false;
  if (!sc.Char(fs.DateSeparator)) return false;
  if (!sc.Number(n[1], digits[1])) return false;
  int count = 2;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n[2], digits[2])) return false;
    count = 3;
  }
  const std::string order = DateOrder(fs.ShortDateFormat);
  int y = 0, m = 0, d = 0, yDigits = 0;
  int curYear, curMonth, curDay;
  DecodeDate(Date(), curYear, curMonth, curDay);
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[static_cast<size_t>(i)] == 'D') d = n[i];
      if (order[static_cast<size_t>(i)] == 'M') m = n[i];
      if (order[static_cast<size_t>(i)] == 'Y') {
        y = n[i];
        yDigits = digits[i];
      }
    }
  } else {
    // Two parts: day and month in the order of the format, the current year.
    const bool dayFirst = order.find('D') < order.find('M');
    d = dayFirst ? n[0] : n[1];
    m = dayFirst ? n[1] : n[0];
    y = curYear;
    yDigits = 4;
  }
  if (yDigits <= 2) {
    if (fs.TwoDigitYearCenturyWindow > 0) {
      const int pivot = curYear - fs.TwoDigitYearCenturyWindow;
      y += (pivot / 100) * 100;
      if (y < pivot) y += 100;
    } else {
      y += (curYear / 100) * 100;
    }
  }
  return TryEncodeDate(y, m, d, out);
}

bool ScanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& out) {
  int h = 0, m = 0, s = 0, ms = 0, digits = 0;
  if (!sc.Number(h, digits)) return false;
  if (!sc.Char(fs.TimeSeparator)) return false;
  if (!sc.Number(m, digits)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(s, digits)) return false;
    if (sc.Char(fs.DecimalSeparator) || sc.Char('.')) {
      if (!sc.Number(ms, digits)) return false;
    }
  }
  sc.SkipBlanks();
  auto match = [&](const std::string& word) {
    if (word.empty() || sc.s.size() - sc.pos < word.size()) return false;
    if (!SameText(sc.s.substr(sc.pos, word.size()), word)) return false;
    sc.pos += word.size();
    return true;
  };
  if (match(fs.TimeAMString) || match("AM")) {
    if (h < 1 || h > 12) return false;
    if (h == 12) h = 0;
  } else if (match(fs.TimePMString) || match("PM")) {
    if (h < 1 || h > 12) return false;
    if (h != 12) h += 12;
  }
  if (h > 23 || m > 59 || s > 59 || ms > 999) return false;
  out = EncodeTime(h, m, s, ms);
  return true;
}

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

// ---- Dates ---------------------------------------------------------------------------------

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime out;
  if (!TryEncodeDate(year, month, day, out)) throw EConvertError("Invalid argument to date encode");
  return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    throw EConvertError("Invalid argument to time encode");
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  int64_t days, ms;
  Split(dt, days, ms);
  CivilFromDays(days - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
  int64_t days, ms;
  Split(dt, days, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

TDateTime DateOf(TDateTime dt) {
  int64_t days, ms;
  Split(dt, days, ms);
  return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime dt) {
  int64_t days, ms;
  Split(dt, days, ms);
  return static_cast<double>(ms) / kMsPerDay;
}

int DayOfWeek(TDateTime dt) {
  const int64_t days = static_cast<int64_t>(DateOf(dt));
  return static_cast<int>(((days % 7 + 7) % 7 + 6) % 7 + 1);
}

TDateTime IncMonth(TDateTime dt, int months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  y = static_cast<int>(total / 12);
  m = static_cast<int>(total % 12) + 1;
  d = std::min(d, DaysInMonth(y, m));
  const double time = TimeOf(dt);
  const double date = EncodeDate(y, m, d);
  return date >= 0 ? date + time : date - time;
}

TDateTime Now() {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    if (ClockFn()) return ClockFn()();
  }
  // The local time of the system clock, to the millisecond.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                    static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() {
  return DateOf(Now());
}
TDateTime Time() {
  return TimeOf(Now());
}

void SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockFn() = std::move(clock);
}

// ---- Formatting -------------------------------------------------------------------------

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  const Decimal d = ToDecimal(value);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int e = d.exponent;  // value = 0.digits x 10^e
  if (e > 15 || e < -4) {
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      out.push_back(fs.DecimalSeparator);
      out += d.digits.substr(1);
    }
    out += "E" + std::to_string(e - 1);
    return out;
  }
  if (e <= 0) {
    out += "0";
    out.push_back(fs.DecimalSeparator);
    out.append(static_cast<size_t>(-e), '0');
    out += d.digits;
  } else if (static_cast<int>(d.digits.size()) <= e) {
    out += d.digits;
    out.append(static_cast<size_t>(e) - d.digits.size(), '0');
  } else {
    out += d.digits.substr(0, static_cast<size_t>(e));
    out.push_back(fs.DecimalSeparator);
    out += d.digits.substr(static_cast<size_t>(e));
  }
  return out;
}

std::string FormatFloat(const std::string& mask, double value, const TFormatSettings& fs) {
  if (mask.empty() || !std::isfinite(value)) return FloatToStr(value, fs);
  if (std::fabs(value) >= 1e18) return FloatToStr(value, fs);
  const std::vector<std::string> sections = SplitSections(mask);
  bool isZero = false;
  const bool negative = value < 0;
  std::string out;
  if (negative && sections.size() > 1 && !sections[1].empty()) {
    out = FormatSection(sections[1], std::fabs(value), false, fs, isZero);
  } else {
    out = FormatSection(sections[0], std::fabs(value), negative, fs, isZero);
  }
  if (isZero && sections.size() > 2 && !sections[2].empty()) {
    bool dummy;
    out = FormatSection(sections[2], 0.0, false, fs, dummy);
  } else if (isZero && negative && sections.size() > 1 && !sections[1].empty()) {
    // A negative value that rounds to zero is shown as zero, without its negative section.
    out = FormatSection(sections[0], 0.0, false, fs, isZero);
  }
  return out;
}

std::string FormatDateTime(const std::string& format, TDateTime dt, const TFormatSettings& fs) {
  int64_t days, ms;
  Split(dt, days, ms);
  int year, month, day;
  CivilFromDays(days - kUnixEpochDay, year, month, day);
  const int hour = static_cast<int>(ms / 3600000);
  const int minute = static_cast<int>(ms / 60000 % 60);
  const int second = static_cast<int>(ms / 1000 % 60);
  const int msec = static_cast<int>(ms % 1000);
  const int dow = static_cast<int>(((days % 7 + 7) % 7 + 6) % 7);  // 0 = Sunday

  // Twelve-hour clock when the format has an AM/PM marker outside quotes.
  bool twelve = false;
  {
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
      char c = format[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') {
        quote = c;
        continue;
      }
      if (Upper(c) == 'A') {
        const std::string rest = UpperCase(format.substr(i, 5));
        if (rest.rfind("AM/PM", 0) == 0 || rest.rfind("A/P", 0) == 0 || rest.rfind("AMPM", 0) == 0)
          twelve = true;
      }
    }
  }
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;

  std::string out;
  bool lastWasHour = false;
  int depth = 0;
  std::function<void(const std::string&)> run = [&](const std::string& f) {
    if (++depth > 2) {  // "c" inside a short date format and the like: stop recursion
      --depth;
      return;
    }
    size_t i = 0;
    while (i < f.size()) {
      const char c = f[i];
      const char u = Upper(c);
      size_t n = 1;
      while (i + n < f.size() && Upper(f[i + n]) == u) ++n;
      if (c == '\'' || c == '"') {
        size_t end = f.find(c, i + 1);
        if (end == std::string::npos) end = f.size();
        out += f.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      switch (u) {
        case 'D':
          if (n == 1)
            out += std::to_string(day);
          else if (n == 2)
            out += Pad(day, 2);
          else if (n == 3)
            out += fs.ShortDayNames[dow];
          else if (n == 4)
            out += fs.LongDayNames[dow];
          else if (n == 5)
            run(fs.ShortDateFormat);
          else
            run(fs.LongDateFormat);
          lastWasHour = false;
          i += n;
          continue;
        case 'M':
          if (lastWasHour && n <= 2) {
            out += n == 1 ? std::to_string(minute) : Pad(minute, 2);
          } else if (n == 1)
            out += std::to_string(month);
          else if (n == 2)
            out += Pad(month, 2);
          else if (n == 3)
            out += fs.ShortMonthNames[month - 1];
          else
            out += fs.LongMonthNames[month - 1];
          lastWasHour = false;
          i += n;
          continue;
        case 'Y':
          out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
          lastWasHour = false;
          i += n;
          continue;
        case 'H': {
          const int h = twelve ? hour12 : hour;
          out += n == 1 ? std::to_string(h) : Pad(h, 2);
          lastWasHour = true;
          i += n;
          continue;
        }
        case 'N':
          out += n == 1 ? std::to_string(minute) : Pad(minute, 2);
          lastWasHour = false;
          i += n;
          continue;
        case 'S':
          out += n == 1 ? std::to_string(second) : Pad(second, 2);
          lastWasHour = false;
          i += n;
          continue;
        case 'Z':
          out += n < 3 ? std::to_string(msec) : Pad(msec, 3);
          lastWasHour = false;
          i += n;
          continue;
        case 'T':
          run(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
          lastWasHour = false;
          i += n;
          continue;
        case 'C':
          run(fs.ShortDateFormat);
          if (ms != 0) {
            out += ' ';
            run(fs.LongTimeFormat);
          }
          lastWasHour = false;
          i += n;
          continue;
        case 'A': {
          const std::string rest = UpperCase(f.substr(i, 5));
          if (rest.rfind("AM/PM", 0) == 0) {
            out += hour < 12 ? f.substr(i, 2) : f.substr(i + 3, 2);
            i += 5;
          } else if (rest.rfind("A/P", 0) == 0) {
            out += hour < 12 ? f.substr(i, 1) : f.substr(i + 2, 1);
            i += 3;
          } else if (rest.rfind("AMPM", 0) == 0) {
            out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
          } else {
            out += c;
            ++i;
          }
          continue;
        }
        case '/':
          out += fs.DateSeparator;
          ++i;
          continue;
        case ':':
          out += fs.TimeSeparator;
          ++i;
          continue;
        default:
          out += c;
          ++i;
          continue;
      }
    }
    --depth;
  };
  run(format.empty() ? std::string("c") : format);
  return out;
}

std::string DateToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, dt, fs);
}
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, dt, fs);
}
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime("c", dt, fs);
}

// ---- Parsing ---------------------------------------------------------------------------------

bool TryStrToInt(const std::string& s, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < s.size(); ++i) {
    int digit;
    const char c = s[i];
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    if (v > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

int64_t StrToInt(const std::string& s) {
  int64_t v;
  if (!TryStrToInt(s, v)) throw EConvertError(Quote(s) + " is not a valid integer value");
  return v;
}

int64_t StrToIntDef(const std::string& s, int64_t def) {
  int64_t v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(const std::string& s, double& out, const TFormatSettings& fs) {
  // Sign, digits, the decimal separator of the settings, an optional exponent; blanks around.
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  std::string c;
  size_t i = b;
  if (i < e && (s[i] == '+' || s[i] == '-')) c.push_back(s[i++]);
  int digits = 0;
  while (i < e && s[i] >= '0' && s[i] <= '9') {
    c.push_back(s[i++]);
    ++digits;
  }
  if (i < e && s[i] == fs.DecimalSeparator) {
    c.push_back('.');
    ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') {
      c.push_back(s[i++]);
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    c.push_back('e');
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) c.push_back(s[i++]);
    int expDigits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') {
      c.push_back(s[i++]);
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  char* end = nullptr;
  const double v = std::strtod(c.c_str(), &end);
  if (end != c.c_str() + c.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

double StrToFloat(const std::string& s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs)) throw EConvertError(Quote(s) + " is not a valid floating point value");
  return v;
}

double StrToFloatDef(const std::string& s, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

bool TryStrToDate(const std::string& s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime d;
  if (!ScanDate(sc, fs, d) || !sc.AtEnd()) return false;
  out = d;
  return true;
}

TDateTime StrToDate(const std::string& s, const TFormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDate(s, d, fs)) throw EConvertError(Quote(s) + " is not a valid date");
  return d;
}

TDateTime StrToDateDef(const std::string& s, TDateTime def, const TFormatSettings& fs) {
  TDateTime d;
  return TryStrToDate(s, d, fs) ? d : def;
}

bool TryStrToDateTime(const std::string& s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime d = 0, t = 0;
  const size_t start = sc.pos;
  if (!ScanDate(sc, fs, d)) {
    // A time alone is a time on day zero.
    sc.pos = start;
    d = 0;
    if (!ScanTime(sc, fs, t) || !sc.AtEnd()) return false;
    out = t;
    return true;
  }
  if (!sc.AtEnd()) {
    if (!ScanTime(sc, fs, t) || !sc.AtEnd()) return false;
  }
  out = d >= 0 ? d + t : d - t;
  return true;
}

TDateTime StrToDateTime(const std::string& s, const TFormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDateTime(s, d, fs)) throw EConvertError(Quote(s) + " is not a valid date and time");
  return d;
}

TDateTime StrToTime(const std::string& s, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime t;
  if (!ScanTime(sc, fs, t) || !sc.AtEnd()) throw EConvertError(Quote(s) + " is not a valid time");
  return t;
}

// ---- Text ----------------------------------------------------------------------------------

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}

std::string Trim(const std::string& s) {
  return TrimRight(TrimLeft(s));
}

std::string UpperCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string LowerCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace forms
