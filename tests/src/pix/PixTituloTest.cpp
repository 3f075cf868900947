#include "PixFixture.h"
#include "bankslip/UQrCode.h"
#include "net/Json.h"
#include "pix/BRCode.h"

namespace pixtest {
namespace {

class PixTitulo : public PixTest {
 protected:
  // A title of bank 341 in production, with an immediate charge's settings.
  std::unique_ptr<TcbTitulo> Titulo() {
    auto t = std::make_unique<TcbTitulo>();
    TEmissaoQrCode& e = t->EmissaoQrCode();
    e.Gerar = 1;
    e.ChavePIX = "12345678909";
    e.RecebedorNome = "Frigorífico Boi Gordo do Vale Verde";
    e.RecebedorCidade = "São José do Rio Preto";
    e.RecebedorUF = "SP";
    e.RecebedorCEP = "15.015-000";
    e.Ambiente = ambProducao;
    e.TimeOut = 120000;  // a limit a loaded machine meets
    e.CodigoBanco = 341;
    e.SetClientID("kolbrite-client");
    e.SetClientSecret("segredo-de-teste");
    e.ArqCertificado = env->pki.clientCert;
    e.ArqChavePrivada = env->pki.clientKey;
    e.CompradorNome = "Fulano de Tal";
    e.CompradorDocumento = "123.456.789-09";
    e.ValorOriginal = 150;
    e.Vencimento = forms::EncodeDate(2030, 12, 31);
    e.DiasPagarAposVenc = 30;
    e.TempoExpiracao = 3600;
    return t;
  }

  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& r : prod().Requests())
      if (r.path != "/as/token.oauth2")
        out.push_back(r.method + " " + r.path.substr(r.path.rfind("/v2/") + 3));
    return out;
  }

  static void ExpectValidDynamicQr(const TQrCodePIX& q) {
    EXPECT_EQ(pix::ValidarBRCode(q.QrCode), "") << q.QrCode;
    EXPECT_EQ(pix::CampoBRCode(q.QrCode, "26.25"), q.Location);
    EXPECT_EQ(pix::CampoBRCode(q.QrCode, "62.05"), "***");
    EXPECT_EQ(pix::CampoBRCode(q.QrCode, "59"), "Frigorifico Boi Gordo do");
    EXPECT_EQ(pix::CampoBRCode(q.QrCode, "60"), "Sao Jose do Rio");
  }
};

TEST_F(PixTitulo, NotEnabledSendsNothing) {
  auto t = Titulo();
  t->EmissaoQrCode().Gerar = 0;
  t->QRCodePix().QrCode = "antigo";
  t->QRCodePix().IdTX = "X";
  for (auto op : {&GerarCobrancaPix, &GerarCobrancaImediataPix, &GerarLocationPix}) {
    t->QRCodePix().QrCode = "antigo";
    TQrCodePIX& q = op(*t);
    EXPECT_EQ(&q, &t->QRCodePix());
    EXPECT_EQ(q.QrCode + q.IdTX + q.Location + q.idLocation, "");
  }
  t->QRCodePix().QrCode = "antigo";
  EXPECT_EQ(ConsultarLocation(*t).QrCode, "antigo");
  auto consulta = ConsultarCobrancaImediataTXId(*t);
  EXPECT_EQ(consulta->QrCodePIX.QrCode, "");
  EXPECT_EQ(consulta->DadosPagamento.Status, stcNENHUM);
  EXPECT_TRUE(prod().Requests().empty());
}

TEST_F(PixTitulo, ImmediateChargeIsCreatedReusedWhileItMatchesAndRenewedOtherwise) {
  auto t = Titulo();
  const TQrCodePIX created = GerarCobrancaImediataPix(*t);
  ASSERT_EQ(created.IdTX.size(), 32u);
  ExpectValidDynamicQr(created);
  EXPECT_EQ(Calls(), std::vector<std::string>{"PUT /cob/" + created.IdTX});
  net::JsonValue body = net::JsonValue::Parse(prod().Requests().back().body);
  EXPECT_EQ(body.Find("valor")->Find("original")->AsString(), "150.00");
  EXPECT_EQ(body.Find("valor")->Find("modalidadeAlteracao")->AsInteger(), 0);
  EXPECT_EQ(body.Find("devedor")->Find("cpf")->AsString(), "12345678909");
  EXPECT_EQ(body.Find("calendario")->Find("expiracao")->AsInteger(), 3600);
  EXPECT_EQ(t->EmissaoQrCode().TXID, "");  // the new ids travel in QRCodePix only

  TQrCodePIX first;
  struct Case {
    const char* what;
    std::function<void(TcbTitulo&)> change;
    bool reused;
  } cases[] = {
      {"same value and debtor", [](TcbTitulo&) {}, true},
      {"other value", [](TcbTitulo& x) { x.EmissaoQrCode().ValorOriginal = 151; }, false},
      {"other debtor", [](TcbTitulo& x) { x.EmissaoQrCode().CompradorDocumento = "52998224725"; }, false},
      {"concluded",
       [&](TcbTitulo&) { prod().ConcluirCobranca(first.IdTX, "150.00", "E1", "2030-01-01T10:00:00Z"); },
       false},
  };
  for (const auto& k : cases) {
    auto base = Titulo();
    first = GerarCobrancaImediataPix(*base);  // an active charge of its own for each case
    auto again = Titulo();
    again->EmissaoQrCode().TXID = first.IdTX;
    again->EmissaoQrCode().idLocation = first.idLocation;
    again->EmissaoQrCode().Location = first.Location;
    k.change(*again);
    prod().ClearRequests();
    TQrCodePIX q = GerarCobrancaImediataPix(*again);
    ExpectValidDynamicQr(q);
    if (k.reused) {
      EXPECT_EQ(q.IdTX, first.IdTX) << k.what;
      EXPECT_EQ(q.Location, first.Location);
      EXPECT_EQ(Calls(), std::vector<std::string>{"GET /cob/" + first.IdTX}) << k.what;
    } else {
      EXPECT_NE(q.IdTX, first.IdTX) << k.what;
      EXPECT_EQ(q.IdTX.size(), 32u);
      // A charge still active is removed before the new one; a concluded one is left.
      std::vector<std::string> calls = {"GET /cob/" + first.IdTX, "PATCH /cob/" + first.IdTX,
                                        "PUT /cob/" + q.IdTX};
      if (std::string(k.what) == "concluded") calls.erase(calls.begin() + 1);
      EXPECT_EQ(Calls(), calls) << k.what;
    }
  }
}

// A charge superseded by a new value or debtor is removed at the PSP before the new one is
// made (its QR is on the earlier slip); the old id stays with the title until the removal is
// confirmed, and a failed consultation or removal stops with the PSP's problem, creating nothing.
TEST_F(PixTitulo, SupersededImmediateChargeIsRemovedFirst) {
  auto t = Titulo();
  const TQrCodePIX first = GerarCobrancaImediataPix(*t);
  auto again = [&] {
    auto x = Titulo();
    x->EmissaoQrCode().TXID = first.IdTX;
    x->EmissaoQrCode().idLocation = first.idLocation;
    x->EmissaoQrCode().Location = first.Location;
    x->EmissaoQrCode().ValorOriginal = 151;
    return x;
  };
  const std::string problem =
      R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida",)"
      R"("status":400,"detail":"recusada"})";
  struct Failure {
    const char* what;
    sim::PixScriptedReply reply;
    const char* method;
    std::vector<std::string> calls;
    const char* message;
  } failures[] = {
      {"consultation fails",
       {"/cob/", 503, "", "", {}, 0},
       "GET",
       {"GET /cob/" + first.IdTX},
       "Consulta da cobrança anterior "},
      {"removal refused",
       {"/cob/", 400, problem, "application/problem+json", {}, 0},
       "PATCH",
       {"GET /cob/" + first.IdTX, "PATCH /cob/" + first.IdTX},
       "Remoção da cobrança anterior "},
  };
  for (auto& f : failures) {
    auto x = again();
    prod().ClearRequests();
    prod().Enqueue(f.reply, f.method);
    try {
      GerarCobrancaImediataPix(*x);
      ADD_FAILURE() << f.what;
    } catch (const EPixProblemaException& e) {
      EXPECT_NE(e.Message().find(f.message + first.IdTX), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Calls(), f.calls) << f.what;
    EXPECT_EQ(x->EmissaoQrCode().TXID, first.IdTX) << f.what;
    EXPECT_EQ(x->QRCodePix().QrCode, "") << f.what;
  }

  auto x = again();
  prod().ClearRequests();
  const TQrCodePIX q = GerarCobrancaImediataPix(*x);
  EXPECT_NE(q.IdTX, first.IdTX);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"GET /cob/" + first.IdTX, "PATCH /cob/" + first.IdTX,
                                               "PUT /cob/" + q.IdTX}));
  const net::JsonValue patch = net::JsonValue::Parse(prod().Requests()[prod().Requests().size() - 2].body);
  EXPECT_EQ(patch.Find("status")->AsString(), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
  EXPECT_EQ(x->EmissaoQrCode().TXID, "");
  // At the PSP the old charge is removed, the new one active.
  auto old = Titulo();
  old->QRCodePix().IdTX = first.IdTX;
  EXPECT_EQ(ConsultarCobrancaImediataTXId(*old)->DadosPagamento.Status, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
  auto now = Titulo();
  now->QRCodePix().IdTX = q.IdTX;
  EXPECT_EQ(ConsultarCobrancaImediataTXId(*now)->DadosPagamento.Status, stcATIVA);
}

// A previous immediate charge the PSP answers 404 for stands under no id there, so none can be
// paid: the new charge is created, title after title. An authentication failure, the PSP's own
// error or no answer leave the previous charge's state unknown: they stop, creating nothing.
TEST_F(PixTitulo, PreviousChargeUnknownAtThePspGivesWayToANewOne) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto t = Titulo();
    const std::string antigo = "A0000000000000000000000000000001" + std::to_string(round);
    t->EmissaoQrCode().TXID = antigo;
    prod().ClearRequests();
    const TQrCodePIX q = GerarCobrancaImediataPix(*t);
    ExpectValidDynamicQr(q);
    ASSERT_EQ(q.IdTX.size(), 32u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GET /cob/" + antigo, "PUT /cob/" + q.IdTX}));
    EXPECT_EQ(t->EmissaoQrCode().TXID, "");
  }

  const std::string antigo = "B00000000000000000000000000000001";
  struct Stop {
    const char* what;
    sim::PixScriptedReply reply;
    int timeOut;
  } stops[] = {
      {"401", {"/cob/", 401, "", "", {}, 0}, 10000},
      {"500", {"/cob/", 500, "", "", {}, 0}, 10000},
      {"503", {"/cob/", 503, "", "", {}, 0}, 10000},
      // The time-out may also end the token's request on a loaded machine: either way nothing
      // is created.
      {"no answer in time", {"/cob/", 200, "{}", "application/json", {}, 10000}, 3000},
  };
  for (const Stop& k : stops) {
    SCOPED_TRACE(k.what);
    auto t = Titulo();
    t->EmissaoQrCode().TXID = antigo;
    t->EmissaoQrCode().TimeOut = k.timeOut;
    prod().ClearRequests();
    prod().Enqueue(k.reply, "GET");
    try {
      GerarCobrancaImediataPix(*t);
      ADD_FAILURE() << "created";
    } catch (const EPixProblemaException& e) {
      EXPECT_NE(e.Message().find("Consulta da cobrança anterior " + antigo), std::string::npos)
          << e.Message();
    } catch (const forms::Exception& e) {
      EXPECT_EQ(std::string(k.what), "no answer in time") << e.Message();
    }
    for (const std::string& c : Calls()) EXPECT_EQ(c.rfind("PUT ", 0), std::string::npos) << c;
    EXPECT_EQ(t->EmissaoQrCode().TXID, antigo);
    EXPECT_EQ(t->QRCodePix().QrCode, "");
  }
  prod().ClearScript();
}

TEST_F(PixTitulo, ARejectedChargeReachesTheCallerWithTheProblem) {
  auto t = Titulo();
  prod().Enqueue(
      {"/cob/",
       400,
       R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida",)"
       R"("status":400,"detail":"chave não pertence ao recebedor"})",
       "application/problem+json",
       {},
       0});
  try {
    GerarCobrancaImediataPix(*t);
    FAIL();
  } catch (const EPixProblemaException& e) {
    EXPECT_EQ(e.Problema().status, 400);
    EXPECT_EQ(e.Problema().detail, "chave não pertence ao recebedor");
    EXPECT_NE(e.Message().find("Cobrança imediata recusada pelo PSP: 400 - Cobrança inválida"),
              std::string::npos);
  }
  EXPECT_EQ(t->QRCodePix().QrCode, "");
}

TEST_F(PixTitulo, DebtorRule) {
  struct Case {
    std::string nome, documento;
    std::string cpf, cnpj;
    bool raises;
  } cases[] = {{"Fulano", "123.456.789-09", "12345678909", "", false},
               {"Empresa", "12.345.678/0001-90", "", "12345678000190", false},
               {"Fulano", "", "", "", true},
               {"  ", "123", "", "", false}};
  for (const auto& k : cases) {
    TCobranca cob;
    cob.CompradorNome = k.nome;
    cob.CompradorDocumento = k.documento;
    if (k.raises) {
      try {
        DevedorDaCobranca(cob);
        FAIL();
      } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message(), "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
      }
      continue;
    }
    TPIXDevedor d = DevedorDaCobranca(cob);
    EXPECT_EQ(d.cpf, k.cpf);
    EXPECT_EQ(d.cnpj, k.cnpj);
  }
  auto t = Titulo();
  t->EmissaoQrCode().CompradorDocumento = "";
  EXPECT_THROW(GerarCobrancaImediataPix(*t), forms::Exception);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PixTitulo, ChargeWithDueDateAndItsDiscounts) {
  struct Case {
    int modalidade;
    std::string desconto;  // the "desconto" member sent
  } cases[] = {
      {0, ""},
      {1, R"({"modalidade":1,"descontoDataFixa":[{"data":"2030-12-31","valorPerc":"5.00"}]})"},
      {2, R"({"modalidade":2,"descontoDataFixa":[{"data":"2030-12-31","valorPerc":"5.00"}]})"},
      {3, R"({"modalidade":3,"valorPerc":"5.00"})"},
  };
  for (const auto& k : cases) {
    auto t = Titulo();
    TEmissaoQrCode& e = t->EmissaoQrCode();
    e.DescontoModaliade = k.modalidade;
    e.DescontoValorPerc = 5;
    e.MultaModaliade = pvmPercentual;
    e.MultaValorPerc = 2;
    prod().ClearRequests();
    TQrCodePIX q = GerarCobrancaPix(*t);
    ExpectValidDynamicQr(q);
    EXPECT_EQ(Calls(), std::vector<std::string>{"PUT /cobv/" + q.IdTX});
    net::JsonValue body = net::JsonValue::Parse(prod().Requests().back().body);
    const net::JsonValue* d = body.Find("valor")->Find("desconto");
    EXPECT_EQ(d ? d->ToString() : "", k.desconto) << k.modalidade;
    EXPECT_EQ(body.Find("valor")->Find("multa")->ToString(), R"({"modalidade":2,"valorPerc":"2.00"})");
    EXPECT_EQ(body.Find("valor")->Find("juros"), nullptr);  // modality 0 left out
    EXPECT_EQ(body.Find("calendario")->ToString(),
              R"({"dataDeVencimento":"2030-12-31","validadeAposVencimento":30})");
  }
}

TEST_F(PixTitulo, ChargeWithDueDateRemovesThePreviousOneFirstAndStopsWhenThatFails) {
  auto t = Titulo();
  TQrCodePIX first = GerarCobrancaPix(*t);
  t->EmissaoQrCode().TXID = first.IdTX;
  prod().ClearRequests();
  TQrCodePIX second = GerarCobrancaPix(*t);
  EXPECT_NE(second.IdTX, first.IdTX);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"PATCH /cobv/" + first.IdTX, "PUT /cobv/" + second.IdTX}));
  EXPECT_NE(prod().CobrancaVJson(first.IdTX).find("REMOVIDA_PELO_USUARIO_RECEBEDOR"), std::string::npos);
  EXPECT_EQ(t->EmissaoQrCode().TXID, "");

  // The first is removed already: its removal fails, its id stays, nothing new is created.
  t->EmissaoQrCode().TXID = first.IdTX;
  prod().ClearRequests();
  try {
    GerarCobrancaPix(*t);
    FAIL();
  } catch (const EPixProblemaException& e) {
    EXPECT_EQ(e.Problema().status, 400);
  }
  EXPECT_EQ(t->EmissaoQrCode().TXID, first.IdTX);
  EXPECT_EQ(Calls(), std::vector<std::string>{"PATCH /cobv/" + first.IdTX});

  // Without a debtor nothing is sent, not even the removal.
  t->EmissaoQrCode().TXID = second.IdTX;
  t->EmissaoQrCode().CompradorNome = "";
  prod().ClearRequests();
  EXPECT_THROW(GerarCobrancaPix(*t), forms::Exception);
  EXPECT_TRUE(prod().Requests().empty());
  EXPECT_EQ(t->EmissaoQrCode().TXID, second.IdTX);
}

TEST_F(PixTitulo, LocationsGetAQrOnlyOnceAChargeIsBound) {
  auto t = Titulo();
  TQrCodePIX q = GerarLocationPix(*t);
  EXPECT_NE(q.idLocation, "");
  EXPECT_NE(q.Location, "");
  EXPECT_EQ(q.QrCode, "");  // nothing to pay at a new location yet
  EXPECT_EQ(Calls(), std::vector<std::string>{"POST /loc"});

  struct Case {
    std::string txid;
    bool qr;
  } cases[] = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", true}, {"", false}};
  for (const auto& k : cases) {
    auto stored = Titulo();
    stored->EmissaoQrCode().idLocation = q.idLocation;
    stored->EmissaoQrCode().Location = q.Location;
    stored->EmissaoQrCode().TXID = k.txid;
    prod().ClearRequests();
    TQrCodePIX r = GerarLocationPix(*stored);
    EXPECT_TRUE(prod().Requests().empty());
    EXPECT_EQ(r.idLocation, q.idLocation);
    EXPECT_EQ(r.IdTX, k.txid);
    if (k.qr) {
      ExpectValidDynamicQr(r);
    } else {
      EXPECT_EQ(r.QrCode, "");
    }
  }

  // Once the PSP binds a charge, the consultation rebuilds the QR.
  prod().VincularLocation(std::stoll(q.idLocation), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  auto c = Titulo();
  c->EmissaoQrCode().idLocation = q.idLocation;
  TQrCodePIX r = ConsultarLocation(*c);
  ExpectValidDynamicQr(r);
  EXPECT_EQ(r.IdTX, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}

TEST_F(PixTitulo, LocationConsultationRoads) {
  struct Case {
    std::string id;
    bool raises;
  } cases[] = {{"", false}, {"0", false}, {"abc", true}, {"999999", true}};
  for (const auto& k : cases) {
    auto t = Titulo();
    t->EmissaoQrCode().idLocation = k.id;
    t->QRCodePix().QrCode = "antigo";
    t->QRCodePix().Location = "mantida";
    prod().ClearRequests();
    if (k.raises) {
      EXPECT_ANY_THROW(ConsultarLocation(*t)) << k.id;
    } else {
      ConsultarLocation(*t);
      EXPECT_TRUE(prod().Requests().empty());
    }
    EXPECT_EQ(t->QRCodePix().QrCode, "");
    if (!k.raises) {
      EXPECT_EQ(t->QRCodePix().Location, "mantida");
    }
  }
}

TEST_F(PixTitulo, ImmediateChargeConsultationGivesThePayment) {
  auto t = Titulo();
  TQrCodePIX created = GerarCobrancaImediataPix(*t);
  auto c = Titulo();
  c->EmissaoQrCode().idLocation = created.idLocation;
  auto active = ConsultarCobrancaImediataTXId(*c);
  EXPECT_EQ(active->ConsultaJson, created.IdTX);
  EXPECT_EQ(active->QrCodePIX.IdTX, created.IdTX);
  EXPECT_EQ(active->DadosPagamento.Status, stcATIVA);
  EXPECT_EQ(active->DadosPagamento.Valor, 0);
  EXPECT_EQ(active->DadosPagamento.endToEndId, "");
  EXPECT_EQ(active->DadosPagamento.DataHora, 0);
  EXPECT_EQ(c->EmissaoQrCode().TXID, created.IdTX);
  EXPECT_NE(active->RetornoJson.find("\"status\":\"ATIVA\""), std::string::npos);

  prod().ConcluirCobranca(created.IdTX, "150.00", "E12345678202601011000abcdefghijk", "2030-01-01T10:00:00Z");
  auto paid = ConsultarCobrancaImediataTXId(*c);
  EXPECT_EQ(paid->DadosPagamento.Status, stcCONCLUIDA);
  EXPECT_EQ(paid->DadosPagamento.Valor, 150);
  EXPECT_EQ(paid->DadosPagamento.endToEndId, "E12345678202601011000abcdefghijk");
  EXPECT_GT(paid->DadosPagamento.DataHora, forms::EncodeDate(2029, 12, 31));
  EXPECT_EQ(paid->CobCompleta.status, stcCONCLUIDA);
  paid.reset();
  ExpectValidDynamicQr(c->QRCodePix());  // the title's own result outlives the consultation
}

// What the PSP answers for a created charge, one field altered at a time: the txid, value and
// key asked for, an active charge, a location of its own, a copy-and-paste code that is a
// single-use BR Code of that location and value in the receiver's name (garbage, control
// characters with CRC 0000, a static code of the key, a code of another location, value or
// receiver, a reusable one are not).
TEST(PixResposta, ACreatedChargeIsTheOneAskedFor) {
  const std::string txid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  const std::string loc = "psp.example/qr/v2/cobv/abc";
  auto dinamico = [](const std::string& url, pix::Money valor, const std::string& nome = "Frigorifico") {
    pix::TPIXQRCodeDinamico qr;
    qr.NomeRecebedor = nome;
    qr.CidadeRecebedor = "Sao Paulo";
    qr.URL = url;
    qr.Valor = valor;
    return qr.QRCode();
  };
  // The code of the location with its point of initiation (field 01) given or left out, its CRC
  // made again.
  auto iniciacao = [&](const std::string& campo01) {
    std::string p = dinamico(loc, 0);
    p = p.substr(0, p.size() - 4);
    p.replace(p.find("010212"), 6, campo01);
    return p + pix::Crc16Hex(p);
  };
  pix::TPIXQRCodeEstatico estatico;
  estatico.NomeRecebedor = "Frigorifico";
  estatico.CidadeRecebedor = "Sao Paulo";
  estatico.ChavePix = "12345678909";
  estatico.Valor = 1500000;
  struct Case {
    const char* what;
    std::function<void(TPIXCobVCompleta&)> change;
    std::string says;
  } cases[] = {
      {"as asked", [](TPIXCobVCompleta&) {}, ""},
      {"its own code", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico(loc, 0); }, ""},
      {"its own code with its value", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico(loc, 1500000); },
       ""},
      {"txid", [](TPIXCobVCompleta& c) { c.txid = "OUTRO"; }, R"(o txid é "OUTRO", e não )" + txid},
      {"value", [](TPIXCobVCompleta& c) { c.valor.original = 150000; },
       "o valor original é 15.00, e não 150.00"},
      {"value of a fraction of a cent", [](TPIXCobVCompleta& c) { c.valor.original = 1500001; },
       "o valor original é 150.0001, e não 150.00"},
      {"key", [](TPIXCobVCompleta& c) { c.chave = "outra@chave.com.br"; },
       R"(a chave é "outra@chave.com.br", e não 12345678909)"},
      {"location number", [](TPIXCobVCompleta& c) { c.loc.id = 0; }, "a location não tem número (0)"},
      {"location with a scheme", [](TPIXCobVCompleta& c) { c.loc.location = "https://psp.example/qr"; },
       R"(a location "https://psp.example/qr" não serve: URL do Payload vai sem o esquema (o https:// fica )"
       "implícito): https://psp.example/qr"},
      {"garbage", [](TPIXCobVCompleta& c) { c.pixCopiaECola = "lixo"; },
       "o copia e cola não é um BR Code válido: BR Code mal formado"},
      {"control characters and CRC 0000",
       [](TPIXCobVCompleta& c) {
         c.pixCopiaECola =
             "000201\x07"
             "63040000";
       },
       "o copia e cola não é um BR Code válido: Caractere inválido na posição 7 (só ASCII imprimível)"},
      {"static code of the key", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = estatico.QRCode(); },
       "o copia e cola é um código estático da chave 12345678909, e não o da location da cobrança"},
      {"code of another location",
       [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico("outro.psp.example/qr/v2/abc", 0); },
       R"(o copia e cola leva à location "outro.psp.example/qr/v2/abc", e não a )" + loc},
      {"code of another value", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico(loc, 150000); },
       "o copia e cola leva o valor 15.00, e não 150.00"},
      {"removed by the PSP", [](TPIXCobVCompleta& c) { c.status = stcREMOVIDA_PELO_PSP; },
       "a cobrança está REMOVIDA_PELO_PSP, e não ATIVA"},
      {"already paid", [](TPIXCobVCompleta& c) { c.status = stcCONCLUIDA; },
       "a cobrança está CONCLUIDA, e não ATIVA"},
      {"without a status", [](TPIXCobVCompleta& c) { c.status = stcNENHUM; },
       "a cobrança veio sem status, e não ATIVA"},
      {"reusable code", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = iniciacao("010211"); },
       "o copia e cola tem o ponto de iniciação 11, e não 12 (uso único)"},
      {"code without its point of initiation", [&](TPIXCobVCompleta& c) { c.pixCopiaECola = iniciacao(""); },
       "o copia e cola não diz que é de uso único (campo 01 ausente, e não 12)"},
      {"code of another receiver",
       [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico(loc, 0, "Outro Recebedor Ltda"); },
       R"(o copia e cola é em nome de "Outro Recebedor Ltda", e não de Frigorifico)"},
      {"code of the receiver in capitals",
       [&](TPIXCobVCompleta& c) { c.pixCopiaECola = dinamico(loc, 0, "FRIGORIFICO"); }, ""},
  };
  for (const Case& k : cases) {
    TPIXCobVCompleta c;
    c.txid = txid;
    c.valor.original = 1500000;
    c.chave = "12345678909";
    c.loc.id = 7;
    c.loc.location = loc;
    c.status = stcATIVA;
    k.change(c);
    EXPECT_EQ(DivergenciaDaCobranca(c, txid, 1500000, "12345678909", "Frigorífico"), k.says) << k.what;
  }
}

// Every road checks the PSP's answer before it is used, through a PSP that alters one field: an
// immediate charge and one with due date, a new location, the consultation of a location, of
// the previous charge and of a payment. What differs is named; the title keeps only the id of a
// charge the PSP holds (so that it can be removed), and no code.
TEST_F(PixTitulo, EveryAnswerOfThePspIsTheOneAskedForOrRefused) {
  const std::string prefixo = " recusada: a resposta do PSP não confere com o pedido: ";
  auto mensagem = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EPixRespostaException& e) {
      return e.Message();
    }
    return std::string("(no exception)");
  };
  auto t = Titulo();
  prod().EnqueueTamper("/cob/", "PUT", [](const std::string& b) {
    return sim::WithJsonMember(b, "valor.original", R"("15.00")");
  });
  EXPECT_EQ(mensagem([&] { GerarCobrancaImediataPix(*t); }),
            "Cobrança imediata" + prefixo + "o valor original é 15.00, e não 150.00");
  const TQrCodePIX& recusada = t->QRCodePix();
  ASSERT_EQ(recusada.IdTX.size(), 32u);
  EXPECT_NE(prod().CobrancaJson(recusada.IdTX), "");  // the charge the PSP holds
  EXPECT_EQ(recusada.QrCode + recusada.Location + recusada.idLocation, "");

  t = Titulo();
  prod().EnqueueTamper("/cob/", "PUT", [](const std::string& b) {
    return sim::WithJsonMember(b, "pixCopiaECola", R"("000201\u000763040000")");
  });
  EXPECT_EQ(
      mensagem([&] { GerarCobrancaImediataPix(*t); }),
      "Cobrança imediata" + prefixo +
          "o copia e cola não é um BR Code válido: Caractere inválido na posição 7 (só ASCII imprimível)");
  EXPECT_EQ(t->QRCodePix().QrCode, "");

  // A charge the PSP answers as removed or already paid gets no QR; the message says its state.
  const std::pair<const char*, const char*> estados[] = {{"/cob/", "REMOVIDA_PELO_PSP"},
                                                         {"/cobv/", "CONCLUIDA"}};
  for (const auto& [caminho, estado] : estados) {
    t = Titulo();
    prod().EnqueueTamper(caminho, "PUT", [estado = std::string(estado)](const std::string& b) {
      return sim::WithJsonMember(b, "status", "\"" + estado + "\"");
    });
    EXPECT_EQ(mensagem([&] {
                std::string(caminho) == "/cob/" ? GerarCobrancaImediataPix(*t) : GerarCobrancaPix(*t);
              }),
              (std::string(caminho) == "/cob/" ? "Cobrança imediata" : "Cobrança com vencimento") + prefixo +
                  "a cobrança está " + estado + ", e não ATIVA");
    EXPECT_EQ(t->QRCodePix().QrCode, "");
    EXPECT_EQ(t->QRCodePix().IdTX.size(), 32u);
  }

  // The PSP's own code of the charge, sound, is the slip's QR.
  t = Titulo();
  std::string given;
  prod().EnqueueTamper("/cob/", "PUT", [&](const std::string& b) {
    pix::TPIXQRCodeDinamico qr;
    qr.NomeRecebedor = "FRIGORIFICO BOI GORDO DO VALE VERDE";
    qr.CidadeRecebedor = "Sao Paulo";
    qr.URL = net::JsonValue::Parse(b).Find("loc")->Find("location")->AsString();
    given = qr.QRCode();
    return sim::WithJsonMember(b, "pixCopiaECola", net::JsonValue(given).ToString());
  });
  const TQrCodePIX cob = GerarCobrancaImediataPix(*t);
  EXPECT_EQ(cob.QrCode, given);

  t = Titulo();
  prod().EnqueueTamper("/cobv/", "PUT", [](const std::string& b) {
    return sim::WithJsonMember(b, "valor.original", R"("1500.00")");
  });
  EXPECT_EQ(mensagem([&] { GerarCobrancaPix(*t); }),
            "Cobrança com vencimento" + prefixo + "o valor original é 1500.00, e não 150.00");

  t = Titulo();
  prod().EnqueueTamper("/loc", "POST",
                       [](const std::string& b) { return sim::WithJsonMember(b, "id", "-4"); });
  EXPECT_EQ(mensagem([&] { GerarLocationPix(*t); }),
            "Criação de location" + prefixo + "a location não tem número (-4)");
  EXPECT_EQ(t->QRCodePix().idLocation, "");

  t = Titulo();
  t->EmissaoQrCode().idLocation = cob.idLocation;
  t->EmissaoQrCode().Location = cob.Location;
  prod().EnqueueTamper("/loc/", "GET", [](const std::string& b) {
    return sim::WithJsonMember(b, "location", R"("outro.psp.example/qr/v2/abc")");
  });
  EXPECT_EQ(mensagem([&] { ConsultarLocation(*t); }),
            "Consulta de location" + prefixo +
                R"(a location leva a "outro.psp.example/qr/v2/abc", e não a )" + cob.Location);
  EXPECT_EQ(t->QRCodePix().QrCode, "");

  auto outra = [](const std::string& b) {
    return sim::WithJsonMember(b, "txid", R"("OUTRO000000000000000000000000")");
  };
  const std::string txid = R"(o txid é "OUTRO000000000000000000000000", e não )" + cob.IdTX;
  t = Titulo();
  t->EmissaoQrCode().TXID = cob.IdTX;
  t->EmissaoQrCode().idLocation = cob.idLocation;
  t->EmissaoQrCode().Location = cob.Location;
  prod().ClearRequests();
  prod().EnqueueTamper("/cob/", "GET", outra);
  EXPECT_EQ(mensagem([&] { GerarCobrancaImediataPix(*t); }),
            "Consulta da cobrança anterior " + cob.IdTX + prefixo + txid);
  EXPECT_EQ(Calls(), std::vector<std::string>{"GET /cob/" + cob.IdTX});  // nothing removed nor made
  EXPECT_EQ(t->EmissaoQrCode().TXID, cob.IdTX);

  t = Titulo();
  t->QRCodePix().IdTX = cob.IdTX;
  prod().EnqueueTamper("/cob/", "GET", outra);
  EXPECT_EQ(mensagem([&] { ConsultarCobrancaImediataTXId(*t); }),
            "Consulta da cobrança imediata " + cob.IdTX + prefixo + txid);
}

// A charge of no value, or of a fraction of a cent, is refused before any request: the previous
// charge is not touched.
TEST_F(PixTitulo, AChargeOfNoValueOrOfAFractionOfACentIsRefusedBeforeAnyRequest) {
  const std::pair<double, std::string> values[] = {
      {0, "O valor da cobrança PIX (0) deve ser maior que zero"},
      {-10, "O valor da cobrança PIX (-10) deve ser maior que zero"},
      {1.005, "O valor da cobrança PIX (1.005) tem mais de duas casas decimais: a cobrança leva centavos"},
  };
  for (const auto& [valor, says] : values) {
    for (auto op : {&GerarCobrancaImediataPix, &GerarCobrancaPix}) {
      auto t = Titulo();
      t->EmissaoQrCode().ValorOriginal = valor;
      t->EmissaoQrCode().TXID = "ANTERIOR00000000000000000000000";
      try {
        op(*t);
        ADD_FAILURE() << valor;
      } catch (const EPixException& e) {
        EXPECT_EQ(e.Message(), says);
      }
      EXPECT_EQ(t->EmissaoQrCode().TXID, "ANTERIOR00000000000000000000000");
    }
  }
  EXPECT_TRUE(prod().Requests().empty());
}

// The previous charge with due date: a 404 to its removal says the PSP holds none under that id
// (nothing there can be paid), so the new one is made; a 500 or no answer in time leaves its
// state unknown and stops, the id kept and nothing made.
TEST_F(PixTitulo, ADueDateChargeGoneAtThePspGivesWayAndAnUnknownStateStops) {
  auto t = Titulo();
  t->EmissaoQrCode().TXID = "NAOEXISTE0000000000000000000000";
  TQrCodePIX q = GerarCobrancaPix(*t);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"PATCH /cobv/NAOEXISTE0000000000000000000000", "PUT /cobv/" + q.IdTX}));
  EXPECT_EQ(pix::ValidarBRCode(q.QrCode), "");
  EXPECT_EQ(t->EmissaoQrCode().TXID, "");

  struct Case {
    const char* what;
    sim::PixScriptedReply reply;
    int timeOut;
  } cases[] = {
      {"500",
       {"/cobv/", 500, R"({"title":"Erro interno","status":500})", "application/problem+json", {}, 0},
       120000},
      // The limit of the whole operation is short and the answer later still: whatever the
      // machine's speed, nothing arrives in time.
      {"time-out", {"/cobv/", 200, "{}", "application/json", {}, 2500}, 800},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t = Titulo();
    t->EmissaoQrCode().TXID = q.IdTX;
    t->EmissaoQrCode().TimeOut = k.timeOut;
    prod().ClearRequests();
    prod().Enqueue(k.reply, "PATCH");
    EXPECT_THROW(GerarCobrancaPix(*t), EPixHttpException);
    EXPECT_EQ(t->EmissaoQrCode().TXID, q.IdTX);
    for (const std::string& c : Calls()) EXPECT_EQ(c.rfind("PUT ", 0), std::string::npos) << c;
  }
  prod().ClearScript();
  EXPECT_NE(prod().CobrancaVJson(q.IdTX).find("\"status\":\"ATIVA\""), std::string::npos);
}

TEST_F(PixTitulo, OnlyBank341HasAProvider) {
  auto t = Titulo();
  t->EmissaoQrCode().CodigoBanco = 341.5;
  EXPECT_EQ(GerarCobrancaImediataPix(*t).QrCode, "");
  EXPECT_EQ(GerarCobrancaPix(*t).QrCode, "");
  EXPECT_EQ(GerarLocationPix(*t).idLocation, "");
  EXPECT_TRUE(prod().Requests().empty());
}

TEST_F(PixTitulo, SandboxTitleRunsWithoutTheCertificate) {
  auto t = Titulo();
  t->EmissaoQrCode().Ambiente = ambTeste;
  TQrCodePIX q = GerarCobrancaImediataPix(*t);
  EXPECT_EQ(pix::ValidarBRCode(q.QrCode), "");
  EXPECT_TRUE(prod().Requests().empty());
  ASSERT_FALSE(sandbox().Requests().empty());
  EXPECT_EQ(sandbox().Requests().back().path, "/sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + q.IdTX);
}

}  // namespace
}  // namespace pixtest
