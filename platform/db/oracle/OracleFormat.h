#pragma once
// Oracle's conversions between numbers, dates and text: TO_CHAR and TO_DATE format models, the
// default number text, and the implicit conversions of text bound into NUMBER and DATE columns.
// Dates are day numbers (days since 1899-12-30, the fraction the time of day).
#include <string>

namespace db::oracle {

struct Nls {
  char decimal = ',';  // NLS_NUMERIC_CHARACTERS, as a Brazilian session has them
  char group = '.';
  std::string dateFormat = "DD/MM/YYYY";
};

// Failures raise db::EDatabaseError with Oracle's texts (ORA-01722, ORA-01843, ORA-01830...).

// TO_CHAR(number): the shortest text ("12", "1,5", ",5").
std::string NumberToText(double v, const Nls& nls);
// TO_CHAR(number, format) with the format elements FM 9 0 D G , . S MI $.
std::string FormatNumber(double v, const std::string& format, const Nls& nls);
// TO_CHAR(date, format).
std::string FormatDate(double day, const std::string& format);
// Whether a format model is a number format (one with a digit element; else a date format).
bool IsNumberFormat(const std::string& format);
// The NLS_NUMERIC_CHARACTERS argument of TO_CHAR ("NLS_NUMERIC_CHARACTERS=',.'").
Nls ParseNlsArgument(const std::string& arg, const Nls& base);

// TO_DATE(text, format). Missing parts default as Oracle does (first day of the current month
// of the current year, midnight).
double ParseDate(const std::string& text, const std::string& format, double now);
// TO_DATE(text) and text bound into a DATE column: the session's date format, with an optional
// time of day ("HH24:MI:SS").
double ParseDateDefault(const std::string& text, const Nls& nls, double now);
// TO_NUMBER(text) and text bound into a NUMBER column: the session's decimal character or a point.
double ParseNumber(const std::string& text, const Nls& nls);

// Day numbers.
double DayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Raises ORA-01841 for a day number outside Oracle's dates (4712 BC to 9999 AD).
void SplitDay(double day, int& year, int& month, int& dayOfMonth, int& hour, int& minute, int& second);
void CheckDateRange(double day);
int DaysInMonthOf(int year, int month);

}  // namespace db::oracle
