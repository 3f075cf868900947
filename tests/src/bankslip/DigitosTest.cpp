// Check digits, the due-date factor, money and the shared text routines, against values worked
// by hand from the rules.
#include <gtest/gtest.h>

#include <limits>

#include "bankslip/cbCobranca.h"

namespace {

struct DigitCase {
  const char* digits;
  const char* expected;
};

TEST(DigitosTest, Modulo10) {
  // "01230067896": from the right 6*2=12 (1+2), 9, 8*2=16 (1+6), 7, 6*2=12, 0, 0, 3*2, 2, 1*2, 0.
  const DigitCase cases[] = {
      {"", "0"},
      {"0", "0"},
      {"5", "9"},  // 5*2=10 -> 1+0=1 -> 9
      {"01230067896", "3"},
      {"341911012", "1"},
      {"9", "1"},  // 9*2=18 -> 9 -> 1
  };
  for (const auto& c : cases) EXPECT_EQ(DigitoModulo10(c.digits), c.expected) << c.digits;
}

TEST(DigitosTest, Modulo11) {
  // "261533": 3*2 + 3*3 + 5*4 + 1*5 + 6*6 + 2*7 = 90; 90 mod 11 = 2; 11 - 2 = 9.
  EXPECT_EQ(DigitoModulo11("261533", 9, false), "9");
  EXPECT_EQ(DigitoModulo11("261533", 9, true), "2");
  // Weights restart at 2 after the maximum: "1111111111" with max 9: 2+3+...+9+2+3 = 49; 49 mod
  // 11 = 5; 11 - 5 = 6.
  EXPECT_EQ(DigitoModulo11("1111111111", 9, false), "6");
  // Max 7: 2+3+4+5+6+7+2+3+4+5 = 41; 41 mod 11 = 8; digit 3.
  EXPECT_EQ(DigitoModulo11("1111111111", 7, false), "3");
  // Remainders 0 and 1 both give 0: "0" (r 0), "5" (10 mod 11 = 10 -> 1), "6" (12 mod 11 = 1).
  EXPECT_EQ(DigitoModulo11("0", 9, false), "0");
  EXPECT_EQ(DigitoModulo11("6", 9, false), "0");
  EXPECT_EQ(DigitoModulo11("5", 9, false), "1");
  EXPECT_EQ(DigitoModulo11("5", 9, true), "10");
  EXPECT_EQ(DigitoModulo11Base9("261533"), "9");
  EXPECT_THROW(DigitoModulo11("12a4", 9, false), forms::EConvertError);
  EXPECT_THROW(DigitoModulo10("1 2"), forms::EConvertError);
}

TEST(DigitosTest, Modulo11Alternativo) {
  EXPECT_EQ(DigitoModulo11Alternativo("0", 9, false), "1");
  EXPECT_EQ(DigitoModulo11Alternativo("6", 9, false), "0");
  EXPECT_EQ(DigitoModulo11Alternativo("5", 9, false), "1");
  EXPECT_EQ(DigitoModulo11Alternativo("1", 9, false), "9");
  EXPECT_EQ(DigitoModulo11Alternativo("5", 9, true), "10");
  EXPECT_EQ(DigitoModulo11Alternativo("", 9, false), "1");
  EXPECT_EQ(DigitoModulo11Alternativo("261533", 9, false), "9");
}

TEST(DigitosTest, Pesos1973) {
  EXPECT_EQ(DigitoPesos1973("1"), "0");
  EXPECT_EQ(DigitoPesos1973("11"), "1");
  EXPECT_EQ(DigitoPesos1973("111"), "0");
  EXPECT_EQ(DigitoPesos1973(""), "0");
  // 21 digits "9": 9 * (0+1+9+7+3+1+9+7+3+...): weights sum 0 + 5*(1+9+7+3) = 100; 900 mod 10.
  EXPECT_EQ(DigitoPesos1973(std::string(21, '9')), "0");
  // "012345678901234567890" against 0,1,9,7,3,1,9,7,3,...: 0+1+18+21+12+5+54+49+24+9+0+7+6
  // +3+36+35+18+7+72+63+0 = 440 -> 0; "000000000000000000002" -> 2 * 3 = 6.
  EXPECT_EQ(DigitoPesos1973("012345678901234567890"), "0");
  EXPECT_EQ(DigitoPesos1973("000000000000000000002"), "6");
  // A text longer than the 21 weights is refused, never read past them.
  EXPECT_THROW(DigitoPesos1973(std::string(22, '1')), forms::Exception);
}

TEST(DigitosTest, FatorVencimento) {
  struct Case {
    int y, m, d;
    const char* factor;
  };
  const Case cases[] = {
      {1997, 10, 7, "0"},     {1997, 10, 8, "1"},     {2000, 7, 3, "1000"},
      {2025, 2, 21, "9999"},  {2025, 2, 22, "1000"},  {2025, 2, 23, "1001"},
      {2049, 10, 13, "9999"}, {2049, 10, 14, "1000"}, {2074, 5, 7, "9971"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ObterFatorVencimento(forms::EncodeDate(c.y, c.m, c.d)), c.factor)
        << c.y << "-" << c.m << "-" << c.d;
  // No due date: factor 0 ("0000" in the code); the time of day does not count.
  EXPECT_EQ(ObterFatorVencimento(0), "0");
  EXPECT_EQ(ObterFatorVencimento(forms::EncodeDate(2025, 2, 21) + 0.99), "9999");
  // A due date before the base has no factor: refused, never coded as a slip without due date.
  for (const auto d : {forms::EncodeDate(1997, 10, 6), forms::EncodeDate(1925, 3, 10), 0.5, -1.0})
    EXPECT_THROW(ObterFatorVencimento(d), forms::Exception) << d;
  EXPECT_THROW(ObterFatorVencimento(1e300), forms::Exception);
  EXPECT_THROW(ObterFatorVencimento(std::numeric_limits<double>::quiet_NaN()), forms::Exception);
}

TEST(DigitosTest, Currency) {
  EXPECT_EQ(Currency::Parse("1234.56").Cents(), 123456);
  EXPECT_EQ(Currency::Parse("0.005").Cents(), 1);  // half rounds up
  EXPECT_EQ(Currency::Parse("0.0049").Cents(), 0);
  EXPECT_EQ(Currency::Parse("-0.005").Cents(), -1);
  EXPECT_EQ(Currency::Parse("7").Raw(), 70000);
  EXPECT_EQ(Currency::Parse(".5").Raw(), 5000);
  EXPECT_EQ(Currency::Parse("99999999.99").ToString(2), "99999999.99");
  EXPECT_EQ(Currency::Parse("10.125").ToString(2), "10.13");
  for (const char* bad : {"", "1,5", "1.23456", "abc", "1.2.3", "-", "1e5"})
    EXPECT_THROW(Currency::Parse(bad), forms::EConvertError) << bad;
  EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
}

TEST(DigitosTest, AjustarTexto) {
  struct Case {
    const char* text;
    int width;
    bool left;
    char fill;
    const char* expected;
  };
  const Case cases[] = {
      {"São Paulo", 5, true, ' ', "SAO P"},
      {"7", 4, false, '0', "0007"},
      {"12345", 4, false, '0', "2345"},
      {"ab", 4, true, '*', "AB  "},          // a fill that is no digit or letter becomes a blank
      {"ab", 4, true, 'x', "ABXX"},          // the fill is upper-cased with the rest
      {"  ação\t", 6, true, ' ', "ACAO  "},  // trimmed of blanks and control characters
      {"a?b€c", 5, true, ' ', "A B C"},      // "?" and characters outside ASCII become blanks
      {"ÀÉÎÕÜÇÑ", 7, true, ' ', "AEIOUCN"},
      {"", 3, false, '0', "000"},
      {"abc", 0, true, ' ', ""},
      // Letters typed with combining marks are the accented letters.
      {"Jose\u0301 Conceic\u0327a\u0303o", 16, true, ' ', "JOSE CONCEICAO  "},
  };
  for (const auto& c : cases) EXPECT_EQ(AjustarTexto(c.text, c.width, c.left, c.fill), c.expected) << c.text;
}

TEST(DigitosTest, AplicarMascara) {
  EXPECT_EQ(AplicarMascara("!###\\.###\\.###\\-##;0; ", "12345678909"), "123.456.789-09");
  EXPECT_EQ(AplicarMascara("!###\\.###\\.###\\-##;0; ", ""), "   .   .   -  ");
  EXPECT_EQ(AplicarMascara("!###\\.###\\.###\\-##;0; ", "123"), "   .   .  1-23");
  EXPECT_EQ(AplicarMascara("!##\\.###\\.###\\/####\\-##;0; ", "11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(AplicarMascara("#####\\-##;0; ", "01310100"), "01310-100");
  EXPECT_EQ(AplicarMascara("#####\\-##;0; ", "013"), "013  -  ");
  EXPECT_EQ(AplicarMascara("#####\\-##;0;_", "013"), "013__-__");
  // Characters beyond the places stay: at the end, or at the front with "!".
  EXPECT_EQ(AplicarMascara("#####\\-##;0; ", "0131010099"), "01310-10099");
  EXPECT_EQ(AplicarMascara("!##\\-#;0; ", "123456"), "12345-6");
}

TEST(DigitosTest, RemoverZerosEsquerda) {
  EXPECT_EQ(RemoverZerosEsquerda("000123"), "123");
  EXPECT_EQ(RemoverZerosEsquerda("0"), "");
  EXPECT_EQ(RemoverZerosEsquerda("00-5"), "-5");
  EXPECT_EQ(RemoverZerosEsquerda("0a0"), "");
  EXPECT_EQ(RemoverZerosEsquerda("1020"), "1020");
}

}  // namespace
