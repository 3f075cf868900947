#include <gtest/gtest.h>

#include "peripherals/U_RotinaBalanca.h"

namespace {

struct Config {
  int16_t posEstab = 2;
  std::string estavel = " ";
  int16_t posPeso = 3;
  int16_t tamPeso = 6;
  int16_t decimais = 3;
  int16_t estabilizacao = 1;
  int16_t verificacoes = 0;
  bool prt1 = false;
  int16_t protocolo = 0;
  int16_t tamBuffer = 0;
  int16_t forma = 0;
  int16_t posIndicador = 0;
};

struct Step {
  std::string frame;
  double peso;
  bool estavel;
  bool processada;
};

struct ParseCase {
  const char* name;
  Config cfg;
  std::vector<Step> steps;
};

TBalanca Make(const Config& c) {
  TBalanca b;
  b.PosicaoCaracterEstabilizacao = c.posEstab;
  b.CaracterPesoEstavel = c.estavel;
  b.PosicaoInicioPeso = c.posPeso;
  b.TamanhoPeso = c.tamPeso;
  b.CasasDecimaisPeso = c.decimais;
  b.UtilizaEstabilizacaoBalanca = c.estabilizacao;
  b.QuantidadeVerificacoesPeso = c.verificacoes;
  b.UtilizaProtocoloPrt1 = c.prt1;
  b.ProtocoloCapturaPeso = c.protocolo;
  b.TamanhoBuffer = c.tamBuffer;
  b.FormaEnvioPeso = c.forma;
  b.PosicaoInicioIndicadorPesagem = c.posIndicador;
  return b;
}

Config Repetition(int16_t n) {
  Config c;
  c.estabilizacao = 0;
  c.verificacoes = n;
  return c;
}
Config Prt1() {
  Config c = Repetition(0);
  c.prt1 = true;
  return c;
}
Config Field(int16_t decimais) {
  Config c = Repetition(1);
  c.posPeso = 2;
  c.tamPeso = 6;
  c.decimais = decimais;
  return c;
}
Config Buffer(int16_t n) {
  Config c;
  c.tamBuffer = n;
  return c;
}
Config Weighings() {
  Config c;
  c.forma = 1;
  c.posIndicador = 1;
  c.tamPeso = 6;
  return c;
}
Config Bracketed() {
  Config c;
  c.protocolo = 2;
  return c;
}

const std::string STX = "\x02";

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Frames) {
  TBalanca b = Make(GetParam().cfg);
  int i = 0;
  for (const Step& s : GetParam().steps) {
    b.processarString(db::Variant(s.frame));
    SCOPED_TRACE("frame " + std::to_string(i++));
    EXPECT_DOUBLE_EQ(b.Peso(), s.peso);
    EXPECT_EQ(b.PesoEstavel(), s.estavel);
    EXPECT_EQ(b.StringProcessada, s.processada);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Balanca, ParseTest,
    ::testing::Values(
        // Stability by repetition: stable on the reading that repeats the weight the 3rd time.
        ParseCase{"RepeatedReadings",
                  Repetition(3),
                  {{STX + " 010000\r\n", 10, false, true},
                   {STX + " 010000\r\n", 10, false, true},
                   {STX + " 010000\r\n", 10, false, true},
                   {STX + " 010000\r\n", 10, true, true},
                   {STX + " 010500\r\n", 10.5, false, true}}},
        ParseCase{"ZeroVerificationsNeverStable",
                  Repetition(0),
                  {{STX + " 010000\r\n", 10, false, true}, {STX + " 010000\r\n", 10, false, true}}},
        ParseCase{"Prt1AlwaysStable", Prt1(), {{STX + "M010000\r\n", 10, true, true}}},
        ParseCase{"StabilityCharacter",
                  Config{},
                  {{STX + " 001234\r\n", 1.234, true, true}, {STX + "M001500\r\n", 1.5, false, true}}},
        ParseCase{"CarriageReturnFirstDoesNotShiftPositions",
                  Config{},
                  {{"\r" + STX + " 002000\n", 2, true, true}}},
        // Weight fields: blank and digits, one comma, a minus sign, a letter.
        ParseCase{"BlankAndDigits", Field(2), {{"X 01234", 12.34, false, true}}},
        ParseCase{"CommaWithoutDecimals", Field(0), {{"X12,34 ", 1234, false, true}}},
        // An unreadable field is no reading: weight and stability stay, nothing is processed,
        // and the repetitions count again from the next readable frame.
        ParseCase{"NegativeIsNoReading",
                  Field(0),
                  {{"X000005", 5, false, true},
                   {"X -1234", 5, false, false},
                   {"X000005", 5, false, true},
                   {"X000005", 5, true, true}}},
        // Positions count characters: a two-byte character before the field is one position;
        // the stability character may be one too, and a frame without it is then unstable.
        ParseCase{"CharacterOfTwoBytesIsOnePosition",
                  Field(0),
                  {{"\xC3\xA9"
                    "000007",
                    7, false, true}}},
        ParseCase{"StabilityCharacterOfTwoBytes",
                  [] {
                    Config c;
                    c.estavel = "\xC3\xA9";
                    return c;
                  }(),
                  {{STX + "\xC3\xA9" + "001234\r\n", 1.234, true, true},
                   {STX + " 001500\r\n", 1.5, false, true},
                   {STX + "\xC3\xA9" + "001500\r\n", 1.5, true, true}}},
        ParseCase{"LetterIsNoReading", Field(0), {{"X000007", 7, false, true}, {"X12a4  ", 7, false, false}}},
        ParseCase{"ShortFieldIsNoReading", Field(0), {{"X000007", 7, false, true}, {"X", 7, false, false}}},
        ParseCase{
            "TwoPointsAreNoReading", Field(0), {{"X000007", 7, false, true}, {"X1.2.3.", 7, false, false}}},
        ParseCase{"CorruptFrameAfterAStableWeight",
                  Config{},
                  {{STX + " 012500\r\n", 12.5, true, true},
                   {STX + " x07000\r\n", 12.5, true, false},
                   {STX + " 007000\r\n", 7, true, true}}},
        ParseCase{"StableRepetitionsStartAgainAfterACorruptFrame",
                  Field(0),
                  {{"X000009", 9, false, true},
                   {"X000009", 9, true, true},
                   {"Xx00009", 9, true, false},
                   {"X000009", 9, false, true},
                   {"X000009", 9, true, true}}},
        // Length rule.
        ParseCase{"ShorterThanBufferRefused",
                  Buffer(20),
                  {{STX + " 003000" + std::string(13, '-'), 3, true, true},
                   {STX + " 004000" + std::string(11, '-'), 3, true, false}}},
        ParseCase{"LongerThanBufferCut", Buffer(8), {{STX + " 003000" + "XXXXXXXXXXXXXX", 3, true, true}}},
        // Weighing numbers: a new number restarts at 0; the same number is parsed.
        ParseCase{
            "WeighingNumber",
            Weighings(),
            {{"12 001250", 0, true, true}, {"12 001250", 1.25, true, true}, {"13 001250", 0, true, true}}},
        // Bracketed weight: a reading stands on its third equal frame.
        ParseCase{"BracketedStandsOnThird",
                  Bracketed(),
                  {{"[012.50]\r\n", 0, true, false},
                   {"[012.50]\r\n", 0, true, false},
                   {"[012.50]\r\n", 12.5, true, true}}},
        ParseCase{"BracketedUnstable",
                  Bracketed(),
                  {{"[U012.50]", 0, false, false},
                   {"[U012.50]", 0, false, false},
                   {"[U012.50]", 12.5, false, true}}},
        ParseCase{
            "BracketedNegativeIsStable",
            Bracketed(),
            {{"[-001.00]", 0, true, false}, {"[-001.00]", 0, true, false}, {"[-001.00]", -1, true, true}}},
        // Longer than a usual frame (blanks before the number make it unstable).
        ParseCase{"BracketedLongFrame",
                  Bracketed(),
                  {{"[" + std::string(70, ' ') + "012.50]", 0, false, false},
                   {"[" + std::string(70, ' ') + "012.50]", 0, false, false},
                   {"[" + std::string(70, ' ') + "012.50]", 12.5, false, true}}},
        ParseCase{"BracketedDoubleBracketRefused", Bracketed(), {{"[[012.50]", 0, false, false}}},
        ParseCase{"BracketedTwoPointsRefused", Bracketed(), {{"[01.2.50]", 0, false, false}}},
        ParseCase{"BracketedLateURefused", Bracketed(), {{"[0U12.50]", 0, false, false}}},
        ParseCase{"BracketedWithoutANumberIsNoReading",
                  Bracketed(),
                  {{"[]", 0, false, false},
                   {"[abc]", 0, false, false},
                   {"[-]", 0, false, false},
                   {"[]", 0, false, false},
                   {"[-]", 0, false, false}}},
        ParseCase{"BracketedConfirmationStartsAgainAfterAnUnreadableFrame",
                  Bracketed(),
                  {{"[012.50]", 0, true, false},
                   {"[012.50]", 0, true, false},
                   {"[012.50]", 12.5, true, true},
                   {"[-]", 12.5, true, false},
                   {"[012.50]", 12.5, true, false},
                   {"[012.50]", 12.5, true, false},
                   {"[012.50]", 12.5, true, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Balanca, RefusedFrameKeepsPreviousWeightAndStability) {
  Config c = Buffer(9);
  TBalanca b = Make(c);
  b.processarString(STX + " 004000\r\n");
  ASSERT_TRUE(b.PesoEstavel());
  b.processarString(std::string("\x02M0"));
  EXPECT_DOUBLE_EQ(b.Peso(), 4);
  EXPECT_TRUE(b.PesoEstavel());
  EXPECT_FALSE(b.StringProcessada);
}

TEST(Balanca, BracketedPointWithPointSeparator) {
  forms::TFormatSettings saved = forms::FormatSettings();
  forms::FormatSettings().DecimalSeparator = '.';
  TBalanca b = Make(Bracketed());
  for (int i = 0; i < 3; ++i) b.processarString(std::string("[007.25]"));
  forms::FormatSettings() = saved;
  EXPECT_DOUBLE_EQ(b.Peso(), 7.25);
  EXPECT_TRUE(b.StringProcessada);
}

TEST(Balanca, StreamAssemblesFramesAfterTheStartCharacter) {
  TBalanca b;
  b.CaracterInicioString = 2;
  const std::string body(25, '7');
  EXPECT_EQ(b.geraStringLeitura("xx"), "");
  EXPECT_EQ(b.geraStringLeitura(STX + body.substr(0, 10)), "");
  EXPECT_EQ(b.geraStringLeitura(body.substr(10) + "zz"), body) << "split across reads";
  // Start character last: what came before it is dropped, the frame completes later.
  EXPECT_EQ(b.geraStringLeitura(std::string(30, 'q') + STX), "");
  EXPECT_EQ(b.geraStringLeitura(std::string(25, 'k')), std::string(25, 'k'));
  // No start character at all: nothing.
  EXPECT_EQ(b.geraStringLeitura(std::string(40, 'n')), "");

  TBalanca t;
  t.CaracterInicioString = '#';
  t.TamanhoBuffer = 5;
  EXPECT_EQ(t.geraStringLeitura("ab#12345#678"), "12345");
  EXPECT_EQ(t.geraStringLeitura("90"), "67890");
}

// Frames shorter than the buffer (25 characters unset): each ends where the next start character
// comes, all of one read are given one after the other, and a frame cut short is read on its own.
TEST(Balanca, StreamGivesEveryFrameShorterThanTheBufferAndACutFrameOnItsOwn) {
  TBalanca b;
  b.CaracterInicioString = 2;
  const std::string zero = STX + std::string(" 000000\r\n");
  EXPECT_EQ(b.geraStringLeitura(zero), "") << "whole once the next frame starts";
  EXPECT_EQ(b.geraStringLeitura(zero + STX + " 000" + zero + zero), " 000000\r\n");
  EXPECT_EQ(b.geraStringLeitura(""), " 000000\r\n");
  EXPECT_EQ(b.geraStringLeitura(""), " 000") << "the cut frame, not glued to the next";
  EXPECT_EQ(b.geraStringLeitura(""), " 000000\r\n");
  EXPECT_EQ(b.geraStringLeitura(""), "") << "the last frame waits for its end";
  // Two start characters in a row hold no frame.
  EXPECT_EQ(b.geraStringLeitura(STX + STX + " 008800\r\n" + STX), " 000000\r\n");
  EXPECT_EQ(b.geraStringLeitura(""), " 008800\r\n");
  EXPECT_EQ(b.geraStringLeitura(""), "");
}

TEST(Balanca, StreamBufferKeepsItsLast200Characters) {
  TBalanca b;
  b.CaracterInicioString = 2;
  EXPECT_EQ(b.geraStringLeitura("A" + std::string(99, 'x') + "B" + std::string(199, 'y')), "");
  b.CaracterInicioString = 'A';
  EXPECT_EQ(b.geraStringLeitura(""), "") << "the A was cut off with the first 100 characters";
  b.CaracterInicioString = 'B';
  EXPECT_EQ(b.geraStringLeitura(""), std::string(25, 'y'));
}

}  // namespace
