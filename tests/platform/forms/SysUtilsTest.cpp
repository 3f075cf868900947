#include "forms/core/SysUtils.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

struct FloatCase {
  const char* mask;
  double value;
  const char* expected;
};

TEST(FormatFloat, MasksOfTheSystemWithCommaDecimalSeparator) {
  const FloatCase cases[] = {
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0.00", 2.675, "2,68"},
      {"#,##0.00", 999.995, "1.000,00"},
      {"#,##0.00", 12, "12,00"},
      {",0.000", 1234.5, "1.234,500"},
      {",0.000", 0.0004, "0,000"},
      {",0.000", 12.3456, "12,346"},
      {"0.00##", 1.5, "1,50"},
      {"0.00##", 1.23456, "1,2346"},
      {"0.00##", 1.234, "1,234"},
      {"00", 7, "07"},
      {"00", 123, "123"},
      {"00", 6.5, "07"},
      {"00000000", 4521, "00004521"},
      {"###,##0.000", 1234567.5, "1.234.567,500"},
      {"###,##0.000", 0.25, "0,250"},
      {"#,0.000;-#,0.000 -", 1234.5, "1.234,500"},
      {"#,0.000;-#,0.000 -", -1234.5, "-1.234,500 -"},
      {"#,0.000;-#,0.000 -", -0.0001, "0,000"},
      {"0,;-0,", 1234567, "1.234.567"},
      {"0,;-0,", -1234.4, "-1.234"},
      {"0,;-0,", 0, "0"},
      {"0.00", -0.001, "0,00"},
      {"#.##", 0.5, ",5"},
      {"0.##", 1, "1"},
      {"0.00;(0.00);'zero'", -3, "(3,00)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"'R$ '#,##0.00", 1500, "R$ 1.500,00"},
      {"000-000", 12345, "012-345"},
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E+00", 0.000999, "9,99E-04"},
      {"0", 1e17, "100000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

TEST(FormatFloat, FollowsTheSettingsSeparators) {
  TFormatSettings us;
  us.DecimalSeparator = '.';
  us.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
  EXPECT_EQ(FloatToStr(1.5, us), "1.5");
}

TEST(FloatToStr, GeneralFormat) {
  EXPECT_EQ(FloatToStr(0), "0");
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(FloatToStr(-12.25), "-12,25");
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_EQ(FloatToStr(0.001), "0,001");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
}

TEST(DayNumbers, EncodeDecodeAndTheEpoch) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  int y, m, d;
  DecodeDate(45351.75, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  int h, n, s, ms;
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  TDateTime out = 0;
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
  // Time that rounds to midnight carries into the next day.
  EXPECT_EQ(DateOf(EncodeDate(2024, 1, 1) + 0.9999999999), EncodeDate(2024, 1, 2));
}

TEST(FormatDateTime, Patterns) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  struct {
    const char* fmt;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"hh:nn", "14:07"},
      {"hh:mm", "14:07"},
      {"dd", "05"},
      {"d/m/yy", "5/3/24"},
      {"yy", "24"},
      {"yyyy", "2024"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"DD/MM/YYYY HH:NN:SS", "05/03/2024 14:07:09"},
      {"yyyymmdd", "20240305"},
      {"ddmmyyhhnn", "0503241407"},
      {"mmmm", "março"},
      {"ddd", "ter"},
      {"dddd", "terça-feira"},
      {"h:nn am/pm", "2:07 pm"},
      {"'Hoje' dd", "Hoje 05"},
      {"c", "05/03/2024 14:07:09"},
      {"ddddd", "05/03/2024"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, dt), c.expected) << c.fmt;
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(DateToStr(dt), "05/03/2024");
  EXPECT_EQ(TimeToStr(dt), "14:07:09");
  TFormatSettings fs;
  fs.DateSeparator = '-';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", dt, fs), "05-03-2024");
}

TEST(StrToFloat, UsesTheProcessSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(" -12,25 "), -12.25);
  EXPECT_DOUBLE_EQ(StrToFloat("3"), 3);
  EXPECT_DOUBLE_EQ(StrToFloat("1,5E3"), 1500);
  EXPECT_DOUBLE_EQ(StrToFloat(",5"), 0.5);
  for (const char* bad : {"1.5", "", "abc", "1.234,5", "1,5x", "-", ","}) {
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  }
  try {
    StrToFloat("1.5");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1.5' is not a valid floating point value");
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);
  FormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_THROW(StrToFloat("1,5"), EConvertError);
  FormatSettings().DecimalSeparator = ',';
}

TEST(StrToInt, AcceptedForms) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt(" -7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt("-9223372036854775808"), INT64_MIN);
  for (const char* bad : {"", "12 ", "1,5", "x", "9223372036854775808", "+"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(StrToIntDef("abc", -1), -1);
  try {
    StrToInt("abc");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

TEST(StrToDate, ShortDateFormatOrderAndTwoDigitYears) {
  SetClock([] { return EncodeDate(2024, 6, 1) + 0.5; });
  EXPECT_EQ(StrToDate("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("5/3/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("05/03/24"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("05/03/80"), EncodeDate(1980, 3, 5));
  EXPECT_EQ(StrToDate("05/03"), EncodeDate(2024, 3, 5));
  for (const char* bad : {"31/02/2024", "", "05-03-2024", "05/03/2024x", "  /  /    "})
    EXPECT_THROW(StrToDate(bad), EConvertError) << bad;
  EXPECT_EQ(StrToDateDef("  /  /    ", -1), -1);
  EXPECT_EQ(StrToDateTime("05/03/2024 14:07"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToTime("14:07:09"), EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(StrToTime("2:07 PM"), EncodeTime(14, 7, 0, 0));
  EXPECT_THROW(StrToTime("25:00"), EConvertError);
  EXPECT_EQ(Date(), EncodeDate(2024, 6, 1));
  EXPECT_DOUBLE_EQ(Time(), 0.5);
  TFormatSettings iso;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  EXPECT_EQ(StrToDate("2024-03-05", iso), EncodeDate(2024, 3, 5));
  SetClock(nullptr);
  EXPECT_GT(Now(), EncodeDate(2024, 1, 1));
}

TEST(Text, TrimAndAsciiCase) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("ação abc"), "AçãO ABC");
  EXPECT_EQ(LowerCase("PORT.INI"), "port.ini");
  EXPECT_TRUE(SameText("Data_Base", "DATA_BASE"));
  EXPECT_FALSE(SameText("a", "ab"));
}

}  // namespace

#include "forms/core/StrUtils.h"

namespace {

TEST(StrUtils, RunTimeLibraryRoutines) {
  EXPECT_EQ(Pos("B", "ABCB"), 2);
  EXPECT_EQ(Pos("Z", "ABC"), 0);
  EXPECT_EQ(Pos("", "ABC"), 0);
  EXPECT_EQ(Copy("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(Copy("ABCDE", 0, 2), "AB");
  EXPECT_EQ(Copy("ABCDE", 4, 99), "DE");
  EXPECT_EQ(Copy("ABCDE", 9, 1), "");
  EXPECT_EQ(LeftStr("ABC", 5), "ABC");
  EXPECT_EQ(RightStr("ABCDE", 2), "DE");
  EXPECT_EQ(StringOfChar('0', 3), "000");
  EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
  EXPECT_EQ(StringReplace("a*BDE*b*bde*", "*BDE*", "", rfReplaceAll), "ab*bde*");
  EXPECT_EQ(StringReplace("a*BDE*b*bde*", "*BDE*", "", rfReplaceAll | rfIgnoreCase), "ab");
  EXPECT_EQ(StringReplace("xx", "x", "y", 0), "yx");
  EXPECT_EQ(AnsiUpperCase("ação"), "AÇÃO");
  EXPECT_TRUE(AnsiSameText("Situação", "SITUAÇÃO"));
}

// ASCII texts are cased here, others by the Unicode module: both give the same rules.
TEST(StrUtils, CaseRulesOfAsciiAndOtherTexts) {
  EXPECT_EQ(AnsiUpperCase("abc-XYZ_09 z"), "ABC-XYZ_09 Z");
  EXPECT_EQ(AnsiLowerCase("ABC-xyz_09 Z"), "abc-xyz_09 z");
  EXPECT_EQ(AnsiUpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(AnsiUpperCase("straße"), "STRASSE");
  EXPECT_EQ(AnsiLowerCase("ÇÃO É"), "ção é");
  EXPECT_TRUE(AnsiSameText("Abc", "aBC"));
  EXPECT_FALSE(AnsiSameText("abc", "abd"));
  EXPECT_FALSE(AnsiSameText("abc", "abcd"));
  EXPECT_TRUE(AnsiSameText("k", "\u212A"));  // the Kelvin sign folds onto an ASCII letter
  EXPECT_FALSE(AnsiSameText("ação", "acao"));
  EXPECT_EQ(FirstCharCode(""), 0u);
  EXPECT_EQ(FirstCharCode("Ab"), 65u);
  EXPECT_EQ(FirstCharCode("éa"), 233u);
  EXPECT_EQ(FirstCharCode("😀"), 0xD83Du);
}

TEST(StrUtils, FormatLikeThePlatform) {
  EXPECT_EQ(Format("Erro #09 - (POSIÇÃO INVÁLIDA) Linha %d, Coluna %d", {3, 120}),
            "Erro #09 - (POSIÇÃO INVÁLIDA) Linha 3, Coluna 120");
  EXPECT_EQ(Format("%s=%5.2f|%-4d|%.3d|%x|%n|%%", {std::string("P"), 3.14159, 7, 5, 255, 1234567.891}),
            "P= 3,14|7   |005|FF|1.234.567,89|%");
  EXPECT_EQ(Format("%.1s", {"abc"}), "a");
  EXPECT_THROW(Format("%d", {}), EConvertError);
  EXPECT_THROW(Format("%d", {"x"}), EConvertError);
  EXPECT_THROW(Format("%f", {1}), EConvertError);
}

}  // namespace
