#include "peripherals/Rotinas.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Pair = std::pair<const char*, const char*>;

TEST(Rotinas, DigitsAndTrims) {
  EXPECT_EQ(SomenteNumeros("-1.234,5 kg"), "12345");
  EXPECT_EQ(SomenteNumeros(""), "");
  EXPECT_EQ(SomenteNumeros("Ação 1²"), "1");
  const Pair left[] = {{"   ab", "ab"}, {"   ", ""}, {"", ""}, {"\tab ", "\tab "}, {" a b ", "a b "}};
  for (const auto& [in, out] : left) EXPECT_EQ(TrimEsquerda(in), out) << in;
  const Pair right[] = {{"ab   ", "ab"}, {"   ", ""}, {"ab\t", "ab\t"}, {" a b ", " a b"}};
  for (const auto& [in, out] : right) EXPECT_EQ(TrimDireita(in), out) << in;
  EXPECT_EQ(TrimTexto("  São Paulo  "), "São Paulo");
}

TEST(Rotinas, RightAlignmentCountsTheUntrimmedText) {
  struct Case {
    const char* text;
    int width;
    const char* result;
  } cases[] = {
      {"12", 6, "    12"},
      {" 12 ", 6, "  12"},        // blanks of the text count, then are trimmed
      {"1234567", 5, "1234567"},  // never cut
      {" 1234567 ", 5, "1234567"},
      {"São", 5, "  São"},  // characters, not bytes
      {"", 3, "   "},
      {"1.234,50", 9, " 1.234,50"},
  };
  for (const auto& c : cases) EXPECT_EQ(AlinhaDireita(c.text, c.width), c.result) << c.text << "/" << c.width;
}

TEST(Rotinas, Repetition) {
  EXPECT_EQ(RepeteCaractere(u'*', 4), "****");
  EXPECT_EQ(RepeteCaractere(u'-', 0), "");
  EXPECT_EQ(RepeteCaractere(u'-', -3), "");
  EXPECT_EQ(RepeteCaractere(u'ç', 2), "çç");
  EXPECT_EQ(RepeteTexto("ab", 3), "ababab");
  EXPECT_EQ(RepeteTexto("ab", 0), "");
  EXPECT_EQ(RepeteTexto("ab", -1), "");
}

TEST(Rotinas, MonthNamesAndDateDecoding) {
  const char* names[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(NomeMes(static_cast<uint8_t>(m)), names[m - 1]);
  EXPECT_EQ(NomeMes(0), "");
  EXPECT_EQ(NomeMes(13), "");
  const auto d = DecodificaDataHora(forms::EncodeDate(2024, 2, 29) + forms::EncodeTime(23, 59, 58, 123));
  EXPECT_EQ(d.Ano, 2024);
  EXPECT_EQ(d.Mes, 2);
  EXPECT_EQ(d.Dia, 29);
  EXPECT_EQ(d.Hora, 23);
  EXPECT_EQ(d.Minuto, 59);
  EXPECT_EQ(d.Segundo, 58);
  EXPECT_EQ(d.Milissegundo, 123);
  const auto epoch = DecodificaDataHora(0);
  EXPECT_EQ(epoch.Ano, 1899);
  EXPECT_EQ(epoch.Mes, 12);
  EXPECT_EQ(epoch.Dia, 30);
}

TEST(Rotinas, CharacterReplacement) {
  EXPECT_EQ(TrocaCaractere("C0012", u'C', u' '), " 0012");
  EXPECT_EQ(TrocaCaractere("a\r\nb", u'\r', u' '), "a \nb");
  EXPECT_EQ(TrocaCaractere("Ação", u'ç', u'c'), "Acão");
}

TEST(Rotinas, Justification) {
  struct Case {
    const char* text;
    int width;
    const char* result;
  } cases[] = {
      {"A B C", 9, "A  B    C"},  // the gaps take one each, the rest goes before the last word
      {"A B C", 7, "A  B  C"},   {"A B C", 5, "A B C"},
      {"A B C", 4, "A B "},      {"ABCDE", 9, "ABCDE"},  // no blank: kept short
      {"AB CD", 8, "AB    CD"},  {"A  B", 6, "A    B"},
      {" A", 4, "   A"},         {"Ação ok", 9, "Ação   ok"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JustificaTexto(c.text, c.width), c.result) << c.text << "/" << c.width;
}

TEST(Rotinas, RoundingTiesToEven) {
  struct Case {
    double value;
    int decimals;
    double result;
  } cases[] = {
      {2.5, 0, 2},   {3.5, 0, 4},         {0.125, 2, 0.12},       {0.375, 2, 0.38},
      {-2.5, 0, -2}, {1.23456, 3, 1.235}, {1234.5678, 1, 1234.6}, {7, 10, 7},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ArredondaDecimais(c.value, static_cast<uint8_t>(c.decimals)), c.result)
        << c.value << "/" << c.decimals;
}

}  // namespace
