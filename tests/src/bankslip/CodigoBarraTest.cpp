// The 44-digit code, digitable line and barcode of a title for each bank with a free field.
// Expected free fields are put together by hand from each bank's public collection manual
// (the Itaú and Bradesco values are the manuals' own worked examples); the codes and lines
// follow from the FEBRABAN rules worked by hand.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"

namespace {

// A title of 1,234.56 due on 2025-03-10 (factor 1016) for the account of the given bank.
std::unique_ptr<TcbTitulo> Titulo(const std::string& banco) {
  auto t = std::make_unique<TcbTitulo>();
  t->Cedente().ContaBancaria().Banco().SetCodigo(banco);
  t->ValorDocumento = Currency::Parse("1234.56");
  t->DataVencimento = forms::EncodeDate(2025, 3, 10);
  return t;
}

struct BankCase {
  const char* name;
  const char* bank;
  std::function<void(TcbTitulo&)> setup;
  const char* freeField;
  const char* digit;
  const char* code;
  const char* line;
};

void Conta(TcbTitulo& t, const char* ag, const char* conta, const char* dv = "") {
  auto& c = t.Cedente().ContaBancaria();
  c.CodigoAgencia = ag;
  c.NumeroConta = conta;
  c.DigitoConta = dv;
}

const BankCase kCases[] = {
    // Banco do Brasil, 7-digit agreement: "000000", agreement, 10-digit number, portfolio.
    {"001c7", "001",
     [](TcbTitulo& t) {
       t.Cedente().CodigoConvenio = "1234567";
       t.NossoNumero = "1";
       t.Carteira = "18";
       Conta(t, "1234", "12345");
     },
     "0000001234567000000000118", "", "00195101600001234560000001234567000000000118",
     "00190.00009 01234.567004 00000.001180 5 10160000123456"},
    // 6-digit agreement: agreement, 5-digit number, agency, 8-digit account, portfolio; the
    // number's digit by weights 9 to 2 from the right, the remainder itself.
    {"001c6", "001",
     [](TcbTitulo& t) {
       t.Cedente().CodigoConvenio = "123456";
       t.NossoNumero = "12345";
       t.Carteira = "18";
       Conta(t, "1234", "12345");
     },
     "1234561234512340001234518", "3", "00197101600001234561234561234512340001234518",
     "00191.23454 61234.512343 00012.345187 7 10160000123456"},
    // 6-digit agreement, portfolio 18, an account whose agreement uses the 17-digit free number:
    // agreement, number and service "21"; no digit.
    {"001c6n17", "001",
     [](TcbTitulo& t) {
       t.Cedente().CodigoConvenio = "123456";
       t.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
       t.NossoNumero = "12345678901234567";
       t.Carteira = "18";
       Conta(t, "1234", "12345");  // on the slip only: this free field carries neither
     },
     "1234561234567890123456721", "", "00194101600001234561234561234567890123456721",
     "00191.23454 61234.567891 01234.567210 4 10160000123456"},
    {"001c4", "001",
     [](TcbTitulo& t) {
       t.Cedente().CodigoConvenio = "1234";
       t.NossoNumero = "1234567";
       t.Carteira = "18";
       Conta(t, "1234", "12345");
     },
     "1234123456712340001234518", "1", "00191101600001234561234123456712340001234518",
     "00191.23413 23456.712340 00012.345187 1 10160000123456"},
    // Banco do Nordeste: agency, account, its digit, number, its digit (weights up to 8),
    // portfolio, "000".
    {"004", "004",
     [](TcbTitulo& t) {
       Conta(t, "16", "123", "4");
       t.NossoNumero = "1";
       t.Carteira = "21";
     },
     "0016000012340000001921000", "9", "00491101600001234560016000012340000001921000",
     "00490.01605 00012.340006 00019.210004 1 10160000123456"},
    // Banestes: the ASBACE key, number, account with digit, type 2, "021", two check digits.
    {"021", "021",
     [](TcbTitulo& t) {
       Conta(t, "1", "123456789", "0");
       t.NossoNumero = "1";
     },
     "0000000101234567890202165", "9", "02191101600001234560000000101234567890202165",
     "02190.00007 00101.234565 78902.021654 1 10160000123456"},
    // Santander: "9", beneficiary code, 12-digit number and its digit, IOS "0", portfolio 101.
    {"033", "033",
     [](TcbTitulo& t) {
       t.Cedente().CodigoCedente = "1234567";
       t.NossoNumero = "1";
       t.Carteira = "101";
     },
     "9123456700000000000190101", "9", "03391101600001234569123456700000000000190101",
     "03399.12347 56700.000005 00001.901016 1 10160000123456"},
    // Caixa: beneficiary 005507 (its digit 7), the 17-digit number "14" + 15 spread over the
    // field, and the field's own digit.
    {"104", "104",
     [](TcbTitulo& t) {
       t.Cedente().CodigoCedente = "005507";
       t.NossoNumero = "000000000000019";
       Conta(t, "1234", "");  // the agency is on the slip only
     },
     "0055077000100040000000190", "7", "10491101600001234560055077000100040000000190",
     "10490.05505 77000.100048 00000.001909 1 10160000123456"},
    // Bradesco: agency, portfolio, 11-digit number, account, "0"; portfolio 19 and number 2
    // give digit 8 (the manual's example).
    {"237", "237",
     [](TcbTitulo& t) {
       Conta(t, "1234", "12345", "6");
       t.Carteira = "19";
       t.NossoNumero = "2";
     },
     "1234190000000000200123450", "8", "23795101600001234561234190000000000200123450",
     "23791.23413 90000.000001 02001.234505 5 10160000123456"},
    // Real: agency, account, the digit of number + agency + account, 13-digit number.
    {"356", "356",
     [](TcbTitulo& t) {
       Conta(t, "1234", "1234567");
       t.NossoNumero = "1";
     },
     "1234123456790000000000001", "9", "35692101600001234561234123456790000000000001",
     "35691.23411 23456.790007 00000.000018 2 10160000123456"},
    // Itaú: the manual's example agency 0057, account 12345-7, portfolio 110, number
    // 12345678-8.
    {"341", "341",
     [](TcbTitulo& t) {
       Conta(t, "57", "12345", "7");
       t.Carteira = "110";
       t.NossoNumero = "12345678";
     },
     "1101234567880057123457000", "8", "34196101600001234561101234567880057123457000",
     "34191.10121 34567.880058 71234.570001 6 10160000123456"},
    // Safra: "7", agency, account with digit, number and its digit (remainder 0 gives 1), "2".
    {"422", "422",
     [](TcbTitulo& t) {
       Conta(t, "12345", "12345678", "9");
       t.NossoNumero = "12345678";
     },
     "7123451234567891234567892", "9", "42292101600001234567123451234567891234567892",
     "42297.12346 51234.567892 12345.678929 2 10160000123456"},
    // Sicredi: registered "1", portfolio "1", number 21/2/00001 with digit, agency, post,
    // beneficiary, "1" (value given), "0", the field's digit.
    {"748", "748",
     [](TcbTitulo& t) {
       Conta(t, "0710", "1");
       t.Cedente().ContaBancaria().PostoAgencia = "02";
       t.Cedente().CodigoCedente = "12345";
       t.NossoNumero = "21200001";
     },
     "1121200001307100212345104", "3", "74891101600001234561121200001307100212345104",
     "74891.12123 00001.307107 02123.451045 1 10160000123456"},
    // Sicoob: portfolio, agency, modality 01, client, number with its 3197 digit, instalment.
    {"756", "756",
     [](TcbTitulo& t) {
       Conta(t, "4327", "1");
       t.Cedente().CodigoCedente = "12345";
       t.NossoNumero = "1";
     },
     "1432701001234500000011001", "1", "75699101600001234561432701001234500000011001",
     "75691.43279 01001.234507 00000.110015 9 10160000123456"},
};

TEST(CodigoBarraTest, EachBankGivesItsCodeLineAndDigit) {
  for (const BankCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto t = Titulo(c.bank);
    c.setup(*t);
    auto m = ProcurarModuloBanco(c.bank);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetCampoLivreCodigoBarra(*t), c.freeField);
    EXPECT_EQ(t->DigitoNossoNumero(), c.digit);
    auto cb = t->CodigoBarra();
    EXPECT_EQ(cb->Codigo, c.code);
    EXPECT_EQ(cb->LinhaDigitavel(), c.line);
    EXPECT_EQ(t->ChaveASBACE, std::string(c.bank) == "021" ? c.freeField : "");
  }
}

TEST(CodigoBarraTest, FormatarBoletoGivesTheTextsTheSlipShows) {
  struct Case {
    size_t index;  // into kCases
    const char* agencia;
    const char* nosso;
    const char* carteira;
  };
  const Case cases[] = {
      {0, "1234- / 00012345-", "12345670000000001", "18"},
      {1, "1234- / 00012345-", "12345612345-3", "18"},
      {2, "1234- / 00012345-", "12345612345678901234567", "18"},
      {7, "1234 / 005507-7", "14000000000000019-7", "RG"},
      {8, "1234- / 0012345-6", "19/00000000002-8", "19"},
      {10, "0057 / 12345-7", "110/12345678-8", "110"},
  };
  for (const Case& c : cases) {
    const BankCase& b = kCases[c.index];
    SCOPED_TRACE(b.name);
    auto t = Titulo(b.bank);
    b.setup(*t);
    auto m = ProcurarModuloBanco(b.bank);
    ASSERT_TRUE(m && m->FormatarBoleto);
    std::string ag = "ag", nn = "nn", cart = "cart", especie = "DM", uso = "uso";
    m->FormatarBoleto(*t, ag, nn, cart, especie, uso);
    EXPECT_EQ(ag, c.agencia);
    EXPECT_EQ(nn, c.nosso);
    EXPECT_EQ(cart, c.carteira);
    EXPECT_EQ(especie, "DM");  // texts a module does not change keep what the layout put in
    EXPECT_EQ(uso, "uso");
  }
  EXPECT_FALSE(ProcurarModuloBanco("033")->FormatarBoleto);
}

TEST(CodigoBarraTest, LineHasBlanksAfterPositions11_24_37_39) {
  auto t = Titulo("341");
  kCases[10].setup(*t);
  const std::string line = t->CodigoBarra()->LinhaDigitavel();
  ASSERT_EQ(line.size(), 54u);
  for (size_t i = 0; i < line.size(); ++i) {
    const bool blank = i == 11 || i == 24 || i == 37 || i == 39;
    const bool dot = i == 5 || i == 17 || i == 30;
    EXPECT_EQ(line[i] == ' ', blank) << i;
    EXPECT_EQ(line[i] == '.', dot) << i;
  }
}

TEST(CodigoBarraTest, FactorAndValueFields) {
  struct Case {
    forms::TDateTime due;
    const char* value;
    const char* factorAndValue;  // code positions 6-19
  };
  const Case cases[] = {
      {forms::EncodeDate(2025, 2, 21), "1234.56", "99990000123456"},
      {forms::EncodeDate(2025, 2, 22), "1234.56", "10000000123456"},
      {forms::EncodeDate(2049, 10, 13), "0.01", "99990000000001"},
      {forms::EncodeDate(2049, 10, 14), "0.01", "10000000000001"},
      {0, "10", "00000000001000"},  // no due date: "0000"
      {forms::EncodeDate(2025, 3, 10), "99999999.99", "10169999999999"},
  };
  for (const Case& c : cases) {
    auto t = Titulo("237");
    kCases[8].setup(*t);
    t->DataVencimento = c.due;
    t->ValorDocumento = Currency::Parse(c.value);
    auto cb = t->CodigoBarra();
    ASSERT_EQ(cb->Codigo.size(), 44u);
    EXPECT_EQ(cb->Codigo.substr(5, 14), c.factorAndValue) << c.value;
  }
}

TEST(CodigoBarraTest, GeneralDigitIsOneWhereTheRuleGivesZeroTenOrEleven) {
  // Search numbers until each remainder class shows up; the digit is then 1.
  bool seen[3] = {false, false, false};
  for (int n = 1; n < 400 && !(seen[0] && seen[1] && seen[2]); ++n) {  // a nosso número of 0 is refused
    auto t = Titulo("237");
    kCases[8].setup(*t);
    t->NossoNumero = std::to_string(n);
    auto cb = t->CodigoBarra();
    const std::string joined = cb->Codigo.substr(0, 4) + cb->Codigo.substr(5);
    const int r = std::stoi(DigitoModulo11(joined, 9, true));
    if (r == 0 || r == 1 || r == 10) {
      seen[r == 10 ? 2 : r] = true;
      EXPECT_EQ(cb->Codigo[4], '1') << joined;
    } else {
      EXPECT_EQ(cb->Codigo[4], static_cast<char>('0' + 11 - r)) << joined;
    }
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(CodigoBarraTest, RefusesWhatDoesNotMakeA44DigitCode) {
  {
    auto t = Titulo("237");
    kCases[8].setup(*t);
    t->ValorDocumento = Currency::Parse("100000000.00");
    try {
      t->CodigoBarra();
      FAIL();
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(),
                "O valor do documento 100000000.00 não cabe nas dez posições de valor do código de barras");
    }
    // A negative value, or one with a fraction of a cent, is refused, not counted as 0 or rounded.
    const std::pair<const char*, const char*> values[] = {
        {"-1", "O valor do documento -1.00 não pode ser negativo"},
        {"0.005",
         "O valor do documento 0.0050 tem mais de duas casas decimais: o código de barras leva centavos"},
        {"1.005",
         "O valor do documento 1.0050 tem mais de duas casas decimais: o código de barras leva centavos"},
        {"0.0049",
         "O valor do documento 0.0049 tem mais de duas casas decimais: o código de barras leva centavos"},
    };
    for (const auto& [value, message] : values) {
      t->ValorDocumento = Currency::Parse(value);
      try {
        t->CodigoBarra();
        FAIL() << value;
      } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message(), message);
      }
    }
  }
  // A module whose free field has the wrong length or a letter.
  for (const char* field : {"123", "12345678901234567890123456", "123456789012345678901234X"}) {
    static std::string current;
    current = field;
    RegistrarModuloBanco("TcbBanco990", [] {
      auto m = std::make_unique<TcbModuloBanco>();
      m->GetCampoLivreCodigoBarra = [](const TcbTitulo&) { return current; };
      return m;
    });
    auto t = Titulo("990");
    try {
      t->CodigoBarra();
      FAIL() << field;
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(), "O campo livre do código de barras do banco 990 não tem 25 dígitos: " + current);
    }
  }
  RemoverRegistroModuloBanco("TcbBanco990");
}

// A value whose digits do not fit its place in the free field is refused with the field's name,
// never cut to the last digits (912345678 would give the barcode of 12345678); leading zeros
// fit.
TEST(CodigoBarraTest, OverlongFieldsAreRefusedNamingTheField) {
  auto itau = [](TcbTitulo& t) {
    t.Carteira = "110";
    t.NossoNumero = "12345678";
    Conta(t, "0057", "12345", "7");
  };
  struct Case {
    const char* bank;
    std::function<void(TcbTitulo&)> setup;
    const char* message;
  };
  const Case cases[] = {
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         t.NossoNumero = "912345678";
       },
       "O campo nosso número (912345678) tem mais de 8 dígitos"},
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         t.NossoNumero = "";
       },
       "O nosso número do título está vazio"},
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         t.NossoNumero = "-";
       },
       "O campo nosso número (-) deve ter só dígitos"},
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         Conta(t, "10057", "12345");
       },
       "O campo agência (10057) tem mais de 4 dígitos"},
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         Conta(t, "0057", "112345");
       },
       "O campo conta (112345) tem mais de 5 dígitos"},
      {"341",
       [&](TcbTitulo& t) {
         itau(t);
         t.Carteira = "1109";
       },
       "O campo carteira (1109) tem mais de 3 dígitos"},
      {"237",
       [](TcbTitulo& t) {
         t.Carteira = "09";
         t.NossoNumero = "123456789012";
         Conta(t, "1234", "12345", "6");
       },
       "O campo nosso número (123456789012) tem mais de 11 dígitos"},
      {"033",
       [](TcbTitulo& t) {
         t.Cedente().CodigoCedente = "12345678";
         t.NossoNumero = "1";
       },
       "O campo código do cedente (12345678) tem mais de 7 dígitos"},
  };
  for (const Case& c : cases) {
    auto t = Titulo(c.bank);
    c.setup(*t);
    try {
      const std::string code = t->CodigoBarra()->Codigo;
      ADD_FAILURE() << c.message << ": " << code;
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Leading zeros are no overflow: the same code as without them.
  auto a = Titulo("341"), b = Titulo("341");
  itau(*a);
  itau(*b);
  b->NossoNumero = "0012345678";
  EXPECT_EQ(a->CodigoBarra()->Codigo, b->CodigoBarra()->Codigo);
}

// Itaú's portfolios 107, 122, 142, 143, 196 and 198 carry portfolio, number, the 7-digit document
// number, the 5-digit client code, the modulo-10 digit of those 23 digits and "0". By hand:
// 19812345678123456712345 gives the weighted sum 102, digit 8.
TEST(CodigoBarraTest, ItauSpecialPortfoliosCarryDocumentAndClientCode) {
  for (const char* cart : {"107", "122", "142", "143", "196", "198"}) {
    auto t = Titulo("341");
    t->Carteira = cart;
    t->NossoNumero = "12345678";
    t->NumeroDocumento = "1234567";
    t->Cedente().CodigoCedente = "12345";
    Conta(*t, "0057", "12345", "7");
    const std::string code = t->CodigoBarra()->Codigo;
    if (std::string(cart) == "198") {
      EXPECT_EQ(code.substr(19), "1981234567812345671234580");
    }
    EXPECT_EQ(code.substr(19, 3), cart);
    EXPECT_EQ(code.substr(43), "0") << cart;
    EXPECT_EQ(code.substr(42, 1), DigitoModulo10(code.substr(19, 23))) << cart;
  }
  // The document number and client code must fit their places.
  auto t = Titulo("341");
  t->Carteira = "198";
  t->NossoNumero = "12345678";
  t->NumeroDocumento = "12345678";
  t->Cedente().CodigoCedente = "12345";
  EXPECT_THROW(t->CodigoBarra(), forms::Exception);
  // The ordinary portfolios keep agency and account.
  t->Carteira = "109";
  t->NumeroDocumento = "1234567";
  Conta(*t, "0057", "12345", "7");
  EXPECT_EQ(t->CodigoBarra()->Codigo.substr(31, 9), "005712345");
}

// Bank 399, unregistered collection (CNR): beneficiary code (7), the 13-digit number, the
// Julian due date (day of the year and the year's last digit) and product "2". The number's
// digits by hand: 39104766 weighted 2 to 9 sums 184, remainder 8, digit 3; kind 4 (due date);
// 3910476634 + 8351202 + 040700 = 3918868536, weighted sum 273, remainder 9, digit 2.
TEST(CodigoBarraTest, Bank399UnregisteredFreeFieldAndDigits) {
  auto t = Titulo("399");
  t->CobrancaRegistrada = 0;
  t->Cedente().CodigoCedente = "8351202";
  t->NossoNumero = "39104766";
  t->DataVencimento = forms::EncodeDate(2000, 7, 4);  // day 186 of a leap year
  EXPECT_EQ(t->CodigoBarra()->Codigo.substr(19),
            "8351202"
            "0000039104766"
            "1860"
            "2");
  EXPECT_EQ(t->DigitoNossoNumero(), "342");
  t->DataVencimento = forms::EncodeDate(2025, 3, 10);  // day 69
  EXPECT_EQ(t->CodigoBarra()->Codigo.substr(39),
            "0695"
            "2");
  // Without a due date: kind 5, the date left out of the sum (3910476635 + 8351202 =
  // 3918827837, weighted sum 258, remainder 5, digit 6), Julian date "0000".
  t->DataVencimento = 0;
  EXPECT_EQ(t->DigitoNossoNumero(), "356");
  EXPECT_EQ(t->CodigoBarra()->Codigo.substr(39),
            "0000"
            "2");
  // Registered collection of 399 is not built: refused, not a wrong code.
  t->CobrancaRegistrada = 1;
  try {
    t->CodigoBarra();
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(),
              "Banco 399: a cobrança registrada não está disponível; use a cobrança não registrada (CNR)");
  }
}

TEST(CodigoBarraTest, BankCodeOfMoreThanThreeDigitsIsRefused) {
  TcbBanco b;
  b.SetCodigo("0341");
  EXPECT_EQ(b.Codigo(), "341");
  try {
    b.SetCodigo("1341");
    FAIL() << b.Codigo();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(), "O código do banco (1341) tem mais de três dígitos");
  }
  EXPECT_EQ(b.Codigo(), "341");
}

TEST(CodigoBarraTest, MissingModuleOrOperation) {
  struct Case {
    const char* bank;
    const char* message;
  };
  const Case cases[] = {
      {"999", "Os boletos para o banco 999 não estão disponíveis"},
      // No module serves 229; the message names the bank looked up.
      {"229", "Os boletos para o banco 229 não estão disponíveis"},
      {"745", "A geração de código de barras para títulos do banco 745 não está disponível"},
  };
  for (const Case& c : cases) {
    auto t = Titulo(c.bank);
    try {
      t->CodigoBarra();
      FAIL() << c.bank;
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(CodigoBarraTest, ElementString) {
  TcbCobCodBar cb;
  cb.Codigo = "";
  EXPECT_EQ(cb.ObterSequenciaBarras(), "0000100");
  // "12": 1 = 10001 (bars), 2 = 01001 (spaces), interleaved 1,0 0,1 0,0 0,0 1,1.
  cb.Codigo = "12";
  EXPECT_EQ(cb.ObterSequenciaBarras(),
            "0000"
            "1001000011"
            "100");
  // An odd length reads as if it had a leading zero.
  cb.Codigo = "7";
  EXPECT_EQ(cb.ObterSequenciaBarras(),
            "0000"
            "0000101101"
            "100");
  cb.Codigo = "1a";
  EXPECT_EQ(cb.ObterSequenciaBarras(), "Erro");
  EXPECT_EQ(cb.Imagem().width(), 0);
  EXPECT_THROW(cb.LinhaDigitavel(), forms::EConvertError);
}

TEST(CodigoBarraTest, ImageGeometryAndDecodesBack) {
  auto t = Titulo("341");
  kCases[10].setup(*t);
  auto cb = t->CodigoBarra();
  const QImage img = cb->Imagem();
  const std::string seq = cb->ObterSequenciaBarras();
  int width = 0;
  for (char e : seq) width += e == '1' ? 3 : 1;
  EXPECT_EQ(img.width(), width);
  EXPECT_EQ(img.height(), 50);
  // Element by element: odd elements black, even white, over the full height.
  int x = 0;
  for (size_t i = 0; i < seq.size(); ++i) {
    const int w = seq[i] == '1' ? 3 : 1;
    for (int dx = 0; dx < w; ++dx) {
      EXPECT_EQ(qGray(img.pixel(x + dx, 0)), i % 2 == 0 ? 0 : 255);
      EXPECT_EQ(img.pixel(x + dx, 0), img.pixel(x + dx, 49));
    }
    x += w;
  }
  // A barcode reader gets the 44 digits back (with a quiet zone around, scaled up).
  QTemporaryDir dir;
  QImage framed(img.width() * 2 + 80, 140, QImage::Format_RGB32);
  framed.fill(Qt::white);
  const QImage scaled = img.scaled(img.width() * 2, 100);
  for (int y = 0; y < scaled.height(); ++y)
    for (int xx = 0; xx < scaled.width(); ++xx) framed.setPixel(xx + 40, y + 20, scaled.pixel(xx, y));
  const QString file = dir.filePath("code.png");
  ASSERT_TRUE(framed.save(file));
  QProcess zbar;
  zbar.start("zbarimg", {"--raw", "-q", "-Si25.enable", file});
  ASSERT_TRUE(zbar.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString(), cb->Codigo);
}

}  // namespace
