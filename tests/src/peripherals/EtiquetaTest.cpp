// Label batches end to end: field layouts, printer-command layouts and wide-text labels through a
// network printer, a pseudo-terminal and the spooler; the label lock; box numbering; every way
// a label can fail; substitution of hostile values; the port allowlist.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "LabelsFixture.h"
#include "erp/Users.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "peripherals/U_EtiquetaZPL.h"

namespace {

// The aliases CAIXA, PESO, DESCR and PRODUCAO are the names that the 'V' fields of layout 10 carry
// as their content, so renaming one here breaks the matching field row. The constant has accented
// letters so that the output's character set is put to the test as well.
const char* const kCampoSql =
    "SELECT :NUMERO_CAIXA CAIXA, :PESO PESO, 'Picanha ação' DESCR, :DATA_PRODUCAO PRODUCAO FROM DUAL";

// Adds layouts 10, 20 and 30 to the base fixture's data, one for each way of building a label.
// Tests that need a further layout insert it under another id, such as 11 to 15, 21 to 24 or 31.
// Expected numbers such as 00000001 rely on the box sequence starting at 1 in the test's own data.
class EtiquetaTest : public LabelsTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the inserts below go through the fixture's
    // database.
    LabelsTest::SetUp();
    // Field layout 10: three records.
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) "
        "VALUES (10, 'Caixa campos', :sql, 1, NULL)",
        {{"sql", db::Variant(std::string(kCampoSql))}});
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (101, 10, 1, 0)");
    // Record 102 is the one with 1 in its last column, and its line is the one expected with
    // padding between its fields: the size 15 of DESCR shows up as trailing blanks in FieldLines.
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (102, 10, 2, 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (103, 10, 3, 0)");
    // A 'C' field prints its content as it stands, here "CX:", while a 'V' field takes its content
    // as the name of a column of the layout's query. Both belong to record 101, so they end up on
    // one line, "CX:12345678".
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (1, 101, 1, 'C', NULL, NULL, 'CX:', 'rotulo', 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (2, 101, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (3, 102, 1, 'V', NULL, 15, 'DESCR', 'descr', 0)");
    // In the mask, G is the group separator and D the decimal one, and FM drops the leading
    // blanks: 1234.5 becomes "1.234,500".
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (4, 102, 2, 'V', 'FM9G990D000', 10, 'PESO', 'peso', "
        "0)");
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (5, 103, 1, 'V', 'DD/MM/YYYY', 10, 'PRODUCAO', "
        "'data', 1)");
    // Printer-command layout 20 (inactive: this route prints all the same).
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) VALUES (20, 'Caixa ZPL', "
        "'SELECT :numero_caixa CAIXA, :PESO PESO, :PESO_BRUTO PESO_BRUTO, ''E7004100'' NOME FROM DUAL', 0, "
        "1, "
        "'^XA^FO10,10^FD<<CAIXA>>^FS^FD<<PESO>>/<<PESO_BRUTO>>^FS^FD<<UNICODE NOME>>^FS^XZ', "
        "'^XA^PR3^FD<<CAIXA>>^FS^XZ', '^XA^PR6^FD<<CAIXA>>^FS^XZ')");
    // Wide-text layout 30: a "U" field makes the whole label one text.
    Exec(
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
        "VALUES (30, 'Caixa unicode', 'SELECT :NUMERO_CAIXA CAIXA, ''E7004100'' NOME FROM DUAL', 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (301, 30, 1, 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (31, 301, 1, 'C', NULL, NULL, '^XA^FD', 'ini', 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (32, 301, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
    // The single 'U' field among the 'C' and 'V' ones is what moves this layout from the
    // label-file route to the wide-text route.
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (33, 301, 3, 'U', NULL, NULL, 'NOME', 'nome', 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (34, 301, 4, 'C', NULL, NULL, '^FS^XZ', 'fim', 0)");
  }
  // Sets the printer resolution of station ESTACAO01 by replacing the table's rows, so a test can
  // call it again for its next case. The tests expect "1" to pick the base model of layout 20, "2"
  // the 300 dpi one and "3" the 600 dpi one; "4" is refused.
  void Resolution(const std::string& r) {
    Exec("DELETE FROM VESKA_PCP.PARAMETRO_BALANCA");
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'ESTACAO01', 1, :r)",
        {{"r", db::Variant(r)}});
  }
  // Builds a label order that prints: imprimeTesteira must be true, as a batch without it sends
  // nothing. The given box number goes on the first label and later ones draw from the sequence,
  // so the default 12345678 is easy to tell from a drawn 00000001. An empty box makes the batch
  // draw the first number too.
  static TEtiqueta Label(double layout, const std::string& port, int count,
                         const std::string& box = "12345678") {
    TEtiqueta e;
    e.idLayoutImpressao = layout;
    e.portaImpressora = port;
    e.qtdEtiquetas = count;
    e.imprimeTesteira = true;
    e.numeroCaixa = box;
    e.pesoLiquido = 1234.5;
    e.pesoBruto = 1240.25;
    e.dataProducao = forms::EncodeDate(2026, 12, 16);
    return e;
  }
  // The field layout's three lines for one box number.
  static std::vector<std::string> FieldLines(const std::string& box) {
    // "Picanha ação" has 12 characters and is padded to 15, hence the three blanks before the
    // weight. The width counts characters: in UTF-8 the same text takes 14 bytes and would get one
    // blank. The weight's field is 10 wide, but its ninth character ends the line, with no blank
    // after it.
    return {"CX:" + box, "Picanha ação   1.234,500", "16/12/2026"};
  }
  // What a port receives for one field-layout label: the three lines run together without a break,
  // then one line end for the whole label. The text is in Windows-1252, unlike the printer-command
  // and wide-text labels, which arrive in UTF-8.
  static std::string Joined(const std::string& box) {
    std::string s;
    for (const auto& l : FieldLines(box)) s += l;
    return forms::ToWin1252(s) + "\r\n";
  }
  // Layout 20 prints the weights without a mask, so the expected text is built with the library's
  // own number formatting instead of a fixed decimal separator.
  std::string Peso() const { return forms::FloatToStr(1234.5); }
  std::string PesoBruto() const { return forms::FloatToStr(1240.25); }
  bool NoLabelFilesLeft() {
    const std::string pasta = PastaEtiquetas();
    // A folder that does not exist counts as empty. The check must come first, because
    // std::filesystem::is_empty throws on a missing path.
    if (!forms::DirectoryExists(pasta)) return true;
    return std::filesystem::is_empty(pasta);
  }
};

TEST_F(EtiquetaTest, FieldLayoutBatchReachesTheNetworkPrinterAsOneLinePerLabel) {
  Run(Label(10, "COM1", 3));
  // Each label arrives on a connection of its own, so three labels mean three connections, and
  // Received(i) is label i. Without them the reads below would have nothing to compare, hence the
  // assert.
  ASSERT_TRUE(zebra_.WaitConnections(3));
  EXPECT_EQ(zebra_.Received(0), Joined("12345678")) << "the first label keeps the given number";
  EXPECT_EQ(zebra_.Received(1), Joined("00000001")) << "further labels draw new numbers";
  EXPECT_EQ(zebra_.Received(2), Joined("00000002"));
  // The text after << is evaluated only when the expectation fails, and then the list has an
  // element, so front() is not called on an empty list.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_TRUE(NoLabelFilesLeft());
  // Printing stamps the layout's date of use, which the set-up left out of its insert and so left
  // null.
  EXPECT_FALSE(Scalar("SELECT DATA_UTILIZACAO FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 10").IsNull());
}

TEST_F(EtiquetaTest, FieldLayoutThroughAPseudoTerminal) {
  Run(Label(10, "COM3", 2));
  // A terminal has no connections to tell labels apart, so both labels are expected back to back
  // in one stream, the given number first and the drawn one after it.
  const std::string expected = Joined("12345678") + Joined("00000001");
  EXPECT_EQ(ReadPty(expected.size()), expected);
  EXPECT_TRUE(messages_.empty());
}

// The label files a station killed while it printed left in the label folder go as the library
// loads again; a file a living batch (of this or another station) holds locked stays, and so do
// one just made (its batch may not have locked it yet) and a file that is not a label's.
TEST_F(EtiquetaTest, TheLabelFilesAKilledStationLeftGoAsTheLibraryLoads) {
  const std::string pasta = PastaEtiquetas();
  // File names are appended straight to this folder, so an empty one would make the test create
  // and delete files in the working directory.
  ASSERT_FALSE(pasta.empty());
  struct Arquivo {
    const char* nome;
    bool velho;    // written some seconds ago
    bool travado;  // held by a living batch
    bool fica;
  };
  // A file goes when its name is a label's, it is old and nobody holds it. The first row meets all
  // three conditions, and each of the others breaks exactly one: the lock, the age, the name.
  const Arquivo arquivos[] = {{"etiqueta_00000001_abc123", true, false, false},
                              {"etiqueta_00000002_def456", true, true, true},
                              {"etiqueta_00000003_ghi789", false, false, true},
                              {"outro_00000004", true, false, true}};
  std::vector<int> travas;
  for (const Arquivo& a : arquivos) {
    const std::string caminho = pasta + a.nome;
    // The temporary stream closes at the end of this statement. The data is therefore on file
    // before the times are set back below; a later write would renew the modification time and
    // make the file look new.
    std::ofstream(caminho) << "CX:" << a.nome << "\r\n";
    if (a.velho) {
      // The two entries are the access and the modification time, both set to 60 seconds ago.
      const timespec tempos[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, caminho.c_str(), tempos, 0), 0);
    }
    if (a.travado) {
      // flock ties the lock to this opening of the file, not to the process. The library's own
      // attempt, through another descriptor, is refused even though it runs in the same process,
      // so the test can stand in for another station.
      const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      travas.push_back(fd);
    }
  }
  // The clean-up belongs to loading, so the library has to leave and load again. The session is
  // handed over once more after that, as the reload starts without it.
  kb::LibraryExit();
  kb::LibraryLoad(Folder());
  kb::DBSync(&erp_.Session());
  for (const Arquivo& a : arquivos) EXPECT_EQ(forms::FileExists(pasta + a.nome), a.fica) << a.nome;
  // The locks are dropped after the check, since closing a descriptor frees its file. The removal
  // then clears the files that stayed; for the one already gone, std::remove just fails and the
  // result is ignored.
  for (int fd : travas) ::close(fd);
  for (const Arquivo& a : arquivos) std::remove((pasta + a.nome).c_str());
}

// The spooler gets each of the label's lines with its own line end, where a port gets the three
// joined with one at the end. The port name is empty because usaSpoolImpressora selects the route.
TEST_F(EtiquetaTest, FieldLayoutFileThroughTheSpoolerKeepsItsLines) {
  StartSpooler();
  TEtiqueta e = Label(10, "", 2);
  e.usaSpoolImpressora = true;
  Run(e);
  for (int i = 0; i < 2; ++i) {
    std::string expected;
    for (const auto& l : FieldLines(i == 0 ? "12345678" : "00000001"))
      expected += forms::ToWin1252(l) + "\r\n";
    EXPECT_EQ(spoolPrinter_.Received(static_cast<size_t>(i), std::chrono::seconds(20)), expected) << i;
  }
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_TRUE(NoLabelFilesLeft());
}

TEST_F(EtiquetaTest, PrinterCommandLayoutPerResolution) {
  struct Case {
    const char* resolution;
    std::string expected;
  };
  const std::string caixa = "12345678";
  // In the first case the literal is split after \xA7 because a hex escape takes in every hex
  // digit that follows it: the A of the label would become part of the escape. The literals
  // further down are split for the same reason.
  const Case cases[] = {
      {"1", "^XA^FO10,10^FD" + caixa + "^FS^FD" + Peso() + "/" + PesoBruto() +
                "^FS^FD\xC3\xA7"
                "A^FS^XZ\r\n"},
      {"2", "^XA^PR3^FD" + caixa + "^FS^XZ\r\n"},
      {"3", "^XA^PR6^FD" + caixa + "^FS^XZ\r\n"},
  };
  // Connections are numbered from the start of the test, so the index runs on through the cases
  // and the check after the loop.
  size_t n = 0;
  for (const auto& c : cases) {
    Resolution(c.resolution);
    Run(Label(20, "COM1", 1));
    EXPECT_EQ(zebra_.Received(n++), c.expected) << c.resolution;
  }
  Exec("DELETE FROM VESKA_PCP.PARAMETRO_BALANCA");
  Run(Label(20, "COM1", 1, "555"));
  // The 19 characters are "^XA^FO10,10^FD" (14), "555" (3) and "^F" (2). That is enough to tell
  // the base model from the others, which go on with ^PR3 or ^PR6 right after ^XA.
  EXPECT_EQ(zebra_.Received(n++).substr(0, 19), "^XA^FO10,10^FD555^F") << "no station row: 203 dpi";
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(EtiquetaTest, PrinterCommandLayoutThroughAPseudoTerminal) {
  Resolution("2");
  Run(Label(20, "COM3", 2, "777"));
  // The given number goes out as it was given, without padding to eight digits; the mask applies
  // to the drawn number alone. Each label ends with its own line end.
  const std::string expected = "^XA^PR3^FD777^FS^XZ\r\n^XA^PR3^FD00000001^FS^XZ\r\n";
  EXPECT_EQ(ReadPty(expected.size()), expected);
}

// The query gives NOME as the text E7004100, and the printer is expected to get ç and A in UTF-8:
// a 'U' field is decoded, not printed as it stands. The whole label is then sent from memory, so
// the label folder stays empty.
TEST_F(EtiquetaTest, WideTextFieldSendsOneTextAndNoFile) {
  Run(Label(30, "COM1", 2));
  EXPECT_EQ(zebra_.Received(0),
            "^XA^FD12345678\xC3\xA7"
            "A^FS^XZ\r\n");
  EXPECT_EQ(zebra_.Received(1),
            "^XA^FD00000001\xC3\xA7"
            "A^FS^XZ\r\n");
  EXPECT_TRUE(NoLabelFilesLeft());
}

TEST_F(EtiquetaTest, TheLabelLockOrdersTwoPortBatches) {
  // The pause between labels gives the other batch time to cut in. Without it the order could come
  // out right by chance even if the lock were not held for the whole batch.
  SetPausaEtiqueta(std::chrono::milliseconds(60));
  // The call returns while its batch is still running, so the two batches compete for the port;
  // AguardarLotesEtiqueta below waits for both to end.
  CriarEtq(Label(30, "COM1", 3, "A"), false);
  CriarEtq(Label(30, "COM1", 3, "B"), false);
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  ASSERT_TRUE(zebra_.WaitConnections(6));
  // The first three connections belong to one batch, the last three to the other.
  std::string owners;
  for (size_t i = 0; i < 6; ++i) {
    const std::string r = zebra_.Received(i);
    // Only the first label of a batch carries its letter; the other two have drawn numbers and
    // count as 'n'. Either batch may win the lock, so two orders are valid, while a mix such as
    // "ABnnnn" means the lock was let go between labels.
    owners += r.find("^FDA") != std::string::npos ? 'A' : r.find("^FDB") != std::string::npos ? 'B' : 'n';
  }
  EXPECT_TRUE(owners == "AnnBnn" || owners == "BnnAnn") << owners;
}

TEST_F(EtiquetaTest, BatchSteps) {
  // qtdEtiquetas 0 prints one label; "ISENTO" is never replaced; without printing a number is
  // still drawn.
  Run(Label(30, "COM1", 0));
  EXPECT_TRUE(zebra_.WaitConnections(1));
  // The mixed case shows that the word is recognised whatever its case and yet printed as it was
  // typed. Both labels carry it, and neither draws a number.
  Run(Label(30, "COM1", 2, "iSeNtO"));
  ASSERT_TRUE(zebra_.WaitConnections(3));
  EXPECT_EQ(zebra_.Received(1),
            "^XA^FDiSeNtO\xC3\xA7"
            "A^FS^XZ\r\n");
  EXPECT_EQ(zebra_.Received(2),
            "^XA^FDiSeNtO\xC3\xA7"
            "A^FS^XZ\r\n");
  TEtiqueta semImprimir = Label(30, "COM1", 1, "");
  semImprimir.imprimeTesteira = false;
  Run(semImprimir);
  // The query itself takes a value from the sequence. Getting 2 means one value was drawn before
  // it, by the batch that does not print: the first batch had a number given and the second was
  // exempt.
  EXPECT_EQ(Count("SELECT VESKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL FROM DUAL"), 2) << "one value drawn";
  EXPECT_EQ(zebra_.Connections(), 3u);
}

TEST_F(EtiquetaTest, BoxNumbering) {
  for (int c = 1; c <= 4; ++c)
    if (c > 1)
      Exec("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:c, 'Empresa')",
           {{"c", db::Variant(int64_t{c})}});
  Exec(
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (1, 'Linha 1', '7', 1)");
  Exec(
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (2, 'Linha 2', 'X7', 2)");
  Exec(
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (3, 'Linha 3', '12', 3)");
  Exec(
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (4, 'Linha 4', '1234', 4)");
  // The columns are the company, its number mask and whether the factory code is appended. A null
  // mask means the default of eight digits, so company 1 gets 00000002 followed by 007.
  Exec("INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA VALUES (1, NULL, 1)");
  Exec("INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA VALUES (2, '000000', 1)");
  Exec("INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA VALUES (3, '#', 0)");
  Exec("INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA VALUES (4, '0000', 1)");
  struct Case {
    double line;
    const char* number;
    const char* factory;
  };
  // The order of the rows matters, as they share one sequence. The values spent are 1, 2, none, 3,
  // 4 and 5: the row with "X7" fails before drawing, so the next one gets 3. For company 4 the
  // mask gives 0004 and the code 1234 follows.
  const Case cases[] = {
      {0, "00000001", ""},      // no line: default mask, no factory code
      {1, "00000002007", "7"},  // the factory code as three digits
      {2, "", "X7"},            // a factory code that is not a number: no value spent
      {3, "3", "12"},           // the company's own mask, no factory code
      {4, "00041234", "1234"},  // a longer factory code shows all its digits
      {99, "00000005", ""},     // a line without a row
  };
  for (const auto& c : cases) {
    TEtiqueta e;
    e.idLinhaProducao = c.line;
    // Starts from a stale code, so the rows that expect an empty one prove that the field is
    // cleared and not merely left alone.
    e.codigoFabricaCodBar = "old";
    // The batch is created but not executed: the number is generated directly, and the factory
    // code is read back from the batch's own label data.
    auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
    EXPECT_EQ(lote->GerarNumeroCaixa(), c.number) << c.line;
    EXPECT_EQ(lote->etiqueta.codigoFabricaCodBar, c.factory) << c.line;
  }
  // More digits than the mask.
  Exec(
      "UPDATE VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = '0', IMPRIME_EMPRESA = 0 "
      "WHERE CODIGO_EMPRESA = 3");
  TEtiqueta e;
  e.idLinhaProducao = 3;
  EXPECT_EQ(TGeraEtiquetaTesteira::NovoLocal(e)->GerarNumeroCaixa(), "6");
}

// Every way a label is not printed: counted as failed, with its message, nothing at the printer.
TEST_F(EtiquetaTest, LabelsThatSendNothingFailWithTheirMessage) {
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (21, 'Sem linhas', 'SELECT 1 X FROM DUAL WHERE 1 = 0', 1, 1, '^XA<<X>>^XZ')");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (22, 'Parametro', 'SELECT :LOTE X FROM DUAL', 1, 1, '^XA<<X>>^XZ')");
  // The model is a placeholder and a blank, and the column holds blanks, so the label is filled
  // without an error but has nothing to print.
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (23, 'Em branco', 'SELECT ''  '' X FROM DUAL', 1, 1, '<<X>> ')");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (31, 'Unicode em branco', 'SELECT ''20'' NOME FROM DUAL', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (311, 31, 1, 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (35, 311, 1, 'U', NULL, NULL, 'NOME', 'nome', 0)");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (11, 'Sem linhas', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL WHERE 1 = 0', 1)");
  // Active and with a query that returns a row, but with no records, so the label file comes out
  // empty.
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (12, 'Sem campos', 'SELECT 1 X FROM DUAL', 1)");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (13, 'Inativo', 'SELECT 1 X FROM DUAL', 0)");
  Exec(
      "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_FABRICA, CODIGO_EMPRESA) "
      "VALUES (2, 'Linha 2', 'X7', 1)");
  Exec("INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA VALUES (1, NULL, 1)");
  struct Case {
    const char* what;
    double layout;
    const char* port;
    const char* resolution;
    double line;
    std::vector<std::string> messages;
  };
  // The port, the resolution and the line are valid unless the case is about them, so each row
  // fails for the reason it names. The messages are compared in the order shown; the inactive
  // layout gives two.
  const Case cases[] = {
      {"unknown resolution",
       20,
       "COM1",
       "4",
       0,
       {"Resolução da impressora (4) não prevista para o Layout Etiqueta (20). Por favor verifique."}},
      {"printer-command query without rows",
       21,
       "COM1",
       "1",
       0,
       {"Layout Etiqueta (21) não retornou dados para impressão. Por favor verifique."}},
      {"parameter not offered",
       22,
       "COM1",
       "1",
       0,
       {"Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (22) não previsto na Rotina de Impressão"}},
      {"field query without rows",
       11,
       "COM1",
       "1",
       0,
       {"Etiqueta não impressa, faça a pesagem novamente.Layout (11) ! Parametros: NUMERO_CAIXA = 12345678\r"
        "Total parametros: 1"}},
      {"empty label file", 12, "COM1", "1", 0, {"<empty>"}},
      {"printer-command label filled blank",
       23,
       "COM1",
       "1",
       0,
       {"Layout Etiqueta (23) gerou uma etiqueta vazia, nada foi enviado à impressora. Por favor "
        "verifique."}},
      {"blank wide-text label",
       31,
       "COM1",
       "1",
       0,
       {"Etiqueta vazia do Layout (31), nada foi enviado à impressora !"}},
      {"inactive field layout",
       13,
       "COM1",
       "1",
       0,
       {"O Layout Informado(13) encontra-se inativo! Por favor, verifique!",
        "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r13 - Inativo!\r\rOperation aborted"}},
      {"raw send that reaches no printer",
       20,
       "generic",
       "1",
       0,
       {"Problemas ao abrir conexão com a porta generic da impressora !"}},
      {"unknown port", 10, "LPT7", "1", 0, {"Problemas ao abrir a porta LPT7 da impressora !"}},
      {"no box number",
       30,
       "COM1",
       "1",
       2,
       {"Não foi possível gerar o número da caixa! Etiqueta não impressa."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Resolution(c.resolution);
    messages_.clear();
    // A case with a production line gets no box number, which forces the batch to generate one and
    // fail at it. The others have one given, so they get past that step.
    TEtiqueta e = Label(c.layout, c.port, 1, c.line ? "" : "12345678");
    e.idLinhaProducao = c.line;
    // Execute is called directly, so the batch has ended when it returns and its counters can be
    // read without waiting.
    auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
    lote->Execute();
    // A label that cannot be printed is counted in falhas but does not end the batch on an error.
    // terminouComErro stays false here, unlike with the unknown database or the stalled printer in
    // the tests below.
    EXPECT_EQ(lote->falhas, 1);
    EXPECT_FALSE(lote->etiquetaImpressa);
    EXPECT_FALSE(lote->terminouComErro);
    ASSERT_EQ(messages_.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
      // The marker is not a message text: it asks for a match on a part of the message, where the
      // other rows are compared whole.
      if (c.messages[i] == "<empty>")
        EXPECT_NE(messages_[i].find("vazio, nada foi enviado"), std::string::npos) << messages_[i];
      else
        EXPECT_EQ(messages_[i], c.messages[i]);
    }
  }
  EXPECT_EQ(zebra_.Connections(), 0u);
  EXPECT_TRUE(NoLabelFilesLeft());
}

TEST_F(EtiquetaTest, AMissingLayoutEndsTheBatchOnceAndReleasesTheLock) {
  // Three labels are asked for, but a layout that is missing for the first is missing for the rest
  // as well, so one message is expected and not three.
  Run(Label(999, "COM1", 3));
  EXPECT_EQ(messages_, std::vector<std::string>{"Verifique a existência do Layout Informado(999)!"});
  Run(Label(30, "COM1", 1));
  EXPECT_TRUE(zebra_.WaitConnections(1)) << "the next port batch is not blocked";
}

TEST_F(EtiquetaTest, ABatchThatEndsOnAnErrorSaysSoOnce) {
  TEtiqueta e = Label(30, "COM1", 3);
  // An unknown database name makes the batch itself fail, not just one label.
  e.dataBaseName = "BASE_INEXISTENTE";
  auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
  lote->Execute();
  EXPECT_TRUE(lote->terminouComErro);
  ASSERT_EQ(messages_.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks how the message begins and
  // leaves the rest open.
  EXPECT_EQ(messages_[0].rfind("Impressão de etiquetas interrompida!", 0), 0u) << messages_[0];
  EXPECT_EQ(zebra_.Connections(), 0u);
  EXPECT_TRUE(SecaoCriticaEtiqueta.TryEnter()) << "the lock was released";
  // TryEnter took the lock, so it has to be given back or the next port batch would wait for it.
  SecaoCriticaEtiqueta.Release();
}

TEST_F(EtiquetaTest, SubstitutionIsOnePassAndBlanksCommandPrefixes) {
  struct Case {
    const char* what;
    std::string model;
    std::vector<std::pair<std::string, std::string>> columns;
    std::string expected;
  };
  // In the second row each ^ and ~ turns into one blank, so "1^XZ^XA~JR^FD2" gives "1 XZ XA JR
  // FD2". In the third, CR LF counts as one break and gives one blank, as does the lone LF. In
  // "<<<<A>>>>" the inner pair is filled and the outer signs stay, and the "<<v>>" this leaves is
  // not looked up again.
  const Case cases[] = {
      {"a value is never scanned again", "^FD<<A>>|<<B>>^FS", {{"A", "<<B>>"}, {"B", "x"}}, "^FD<<B>>|x^FS"},
      {"command prefixes become blanks", "^FD<<A>>^FS", {{"A", "1^XZ^XA~JR^FD2"}}, "^FD1 XZ XA JR FD2^FS"},
      {"a line break becomes one blank",
       "^FD<<A>>^FS",
       {{"A", "MANTER\r\nCONGELADO\nJA"}},
       "^FDMANTER CONGELADO JA^FS"},
      {"lower-case placeholder is not filled", "<<peso>>|<<PESO>>", {{"PESO", "1"}}, "1|1"},
      {"lower-case column name, upper-case placeholder", "<<PESO>>", {{"peso", "1"}}, "<<PESO>>"},
      {"prefix names fill their own placeholder",
       "<<PESO>>/<<PESO_BRUTO>>",
       {{"PESO", "1"}, {"PESO_BRUTO", "2"}},
       "1/2"},
      {"unicode placeholder", "<<UNICODE N>>", {{"N", "5E005800"}}, " X"},
      {"unknown placeholders stay", "<<<<A>>>> <<Z>>", {{"A", "v"}}, "<<v>> <<Z>>"},
      {"a '<' before a placeholder", "^FD<<<A>>^FS", {{"A", "v"}}, "^FD<v^FS"},
  };
  for (const auto& c : cases) EXPECT_EQ(PreencherLayoutZPL(c.model, c.columns), c.expected) << c.what;
}

TEST_F(EtiquetaTest, HostileValuesReachThePrinterAsData) {
  Resolution("1");
  TEtiqueta e = Label(20, "COM1", 1, "1^XZ^XA^FO0,0^FD<<PESO>>~JR");
  Run(e);
  const std::string r = zebra_.Received(0);
  // The 45 characters are the 14 of the model up to ^FD, the 27 of the cleaned box number and
  // "^FS^". The <<PESO>> inside the number stays as text although the query has a PESO column,
  // because filled values are not scanned.
  EXPECT_EQ(r.substr(0, 45), "^XA^FO10,10^FD1 XZ XA FO0,0 FD<<PESO>> JR^FS^") << r;
}

// Values of the data query in field and wide-text layouts are data at the printer too: in these
// ZPL layouts their command prefixes and line breaks become blanks; the layouts' own texts stay.
TEST_F(EtiquetaTest, FieldAndWideTextValuesReachThePrinterAsData) {
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (14, 'Caixa comandos', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (141, 14, 1, 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (41, 141, 1, 'C', NULL, NULL, '^XA^FD', 'ini', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (42, 141, 2, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (43, 141, 3, 'C', NULL, NULL, '^FS^XZ', 'fim', 0)");
  // The line break and the ~ after it become one blank each, which is why two blanks are expected
  // between "FO0,0" and "JR2".
  const std::string hostil = "1^XZ^XA^FO0,0\r\n~JR2";
  struct Case {
    double layout;
    std::string expected;
  };
  const Case cases[] = {
      {14, "^XA^FD1 XZ XA FO0,0  JR2^FS^XZ\r\n"},
      {30,
       "^XA^FD1 XZ XA FO0,0  JR2\xC3\xA7"
       "A^FS^XZ\r\n"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    Run(Label(c.layout, "COM1", 1, hostil));
    EXPECT_EQ(zebra_.Received(n++), c.expected) << c.layout;
  }
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A printer that stops taking data (COM3's far end stops reading) ends the batch with one
// message, saying how many of its labels were not printed, and releases the label lock, on every
// route that writes to the port; the label it had started reaches the printer whole once it reads
// again, and then the next.
TEST_F(EtiquetaTest, APrinterThatStopsTakingDataEndsTheBatch) {
  // One second without progress is enough to give up, which keeps the test short. The file must be
  // written before the batch runs.
  settings_ = "WriteTimeout=1\nStopLimit=1\n";
  WriteConfig();
  const std::string grande(1 << 20, 'X');  // more than the pseudo-terminals hold
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (24, 'Grande', 'SELECT 1 X FROM DUAL', 1, 1, :t)",
      {{"t", db::Variant("^XA^FD" + grande + "^FS^XZ")}});
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (15, 'Grande campos', 'SELECT 1 X FROM DUAL', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (151, 15, 1, 0)");
  // A field layout's record is one column a field in its query (at most 1,000 in Oracle), each at
  // most 400 characters: 256 KB of them.
  const std::string grandeCampos(1 << 18, 'X');
  ConstantFields(100000, 151, 1, grandeCampos);
  // Three labels were ordered and two are reported as not printed: the first has already started
  // and will still come out whole, so it is not counted.
  const std::string mensagem =
      "Impressão de etiquetas interrompida!\rEtiqueta da caixa 12345678: Problemas ao enviar dados para a "
      "impressora ! A impressora da porta COM3 não recebeu dados em 1 segundo(s).\r2 etiqueta(s) deste lote "
      "não "
      "foram impressas.\rA etiqueta que a impressora já começou a receber será impressa inteira quando ela "
      "voltar.";
  // One layout of each kind: 24 is a printer-command label, 15 goes through a label file. Both end
  // with one line end at the port.
  const std::pair<double, std::string> rotas[] = {{24, "^XA^FD" + grande + "^FS^XZ\r\n"},
                                                  {15, grandeCampos + "\r\n"}};
  // Each turn ends by reading the terminal dry. The second route would otherwise start behind the
  // remains of the first label and its own bytes could not be compared.
  for (const auto& [layout, etiqueta] : rotas) {
    SCOPED_TRACE(layout);
    messages_.clear();
    auto lote = TGeraEtiquetaTesteira::NovoLocal(Label(layout, "COM3", 3));
    lote->Execute();
    EXPECT_TRUE(lote->terminouComErro);
    EXPECT_FALSE(lote->etiquetaImpressa);
    EXPECT_EQ(lote->falhas, 1);
    EXPECT_EQ(lote->etiqueta.iteracaoEtiquetas, 1) << "the other labels are not tried";
    EXPECT_EQ(messages_, std::vector<std::string>{mensagem});
    EXPECT_TRUE(SecaoCriticaEtiqueta.TryEnter()) << "the lock was released";
    SecaoCriticaEtiqueta.Release();
    EXPECT_TRUE(NoLabelFilesLeft());
    // The far end reads again: the label arrives whole.
    EXPECT_TRUE(SameBytes(ReadAllPending(ptyFd_, "COM3"), etiqueta));
  }
  // And the next label prints.
  settings_.clear();
  WriteConfig();
  messages_.clear();
  Run(Label(30, "COM3", 1, "9"));
  const std::string proxima =
      "^XA^FD9\xC3\xA7"
      "A^FS^XZ\r\n";
  // An exact match shows that nothing of the large labels was left in front of this one.
  EXPECT_EQ(ReadPty(proxima.size()), proxima);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A symbolic link planted as the label folder is not followed: the field-layout label fails
// with its message and nothing is written where the link leads.
TEST_F(EtiquetaTest, APlantedLinkAsTheLabelFolderIsRefused) {
  const std::string alvo = Folder() + "/alvo";
  ASSERT_TRUE(std::filesystem::create_directory(alvo));
  // The real folder has to go first, as a link cannot be created where something already exists.
  std::filesystem::remove_all(forms::SystemTempFolder() + "VESKA");
  std::filesystem::create_directory_symlink(alvo, forms::SystemTempFolder() + "VESKA");
  auto lote = TGeraEtiquetaTesteira::NovoLocal(Label(10, "COM1", 1));
  lote->Execute();
  EXPECT_FALSE(lote->etiquetaImpressa);
  EXPECT_EQ(messages_,
            std::vector<std::string>{"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r10 - "
                                     "Caixa campos!\r\rPasta temporária das etiquetas não disponível"});
  // The message alone would not prove that the link was not followed; the empty target does.
  EXPECT_TRUE(std::filesystem::is_empty(alvo));
  EXPECT_EQ(zebra_.Connections(), 0u);
}

TEST_F(EtiquetaTest, OnlyKnownPortsAreOpened) {
  const std::string escape = Folder() + "/escape.prn";
  // Three of the names are file paths, absolute or climbing out of the folder with either kind of
  // slash, and two look like ports. If a name were opened as a file, the text would land on disk,
  // which the checks after the loop look for.
  for (const std::string& port : {escape, std::string("../escape.prn"), std::string("..\\escape.prn"),
                                  std::string("LPT9"), std::string("TSPRN")}) {
    EXPECT_THROW(EnviarTextoPortaImpressora("^XA^XZ", port), forms::Exception) << port;
  }
  EXPECT_FALSE(forms::FileExists(escape));
  EXPECT_FALSE(forms::FileExists(Folder() + "/../escape.prn"));
  // The port name is unknown, yet nothing is thrown: a blank text is dropped before the name
  // matters.
  EXPECT_NO_THROW(EnviarTextoPortaImpressora("   ", "nowhere")) << "a blank text sends nothing";
  EnviarTextoPortaImpressora("ação", "COM1");
  EXPECT_EQ(zebra_.Received(0), "a\xC3\xA7\xC3\xA3o\r\n") << "text outputs are UTF-8";
}

TEST_F(EtiquetaTest, FieldExpressions) {
  struct Case {
    int fixo, elimina;
    const char* tipo;
    char coluna;
    TLinguagemEtiqueta linguagem;
    std::string expected;
  };
  const auto texto = TLinguagemEtiqueta::Texto;
  const auto zpl = TLinguagemEtiqueta::ZPL;
  // A text value, filtered before it is padded or trimmed.
  const std::string linhas =
      "REPLACE(REPLACE(REPLACE(\"it's\", CHR(13) || CHR(10), ' '), CHR(13), ' '), CHR(10), ' ')";
  const std::string comandos = "REPLACE(REPLACE(" + linhas + ", '^', ' '), '~', ' ')";
  // A constant becomes a string literal with its quote doubled, while a column name goes in double
  // quotes, where the single quote stays as it is. With fixo alone the value is padded to tamanho,
  // with elimina it is trimmed and not padded, and with neither it stays bare. The ZPL filter is
  // applied to text columns, not to constants, numbers or dates. Blanks count, as the comparison
  // is exact.
  const Case cases[] = {
      {1, 0, "C", 0, texto, " RPAD('it''s', 10) AS X2"},
      {1, 1, "C", 0, texto, " TRIM('it''s') AS X2"},
      {0, 0, "C", 0, zpl, "'it''s' AS X2"},
      {0, 1, "C", 0, texto, " TRIM('it''s') AS X2"},
      {1, 0, "V", 'N', zpl,
       " RPAD(TRIM(TO_CHAR(\"it's\", 'F9', 'NLS_NUMERIC_CHARACTERS='',.''')), 10) AS X2"},
      {1, 1, "V", 'N', texto, " TRIM(TO_CHAR(\"it's\", 'F9', 'NLS_NUMERIC_CHARACTERS='',.''')) AS X2"},
      {0, 0, "V", 'N', texto, " TO_CHAR(\"it's\", 'F9', 'NLS_NUMERIC_CHARACTERS='',.''') AS X2"},
      {0, 1, "U", 'N', texto,
       " TRIM( TO_CHAR(\"it's\", 'F9', 'NLS_NUMERIC_CHARACTERS='',.''')) AS X2UNICODE"},
      {1, 0, "V", 'D', texto, " RPAD(TO_CHAR(\"it's\" , 'F9'), 10) AS X2"},
      {1, 1, "V", 'D', zpl, " TRIM(TO_CHAR(\"it's\" , 'F9')) AS X2"},
      {0, 0, "V", 'D', texto, " TO_CHAR(\"it's\" , 'F9') AS X2"},
      {0, 1, "V", 'D', texto, " TRIM( TO_CHAR(\"it's\" , 'F9')) AS X2"},
      {1, 0, "V", 'T', texto, " RPAD(" + linhas + ", 10) AS X2"},
      {1, 0, "V", 'T', zpl, " RPAD(" + comandos + ", 10) AS X2"},
      {1, 1, "U", 'T', texto, " TRIM(" + linhas + ") AS X2UNICODE"},
      {0, 1, "V", 'T', zpl, " TRIM(" + comandos + ") AS X2"},
      {0, 0, "V", 'T', texto, " " + linhas + " AS X2"},
      {0, 0, "V", 0, texto, ""},
  };
  for (const auto& c : cases) {
    TCampoLayout f;
    // The 2 is what the expected alias X2 is built with; a 'U' field adds UNICODE to it.
    f.ordemRegistro = 2;
    f.tipo = c.tipo;
    f.formato = "F9";
    f.tamanho = "10";
    f.conteudo = "it's";
    f.fixo = c.fixo;
    f.eliminaEspacoVazio = c.elimina;
    EXPECT_EQ(MontarExpressaoCampoLayout(f, c.coluna, c.linguagem), c.expected)
        << c.fixo << c.elimina << c.tipo << c.coluna;
  }
}

}  // namespace

namespace {

// The demo plant's two label layouts print at its stations, each with what the box's own record
// holds: its number, product, weight and validity (its production date and the product's shelf
// life), as a box label comes with nothing but the record's id.
TEST_F(LabelsTest, DemoLayoutsPrintAtTheDemoStations) {
  const std::string path = Folder() + "/demo.db";
  erp::DemoDatabase::Create(path, {"demo-role", ""});
  auto demo = erp::OpenSession(path, "OPERADOR");
  // From here on the library works on the demo session, which this test owns. It must get the
  // fixture's session back before demo is destroyed at the end of the test.
  kb::DBSync(demo.get());
  demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  demo->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
      "DATA_PRODUCAO) "
      "VALUES (990001, '00077001007', 103, 25.5, TO_DATE('16/12/2026', 'DD/MM/YYYY'))");
  auto st = demo->Prepare(
      "SELECT CODIGO_PRODUTO, DIAS_VALIDADE FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 103");
  ASSERT_TRUE(st->Step());
  const std::string produto = st->Column(0).AsString();
  // The expected validity depends on this value: 365 days after 16/12/2026 is 16/12/2027, as no 29
  // February lies between. If the demo data changes, the test stops here and not at a puzzling
  // label text.
  ASSERT_EQ(st->Column(1).AsInteger(), 365);
  // Ends the query before the batches use the same session.
  st.reset();
  // The library takes the station's name from this variable, and with it the printer resolution.
  setenv("ClientName", "RECEPCAO02", 1);  // 300 dpi
  TEtiqueta e;
  e.imprimeTesteira = true;
  e.portaImpressora = "COM1";
  e.idLinhaProducao = 1;
  e.idLoteEntrada = db::Variant(990001.0);
  e.numeroCaixa = "00077001007";
  e.idLayoutImpressao = 8002;
  Run(e);
  e.idLayoutImpressao = 8001;
  Run(e);
  EXPECT_EQ(zebra_.Received(0), "^XA^CI28^FO60,45^A0N,60,60^FD00077001007^FS^FO60,135^FD" + produto +
                                    " 25,500 kg^FS^FO60,210^FDVAL 16/12/2027"
                                    "^FS^FO60,285^BCN,120,Y,N,N^FD00077001007^FS^XZ\r\n");
  char linha2[64];
  // The product code is cut to ten characters and padded to ten, and the weight fills ten as well:
  // "25,500" and four blanks.
  std::snprintf(linha2, sizeof linha2, "^FO40,90^FD %-10s25,500    ^FS", produto.substr(0, 10).c_str());
  EXPECT_EQ(zebra_.Received(1), std::string("^XA^FO40,30^A0N,40,40^FD00077001007^FS") + linha2 +
                                    "^FO40,140^FDPROD 16/12/2026 VAL 16/12/2027^FS"
                                    "^XZ\r\n");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // The environment belongs to the process and outlives the test, so the usual station name is put
  // back, and then the fixture's session.
  setenv("ClientName", "ESTACAO01", 1);
  kb::DBSync(&erp_.Session());
}

}  // namespace

namespace {

TEST_F(LabelsTest, LibraryExitWaitsForLiveBatches) {
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (40, 'Curta', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, '^XA^FD<<CAIXA>>^XZ')");
  // The pauses keep the batch alive long enough for the exit to find it at work; the count of 1
  // below confirms that it does.
  SetPausaEtiqueta(std::chrono::milliseconds(150));
  TEtiqueta e;
  e.idLayoutImpressao = 40;
  e.imprimeTesteira = true;
  e.portaImpressora = "COM1";
  e.qtdEtiquetas = 3;
  e.numeroCaixa = "1";
  CriarEtq(e, false);
  EXPECT_EQ(LotesEtiquetaAtivos(), 1);
  kb::LibraryExit();
  EXPECT_EQ(LotesEtiquetaAtivos(), 0);
  EXPECT_EQ(zebra_.Connections(), 3u) << "every label of the batch was printed before the exit";
}

// A batch stuck on a printer that takes nothing for ever (a long time-out) does not hold the
// library's exit: after its time the exit cancels the wait, says which batch it stopped and which
// port holds the start of a label the end of the process would cut, the batch ends before the exit
// returns and stops before its next label, and the label it had started still reaches the printer
// whole once it reads, as the process goes on (through the socat pair and the /dev/pts path).
TEST_F(LabelsTest, LibraryExitCancelsABatchStuckOnAPrinterAndSaysWhich) {
  // With an hour allowed for a write, the batch cannot end by its own time-out while the test
  // runs, so what ends it must be the exit.
  settings_ = "WriteTimeout=3600\n";
  WriteConfig();
  const std::string grande = "^XA^FD" + std::string(1 << 20, 'X') + "^FS^XZ";
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (41, 'Grande', 'SELECT 1 X FROM DUAL', 1, 1, :t)",
      {{"t", db::Variant(grande)}});
  // How long the exit lets live batches go on before it cancels them; kept short because this
  // batch cannot finish.
  SetEsperaSaidaLotes(std::chrono::milliseconds(200));
  for (const auto& [porta, fd] : {std::pair<std::string, int>{"COM3", ptyFd_}, {"COM4", master_}}) {
    SCOPED_TRACE(porta);
    TEtiqueta e;
    e.idLayoutImpressao = 41;
    e.imprimeTesteira = true;
    e.portaImpressora = porta;
    e.qtdEtiquetas = 3;
    e.numeroCaixa = "1";
    CriarEtq(e, false);
    // The batch is writing: the printer has the label's start.
    const auto ate = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The exit must come after the first bytes have reached the terminal. Before that no label
    // would have been started, and the warning's part about the port would not apply. qWait keeps
    // the event loop running meanwhile, and the limit of 60 seconds keeps a failure from hanging
    // the test.
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 0) <= 0 && std::chrono::steady_clock::now() < ate;)
      QTest::qWait(2);
    // The answer has to be registered beforehand, as the dialog is shown inside LibraryExit. It
    // reports three labels, the started one included, since the end of the process would cut that
    // one.
    dialogs_.Expect(
        {.type = forms::mtWarning,
         .text = "Impressão de etiquetas interrompida ao sair: 3 etiqueta(s) não impressa(s) em 1 "
                 "lote(s).\rPorta " +
                 porta + ", layout 41, caixa 1, 3 etiqueta(s)\rA impressora da porta " + porta +
                 " ficou com o início de uma etiqueta que não será impressa: a próxima etiqueta desta porta "
                 "descarta esse início antes de imprimir.",
         .answer = forms::mrOk});
    kb::LibraryExit();
    EXPECT_TRUE(dialogs_.VerifyAllShown());
    EXPECT_EQ(LotesEtiquetaAtivos(), 0) << "the stuck batch ended before the exit returned";
    EXPECT_TRUE(SameBytes(ReadAllPending(fd, porta), grande + "\r\n")) << "one label, whole";
    // The next turn and the fixture need a loaded library with its session again.
    kb::LibraryLoad(Folder());
    kb::DBSync(&erp_.Session());
  }
  SetEsperaSaidaLotes(std::chrono::seconds(10));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(LabelsTest, RawSpoolerPicksItsPrinterPerCallAndSpooledBatchesTakeNoLock) {
  StartSpooler();
  {
    // Opened to append, so the printers already listed in the file are kept.
    std::ofstream out(Folder() + "/printers.ini", std::ios::app);
    out << "[Printers]\nGeneric_Zebra=tcp:127.0.0.1:" << zebra_.Port() << "\n";
  }
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
      "VALUES (40, 'Curta', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, '^XA^FD<<CAIXA>>^XZ')");
  Exec(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) "
      "VALUES (41, 'Campos', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (411, 41, 1, 0)");
  Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (4111, 411, 1, 'V', NULL, NULL, 'CAIXA', 'caixa', 0)");
  const std::string antes = printers::CurrentPrinter();
  // The raw spooler route reaches the printer whose name holds "Generic" (any case of the port).
  TEtiqueta e;
  e.idLayoutImpressao = 40;
  e.imprimeTesteira = true;
  e.portaImpressora = "generic";
  e.numeroCaixa = "G1";
  Run(e);
  // The same layout sent to COM1 at the end of this test arrives with a line end; the raw route
  // sends the bytes as they are.
  EXPECT_EQ(zebra_.Received(0), "^XA^FDG1^XZ") << "raw: no line break added";
  EXPECT_EQ(printers::CurrentPrinter(), antes) << "the current printer stays";
  // A port batch holds the lock through its pauses; a spooled batch prints meanwhile.
  SetPausaEtiqueta(std::chrono::milliseconds(400));
  // The test itself holds the lock, so the port batch cannot start and the spooled one is sure to
  // run while the lock is taken.
  SecaoCriticaEtiqueta.Acquire();
  TEtiqueta porta = e;
  porta.portaImpressora = "COM1";
  porta.numeroCaixa = "P1";
  CriarEtq(porta, false);
  TEtiqueta spool;
  spool.idLayoutImpressao = 41;
  spool.imprimeTesteira = true;
  spool.usaSpoolImpressora = true;
  spool.numeroCaixa = "S1";
  CriarEtq(spool, false);
  EXPECT_EQ(spoolPrinter_.Received(0, std::chrono::seconds(20)), "S1\r\n") << "while the lock is held";
  // The one connection is that of the raw label above. Checking after the spooled label has
  // arrived gives the port batch time to print if it ignored the lock.
  EXPECT_EQ(zebra_.Connections(), 1u) << "the port batch waits for the lock";
  // Must come before the wait, as the port batch cannot end while the test holds the lock.
  SecaoCriticaEtiqueta.Release();
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  EXPECT_EQ(zebra_.Received(1), "^XA^FDP1^XZ\r\n");
}

}  // namespace
