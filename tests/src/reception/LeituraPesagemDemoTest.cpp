// The reading and weighing roads of the detail window without the window, on the demo plant:
// the read of an own box code (box number, box look-up, product, values), the parts of a
// weighing and their own box codes with the weighed value, and the read of a supplier label.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "peripherals/Rotinas.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Estado_Balanca.h"
#include "reception/U_Recepcao_Leitura_Caixa.h"
#include "reception/U_Recepcao_Leitura_Fornecedor.h"
#include "reception/U_Recepcao_Pesagem_Produto.h"

namespace {

// The library bound to one demo database for the whole suite (the classes read "Data_Base").
class DemoSemJanela : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    pasta = new QTemporaryDir;
    const std::string path = pasta->filePath("demo.db").toStdString();
    erp::DemoDatabase::Create(path, {"demo-role", ""});
    sessao = erp::OpenSession(path, "OPERADOR").release();
    kb::LibraryLoad(pasta->path().toStdString());
    kb::DBSync(sessao);
    sessao->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  }
  static void TearDownTestSuite() {
    kb::LibraryExit();
    delete sessao;
    delete pasta;
  }

 protected:
  static std::string Texto(const std::string& sql, const db::ParamValues& params = {}) {
    return recepcao::ValorConsulta(sql, params).AsString();
  }
  static std::string CodigoProduto(int sequencial) {
    return Texto("SELECT codigo_produto FROM veska_ven.produto WHERE sequencial_produto = :s",
                 {{"s", sequencial}});
  }

  static QTemporaryDir* pasta;
  static db::Session* sessao;
};
QTemporaryDir* DemoSemJanela::pasta = nullptr;
db::Session* DemoSemJanela::sessao = nullptr;

using LeituraCaixaDemo = DemoSemJanela;
using PesagemProdutoDemo = DemoSemJanela;
using LeituraFornecedorDemo = DemoSemJanela;
using EstacoesDemo = DemoSemJanela;

const recepcao::TipoRecepcao& Transferencia() {
  return recepcao::RegrasTipo(recepcao::kTipoTransferencia);
}

// The produced box shipping list 7001 sends: read by its 11-digit number, everything comes
// from the box row, the weighed value and the code's slices notwithstanding.
TEST_F(LeituraCaixaDemo, AProducedBoxGivesItsOwnValues) {
  recepcao::TLayoutCodigoBarras layout;
  recepcao::TLeituraCaixa leitura;
  ASSERT_FALSE(leitura.Identifica(layout, "00012345009", ""));
  EXPECT_EQ(leitura.caixa, "00012345009");
  EXPECT_EQ(leitura.tamanhoCaixa, 11);
  leitura.Localiza(1, Transferencia().localizaTransferencia);
  ASSERT_TRUE(leitura.Achou());
  ASSERT_FALSE(leitura.Produto("", Transferencia()));
  EXPECT_EQ(leitura.sequencial, 101);
  EXPECT_EQ(leitura.codigoProduto, CodigoProduto(101));
  recepcao::TValorPesado valor;
  valor.peso = 30;
  valor.tara = 9;
  ASSERT_FALSE(leitura.PesoQuantidade(valor));
  EXPECT_DOUBLE_EQ(leitura.peso, 24.8);
  EXPECT_DOUBLE_EQ(leitura.quantidade, 1);
  ASSERT_FALSE(leitura.Tares(5, 5, 5, valor, 1));
  EXPECT_DOUBLE_EQ(leitura.taraEmbalagem, 0.2);
  EXPECT_DOUBLE_EQ(leitura.taraCaixa, 1.0);
  EXPECT_DOUBLE_EQ(leitura.taraTotal, 1.2);
  ASSERT_FALSE(leitura.DataProducao(false));
  EXPECT_DOUBLE_EQ(leitura.dataProducao, forms::DateOf(forms::Now()) - 3);
}

// A box the plant has not produced: the product comes from the code's EAN, the weight from the
// weighing when it hands one over, else from the code; the typed tare stands for the total the
// own layout has none of.
TEST_F(LeituraCaixaDemo, AnUnknownBoxTakesTheProductByEanAndTheWeighedValue) {
  const std::string codigo =
      "00000077"
      "7891234500101"
      "0012500"
      "3"
      "261201"
      "02";
  recepcao::TLayoutCodigoBarras layout;
  struct Caso {
    std::optional<double> peso;
    double esperado;
  } casos[] = {{std::nullopt, 12.5}, {12.345, 12.345}};
  for (const Caso& c : casos) {
    recepcao::TLeituraCaixa leitura;
    ASSERT_FALSE(leitura.Identifica(layout, codigo, ""));
    EXPECT_EQ(leitura.caixa, "00000077");
    leitura.Localiza(1, false);
    ASSERT_FALSE(leitura.Achou());
    ASSERT_FALSE(leitura.Produto("", Transferencia()));
    EXPECT_EQ(leitura.sequencial, 101);
    recepcao::TValorPesado valor;
    valor.peso = c.peso;
    valor.tara = 1.5;
    ASSERT_FALSE(leitura.PesoQuantidade(valor));
    EXPECT_DOUBLE_EQ(leitura.peso, c.esperado);
    EXPECT_DOUBLE_EQ(leitura.quantidade, 2);
    ASSERT_FALSE(leitura.Tares(0.1, 0.8, 0.9, valor, 2));
    EXPECT_DOUBLE_EQ(leitura.taraEmbalagem, 0.1);
    EXPECT_DOUBLE_EQ(leitura.taraCaixa, 0.8);
    EXPECT_DOUBLE_EQ(leitura.taraTotal, 0.75);
    ASSERT_FALSE(leitura.DataProducao(false));
    EXPECT_DOUBLE_EQ(leitura.dataProducao, forms::EncodeDate(2026, 12, 1));
    EXPECT_DOUBLE_EQ(leitura.idLinhaProducao, 0);
  }
}

// Each refusal names what is wrong, with its message size.
TEST_F(LeituraCaixaDemo, RefusalsOfTheReadNameTheirCause) {
  recepcao::TLayoutCodigoBarras layout;
  {
    // An 11-character code whose box number ends in a blank: the number is cut short.
    recepcao::TLeituraCaixa leitura;
    const recepcao::TRecusaCaixa r = leitura.Identifica(layout, "1234567890 ", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.tamanho, 20);
    EXPECT_FALSE(r.limpaEntrada);
  }
  {
    // An EAN the plant does not have.
    recepcao::TLeituraCaixa leitura;
    ASSERT_FALSE(leitura.Identifica(layout,
                                    "00000078"
                                    "7890000000000"
                                    "0012500"
                                    "3"
                                    "261201"
                                    "01",
                                    ""));
    leitura.Localiza(1, false);
    const recepcao::TRecusaCaixa r = leitura.Produto("", Transferencia());
    ASSERT_TRUE(r);
    EXPECT_EQ(r.tamanho, 19);
    EXPECT_NE(r.texto.find("Código EAN do produto não cadastrado"), std::string::npos);
  }
  {
    // The EAN of the weighed product only, while a weighing dispatches.
    recepcao::TLeituraCaixa leitura;
    ASSERT_FALSE(leitura.Identifica(layout,
                                    "00000079"
                                    "7891234500101"
                                    "0012500"
                                    "3"
                                    "261201"
                                    "01",
                                    ""));
    leitura.Localiza(1, false);
    EXPECT_TRUE(leitura.Produto(CodigoProduto(102), Transferencia()));
  }
  {
    // A box the demo has received already, read again in a transfer.
    const std::string recebida = Texto(
        "SELECT MIN(l.numero_caixa) FROM veska_pcp.lote_entrada l, veska_ven.item_recepcao_produto i, "
        "veska_ven.recepcao_produto r WHERE i.id_item_recepcao_produto = l.id_item_recepcao_produto "
        "AND r.id_recepcao_produto = i.id_recepcao_produto AND r.tipo_recepcao = 'E' AND r.codigo_empresa = "
        "1 "
        "AND l.id_item_pedido_lote IS NULL AND NVL(l.expedido, 0) = 0 AND LENGTH(l.numero_caixa) = 11");
    ASSERT_FALSE(recebida.empty());
    recepcao::TLeituraCaixa leitura;
    ASSERT_FALSE(leitura.Identifica(layout, recebida, ""));
    leitura.Localiza(1, true);
    ASSERT_TRUE(leitura.Achou());
    const recepcao::TRecusaCaixa r = leitura.Produto("", Transferencia());
    EXPECT_EQ(r.texto, "Este produto já foi recebido!");
    EXPECT_EQ(r.tamanho, 28);
  }
  {
    // A weightless code, and a typed tare that is not a number.
    recepcao::TLeituraCaixa leitura;
    ASSERT_FALSE(leitura.Identifica(layout,
                                    "00000080"
                                    "7891234500101"
                                    "0000000"
                                    "3"
                                    "261201"
                                    "01",
                                    ""));
    leitura.Localiza(1, false);
    ASSERT_FALSE(leitura.Produto("", Transferencia()));
    recepcao::TValorPesado valor;
    EXPECT_EQ(leitura.PesoQuantidade(valor).texto, "Peso do produto deve ser maior que zero!");
    valor.peso = 2;
    ASSERT_FALSE(leitura.PesoQuantidade(valor));
    valor.tara = std::nullopt;
    EXPECT_EQ(leitura.Tares(0, 0, 0, valor, 1).texto, "Problemas ao obter a \"Tara Total\" !");
  }
}

TEST(ValorDigitado, PiecesAndTareAsTheReadTakesThem) {
  EXPECT_EQ(recepcao::PecasDigitadas(" 3 "), std::optional<double>(3));
  EXPECT_EQ(recepcao::PecasDigitadas(""), std::nullopt);
  EXPECT_EQ(recepcao::PecasDigitadas("x"), std::nullopt);
  EXPECT_EQ(recepcao::TaraDigitada(""), std::optional<double>(0));
  EXPECT_EQ(recepcao::TaraDigitada("x"), std::nullopt);
}

// The demo's kit composed for shipping lists is weighed in its two cuts; a plain product in
// itself; an unknown product in none.
TEST_F(PesagemProdutoDemo, TheDemoKitIsWeighedInItsTwoCuts) {
  const std::vector<recepcao::TParteProduto> kit = recepcao::PartesDoProduto(CodigoProduto(109), true);
  ASSERT_EQ(kit.size(), 2u);
  double soma = 0;
  for (const recepcao::TParteProduto& p : kit) {
    EXPECT_TRUE(p.composto);
    EXPECT_EQ(p.tipo, 'V');
    EXPECT_EQ(p.sequencialProduto, 109);
    soma += p.percentual;
  }
  EXPECT_EQ(soma, 100);
  EXPECT_EQ(kit[0].codigo, std::min(CodigoProduto(101), CodigoProduto(102)));
  const std::vector<recepcao::TParteProduto> simples = recepcao::PartesDoProduto(CodigoProduto(101), true);
  ASSERT_EQ(simples.size(), 1u);
  EXPECT_FALSE(simples[0].composto);
  EXPECT_EQ(simples[0].sequencialProduto, 101);
  EXPECT_TRUE(recepcao::PartesDoProduto("no-such-product", true).empty());
}

// A weighed box goes from its composed code through the read: the read finds the box number,
// the product and the weight the weighing handed over, which is the one the code carries.
TEST_F(PesagemProdutoDemo, AComposedCodeReadsBackWithTheWeighedValue) {
  recepcao::TCodigosPesagem codigos("", forms::EncodeDate(2026, 12, 16));
  std::string codigo;
  const double peso = 18.7654;
  ASSERT_FALSE(codigos.Compoe(CodigoProduto(101), 0, "4321", "7891234500101", peso, codigo));
  EXPECT_EQ(codigo,
            "00004321"
            "7891234500101"
            "0018765"
            "3"
            "261216"
            "01");
  recepcao::TValorPesado valor;
  valor.peso = recepcao::TCodigosPesagem::PesoDoCodigo(peso);
  valor.tara = 0;
  recepcao::TLayoutCodigoBarras layout;
  recepcao::TLeituraCaixa pelaPesagem, peloCodigo;
  for (recepcao::TLeituraCaixa* l : {&pelaPesagem, &peloCodigo}) {
    ASSERT_FALSE(l->Identifica(layout, codigo, ""));
    l->Localiza(1, false);
    ASSERT_FALSE(l->Produto(CodigoProduto(101), Transferencia()));
    ASSERT_FALSE(l->PesoQuantidade(l == &pelaPesagem ? valor : recepcao::TValorPesado{}));
  }
  EXPECT_EQ(pelaPesagem.caixa, "00004321");
  EXPECT_EQ(pelaPesagem.sequencial, 101);
  EXPECT_DOUBLE_EQ(pelaPesagem.peso, 18.765);
  EXPECT_EQ(pelaPesagem.peso, peloCodigo.peso);
  EXPECT_EQ(pelaPesagem.quantidade, 1);
}

// The cuts of the kit share one base number with their piece types; what does not fit the
// code's fields is refused.
TEST_F(PesagemProdutoDemo, KitCutsShareABaseAndOversizedFieldsAreRefused) {
  recepcao::TCodigosPesagem codigos("", forms::EncodeDate(2026, 12, 16));
  std::string primeiro, segundo;
  ASSERT_FALSE(codigos.Compoe(CodigoProduto(101), 109, "77", "7891234500101", 10, primeiro));
  ASSERT_FALSE(codigos.Compoe(CodigoProduto(102), 109, "99", "7891234500118", 8, segundo));
  EXPECT_EQ(primeiro.substr(0, 17), "RC0000000000077AL");
  EXPECT_EQ(segundo.substr(0, 17), "RC0000000000077CF");

  recepcao::TCodigosPesagem outra("ABC", forms::EncodeDate(2026, 12, 16));
  std::string codigo;
  EXPECT_FALSE(outra.Compoe(CodigoProduto(101), 0, "12345678ABC", "7891234500101", 1, codigo).texto.empty());
  const recepcao::TRecusaCaixa longa =
      outra.Compoe(CodigoProduto(101), 0, "123456789012", "7891234500101", 1, codigo);
  EXPECT_EQ(longa.tamanho, 19);
  EXPECT_NE(longa.texto.find("até 11 dígitos"), std::string::npos);
  const recepcao::TRecusaCaixa pesada =
      outra.Compoe(CodigoProduto(101), 0, "1", "7891234500101", 10000, codigo);
  EXPECT_NE(pesada.texto.find("não cabe no código de barras"), std::string::npos);
  ASSERT_FALSE(outra.Compoe(CodigoProduto(101), 0, "123", "7891234500101", 1, codigo));
  EXPECT_EQ(codigo.size(), 40u);
  EXPECT_EQ(codigo.substr(0, 11), "00000000123");
}

TEST(PesagemProduto, PieceWeightsRoundAsTheHookRackSays) {
  EXPECT_DOUBLE_EQ(recepcao::PesoPorPeca(12.34567, false), 12.346);
  EXPECT_DOUBLE_EQ(recepcao::PesoPorPeca(12.34567, true), 12.3);
  EXPECT_DOUBLE_EQ(recepcao::PesoPorPeca(12.25, true), 12.3);
  EXPECT_DOUBLE_EQ(recepcao::TCodigosPesagem::PesoDoCodigo(1.0005), 1.001);
}

// A new weighing settles only after the scale showed itself empty: stable readings at or below
// the minimum, as many in a row as the station's count of equal readings and at least three.
// A new state knows nothing of what its scale weighed (a station started again, a window shown
// again): the box left on the scale is to be taken off and weighs nothing. One light or zero
// frame, an unstable dip or a row cut by the box's own weight never re-arm; a box read (or the
// scale found again) needs a stable reading after it; the count of equal stable readings starts
// again on another weight.
TEST(EstadoBalanca, ANewWeighingSettlesOnlyAfterTheScaleSettledEmpty) {
  recepcao::TEstadoBalanca b;
  auto le = [&](double bruto, bool estavel) {
    if (!b.Registra(bruto, estavel, 0.5, 2) || bruto <= 0) return false;
    b.Conta(bruto, estavel);
    return b.Assentado(bruto, 2);
  };
  // The box already on the scale when the state starts: it is to be taken off.
  EXPECT_FALSE(b.RetireCaixa());
  EXPECT_FALSE(le(12, false));
  EXPECT_FALSE(b.RetireCaixa());  // not settled yet
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(le(12, true));
  EXPECT_TRUE(b.RetireCaixa());
  EXPECT_FALSE(le(12, false));
  EXPECT_TRUE(b.RetireCaixa());  // being lifted
  EXPECT_FALSE(le(0, true));
  EXPECT_FALSE(b.RetireCaixa());
  EXPECT_FALSE(le(0, true));
  EXPECT_FALSE(le(0, true));
  EXPECT_TRUE(b.NovaPesagem);
  // Put on again after the scale emptied: it is weighed.
  EXPECT_FALSE(le(12, true));  // the first reading of a weight
  EXPECT_FALSE(le(12, true));  // one equal reading
  EXPECT_TRUE(le(12, true));
  EXPECT_FALSE(b.RetireCaixa());
  EXPECT_DOUBLE_EQ(b.vPesoBrutoBalanca, 12);
  b.Gravada();
  // A recorded box waiting to be taken off is no box to tell about: the window says it did it.
  EXPECT_FALSE(le(12, true));
  EXPECT_FALSE(b.RetireCaixa());
  // A refused weighing took the load without recording it: it is to be taken off.
  for (int i = 0; i < 3; ++i) le(0, true);
  for (int i = 0; i < 3; ++i) le(12, true);
  ASSERT_TRUE(b.Assentado(12, 2));
  b.Consumida();
  EXPECT_FALSE(le(12, true));
  EXPECT_TRUE(b.RetireCaixa());
  // The window shown again: the scale is to show itself empty first, whatever it showed before.
  for (int i = 0; i < 3; ++i) le(0, true);
  ASSERT_TRUE(b.NovaPesagem);
  b.EsperaVazia();
  EXPECT_FALSE(b.NovaPesagem);
  EXPECT_FALSE(b.RetireCaixa());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(le(12, true));
  EXPECT_TRUE(b.RetireCaixa());
  b.Gravada();
  EXPECT_FALSE(b.RetireCaixa());
  struct Ruido {
    const char* nome;
    std::vector<std::pair<double, bool>> leituras;
  };
  const Ruido ruidos[] = {
      {"one zero", {{0, true}}},
      {"one light frame", {{0.2, true}}},
      {"an unstable dip", {{0, false}, {0, false}, {0, false}, {0, false}}},
      {"two zeros", {{0, true}, {0, true}}},
      {"zeros cut by an unstable one", {{0, true}, {0, true}, {0, false}, {0, true}, {0, true}}},
      {"zeros cut by the box", {{0, true}, {0, true}, {12, true}, {0, true}, {0, true}}},
  };
  for (const Ruido& r : ruidos) {
    SCOPED_TRACE(r.nome);
    for (const auto& [peso, estavel] : r.leituras) EXPECT_FALSE(le(peso, estavel));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(le(12, true));
    EXPECT_FALSE(b.NovaPesagem);
  }
  // Three stable zeros in a row: the box left.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(le(0, true));
  EXPECT_TRUE(b.NovaPesagem);
  EXPECT_EQ(b.contadorPesagens, 0);
  EXPECT_FALSE(le(10, true));    // the first reading of a weight
  EXPECT_FALSE(le(10, true));    // one equal reading
  EXPECT_FALSE(le(10.5, true));  // another weight: the count starts again
  EXPECT_FALSE(le(10.5, false));
  EXPECT_FALSE(le(10.5, true));
  // The box is read now: the readings before it do not weigh it.
  b.EsperaNovaLeitura();
  EXPECT_FALSE(b.Liberada());
  EXPECT_FALSE(le(10.5, true));
  EXPECT_TRUE(b.Liberada());
  EXPECT_FALSE(le(10.5, true));
  EXPECT_TRUE(le(10.5, true));
  // A station that asks for five equal readings asks for five empty ones too.
  b.Gravada();
  for (int i = 0; i < 4; ++i) b.Registra(0, true, 0.5, 5);
  EXPECT_FALSE(b.NovaPesagem);
  b.Registra(0, true, 0.5, 5);
  EXPECT_TRUE(b.NovaPesagem);
}

// Frames read while a weighing runs weigh nothing and leave what the weighing reads; once it is
// over (the next frame read as usual), a settled empty run among them arms the next weighing even
// though the weighing marked its box recorded, and a run still going on goes on.
TEST(EstadoBalanca, FramesOfARunningWeighingShowWhetherItsBoxLeft) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<double, bool>> durante;  // the frames while the weighing runs
    double depois;                                 // the first stable frame read as usual
    bool nova;                                     // the next load is a new weighing
  };
  const Caso casos[] = {
      {"the box stays", {{12, true}, {12, true}, {12, true}, {12, true}}, 12, false},
      {"the box left and the next settled",
       {{0, true}, {0, true}, {0, true}, {15, true}, {15, true}},
       15,
       true},
      {"two zeros, then the next box", {{0, true}, {0, true}, {15, true}}, 15, false},
      {"two zeros, and a third after", {{0, true}, {0, true}}, 0, true},
      {"zeros cut by an unstable one",
       {{0, true}, {0, true}, {0, false}, {0, true}, {0, true}, {15, true}},
       15,
       false},
      {"an unstable dip", {{0, false}, {0, false}, {0, false}, {0, false}}, 12, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    recepcao::TEstadoBalanca b;
    for (int i = 0; i < 3; ++i) b.Registra(0, true, 0.5, 2);
    for (int i = 0; i < 3; ++i) {
      b.Registra(12, true, 0.5, 2);
      b.Conta(12, true);
    }
    ASSERT_TRUE(b.Assentado(12, 2));
    b.Gravada();  // the weighing of the box on the scale starts
    const int64_t quadros = b.quadros;
    for (const auto& [peso, estavel] : c.durante) b.RegistraNaPesagem(peso, estavel, 0.5, 2);
    EXPECT_EQ(b.quadrosNaPesagem, static_cast<int64_t>(c.durante.size()));
    EXPECT_EQ(b.quadros, quadros);
    EXPECT_DOUBLE_EQ(b.vPesoBrutoBalanca, 12);
    EXPECT_FALSE(b.NovaPesagem);
    b.Gravada();  // and ends with the box recorded
    b.Registra(c.depois, true, 0.5, 2);
    EXPECT_EQ(b.NovaPesagem, c.nova);
  }
  // Empty frames read as usual and frames read while a weighing ran, one after the other, are one
  // run: three stable zeros arm the next weighing whichever way each was read.
  recepcao::TEstadoBalanca b;
  b.Registra(12, true, 0.5, 2);
  b.Gravada();
  b.Registra(0, true, 0.5, 2);
  b.RegistraNaPesagem(0, true, 0.5, 2);
  EXPECT_FALSE(b.NovaPesagem);
  b.Registra(0, true, 0.5, 2);
  EXPECT_TRUE(b.NovaPesagem);
}

// The demo supplier's two layouts: one gives every value, the other leaves the net weight to
// the operator and computes the validity from the product's shelf life.
TEST_F(LeituraFornecedorDemo, TheDemoSuppliersLabelsGiveTheirValuesByLayout) {
  recepcao::TLeituraEtiquetaFornecedor leitura;
  const std::string padrao = "41035226112001112702495002L40213";
  EXPECT_EQ(leitura.RecepcaoDaEtiquetaLida(padrao, 32, 2002), std::nullopt);
  const recepcao::TLeituraFornecedor l = leitura.Le(padrao, 32, 2002);
  EXPECT_EQ(l.produto, CodigoProduto(103));
  EXPECT_EQ(l.sequencial, 103);
  EXPECT_DOUBLE_EQ(l.producao, forms::EncodeDate(2026, 11, 20));
  EXPECT_DOUBLE_EQ(l.validade, forms::EncodeDate(2027, 11, 1));
  EXPECT_DOUBLE_EQ(l.pesoLiquido, 24.95);
  EXPECT_DOUBLE_EQ(l.pesoBruto, 26.2);
  EXPECT_DOUBLE_EQ(l.quantidade, 2);
  EXPECT_NEAR(l.tara, 1.25, 1e-9);
  EXPECT_FALSE(l.Manual());

  const recepcao::TLeituraFornecedor v = leitura.Le("RC41036001122026002485026300", 28, 2002);
  EXPECT_EQ(v.produto, CodigoProduto(104));
  EXPECT_DOUBLE_EQ(v.producao, forms::EncodeDate(2026, 12, 1));
  EXPECT_DOUBLE_EQ(v.validade, forms::EncodeDate(2026, 12, 1) + 365);
  EXPECT_TRUE(v.mLiquido);
  EXPECT_TRUE(v.Manual());
  EXPECT_FALSE(v.mProduto || v.mProducao || v.mValidade || v.mBruto);
  EXPECT_DOUBLE_EQ(v.pesoBruto, 26.3);
  EXPECT_DOUBLE_EQ(v.quantidade, 1);

  // A label of a length the supplier has no layout of leaves everything to the operator.
  const recepcao::TLeituraFornecedor nenhum = leitura.Le("123", 3, 2002);
  EXPECT_TRUE(nenhum.mProduto && nenhum.mProducao && nenhum.mValidade && nenhum.mLiquido && nenhum.mTara);
  EXPECT_DOUBLE_EQ(nenhum.quantidade, 1);
}

// Each reception station of the demo plant weighs on a scale of its own, as the detail window
// reads the station's settings: two stations never weigh the same box.
TEST_F(EstacoesDemo, EachStationWeighsOnAScaleOfItsOwn) {
  std::set<std::string> balancas;
  for (const char* estacao : {"RECEPCAO01", "RECEPCAO02", "RECEPCAO03"}) {
    SCOPED_TRACE(estacao);
    TParametrizacaoPeriferico p;
    LeParametrizacaoPeriferico(1, estacao, p);
    ASSERT_TRUE(p.Parametrizado);
    const std::string balanca = p.balancaComunicacao == "I"
                                    ? p.balancaIP + ":" + std::to_string(p.balancaIpPorta)
                                    : "serial " + p.PortaComunicacao;
    EXPECT_TRUE(balancas.insert(balanca).second) << balanca << " is another station's scale too";
  }
}

}  // namespace
