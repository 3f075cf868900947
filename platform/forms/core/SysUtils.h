#pragma once
// Process format settings and the system's conversions: day-number dates, FormatFloat masks,
// FormatDateTime patterns and the text-to-number/date conversions with the process settings.
#include <cstdint>
#include <functional>
#include <string>

#include "forms/core/Exception.h"

namespace forms {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // Names used by "mmm", "mmmm", "ddd" and "dddd" (index 0 = January / Sunday).
  std::string ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                     "jul", "ago", "set", "out", "nov", "dez"};
  std::string LongMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  std::string ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::string LongDayNames[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};
  // Two-digit years are taken within this many years before the current year.
  int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings (Brazilian defaults). Tests may change and restore them.
TFormatSettings& FormatSettings();

// Dates and times.
TDateTime EncodeDate(int year, int month, int day);  // EConvertError on an invalid date
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
TDateTime IncMonth(TDateTime dt, int months = 1);  // day clamped to the month's length

// The clock. Tests replace it with a fake; nullptr restores the system clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetClock(std::function<TDateTime()> clock);

// Formatting.
std::string IntToStr(int64_t value);
std::string FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
std::string FormatFloat(const std::string& mask, double value, const TFormatSettings& fs = FormatSettings());
std::string FormatDateTime(const std::string& format, TDateTime dt,
                           const TFormatSettings& fs = FormatSettings());
std::string DateToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());

// Parsing (EConvertError with the standard texts on failure).
int64_t StrToInt(const std::string& s);
int64_t StrToIntDef(const std::string& s, int64_t def);
bool TryStrToInt(const std::string& s, int64_t& out);
double StrToFloat(const std::string& s, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(const std::string& s, double def, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const std::string& s, double& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(const std::string& s, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateDef(const std::string& s, TDateTime def, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const std::string& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const std::string& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(const std::string& s, const TFormatSettings& fs = FormatSettings());

// Text (UTF-8; upper and lower case of ASCII letters only, as the system's routines do).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive

}  // namespace forms
