// The four slip layouts rendered for titles of several banks and compared with the slip's
// drawing: the grid of each band at its place (one pixel of tolerance) and components at
// their positions.
#include <gtest/gtest.h>

#include "SlipFixture.h"
#include "bankslip/cbPreencherBoleto.h"

using slipfix::Titulo;

namespace {

struct Regra {
  bool horizontal;
  double at, from, to;  // band pixels
};

// The grid as the slip's drawing gives it, per band.
std::vector<Regra> GradeEntrega() {
  std::vector<Regra> r;
  for (double t : {0, 37, 109, 134, 160}) r.push_back({true, t, 0, 716});
  for (double t : {61, 84}) r.push_back({true, t, 0, 441});
  for (double l : {0.0, 716.0}) r.push_back({false, l, 0, 160});
  r.push_back({false, 300, 37, 110});
  r.push_back({false, 440, 38, 135});
  for (double l : {85, 203}) r.push_back({false, l, 85, 110});
  for (double l : {143, 232, 529}) r.push_back({false, l, 110, 135});
  r.push_back({false, 617, 134, 160});
  return r;
}

std::vector<Regra> GradeRecibo(double dy) {
  std::vector<Regra> r;
  for (double t : {35, 58, 83, 108, 132, 252, 309}) r.push_back({true, t + dy, 0, 716});
  for (double t : {156, 180, 204, 228}) r.push_back({true, t + dy, 512, 716});
  for (double l : {0.0, 716.0}) r.push_back({false, l, 36 + dy, 309 + dy});
  r.push_back({false, 512, 36 + dy, 252 + dy});
  for (double l : {125, 229, 381}) r.push_back({false, l, 84 + dy, 132 + dy});
  r.push_back({false, 309, 84 + dy, 108 + dy});
  for (double l : {96, 180}) r.push_back({false, l, 109 + dy, 133 + dy});
  return r;
}

bool Escuro(const QImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
}

// The share of the rule's length with a dark pixel within one pixel across it.
double Cobertura(const QImage& img, const Regra& r, double bandLeft, double bandTop) {
  int hits = 0, n = 0;
  for (double s = r.from + 2; s <= r.to - 2; s += 1, ++n) {
    bool hit = false;
    for (int d = -1; d <= 1 && !hit; ++d) {
      const int x = static_cast<int>(bandLeft + (r.horizontal ? s : r.at)) + (r.horizontal ? 0 : d);
      const int y = static_cast<int>(bandTop + (r.horizontal ? r.at : s)) + (r.horizontal ? d : 0);
      hit = Escuro(img, x, y);
    }
    hits += hit;
  }
  return n ? static_cast<double>(hits) / n : 1;
}

void ConfereGrade(const TLayoutBoleto& l, const QImage& page, const std::string& band,
                  const std::vector<Regra>& grade) {
  const report::PlacedBand* b = l.Page(1).FindBand(band);
  ASSERT_NE(b, nullptr) << band;
  for (const Regra& r : grade)
    EXPECT_GE(Cobertura(page, r, 37.8, b->top), 0.97)
        << band << (r.horizontal ? " horizontal at " : " vertical at ") << r.at << " from " << r.from;
}

// The place of the first text command with that text, relative to the band.
QPointF Posicao(const TLayoutBoleto& l, const std::string& band, const std::string& text) {
  const report::PreparedPage& p = l.Page(1);
  const report::PlacedBand* b = p.FindBand(band);
  for (const report::Command& c : p.commands)
    if (c.kind == report::Command::Kind::Text && c.text.toStdString() == text && c.rect.top() >= b->top - 8 &&
        c.rect.top() < b->top + b->height)
      return c.rect.topLeft() - QPointF(37.8, b->top);
  return {-1000, -1000};
}

}  // namespace

TEST(LayoutTest, FormsDrawTheirGridAndComponentsAtTheirPlaces) {
  slipfix::ModuloComCodigo m399("399", "HSBC Bank Brasil S.A.");
  struct Case {
    const char* banco;
    int registrada;
    TVarianteBoleto v;
  } cases[] = {{"341", 1, TVarianteBoleto::Geral},       {"001", 1, TVarianteBoleto::Geral},
               {"237", 1, TVarianteBoleto::Geral},       {"104", 1, TVarianteBoleto::Caixa104},
               {"021", 1, TVarianteBoleto::Banestes021}, {"399", 0, TVarianteBoleto::SemRegistro399}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banco);
    auto t = Titulo(c.banco);
    t->CobrancaRegistrada = c.registrada;
    t->ImprimeComprovanteEntrega = aSim;
    auto l = CriarBoletoPreenchido(*t);
    ASSERT_EQ(l->Variante(), c.v);
    l->Prepare();
    ASSERT_EQ(l->PageCount(), 1);
    EXPECT_EQ(l->Page(1).width, l->PageWidth());
    EXPECT_NEAR(l->PageWidth(), 793.7, 0.1);
    EXPECT_NEAR(l->PageHeight(), 1122.5, 0.1);
    const QImage page = l->PageImage(1, 96);
    ConfereGrade(*l, page, "QRBandComprovanteEntrega", GradeEntrega());
    ConfereGrade(*l, page, "QRSubDetail1", GradeRecibo(0));
    ConfereGrade(*l, page, "bandDetalhe", GradeRecibo(1));
    const report::PlacedBand* entrega = l->Page(1).FindBand("QRBandComprovanteEntrega");
    EXPECT_NEAR(entrega->top, 18.9, 0.1);  // the 5 mm top margin
    EXPECT_EQ(entrega->height, 187);
    EXPECT_EQ(l->Page(1).FindBand("QRSubDetail1")->height, c.v == TVarianteBoleto::Caixa104         ? 390
                                                           : c.v == TVarianteBoleto::SemRegistro399 ? 388
                                                                                                    : 367);
    EXPECT_EQ(l->Page(1).FindBand("bandDetalhe")->height, c.v == TVarianteBoleto::Caixa104 ? 380 : 378);

    // Captions and values at their places (left, top of the component in its band).
    struct Lugar {
      const char* band;
      std::string text;
      double x, y;
    };
    std::vector<Lugar> lugares = {
        {"QRBandComprovanteEntrega", "Recebi(emos) o bloqueto", 3, 112},
        {"QRBandComprovanteEntrega", "(  ) Falecido", 616, 79},
        {"QRSubDetail1", "Vencimento", 516, 36},
        {"QRSubDetail1", "(=) Valor do Documento", 516, 109},
        {"QRSubDetail1", "Código de Baixa", 516, 283},
        {"QRSubDetail1", "10/03/2025", 512, 45},
        {"bandDetalhe", t->CodigoBarra()->LinhaDigitavel(), 225, 16},
    };
    if (c.v == TVarianteBoleto::Geral) lugares.push_back({"QRSubDetail1", "Recibo do Pagador", 225, 12});
    if (c.v == TVarianteBoleto::Caixa104) lugares.push_back({"QRSubDetail1", "xValor", 386, 109});
    if (c.v == TVarianteBoleto::SemRegistro399)
      lugares.push_back({"QRSubDetail1", "CNR - COBRANÇA NÃO REGISTRADA", 225, 14});
    for (const Lugar& p : lugares) {
      const QPointF at = Posicao(*l, p.band, p.text);
      if (p.x == 512 || p.x == 225) {  // right-aligned: its box starts there
        EXPECT_NEAR(at.y(), p.y, 1) << p.text;
        EXPECT_GE(at.x(), p.x - 1) << p.text;
      } else {
        EXPECT_NEAR(at.x(), p.x, 1) << p.text;
        EXPECT_NEAR(at.y(), p.y, 1) << p.text;
      }
    }
  }
}

TEST(LayoutTest, LogoPlaceholdersCarryTheBanksName) {
  const QImage logo = LogoBanco("341", 256, 62);
  EXPECT_EQ(logo.size(), QSize(256, 62));
  int dark = 0;
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x) dark += qGray(logo.pixel(x, y)) < 128;
  EXPECT_GT(dark, 200);  // the frame and the name
  TBoleto l;
  EXPECT_FALSE(l.Img("imgNomeBancoSicredi3").Picture.isNull());
  EXPECT_FALSE(l.Img("imgNomebancoFibra2").Picture.isNull());
  EXPECT_EQ(l.FindItem("imgNomeBancoEntregaFibra"), nullptr);
}
