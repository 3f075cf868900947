#include "db/oracle/OracleFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/EDatabaseError.h"
#include "forms/core/StrUtils.h"

namespace db::oracle {

namespace {

[[noreturn]] void Fail(const char* message) {
  throw EDatabaseError(message);
}

char Up(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(const std::string& s) {
  std::string o = s;
  for (char& c : o) c = Up(c);
  return o;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long yy = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long kEpochOffset = 25569;  // day number of 1970-01-01

const char* kMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                         "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* kMonthsShort[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                              "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* kDays[] = {"DOMINGO",      "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                       "QUINTA-FEIRA", "SEXTA-FEIRA",   "SÁBADO"};
const char* kDaysShort[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};

// Applies the letter case of the format element ("Mon", "MON", "mon") to a name.
// The names are the tables' own (valid UTF-8); padding counts characters, as Oracle pads them.
std::string CaseLike(const std::string& name, const std::string& element, size_t padTo = 0) {
  bool upper1 = std::isupper(static_cast<unsigned char>(element[0]));
  bool upper2 = element.size() > 1 && std::isupper(static_cast<unsigned char>(element[1]));
  size_t first = name.empty() ? 0 : 1;  // the bytes of the first character
  while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
  const std::string head = name.substr(0, first), tail = name.substr(first);
  std::string out = (upper1 ? forms::AnsiUpperCase(head) : forms::AnsiLowerCase(head)) +
                    (upper2 ? forms::AnsiUpperCase(tail) : forms::AnsiLowerCase(tail));
  size_t units = 0;  // UTF-16 units, as the padding always counted them
  for (unsigned char ch : out) units += (ch & 0xC0) != 0x80 ? (ch >= 0xF0 ? 2 : 1) : 0;
  for (; units < padTo; ++units) out += ' ';
  return out;
}

std::string Pad2(int v, bool fm) {
  char b[16];
  std::snprintf(b, sizeof b, fm ? "%d" : "%02d", v);
  return b;
}

// Date format elements, longest first.
const char* kDateElements[] = {"SSSSS", "MONTH", "RRRR", "YYYY", "HH24", "HH12", "A.M.", "P.M.", "YYY",
                               "DDD",   "DAY",   "MON",  "RR",   "YY",   "MM",   "DD",   "DY",   "HH",
                               "MI",    "SS",    "AM",   "PM",   "FM",   "Y",    "D",    "J"};

size_t MatchElement(const std::string& upper, size_t i, std::string& element) {
  for (const char* e : kDateElements) {
    size_t n = std::char_traits<char>::length(e);
    if (upper.compare(i, n, e) == 0) {
      element = e;
      return n;
    }
  }
  return 0;
}

double Nudge(double v) {
  return v + (v >= 0 ? 1 : -1) * std::fabs(v) * 4e-16;
}

}  // namespace

double DayNumber(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                             kEpochOffset) +
         (hour * 3600 + minute * 60 + second) / 86400.0;
}

void CheckDateRange(double dayNumber) {
  // Oracle's dates run from 1 January 4712 BC to 31 December 9999.
  static const double first = DayNumber(-4711, 1, 1), last = DayNumber(10000, 1, 1);
  if (!(dayNumber >= first && dayNumber < last))
    Fail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
}

void SplitDay(double dayNumber, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  CheckDateRange(dayNumber);
  double whole = std::floor(dayNumber);
  long secs = std::lround((dayNumber - whole) * 86400.0);
  long days = static_cast<long>(whole);
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  CivilFromDays(days - kEpochOffset, year, month, day);
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

int DaysInMonthOf(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[((month - 1) % 12 + 12) % 12];
}

std::string NumberToText(double v, const Nls& nls) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "~" : "-~";
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
    return b;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  std::string s = b;
  if (s.find('e') != std::string::npos) {
    // 1.5e-20 -> 1,5E-20
    for (char& c : s) c = c == 'e' ? 'E' : c == '.' ? nls.decimal : c;
    return s;
  }
  for (char& c : s)
    if (c == '.') c = nls.decimal;
  // Oracle leaves out the zero before the decimal character: ,5 and -,5
  if (s.size() > 1 && s[0] == '0' && s[1] == nls.decimal) s.erase(0, 1);
  if (s.size() > 2 && s[0] == '-' && s[1] == '0' && s[2] == nls.decimal) s.erase(1, 1);
  return s;
}

bool IsNumberFormat(const std::string& format) {
  std::string u = Upper(format);
  // A number model has a digit: "D", "DD", "DDD" and "MI" alone are date models.
  bool digit = false;
  for (size_t i = 0; i < u.size(); ++i) {
    char c = u[i];
    if (c == '9' || c == '0') {
      digit = true;
      continue;
    }
    if (c == 'D' || c == 'G' || c == ',' || c == '.' || c == 'S' || c == '$' || c == 'L' || c == ' ')
      continue;
    if (u.compare(i, 2, "FM") == 0 || u.compare(i, 2, "MI") == 0) {
      ++i;
      continue;
    }
    return false;
  }
  return digit;
}

Nls ParseNlsArgument(const std::string& arg, const Nls& base) {
  Nls nls = base;
  std::string u = Upper(arg);
  size_t p = u.find("NLS_NUMERIC_CHARACTERS");
  if (p == std::string::npos) return nls;
  size_t q = arg.find('\'', p);
  if (q != std::string::npos && q + 2 < arg.size()) {
    nls.decimal = arg[q + 1];
    nls.group = arg[q + 2];
  }
  return nls;
}

std::string FormatNumber(double v, const std::string& format, const Nls& nls) {
  std::string f = Upper(format);
  bool fm = false;
  if (f.compare(0, 2, "FM") == 0) {
    fm = true;
    f.erase(0, 2);
  }
  bool leadingSign = false, trailingSign = false, trailingMinus = false, dollar = false;
  if (!f.empty() && f[0] == 'S') {
    leadingSign = true;
    f.erase(0, 1);
  }
  if (f.size() >= 2 && f.compare(f.size() - 2, 2, "MI") == 0) {
    trailingMinus = true;
    f.erase(f.size() - 2);
  } else if (!f.empty() && f.back() == 'S') {
    trailingSign = true;
    f.pop_back();
  }
  std::string intFmt, fracFmt;
  bool hasDecimal = false;
  char decimalChar = nls.decimal;
  for (char c : f) {
    if (c == '$') {
      dollar = true;
      continue;
    }
    if (!hasDecimal && (c == 'D' || c == '.')) {
      hasDecimal = true;
      decimalChar = c == 'D' ? nls.decimal : '.';
      continue;
    }
    if (c != '9' && c != '0' && c != 'G' && c != ',' && c != 'D' && c != '.')
      throw EDatabaseError("ORA-01481: invalid number format model");
    (hasDecimal ? fracFmt : intFmt) += c;
  }
  int fracDigits = 0;
  for (char c : fracFmt)
    if (c == '9' || c == '0') ++fracDigits;
  int intPositions = 0;
  for (char c : intFmt)
    if (c == '9' || c == '0') ++intPositions;
  bool negative = v < 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", fracDigits, std::fabs(Nudge(v)));
  std::string digits = buf;
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string fracPart = hasDecimal && fracDigits ? digits.substr(digits.find('.') + 1) : "";
  while (!intDigits.empty() && intDigits[0] == '0') intDigits.erase(0, 1);
  bool allZero = intDigits.empty() && fracPart.find_first_not_of('0') == std::string::npos;
  if (allZero) negative = false;
  int width = static_cast<int>(format.size()) + 1;
  if (static_cast<int>(intDigits.size()) > intPositions) return std::string(static_cast<size_t>(width), '#');

  // Integer part, left to right.
  size_t leftmostZero = intFmt.find('0');
  std::string body;
  int pos = 0;  // digit position from the left
  bool started = false;
  int firstDigitAt = intPositions - static_cast<int>(intDigits.size());
  for (size_t i = 0; i < intFmt.size(); ++i) {
    char c = intFmt[i];
    if (c == '9' || c == '0') {
      bool forced = leftmostZero != std::string::npos && i >= leftmostZero;
      if (pos >= firstDigitAt) {
        body += intDigits[static_cast<size_t>(pos - firstDigitAt)];
        started = true;
      } else if (forced) {
        body += '0';
        started = true;
      } else if (!fm) {
        body += ' ';
      }
      ++pos;
    } else {  // group separator
      if (started)
        body += c == 'G' ? nls.group : ',';
      else if (!fm)
        body += ' ';
    }
  }
  if (!started && fracDigits == 0) {
    // Zero shows one digit.
    if (!fm && !body.empty() && body.back() == ' ')
      body.back() = '0';
    else
      body += '0';
  }
  if (hasDecimal) {
    std::string frac;
    int k = 0;
    for (char c : fracFmt) {
      if (c == '9' || c == '0') frac += fracPart[static_cast<size_t>(k++)];
    }
    if (fm) {
      // Trailing zeros of '9' positions go away.
      int lastZeroPos = -1;
      int digitIndex = 0;
      for (char c : fracFmt)
        if (c == '9' || c == '0') {
          if (c == '0') lastZeroPos = digitIndex;
          ++digitIndex;
        }
      while (static_cast<int>(frac.size()) > lastZeroPos + 1 && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    }
    body += decimalChar;
    body += frac;
  }
  if (dollar) {
    size_t first = body.find_first_not_of(' ');
    body.insert(first == std::string::npos ? body.size() : first, "$");
  }
  // Sign.
  if (leadingSign || trailingSign) {
    char sign = negative ? '-' : '+';
    if (leadingSign) {
      size_t first = body.find_first_not_of(' ');
      body.insert(first == std::string::npos ? body.size() : first, 1, sign);
    } else {
      body += sign;
    }
    return body;
  }
  if (trailingMinus) return body + (negative ? "-" : (fm ? "" : " "));
  if (fm) return negative ? "-" + body : body;
  size_t first = body.find_first_not_of(' ');
  if (first == std::string::npos) first = body.size();
  body.insert(first, 1, negative ? '-' : ' ');
  return body;
}

std::string FormatDate(double dayNumber, const std::string& format) {
  int y, m, d, hh, mi, ss;
  SplitDay(dayNumber, y, m, d, hh, mi, ss);
  std::string u = Upper(format);
  std::string out;
  bool fm = false;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '"') {
      size_t end = format.find('"', i + 1);
      if (end == std::string::npos) end = format.size();
      out.append(format, i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    std::string el;
    size_t n = MatchElement(u, i, el);
    if (n == 0) {
      if (std::isalnum(static_cast<unsigned char>(c)))
        throw EDatabaseError("ORA-01821: date format not recognized");
      out += c;
      ++i;
      continue;
    }
    std::string written = format.substr(i, n);
    i += n;
    char b[32];
    long dayIndex = static_cast<long>(std::floor(dayNumber));
    int dow = static_cast<int>(((dayIndex - 1) % 7 + 7) % 7);  // 0 = Sunday (1899-12-31 was a Sunday)
    if (el == "FM") {
      fm = !fm;
    } else if (el == "YYYY" || el == "RRRR") {
      std::snprintf(b, sizeof b, "%04d", y);
      out += b;
    } else if (el == "YYY") {
      std::snprintf(b, sizeof b, "%03d", y % 1000);
      out += b;
    } else if (el == "YY" || el == "RR") {
      std::snprintf(b, sizeof b, "%02d", y % 100);
      out += b;
    } else if (el == "Y") {
      out += std::to_string(y % 10);
    } else if (el == "MM") {
      out += Pad2(m, fm);
    } else if (el == "DD") {
      out += Pad2(d, fm);
    } else if (el == "DDD") {
      int doy = static_cast<int>(std::floor(dayNumber) - DayNumber(y, 1, 1)) + 1;
      std::snprintf(b, sizeof b, fm ? "%d" : "%03d", doy);
      out += b;
    } else if (el == "D") {
      out += std::to_string(dow + 1);
    } else if (el == "J") {
      out += std::to_string(dayIndex + 2415019);
    } else if (el == "HH24") {
      out += Pad2(hh, fm);
    } else if (el == "HH" || el == "HH12") {
      out += Pad2(hh % 12 == 0 ? 12 : hh % 12, fm);
    } else if (el == "MI") {
      out += Pad2(mi, fm);
    } else if (el == "SS") {
      out += Pad2(ss, fm);
    } else if (el == "SSSSS") {
      std::snprintf(b, sizeof b, "%05d", hh * 3600 + mi * 60 + ss);
      out += b;
    } else if (el == "AM" || el == "PM") {
      out += CaseLike(hh < 12 ? "AM" : "PM", written);
    } else if (el == "A.M." || el == "P.M.") {
      out += CaseLike(hh < 12 ? "A.M." : "P.M.", written);
    } else if (el == "MON") {
      out += CaseLike(kMonthsShort[m - 1], written);
    } else if (el == "MONTH") {
      out += CaseLike(kMonths[m - 1], written, fm ? 0 : 9);
    } else if (el == "DY") {
      out += CaseLike(kDaysShort[dow], written);
    } else if (el == "DAY") {
      out += CaseLike(kDays[dow], written);
    }
  }
  return out;
}

double ParseDate(const std::string& text, const std::string& format, double now) {
  int ny, nm, nd, nh, nmi, ns;
  SplitDay(now, ny, nm, nd, nh, nmi, ns);
  int y = ny, m = nm, d = 1, hh = 0, mi = 0, ss = 0;
  bool pm = false, ampm = false;
  std::string u = Upper(format);
  size_t t = 0;
  auto skipBlanks = [&] {
    while (t < text.size() && text[t] == ' ') ++t;
  };
  auto number = [&](size_t maxDigits) {
    skipBlanks();
    bool neg = false;
    if (t < text.size() && (text[t] == '-' || text[t] == '+') && maxDigits >= 4) {
      neg = text[t] == '-';
      ++t;
    }
    size_t s = t;
    long v = 0;
    while (t < text.size() && t - s < maxDigits && std::isdigit(static_cast<unsigned char>(text[t])))
      v = v * 10 + (text[t++] - '0');
    if (t == s) Fail("ORA-01858: a non-numeric character was found where a numeric was expected");
    return std::make_pair(neg ? -v : v, t - s);
  };
  for (size_t i = 0; i < format.size();) {
    if (t >= text.size()) break;  // the rest of the format takes its defaults
    char c = format[i];
    if (c == '"') {
      size_t end = format.find('"', i + 1);
      if (end == std::string::npos) end = format.size();
      std::string lit = format.substr(i + 1, end - i - 1);
      if (text.compare(t, lit.size(), lit) != 0) Fail("ORA-01861: literal does not match format string");
      t += lit.size();
      i = end + 1;
      continue;
    }
    std::string el;
    size_t n = MatchElement(u, i, el);
    if (n == 0) {
      if (std::isalnum(static_cast<unsigned char>(c))) Fail("ORA-01821: date format not recognized");
      // Punctuation of the format matches any punctuation of the text (or none).
      ++i;
      if (t < text.size() && !std::isalnum(static_cast<unsigned char>(text[t]))) ++t;
      continue;
    }
    i += n;
    if (el == "FM") continue;
    if (el == "YYYY" || el == "RRRR") {
      auto [v, len] = number(4);
      y = static_cast<int>(v);
      if (el == "RRRR" && len <= 2) y = static_cast<int>(v < 50 ? 2000 + v : 1900 + v);
    } else if (el == "YY") {
      auto [v, len] = number(2);
      (void)len;
      y = ny / 100 * 100 + static_cast<int>(v);
    } else if (el == "RR") {
      auto [v, len] = number(4);
      if (len > 2)
        y = static_cast<int>(v);
      else
        y = static_cast<int>(v < 50 ? 2000 + v : 1900 + v);
    } else if (el == "MM") {
      m = static_cast<int>(number(2).first);
      if (m < 1 || m > 12) Fail("ORA-01843: not a valid month");
    } else if (el == "MON" || el == "MONTH") {
      std::string rest = Upper(text.substr(t));
      int found = -1;
      for (int k = 0; k < 12 && found < 0; ++k) {
        std::string full = kMonths[k], shortName = kMonthsShort[k];
        if (el == "MONTH" && rest.compare(0, full.size(), full) == 0) {
          found = k;
          t += full.size();
        } else if (rest.compare(0, 3, shortName) == 0) {
          found = k;
          t += 3;
        }
      }
      if (found < 0) Fail("ORA-01843: not a valid month");
      m = found + 1;
    } else if (el == "DD") {
      d = static_cast<int>(number(2).first);
      if (d < 1 || d > 31) Fail("ORA-01847: day of month must be between 1 and last day of month");
    } else if (el == "HH24") {
      hh = static_cast<int>(number(2).first);
      if (hh > 23) Fail("ORA-01850: hour must be between 0 and 23");
    } else if (el == "HH" || el == "HH12") {
      hh = static_cast<int>(number(2).first);
      if (hh < 1 || hh > 12) Fail("ORA-01849: hour must be between 1 and 12");
    } else if (el == "MI") {
      mi = static_cast<int>(number(2).first);
      if (mi > 59) Fail("ORA-01851: minutes must be between 0 and 59");
    } else if (el == "SS") {
      ss = static_cast<int>(number(2).first);
      if (ss > 59) Fail("ORA-01852: seconds must be between 0 and 59");
    } else if (el == "AM" || el == "PM" || el == "A.M." || el == "P.M.") {
      std::string rest = Upper(text.substr(t, el.size()));
      ampm = true;
      pm = rest[0] == 'P';
      t += el.size();
    } else if (el == "DY" || el == "DAY" || el == "D") {
      // The day of the week is checked by Oracle; it adds nothing to the date.
      while (t < text.size() && !std::isspace(static_cast<unsigned char>(text[t])) &&
             !std::ispunct(static_cast<unsigned char>(text[t])))
        ++t;
    } else {
      Fail("ORA-01821: date format not recognized");
    }
  }
  skipBlanks();
  if (t < text.size()) Fail("ORA-01830: date format picture ends before converting entire input string");
  if (ampm) {
    if (hh == 12) hh = 0;
    if (pm) hh += 12;
  }
  if (d > DaysInMonthOf(y, m)) Fail("ORA-01839: date not valid for month specified");
  if (y < 1 || y > 9999) Fail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
  return DayNumber(y, m, d, hh, mi, ss);
}

double ParseDateDefault(const std::string& text, const Nls& nls, double now) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t blank = s.find(' ');
  if (blank != std::string::npos && Upper(nls.dateFormat).find("HH") == std::string::npos) {
    double day = ParseDate(s.substr(0, blank), nls.dateFormat, now);
    return day + (ParseDate(s.substr(blank + 1), "HH24:MI:SS", 0) - DayNumber(1899, 12, 1));
  }
  return ParseDate(s, nls.dateFormat, now);
}

double ParseNumber(const std::string& text, const Nls& nls) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c;
  if (s.find(nls.decimal) != std::string::npos && nls.decimal != '.') {
    std::string t;
    for (char c : s)
      if (c != nls.group) t += c == nls.decimal ? '.' : c;
    s = t;
  }
  if (s.empty() || s == "+" || s == "-" || s == ".") Fail("ORA-01722: invalid number");
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (*end || s.find_first_of("xXnN") != std::string::npos) Fail("ORA-01722: invalid number");
  return v;
}

}  // namespace db::oracle
