// Remittance and return files and the collection report. Expected records are written field by
// field from the layouts (position, text), blanks elsewhere, so that a field in the wrong place
// shows as a differing line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <iterator>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/Auxiliares.h"
#include "bankslip/modulos/Cnab.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"
#include "support/MessageOf.h"
#include "support/TestPaths.h"

// The pack's modules by class name (to put one back after a test replaced it).
std::vector<std::pair<std::string, TcbFabricaModulo>> ModulosDoPacote();

namespace {

struct Field {
  int pos;
  std::string text;
};

// A record of width characters with each text at its position (from 1).
std::string Rec(int width, const std::vector<Field>& fields) {
  std::string line(static_cast<size_t>(width), ' ');
  std::vector<bool> used(static_cast<size_t>(width), false);
  for (const Field& f : fields) {
    for (size_t i = 0; i < f.text.size(); ++i) {
      const size_t p = static_cast<size_t>(f.pos - 1) + i;
      EXPECT_LT(p, line.size()) << "field at " << f.pos;
      if (p >= line.size()) break;
      EXPECT_FALSE(used[p]) << "overlap at " << p + 1;
      used[p] = true;
      line[p] = f.text[i];
    }
  }
  return line;
}

std::string Z(int n) {
  return std::string(static_cast<size_t>(n), '0');
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

void Beneficiario(TcbTitulo& t, const char* banco) {
  TcbCedente& c = t.Cedente();
  c.TipoInscricao = tiPessoaJuridica;
  c.NumeroCPFCGC = "11222333000181";
  c.Nome = "Frigorífico Kolbrite Ltda";
  c.CodigoConvenio = "123456";
  c.CodigoEmpresaBanco = "4271234";
  auto& a = c.ContaBancaria();
  a.Banco().SetCodigo(banco);
  a.CodigoAgencia = std::string(banco) == "237" ? "1234" : "57";
  a.NumeroConta = "12345";
  a.DigitoConta = std::string(banco) == "237" ? "6" : "7";
}

// Two titles: a plain one to a person, one with interest, discount, protest and a guarantor.
void Fill(TcbCobranca& cob, const char* banco) {
  cob.NumeroArquivo = 7;
  cob.DataArquivo = forms::EncodeDate(2025, 2, 21) + forms::EncodeTime(14, 30, 5, 0);
  TcbTitulo t1;
  Beneficiario(t1, banco);
  t1.NossoNumero = std::string(banco) == "237" ? "2" : "12345678";
  t1.Carteira = std::string(banco) == "237" ? "09" : "110";
  t1.NumeroDocumento = "NF1001";
  t1.SeuNumero = "PED-1";
  t1.DataDocumento = forms::EncodeDate(2025, 2, 20);
  t1.DataVencimento = forms::EncodeDate(2025, 3, 10);
  t1.ValorDocumento = Currency::Parse("1234.56");
  t1.EspecieDocumento = edDuplicataMercantil;
  TcbPessoa& s = t1.Sacado();
  s.TipoInscricao = tiPessoaFisica;
  s.NumeroCPFCGC = "12345678909";
  s.Nome = "João da Silva";
  s.Endereco().Rua = "Rua das Flores";
  s.Endereco().Numero = "100";
  s.Endereco().Bairro = "Centro";
  s.Endereco().Cidade = "São Paulo";
  s.Endereco().Estado = "SP";
  s.Endereco().CEP = "01310-100";  // written the usual way: the files carry its eight digits
  cob.Titulos().Add(t1);

  TcbTitulo t2;
  t2.Assign(t1);
  t2.NossoNumero = std::string(banco) == "237" ? "3" : "12345679";
  t2.NumeroDocumento = "NF1002";
  t2.SeuNumero = "PED-2";
  t2.ValorDocumento = Currency::Parse("10");
  t2.ValorMoraJuros = Currency::Parse("0.10");
  t2.DataMoraJuros = forms::EncodeDate(2025, 3, 11);
  t2.ValorDesconto = Currency::Parse("1");
  t2.DataDesconto = forms::EncodeDate(2025, 3, 5);
  t2.DataProtesto = forms::EncodeDate(2025, 3, 15);
  TcbPessoa& s2 = t2.Sacado();
  s2.TipoInscricao = tiPessoaJuridica;
  s2.NumeroCPFCGC = "99888777000100";
  s2.Nome = "Açougue Bom Corte Ltda";
  s2.Endereco().Rua = "Av. Brasil";
  s2.Endereco().Numero = "2000";
  s2.Endereco().Complemento = "sala 3";
  s2.Endereco().Bairro = "Jardim América";
  s2.Endereco().CEP = "01430-001";
  t2.SacadoAvalista().TipoInscricao = tiPessoaFisica;
  t2.SacadoAvalista().NumeroCPFCGC = "98765432100";
  t2.SacadoAvalista().Nome = "Maria Souza";
  cob.Titulos().Add(t2);
}

// A bank of these tests that follows FEBRABAN's CNAB 240 layout and whose identification of the
// title is known: its nosso número in ten digits and their modulo-11 digit, left-aligned in
// segment P. One routine composes that number for the barcode and for the file, as a bank of the
// pack must before its CNAB 240 remittance is written (001 has one; the others' compositions
// are not known, and their CNAB 240 remittances are refused).
std::string NumeroTeste(const TcbTitulo& t) {
  const std::string n = modulos::NossoNumero(t, 10);
  return n + DigitoModulo11(n, 9);
}

std::string IdentificacaoTeste(const TcbTitulo& t) {
  return NumeroTeste(t) + std::string(9, ' ');
}

TcbFabricaModulo ModuloTeste() {
  return [] {
    auto m = std::make_unique<TcbModuloBanco>();
    m->GetNomeBanco = [] { return std::string("Banco de Teste S.A."); };
    m->GetCampoLivreCodigoBarra = [](const TcbTitulo& t) {
      const TcbContaBancaria& c = t.Cedente().ContaBancaria();
      return "0000" + modulos::Num(c.CodigoAgencia, 4, "agência") + NumeroTeste(t) +
             modulos::Num(c.NumeroConta, 6, "conta");
    };
    m->CalcularDigitoNossoNumero = [](const TcbTitulo& t) { return NumeroTeste(t).substr(10); };
    m->GerarRemessa = [](TcbCobranca& cob, std::vector<std::string>& lines) {
      return cnab::GerarRemessa240(cob, lines, IdentificacaoTeste);
    };
    m->LerRetorno = cnab::LerRetorno240;
    return m;
  };
}

// Puts the test bank's module under a bank code for the life of the object, then the module that
// was there before (the pack's own, for a code of the pack).
class ModuloDeTeste {
 public:
  explicit ModuloDeTeste(const std::string& codigo) : nome_("TcbBanco" + codigo) {
    RegistrarModuloBanco(nome_, ModuloTeste());
  }
  ~ModuloDeTeste() {
    RemoverRegistroModuloBanco(nome_);
    for (auto& [nome, fabrica] : ModulosDoPacote())
      if (nome == nome_) RegistrarModuloBanco(nome, fabrica);
  }

 private:
  std::string nome_;
};

class ArquivosTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
  ModuloDeTeste teste_{"998"};
};

// The FEBRABAN CNAB 240 remittance of a bank whose identification of the title is known (the
// test bank): every record field by field.
TEST_F(ArquivosTest, Remessa240ByteForByte) {
  TcbCobranca cob;
  Fill(cob, "998");
  cob.LayoutArquivo = laCNAB240;
  cob.NomeArquivo = Path("remessa240.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  EXPECT_EQ(cob.TipoMovimento, tmRemessa);

  const std::string conta = "00057 000000012345";  // agency, its blank digit, account
  const std::vector<std::string> expected = {
      Rec(240, {{1, "998"},
                {4, "0000"},
                {8, "0"},
                {18, "2"},
                {19, "11222333000181"},
                {33, "123456"},
                {53, conta},
                {71, "7"},
                {73, "FRIGORIFICO KOLBRITE LTDA"},
                {103, "BANCO DE TESTE S.A."},
                {143, "1"},
                {144, "21022025"},
                {152, "143005"},
                {158, "000007"},
                {164, "103"},
                {167, "00000"}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "1"},
                {9, "R"},
                {10, "01"},
                {14, "060"},
                {18, "2"},
                {19, "011222333000181"},
                {34, "123456"},
                {54, conta},
                {72, "7"},
                {74, "FRIGORIFICO KOLBRITE LTDA"},
                {184, "00000007"},
                {192, "21022025"},
                {200, Z(8)}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "3"},
                {9, "00001"},
                {14, "P"},
                {16, "01"},
                {18, conta},
                {36, "7"},
                {38, "00123456789"},
                {58, "11122"},
                {63, "NF1001"},
                {78, "10032025"},
                {86, "000000000123456"},
                {101, "000000"},
                {107, "02"},
                {109, "N"},
                {110, "20022025"},
                {118, "3"},
                {119, Z(23)},
                {142, "0"},
                {143, Z(23)},
                {166, Z(15)},
                {181, Z(15)},
                {196, "PED-1"},
                {221, "300"},
                {224, "2000"},
                {228, "09"},
                {230, Z(10)}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "3"},
                {9, "00002"},
                {14, "Q"},
                {16, "01"},
                {18, "1"},
                {19, "000012345678909"},
                {34, "JOAO DA SILVA"},
                {74, "RUA DAS FLORES 100"},
                {114, "CENTRO"},
                {129, "01310100"},
                {137, "SAO PAULO"},
                {152, "SP"},
                {154, "0"},
                {155, Z(15)},
                {210, "000"}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "3"},
                {9, "00003"},
                {14, "P"},
                {16, "01"},
                {18, conta},
                {36, "7"},
                {38, "00123456797"},
                {58, "11122"},
                {63, "NF1002"},
                {78, "10032025"},
                {86, "000000000001000"},
                {101, "000000"},
                {107, "02"},
                {109, "N"},
                {110, "20022025"},
                {118, "1"},
                {119, "11032025"},
                {127, "000000000000010"},
                {142, "1"},
                {143, "05032025"},
                {151, "000000000000100"},
                {166, Z(15)},
                {181, Z(15)},
                {196, "PED-2"},
                {221, "105"},
                {224, "2000"},
                {228, "09"},
                {230, Z(10)}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "3"},
                {9, "00004"},
                {14, "Q"},
                {16, "01"},
                {18, "2"},
                {19, "099888777000100"},
                {34, "ACOUGUE BOM CORTE LTDA"},
                {74, "AV. BRASIL 2000 SALA 3"},
                {114, "JARDIM AMERICA"},
                {129, "01430001"},
                {137, "SAO PAULO"},
                {152, "SP"},
                {154, "1"},
                {155, "000098765432100"},
                {170, "MARIA SOUZA"},
                {210, "000"}}),
      Rec(240, {{1, "998"},
                {4, "0001"},
                {8, "5"},
                {18, "000006"},
                {24, "000002"},
                {30, "00000000000124456"},
                {47, Z(69)}}),
      Rec(240, {{1, "998"}, {4, "9999"}, {8, "9"}, {18, "000001"}, {24, "000008"}, {30, "000000"}}),
  };
  const std::string written = ReadFile(cob.NomeArquivo);
  EXPECT_EQ(written, Join(expected));
}

// Santander's file and batch headers, field by field from the bank's CNAB 240 collection manual
// (file header: type of document at 17, document 18-32, transmission code 33-47, bank name
// 103-132, date 144-151, sequence 158-163, version "040" at 164-166; batch header: version "030"
// at 14-16, document 18-33, transmission code 54-68, file number 184-191, date 192-199, blanks
// to the end). The segments follow the FEBRABAN layout. Santander's identification of the title
// is not known, so the pack refuses its CNAB 240 remittance: the headers are written here for a
// module of the tests put under code 033.
TEST_F(ArquivosTest, Remessa240SantanderHeaders) {
  const ModuloDeTeste santander("033");
  TcbCobranca cob;
  Fill(cob, "033");
  cob.LayoutArquivo = laCNAB240;
  cob.NomeArquivo = Path("santander.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  const std::string written = ReadFile(cob.NomeArquivo);
  ASSERT_GE(written.size(), 2u * 242);
  EXPECT_EQ(written.substr(0, 240), Rec(240, {{1, "033"},
                                              {4, "0000"},
                                              {8, "0"},
                                              {17, "2"},
                                              {18, "011222333000181"},
                                              {33, "000000000123456"},
                                              {73, "FRIGORIFICO KOLBRITE LTDA"},
                                              {103, "BANCO SANTANDER"},
                                              {143, "1"},
                                              {144, "21022025"},
                                              {158, "000007"},
                                              {164, "040"}}));
  EXPECT_EQ(written.substr(242, 240), Rec(240, {{1, "033"},
                                                {4, "0001"},
                                                {8, "1"},
                                                {9, "R"},
                                                {10, "01"},
                                                {14, "030"},
                                                {18, "2"},
                                                {19, "011222333000181"},
                                                {54, "000000000123456"},
                                                {74, "FRIGORIFICO KOLBRITE LTDA"},
                                                {184, "00000007"},
                                                {192, "21022025"}}));
  EXPECT_EQ(written.substr(484 + 13, 1), "P");

  TcbCobranca longo;
  Fill(longo, "033");
  longo.LayoutArquivo = laCNAB240;
  longo.NomeArquivo = Path("santander2.rem");
  for (int i = 0; i < longo.Titulos().Count(); ++i)
    longo.Titulos().Items(i).Cedente().CodigoConvenio = "1234567890123456";
  EXPECT_EQ(MessageOf([&] { longo.GerarRemessa(); }),
            "O campo código de transmissão (1234567890123456) tem mais de 15 dígitos");
}

TEST_F(ArquivosTest, Remessa400ItauByteForByte) {
  TcbCobranca cob;
  Fill(cob, "341");
  cob.NomeArquivo = Path("itau.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  const std::string conta =
      "0057"
      "00"
      "12345"
      "7";
  auto detail = [&](const char* seq, const char* nn, const char* doc, const char* seu, const char* valor,
                    std::vector<Field> rest) {
    std::vector<Field> f = {{1, "1"},        {2, "02"},    {4, "11222333000181"},
                            {18, conta},     {34, "0000"}, {38, seu},
                            {63, nn},        {71, Z(13)},  {84, "110"},
                            {108, "I"},      {109, "01"},  {111, doc},
                            {121, "100325"}, {127, valor}, {140, "341"},
                            {143, "00000"},  {148, "01"},  {150, "N"},
                            {151, "200225"}, {193, Z(26)}, {395, seq}};
    f.insert(f.end(), rest.begin(), rest.end());
    return Rec(400, f);
  };
  const std::vector<std::string> expected = {
      Rec(400, {{1, "01REMESSA01COBRANCA"},
                {27, conta},
                {47, "FRIGORIFICO KOLBRITE LTDA"},
                {77, "341"},
                {80, "BANCO ITAU SA"},
                {95, "210225"},
                {395, "000001"}}),
      detail("000002", "12345678", "NF1001", "PED-1", "0000000123456",
             {{157, "0000"},
              {161, Z(13)},
              {174, "000000"},
              {180, Z(13)},
              {219, "01"},
              {221, "00012345678909"},
              {235, "JOAO DA SILVA"},
              {275, "RUA DAS FLORES 100"},
              {315, "CENTRO"},
              {327, "01310100"},
              {335, "SAO PAULO"},
              {350, "SP"},
              {386, "00000000"}}),
      detail("000003", "12345679", "NF1002", "PED-2", "0000000001000",
             {{161, "0000000000010"},
              {174, "050325"},
              {180, "0000000000100"},
              {219, "02"},
              {221, "99888777000100"},
              {235, "ACOUGUE BOM CORTE LTDA"},
              {275, "AV. BRASIL 2000 SALA 3"},
              {315, "JARDIM AMERI"},
              {327, "01430001"},
              {335, "SAO PAULO"},
              {350, "SP"},
              {352, "MARIA SOUZA"},
              {386, "110325"},
              // Protest on 2025-03-15, five days after the due date: instruction 09, term 05.
              {157, "0900"},
              {392, "05"}}),
      Rec(400, {{1, "9"}, {395, "000004"}}),
  };
  EXPECT_EQ(ReadFile(cob.NomeArquivo), Join(expected));
}

TEST_F(ArquivosTest, Remessa400BradescoByteForByte) {
  TcbCobranca cob;
  Fill(cob, "237");
  cob.Titulos().Delete(1);
  cob.NomeArquivo = Path("bradesco.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  // Portfolio 09 with number 2: 9 * 7 + 2 * 2 = 67, remainder 1: digit "P".
  const std::vector<std::string> expected = {
      Rec(400, {{1, "01REMESSA01COBRANCA"},
                {27, "00000000000004271234"},
                {47, "FRIGORIFICO KOLBRITE LTDA"},
                {77, "237"},
                {80, "BRADESCO"},
                {95, "210225"},
                {109, "MX"},
                {111, "0000007"},
                {395, "000001"}}),
      Rec(400, {{1, "1"},
                {2, Z(19)},
                {21,
                 "0009"
                 "01234"
                 "0012345"
                 "6"},
                {38, "PED-1"},
                {63, "000"},
                {66, "00000"},
                {71, "00000000002"},
                {82, "P"},
                {83, Z(10)},
                {93, "2N"},
                {106, "2"},
                {109, "01"},
                {111, "NF1001"},
                {121, "100325"},
                {127, "0000000123456"},
                {140, "00000000"},
                {148, "01"},
                {150, "N"},
                {151, "200225"},
                {157, "0000"},
                {161, Z(13)},
                {174, "000000"},
                {180, Z(39)},
                {219, "01"},
                {221, "00012345678909"},
                {235, "JOAO DA SILVA"},
                {275, "RUA DAS FLORES 100"},
                {327, "01310100"},
                {395, "000002"}}),
      Rec(400, {{1, "9"}, {395, "000003"}}),
  };
  EXPECT_EQ(ReadFile(cob.NomeArquivo), Join(expected));
}

// A title with a protest or write-off date carries the bank's instruction and its days in CNAB
// 400: Bradesco's first and second instruction (157-158, 159-160), Itaú's first instruction
// with the term at 392-393.
TEST_F(ArquivosTest, Remessa400ProtestAndWriteOffInstructions) {
  struct Case {
    const char* bank;
    int protesto, baixa;  // days after the due date; 0 for none
    const char* instrucoes;
    const char* prazo;  // 392-393 (Itaú)
  };
  const Case cases[] = {
      {"237", 5, 0, "0605", nullptr}, {"237", 0, 30, "1830", nullptr}, {"237", 10, 30, "0610", nullptr},
      {"237", 0, 0, "0000", nullptr}, {"341", 5, 0, "0900", "05"},     {"341", 12, 30, "0900", "12"},
      {"341", 0, 0, "0000", "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bank) + " " + c.instrucoes);
    TcbCobranca cob;
    Fill(cob, c.bank);
    cob.Titulos().Delete(1);
    TcbTitulo& t = cob.Titulos()[0];
    if (c.protesto) t.DataProtesto = t.DataVencimento + c.protesto;
    if (c.baixa) t.DataBaixa = t.DataVencimento + c.baixa;
    cob.NomeArquivo = Path("instr.rem");
    ASSERT_TRUE(cob.GerarRemessa());
    const std::string detail = ReadFile(cob.NomeArquivo).substr(402, 400);
    EXPECT_EQ(detail.substr(156, 4), c.instrucoes);
    if (c.prazo) {
      EXPECT_EQ(detail.substr(391, 2), c.prazo);
    }
  }
  // A protest date on the due date is no term.
  TcbCobranca cob;
  Fill(cob, "237");
  cob.Titulos()[0].DataProtesto = cob.Titulos()[0].DataVencimento;
  cob.NomeArquivo = Path("instr.rem");
  EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
            "Título 1: O campo dias para protesto (0) pede uma data depois do vencimento");
}

// Each remittance command goes with its own code in each layout (FEBRABAN CNAB 240, the CNAB 400
// manuals of 237 and 341), or is refused when the layout has none: none falls to "31" unasked.
// "Debitar em conta" has a code in none of them.
TEST_F(ArquivosTest, RemessaCommandCodes) {
  struct Case {
    TTipoOcorrencia tipo;
    const char* c240;      // P and Q 16-17; nullptr: refused
    const char* bradesco;  // 109-110
    const char* itau;      // 109-110
  };
  const Case cases[] = {
      {toRemessaRegistrar, "01", "01", "01"},
      {toRemessaBaixar, "02", "02", "02"},
      {toRemessaDebitarEmConta, nullptr, nullptr, nullptr},
      {toRemessaConcederAbatimento, "04", "04", "04"},
      {toRemessaCancelarAbatimento, "05", "05", "05"},
      {toRemessaConcederDesconto, "07", nullptr, nullptr},
      {toRemessaCancelarDesconto, "08", nullptr, nullptr},
      {toRemessaAlterarVencimento, "06", "06", "06"},
      {toRemessaProtestar, "09", "09", "09"},
      // Cancel the protest and keep the title: FEBRABAN's 11 (10 also writes it off), Itaú's 18;
      // Bradesco's 18 writes it off, and its code that keeps it is not confirmed: refused.
      {toRemessaCancelarInstrucaoProtesto, "11", nullptr, "18"},
      {toRemessaDispensarJuros, "13", nullptr, "47"},
      {toRemessaAlterarNomeEnderecoSacado, "23", "31", "31"},
      {toRemessaAlterarNumeroControle, "22", "07", "07"},
      {toRemessaOutrasOcorrencias, "31", "31", "31"},
      {toRetornoLiquidado, nullptr, nullptr, nullptr},
  };
  struct Layout {
    const char* bank;
    TLayoutArquivo layout;
    const char* name;
  };
  const Layout layouts[] = {
      {"998", laCNAB240, "CNAB240"}, {"237", laCNAB400, "CNAB400"}, {"341", laCNAB400, "CNAB400"}};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      const char* expected = k == 0 ? c.c240 : k == 1 ? c.bradesco : c.itau;
      SCOPED_TRACE(TextoTipoOcorrencia(c.tipo) + " " + layouts[k].bank + " " + layouts[k].name);
      TcbCobranca cob;
      Fill(cob, layouts[k].bank);
      cob.LayoutArquivo = layouts[k].layout;
      cob.Titulos()[1].TipoOcorrencia = c.tipo;
      cob.NomeArquivo = Path("comando.rem");
      QFile::remove(QString::fromStdString(cob.NomeArquivo));
      if (!expected) {
        EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
                  "Título 2: o comando \"" + TextoTipoOcorrencia(c.tipo) +
                      "\" não tem código no arquivo remessa " + layouts[k].name + " do banco " +
                      layouts[k].bank);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
        continue;
      }
      ASSERT_TRUE(cob.GerarRemessa());
      const std::string file = ReadFile(cob.NomeArquivo);
      if (k == 0) {
        EXPECT_EQ(file.substr(4 * 242 + 15, 2), expected);  // segment P of the second title
        EXPECT_EQ(file.substr(5 * 242 + 15, 2), expected);  // its segment Q
      } else {
        EXPECT_EQ(file.substr(2 * 402 + 108, 2), expected);
      }
    }
  }
}

// The slip's distribution (P 62) says who delivers it, apart from who emits it (P 61).
TEST_F(ArquivosTest, Remessa240EmissionAndDistribution) {
  const std::pair<TEmissaoBoleto, const char*> cases[] = {
      {ebBancoEmite, "11"}, {ebClienteEmite, "22"}, {ebBancoReemite, "41"}, {ebBancoNaoReemite, "52"}};
  for (const auto& [emissao, expected] : cases) {
    TcbCobranca cob;
    Fill(cob, "998");
    cob.LayoutArquivo = laCNAB240;
    cob.Titulos()[0].EmissaoBoleto = emissao;
    cob.NomeArquivo = Path("emissao.rem");
    ASSERT_TRUE(cob.GerarRemessa());
    EXPECT_EQ(ReadFile(cob.NomeArquivo).substr(2 * 242 + 60, 2), expected);
  }
}

// A batch numbers its details in five digits: 50,000 titles (100,000 segments) go in two batches,
// each numbered from 1 with its own trailer, and the file trailer counts both.
TEST_F(ArquivosTest, Remessa240SplitsBatchesAtTheLayoutsLimit) {
  TcbCobranca cob;
  Fill(cob, "998");
  cob.LayoutArquivo = laCNAB240;
  cob.Titulos().Delete(1);
  TcbTitulo modelo;
  modelo.Assign(cob.Titulos()[0]);
  for (int i = 1; i < 50000; ++i) {
    modelo.NossoNumero = std::to_string(10000000 + i);
    cob.Titulos().Add(modelo);
  }
  cob.NomeArquivo = Path("grande.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  std::vector<std::string> lines;
  {
    std::ifstream in(cob.NomeArquivo, std::ios::binary);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l.substr(0, 240));
  }
  ASSERT_EQ(lines.size(), 1u + (1 + 99998 + 1) + (1 + 2 + 1) + 1);
  auto field = [&](size_t line, int pos, int len) {
    return lines[line].substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len));
  };
  EXPECT_EQ(field(1, 4, 5), "00011");
  EXPECT_EQ(field(99999, 4, 11),
            "0001"
            "3"
            "99998"
            "Q");  // the last title of the first batch
  EXPECT_EQ(field(100000, 4, 4) + field(100000, 8, 1), "00015");
  EXPECT_EQ(field(100000, 18, 12),
            "100000"
            "049999");
  EXPECT_EQ(field(100001, 4, 5), "00021");
  EXPECT_EQ(field(100002, 4, 11),
            "0002"
            "3"
            "00001"
            "P");
  EXPECT_EQ(field(100002, 38, 10), "0010049999");
  EXPECT_EQ(field(100004, 4, 5) + field(100004, 18, 12),
            "00025"
            "000004"
            "000001");
  EXPECT_EQ(field(100005, 4, 5) + field(100005, 18, 12),
            "99999"
            "000002"
            "100006");
}

TEST_F(ArquivosTest, RemessaRefusals) {
  TcbCobranca cob;
  cob.NomeArquivo = Path("x.rem");
  EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
            "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));

  // Titles of another account or bank in one file.
  Fill(cob, "341");
  cob.Titulos()[1].Cedente().ContaBancaria().NumeroConta = "99999";
  EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
            "O título 2 difere do primeiro no campo conta (99999 e não 12345); um arquivo remessa leva os "
            "títulos de um só cedente, conta e convênio do banco 341");
  cob.Titulos()[1].Cedente().ContaBancaria().NumeroConta = "12345";
  cob.Titulos()[1].Cedente().ContaBancaria().Banco().SetCodigo("237");
  EXPECT_THROW(cob.GerarRemessa(), forms::Exception);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));

  struct Case {
    const char* bank;
    const char* message;
  };
  const Case cases[] = {
      {"999", "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
      {"745", "A geração de arquivo remessa para o banco 745 não está disponível"},
      {"001", "O banco 001 não tem arquivo remessa com o layout pedido"},
  };
  for (const Case& c : cases) {
    TcbCobranca one;
    one.NomeArquivo = Path("y.rem");
    TcbTitulo t;
    t.Cedente().ContaBancaria().Banco().SetCodigo(c.bank);
    one.Titulos().Add(t);
    EXPECT_EQ(MessageOf([&] { one.GerarRemessa(); }), c.message);
  }
}

// A number or code too long for its field refuses the whole file, naming the title and the
// field: cut, two titles would be registered under one number.
TEST_F(ArquivosTest, RemessaRefusesOverlongAndMissingNumbers) {
  struct Case {
    const char* bank;
    TLayoutArquivo layout;
    std::function<void(TcbTitulo&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"341", laCNAB400, [](TcbTitulo& t) { t.NossoNumero = "112345678"; },
       "Título 2: O campo nosso número (112345678) tem mais de 8 dígitos"},
      {"998", laCNAB240, [](TcbTitulo& t) { t.NossoNumero = "12345678901"; },
       "Título 2: O campo nosso número (12345678901) tem mais de 10 dígitos"},
      {"341", laCNAB400, [](TcbTitulo& t) { t.NossoNumero = ""; },
       "Título 2: O nosso número do título está vazio"},
      {"998", laCNAB240, [](TcbTitulo& t) { t.NossoNumero = " "; },
       "Título 2: O nosso número do título está vazio"},
      {"237", laCNAB400, [](TcbTitulo& t) { t.Cedente().ContaBancaria().NumeroConta = "12345678"; },
       "O título 2 difere do primeiro no campo conta (12345678 e não 12345); um arquivo remessa leva os "
       "títulos de um só cedente, conta e convênio do banco 237"},
      {"237", laCNAB400, [](TcbTitulo& t) { t.Sacado().NumeroCPFCGC = "123456789012345"; },
       "Título 2: O campo CPF/CNPJ do sacado (123456789012345) tem mais de 14 dígitos"},
  };
  for (const Case& c : cases) {
    TcbCobranca cob;
    Fill(cob, c.bank);
    cob.LayoutArquivo = c.layout;
    cob.NomeArquivo = Path("longo.rem");
    c.change(cob.Titulos()[1]);
    EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }), c.message);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo))) << c.message;
  }
  // An account too long for the file, on every title.
  TcbCobranca cob;
  Fill(cob, "237");
  for (int i = 0; i < cob.Titulos().Count(); ++i)
    cob.Titulos()[i].Cedente().ContaBancaria().NumeroConta = "12345678";
  cob.NomeArquivo = Path("conta.rem");
  EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
            "Título 1: O campo conta (12345678) tem mais de 7 dígitos");
  // The bank numbers the title: an empty number goes as zeros.
  TcbCobranca banco;
  Fill(banco, "237");
  banco.Titulos().Delete(1);
  banco.Titulos()[0].NossoNumero = "";
  banco.Titulos()[0].EmissaoBoleto = ebBancoEmite;
  banco.NomeArquivo = Path("banco.rem");
  ASSERT_TRUE(banco.GerarRemessa());
  EXPECT_NE(ReadFile(banco.NomeArquivo)
                .find("00000000000"
                      "0"),
            std::string::npos);
}

// Segment P carries the bank's identification of the title as its barcode carries it, written
// by the routine that composes the barcode (the test bank: number and digit, left-aligned). A
// bank of the pack whose composition is not known refuses its CNAB 240 remittance, writing
// nothing, rather than register a number the slip does not carry.
TEST_F(ArquivosTest, Remessa240CarriesTheBarcodesNumber) {
  TcbCobranca cob;
  Fill(cob, "998");
  cob.LayoutArquivo = laCNAB240;
  cob.NomeArquivo = Path("numero.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  const std::string file = ReadFile(cob.NomeArquivo);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string p = file.substr(static_cast<size_t>(2 + 2 * i) * 242, 240);
    ASSERT_EQ(p[13], 'P');
    // The free field: "0000", agency (4), the number (11), account (6).
    const std::string code = cob.Titulos()[i].CodigoBarra()->Codigo;
    EXPECT_EQ(p.substr(37, 20), code.substr(27, 11) + std::string(9, ' '));
  }
  // The bank gives the number: none goes.
  cob.Titulos()[0].NossoNumero = "";
  cob.Titulos()[0].EmissaoBoleto = ebBancoEmite;
  ASSERT_TRUE(cob.GerarRemessa());
  EXPECT_EQ(ReadFile(cob.NomeArquivo).substr(2 * 242 + 37, 20), std::string(20, ' '));

  for (const char* bank : {"033", "104", "237", "341", "748", "756"}) {
    SCOPED_TRACE(bank);
    TcbCobranca b;
    Fill(b, bank);
    b.LayoutArquivo = laCNAB240;
    b.NomeArquivo = Path("recusado.rem");
    EXPECT_EQ(MessageOf([&] { b.GerarRemessa(); }),
              std::string("O arquivo remessa CNAB240 do banco ") + bank +
                  " não está disponível: não se conhece como o banco compõe o nosso número no segmento P, "
                  "e o arquivo levaria um número que o boleto não tem");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(b.NomeArquivo)));
  }
}

// Bank 001 writes in segment P the number its barcode carries: agreement and sequence, with the
// modulo-11 digit (weights 9 to 2, "X" for 10) for agreements of 4 and 6 digits, without for 7,
// left-aligned. Expected numbers are worked out by hand.
TEST_F(ArquivosTest, Remessa240OfBank001CarriesTheBarcodesNumber) {
  struct Case {
    const char* convenio;
    const char* numero;     // nosso número
    const char* noArquivo;  // P 38-57, blanks after
    size_t inicio;          // where the number starts in the barcode's free field
    size_t tamanho;         // and its length there
  };
  const Case cases[] = {
      {"1234567", "100", "12345670000000100", 6, 17},  // 7 digits: 17, no check digit
      {"1234", "100", "12340000100X", 0, 11},          // 4 digits: sum 65, remainder 10
      {"123456", "100", "123456001005", 0, 11},        // 6 digits: sum 104, remainder 5
      {"1234", "1234567", "123412345671", 0, 11},      // 4 digits, the sequence whole: sum 254
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.convenio + std::string(" ") + c.numero);
    TcbCobranca cob;
    Fill(cob, "001");
    for (int i = 0; i < cob.Titulos().Count(); ++i) {
      cob.Titulos()[i].Cedente().CodigoConvenio = c.convenio;
      cob.Titulos()[i].Carteira = "17";
    }
    cob.Titulos()[0].NossoNumero = c.numero;
    cob.Titulos()[1].NossoNumero = "99";
    cob.LayoutArquivo = laCNAB240;
    cob.NomeArquivo = Path("bb.rem");
    ASSERT_TRUE(cob.GerarRemessa());
    const std::string file = ReadFile(cob.NomeArquivo);
    const std::string p = file.substr(2 * 242, 240);
    ASSERT_EQ(p.substr(0, 3) + p[13], "001P");
    const std::string id = p.substr(37, 20);
    EXPECT_EQ(id, c.noArquivo + std::string(20 - std::string(c.noArquivo).size(), ' '));
    // The same number, read back from the file, is the one in the title's barcode.
    const std::string livre = cob.Titulos()[0].CodigoBarra()->Codigo.substr(19);
    EXPECT_EQ(id.substr(0, c.tamanho), livre.substr(c.inicio, c.tamanho));
    // The second title has its own number.
    EXPECT_NE(file.substr(4 * 242 + 37, 20), id);
  }

  // The bank gives the number: none goes. The 17-digit free number of a 6-digit agreement (the
  // account's form, NossoNumeroRegraPadrao 1) has no place in the file; and bank 001 has no CNAB
  // 400 remittance.
  TcbCobranca cob;
  Fill(cob, "001");
  for (int i = 0; i < cob.Titulos().Count(); ++i) {
    cob.Titulos()[i].Cedente().CodigoConvenio = "1234567";
    cob.Titulos()[i].Carteira = "17";
  }
  cob.Titulos()[0].NossoNumero = "";
  cob.Titulos()[0].EmissaoBoleto = ebBancoEmite;
  cob.LayoutArquivo = laCNAB240;
  cob.NomeArquivo = Path("bb.rem");
  ASSERT_TRUE(cob.GerarRemessa());
  EXPECT_EQ(ReadFile(cob.NomeArquivo).substr(2 * 242 + 37, 20), std::string(20, ' '));

  for (int i = 0; i < cob.Titulos().Count(); ++i) {
    cob.Titulos()[i].Cedente().CodigoConvenio = "123456";
    cob.Titulos()[i].Carteira = "18";
    cob.Titulos()[i].EmissaoBoleto = ebClienteEmite;
    cob.Titulos()[i].Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
  }
  cob.Titulos()[0].NossoNumero = "12345678901234567";
  cob.NomeArquivo = Path("bb17.rem");
  EXPECT_EQ(
      MessageOf([&] { cob.GerarRemessa(); }),
      "Título 1: Banco 001: o nosso número livre de 17 dígitos do convênio de 6 dígitos não tem lugar no "
      "arquivo remessa CNAB240; use o nosso número de 5 dígitos");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
  cob.Titulos()[0].NossoNumero = "100";
  for (int i = 0; i < cob.Titulos().Count(); ++i)
    cob.Titulos()[i].Cedente().ContaBancaria().NossoNumeroRegraPadrao = 0;
  cob.LayoutArquivo = laCNAB400;
  EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
            "O banco 001 não tem arquivo remessa com o layout pedido");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
}

// Every numeric bank field refuses a character other than a digit, an empty value and a value
// that does not fit, naming the field, on the barcode and on the remittance alike (dropped or cut,
// the slip and the file would belong to another title); the nosso número refuses zeros too.
// Identifiers longer than their field are refused, never cut; postal codes keep their digits and
// must have eight.
TEST_F(ArquivosTest, NumericFieldsAndIdentifiersAreRefusedNotChanged) {
  using Set = std::function<void(TcbTitulo&, const std::string&)>;
  const Set nosso = [](TcbTitulo& t, const std::string& v) { t.NossoNumero = v; };
  const Set agencia = [](TcbTitulo& t, const std::string& v) {
    t.Cedente().ContaBancaria().CodigoAgencia = v;
  };
  const Set conta = [](TcbTitulo& t, const std::string& v) { t.Cedente().ContaBancaria().NumeroConta = v; };
  const Set digito = [](TcbTitulo& t, const std::string& v) { t.Cedente().ContaBancaria().DigitoConta = v; };
  const Set carteira = [](TcbTitulo& t, const std::string& v) { t.Carteira = v; };
  const Set cpf = [](TcbTitulo& t, const std::string& v) {
    t.Sacado().TipoInscricao = tiPessoaFisica;
    t.Sacado().NumeroCPFCGC = v;
  };
  const Set cep = [](TcbTitulo& t, const std::string& v) { t.Sacado().Endereco().CEP = v; };
  const Set seu = [](TcbTitulo& t, const std::string& v) { t.SeuNumero = v; };
  const Set documento = [](TcbTitulo& t, const std::string& v) { t.NumeroDocumento = v; };
  struct Case {
    const char* bank;
    const Set* set;
    std::string value;
    std::string message;  // empty: accepted
    bool barcode;         // the barcode carries the field
  };
  const std::string nn = "O campo nosso número (";
  const Case cases[] = {
      {"237", &nosso, "1234567A", nn + "1234567A) deve ter só dígitos", true},
      {"237", &nosso, "A1234567", nn + "A1234567) deve ter só dígitos", true},
      {"237", &nosso, " 2 ", "", true},
      {"237", &nosso, "00000000000", "O nosso número do título não pode ser zero (00000000000)", true},
      {"237", &nosso, "", "O nosso número do título está vazio", true},
      {"237", &nosso, "123456789012", nn + "123456789012) tem mais de 11 dígitos", true},
      {"341", &nosso, "1234-567", nn + "1234-567) deve ter só dígitos", true},
      {"341", &nosso, "000", "O nosso número do título não pode ser zero (000)", true},
      {"341", &nosso, "123456789", nn + "123456789) tem mais de 8 dígitos", true},
      {"237", &agencia, "0057-1", "O campo agência (0057-1) deve ter só dígitos", true},
      {"237", &agencia, "", "O campo agência está vazio", true},
      {"237", &agencia, "12345", "O campo agência (12345) tem mais de 4 dígitos", true},
      {"341", &agencia, "57 1", "O campo agência (57 1) deve ter só dígitos", true},
      {"237", &conta, "1234X", "O campo conta (1234X) deve ter só dígitos", true},
      {"237", &conta, "", "O campo conta está vazio", true},
      {"237", &conta, "12345678", "O campo conta (12345678) tem mais de 7 dígitos", true},
      {"341", &conta, "123456", "O campo conta (123456) tem mais de 5 dígitos", true},
      {"237", &carteira, "11x", "O campo carteira (11x) deve ter só dígitos", true},
      {"237", &carteira, "", "O campo carteira está vazio", true},
      {"237", &carteira, "123", "O campo carteira (123) tem mais de 2 dígitos", true},
      {"341", &carteira, "", "O campo carteira está vazio", true},
      {"341", &carteira, "1100", "O campo carteira (1100) tem mais de 3 dígitos", true},
      {"237", &digito, "X", "O campo dígito da conta (X) deve ter só dígitos", false},
      {"237", &digito, "", "O campo dígito da conta está vazio", false},
      {"237", &digito, "12", "O campo dígito da conta (12) tem mais de 1 dígito", false},
      {"237", &cpf, "123.456.789-09", "", false},
      {"341", &cpf, "123456789O9", "O campo CPF/CNPJ do sacado (123456789O9) deve ter só dígitos", false},
      {"341", &cpf, "", "O campo CPF/CNPJ do sacado está vazio", false},
      {"237", &cep, "01001/000", "", false},
      {"341", &cep, "CEP 01001-000", "", false},
      {"237", &cep, "010010001", "O campo CEP do sacado (010010001) deve ter 8 dígitos", false},
      {"341", &cep, "0100-100", "O campo CEP do sacado (0100100) deve ter 8 dígitos", false},
      {"341", &cep, "", "O campo CEP do sacado () deve ter 8 dígitos", false},
      {"237", &seu, "PEDIDO-2025-000000123456-PARC01",
       "O campo seu número (PEDIDO-2025-000000123456-PARC01) tem mais de 25 caracteres", false},
      {"341", &seu, "PEDIDO-2025-000000123456-", "", false},
      {"237", &documento, "NF2025000123",
       "O campo número do documento (NF2025000123) tem mais de 10 caracteres", false},
      {"341", &documento, "NF20250001", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bank) + " \"" + c.value + "\" " + c.message);
    TcbCobranca cob;
    Fill(cob, c.bank);
    cob.NomeArquivo = Path("campos.rem");
    QFile::remove(QString::fromStdString(cob.NomeArquivo));
    // The account is the file's: changed on every title, the first one fails. A number is the
    // title's own: the first title's.
    for (int i = 0; i < (c.set == &nosso ? 1 : cob.Titulos().Count()); ++i)
      (*c.set)(cob.Titulos()[i], c.value);
    if (c.message.empty()) {
      ASSERT_TRUE(cob.GerarRemessa());
      if (c.set == &cep) {
        EXPECT_NE(ReadFile(cob.NomeArquivo).find("01001000"), std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }), "Título 1: " + c.message);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
    if (c.barcode) {
      EXPECT_EQ(MessageOf([&] { cob.Titulos()[0].CodigoBarra(); }), c.message);
    }
  }
  // The same number with another letter makes no other title: both refused, neither written as
  // the other's "01234567".
  TcbCobranca dois;
  Fill(dois, "341");
  dois.Titulos()[1].NossoNumero = "A1234567";
  dois.NomeArquivo = Path("dois.rem");
  EXPECT_EQ(MessageOf([&] { dois.GerarRemessa(); }), "Título 2: " + nn + "A1234567) deve ter só dígitos");
}

// Itaú's manual sends portfolios 102, 103, 107, 172, 173, 195 and 196 to its Annex A detail
// record, which is not written: refused rather than sent in the ordinary record.
TEST_F(ArquivosTest, Remessa400ItauRefusesTheAnnexAPortfolios) {
  for (const char* cart : {"102", "103", "107", "172", "173", "195", "196"}) {
    TcbCobranca cob;
    Fill(cob, "341");
    cob.Titulos()[1].Carteira = cart;
    cob.Titulos()[1].NumeroDocumento = "1002";
    cob.Titulos()[1].Cedente().CodigoCedente = "12345";
    cob.NomeArquivo = Path("anexo.rem");
    EXPECT_EQ(
        MessageOf([&] { cob.GerarRemessa(); }),
        std::string("Título 2: a carteira ") + cart +
            " do banco 341 vai no registro do Anexo A do arquivo remessa CNAB400, que não está disponível");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
  }
  TcbCobranca cob;
  Fill(cob, "341");
  cob.Titulos()[1].Carteira = "109";
  cob.NomeArquivo = Path("anexo.rem");
  EXPECT_TRUE(cob.GerarRemessa());
}

// A remittance holds the payers' CPF and CNPJ: the file is the owner's alone (0600), also when
// it replaces a file that others could read.
TEST_F(ArquivosTest, RemessaFileIsTheOwnersAlone) {
  TcbCobranca cob;
  Fill(cob, "237");
  cob.NomeArquivo = Path("privado.rem");
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(cob.GerarRemessa());
    struct stat st {};
    ASSERT_EQ(::stat(cob.NomeArquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << round;
    ASSERT_EQ(::chmod(cob.NomeArquivo.c_str(), 0644), 0);
  }
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"privado.rem"});  // no temporary left
}

TEST_F(ArquivosTest, RemessaMovementAndModuleAnswer) {
  static bool answer = false;
  RegistrarModuloBanco("TcbBanco993", [] {
    auto m = std::make_unique<TcbModuloBanco>();
    m->GerarRemessa = [](TcbCobranca&, std::vector<std::string>& lines) {
      lines.push_back("LINHA ÚNICA");
      return answer;
    };
    return m;
  });
  TcbCobranca cob;
  cob.NomeArquivo = Path("z.rem");
  TcbTitulo t;
  t.Cedente().ContaBancaria().Banco().SetCodigo("993");
  cob.Titulos().Add(t);
  WriteFile(cob.NomeArquivo, "old");
  cob.TipoMovimento = tmRetornoTeste;
  EXPECT_FALSE(cob.GerarRemessa());
  EXPECT_EQ(cob.TipoMovimento, tmRemessa);
  EXPECT_EQ(ReadFile(cob.NomeArquivo), "old");  // untouched when the module answers false
  answer = true;
  cob.TipoMovimento = tmRemessaTeste;
  EXPECT_TRUE(cob.GerarRemessa());
  EXPECT_EQ(cob.TipoMovimento, tmRemessaTeste);
  EXPECT_EQ(ReadFile(cob.NomeArquivo), "LINHA \xDANICA\r\n");  // Windows-1252, CR LF
  RemoverRegistroModuloBanco("TcbBanco993");
}

// A return file of bank 341 in CNAB 240: one settled title and one refused.
std::vector<std::string> Retorno240() {
  const std::string conta = "00057 000000012345";
  return {
      Rec(240, {{1, "341"},
                {4, "0000"},
                {8, "0"},
                {18, "2"},
                {19, "11222333000181"},
                {33, "123456"},
                {53, conta},
                {71, "7"},
                {73, "FRIGORIFICO KOLBRITE LTDA"},
                {103, "ITAU UNIBANCO S.A."},
                {143, "2"},
                {144, "12032025"},
                {152, "080000"},
                {158, "000031"},
                {164, "103"}}),
      Rec(240, {{1, "341"}, {4, "0001"}, {8, "1"}, {9, "T"}, {10, "01"}, {14, "060"}}),
      Rec(240, {{1, "341"},
                {4, "0001"},
                {8, "3"},
                {9, "00001"},
                {14, "T"},
                {16, "06"},
                {18, conta},
                {36, "7"},
                {38, "12345678"},
                {58, "1"},
                {59, "NF1001"},
                {74, "10032025"},
                {82, "000000000123456"},
                {97, "341"},
                {100, "00057"},
                {106, "PED-1"},
                {131, "09"},
                {133, "1"},
                {134, "000012345678909"},
                {149, "JOAO DA SILVA"},
                {189, Z(10)},
                {199, "000000000000250"}}),
      Rec(240, {{1, "341"},
                {4, "0001"},
                {8, "3"},
                {9, "00002"},
                {14, "U"},
                {16, "06"},
                {18, "000000000000010"},
                {33, Z(15)},
                {48, Z(15)},
                {63, Z(15)},
                {78, "000000000123466"},
                {93, "000000000123216"},
                {108, Z(15)},
                {123, Z(15)},
                {138, "11032025"},
                {146, "12032025"}}),
      Rec(240, {{1, "341"},
                {4, "0001"},
                {8, "3"},
                {9, "00003"},
                {14, "T"},
                {16, "03"},
                {18, conta},
                {36, "7"},
                {38, "12345679"},
                {59, "NF1002"},
                {74, "10032025"},
                {82, "000000000001000"},
                {106, "PED-2"},
                {133, "2"},
                {134, "099888777000100"},
                {149, "ACOUGUE BOM CORTE LTDA"},
                {214, "A1B2"}}),
      Rec(240, {{1, "341"}, {4, "0001"}, {8, "3"}, {9, "00004"}, {14, "U"}, {16, "03"}, {138, "11032025"}}),
      Rec(240, {{1, "341"}, {4, "0001"}, {8, "5"}, {18, "000006"}}),
      Rec(240, {{1, "341"}, {4, "9999"}, {8, "9"}, {18, "000001"}, {24, "000008"}}),
  };
}

TEST_F(ArquivosTest, Retorno240IsReadBack) {
  TcbCobranca cob;
  cob.NomeArquivo = Path("retorno.ret");
  WriteFile(cob.NomeArquivo, Join(Retorno240()));
  ASSERT_TRUE(cob.LerRetorno());
  EXPECT_EQ(cob.LayoutArquivo, laCNAB240);
  EXPECT_EQ(cob.TipoMovimento, tmRetorno);
  EXPECT_EQ(cob.NumeroArquivo, 31);
  EXPECT_EQ(cob.DataArquivo, forms::EncodeDate(2025, 3, 12) + forms::EncodeTime(8, 0, 0, 0));
  ASSERT_EQ(cob.Titulos().Count(), 2);
  const TcbTitulo& a = cob.Titulos()[0];
  EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
  EXPECT_EQ(a.OcorrenciaOriginal, "06");
  EXPECT_EQ(a.NossoNumero, "12345678");
  EXPECT_EQ(a.NumeroDocumento, "NF1001");
  EXPECT_EQ(a.SeuNumero, "PED-1");
  EXPECT_EQ(a.DataVencimento, forms::EncodeDate(2025, 3, 10));
  EXPECT_EQ(a.ValorDocumento, Currency::Parse("1234.56"));
  EXPECT_EQ(a.ValorDespesaCobranca, Currency::Parse("2.50"));
  EXPECT_EQ(a.ValorMoraJuros, Currency::Parse("0.10"));
  EXPECT_EQ(a.ValorCobrado, Currency::Parse("1234.66"));
  EXPECT_EQ(a.DataOcorrencia, forms::EncodeDate(2025, 3, 11));
  EXPECT_EQ(a.DataCredito, forms::EncodeDate(2025, 3, 12));
  EXPECT_EQ(a.Sacado().Nome, "JOAO DA SILVA");
  EXPECT_EQ(a.Sacado().NumeroCPFCGC, "12345678909");
  EXPECT_EQ(a.Cedente().NumeroCPFCGC, "11222333000181");
  EXPECT_EQ(a.Cedente().ContaBancaria().Banco().Codigo(), "341");
  EXPECT_EQ(a.Cedente().ContaBancaria().CodigoAgencia, "57");
  EXPECT_EQ(a.Cedente().ContaBancaria().NumeroConta, "12345");
  EXPECT_EQ(a.Cedente().ContaBancaria().DigitoConta, "7");
  const TcbTitulo& b = cob.Titulos()[1];
  EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
  EXPECT_EQ(b.MotivoRejeicaoComando, "A1B2");
  EXPECT_EQ(b.Sacado().TipoInscricao, tiPessoaJuridica);
  EXPECT_EQ(b.Sacado().NumeroCPFCGC, "99888777000100");
  EXPECT_EQ(b.DataCredito, 0);
}

// A return file of bank 237 in CNAB 400: one settled title and one refused.
std::vector<std::string> Retorno400Bradesco() {
  return {
      Rec(400, {{1, "02RETORNO01COBRANCA"},
                {27, "00000000000004271234"},
                {47, "FRIGORIFICO KOLBRITE LTDA"},
                {77, "237"},
                {80, "BRADESCO"},
                {95, "120325"},
                {109, "00012"},
                {395, "000001"}}),
      Rec(400, {{1, "1"},
                {2, "02"},
                {4, "11222333000181"},
                {21,
                 "0009"
                 "01234"
                 "0012345"
                 "6"},
                {38, "PED-1"},
                {71, "00000000002P"},
                {108, "9"},
                {109, "06"},
                {111, "110325"},
                {117, "NF1001"},
                {147, "100325"},
                {153, "0000000123456"},
                {176, "0000000000250"},
                {254, "0000000123456"},
                {296, "120325"},
                {395, "000002"}}),
      Rec(400, {{1, "1"},
                {2, "02"},
                {4, "11222333000181"},
                {21,
                 "0009"
                 "01234"
                 "0012345"
                 "6"},
                {38, "PED-2"},
                {71, "00000000003"},
                {109, "03"},
                {111, "110325"},
                {117, "NF1002"},
                {147, "100325"},
                {153, "0000000001000"},
                {319, "0000000024"},
                {395, "000003"}}),
      Rec(400, {{1, "9"}, {2, "2"}, {395, "000004"}}),
  };
}

TEST_F(ArquivosTest, Retorno400BradescoIsReadBack) {
  const std::vector<std::string> lines = Retorno400Bradesco();
  TcbCobranca cob;
  cob.NomeArquivo = Path("bradesco.ret");
  WriteFile(cob.NomeArquivo, Join(lines));
  ASSERT_TRUE(cob.LerRetorno());
  EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
  EXPECT_EQ(cob.NumeroArquivo, 12);
  ASSERT_EQ(cob.Titulos().Count(), 2);
  const TcbTitulo& a = cob.Titulos()[0];
  EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
  EXPECT_EQ(a.NossoNumero, "00000000002");
  EXPECT_EQ(a.Carteira, "09");
  EXPECT_EQ(a.SeuNumero, "PED-1");
  EXPECT_EQ(a.ValorCobrado, Currency::Parse("1234.56"));
  EXPECT_EQ(a.ValorDespesaCobranca, Currency::Parse("2.50"));
  EXPECT_EQ(a.DataCredito, forms::EncodeDate(2025, 3, 12));
  EXPECT_EQ(a.Cedente().ContaBancaria().CodigoAgencia, "1234");
  EXPECT_EQ(a.Cedente().ContaBancaria().NumeroConta, "12345");
  const TcbTitulo& b = cob.Titulos()[1];
  EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroRecusado);
  EXPECT_EQ(b.MotivoRejeicaoComando, "0000000024");
}

TEST_F(ArquivosTest, Retorno400ItauIsReadBack) {
  const std::vector<std::string> lines = {
      Rec(400, {{1, "02RETORNO01COBRANCA"},
                {27,
                 "0057"
                 "00"
                 "12345"
                 "7"},
                {47, "FRIGORIFICO KOLBRITE LTDA"},
                {77, "341"},
                {80, "BANCO ITAU SA"},
                {95, "120325"},
                {106, "BPI"},
                {109, "00005"},
                {395, "000001"}}),
      Rec(400, {{1, "1"},
                {2, "02"},
                {4, "11222333000181"},
                {18,
                 "0057"
                 "00"
                 "12345"
                 "7"},
                {38, "PED-1"},
                {63, "12345678"},
                {83, "110"},
                {86, "12345678"},
                {94, "8"},
                {108, "I"},
                {109, "06"},
                {111, "110325"},
                {117, "NF1001"},
                {127, "12345678"},
                {147, "100325"},
                {153, "0000000123456"},
                {176, "0000000000250"},
                {254, "0000000123456"},
                {267, "0000000000010"},
                {296, "120325"},
                {325, "JOAO DA SILVA"},
                {395, "000002"}}),
      Rec(400, {{1, "1"},
                {2, "02"},
                {4, "11222333000181"},
                {18,
                 "0057"
                 "00"
                 "12345"
                 "7"},
                {38, "PED-2"},
                {83, "110"},
                {86, "12345679"},
                {109, "24"},
                {111, "110325"},
                {117, "NF1002"},
                {378, "AB12"},
                {395, "000003"}}),
      Rec(400, {{1, "9"}, {2, "201341"}, {395, "000004"}}),
  };
  TcbCobranca cob;
  cob.NomeArquivo = Path("itau.ret");
  WriteFile(cob.NomeArquivo, Join(lines));
  ASSERT_TRUE(cob.LerRetorno());
  EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
  EXPECT_EQ(cob.NumeroArquivo, 5);
  EXPECT_EQ(cob.DataArquivo, forms::EncodeDate(2025, 3, 12));
  ASSERT_EQ(cob.Titulos().Count(), 2);
  const TcbTitulo& a = cob.Titulos()[0];
  EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
  EXPECT_EQ(a.Carteira, "110");
  EXPECT_EQ(a.NossoNumero, "12345678");
  EXPECT_EQ(a.SeuNumero, "PED-1");
  EXPECT_EQ(a.NumeroDocumento, "NF1001");
  EXPECT_EQ(a.DataVencimento, forms::EncodeDate(2025, 3, 10));
  EXPECT_EQ(a.ValorDocumento, Currency::Parse("1234.56"));
  EXPECT_EQ(a.ValorDespesaCobranca, Currency::Parse("2.50"));
  EXPECT_EQ(a.ValorCobrado, Currency::Parse("1234.56"));
  EXPECT_EQ(a.ValorMoraJuros, Currency::Parse("0.10"));
  EXPECT_EQ(a.DataCredito, forms::EncodeDate(2025, 3, 12));
  EXPECT_EQ(a.Sacado().Nome, "JOAO DA SILVA");
  EXPECT_EQ(a.Cedente().ContaBancaria().CodigoAgencia, "0057");
  EXPECT_EQ(a.Cedente().ContaBancaria().NumeroConta, "12345");
  EXPECT_EQ(a.Cedente().ContaBancaria().DigitoConta, "7");
  // The digit the module computes agrees with the one the bank sent.
  EXPECT_EQ(a.DigitoNossoNumero(), "8");
  const TcbTitulo& b = cob.Titulos()[1];
  EXPECT_EQ(b.TipoOcorrencia, toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente);
  EXPECT_EQ(b.MotivoRejeicaoComando, "AB12");
}

// A cut, corrupt or repeated return file is refused whole, naming the line that fails, and the
// titles held stay; the same file whole is read.
TEST_F(ArquivosTest, RetornoCutCorruptOrRepeatedIsRefused) {
  using Lines = std::vector<std::string>;
  auto with = [](Lines l, const std::function<void(Lines&)>& change) {
    change(l);
    return l;
  };
  auto at = [](std::string& line, int pos, const std::string& text) {
    line.replace(static_cast<size_t>(pos - 1), text.size(), text);
  };
  struct Case {
    const char* name;
    Lines lines;
    std::string message;  // empty: read
  };
  const Lines r240 = Retorno240();
  const Lines r400 = Retorno400Bradesco();
  const Case cases[] = {
      {"240 whole", r240, ""},
      {"240 ending in blank lines",
       with(r240,
            [](Lines& l) {
              l.push_back("");
              l.push_back("\x1A");
            }),
       ""},
      // The file is read record by record: blank lines count as records unless only blank
      // lines follow them; what follows a trailer and a fault of the structure found after a
      // title's own fault are refused as a check of the whole file would refuse them.
      {"240 with blank lines inside",
       with(r240,
            [](Lines& l) {
              l.insert(l.begin() + 4, {"", "  \x1A"});
            }),
       "linha 5: o registro tem 0 posições em vez de 240"},
      {"240 with a record after its file trailer", with(r240, [](Lines& l) { l.push_back(l[2]); }),
       "linha 8: registro fora de um lote"},
      {"240 settled title without its value and a trailer miscounting",
       with(r240,
            [&](Lines& l) {
              at(l[3], 78, Z(15));
              at(l[7], 24, "000009");
            }),
       "linha 8: o trailer de arquivo conta 9 registros e o arquivo tem 8"},
      {"240 settled title without its value", with(r240, [&](Lines& l) { at(l[3], 78, Z(15)); }),
       "linha 4: o título liquidado (ocorrência 06) não tem o valor pago"},
      {"400 ending in blank lines",
       with(r400,
            [](Lines& l) {
              l.insert(l.end(), {"", std::string(400, ' '), "", "\x1A"});
            }),
       ""},
      {"400 with blank lines before its trailer",
       with(r400,
            [](Lines& l) {
              l.insert(l.end() - 1, {"", "", std::string(3, ' ')});
            }),
       "linha 4: o registro tem 0 posições em vez de 400"},
      {"400 with a record after its trailer", with(r400, [](Lines& l) { l.push_back(l[1]); }),
       "linha 5: registro depois do trailer"},
      {"240 without its file trailer", with(r240, [](Lines& l) { l.pop_back(); }),
       "linha 8: falta o trailer de arquivo"},
      {"240 cut after the first title", Lines(r240.begin(), r240.begin() + 4),
       "linha 5: falta o trailer do lote 0001"},
      {"240 missing a title", with(r240, [](Lines& l) { l.erase(l.begin() + 4, l.begin() + 6); }),
       "linha 5: o trailer do lote conta 6 registros e o lote tem 4"},
      {"240 with a title twice",
       with(r240,
            [](Lines& l) {
              const Lines title(l.begin() + 2, l.begin() + 4);
              l.insert(l.begin() + 4, title.begin(), title.end());
            }),
       "linha 5: o registro 00001 não segue o registro 2 do lote"},
      {"240 segment T without U", with(r240, [](Lines& l) { l.erase(l.begin() + 3); }),
       "linha 4: o registro 00003 não segue o registro 1 do lote"},
      {"240 corrupt digit in a value", with(r240, [&](Lines& l) { at(l[2], 91, "X"); }),
       "linha 3: as posições 82-96 deveriam ter só dígitos (\"000000000X23456\")"},
      {"240 short record", with(r240, [](Lines& l) { l[3].pop_back(); }),
       "linha 4: o registro tem 239 posições em vez de 240"},
      {"240 record of another bank", with(r240, [&](Lines& l) { at(l[3], 1, "237"); }),
       "linha 4: o registro é de outro banco que o header"},
      {"240 file trailer miscounting", with(r240, [&](Lines& l) { at(l[7], 24, "000009"); }),
       "linha 8: o trailer de arquivo conta 9 registros e o arquivo tem 8"},
      {"240 titles counted right",
       with(r240,
            [&](Lines& l) {
              at(l[6], 24,
                 "000002"
                 "00000000000124456" +
                     Z(69));
            }),
       ""},
      // The trailer's groups by kind of collection are not compared with the batch's titles
      // (the batch's record count is): a bank may give only the simple collection's group and
      // leave the others blank. Each field is digits or blank.
      {"240 trailer with the simple collection only",
       with(r240,
            [&](Lines& l) {
              at(l[6], 24,
                 "000002"
                 "00000000000124456");
            }),
       ""},
      {"240 trailer groups not compared with the titles",
       with(r240,
            [&](Lines& l) {
              at(l[6], 24,
                 "000031"
                 "00000000009924456" +
                     Z(6) + std::string(17, ' ') + "000001" + "00000000000000500");
            }),
       ""},
      {"240 trailer group partly blank",
       with(r240,
            [&](Lines& l) {
              at(l[6], 24,
                 "000002"
                 "00000000000124456"
                 "00 001");
            }),
       "linha 7: as posições 47-52 deveriam ter só dígitos (\"00 001\")"},
      {"240 trailer miscounting its records", with(r240, [&](Lines& l) { at(l[6], 18, "000007"); }),
       "linha 7: o trailer do lote conta 7 registros e o lote tem 6"},
      {"400 whole", r400, ""},
      {"400 without its trailer", with(r400, [](Lines& l) { l.pop_back(); }),
       "linha 4: o arquivo termina antes do trailer"},
      {"400 missing a title", with(r400, [](Lines& l) { l.erase(l.begin() + 1); }),
       "linha 2: o registro 000003 não segue o registro 1"},
      {"400 with a title twice", with(r400, [](Lines& l) { l.insert(l.begin() + 2, l[1]); }),
       "linha 3: o registro 000002 não segue o registro 2"},
      {"400 corrupt digit in a value", with(r400, [&](Lines& l) { at(l[1], 158, " "); }),
       "linha 2: as posições 153-165 deveriam ter só dígitos (\"00000 0123456\")"},
      {"400 unknown record", with(r400, [&](Lines& l) { at(l[2], 1, "7"); }),
       "linha 3: registro do tipo 7 não esperado"},
      {"400 long record", with(r400, [](Lines& l) { l[1] += " "; }),
       "linha 2: o registro tem 401 posições em vez de 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TcbCobranca cob;
    cob.NomeArquivo = Path("cortado.ret");
    WriteFile(cob.NomeArquivo, Join(c.lines));
    TcbTitulo held;
    held.NossoNumero = "held";
    cob.Titulos().Add(held);
    if (c.message.empty()) {
      EXPECT_TRUE(cob.LerRetorno());
      EXPECT_EQ(cob.Titulos().Count(), 2);
      continue;
    }
    EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }), "Arquivo retorno recusado na " + c.message);
    ASSERT_EQ(cob.Titulos().Count(), 1);
    EXPECT_EQ(cob.Titulos()[0].NossoNumero, "held");
  }
}

// A reason of zeros is no reason: the settled title carries none.
TEST_F(ArquivosTest, RetornoReasonOfZerosIsNoReason) {
  std::vector<std::string> r240 = Retorno240();
  r240[2].replace(213, 10, Z(10));
  std::vector<std::string> r400 = Retorno400Bradesco();
  r400[1].replace(318, 10, Z(10));
  for (const auto& lines : {r240, r400}) {
    TcbCobranca cob;
    cob.NomeArquivo = Path("zeros.ret");
    WriteFile(cob.NomeArquivo, Join(lines));
    ASSERT_TRUE(cob.LerRetorno());
    ASSERT_EQ(cob.Titulos().Count(), 2);
    EXPECT_EQ(cob.Titulos()[0].MotivoRejeicaoComando, "");
    EXPECT_NE(cob.Titulos()[1].MotivoRejeicaoComando, "");
  }
}

TEST_F(ArquivosTest, RetornoByteOrderMarks) {
  // The header carries an accented letter: one byte in Windows-1252, positions unchanged.
  auto comAcento = [](std::vector<std::string> lines) {
    std::string text = Join(lines);
    text.replace(text.find("FRIGORIFICO"), 11,
                 "FRIGOR\xCD"
                 "FICO");
    return text;
  };
  // The text as Windows-1252 bytes, as UTF-8 and as UTF-16 with their marks.
  auto codificacoes = [](const std::string& text) {
    const std::string utf8 = forms::FromWin1252(text);
    QString q = QString::fromStdString(utf8);
    std::string utf16le = "\xFF\xFE";
    for (QChar c : q) {
      utf16le += static_cast<char>(c.unicode() & 0xFF);
      utf16le += static_cast<char>(c.unicode() >> 8);
    }
    return std::vector<std::string>{text, std::string("\xEF\xBB\xBF") + utf8, utf16le};
  };
  std::vector<std::string> lines = Retorno240();
  lines.insert(lines.end(), {"", " \x1A", ""});  // blank lines that end the file
  for (const std::string& bytes : codificacoes(comAcento(lines))) {
    TcbCobranca cob;
    cob.NomeArquivo = Path("bom.ret");
    WriteFile(cob.NomeArquivo, bytes);
    ASSERT_TRUE(cob.LerRetorno());
    ASSERT_EQ(cob.Titulos().Count(), 2);
    EXPECT_EQ(cob.Titulos()[0].NossoNumero, "12345678");
    EXPECT_EQ(cob.Titulos()[0].Cedente().Nome, "FRIGORÍFICO KOLBRITE LTDA");
    EXPECT_EQ(cob.Titulos()[1].NossoNumero, "12345679");
  }
  // Blank lines inside the file are records, read again from where they start in any encoding.
  lines = Retorno240();
  lines.insert(lines.begin() + 4, {" ", ""});
  for (const std::string& bytes : codificacoes(comAcento(lines))) {
    TcbCobranca cob;
    cob.NomeArquivo = Path("bom.ret");
    WriteFile(cob.NomeArquivo, bytes);
    EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }),
              "Arquivo retorno recusado na linha 5: o registro tem 1 posições em vez de 240");
  }
}

TEST_F(ArquivosTest, RetornoFailuresKeepTheTitlesHeld) {
  auto held = [](TcbCobranca& cob) {
    cob.Titulos().Clear();
    TcbTitulo t;
    t.NossoNumero = "held";
    cob.Titulos().Add(t);
  };
  const std::string h240 = Rec(240, {{1, "341"}, {143, "1"}});
  const std::string h400 = Rec(400, {{1, "01REMESSA01COBRANCA"}});
  const std::string h399 = std::string(399, ' ');
  const std::string body = Rec(240, {{1, "341"}}) + "\r\n" + Rec(240, {{1, "341"}}) + "\r\n";
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    std::string message;
    TLayoutArquivo layout;
  };
  const std::string f = Path("falha.ret");
  const Case cases[] = {
      {"missing", "", "O arquivo " + f + " não foi localizado", laCNAB400},
      {"cnab240 not a return", h240 + "\r\n" + body,
       f + " não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240},
      {"cnab400 not a return", h400 + "\r\n" + body,
       f + " não é um arquivo de retorno de cobrança com layout CNAB400", laCNAB400},
      {"399 characters", h399 + "\r\n" + body,
       f + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400", laOutro},
      {"no module", Rec(240, {{1, "999"}, {143, "2"}}) + "\r\n" + body,
       "Processamento de arquivos remessa / retorno para o banco 999 não está disponível", laCNAB240},
      {"no operation", Rec(240, {{1, "745"}, {143, "2"}}) + "\r\n" + body,
       "O processamento de arquivo retorno do banco 745 não está disponível", laCNAB240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(QString::fromStdString(f));
    if (!c.content.empty()) WriteFile(f, c.content);
    TcbCobranca cob;
    cob.NomeArquivo = f;
    cob.LayoutArquivo = laCNAB400;
    held(cob);
    EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }), c.message);
    EXPECT_EQ(cob.LayoutArquivo, c.layout);
    ASSERT_EQ(cob.Titulos().Count(), 1);
    EXPECT_EQ(cob.Titulos()[0].NossoNumero, "held");
  }

  // One or two lines: false, nothing changed.
  WriteFile(f, Rec(240, {{1, "341"}, {143, "2"}}) + "\r\n" + body.substr(0, 242));
  TcbCobranca cob;
  cob.NomeArquivo = f;
  cob.TipoMovimento = tmRemessa;
  held(cob);
  EXPECT_FALSE(cob.LerRetorno());
  EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
  EXPECT_EQ(cob.TipoMovimento, tmRemessa);
  EXPECT_EQ(cob.Titulos().Count(), 1);

  // The module's own answer is returned; a false answer or a failure keeps the titles held.
  static int mode = 0;
  RegistrarModuloBanco("TcbBanco994", [] {
    auto m = std::make_unique<TcbModuloBanco>();
    m->LerRetorno = [](TcbCobranca& c, TcbLinhasRetorno&) {
      c.Titulos().Insert(0, std::make_unique<TcbTitulo>());
      if (mode == 2) throw forms::Exception("linha inválida");
      return mode == 1;
    };
    return m;
  });
  WriteFile(f, Rec(240, {{1, "994"}, {143, "2"}}) + "\r\n" + body);
  for (mode = 0; mode < 3; ++mode) {
    held(cob);
    if (mode == 2) {
      EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }), "linha inválida");
    } else {
      EXPECT_EQ(cob.LerRetorno(), mode == 1);
    }
    ASSERT_EQ(cob.Titulos().Count(), 1);
    EXPECT_EQ(cob.Titulos()[0].NossoNumero, mode == 1 ? "" : "held") << mode;
  }
  RemoverRegistroModuloBanco("TcbBanco994");
}

// What cannot be a return file is refused before it is read: a folder, a device that never
// ends, a pipe (without waiting for a writer), a file larger than 999,999 records of 400
// characters; a line longer than any record stops the read at that line.
TEST_F(ArquivosTest, RetornoRefusesWhatIsNoReturnFile) {
  const std::string pasta = Path("pasta.ret");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pasta)));
  const std::string fila = Path("fila.ret");
  ASSERT_EQ(::mkfifo(fila.c_str(), 0600), 0);
  const std::string grande = Path("grande.ret");
  {
    const int fd = ::open(grande.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, int64_t{999999} * 402 + 1), 0);  // sparse: nothing is written
    ::close(fd);
  }
  const std::string semQuebras = Path("sem-quebras.ret");
  WriteFile(semQuebras, std::string(5 << 20, 'A'));
  const std::string linhaLonga = Path("linha-longa.ret");
  WriteFile(linhaLonga, Join({Retorno240()[0], std::string(2000, '3'), Retorno240()[7]}));

  struct Case {
    std::string file, message;
    TLayoutArquivo layout;
  };
  const Case cases[] = {
      {pasta, pasta + " não é um arquivo de retorno: não é um arquivo comum (é uma pasta)", laCNAB400},
      {fila, fila + " não é um arquivo de retorno: não é um arquivo comum (é um pipe)", laCNAB400},
      {"/dev/zero", "/dev/zero não é um arquivo de retorno: não é um arquivo comum (é um dispositivo)",
       laCNAB400},
      {grande,
       grande + " não é um arquivo de retorno: tem 401999599 bytes, mais que os 401999598 de 999.999 "
                "registros de 400 posições",
       laCNAB400},
      {semQuebras, semQuebras + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400",
       laOutro},
      {linhaLonga, "Arquivo retorno recusado na linha 2: o registro tem mais de 1024 posições", laCNAB400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TcbCobranca cob;
    cob.NomeArquivo = c.file;
    TcbTitulo held;
    held.NossoNumero = "held";
    cob.Titulos().Add(held);
    EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }), c.message);
    EXPECT_EQ(cob.LayoutArquivo, c.layout);
    ASSERT_EQ(cob.Titulos().Count(), 1);
    EXPECT_EQ(cob.Titulos()[0].NossoNumero, "held");
  }
  // The good file is still read, its lines ended in LF or CR alone as well.
  for (const char* quebra : {"\n", "\r"}) {
    std::string text;
    for (const auto& l : Retorno240()) text += l + quebra;
    WriteFile(Path("bom.ret"), text);
    TcbCobranca cob;
    cob.NomeArquivo = Path("bom.ret");
    ASSERT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos().Count(), 2);
  }
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

TEST_F(ArquivosTest, RelatorioOfAnEmptyCollection) {
  TcbCobranca cob;
  cob.NomeArquivo = "vazio.ret";
  const auto r = cob.Relatorio();
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[5], "Layout do arquivo: CNAB400");
  EXPECT_EQ(r[6], "Tipo de movimento: Retorno");
}

TEST_F(ArquivosTest, RelatorioFixture) {
  TcbCobranca cob;
  Fill(cob, "341");
  cob.NomeArquivo = "remessa.rem";
  cob.LayoutArquivo = laCNAB240;
  cob.TipoMovimento = tmRemessaTeste;
  TcbTitulo& t1 = cob.Titulos()[0];
  t1.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
  t1.Cedente().CodigoCedente = "12345";
  t1.Cedente().DigitoCodigoCedente = "7";
  t1.Cedente().Endereco().Rua = "Rodovia BR-050";
  t1.Cedente().Endereco().Numero = "km 12";
  t1.Cedente().Endereco().Cidade = "Uberaba";
  t1.Cedente().Endereco().Estado = "MG";
  t1.Cedente().Endereco().CEP = "38000000";
  t1.SetInstrucoes({"Não receber após o vencimento", "Multa de 2%"});
  t1.DataCredito = forms::EncodeDate(2025, 3, 12);
  t1.ValorDespesaCobranca = Currency::Parse("2.50");
  TcbTitulo& t2 = cob.Titulos()[1];
  t2.MotivoRejeicaoComando = "A1";
  t2.TipoOcorrencia = toRetornoBaixadoPorDevolucao;
  t2.ValorAbatimento = Currency::Parse("0.5");
  t2.DataAbatimento = forms::EncodeDate(2025, 3, 1);
  t2.DataBaixa = forms::EncodeDate(2025, 4, 30);
  t2.ValorOutrosCreditos = Currency::Parse("1000");
  t2.ValorIOF = Currency::Parse("0.38");
  TcbTitulo defaults;
  cob.Titulos().Add(defaults);

  const auto fixture = ReadLines(std::string(KB_TEST_SOURCE_DIR) + "/fixtures/relatorio.txt");
  std::vector<std::string> report;
  for (const std::string& entry : cob.Relatorio()) {
    // The instructions are one entry of several lines.
    size_t start = 0;
    for (size_t p; (p = entry.find("\r\n", start)) != std::string::npos; start = p + 2)
      report.push_back(entry.substr(start, p - start));
    report.push_back(entry.substr(start));
  }
  for (size_t i = 0; i < std::max(report.size(), fixture.size()); ++i)
    EXPECT_EQ(i < report.size() ? report[i] : "(none)", i < fixture.size() ? fixture[i] : "(none)")
        << "line " << i + 1;
}

}  // namespace
