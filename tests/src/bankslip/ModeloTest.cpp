// The data model: bank codes and names, the module lookup, copies, the list's ownership rules.
#include <gtest/gtest.h>

#include <QPointer>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "support/MessageOf.h"

namespace {

TEST(ModeloTest, BankCodeIsNormalised) {
  struct Case {
    const char* in;
    const char* code;
    const char* digit;
  };
  // Digits: "001" -> 1*2 = 2 -> 9; "345" -> 10+12+12 = 34 -> 1 -> 0; "237" -> 7*2+3*3+2*4 = 31 -> 9 -> 2;
  // "341" -> 2+12+12 = 26 -> 4 -> 7.
  const Case cases[] = {{"1", "001", "9"},   {"345", "345", "0"}, {"", "", ""},
                        {"0", "", ""},       {"00", "", ""},      {"000", "", ""},
                        {"237", "237", "2"}, {"341", "341", "7"}, {" 33 ", "033", "7"}};
  for (const Case& c : cases) {
    TcbBanco b;
    b.SetCodigo(c.in);
    EXPECT_EQ(b.Codigo(), c.code) << c.in;
    EXPECT_EQ(b.Digito(), c.digit) << c.in;
  }
  // More than three digits is no code of a bank: refused, not cut to the last three.
  TcbBanco b;
  EXPECT_THROW(b.SetCodigo("12345"), forms::Exception);
}

TEST(ModeloTest, EveryCodeHasAModuleWithAName) {
  const char* codes[] = {"001", "004", "021", "033", "094", "104", "133", "208", "212", "224", "237", "246",
                         "274", "275", "329", "336", "341", "347", "356", "399", "409", "422", "453", "457",
                         "479", "594", "604", "637", "643", "653", "707", "745", "748", "756"};
  for (const char* code : codes) {
    TcbBanco b;
    b.SetCodigo(code);
    EXPECT_FALSE(b.Nome().empty()) << code;
  }
  TcbBanco b;
  b.SetCodigo("341");
  EXPECT_EQ(b.Nome(), "Itaú Unibanco S.A.");
  b.SetCodigo("104");
  EXPECT_EQ(b.Nome(), "Caixa Econômica Federal");
  EXPECT_EQ(ModulosRegistrados().size(), std::size(codes));
}

TEST(ModeloTest, LookupFailures) {
  TcbBanco b;
  b.SetCodigo("999");
  EXPECT_EQ(MessageOf([&] { b.Nome(); }), "O banco 999 não está disponível");
  b.SetCodigo("");
  EXPECT_EQ(MessageOf([&] { b.Nome(); }), "O banco 000 não está disponível");

  RegistrarModuloBanco("TcbBanco991", [] { return std::make_unique<TcbModuloBanco>(); });
  b.SetCodigo("991");
  EXPECT_EQ(MessageOf([&] { b.Nome(); }), "O nome do banco 991 não está disponível");
  TcbTitulo t;
  t.Cedente().ContaBancaria().Banco().SetCodigo("991");
  EXPECT_EQ(MessageOf([&] { t.DigitoNossoNumero(); }),
            "O cálculo do dígito do nosso número para o banco 991 não está disponível");
  RemoverRegistroModuloBanco("TcbBanco991");

  // Bank 229 has no module: refused, naming 229.
  t.Cedente().ContaBancaria().Banco().SetCodigo("229");
  EXPECT_EQ(MessageOf([&] { t.DigitoNossoNumero(); }), "Os boletos para o banco 229 não estão disponíveis");
}

TEST(ModeloTest, ModuleExceptionReachesTheCaller) {
  static int created = 0, destroyed = 0;
  struct Counting : TcbModuloBanco {
    Counting() { ++created; }
    ~Counting() override { ++destroyed; }
  };
  RegistrarModuloBanco("TcbBanco992", [] {
    auto m = std::make_unique<Counting>();
    m->CalcularDigitoNossoNumero = [](const TcbTitulo&) -> std::string { throw forms::Exception("falhou"); };
    return m;
  });
  TcbTitulo t;
  t.Cedente().ContaBancaria().Banco().SetCodigo("992");
  EXPECT_EQ(MessageOf([&] { t.DigitoNossoNumero(); }), "falhou");
  EXPECT_EQ(created, 1);
  EXPECT_EQ(destroyed, 1);  // one instance per call, released also when the call fails
  RemoverRegistroModuloBanco("TcbBanco992");
}

TEST(ModeloTest, DefaultsOfANewTitle) {
  TcbTitulo t;
  EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
  EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
  EXPECT_EQ(t.AceiteDocumento, adNao);
  EXPECT_EQ(t.ImprimeComprovanteEntrega, aNao);
  EXPECT_EQ(t.ImprimeFichaRegistro, tNao);
  EXPECT_EQ(t.EspecieDocumento, edRecibo);
  EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
  EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
  EXPECT_EQ(t.CobrancaRegistrada, 1);
  EXPECT_EQ(t.GeraObsevacaoPadraoVariaveis, 0);
  EXPECT_EQ(t.TipoImpressaoBoleto, 0);
  EXPECT_EQ(t.EmissaoQrCode().Gerar, 0);
  EXPECT_EQ(t.EmissaoQrCode().ClientID(), "");
  EXPECT_EQ(static_cast<int>(toRetornoOutrasOcorrencias), 70);
  EXPECT_EQ(static_cast<int>(edWarrant), 30);
  TcbCobranca c;
  EXPECT_EQ(c.LayoutArquivo, laCNAB400);
  EXPECT_EQ(c.TipoMovimento, tmRetorno);
  EXPECT_EQ(c.Titulos().Count(), 0);
  // Short texts are cut when stored; a postal code keeps its digits, and only them, uncut (the
  // files refuse one that has not eight).
  t.Sacado().Endereco().Estado = "São Paulo";
  t.Sacado().Endereco().CEP = "01310-100";
  EXPECT_EQ(t.Sacado().Endereco().Estado.str(), "Sã");
  EXPECT_EQ(t.Sacado().Endereco().CEP.str(), "01310100");
  for (const char* written : {"01.310-100", "01310/100", "CEP 01310-100", " 01310 100 "}) {
    t.Sacado().Endereco().CEP = written;
    EXPECT_EQ(t.Sacado().Endereco().CEP.str(), "01310100") << written;
  }
  t.Sacado().Endereco().CEP = "013101009";
  EXPECT_EQ(t.Sacado().Endereco().CEP.str(), "013101009");
}

TEST(ModeloTest, AssignCopiesTheTableAndKeepsTheRest) {
  TcbTitulo a, b;
  a.NossoNumero = "123";
  a.ValorDocumento = Currency::Parse("10.50");
  a.DataBaixa = 45000;
  a.SetInstrucoes({"linha 1", "linha 2"});
  a.DataJuliana = "0123";
  a.ChaveASBACE = "x";
  a.TipoImpressaoBoleto = 3;
  a.EmissaoQrCode().ChavePIX = "chave";
  a.QRCodePix().QrCode = "qr";
  a.Cedente().CodigoConvenio = "conv";
  a.Cedente().IdentificacaoEmpresa = "ident";
  a.Cedente().CodigoEmpresaBanco = "emp";
  auto& ca = a.Cedente().ContaBancaria();
  ca.Banco().SetCodigo("341");
  ca.NumeroConta = "12345";
  ca.CIP = "cip";
  ca.ImprimirDigitoBoleto = 1;
  ca.NossoNumeroRegraPadrao = 2;
  ca.BancoCorrespondente = "001";
  b.DataJuliana = "keep";
  b.Cedente().ContaBancaria().CIP = "own";

  b.Assign(a);
  EXPECT_EQ(b.NossoNumero, "123");
  EXPECT_EQ(b.ValorDocumento, Currency::Parse("10.50"));
  EXPECT_EQ(b.DataBaixa, 45000);
  EXPECT_EQ(b.Instrucoes(), a.Instrucoes());
  EXPECT_EQ(b.Cedente().CodigoConvenio, "conv");
  EXPECT_EQ(b.Cedente().ContaBancaria().Banco().Codigo(), "341");
  EXPECT_EQ(b.Cedente().ContaBancaria().NumeroConta, "12345");
  // Not copied by Assign.
  EXPECT_EQ(b.DataJuliana, "keep");
  EXPECT_EQ(b.ChaveASBACE, "");
  EXPECT_EQ(b.TipoImpressaoBoleto, 0);
  EXPECT_EQ(b.EmissaoQrCode().ChavePIX, "");
  EXPECT_EQ(b.QRCodePix().QrCode, "");
  EXPECT_EQ(b.Cedente().IdentificacaoEmpresa, "");
  EXPECT_EQ(b.Cedente().CodigoEmpresaBanco, "");
  EXPECT_EQ(b.Cedente().ContaBancaria().CIP, "own");
  EXPECT_EQ(b.Cedente().ContaBancaria().ImprimirDigitoBoleto, 0);
  EXPECT_EQ(b.Cedente().ContaBancaria().NossoNumeroRegraPadrao, 0);
  EXPECT_EQ(b.Cedente().ContaBancaria().BancoCorrespondente, "");
}

TEST(ModeloTest, AddCopiesEverythingAModuleReads) {
  TcbTituloList list;
  TcbTitulo a;
  a.NossoNumero = "1";
  a.TipoImpressaoBoleto = 2;
  a.DataJuliana = "2255";
  a.Cedente().CodigoEmpresaBanco = "4711";
  a.Cedente().IdentificacaoEmpresa = "id";
  a.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
  a.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
  a.Cedente().ContaBancaria().CIP = "cip";
  a.ChaveASBACE = "result";
  a.QRCodePix().QrCode = "result";
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(a), 1);
  a.NossoNumero = "changed";
  for (int i = 0; i < 2; ++i) {
    const TcbTitulo& c = list[i];
    EXPECT_NE(&c, &a);
    EXPECT_EQ(c.NossoNumero, "1");
    EXPECT_EQ(c.TipoImpressaoBoleto, 2);
    EXPECT_EQ(c.DataJuliana, "2255");
    EXPECT_EQ(c.Cedente().CodigoEmpresaBanco, "4711");
    EXPECT_EQ(c.Cedente().IdentificacaoEmpresa, "id");
    EXPECT_EQ(c.Cedente().ContaBancaria().NossoNumeroRegraPadrao, 1);
    EXPECT_EQ(c.Cedente().ContaBancaria().ImprimirDigitoBoleto, 1);
    EXPECT_EQ(c.Cedente().ContaBancaria().CIP, "cip");
    EXPECT_EQ(c.ChaveASBACE, "");
    EXPECT_EQ(c.QRCodePix().QrCode, "");
    EXPECT_EQ(c.parent(), nullptr);
  }
  EXPECT_NE(&list[0], &list[1]);
  list[0].NossoNumero = "x";
  EXPECT_EQ(list[1].NossoNumero, "1");
}

TEST(ModeloTest, ListOwnership) {
  TcbTituloList list;
  QObject owner;
  // Insert takes the title over, detached from its owner component.
  QPointer<TcbTitulo> inserted = new TcbTitulo(&owner);
  list.Insert(0, std::unique_ptr<TcbTitulo>(inserted.data()));
  EXPECT_EQ(inserted->parent(), nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(list.Insert(5, std::make_unique<TcbTitulo>()), EListError);
  EXPECT_THROW(list.Items(1), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_EQ(list.Count(), 1);

  // Remove of a title that is not in the list: -1, nothing freed.
  TcbTitulo outside;
  EXPECT_EQ(list.Remove(&outside), -1);
  EXPECT_EQ(list.Count(), 1);

  // Replacing frees the old title; putting the same object back keeps it.
  QPointer<TcbTitulo> second = new TcbTitulo;
  list.SetItems(0, std::unique_ptr<TcbTitulo>(second.data()));
  EXPECT_TRUE(inserted.isNull());
  list.SetItems(0, std::unique_ptr<TcbTitulo>(second.data()));
  EXPECT_FALSE(second.isNull());
  EXPECT_EQ(&list[0], second.data());

  EXPECT_EQ(list.IndexOf(second.data()), 0);
  EXPECT_EQ(list.Remove(second.data()), 0);
  EXPECT_TRUE(second.isNull());

  // Extract hands the title back to the caller.
  list.Insert(0, std::make_unique<TcbTitulo>());
  std::unique_ptr<TcbTitulo> back = list.Extract(0);
  EXPECT_TRUE(back);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ModeloTest, FindInstanceOf) {
  struct TituloEspecial : TcbTitulo {};
  TcbTituloList list;
  list.Insert(0, std::make_unique<TcbTitulo>());
  list.Insert(1, std::make_unique<TituloEspecial>());
  list.Insert(2, std::make_unique<TcbTitulo>());
  EXPECT_EQ(list.FindInstanceOf<TituloEspecial>(true, 0), 1);
  EXPECT_EQ(list.FindInstanceOf<TituloEspecial>(true, 2), -1);
  EXPECT_EQ(list.FindInstanceOf<TcbTitulo>(true, 1), 2);
  EXPECT_EQ(list.FindInstanceOf<TcbTitulo>(false, 1), 1);
  EXPECT_EQ(list.FindInstanceOf<TcbTitulo>(false, 3), -1);
}

TEST(ModeloTest, CredentialsAreSharedNotCopied) {
  auto cred = std::make_shared<TCredenciaisPix>(TCredenciaisPix{"id", "secret"});
  TcbTitulo a;
  a.EmissaoQrCode().SetCredenciais(cred);
  TcbTituloList list;
  list.Add(a);
  list.Add(a);
  EXPECT_EQ(list[0].EmissaoQrCode().Credenciais().get(), cred.get());
  EXPECT_EQ(list[1].EmissaoQrCode().Credenciais().get(), cred.get());
  EXPECT_EQ(list[1].EmissaoQrCode().ClientSecret(), "secret");
  // Changing one title's credentials leaves the others as they were.
  list[1].EmissaoQrCode().SetClientSecret("other");
  EXPECT_EQ(list[1].EmissaoQrCode().ClientSecret(), "other");
  EXPECT_EQ(list[0].EmissaoQrCode().ClientSecret(), "secret");
  EXPECT_EQ(cred->ClientSecret, "secret");
}

TEST(ModeloTest, OwnerComponentFreesItsTitles) {
  auto owner = std::make_unique<QObject>();
  QPointer<TcbTitulo> t = new TcbTitulo(owner.get());
  QPointer<TcbCobranca> c = new TcbCobranca(owner.get());
  owner.reset();
  EXPECT_TRUE(t.isNull());
  EXPECT_TRUE(c.isNull());
}

}  // namespace
