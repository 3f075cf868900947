// What the engine refuses before it reaches a slip or a file, bank by bank and road by road: a
// bad value is refused with the field named, on the slip (the 44-digit code) and on the
// remittance alike, and no file is written; a return file's settled title must carry what settles
// it; the form of the bank's number is the agreement's, never the typed length.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <iterator>

#include "bankslip/cbCobranca.h"
#include "support/MessageOf.h"
#include "support/TestPaths.h"

namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A title that makes a slip and a remittance of its bank: 001 in CNAB 240 (7-digit agreement),
// 237 and 341 in CNAB 400.
void Preencher(TcbTitulo& t, const std::string& banco, const std::string& numero) {
  TcbCedente& c = t.Cedente();
  c.TipoInscricao = tiPessoaJuridica;
  c.NumeroCPFCGC = "11222333000181";
  c.Nome = "Frigorifico Kolbrite Ltda";
  c.CodigoEmpresaBanco = "4271234";
  c.CodigoConvenio = "1234567";
  TcbContaBancaria& a = c.ContaBancaria();
  a.Banco().SetCodigo(banco);
  a.CodigoAgencia = banco == "341" ? "57" : "1234";
  a.DigitoAgencia = "1";
  a.NumeroConta = "12345";
  a.DigitoConta = banco == "341" ? "7" : "6";
  t.Carteira = banco == "001" ? "17" : banco == "237" ? "09" : "110";
  t.NossoNumero = numero;
  t.NumeroDocumento = "NF" + numero;
  t.DataDocumento = forms::EncodeDate(2025, 2, 20);
  t.DataVencimento = forms::EncodeDate(2025, 3, 10);
  t.ValorDocumento = Currency::Parse("1234.56");
  TcbPessoa& s = t.Sacado();
  s.TipoInscricao = tiPessoaFisica;
  s.NumeroCPFCGC = "123.456.789-09";
  s.Nome = "Joao da Silva";
  s.Endereco().Rua = "Rua das Flores";
  s.Endereco().Cidade = "Sao Paulo";
  s.Endereco().Estado = "SP";
  s.Endereco().CEP = "01310-100";
}

// Two titles of one account (nosso número 100 and 101).
void Cobranca(TcbCobranca& cob, const std::string& banco) {
  cob.NumeroArquivo = 7;
  cob.DataArquivo = forms::EncodeDate(2025, 2, 21);
  cob.LayoutArquivo = banco == "001" ? laCNAB240 : laCNAB400;
  for (const char* numero : {"100", "101"}) {
    TcbTitulo t;
    Preencher(t, banco, numero);
    cob.Titulos().Add(t);
  }
}

class ConferenciaTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(ConferenciaTest, TheFixtureMakesSlipsAndFiles) {
  for (const char* banco : {"001", "237", "341"}) {
    TcbCobranca cob;
    Cobranca(cob, banco);
    cob.NomeArquivo = Path("ok.rem");
    EXPECT_TRUE(cob.GerarRemessa()) << banco;
    EXPECT_EQ(cob.Titulos()[0].CodigoBarra()->Codigo.size(), 44u);
  }
}

// The remittance goes to a regular file or nowhere: a pipe no one reads and a link are refused
// by name (the link's target keeps its bytes), and a file there is replaced whole.
TEST_F(ConferenciaTest, TheRemittanceIsWrittenOnlyToARegularFile) {
  const std::string fila = Path("fila.rem");
  ASSERT_EQ(::mkfifo(fila.c_str(), 0600), 0);
  const std::string alvo = Path("alvo.rem");
  std::ofstream(alvo) << "antes";
  const std::string link = Path("link.rem");
  ASSERT_EQ(::symlink(alvo.c_str(), link.c_str()), 0);
  const std::pair<std::string, std::string> refused[] = {{fila, "é um pipe (FIFO)"},
                                                         {link, "é um link simbólico"}};
  for (const auto& [path, why] : refused) {
    TcbCobranca cob;
    Cobranca(cob, "341");
    cob.NomeArquivo = path;
    EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
              "Não foi possível gravar o arquivo " + path + ": " + why);
  }
  EXPECT_EQ(ReadFile(alvo), "antes");
  TcbCobranca cob;
  Cobranca(cob, "341");
  cob.NomeArquivo = alvo;
  ASSERT_TRUE(cob.GerarRemessa());
  EXPECT_EQ(ReadFile(alvo).substr(0, 9), "01REMESSA");
  EXPECT_EQ(ReadFile(alvo).size(), 4u * 402);
}

// Each bad value of the second title, bank by bank: refused naming the field (and the title),
// no file written; where the barcode carries the value, the slip refuses it with the same words.
TEST_F(ConferenciaTest, BadValuesAreRefusedOnTheSlipAndInTheFile) {
  using Set = std::function<void(TcbTitulo&)>;
  struct Case {
    std::vector<const char*> bancos;
    Set set;
    std::string message;   // of the remittance, after "Título 2: "
    bool slip;             // the slip refuses it too, with the same message
    bool cedente = false;  // the file's one beneficiary: every title carries it, title 1 is refused
  };
  auto money = [](Currency TcbTitulo::*field, const char* v) {
    return [field, v](TcbTitulo& t) { t.*field = Currency::Parse(v); };
  };
  const std::vector<const char*> todos = {"001", "237", "341"};
  const Case cases[] = {
      // Money: a negative value, a fraction of a cent and a value the barcode cannot carry.
      {todos, money(&TcbTitulo::ValorDocumento, "-1.00"), "O valor do documento -1.00 não pode ser negativo",
       true},
      {todos, money(&TcbTitulo::ValorDocumento, "99999999999.99"),
       "O valor do documento 99999999999.99 não cabe nas dez posições de valor do código de barras", true},
      {todos, money(&TcbTitulo::ValorDocumento, "1.005"),
       "O valor do documento 1.0050 tem mais de duas casas decimais: o código de barras leva centavos", true},
      {todos, money(&TcbTitulo::ValorDesconto, "-0.01"),
       "O campo valor do desconto (-0.01) não pode ser negativo", false},
      {todos, money(&TcbTitulo::ValorAbatimento, "-5"),
       "O campo valor do abatimento (-5.00) não pode ser negativo", false},
      {todos, money(&TcbTitulo::ValorMoraJuros, "-0.10"),
       "O campo valor dos juros (-0.10) não pode ser negativo", false},
      {todos, money(&TcbTitulo::ValorIOF, "-1"), "O campo valor do IOF (-1.00) não pode ser negativo", false},
      {todos, money(&TcbTitulo::ValorDesconto, "0.005"),
       "O campo valor do desconto (0.0050) tem mais de duas casas decimais: o arquivo leva centavos", false},
      // A registered title of no value, and deductions that leave less than nothing to pay.
      {todos, money(&TcbTitulo::ValorDocumento, "0"),
       "O valor do documento 0.00 deve ser maior que zero: um título de cobrança registrada leva o seu valor",
       true},
      {todos, money(&TcbTitulo::ValorDesconto, "1500"),
       "O campo valor do desconto (1500.00) é maior do que o valor do documento (1234.56)", false},
      {todos, money(&TcbTitulo::ValorAbatimento, "1234.57"),
       "O campo valor do abatimento (1234.57) é maior do que o valor do documento (1234.56)", false},
      {todos,
       [](TcbTitulo& t) {
         t.ValorDesconto = Currency::Parse("700");
         t.ValorAbatimento = Currency::Parse("600");
       },
       "Os campos valor do desconto (700.00) e valor do abatimento (600.00) somam mais do que o valor do "
       "documento (1234.56)",
       false},
      // Dates the code and the files cannot carry: before the due-date factor's base (the code would
      // read as a slip without due date), and outside the two-digit years of CNAB 400.
      {todos, [](TcbTitulo& t) { t.DataVencimento = forms::EncodeDate(1925, 3, 10); },
       "A data de vencimento 10/03/1925 é anterior a 07/10/1997, a data base do fator de vencimento do "
       "código de barras",
       true},
      {{"237", "341"},
       [](TcbTitulo& t) { t.DataVencimento = forms::EncodeDate(2100, 3, 10); },
       "O campo data de vencimento (10/03/2100) não cabe no ano de dois dígitos do arquivo, que vai de 2000 "
       "a 2099",
       false},
      {{"237", "341"},
       [](TcbTitulo& t) { t.DataDocumento = forms::EncodeDate(1999, 12, 31); },
       "O campo data do documento (31/12/1999) não cabe no ano de dois dígitos do arquivo, que vai de 2000 a "
       "2099",
       false},
      // Accounts and codes of zeros name no account.
      {{"237"},
       [](TcbTitulo& t) { t.Cedente().ContaBancaria().CodigoAgencia = "0000"; },
       "O campo agência (0000) não pode ser zero",
       true,
       true},
      {{"237", "341"},
       [](TcbTitulo& t) { t.Cedente().ContaBancaria().NumeroConta = "00000"; },
       "O campo conta (00000) não pode ser zero",
       true,
       true},
      {{"237"}, [](TcbTitulo& t) { t.Carteira = "00"; }, "O campo carteira (00) não pode ser zero", true},
      {{"001"},
       [](TcbTitulo& t) { t.Cedente().CodigoConvenio = "0000000"; },
       "O campo convênio (0000000) não pode ser zero",
       true},
      // CPF and CNPJ: their lengths and check digits.
      {todos, [](TcbTitulo& t) { t.Sacado().NumeroCPFCGC = "12345678900"; },
       "O campo CPF/CNPJ do sacado (12345678900) não é um CPF válido: os dígitos verificadores não conferem",
       false},
      {todos, [](TcbTitulo& t) { t.Sacado().NumeroCPFCGC = "123456789012"; },
       "O campo CPF/CNPJ do sacado (123456789012) tem 12 dígitos; um CPF tem 11", false},
      {todos,
       [](TcbTitulo& t) {
         t.Sacado().TipoInscricao = tiPessoaJuridica;
         t.Sacado().NumeroCPFCGC = "11.222.333/0001-82";
       },
       "O campo CPF/CNPJ do sacado (11.222.333/0001-82) não é um CNPJ válido: os dígitos verificadores não "
       "conferem",
       false},
      // Names of which the file would keep nothing, and identifiers it cannot carry as typed (two
      // titles typed apart would be one in the bank's return).
      {todos, [](TcbTitulo& t) { t.Sacado().Nome = "Иван Петров"; },
       "O campo nome do sacado (Иван Петров) ficaria em branco no arquivo, que leva só letras latinas, "
       "dígitos e sinais ASCII",
       false},
      {todos, [](TcbTitulo& t) { t.Sacado().Nome = " "; }, "O campo nome do sacado está vazio", false},
      {todos, [](TcbTitulo& t) { t.SacadoAvalista().Nome = "王小明"; },
       "O campo nome do sacador avalista (王小明) ficaria em branco no arquivo, que leva só letras latinas, "
       "dígitos e sinais ASCII",
       false},
      {todos, [](TcbTitulo& t) { t.Cedente().Nome = "株式会社"; },
       "O campo nome do cedente (株式会社) ficaria em branco no arquivo, que leva só letras latinas, dígitos "
       "e sinais ASCII",
       false, true},
      {todos, [](TcbTitulo& t) { t.SeuNumero = "abc1"; },
       "O campo seu número (abc1) iria ao arquivo como ABC1: o arquivo leva só letras maiúsculas sem acento, "
       "dígitos, espaços e sinais ASCII (sem \"?\")",
       false},
      {todos, [](TcbTitulo& t) { t.NumeroDocumento = "NF?1"; },
       "O campo número do documento (NF?1) iria ao arquivo como NF 1: o arquivo leva só letras maiúsculas "
       "sem acento, dígitos, espaços e sinais ASCII (sem \"?\")",
       false},
      {todos, [](TcbTitulo& t) { t.NumeroDocumento = "Nº 7"; },
       "O campo número do documento (Nº 7) iria ao arquivo como N  7: o arquivo leva só letras maiúsculas "
       "sem acento, dígitos, espaços e sinais ASCII (sem \"?\")",
       false},
      // A protest or write-off counted from a due date the title does not have.
      {todos,
       [](TcbTitulo& t) {
         t.DataVencimento = 0;
         t.DataProtesto = forms::EncodeDate(2025, 3, 20);
       },
       "a instrução de protesto (20/03/2025) conta dias do vencimento, e o título não tem data de vencimento",
       false},
      {{"001", "237"},
       [](TcbTitulo& t) {
         t.DataVencimento = 0;
         t.DataBaixa = forms::EncodeDate(2025, 4, 20);
       },
       "a instrução de baixa (20/04/2025) conta dias do vencimento, e o título não tem data de vencimento",
       false},
  };
  for (const Case& c : cases) {
    for (const char* banco : c.bancos) {
      SCOPED_TRACE(std::string(banco) + ": " + c.message);
      TcbCobranca cob;
      Cobranca(cob, banco);
      cob.NomeArquivo = Path("recusado.rem");
      const int alvo = c.cedente ? 0 : 1;
      for (int i = c.cedente ? 0 : 1; i < (c.cedente ? cob.Titulos().Count() : 2); ++i)
        c.set(cob.Titulos()[i]);
      EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }),
                "Título " + std::to_string(alvo + 1) + ": " + c.message);
      EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
      if (c.slip) {
        EXPECT_EQ(MessageOf([&] { cob.Titulos()[alvo].CodigoBarra(); }), c.message);
      }
    }
  }
  // A slip of unregistered collection may go without value (the payer's bank asks for the
  // amount); a discount as large as the value leaves nothing to pay and is written.
  TcbTitulo semValor;
  Preencher(semValor, "341", "100");
  semValor.CobrancaRegistrada = 0;
  semValor.ValorDocumento = Currency();
  EXPECT_EQ(semValor.CodigoBarra()->Codigo.substr(9, 10), "0000000000");
  TcbCobranca cob;
  Cobranca(cob, "237");
  cob.Titulos()[1].ValorDesconto = cob.Titulos()[1].ValorDocumento;
  cob.NomeArquivo = Path("desconto.rem");
  EXPECT_TRUE(cob.GerarRemessa());
}

// A name typed with combining marks reaches the file with its letters, as the printed slip shows it.
TEST_F(ConferenciaTest, NamesReachTheFileComposed) {
  for (const char* banco : {"001", "237", "341"}) {
    SCOPED_TRACE(banco);
    TcbCobranca cob;
    Cobranca(cob, banco);
    cob.Titulos()[1].Sacado().Nome = "Jose\u0301 Conceic\u0327a\u0303o";
    cob.NomeArquivo = Path("nomes.rem");
    ASSERT_TRUE(cob.GerarRemessa());
    const std::string file = ReadFile(cob.NomeArquivo);
    EXPECT_NE(file.find("JOSE CONCEICAO       "), std::string::npos);
    EXPECT_EQ(file.find("CONCEIC A"), std::string::npos);
  }
}

// The file's own numbers and what its headers name once: a sequence number of 0 or less, a second
// title under the same nosso número, a title of another agreement, company or beneficiary.
TEST_F(ConferenciaTest, TheFileRefusesWhatItsHeadersCannotCarry) {
  struct Case {
    const char* banco;
    std::function<void(TcbCobranca&)> set;
    std::string message;
  };
  const Case cases[] = {
      {"001", [](TcbCobranca& c) { c.NumeroArquivo = 0; },
       "O número do arquivo (0) deve ser 1 ou mais: é a sequência das remessas ao banco"},
      {"237", [](TcbCobranca& c) { c.NumeroArquivo = -3; },
       "O número do arquivo (-3) deve ser 1 ou mais: é a sequência das remessas ao banco"},
      {"341", [](TcbCobranca& c) { c.Titulos()[1].NossoNumero = "0000100"; },
       "Título 2: o nosso número 0000100 é o mesmo do título 1 (100); o banco registraria um só título"},
      {"237", [](TcbCobranca& c) { c.Titulos()[1].NossoNumero = " 00100"; },
       "Título 2: o nosso número 00100 é o mesmo do título 1 (100); o banco registraria um só título"},
      // Bank 001 knows a title by agreement and sequence, whatever its portfolio.
      {"001",
       [](TcbCobranca& c) {
         c.Titulos()[1].NossoNumero = "100";
         c.Titulos()[1].Carteira = "18";
       },
       "Título 2: o nosso número 100 (12345670000000100 no arquivo) é o mesmo do título 1 (100); o banco "
       "registraria um só título"},
      {"001", [](TcbCobranca& c) { c.Titulos()[1].Cedente().CodigoConvenio = "7654321"; },
       "O título 2 difere do primeiro no campo convênio (7654321 e não 1234567); um arquivo remessa leva os "
       "títulos de um só cedente, conta e convênio do banco 001"},
      {"237", [](TcbCobranca& c) { c.Titulos()[1].Cedente().CodigoEmpresaBanco = "4279999"; },
       "O título 2 difere do primeiro no campo código da empresa (4279999 e não 4271234); um arquivo remessa "
       "leva os títulos de um só cedente, conta e convênio do banco 237"},
      {"341", [](TcbCobranca& c) { c.Titulos()[1].Cedente().NumeroCPFCGC = "99888777000100"; },
       "O título 2 difere do primeiro no campo CPF/CNPJ do cedente (99888777000100 e não 11222333000181); um "
       "arquivo remessa leva os títulos de um só cedente, conta e convênio do banco 341"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TcbCobranca cob;
    Cobranca(cob, c.banco);
    cob.NomeArquivo = Path("cabecalho.rem");
    c.set(cob);
    EXPECT_EQ(MessageOf([&] { cob.GerarRemessa(); }), c.message);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cob.NomeArquivo)));
  }
  // Written the usual ways, one agency, one account and one document are one.
  TcbCobranca cob;
  Cobranca(cob, "237");
  cob.Titulos()[1].Cedente().ContaBancaria().CodigoAgencia = "01234";
  cob.Titulos()[1].Cedente().NumeroCPFCGC = "11.222.333/0001-81";
  cob.NomeArquivo = Path("mesmo.rem");
  EXPECT_TRUE(cob.GerarRemessa());
}

// Accounts whose check digit is part of the barcode's account number: without it the code would
// carry another account (12345 with digit 4 is 123454; without, 12345).
TEST_F(ConferenciaTest, AnAccountWithoutItsDigitMakesNoSlip) {
  for (const char* banco : {"004", "021", "422"}) {
    SCOPED_TRACE(banco);
    TcbTitulo t;
    Preencher(t, banco, "1");
    t.Carteira = banco == std::string("004") ? "21" : "";
    t.Cedente().ContaBancaria().DigitoConta = "4";
    EXPECT_EQ(t.CodigoBarra()->Codigo.size(), 44u);
    t.Cedente().ContaBancaria().DigitoConta = "";
    EXPECT_EQ(MessageOf([&] { t.CodigoBarra(); }), "O campo dígito da conta está vazio");
    t.Cedente().ContaBancaria().DigitoConta = "4";
    t.Cedente().ContaBancaria().NumeroConta = "0";
    EXPECT_NE(MessageOf([&] { t.CodigoBarra(); }).find("O campo conta (0) não pode ser zero"),
              std::string::npos);
  }
  // Beneficiary codes of zeros.
  for (const char* banco : {"033", "104", "748", "756"}) {
    SCOPED_TRACE(banco);
    TcbTitulo t;
    Preencher(t, banco, "1");
    t.Carteira = "";
    t.Cedente().CodigoCedente = banco == std::string("104") ? "000000" : "0000000";
    EXPECT_NE(MessageOf([&] { t.CodigoBarra(); }).find("O campo código do cedente"), std::string::npos);
    EXPECT_NE(MessageOf([&] { t.CodigoBarra(); }).find("não pode ser zero"), std::string::npos);
  }
}

// The form of the bank's number is the agreement's (the account's NossoNumeroRegraPadrao), never
// the number of digits typed.
TEST_F(ConferenciaTest, TheNumbersFormIsTheAgreementsNotTheTypedLength) {
  auto code = [](TcbTitulo& t) { return t.CodigoBarra()->Codigo; };
  // 001, 6-digit agreement, portfolio 18: 12345, 012345 and 0000012345 are one number, the
  // agreement's 5-digit sequence.
  TcbTitulo bb;
  Preencher(bb, "001", "12345");
  bb.Cedente().CodigoConvenio = "123456";
  bb.Carteira = "18";
  const std::string bb5 = code(bb);
  EXPECT_EQ(bb5.substr(19, 11), "12345612345");
  for (const char* typed : {"012345", "0000012345"}) {
    bb.NossoNumero = typed;
    EXPECT_EQ(code(bb), bb5) << typed;
  }
  bb.NossoNumero = "123456";
  EXPECT_EQ(MessageOf([&] { code(bb); }), "O campo nosso número (123456) tem mais de 5 dígitos");
  // The agreement's own form: the 17-digit free number and service 21, for any typed length.
  bb.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
  bb.NossoNumero = "12345";
  EXPECT_EQ(code(bb).substr(19), "1234560000000000001234521");
  bb.Carteira = "17";
  EXPECT_NE(MessageOf([&] { code(bb); }).find("é dos convênios de 6 dígitos nas carteiras 16 e 18"),
            std::string::npos);
  bb.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 2;
  EXPECT_NE(
      MessageOf([&] { code(bb); }).find("a regra do nosso número 2 (NossoNumeroRegraPadrao) não existe"),
      std::string::npos);

  // 104: the kind (registered or not) and issuer are the title's, whatever is typed.
  TcbTitulo caixa;
  Preencher(caixa, "104", "100");
  caixa.Cedente().CodigoCedente = "005507";
  const std::string registrado = code(caixa);
  caixa.NossoNumero = "00000000000000100";
  EXPECT_EQ(code(caixa), registrado);
  caixa.NossoNumero = "24000000000000100";  // a composed number typed: too long for the sequence
  EXPECT_EQ(MessageOf([&] { code(caixa); }),
            "O campo nosso número (24000000000000100) tem mais de 15 dígitos");
  // The agreement's own form: the number given composed; one whose kind contradicts the title is
  // refused.
  caixa.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
  caixa.NossoNumero = "14000000000000100";
  EXPECT_EQ(code(caixa), registrado);
  caixa.NossoNumero = "24000000000000100";
  EXPECT_EQ(MessageOf([&] { code(caixa); }),
            "Banco 104: o nosso número composto 24000000000000100 é de cobrança sem registro emitido por "
            "beneficiário, e o título é de cobrança registrada emitido pelo beneficiário (14)");
  caixa.NossoNumero = "00000000000000100";
  EXPECT_NE(MessageOf([&] { code(caixa); }).find("modalidade 0 emitido por emissor 0"), std::string::npos);
  caixa.CobrancaRegistrada = 0;
  caixa.NossoNumero = "24000000000000100";
  EXPECT_EQ(code(caixa).substr(19, 25).substr(10, 1), "2");  // the kind, spread into the free field
}

// A return file's title whose occurrence settles it must say which title, what was paid and when
// it is credited: a blank or zero one of these refuses the file, naming the line.
TEST_F(ConferenciaTest, ASettledTitleOfAReturnFileCarriesItsNumberValueAndCreditDate) {
  // The fixture's CNAB 240 file (bank 341): one title settled (T on line 3, U on line 4).
  std::string fixture = ReadFile(std::string(KB_TEST_SOURCE_DIR) + "/fixtures/retorno341.ret");
  std::vector<std::string> lines;
  for (size_t b = 0, e; (e = fixture.find("\r\n", b)) != std::string::npos; b = e + 2)
    lines.push_back(fixture.substr(b, e - b));
  ASSERT_EQ(lines.size(), 6u);
  auto at = [](std::string& l, int pos, const std::string& text) { l.replace(pos - 1, text.size(), text); };
  // A collection whose return file is the lines given.
  auto retorno = [this](const std::vector<std::string>& ls, const char* nome) {
    auto cob = std::make_unique<TcbCobranca>();
    cob->NomeArquivo = Path(nome);
    std::ofstream out(cob->NomeArquivo, std::ios::binary);
    for (const auto& l : ls) out << l << "\r\n";
    return cob;
  };
  struct Case {
    int line;  // from 0
    int pos;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {2, 38, std::string(20, ' '), "na linha 4: o título liquidado (ocorrência 06) não tem nosso número"},
      {2, 38, std::string(20, '0'), "na linha 4: o título liquidado (ocorrência 06) não tem nosso número"},
      {3, 78, std::string(15, '0'), "na linha 4: o título liquidado (ocorrência 06) não tem o valor pago"},
      {3, 78, std::string(15, ' '), "na linha 4: o título liquidado (ocorrência 06) não tem o valor pago"},
      {3, 146, std::string(8, ' '),
       "na linha 4: o título liquidado (ocorrência 06) não tem a data do crédito"},
      {3, 138, std::string(8, '0'),
       "na linha 4: o título liquidado (ocorrência 06) não tem a data da ocorrência"},
      // Dates that are none, or before bank slips had a due-date factor, and a value no payer paid.
      {3, 146, "31042025", "na linha 4: a data do crédito (posições 146-153) não é uma data: \"31042025\""},
      {3, 138, "00002025",
       "na linha 4: a data da ocorrência (posições 138-145) não é uma data: \"00002025\""},
      {3, 146, "01011899",
       "na linha 4: a data do crédito (posições 146-153) é 01/01/1899, anterior a 07/10/1997, quando "
       "começou a cobrança com fator de vencimento"},
      {2, 74, "30022025", "na linha 3: a data de vencimento (posições 74-81) não é uma data: \"30022025\""},
      {0, 144, "32132025", "na linha 1: a data do arquivo (posições 144-151) não é uma data: \"32132025\""},
      {3, 78, "099999999999999",
       "na linha 4: o título liquidado (ocorrência 06) tem o valor pago de 999999999999.99, mais que o "
       "valor do título (1234.56) com os juros, acréscimos e IOF do registro (0.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> mutated = lines;
    at(mutated[static_cast<size_t>(c.line)], c.pos, c.text);
    auto cob = retorno(mutated, "liquidado.ret");
    EXPECT_EQ(MessageOf([&] { cob->LerRetorno(); }), "Arquivo retorno recusado " + c.message);
    EXPECT_EQ(cob->Titulos().Count(), 0);
  }
  // Paid late, with the interest the record gives: read.
  std::vector<std::string> juros = lines;
  at(juros[3], 18, "000000000001000");
  at(juros[3], 78, "000000000124456");
  auto cob = retorno(juros, "juros.ret");
  ASSERT_TRUE(cob->LerRetorno());
  EXPECT_EQ(cob->Titulos()[0].ValorCobrado, Currency::Parse("1244.56"));
  // The same title refused at registration (not settled) may go without a paid value.
  std::vector<std::string> recusado = lines;
  at(recusado[2], 16, "03");
  at(recusado[3], 16, "03");
  at(recusado[3], 78, std::string(15, '0'));
  cob = retorno(recusado, "recusado.ret");
  ASSERT_TRUE(cob->LerRetorno());
  EXPECT_EQ(cob->Titulos()[0].TipoOcorrencia, toRetornoRegistroRecusado);
}

// The CNAB 400 return files of 237 and 341: their settled titles too.
std::string Rec400(const std::vector<std::pair<int, std::string>>& fields) {
  std::string line(400, ' ');
  for (const auto& [pos, text] : fields) line.replace(static_cast<size_t>(pos - 1), text.size(), text);
  return line;
}

std::string Retorno400(const char* banco, int titulos,
                       const std::vector<std::pair<int, std::string>>& mudar) {
  const bool itau = std::string(banco) == "341";
  std::string out = Rec400({{1, "02RETORNO01COBRANCA"},
                            {47, "FRIGORIFICO KOLBRITE"},
                            {77, banco},
                            {95, "210325"},
                            {395, "000001"}}) +
                    "\r\n";
  char seq[16], nn[16];
  for (int i = 0; i < titulos; ++i) {
    std::snprintf(seq, sizeof seq, "%06d", i + 2);
    std::snprintf(nn, sizeof nn, itau ? "%08d" : "%011d", i + 1);
    std::vector<std::pair<int, std::string>> f = {{1, "1"},
                                                  {2, "02"},
                                                  {4, "11222333000181"},
                                                  {itau ? 86 : 71, nn},
                                                  {109, "06"},
                                                  {111, "210325"},
                                                  {147, "100325"},
                                                  {153, "0000000123456"},
                                                  {254, "0000000123456"},
                                                  {296, "120325"},
                                                  {325, "JOAO DA SILVA"},
                                                  {395, seq}};
    if (i == 0) f.insert(f.end(), mudar.begin(), mudar.end());
    out += Rec400(f) + "\r\n";
  }
  std::snprintf(seq, sizeof seq, "%06d", titulos + 2);
  return out + Rec400({{1, "9"}, {395, seq}}) + "\r\n";
}

TEST_F(ConferenciaTest, ASettledTitleOfACnab400ReturnCarriesItsNumberValueAndCreditDate) {
  struct Case {
    const char* banco;
    std::vector<std::pair<int, std::string>> mudar;
    std::string motivo;  // after "na linha 2: "
  };
  const std::string liquidado = "o título liquidado (ocorrência 06) ";
  const Case cases[] = {
      {"341", {{86, std::string(8, ' ')}}, liquidado + "não tem nosso número"},
      {"237", {{71, std::string(11, '0')}}, liquidado + "não tem nosso número"},
      {"341", {{254, std::string(13, '0')}}, liquidado + "não tem o valor pago"},
      {"237", {{254, std::string(13, ' ')}}, liquidado + "não tem o valor pago"},
      {"341", {{296, std::string(6, ' ')}}, liquidado + "não tem a data do crédito"},
      {"237", {{296, "000000"}}, liquidado + "não tem a data do crédito"},
      {"237", {{111, "000000"}}, liquidado + "não tem a data da ocorrência"},
      {"341", {{296, "320325"}}, "a data do crédito (posições 296-301) não é uma data: \"320325\""},
      {"237", {{147, "290225"}}, "a data de vencimento (posições 147-152) não é uma data: \"290225\""},
      {"237",
       {{296, "010190"}},
       "a data do crédito (posições 296-301) é 01/01/1990, anterior a 07/10/1997, quando começou a cobrança "
       "com fator de vencimento"},
      {"341",
       {{254, "9999999999999"}},
       liquidado + "tem o valor pago de 99999999999.99, mais que o valor do título (1234.56) com os juros, "
                   "acréscimos e IOF do registro (0.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.banco) + " " + c.motivo);
    TcbCobranca cob;
    cob.NomeArquivo = Path("r400.ret");
    std::ofstream(cob.NomeArquivo, std::ios::binary) << Retorno400(c.banco, 2, {});
    ASSERT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos().Count(), 2);
    std::ofstream(cob.NomeArquivo, std::ios::binary) << Retorno400(c.banco, 2, c.mudar);
    EXPECT_EQ(MessageOf([&] { cob.LerRetorno(); }), "Arquivo retorno recusado na linha 2: " + c.motivo);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The titles read from a return file hold what the file gives, not an empty account, address and
// PIX settings for every payer and guarantor: a file of some hundred thousand titles is read in a
// few hundred megabytes, not gigabytes.
TEST_F(ConferenciaTest, ReturnTitlesHoldOnlyWhatTheFileGives) {
  const int titulos = 2000;
  TcbCobranca cob;
  cob.NomeArquivo = Path("grande.ret");
  std::ofstream(cob.NomeArquivo, std::ios::binary) << Retorno400("341", titulos, {});
  malloc_trim(0);
  const size_t antes = mallinfo2().uordblks;
  ASSERT_TRUE(cob.LerRetorno());
  ASSERT_EQ(cob.Titulos().Count(), titulos);
  const size_t porTitulo = (mallinfo2().uordblks - antes) / titulos;
  EXPECT_LT(porTitulo, 3000u);
}
#endif

}  // namespace
