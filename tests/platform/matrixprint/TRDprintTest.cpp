#include "matrixprint/TRDprint.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../printers/Listener.h"
#include "printers/Printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mp::TRDprint;

// A job set up as the certificate window's first component, with its messages recorded.
struct Job : ::testing::Test {
  TRDprint job{"RDprint1"};
  std::vector<std::string> errors;
  void SetUp() override {
    job.TamanhoQteLinhas = 44;
    job.TamanhoQteColunas = 136;
    job.FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
    job.OnError = [this](TRDprint&, const std::string& m) { errors.push_back(m); };
  }
};

struct PositionCase {
  int line, column;
  bool accepted;
  const char* message;
};

TEST_F(Job, PositionsAreCheckedAgainstTheBoundsAndTheColumnCount) {
  const PositionCase cases[] = {
      {1, 1, true, ""},
      {1, 136, true, ""},
      {1, 137, false, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1, Coluna 137"},
      {999, 1, true, ""},
      {50, 1, true, ""},  // beyond TamanhoQteLinhas: not checked
      {1000, 1, false, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1000, Coluna 1"},
      {0, 5, false, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha 0, Coluna 5"},
      {3, 0, false, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha 3, Coluna 0"},
      {-2, 1000, false, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha -2, Coluna 1000"},
  };
  job.Open();
  for (const auto& c : cases) {
    errors.clear();
    const size_t before = job.Pages().front().items.size();
    EXPECT_EQ(job.EscreveTextoFormatado(c.line, c.column, "X", 64), c.accepted) << c.line << "," << c.column;
    const size_t after = job.Pages().front().items.size();
    EXPECT_EQ(after - before, c.accepted ? 1u : 0u);
    if (c.accepted)
      EXPECT_TRUE(errors.empty());
    else
      EXPECT_EQ(errors, std::vector<std::string>{c.message});
  }
}

TEST_F(Job, PositionErrorsShowNoDialogWithoutAnErrorEvent) {
  std::vector<std::string> dialogs;
  TRDprint::SetErrorDialog([&](const std::string& m) { dialogs.push_back(m); });
  job.OnError = nullptr;
  job.Open();
  EXPECT_FALSE(job.EscreveTexto(1, 137, "X"));
  EXPECT_TRUE(dialogs.empty());
  TRDprint::SetErrorDialog(nullptr);
}

struct FlagCase {
  uint16_t passed;
  uint16_t defaultStyle;
  uint16_t recorded;
};

TEST_F(Job, FontFlagsGetTheDefaultSetOnlyWithoutASizeBit) {
  const FlagCase cases[] = {
      {64, 0, 64},
      {16, 0, 16},
      {8, 0, 8 | 64},          // style only: default size added
      {0, 0, 64},              // empty: the default set
      {0, 1 | 4, 1 | 4 | 64},  // the default style comes with it
      {8, 1, 8 | 1 | 64},
      {16 | 2, 1, 16 | 2},  // a size bit given: style stays as passed
      {128, 0, 128},
  };
  for (const auto& c : cases) {
    job.FonteEstiloPadrao = c.defaultStyle;
    job.Open();
    ASSERT_TRUE(job.EscreveTextoFormatado(2, 3, "T", c.passed));
    EXPECT_EQ(job.Pages().front().items.at(0).flags, c.recorded) << c.passed << "/" << c.defaultStyle;
  }
  job.FonteEstiloPadrao = 1;
  job.Open();
  job.EscreveTexto(1, 1, "T");  // an empty set: the default set
  EXPECT_EQ(job.Pages().front().items.at(0).flags, 64 | 1);
}

TEST_F(Job, NoColourTakesTheFontColour) {
  job.FonteCor = 0x0000FF;
  job.Open();
  job.EscreveTextoFormatado(1, 1, "a", 64, mp::clNone);
  job.EscreveTextoFormatado(1, 5, "b", 64, 0x00FF00);
  EXPECT_EQ(mp::clNone, 536870911u);
  EXPECT_EQ(job.Pages()[0].items[0].colour, 0x0000FFu);
  EXPECT_EQ(job.Pages()[0].items[1].colour, 0x00FF00u);
}

TEST_F(Job, EmptyTextIsAcceptedAndPlacesNothing) {
  job.Open();
  EXPECT_TRUE(job.EscreveTextoFormatado(1, 1, "", 64));
  EXPECT_TRUE(job.Pages()[0].items.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(Job, AJobThatIsNotOpenRefusesTextsAndPages) {
  EXPECT_FALSE(job.EscreveTextoFormatado(1, 1, "A", 64));
  EXPECT_EQ(job.SaltaPagina(), -1);
  EXPECT_EQ(errors, (std::vector<std::string>{"Erro #06 - (IMP/IMPF) Relatório não foi aberto...",
                                              "Erro #04 - (NOVA PÁGINA) Relatório não foi aberto..."}));
  // A position outside the job is reported before the open state.
  errors.clear();
  EXPECT_FALSE(job.EscreveTexto(1, 137, "A"));
  EXPECT_EQ(errors, std::vector<std::string>{"Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1, Coluna 137"});

  // Without an error event the messages go to the error dialog.
  std::vector<std::string> dialogs;
  TRDprint::SetErrorDialog([&](const std::string& m) { dialogs.push_back(m); });
  job.OnError = nullptr;
  job.EscreveTexto(1, 1, "A");
  job.SaltaPagina();
  TRDprint::SetErrorDialog(nullptr);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Erro #06 - (IMP/IMPF) Relatório não foi aberto...",
                                               "Erro #04 - (NOVA PÁGINA) Relatório não foi aberto..."}));
}

TEST_F(Job, NewPageRunsTheEventsAroundTheNumber) {
  std::vector<std::string> events;
  job.OnBeforeNewPage = [&](TRDprint& j, int page) {
    events.push_back("before " + std::to_string(page) + " at " + std::to_string(j.PageNumber()));
  };
  job.OnNewPage = [&](TRDprint& j, int page) {
    events.push_back("after " + std::to_string(page) + " at " + std::to_string(j.PageNumber()));
    j.EscreveTexto(1, 1, "HEADER " + std::to_string(page));  // lands on the new page
  };
  job.Open();
  EXPECT_EQ(job.PageNumber(), 1);
  job.EscreveTexto(5, 1, "one");
  EXPECT_EQ(job.SaltaPagina(), 2);
  EXPECT_EQ(job.SaltaPagina(), 3);
  job.EscreveTexto(5, 1, "three");
  EXPECT_EQ(events,
            (std::vector<std::string>{"before 1 at 1", "after 2 at 2", "before 2 at 2", "after 3 at 3"}));
  job.Close();
  EXPECT_FALSE(job.IsOpen());
  const auto pages = job.Pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(job.DumpItems(),
            "1;5;1;64;one\n"
            "2;1;1;64;HEADER 2\n"
            "3;1;1;64;HEADER 3\n"
            "3;5;1;64;three\n");
  // Opening again starts a fresh job.
  job.Open();
  EXPECT_EQ(job.Pages().size(), 1u);
  EXPECT_EQ(job.PageNumber(), 1);
}

TEST_F(Job, TheTextGridShowsOverlapsOverrunsAndLinesBeyondTheForm) {
  job.TamanhoQteLinhas = 4;
  job.TamanhoQteColunas = 10;
  job.Open();
  job.EscreveTexto(1, 3, "ABCDEF");
  job.EscreveTexto(1, 5, "xy");     // overwrites C and D
  job.EscreveTexto(1, 1, "OB   ");  // its blanks leave "ABx" in place
  job.EscreveTexto(4, 1, "OBS : ");
  job.EscreveTexto(4, 1, "      MANTER");  // a later text's leading blanks keep the label
  job.EscreveTexto(2, 8, "OVERRUN");       // starts in the form, runs past column 10
  job.EscreveTexto(3, 1, "a\r\nb\tc");     // line breaks dropped, the tab a blank
  job.EscreveTexto(6, 2, "Ação");          // line 6 on a 4-line form
  job.SaltaPagina();
  job.EscreveTexto(1, 1, "p2");
  job.Close();
  EXPECT_EQ(job.DumpText(),
            "--- page 1 ---\n"
            "OBABxyEF\n"
            "       OVERRUN\n"
            "ab c\n"
            "OBS : MANTER\n"
            "\n"
            " Ação\n"
            "--- page 2 ---\n"
            "p2\n"
            "\n"
            "\n"
            "\n");
  EXPECT_EQ(job.Pages()[0].items[6].text, "a\r\nb\tc");  // the record keeps what was placed
}

TEST_F(Job, PagesKeepTheSettingsTheyEndedWith) {
  job.Open();
  job.TamanhoQteColunas = 155;  // a routine writes its layout before its first text
  job.TamanhoQteLinhas = 57;
  job.TamanhoQteLPP = static_cast<mp::TLinhasPorPolegada>(1);
  job.FonteTamanhoPadrao = static_cast<mp::TFonteTamanho>(4);
  EXPECT_TRUE(job.EscreveTextoFormatado(1, 150, "X", 8));
  EXPECT_EQ(job.Pages()[0].items[0].flags, 8 | 128);
  job.Close();
  job.TamanhoQteColunas = 136;  // the host restores its design values afterwards
  job.TamanhoQteLinhas = 44;
  const auto geometry = job.Pages()[0].geometry;
  EXPECT_EQ(geometry.columns, 155);
  EXPECT_EQ(geometry.lines, 57);
  EXPECT_EQ(geometry.lpp, mp::TLinhasPorPolegada::Oito);
  EXPECT_EQ(geometry.fontSize, mp::TFonteTamanho::S20cpp);
}

TEST_F(Job, RawTextIsWindows1252WithFormFeeds) {
  job.TamanhoQteLinhas = 2;
  job.Open();
  job.EscreveTexto(1, 2, "Ação\x1b@");
  job.SaltaPagina();
  job.EscreveTexto(2, 1, "€");
  job.Close();
  EXPECT_EQ(job.RawText(), std::string(" A\xE7\xE3o@\r\n\r\n\f\r\n\x80\r\n\f"));
}

TEST_F(Job, PrintRawSendsTheRawTextToAPrinter) {
  testsupport::PrinterListener printer;
  char pattern[] = "/tmp/kbmp.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "printers.ini") << "[Ports]\nLPT1=tcp:127.0.0.1:" << printer.Port() << "\n";
  printers::SetConfigPath((dir / "printers.ini").string());
  job.TamanhoQteLinhas = 3;
  job.Open();
  job.EscreveTexto(2, 4, "Ção\n");
  job.Close();
  job.PrintRaw("LPT1");
  EXPECT_EQ(printer.Received(0), "\r\n   \xC7\xE3o\r\n\r\n\f");
  EXPECT_THROW(job.PrintRaw("LPT2"), std::exception);
  printers::SetConfigPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace
