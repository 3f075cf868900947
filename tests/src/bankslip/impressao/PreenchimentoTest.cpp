// Filling the slip layouts and the bank headers of each band.
#include <gtest/gtest.h>

#include <algorithm>
#include "SlipFixture.h"
#include "bankslip/cbPreencherBoleto.h"

using slipfix::Titulo;

namespace {

const char* const kCodigo[] = {"txtCodigoBancoEntrega", "txtCodigoBanco", "txtCodigoBanco2",
                               "txtCodigoBanco3"};
const char* const kNome[] = {"txtNomeBancoEntrega", "txtNomeBanco", "txtNomeBanco2", "txtNomeBanco3"};
const char* const kLbl[] = {"lblLocalPagamentoEntrega", "lblLocalPagamento", "lblLocalPagamento2",
                            "lblLocalPagamento3"};
const char* const kTxt[] = {"txtLocalPagamentoEntrega", "txtLocalPagamento", "txtLocalPagamento2",
                            "txtLocalPagamento3"};

// The logos of a band that still hold a picture.
std::vector<std::string> LogosVisiveis(const TLayoutBoleto& l, int faixa) {
  const report::Band* b = faixa == 0   ? &l.QRBandComprovanteEntrega
                          : faixa == 1 ? &l.QRSubDetail1
                          : faixa == 2 ? &l.QRFichaRegistro
                                       : &l.bandDetalhe;
  std::vector<std::string> out;
  for (const auto& item : b->Items())
    if (auto* img = dynamic_cast<report::Image*>(item.get());
        img && img->Name.rfind("imgNomeBanco", 0) == 0 && !img->Picture.isNull())
      out.push_back(img->Name);
  return out;
}

}  // namespace

TEST(CabecalhoTest, HeaderRulesPerBankAndBand) {
  struct Case {
    const char* banco;
    const char* cor;
    const char* codigo[4];
    bool nomeVazio;       // the name label cleared for the logo
    const char* logo[4];  // the logo left showing, "" for none
    const char* legenda;  // the payment-place caption ("*" = the long one with the bank's name)
    double fonteLocal;    // the payment-place text on the three slips
  };
  const Case cases[] = {
      {"341",
       "",
       {"341-7", "341-7", "341-7", "341-7"},
       true,
       {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"},
       "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)",
       8},
      {"748",
       "",
       {"748-X", "748-X", "748-X", "748-X"},
       true,
       {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2", "imgNomeBancoSicredi3"},
       "*",
       8},
      {"001", "", {"001-9", "001-9", "001-9", "001-9"}, false, {"", "", "", ""}, "Local de Pagamento", 7},
      {"237", "707", {"237-4", "237-4", "237-4", "237-4"}, false, {"", "", "", ""}, "Local de Pagamento", 8},
      {"237", "229", {"237-2", "237-2", "237-2", "237-2"}, false, {"", "", "", ""}, "Local de Pagamento", 8},
      {"237", "", {"237-2", "237-2", "237-2", "237-2"}, false, {"", "", "", ""}, "*", 8},
      {"094",
       "",
       {"094-9", "094-1", "094-1", "094-1"},
       true,
       {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2", "imgNomeBancoFinaxis3"},
       "*",
       8},
      {"399",
       "",
       {"399-9", "399-9", "399-9", "399-9"},
       false,
       {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"},
       "Local de Pagamento (Pagar preferencialmente em agência do HSBC)",
       8},
      {"707",
       "",
       {"707-2", "707-2", "707-2", "707-2"},
       true,
       {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"},
       "*",
       8},
      {"409",
       "",
       {"409-0", "409-0", "409-0", "409-0"},
       false,
       {"", "", "", ""},
       "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.",
       8},
  };
  for (const Case& c : cases) {
    auto t = Titulo(c.banco, c.cor);
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    t->LocalPagamento = "Pagável em qualquer banco";
    TBoleto l;
    for (int f = 0; f < 4; ++f) PreencherCabecalho(*t, l, f);
    const std::string nome = t->Cedente().ContaBancaria().Banco().Nome();
    const std::string code = t->Cedente().ContaBancaria().Banco().Codigo();
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE(std::string(c.banco) + "/" + c.cor + " band " + std::to_string(f));
      EXPECT_EQ(l.L(kCodigo[f]).Caption, c.codigo[f]);
      const bool limpa = c.nomeVazio || (code == "707" && f == 0);
      EXPECT_EQ(l.L(kNome[f]).Caption, limpa ? "" : nome);
      const std::vector<std::string> logos = LogosVisiveis(l, f);
      if (*c.logo[f]) {
        EXPECT_EQ(logos, std::vector<std::string>{c.logo[f]});
      } else {
        EXPECT_TRUE(logos.empty());
      }
      const std::string legenda =
          std::string(c.legenda) == "*"
              ? "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nome + ")"
              : c.legenda;
      EXPECT_EQ(l.L(kLbl[f]).Caption, legenda);
      EXPECT_EQ(l.L(kTxt[f]).Caption,
                code == "409" ? "Pagável em qualquer banco" : "PAGÁVEL EM QUALQUER BANCO");
      if (f > 0) {
        EXPECT_EQ(l.L(kTxt[f]).Font.Size, c.fonteLocal);
      }
    }
  }
}

TEST(CabecalhoTest, ShownLogoLiesAboveTheNameLabelAndBank594WritesAsa) {
  auto t = Titulo("341");
  TBoleto l;
  PreencherBoleto(*t, l);
  const auto& items = l.QRSubDetail1.Items();
  auto at = [&](const char* name) {
    return std::find_if(items.begin(), items.end(), [&](const auto& i) { return i->Name == name; }) -
           items.begin();
  };
  EXPECT_GT(at("imgNomeBancoItau"), at("txtNomeBanco"));
  EXPECT_LT(at("imgNomeBancoSicredi"), at("txtNomeBanco"));
  auto t594 = Titulo("594");
  TBoleto a;
  for (int f = 0; f < 4; ++f) PreencherCabecalho(*t594, a, f);
  const int tops[] = {5, 4, 1, 5};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(a.L(kNome[f]).Caption, "ASA");
    EXPECT_EQ(a.L(kNome[f]).Font.Size, 19);
    EXPECT_EQ(a.L(kNome[f]).Top, tops[f]);
  }
}

TEST(PreenchimentoTest, StandardObservationsComeInOrderAndBank329PutsOwnLinesFirst) {
  slipfix::ModuloComCodigo modulo("329", "QI Sociedade de Crédito Direto S.A.");
  for (const char* banco : {"341", "329"}) {
    auto t = Titulo(banco);
    t->GeraObsevacaoPadraoVariaveis = 1;
    t->DataProtesto = forms::EncodeDate(2025, 4, 1);
    t->ValorAbatimento = Currency::FromCents(1000);
    t->ValorDesconto = Currency::FromCents(500);
    t->DataDesconto = forms::EncodeDate(2025, 3, 5);
    t->ValorMoraJuros = Currency::FromCents(123);
    TBoleto l;
    PreencherBoleto(*t, l);
    std::vector<std::string> esperado = {"Protestar em 01/04/2025",
                                         "Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025",
                                         "Conceder desconto de R$ 5,00 para pagamento até 05/03/2025",
                                         "Cobrar juros de R$ 1,23 por dia de atraso"};
    if (std::string(banco) == "329")
      esperado.insert(esperado.begin(), "Não receber após o vencimento");
    else
      esperado.push_back("Não receber após o vencimento");
    for (const char* memo : {"txtInstrucoes", "txtInstrucoes3"})
      EXPECT_EQ(l.M(memo).Lines, esperado) << banco;
  }
}

// The slip refuses an empty or zero nosso número, and the bank's numeric fields refuse any
// character but digits, naming the field, as the barcode and the remittance do: dropped, the slip
// would carry another title's number.
TEST(PreenchimentoTest, NossoNumeroAndBankFieldsRefusedUnlessDigits) {
  using Set = void (*)(TcbTitulo&, const char*);
  struct Case {
    const char* banco;
    Set set;
    const char* valor;
    std::string message;  // empty: filled
  };
  const Set nosso = [](TcbTitulo& t, const char* v) { t.NossoNumero = v; };
  const Set agencia = [](TcbTitulo& t, const char* v) { t.Cedente().ContaBancaria().CodigoAgencia = v; };
  const Set conta = [](TcbTitulo& t, const char* v) { t.Cedente().ContaBancaria().NumeroConta = v; };
  const Set carteira = [](TcbTitulo& t, const char* v) { t.Carteira = v; };
  const Case cases[] = {
      {"001", nosso, "", "Nosso Número em branco ou Inválido ()!"},
      {"001", nosso, "0000", "Nosso Número em branco ou Inválido (0000)!"},
      {"001", nosso, "00-0", "Nosso Número em branco ou Inválido (00-0)!"},
      {"001", nosso, "123-4", "O campo nosso número (123-4) deve ter só dígitos"},
      {"001", nosso, "AB12", "O campo nosso número (AB12) deve ter só dígitos"},
      {"001", nosso, "0001", ""},
      {"341", nosso, "1234567A", "O campo nosso número (1234567A) deve ter só dígitos"},
      {"341", nosso, "123456789", "O campo nosso número (123456789) tem mais de 8 dígitos"},
      {"237", agencia, "0057-1", "O campo agência (0057-1) deve ter só dígitos"},
      {"237", agencia, "", "O campo agência está vazio"},
      {"341", conta, "1234X", "O campo conta (1234X) deve ter só dígitos"},
      {"237", carteira, "11x", "O campo carteira (11x) deve ter só dígitos"},
      {"237", carteira, "", "O campo carteira está vazio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.banco) + " \"" + c.valor + "\"");
    auto t = Titulo(c.banco);
    c.set(*t, c.valor);
    TBoleto l;
    if (c.message.empty()) {
      EXPECT_NO_THROW(PreencherBoleto(*t, l));
      continue;
    }
    try {
      PreencherBoleto(*t, l);
      ADD_FAILURE() << "filled";
    } catch (const forms::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(PreenchimentoTest, PayerAndGuarantorDocumentsFollowTheirKind) {
  struct Case {
    TTipoInscricao tipo;
    const char* numero;
    const char* texto;
  } cases[] = {{tiPessoaFisica, "12345678909", "CPF: 123.456.789-09"},
               {tiPessoaJuridica, "11222333000181", "CNPJ: 11.222.333/0001-81"},
               {tiOutro, "X-99", "X-99"}};
  for (const Case& c : cases) {
    auto t = Titulo("001");
    t->Sacado().TipoInscricao = c.tipo;
    t->Sacado().NumeroCPFCGC = c.numero;
    t->SacadoAvalista().Nome = "Garantidor";
    t->SacadoAvalista().TipoInscricao = c.tipo;
    t->SacadoAvalista().NumeroCPFCGC = c.numero;
    TBoleto l;
    PreencherBoleto(*t, l);
    EXPECT_EQ(l.L("txtSacadoCPFCGC").Caption, c.texto);
    EXPECT_EQ(l.L("txtSacadoAvalistaCPFCGC").Caption, c.texto);
    EXPECT_EQ(l.L("txtSacadoAvalistaCPFCGC3").Caption, c.texto);
    EXPECT_EQ(l.L("txtSacadoAvalistaNome").Caption, "GARANTIDOR");
  }
  auto t = Titulo("001");
  TBoleto l;
  PreencherBoleto(*t, l);
  EXPECT_EQ(l.L("lblSacadoAvalista").Caption, "");
  EXPECT_EQ(l.L("txtSacadoCEPBairroCidadeEstado").Caption, "01310-100    CENTRO    SÃO PAULO    SP");
}

TEST(PreenchimentoTest, Bank341UnregisteredBlanksValuesAndTheirCaptions) {
  auto t = Titulo("341");
  t->ImprimeFichaRegistro = tSim;
  t->CobrancaRegistrada = 0;
  t->ValorCobrado = Currency::FromCents(100);
  TBoleto l;
  PreencherBoleto(*t, l);
  for (int f = 1; f <= 3; ++f) {
    for (const char* n : {"txtCarteira", "txtValorCobrado", "lblOutrasDeducoes", "lblOutrosAcrescimos"})
      EXPECT_EQ(l.L(NomeCampoBoleto(n, f)).Caption, "") << n << f;
  }
  auto r = Titulo("341");
  r->ValorCobrado = Currency::FromCents(123456);
  TBoleto g;
  PreencherBoleto(*r, g);
  EXPECT_EQ(g.L("txtValorCobrado3").Caption, "1.234,56");
  EXPECT_EQ(g.L("lblOutrasDeducoes").Caption, "(-) Outras Deduções");
}

TEST(PreenchimentoTest, DigitableLineOnThePayersReceiptFollowsTheSwitch) {
  for (const char* v : {"1", "", "0"}) {
    auto t = Titulo("001");
    t->Cedente().LinhaDigitavelRecibPagador = v;
    TBoleto l;
    PreencherBoleto(*t, l);
    const bool on = std::string(v) == "1";
    EXPECT_EQ(l.L("txtLinhaDigitavel").Visible, on);
    EXPECT_EQ(l.L("txtLinhaDigitavel").Caption, on ? t->CodigoBarra()->LinhaDigitavel() : "");
    EXPECT_EQ(l.L("lblReciboSacado").Visible, !on);
    EXPECT_EQ(l.L("lblReciboPagador").Caption, on ? "Recibo Pagador" : "");
    EXPECT_EQ(l.L("txtLinhaDigitavel3").Caption, t->CodigoBarra()->LinhaDigitavel());
  }
}

TEST(PreenchimentoTest, QrShownOnlyWithAPayloadAndTheMemoNarrows) {
  struct Case {
    int gerar;
    const char* payload;
    bool qr;
  } cases[] = {{1, "00020126", true}, {1, "", false}, {0, "00020126", false}};
  for (const Case& c : cases) {
    auto t = Titulo("341");
    t->ImprimeFichaRegistro = tSim;
    t->EmissaoQrCode().Gerar = c.gerar;
    t->QRCodePix().QrCode = c.payload;
    TBoleto l;
    PreencherBoleto(*t, l);
    for (int f = 1; f <= 3; ++f) {
      const std::string img = f == 1 ? "ImgQRCode" : "ImgQRCode" + std::to_string(f);
      EXPECT_EQ(l.Img(img).Visible, c.qr);
      EXPECT_EQ(l.M(NomeCampoBoleto("txtInstrucoes", f)).Width, c.qr ? 368 : 502);
      EXPECT_EQ(l.M(NomeCampoBoleto("txtInstrucoes", f)).Font.Size, c.qr ? 6 : 7);
    }
  }
}

TEST(PreenchimentoTest, QrSymbolIsSquareWithFourModulesOfQuietZone) {
  const QImage img = ImagemQrCode("00020101021226", 4);
  EXPECT_EQ(img.width(), img.height());
  // The four-module margin is white; the finder pattern starts right after it.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(qGray(img.pixel(i, 20)), 255);
  EXPECT_EQ(qGray(img.pixel(16, 16)), 0);
  EXPECT_EQ(qGray(img.pixel(15, 16)), 255);
  // Plain bytes: the decoder reads back exactly the text, no byte-order mark before it.
  EXPECT_EQ(slipfix::Decodificar(img), "00020101021226");
}

TEST(PreenchimentoTest, OtherFormsFillTheirOwnFields) {
  auto t021 = Titulo("021");
  TBoleto021 b021;
  PreencherBoleto021(*t021, b021);
  EXPECT_EQ(b021.L("txtChaveASBACE3").Caption, "CHAVE ASBACE: " + t021->ChaveASBACE);
  EXPECT_FALSE(b021.Has("txtNomeBanco"));
  EXPECT_FALSE(b021.Img("imgNomeBancoBanestes3").Picture.isNull());

  auto t104 = Titulo("104");
  TBoleto104 b104;
  PreencherBoleto104(*t104, b104);
  EXPECT_EQ(b104.L("txtLinhaDigitavel4").Caption, t104->CodigoBarra()->LinhaDigitavel());
  EXPECT_EQ(b104.L("lblLocalPagamento3").Caption, "Local de Pagamento");
  EXPECT_EQ(b104.L("lblInstrucoes").Caption, "Instruções (Texto de Responsabilidade do Beneficiário)");
  EXPECT_FALSE(b104.Has("txtCIP"));

  slipfix::ModuloComCodigo modulo("399", "HSBC Bank Brasil S.A.");
  auto t399 = Titulo("399");
  t399->CobrancaRegistrada = 0;
  t399->Parcela = "2/5";
  t399->Cedente().Endereco().Rua = "Av. Central, 100";
  t399->Cedente().Endereco().CEP = "79000-000";
  t399->Cedente().Endereco().Estado = "MS";
  TBoletoSemRegistro s;
  PreencherBoletoSemRegistro(*t399, s);
  EXPECT_EQ(s.L("txtParcela3").Caption, "2/5");
  EXPECT_EQ(s.L("txtCedenteRuaNumeroComplementoBairro").Caption, "Av. Central, 100");
  EXPECT_EQ(s.L("txtCedenteCEPEstado").Caption, "79000-000    MS");
  EXPECT_EQ(s.L("txtEspecieMoeda").Caption, "REAL");
  EXPECT_EQ(s.L("txtCodigoBaixa").Caption, "");
  EXPECT_EQ(s.L("txtNossoNumero").Caption, "12345678");
  EXPECT_EQ(s.L("txtNomeCedente").Caption, "FRIGORÍFICO KOLBRITE LTDA      CNPJ: 11222333000181");
  EXPECT_EQ(s.Title, "Cobrança - NF1001 - " + t399->Cedente().ContaBancaria().Banco().Nome() +
                         " - Sacado: João da Silva");
}

TEST(PreenchimentoTest, LayoutChoiceByBankAndCollection) {
  slipfix::ModuloComCodigo modulo("399", "HSBC Bank Brasil S.A.");
  struct Case {
    const char* banco;
    int registrada;
    TVarianteBoleto v;
  } cases[] = {{"399", 0, TVarianteBoleto::SemRegistro399},
               {"399", 1, TVarianteBoleto::Geral},
               {"104", 1, TVarianteBoleto::Caixa104},
               {"021", 1, TVarianteBoleto::Banestes021},
               {"341", 0, TVarianteBoleto::Geral}};
  for (const Case& c : cases) {
    auto t = Titulo(c.banco);
    t->CobrancaRegistrada = c.registrada;
    EXPECT_EQ(CriarBoletoPreenchido(*t)->Variante(), c.v) << c.banco << c.registrada;
  }
}
