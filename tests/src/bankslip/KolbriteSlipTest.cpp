// kolbrite-slip run as a program on good and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <vector>
#include "support/TestPaths.h"

namespace {

struct SlipRun {
  int status;
  std::string out;
  std::string err;
};

SlipRun Slip(const QStringList& args) {
  QProcess p;
  p.start(QString(KB_BINARY_DIR) + "/bin/kolbrite-slip", args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

const char* const kTitulo341 = R"({
  "Cedente": {"Nome": "Frigorífico Kolbrite Ltda", "TipoInscricao": "tiPessoaJuridica",
              "NumeroCPFCGC": "11222333000181",
              "ContaBancaria": {"Banco": {"Codigo": "341"}, "CodigoAgencia": "57",
                                "NumeroConta": "12345", "DigitoConta": "7"}},
  "Sacado": {"Nome": "João da Silva", "NumeroCPFCGC": "12345678909",
             "Endereco": {"Rua": "Rua das Flores", "CEP": "01310100"}},
  "Carteira": "110", "NossoNumero": "12345678", "NumeroDocumento": "NF1001",
  "DataVencimento": "2025-03-10", "ValorDocumento": "1234.56",
  "Instrucoes": ["Não receber após o vencimento"]
})";

class KolbriteSlipTest : public ::testing::Test {
 protected:
  QString Write(const char* name, const std::string& text) {
    const QString path = dir_.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(KolbriteSlipTest, CodePrintsCodeLineAndDigit) {
  const SlipRun r = Slip({"code", Write("t.json", kTitulo341)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "34196101600001234561101234567880057123457000\n"
            "34191.10121 34567.880058 71234.570001 6 10160000123456\n"
            "8\n");
}

TEST_F(KolbriteSlipTest, BarcodeWritesThePng) {
  const QString png = dir_.filePath("code.png");
  const SlipRun r = Slip({"barcode", Write("t.json", kTitulo341), png});
  EXPECT_EQ(r.status, 0) << r.err;
  QImage img(png);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.height(), 50);
  // 44 digits: 22 pairs of 10 elements (3 wide, 7 narrow per digit... 2 wide of 5 each), start
  // and stop: 4 + 220 + 3 elements; widths 4 + 22 * (4 * 3 + 6 * 1) + (3 + 1 + 1).
  EXPECT_EQ(img.width(), 4 + 22 * 18 + 5);
}

TEST_F(KolbriteSlipTest, RemessaAndRetorno) {
  const std::string collection = std::string(R"({"LayoutArquivo": "laCNAB400", "NumeroArquivo": 3,
    "DataArquivo": "2025-02-21", "Titulos": [)") +
                                 kTitulo341 + "]}";
  const QString out = dir_.filePath("r.rem");
  SlipRun r = Slip({"remessa", Write("c.json", collection), out});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(out.toStdString(), std::ios::binary);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.size(), 401u);  // 400 and the CR
    ++lines;
  }
  EXPECT_EQ(lines, 3);
  // The file holds the payers' CPF and CNPJ: the owner's alone.
  EXPECT_EQ(QFile::permissions(out), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
  // CNAB 240 of bank 341 is refused: its composition of the title's number is not known.
  const std::string c240 = std::string(R"({"LayoutArquivo": "laCNAB240", "Titulos": [)") + kTitulo341 + "]}";
  r = Slip({"remessa", Write("c240.json", c240), dir_.filePath("r240.rem")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("O arquivo remessa CNAB240 do banco 341 não está disponível"), std::string::npos)
      << r.err;
  EXPECT_FALSE(QFile::exists(dir_.filePath("r240.rem")));
  // Bank 001's CNAB 240 file registers the number its barcode carries: agreement 1234567 and
  // nosso número 100 give 12345670000000100 in segment P (positions 38-57) and in the barcode.
  std::string bb = kTitulo341;
  bb.replace(bb.find(R"("Codigo": "341"})"), 16, R"("Codigo": "001"}, "DigitoAgencia": "1")");
  bb.replace(bb.find(R"("Nome": "Frigor)"), 1, R"("CodigoConvenio": "1234567", ")");
  bb.replace(bb.find(R"("110")"), 5, R"("17")");
  bb.replace(bb.find(R"("12345678")"), 10, R"("100")");
  const QString bbJson = Write("bb.json", bb);
  r = Slip({"code", bbJson});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 44).substr(25, 17), "12345670000000100") << r.out;
  r = Slip(
      {"remessa",
       Write("bb240.json", R"({"LayoutArquivo": "laCNAB240", "NumeroArquivo": 1, "Titulos": [)" + bb + "]}"),
       dir_.filePath("bb240.rem")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream bbIn(dir_.filePath("bb240.rem").toStdString(), std::ios::binary);
  std::vector<std::string> bbLines;
  while (std::getline(bbIn, line)) bbLines.push_back(line);
  ASSERT_EQ(bbLines.size(), 6u);
  EXPECT_EQ(bbLines[2].substr(13, 1), "P");
  EXPECT_EQ(bbLines[2].substr(37, 20), "12345670000000100   ");

  r = Slip({"retorno", QString(KB_TEST_SOURCE_DIR) + "/fixtures/retorno341.ret"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Tipo ocorrência  : O título foi liquidado"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Nosso número     : 12345678"), std::string::npos);
  EXPECT_NE(r.out.find("Layout do arquivo: CNAB240"), std::string::npos);
}

// Every output of the tool follows one rule: a regular file is replaced whole, and what is no
// regular file (a pipe no one reads, a link, a device) is refused by name, left as it was.
TEST_F(KolbriteSlipTest, OutputsAreRegularFilesOrRefused) {
  const QString t = Write("t.json", kTitulo341);
  const QString c = Write("c.json", std::string(R"({"LayoutArquivo": "laCNAB400", "NumeroArquivo": 3,
    "DataArquivo": "2025-02-21", "Titulos": [)") +
                                        kTitulo341 + "]}");
  const QString fila = dir_.filePath("fila");
  ASSERT_EQ(::mkfifo(fila.toStdString().c_str(), 0600), 0);
  const QString alvo = Write("alvo", "antes");
  const QString link = dir_.filePath("link");
  ASSERT_TRUE(QFile::link(alvo, link));
  const QString velho = Write("velho", "antes");
  struct Target {
    QString path;
    std::string why;  // empty: written
  } targets[] = {{fila, "é um pipe (FIFO)"},
                 {link, "é um link simbólico"},
                 {"/dev/null", "é um dispositivo"},
                 {velho, ""}};
  const QStringList commands[] = {{"barcode", t}, {"png", t}, {"remessa", c}};
  for (const QStringList& command : commands) {
    for (const Target& target : targets) {
      SCOPED_TRACE((command.front() + " " + target.path).toStdString());
      const SlipRun r = Slip(QStringList{command} << target.path);
      if (target.why.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        QFile f(target.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(8) == (command.front() == "remessa" ? "01REMESS" : "\x89PNG\r\n\x1a\n"));
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("kolbrite-slip: Não foi possível gravar o arquivo " + target.path.toStdString() +
                             ": " + target.why + "\n"),
                  std::string::npos)
            << r.err;
      }
    }
  }
  QFile f(alvo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "antes");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{"alvo", "c.json", "fila", "link", "t.json", "velho"}));
}

TEST_F(KolbriteSlipTest, BadInput) {
  struct Case {
    const char* name;
    QStringList args;
    int status;
    std::string err;
  };
  const QString t = Write("t.json", kTitulo341);
  // A pipe no one writes to: reading it would wait for ever.
  const QString fila = dir_.filePath("fila.ret");
  EXPECT_EQ(::mkfifo(fila.toStdString().c_str(), 0600), 0);
  // The fixture return file without its last line (the file trailer).
  std::string cut;
  {
    std::ifstream in(std::string(KB_TEST_SOURCE_DIR) + "/fixtures/retorno341.ret", std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line + "\n");
    for (size_t i = 0; i + 1 < lines.size(); ++i) cut += lines[i];
  }
  const Case cases[] = {
      {"no command", {}, 2, "usage: kolbrite-slip code TITLE.json\n"},
      {"unknown command", {"html", t}, 2, "usage:"},
      {"missing file", {"code", dir_.filePath("none.json")}, 1, "none.json: cannot be read"},
      {"not json", {"code", Write("a.json", "{")}, 1, "a.json: not JSON"},
      {"not an object", {"code", Write("b.json", "[1]")}, 1, "b.json: a JSON object is expected"},
      {"unknown member",
       {"code", Write("c.json", R"({"Cedente": {"Nom": "x"}})")},
       1,
       "kolbrite-slip: Cedente.Nom: unknown member\n"},
      {"bad date",
       {"code", Write("d.json", R"({"DataVencimento": "10/03/2025"})")},
       1,
       "kolbrite-slip: DataVencimento: \"10/03/2025\" is not a date like \"2025-03-10\"\n"},
      {"bad money",
       {"code", Write("e.json", R"({"ValorDocumento": "1,50"})")},
       1,
       "kolbrite-slip: ValorDocumento: \"1,50\" is not an amount like \"1234.56\"\n"},
      {"money as number",
       {"code", Write("f.json", R"({"ValorDocumento": 1.5})")},
       1,
       "kolbrite-slip: ValorDocumento: a text is expected\n"},
      {"bad enumeration",
       {"code", Write("g.json", R"({"AceiteDocumento": "S"})")},
       1,
       "kolbrite-slip: AceiteDocumento: \"S\" is none of adSim, adNao\n"},
      {"no module",
       {"code", Write("h.json", R"({"Cedente": {"ContaBancaria": {"Banco": {"Codigo": "999"}}}})")},
       1,
       "kolbrite-slip: Os boletos para o banco 999 não estão disponíveis\n"},
      {"value too large",
       {"code",
        Write(
            "i.json",
            R"({"ValorDocumento": "100000000", "Cedente": {"ContaBancaria": {"Banco": {"Codigo": "237"}}}})")},
       1,
       "kolbrite-slip: O valor do documento 100000000.00 não cabe nas dez posições de valor do código de "
       "barras\n"},
      {"registered title of no value",
       {"code",
        Write("v0.json",
              std::string(kTitulo341).replace(std::string(kTitulo341).find("\"1234.56\""), 9, "\"0.00\""))},
       1,
       "kolbrite-slip: O valor do documento 0.00 deve ser maior que zero: um título de cobrança registrada "
       "leva o seu valor\n"},
      // The slip's QR must be a PIX BR Code: a wrong CRC or any other text is refused.
      {"QR code with a wrong CRC",
       {"png", t, dir_.filePath("x"), "--qrcode",
        "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano "
        "de "
        "Tal6008BRASILIA62070503***63041D3E"},
       1,
       "kolbrite-slip: --qrcode não é um BR Code PIX válido: CRC inválido: esperado 1D3D\n"},
      {"QR code that is no BR Code",
       {"pdf", t, "--qrcode", "https://example.com/pagar"},
       1,
       "kolbrite-slip: --qrcode não é um BR Code PIX válido: BR Code mal formado\n"},
      {"collection without titles",
       {"remessa", Write("j.json", "{}"), dir_.filePath("x")},
       1,
       "kolbrite-slip: Titulos: missing\n"},
      {"empty collection",
       {"remessa", Write("k.json", R"({"Titulos": []})"), dir_.filePath("x")},
       1,
       "kolbrite-slip: Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia\n"},
      {"return file missing", {"retorno", dir_.filePath("none.ret")}, 1, "não foi localizado"},
      {"return file of two lines",
       {"retorno", Write("dois.ret", "02RETORNO01COBRANCA\r\n9\r\n")},
       1,
       "dois.ret: o arquivo tem menos de três linhas; nenhum título foi lido\n"},
      {"return file cut",
       {"retorno", Write("cut.ret", cut)},
       1,
       "kolbrite-slip: Arquivo retorno recusado na linha 6: falta o trailer de arquivo\n"},
      {"date with a letter",
       {"code", Write("d2.json", R"({"DataVencimento": "2025-03-1x"})")},
       1,
       "kolbrite-slip: DataVencimento: \"2025-03-1x\" is not a date like \"2025-03-10\"\n"},
      {"date without a day",
       {"code", Write("d3.json", R"({"DataVencimento": "2025-02-30"})")},
       1,
       "kolbrite-slip: DataVencimento: \"2025-02-30\" is not a date like \"2025-03-10\"\n"},
      {"repeated member",
       {"code", Write("m1.json", R"({"NossoNumero": "12345678", "Carteira": "110", "NossoNumero": "1"})")},
       1,
       "m1.json: NossoNumero: member repeated\n"},
      {"repeated member written with an escape",
       {"code", Write("m2.json", R"({"NossoNumero": "1", "Nosso\u004eumero": "2"})")},
       1,
       "m2.json: NossoNumero: member repeated\n"},
      {"repeated member of a nested object",
       {"code", Write("m3.json", R"({"Sacado": {"Nome": "a", "Endereco": {"CEP": "1", "CEP": "2"}}})")},
       1,
       "m3.json: Sacado.Endereco.CEP: member repeated\n"},
      {"repeated member of a title in a collection",
       {"remessa",
        Write("m4.json", R"({"Titulos": [{"Carteira": "1"}, {"Carteira": "1", "Carteira": "2"}]})"),
        dir_.filePath("x")},
       1,
       "m4.json: Titulos[1].Carteira: member repeated\n"},
      {"text longer than any field",
       {"code", Write("n.json", "{\"Sacado\": {\"Nome\": \"" + std::string(10000000, 'A') + "\"}}")},
       1,
       "kolbrite-slip: Sacado.Nome: a text of at most 150 characters is expected (10000000 given)\n"},
      {"non-digit in a bank field",
       {"code",
        Write("o.json",
              std::string(kTitulo341).replace(std::string(kTitulo341).find("\"57\""), 4, "\"0057-1\""))},
       1,
       "kolbrite-slip: O campo agência (0057-1) deve ter só dígitos\n"},
      {"zero nosso número",
       {"code", Write("p.json", std::string(kTitulo341)
                                    .replace(std::string(kTitulo341).find("\"NossoNumero\": \"12345678\""),
                                             25, "\"NossoNumero\": \"00000000\""))},
       1,
       "kolbrite-slip: O nosso número do título não pode ser zero (00000000)\n"},
      {"title file that never ends",
       {"code", "/dev/zero"},
       1,
       "kolbrite-slip: /dev/zero: not a regular file\n"},
      {"title file that is a folder", {"code", dir_.path()}, 1, ": not a regular file\n"},
      {"return file that never ends",
       {"retorno", "/dev/zero"},
       1,
       "kolbrite-slip: /dev/zero não é um arquivo de retorno: não é um arquivo comum (é um dispositivo)\n"},
      {"return file that is a folder", {"retorno", dir_.path()}, 1, "não é um arquivo comum (é uma pasta)\n"},
      {"return file that is a pipe", {"retorno", fila}, 1, "não é um arquivo comum (é um pipe)\n"},
      {"empty nosso número",
       {"code",
        Write(
            "l.json",
            R"({"NossoNumero": "", "Carteira": "110", "Cedente": {"ContaBancaria": {"Banco": {"Codigo": "341"},
                "CodigoAgencia": "57", "NumeroConta": "12345"}}})")},
       1,
       "kolbrite-slip: O nosso número do título está vazio\n"},
  };
  for (const Case& c : cases) {
    const SlipRun r = Slip(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("x")));
}

}  // namespace
