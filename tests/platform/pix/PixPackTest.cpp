#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "pix/BRCode.h"
#include "pix/Decompress.h"
#include "pix/OpenSSLUtils.h"
#include "pix/PixSchemas.h"
#include "pix/PixUtil.h"

namespace {

using namespace pix;

TEST(Crc16, CheckValuesOfCcittFalse) {
  EXPECT_EQ(Crc16CcittFalse("123456789"), 0x29B1);  // the catalogued check value
  EXPECT_EQ(Crc16CcittFalse(""), 0xFFFF);
  EXPECT_EQ(Crc16Hex("123456789"), "29B1");
}

// The Central Bank manual's published payloads: the last four characters are their CRC.
TEST(BRCode, PublishedExamplesCarryTheirCrcAndValidate) {
  const char* const examples[] = {
      "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano "
      "de "
      "Tal6008BRASILIA62070503***63041D3D",
      "00020126360014BR.GOV.BCB.PIX0114+5511943214321520400005303986540566."
      "665802BR5907EMPRESA6008BRASILIA62080503***"
      "6304170E",
      "00020101021226770014BR.GOV.BCB.PIX2555pix.example.com/qr/"
      "93598be0-1bd0-4997-8318-81776a1d8a995204000053039865802BR"
      "5907EMPRESA6009SAO PAULO62070503***6304EEAB",
  };
  for (std::string e : examples) {
    EXPECT_EQ(Crc16Hex(e.substr(0, e.size() - 4)), e.substr(e.size() - 4)) << e;
  }
  EXPECT_EQ(ValidarBRCode(examples[0]), "");
  EXPECT_EQ(ValidarBRCode(examples[2]), "");
  // The second one's field 62 states 8 characters and holds 7: its CRC is right, its shape not.
  EXPECT_EQ(ValidarBRCode(examples[1]), "BR Code truncado");
}

TEST(BRCode, StaticPayloadMatchesTheManualExample) {
  TPIXQRCodeEstatico qr;
  qr.ChavePix = "123e4567-e12b-12d1-a456-426655440000";
  qr.NomeRecebedor = "Fulano de Tal";
  qr.CidadeRecebedor = "BRASILIA";
  EXPECT_EQ(qr.QRCode(),
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-"
            "4266554400005204000053039865802BR5913Fulano de "
            "Tal6008BRASILIA62070503***63041D3D");
}

TEST(BRCode, StaticPayloadWithAmountTxidInfoAndPostalCode) {
  TPIXQRCodeEstatico qr;
  qr.ChavePix = "fulano@example.com";
  qr.NomeRecebedor = "Açougue São João da Serra Alta";  // cut to 25 and plain letters
  qr.CidadeRecebedor = "São José dos Campos";
  qr.CEPRecebedor = "12.345-678";
  qr.Valor = MoneyFromDouble(12.5);
  qr.TxId = "PEDIDO123";
  qr.infoAdicional = "Pedido 123";
  std::string p = qr.QRCode();
  EXPECT_EQ(ValidarBRCode(p), "");
  EXPECT_EQ(CampoBRCode(p, "26.01"), "fulano@example.com");
  EXPECT_EQ(CampoBRCode(p, "26.02"), "Pedido 123");
  EXPECT_EQ(CampoBRCode(p, "54"), "12.50");
  EXPECT_EQ(CampoBRCode(p, "59"), "Acougue Sao Joao da Serra");
  EXPECT_EQ(CampoBRCode(p, "60"), "Sao Jose dos Ca");
  EXPECT_EQ(CampoBRCode(p, "61"), "12345678");
  EXPECT_EQ(CampoBRCode(p, "62.05"), "PEDIDO123");
  EXPECT_EQ(CampoBRCode(p, "01"), "");  // a static code may be paid again
}

TEST(BRCode, DynamicPayloadAlwaysCarriesThreeAsterisks) {
  TPIXQRCodeDinamico qr;
  qr.URL = "pix.example.com/qr/93598be0-1bd0-4997-8318-81776a1d8a99";
  qr.NomeRecebedor = "EMPRESA";
  qr.CidadeRecebedor = "SAO PAULO";
  qr.TxId = "ABCDEF0123456789ABCDEF0123456789";
  std::string p = qr.QRCode();
  EXPECT_EQ(
      p,
      "00020101021226770014br.gov.bcb.pix2555pix.example.com/qr/"
      "93598be0-1bd0-4997-8318-81776a1d8a995204000053039865802BR"
      "5907EMPRESA6009SAO PAULO62070503***6304" +
          Crc16Hex(
              "00020101021226770014br.gov.bcb.pix2555pix.example.com/qr/93598be0-1bd0-4997-8318-81776a1d8a99"
              "5204000053039865802BR5907EMPRESA6009SAO PAULO62070503***6304"));
  EXPECT_EQ(ValidarBRCode(p), "");
  EXPECT_EQ(CampoBRCode(p, "62.05"), "***");
  EXPECT_EQ(CampoBRCode(p, "01"), "12");
}

TEST(BRCode, RefusalsAndValidatorFindings) {
  struct Case {
    std::string chave, nome, cidade, txid;
    int mcc;
  } refused[] = {
      {"", "A", "B", "", 0},                        // no key
      {"12345678900", "A", "B", "", 0},             // CPF with wrong digits
      {"fulano@example.com", "", "B", "", 0},       // no name
      {"fulano@example.com", "A", "   ", "", 0},    // no city
      {"fulano@example.com", "A", "B", "TX-1", 0},  // txid with a dash
      {"fulano@example.com", "A", "B", std::string(26, 'A'), 0},
      {"fulano@example.com", "A", "B", "", 99},  // MCC out of range
  };
  for (const auto& c : refused) {
    TPIXQRCodeEstatico qr;
    qr.ChavePix = c.chave;
    qr.NomeRecebedor = c.nome;
    qr.CidadeRecebedor = c.cidade;
    qr.TxId = c.txid;
    qr.mcc = c.mcc;
    EXPECT_THROW(qr.QRCode(), EPixException) << c.chave << "/" << c.txid;
  }
  std::string good =
      "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano "
      "de "
      "Tal6008BRASILIA62070503***63041D3D";
  // A postal code (field 61) is eight digits: one cut short or with letters is refused, never
  // carried as its digits alone.
  for (const char* cep : {"12345", "1234-567", "01310-10A", "CEP 01310-100", "013101000"}) {
    TPIXQRCodeDinamico qr;
    qr.URL = "pix.example.com/qr/1";
    qr.NomeRecebedor = "A";
    qr.CidadeRecebedor = "B";
    qr.CEPRecebedor = cep;
    EXPECT_THROW(qr.QRCode(), EPixException) << cep;
  }
  std::string cep5 =
      "00020126360014br.gov.bcb.pix0114+55119432143215204000053039865802BR5901A6001B610512345"
      "62070503***6304";
  EXPECT_EQ(ValidarBRCode(cep5 + Crc16Hex(cep5)), "Campo 61 (CEP) deve ter 8 dígitos");
  EXPECT_NE(ValidarBRCode(good.substr(0, good.size() - 1) + "E"), "");  // CRC
  EXPECT_NE(ValidarBRCode(good.substr(0, 40)), "");                     // truncated
  EXPECT_NE(ValidarBRCode("hello"), "");
}

TEST(Validators, KeyKinds) {
  struct Case {
    const char* chave;
    TPIXTipoChave tipo;
  } cases[] = {
      {"fulano@example.com", tchEmail},
      {"fulano.de.tal+pix@mail.example.com.br", tchEmail},
      {"fulano@", tchNenhuma},
      {"@example.com", tchNenhuma},
      {"12345678909", tchCPF},
      {"12345678900", tchNenhuma},
      {"11111111111", tchNenhuma},
      {"11222333000181", tchCNPJ},
      {"11222333000180", tchNenhuma},
      {"+5511987654321", tchCelular},
      {"5511987654321", tchNenhuma},
      {"+0511987654321", tchNenhuma},
      // A phone key is "+55", the area code and the nine-digit mobile number.
      {"+14155550123", tchNenhuma},
      {"+447911123456", tchNenhuma},
      {"+551187654321", tchNenhuma},
      {"+5501987654321", tchNenhuma},
      {"+55119876543210", tchNenhuma},
      {"+5521998765432", tchCelular},
      {"123e4567-e12b-12d1-a456-426655440000", tchAleatoria},
      {"123e4567e12b12d1a456426655440000", tchNenhuma},
      {"", tchNenhuma},
      {"  12345678909  ", tchCPF},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectarTipoChave(c.chave), c.tipo) << c.chave;
}

TEST(Validators, StatesCpfCnpj) {
  for (const char* uf : {"SP", "rj", "DF", "TO", "AC"}) EXPECT_EQ(ValidarUF(uf), "") << uf;
  for (const char* uf : {"XX", "S", "SPP", "", "BR"}) EXPECT_NE(ValidarUF(uf), "") << uf;
  EXPECT_TRUE(ValidarCPF("52998224725"));
  EXPECT_FALSE(ValidarCPF("52998224724"));
  EXPECT_FALSE(ValidarCPF("5299822472"));
  EXPECT_TRUE(ValidarCNPJ("11444777000161"));
  EXPECT_FALSE(ValidarCNPJ("11444777000160"));
  EXPECT_FALSE(ValidarCNPJ("00000000000000"));
}

TEST(Text, AccentsCutsAndMoney) {
  EXPECT_EQ(RemoverAcentos("Açaí Pão Ñandu ÀÉÎÕÜ ç"), "Acai Pao Nandu AEIOU c");
  EXPECT_EQ(Utf8Left("ãããã", 2), "ãã");
  struct Case {
    double v;
    const char* text;
    const char* log;
  } cases[] = {
      {12.5, "12.50", "12.5"}, {0.005, "0.01", "0.005"},   {1234567.891, "1234567.89", "1234567.891"},
      {0, "0.00", "0"},        {0.0049, "0.00", "0.0049"}, {-2.5, "-2.50", "-2.5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(MoneyToText(MoneyFromDouble(c.v)), c.text) << c.v;
    EXPECT_EQ(MoneyToLogText(MoneyFromDouble(c.v)), c.log) << c.v;
  }
  // Amounts beyond the range (a peer's 1e300) are held to it and still written.
  EXPECT_EQ(MoneyFromDouble(1e300), INT64_MAX);
  EXPECT_EQ(MoneyFromDouble(-1e300), INT64_MIN);
  EXPECT_EQ(MoneyFromDouble(std::nan("")), 0);
  EXPECT_EQ(MoneyToText(INT64_MIN), "-922337203685477.58");
  EXPECT_EQ(MoneyToText(INT64_MAX), "922337203685477.58");
  EXPECT_EQ(MoneyToLogText(INT64_MIN), "-922337203685477.5808");
  TPIXCobCompleta big;
  big.SetAsJSON(R"({"valor":{"original":-1e300}})");
  EXPECT_EQ(big.valor.original, INT64_MIN);
  EXPECT_NE(big.AsJSON().find("-922337203685477.58"), std::string::npos);
  std::string a = GerarTxId(), b = GerarTxId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  std::string g = NovoGuid();
  EXPECT_EQ(g.size(), 38u);
  EXPECT_EQ(g.front(), '{');
  EXPECT_EQ(g[9], '-');
}

std::string Deflate(const std::string& data, int windowBits) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Zip(const std::string& name, const std::string& data) {
  std::string raw = Deflate(data, -15);
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  return std::string("PK\3\4") + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) +
         le(static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))),
            4) +
         le(static_cast<uint32_t>(raw.size()), 4) + le(static_cast<uint32_t>(data.size()), 4) +
         le(static_cast<uint32_t>(name.size()), 2) + le(0, 2) + name + raw;
}

TEST(Decompress, ByMagicBytesAndCapped) {
  std::string json = R"({"id":1,"location":"pix.example.com/qr/1"})";
  EXPECT_EQ(DescompactarStream(Deflate(json, 15 + 16)), json);  // gzip
  EXPECT_EQ(DescompactarStream(Deflate(json, 15)), json);       // zlib
  EXPECT_EQ(DescompactarStream(Zip("a.json", json)), json);     // first entry of a ZIP archive
  EXPECT_EQ(DescompactarStream(json), json);                    // not compressed: unchanged
  std::string broken = Deflate(json, 15 + 16).substr(0, 12);
  EXPECT_EQ(DescompactarStream(broken), broken);  // not a whole stream: unchanged
  std::string bomb = Deflate(std::string(2 * 1024 * 1024, '0'), 15 + 16);
  EXPECT_LT(bomb.size(), 10000u);
  EXPECT_THROW(DescompactarStream(bomb, 1024 * 1024), EPixException);
  EXPECT_EQ(DescompactarStream(bomb, 4 * 1024 * 1024).size(), 2u * 1024 * 1024);
}

TEST(Schemas, ChargeRequestsUseTwoDecimalsAndLeaveOutModalityZero) {
  TPIXCobVSolicitada v;
  v.chave = "12345678909";
  v.calendario.dataDeVencimento = forms::EncodeDate(2026, 12, 31);
  v.calendario.validadeAposVencimento = 30;
  v.devedor.nome = "Fulano";
  v.devedor.cpf = "12345678909";
  v.valor.original = MoneyFromDouble(100.5);
  v.valor.multa = {pvmPercentual, MoneyFromDouble(2)};
  v.valor.juros = {pjmNenhum, MoneyFromDouble(1)};
  v.valor.desconto.modalidade = pdmValorFixo;
  v.valor.desconto.descontosDataFixa.push_back({forms::EncodeDate(2026, 12, 31), MoneyFromDouble(5)});
  EXPECT_EQ(v.AsJSON(),
            R"({"calendario":{"dataDeVencimento":"2026-12-31","validadeAposVencimento":30},)"
            R"("devedor":{"cpf":"12345678909","nome":"Fulano"},"valor":{"original":"100.50",)"
            R"("multa":{"modalidade":2,"valorPerc":"2.00"},"desconto":{"modalidade":1,)"
            R"("descontoDataFixa":[{"data":"2026-12-31","valorPerc":"5.00"}]}},"chave":"12345678909"})");
  TPIXCobSolicitada c;
  c.chave = "k";
  c.valor.original = MoneyFromDouble(10);
  EXPECT_EQ(c.AsJSON(), R"({"valor":{"original":"10.00","modalidadeAlteracao":0},"chave":"k"})");
  c.valor.modalidadeAlteracao = true;
  c.calendario.expiracao = 3600;
  EXPECT_EQ(
      c.AsJSON(),
      R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00","modalidadeAlteracao":1},"chave":"k"})");
  TPIXCobVRevisada r;
  r.status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  EXPECT_EQ(r.AsJSON(), R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
}

TEST(Schemas, ReadsChargesProblemsAndLocations) {
  TPIXCobCompleta cob;
  cob.SetAsJSON(
      R"({"calendario":{"criacao":"2026-01-01T10:00:00Z","expiracao":3600},"txid":"ABC","revisao":2,)"
      R"("loc":{"id":7,"location":"psp.example.com/qr/v2/x","tipoCob":"cob"},"status":"CONCLUIDA",)"
      R"("valor":{"original":"37.00"},"chave":"k","pix":[{"endToEndId":"E1","txid":"ABC","valor":"37.00",)"
      R"("horario":"2026-01-01T10:05:00.000Z"}]})");
  EXPECT_EQ(cob.status, stcCONCLUIDA);
  EXPECT_EQ(cob.loc.id, 7);
  EXPECT_EQ(cob.valor.original, MoneyFromDouble(37));
  ASSERT_EQ(cob.pix.size(), 1u);
  EXPECT_EQ(cob.pix[0].endToEndId, "E1");
  EXPECT_GT(DataHoraFromRFC3339(cob.pix[0].horario), forms::EncodeDate(2025, 12, 31));
  TPIXProblema p;
  p.SetAsJSON(
      R"({"type":"t","title":"Cobrança inválida","status":400,"detail":"d","violacoes":[{"razao":"r","propriedade":"cob.valor"}]})");
  EXPECT_EQ(p.status, 400);
  ASSERT_EQ(p.violacoes.size(), 1u);
  EXPECT_EQ(p.violacoes[0].propriedade, "cob.valor");
  EXPECT_THROW(p.SetAsJSON("not json"), net::EJsonError);
  TPIXLocationCompleta l;
  l.SetAsJSON(R"({"id":12,"location":"x/y","tipoCob":"cob","txid":"T1"})");
  EXPECT_EQ(l.txId, "T1");
  EXPECT_EQ(TPIXLocationCobSolicitada().AsJSON(), "{}");
}

TEST(OpenSSLUtils, SignsRequestsWithTheLoadedKey) {
  std::string dir = testing::TempDir() + "/pix-csr";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(std::system(("openssl genrsa -out '" + dir + "/k.pem' 2048 >/dev/null 2>&1").c_str()), 0);
  TOpenSSLUtils u;
  EXPECT_FALSE(u.HasPrivateKey());
  EXPECT_THROW(u.CreateCertificateSignRequest("a", "b", "c", "d", "SP", "BR", "", "sha512"), EPixException);
  EXPECT_THROW(u.LoadPrivateKeyFromString("nothing"), EPixException);
  u.LoadPrivateKeyFromFile(dir + "/k.pem");
  std::string csr =
      u.CreateCertificateSignRequest("client-id", "Loja", "ERP", "Sao Paulo", "SP", "BR", "", "sha512");
  BIO* b = BIO_new_mem_buf(csr.data(), static_cast<int>(csr.size()));
  X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
  ASSERT_NE(req, nullptr);
  char buf[256];
  X509_NAME_oneline(X509_REQ_get_subject_name(req), buf, sizeof buf);
  EXPECT_STREQ(buf, "/C=BR/ST=SP/L=Sao Paulo/O=Loja/OU=ERP/CN=client-id");
  EVP_PKEY* pub = X509_REQ_get_pubkey(req);
  EXPECT_EQ(X509_REQ_verify(req, pub), 1);
  EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_sha512WithRSAEncryption);
  EVP_PKEY_free(pub);
  X509_REQ_free(req);
  BIO_free(b);
  EXPECT_NE(u.PrivateKeyAsString().find("BEGIN PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(ConverterPEMParaDER("plain"), "plain");
  EXPECT_NE(ConverterPEMParaDER(csr), csr);
}

}  // namespace

namespace {

// Control characters in a field would end or break it in the payer's reader: refused. "***"
// is the manual's value for a static code without identifier: carried as it is.
TEST(BRCodeFields, ControlCharactersAreRefusedAndTheNoIdentifierValueIsKept) {
  TPIXQRCodeEstatico e;
  e.NomeRecebedor = "Frigorifico";
  e.CidadeRecebedor = "Goiania";
  e.ChavePix = "12345678909";
  e.TxId = "***";
  const std::string code = e.QRCode();
  EXPECT_EQ(ValidarBRCode(code), "");
  EXPECT_EQ(CampoBRCode(code, "62.05"), "***");
  for (const char* info : {"linha\nquebrada", "tab\there", "del\x7F"}) {
    e.infoAdicional = info;
    try {
      e.QRCode();
      ADD_FAILURE() << info;
    } catch (const EPixException& x) {
      EXPECT_EQ(x.Message(), "Campo 02 do BR Code tem caractere de controle");
    }
  }
  TPIXQRCodeDinamico d;
  d.NomeRecebedor = "Frigorifico";
  d.CidadeRecebedor = "Goiania";
  d.URL = "psp.example/qr/\x1b[2J";
  EXPECT_THROW(d.QRCode(), EPixException);
}

// A transaction id with a control character is refused, not trimmed of it into another id;
// blanks around it go.
TEST(BRCodeFields, TxIdWithAControlCharacterIsRefused) {
  TPIXQRCodeEstatico e;
  e.NomeRecebedor = "Frigorifico";
  e.CidadeRecebedor = "Goiania";
  e.ChavePix = "12345678909";
  e.TxId = "  PED42 ";
  EXPECT_EQ(CampoBRCode(e.QRCode(), "62.05"), "PED42");
  for (const char* txid : {"\x01PED42", "PED42\x7F", "PED42\n", "\tPED42", "PE\rD42"}) {
    e.TxId = txid;
    try {
      e.QRCode();
      ADD_FAILURE() << txid;
    } catch (const EPixException& x) {
      EXPECT_EQ(x.Message(), "TxId tem caractere de controle");
    }
  }
}

// The payload location of a dynamic code is an https location of the PSP written without its
// scheme: a host name (and port) and a path, no blank nor control character anywhere.
TEST(BRCodeFields, DynamicCodeLocationIsAnHttpsLocationOfAHost) {
  TPIXQRCodeDinamico d;
  d.NomeRecebedor = "Frigorifico";
  d.CidadeRecebedor = "Goiania";
  for (const char* good :
       {"psp.example/qr/v2/abc", "pix.example.com:8443/qr/1", "mantida", " psp.example/x "}) {
    d.URL = good;
    EXPECT_EQ(ValidarBRCode(d.QRCode()), "") << good;
  }
  const std::pair<const char*, const char*> refused[] = {
      {"psp.example/q r", "URL do Payload tem espaço: psp.example/q r"},
      {"psp.example/qr\t", "URL do Payload tem caractere de controle"},
      {"\x01psp.example/qr", "URL do Payload tem caractere de controle"},
      {"https://psp.example/qr",
       "URL do Payload vai sem o esquema (o https:// fica implícito): https://psp.example/qr"},
      {"http://psp.example/qr",
       "URL do Payload vai sem o esquema (o https:// fica implícito): http://psp.example/qr"},
      {"/qr/1", "URL do Payload sem um servidor válido: /qr/1"},
      {"psp..example/qr", "URL do Payload sem um servidor válido: psp..example/qr"},
      {"usuario@psp.example/qr", "URL do Payload sem um servidor válido: usuario@psp.example/qr"},
      {"psp.example:porta/qr", "URL do Payload sem um servidor válido: psp.example:porta/qr"},
      {"psp.example/pagamento-ção", "URL do Payload tem caractere fora do ASCII: psp.example/pagamento-ção"},
  };
  for (const auto& [url, message] : refused) {
    d.URL = url;
    try {
      d.QRCode();
      ADD_FAILURE() << url;
    } catch (const EPixException& x) {
      EXPECT_EQ(x.Message(), message);
    }
  }
}

// A code read from elsewhere (a PSP's copy-and-paste) is valid only in printable ASCII and with
// a payload location a payer's app may follow, whatever its CRC says; the additional information
// of a static code goes without accents, as the name does.
TEST(BRCodeFields, TheValidatorReadsPrintableAsciiAndSoundLocations) {
  auto fechar = [](const std::string& corpo) { return corpo + "6304" + Crc16Hex(corpo + "6304"); };
  const std::string fim =
      "52040000530398658"
      "02BR5913Fulano de Tal6008BRASILIA62070503***";
  const std::pair<std::string, std::string> cases[] = {
      {fechar("000201"
              "26360014br.gov.bcb.pix0114+5561999999999" +
              fim),
       ""},
      {fechar("000201"
              "26360014br.gov.bcb.pix0114+5561999999999" +
              fim + "\x07"),
       "Caractere inválido na posição 108 (só ASCII imprimível)"},
      {fechar("000201"
              "26360014br.gov.bcb.pix0114+55619999999\xc3\xa1" +
              fim),
       "Caractere inválido na posição 45 (só ASCII imprimível)"},
      {fechar("000201"
              "010212"
              "26440014br.gov.bcb.pix2522https://psp.example/qr" +
              fim),
       "URL do Payload vai sem o esquema (o https:// fica implícito): https://psp.example/qr"},
  };
  for (const auto& [code, why] : cases) EXPECT_EQ(ValidarBRCode(code), why) << code;

  TPIXQRCodeEstatico e;
  e.NomeRecebedor = "Frigorifico";
  e.CidadeRecebedor = "Goiania";
  e.ChavePix = "12345678909";
  e.infoAdicional = " Ação nº 5 ";
  const std::string code = e.QRCode();
  EXPECT_EQ(ValidarBRCode(code), "");
  EXPECT_EQ(CampoBRCode(code, "26.02"), "Acao n 5");
}

}  // namespace
