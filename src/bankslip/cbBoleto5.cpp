// The four bank-slip layouts, built in code on the report engine: every component at its place,
// size, font and caption; the variants differ as each bank's slip does.
#include "bankslip/cbBoleto5.h"

#include <QPainter>

#include "bankslip/cbCobranca.h"
#include "bankslip/cbLogosBanco.h"

using namespace report;

namespace {

enum : int { R = 1, G = 2, C = 4, RC = R | C, ALL = R | G | C };

struct Campo {
  const char* name;
  int x, y, w, h;
  double size;
  bool bold;
  Align align;
  const char* caption;
  int bands;
};

// The payer's receipt; the registration and compensation slips repeat it with suffixes 2 and 3.
const Campo kRecibo[] = {
    {"lblReciboPagador", 226, -6, 481, 19, 10, false, Align::Right, "Recibo do Pagador", R},
    {"txtCodigoBanco", 136, 5, 84, 30, 18, true, Align::Center, "", ALL},
    {"txtNomeBanco", 5, 6, 128, 31, 10, true, Align::Center, "", ALL},
    {"lblReciboSacado", 225, 12, 481, 19, 11, false, Align::Right, "Recibo do Pagador", R},
    {"txtLinhaDigitavel", 224, 17, 481, 18, 11, false, Align::Right, "", R},
    {"lblDataVencimento", 516, 36, 53, 11, 6, false, Align::Left, "Vencimento", ALL},
    {"lblLocalPagamento", 2, 37, 510, 19, 6, false, Align::Left,
     "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)", ALL},
    {"txtLocalPagamento", 7, 45, 502, 15, 8, false, Align::Left, "", ALL},
    {"txtDataVencimento", 512, 45, 177, 17, 9, true, Align::Right, "", ALL},
    {"txtNomeCedente", 48, 61, 460, 15, 8, false, Align::Left, "", ALL},
    {"lblAgenciaCodigoCedente", 516, 61, 190, 11, 6, false, Align::Left, "Agência/Código Beneficiario", ALL},
    {"lblNomeCedente", 2, 63, 44, 11, 6, false, Align::Left, "Beneficiário", ALL},
    {"txtAgenciaCodigoCedente", 510, 71, 179, 15, 8, false, Align::Right, "", ALL},
    {"txtEnderecoCedente", 2, 74, 507, 8, 5, false, Align::Left, "", ALL},
    {"lblDataDocumento", 2, 84, 129, 11, 6, false, Align::Left, "Data do Documento", ALL},
    {"lblNumeroDocumento", 132, 84, 95, 11, 6, false, Align::Left, "Número do Documento", ALL},
    {"lblEspecieDocumento", 234, 84, 69, 11, 6, false, Align::Left, "Espécie Doc.", ALL},
    {"lblAceite", 314, 84, 61, 11, 6, false, Align::Left, "Aceite", ALL},
    {"lblDataProcessamento", 386, 84, 117, 11, 6, false, Align::Left, "Data do Processamento", ALL},
    {"lblNossoNumero", 516, 84, 190, 13, 6, false, Align::Left, "Nosso Número", ALL},
    {"txtAceite", 309, 95, 71, 15, 8, false, Align::Center, "", ALL},
    {"txtDataDocumento", 1, 96, 117, 15, 8, false, Align::Center, "", ALL},
    {"txtNumeroDocumento", 128, 96, 103, 15, 8, false, Align::Center, "", ALL},
    {"txtEspecieDocumento", 230, 96, 79, 15, 8, false, Align::Center, "", ALL},
    {"txtDataProcessamento", 381, 96, 128, 15, 8, false, Align::Center, "", ALL},
    {"txtNossoNumero", 514, 96, 175, 15, 8, false, Align::Right, "", ALL},
    {"lblUsoBanco", 2, 109, 91, 11, 6, false, Align::Left, "Uso do Banco", ALL},
    {"QRLabel1", 99, 109, 22, 11, 6, false, Align::Left, "CIP", ALL},
    {"lblCarteira", 132, 109, 45, 11, 6, false, Align::Left, "Carteira", ALL},
    {"lblEspecieMoeda", 184, 109, 47, 33, 6, false, Align::Left, "Espécie", ALL},
    {"lblValorMoeda", 386, 109, 117, 13, 6, false, Align::Left, "Valor", ALL},
    {"lblValorDocumento", 516, 109, 101, 11, 6, false, Align::Left, "(=) Valor do Documento", ALL},
    {"lblQuantidadeMoeda", 233, 110, 54, 11, 6, false, Align::Left, "Quantidade", ALL},
    {"txtValorDocumento", 512, 118, 177, 23, 9, true, Align::Right, "", ALL},
    {"txtUsoBanco", 3, 120, 91, 15, 8, false, Align::Center, "", ALL},
    {"txtCIP", 99, 120, 25, 15, 8, false, Align::Center, "", ALL},
    {"txtCarteira", 128, 120, 53, 15, 8, false, Align::Center, "", ALL},
    {"txtEspecieMoeda", 179, 120, 52, 15, 8, false, Align::Center, "", ALL},
    {"txtQuantidadeMoeda", 230, 120, 153, 15, 8, false, Align::Center, "", ALL},
    {"txtValorMoeda", 381, 120, 128, 15, 8, false, Align::Center, "", ALL},
    {"lblInstrucoes", 2, 132, 510, 11, 6, false, Align::Left,
     "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)",
     ALL},
    {"lblValorDescontoAbatimento", 516, 133, 190, 11, 6, false, Align::Left, "(-) Desconto/Abatimento", ALL},
    {"txtInstrucoes", 7, 144, 502, 105, 7, false, Align::Justify, "", ALL},
    {"txtValorDescontoAbatimento", 510, 144, 179, 15, 8, false, Align::Right, "", ALL},
    {"lblOutrasDeducoes", 516, 157, 190, 11, 6, false, Align::Left, "(-) Outras Deduções", ALL},
    {"txtValorDescontoAbatimentoB", 510, 168, 179, 15, 8, false, Align::Right, "", ALL},
    {"lblValorMoraMulta", 516, 181, 190, 11, 6, false, Align::Left, "(+) Mora/Multa", ALL},
    {"txtValorMoraMulta", 510, 192, 179, 15, 8, false, Align::Right, "", ALL},
    {"lblOutrosAcrescimos", 516, 206, 190, 11, 6, false, Align::Left, "(+) Outros Acréscimos", ALL},
    {"txtValorMoraMultaB", 510, 216, 179, 16, 8, false, Align::Right, "", ALL},
    {"lblValorCobrado", 516, 229, 190, 11, 6, false, Align::Left, "(=) Valor Cobrado", ALL},
    {"txtValorCobrado", 510, 240, 179, 15, 8, false, Align::Right, "", ALL},
    {"lblSacadoCPFCGC", 516, 253, 190, 11, 6, false, Align::Left, "CPF/CNPJ do Pagador", ALL},
    {"txtSacadoNome", 32, 256, 475, 15, 8, false, Align::Left, "", ALL},
    {"lblSacado", 1, 258, 510, 11, 6, false, Align::Left, "Pagador", ALL},
    {"txtSacadoCPFCGC", 528, 264, 181, 25, 8, false, Align::Left, "", ALL},
    {"txtSacadoRuaNumeroComplemento", 32, 270, 475, 15, 8, false, Align::Left, "", ALL},
    {"lblCodigoBaixa", 516, 283, 190, 11, 6, false, Align::Left, "Código de Baixa", ALL},
    {"txtSacadoCEPBairroCidadeEstado", 32, 284, 475, 15, 8, false, Align::Left, "", ALL},
    {"txtCodigoBaixa", 528, 294, 181, 16, 8, false, Align::Left, "", ALL},
    {"lblSacadoAvalista", 1, 298, 510, 11, 6, false, Align::Left, "Sacador / Avalista ", RC},
    {"txtSacadoAvalistaNome", 70, 298, 306, 11, 6, true, Align::Left, "", RC},
    {"txtSacadoAvalistaCPFCGC", 381, 298, 121, 11, 6, true, Align::Left, "", RC},
    {"lblRecebidoComCheque", 8, 310, 233, 11, 6, false, Align::Left,
     "Recebimento através do cheque núm.                             do banco", R},
    {"lblAutenticacaoMecanica", 516, 311, 190, 11, 6, false, Align::Left, "Autenticação mecânica", ALL},
    {"lblRecebidoComChequeB", 8, 319, 233, 11, 6, false, Align::Left,
     "Esta quitação só terá validade após o pagamento do cheque pelo", R},
    {"lblRecebidoComChequeC", 8, 328, 233, 11, 6, false, Align::Left, "banco pagador.", R},
};

const Campo kEntrega[] = {
    {"txtCodigoBancoEntrega", 141, 7, 84, 30, 16, true, Align::Center, "", 0},
    {"txtNomeBancoEntrega", 3, 10, 137, 31, 10, true, Align::Center, "", 0},
    {"QRLabel7", 229, 14, 481, 19, 11, false, Align::Right, "Comprovante de Entrega", 0},
    {"QRLabel8", 3, 39, 294, 11, 6, false, Align::Left, "Beneficiário", 0},
    {"QRLabel9", 304, 39, 135, 18, 6, false, Align::Left, "Agência/Código Beneficiário", 0},
    {"QRLabel30", 443, 39, 270, 11, 6, false, Align::Center,
     "Motivos de não entrega(para uso da empresa entregadora)", 0},
    {"txtNomeCedenteEntrega", 3, 49, 294, 13, 7, false, Align::Left, "", 0},
    {"txtAgenciaCodigoCedenteEntrega", 304, 49, 135, 14, 7, false, Align::Left, "", 0},
    {"QRLabel10", 3, 63, 291, 11, 6, false, Align::Left, "Pagador", 0},
    {"QRLabel12", 304, 63, 89, 11, 6, false, Align::Left, "Nosso Número", 0},
    {"QRLabel31", 445, 63, 67, 11, 6, false, Align::Left, "(  ) Mudou-se", 0},
    {"QRLabel32", 445, 78, 67, 11, 6, false, Align::Left, "(  ) Recusado", 0},
    {"QRLabel33", 445, 93, 67, 11, 6, false, Align::Left, "(  ) Desconhecido", 0},
    {"QRLabel34", 521, 64, 86, 11, 6, false, Align::Left, "(  ) Ausente", 0},
    {"QRLabel35", 521, 79, 86, 11, 6, false, Align::Left, "(  ) Não Procurado", 0},
    {"QRLabel36", 521, 93, 86, 11, 6, false, Align::Left, "(  ) Endereço insuficiente", 0},
    {"QRLabel37", 616, 65, 97, 11, 6, false, Align::Left, "(  ) Não existe n. indicado", 0},
    {"QRLabel38", 616, 79, 97, 11, 6, false, Align::Left, "(  ) Falecido", 0},
    {"QRLabel39", 616, 93, 97, 11, 6, false, Align::Left, "(  ) Outros(anotar no verso)", 0},
    {"txtSacadoNomeEntrega", 3, 71, 291, 15, 7, false, Align::Left, "", 0},
    {"txtNossoNumeroEntrega", 304, 73, 137, 14, 7, false, Align::Left, "", 0},
    {"QRLabel14", 3, 87, 80, 11, 6, false, Align::Left, "Vencimento", 0},
    {"QRLabel16", 87, 87, 113, 11, 6, false, Align::Left, "N. do Documento", 0},
    {"QRLabel18", 206, 87, 87, 11, 6, false, Align::Left, "Espécie Moeda", 0},
    {"QRLabel19", 304, 87, 134, 11, 6, false, Align::Left, "Valor do Documento", 0},
    {"txtDataVencimentoEntrega", 3, 98, 80, 13, 7, false, Align::Left, "", 0},
    {"txtNumeroDocumentoEntrega", 87, 98, 113, 13, 7, false, Align::Left, "", 0},
    {"txtEspecieMoedaEntrega", 206, 98, 63, 14, 7, false, Align::Center, "", 0},
    {"txtValorDocumentoEntrega", 304, 98, 134, 14, 7, false, Align::Left, "", 0},
    {"QRLabel22", 3, 112, 138, 11, 6, false, Align::Left, "Recebi(emos) o bloqueto", 0},
    {"QRLabel23", 145, 112, 86, 11, 6, false, Align::Left, "Data", 0},
    {"QRLabel24", 234, 112, 202, 11, 6, false, Align::Left, "Assinatura", 0},
    {"QRLabel25", 442, 112, 86, 11, 6, false, Align::Left, "Data", 0},
    {"QRLabel26", 532, 112, 184, 11, 6, false, Align::Left, "Entregador", 0},
    {"QRLabel28", 619, 136, 86, 11, 6, false, Align::Left, "Data Processamento", 0},
    {"lblLocalPagamentoEntrega", 3, 137, 613, 11, 6, false, Align::Left, "Local de Pagamento", 0},
    {"txtLocalPagamentoEntrega", 3, 148, 613, 13, 7, false, Align::Left, "", 0},
    {"txtDataProcessamentoEntrega", 619, 148, 90, 15, 7, false, Align::Left, "", 0},
};

std::string Sufixo(const std::string& base, int band);

Label& AddLabel(Band& band, const std::string& name, const Campo& c, int dy) {
  Label& l = band.Add<Label>(name);
  l.SetBounds(c.x, c.y + dy, c.w, c.h);
  l.Font.Name = "Arial";
  l.Font.Size = c.size;
  l.Font.Bold = c.bold;
  l.Alignment = c.align;
  l.Caption = c.caption;
  return l;
}

void HRule(Band& band, const std::string& name, double left, double top, double right) {
  Image& i = band.Add<Image>(name);
  i.SetBounds(left, top, right - left, 2);
  i.Frame.top = true;
}

void VRule(Band& band, const std::string& name, double left, double top, double bottom) {
  Image& i = band.Add<Image>(name);
  i.SetBounds(left - 1, top, 1, bottom - top);  // drawn by its right frame line at `left`
  i.Frame.right = true;
}

void CutLine(Band& band, const std::string& name, double top) {
  Shape& s = band.Add<Shape>(name);
  s.Kind = ShapeKind::HorizontalLine;
  s.PenStyle = Qt::DotLine;
  s.SetBounds(0, top - 4, 718, 9);
}

void AddLogo(Band& band, const std::string& name, const std::string& code, double left, double top, int w,
             int h) {
  Image& i = band.Add<Image>(name);
  i.SetBounds(left, top, w, h);
  i.Stretch = true;
  i.Picture = LogoBanco(code, w * 2, h * 2);
}

}  // namespace

std::string NomeCampoBoleto(const std::string& base, int faixa) {
  return Sufixo(base, faixa == 1 ? R : faixa == 2 ? G : C);
}

namespace {

std::string Sufixo(const std::string& base, int band) {
  if (band == R) return base;
  const bool reg = band == G;
  if (base == "lblValorMoraMulta") return reg ? "lblMoraMulta2" : "lblMoraMulta3";
  if (base == "txtCIP") return reg ? "txtCip2" : "txtCIP3";
  if (base == "QRLabel1") return reg ? "QRLabel2" : "QRLabel3";
  return base + (reg ? "2" : "3");
}

// Caption changes of a variant for a base name ("" when none).
const char* Legenda(TVarianteBoleto v, const std::string& base, int band) {
  if (v == TVarianteBoleto::Caixa104) {
    if (base == "lblLocalPagamento") return "Local de Pagamento";
    if (base == "lblEspecieMoeda") return "Espécie Moeda";
    if (base == "lblQuantidadeMoeda") return "Quantidade Moeda ";
    if (base == "lblValorMoeda") return "xValor";
    if (base == "lblValorDescontoAbatimento") return "(-) Desconto";
    if (base == "lblValorMoraMulta") return "(+) Mora/Multa/Juros";
    if (base == "lblOutrasDeducoes") return "(-) Outras Deduções/Abatimentos";
  }
  if (v == TVarianteBoleto::SemRegistro399) {
    if (base == "lblReciboSacado") return "Recibo do Sacado";
    if (base == "lblAgenciaCodigoCedente") return "Agência/Código Cedente";
    if (base == "lblNomeCedente") return "Cedente";
    if (base == "lblSacadoCPFCGC") return "CPF/CNPJ do Sacado";
    if (base == "lblSacado") return "Sacado";
    if (base == "lblSacadoAvalista") return "NOME DO SACADOR AVALISTA";
    if (base == "lblRecebidoComChequeC") return "banco sacado.";
    if (base == "lblDataDocumento") return "Data de Emissão";
    if (base == "lblInstrucoes")
      return "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)";
  }
  if (base == "lblAutenticacaoMecanica" && band == C) return "Autenticação mecânica - Ficha de Compensação";
  return nullptr;
}

bool Omitido(TVarianteBoleto v, const std::string& base) {
  const bool cip = base == "QRLabel1" || base == "txtCIP";
  switch (v) {
    case TVarianteBoleto::Geral:
      return false;
    case TVarianteBoleto::Caixa104:
      return cip || base == "lblReciboPagador" || base == "txtLinhaDigitavel";
    case TVarianteBoleto::Banestes021:
      return base == "txtNomeBanco";
    case TVarianteBoleto::SemRegistro399:
      return cip || base == "txtEnderecoCedente" || base == "lblReciboPagador" || base == "txtLinhaDigitavel";
  }
  return false;
}

// The receipt's grid; `dy` moves it for the other two slips.
void Grade(Band& b, const std::string& p, double dy, double bottomCut) {
  int n = 0;
  auto id = [&] { return p + "QRImage" + std::to_string(++n); };
  for (double t : {35, 58, 83, 108, 132, 252, 309}) HRule(b, id(), 0, t + dy, 718);
  for (double t : {156, 180, 204, 228}) HRule(b, id(), 512, t + dy, 718);
  VRule(b, id(), 1, 36 + dy, 309 + dy);
  VRule(b, id(), 717, 36 + dy, 309 + dy);
  VRule(b, id(), 513, 36 + dy, 252 + dy);
  for (double l : {125, 229, 381}) VRule(b, id(), l + 1, 84 + dy, 132 + dy);
  VRule(b, id(), 310, 84 + dy, 108 + dy);
  for (double l : {96, 180}) VRule(b, id(), l + 1, 109 + dy, 133 + dy);
  CutLine(b, p + "QRShape1", bottomCut);
}

}  // namespace

QImage LogoBanco(const std::string& codigo3, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, std::max(1, height / 16)));
  p.drawRect(1, 1, width - 3, height - 3);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setBold(true);
  // Small and at the foot of the frame: banks 399 and 356 show their name label over the logo.
  f.setPixelSize(std::max(6, height / 4));
  p.setFont(f);
  p.drawText(QRect(4, 2, width - 8, height - 5), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
             QString::fromStdString(NomeLogoBanco(codigo3)));
  return img;
}

TLayoutBoleto::TLayoutBoleto(TVarianteBoleto variante)
    : Report("Boleto"),
      QRBandComprovanteEntrega(AddBand("QRBandComprovanteEntrega", BandKind::Title)),
      QRSubDetail1(AddBand("QRSubDetail1", BandKind::SubDetail)),
      QRFichaRegistro(AddBand("QRFichaRegistro", BandKind::SubDetail)),
      bandDetalhe(AddBand("bandDetalhe", BandKind::Summary)),
      variante_(variante) {
  PageSize = QPageSize(QPageSize::A4);
  TopMargin = 5, LeftMargin = 10, RightMargin = 10, BottomMargin = 0;
  PrintIfEmpty = true;
  const bool v104 = variante == TVarianteBoleto::Caixa104;
  const bool v021 = variante == TVarianteBoleto::Banestes021;
  const bool semReg = variante == TVarianteBoleto::SemRegistro399;

  QRBandComprovanteEntrega.Height = 187;
  QRSubDetail1.Height = v104 ? 390 : semReg ? 388 : 367;
  QRFichaRegistro.Height = 339;
  bandDetalhe.Height = v104 ? 380 : 378;
  for (Band* b : {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe}) b->Width = 718;

  // Logos first: they lie under the bank-name labels.
  struct BandaLogo {
    Band* band;
    int index;
    double left, top;
  } bandas[] = {{&QRBandComprovanteEntrega, 0, 3, 7},
                {&QRSubDetail1, 1, 5, 4},
                {&QRFichaRegistro, 2, 5, 2},
                {&bandDetalhe, 3, 5, 4}};
  for (const BandaLogo& bl : bandas) {
    if (variante == TVarianteBoleto::Geral) {
      for (const TLogoBanco& logo : LogosBanco())
        if (*logo.imagens[bl.index])
          AddLogo(*bl.band, logo.imagens[bl.index], logo.codigo, bl.left, bl.top, 128, 31);
    } else if (v104) {
      static const char* const names[] = {"imgNomeBancoEntrega", "imgNomeBanco", "", "imgNomeBanco3"};
      if (*names[bl.index]) AddLogo(*bl.band, names[bl.index], "104", bl.left, bl.top, 128, 31);
    } else if (v021) {
      static const char* const names[] = {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1",
                                          "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"};
      AddLogo(*bl.band, names[bl.index], "021", bl.left, bl.top, 128, 31);
    } else {
      for (int k = 0; k < 2; ++k) {
        const TLogoBanco& logo = LogosBanco()[static_cast<size_t>(k)];  // 399 and 356
        AddLogo(*bl.band, logo.imagens[bl.index], logo.codigo, bl.left, bl.top, 128, 31);
      }
    }
  }

  // Delivery receipt.
  Band& e = QRBandComprovanteEntrega;
  {
    int n = 0;
    auto id = [&] { return std::string("EntregaQRImage") + std::to_string(++n); };
    for (double t : {0, 37, 109, 134, 160}) HRule(e, id(), 0, t, 718);
    for (double t : {61, 84}) HRule(e, id(), 0, t, 441);
    VRule(e, id(), 1, 0, 160);
    VRule(e, id(), 717, 0, 160);
    VRule(e, id(), 301, 37, 110);
    VRule(e, id(), 441, 38, 135);
    for (double l : {85, 203}) VRule(e, id(), l + 1, 85, 110);
    for (double l : {143, 232, 529}) VRule(e, id(), l + 1, 110, 135);
    VRule(e, id(), 618, 134, 160);
    CutLine(e, "EntregaQRShape1", 173);
  }
  for (const Campo& c : kEntrega) {
    if (v021 && std::string(c.name) == "txtNomeBancoEntrega") continue;
    Label& l = AddLabel(e, c.name, c, 0);
    if (semReg) {
      const std::string n = c.name;
      if (n == "QRLabel8") l.Caption = "Cedente";
      if (n == "QRLabel9") l.Caption = "Agência/Código Cedente";
      if (n == "QRLabel10") l.Caption = "Sacado";
    }
  }

  // The three slips.
  struct Slip {
    Band* band;
    int kind;
    int dy;
  } slips[] = {{&QRSubDetail1, R, 0}, {&QRFichaRegistro, G, -2}, {&bandDetalhe, C, 1}};
  for (const Slip& s : slips) {
    Band& b = *s.band;
    const std::string prefix = s.kind == R ? "Recibo" : s.kind == G ? "Registro" : "Compensacao";
    const double cut = s.kind == R ? (v104 ? 380 : 343) : s.kind == G ? 333 : 372;
    Grade(b, prefix, s.kind == R ? 0 : s.kind == G ? -2 : 1, cut);
    if (s.kind == C) b.Find(prefix + "QRShape1")->Visible = false;  // the compensation slip ends the page
    for (const Campo& c : kRecibo) {
      if (!(c.bands & s.kind) || Omitido(variante, c.name)) continue;
      std::string base = c.name;
      Label& l = AddLabel(b, Sufixo(base, s.kind), c, s.kind == R ? 0 : s.dy);
      if (const char* cap = Legenda(variante, base, s.kind)) l.Caption = cap;
      if (semReg && base == "lblOutrasDeducoes")
        l.Name = s.kind == R ? "QRLabel1" : s.kind == G ? "QRLabel11" : "QRLabel3";
      if (semReg && base == "lblOutrosAcrescimos")
        l.Name = s.kind == R ? "QRLabel2" : s.kind == G ? "QRLabel13" : "QRLabel4";
      if (base == "lblAutenticacaoMecanica" && s.kind == G) l.Top = 307;
      // Bank 104's receipt shows its digitable line where the others show the title: the title
      // goes up to the top line.
      if (v104 && base == "lblReciboSacado") l.SetBounds(226, -6, 481, 19);
    }
    // The instruction block is a memo.
    const std::string memoName = Sufixo("txtInstrucoes", s.kind);
    Item* placeholder = b.Find(memoName);
    const double mTop = placeholder->Top;
    b.Remove(*placeholder);
    Memo& memo = b.Add<Memo>(memoName);
    memo.SetBounds(7, mTop, 502, 105);
    memo.Font.Size = 7;
    memo.Alignment = Align::Justify;
    if (variante == TVarianteBoleto::Geral) {
      Image& qr = b.Add<Image>(s.kind == R ? "ImgQRCode" : s.kind == G ? "ImgQRCode2" : "ImgQRCode3");
      qr.SetBounds(381, 140, 123, 97);
      qr.Proportional = true;  // a QR symbol stays square
      qr.Center = true;
      qr.Visible = false;
    }
    if (s.kind == G) {
      Campo ficha{"lblFichaCaixa", 224, 13, 481, 19, 12, false, Align::Right, "Ficha de Registro", G};
      AddLabel(b, ficha.name, ficha, 0);
    }
    if (s.kind == C) {
      Campo linha{"txtLinhaDigitavel3", 225, 16, 481, 19, 12, false, Align::Right, "", C};
      AddLabel(b, linha.name, linha, 0);
      Image& bar = b.Add<Image>("imgCodigoBarras3");
      bar.SetBounds(0, 316, 415, 49);
      bar.Stretch = true;
    }
    if (v104 && s.kind == R) {
      Campo linha{"txtLinhaDigitavel4", 224, 16, 481, 19, 12, false, Align::Center, "", R};
      AddLabel(b, linha.name, linha, 0);
      Memo& sac = b.Add<Memo>("QRMemo1");
      sac.SetBounds(43, 343, 633, 36);
      sac.Font.Size = 7;
      sac.Alignment = Align::Center;
      sac.Lines = {"SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)",
                   "Para pessoas com deficiência auditiva ou de fala: 0800 726 2492",
                   "Ouvidoria: 0800 725 7474          caixa.gov.br"};
    }
    if (v021) {
      const int top = s.kind == R ? 240 : s.kind == G ? 236 : 239;
      const std::string n = s.kind == R   ? "txtChaveASBACE1"
                            : s.kind == G ? "txtChaveASBACE2"
                                          : "txtChaveASBACE3";
      Campo chave{"", 5, top, 504, 12, 6, true, Align::Left, "", 0};
      AddLabel(b, n, chave, 0);
    }
    if (semReg) {
      const int top = s.kind == R ? 46 : s.kind == G ? 43 : 47;
      const std::string suf = s.kind == R ? "" : s.kind == G ? "2" : "3";
      Campo parcela{"", 519, top, 78, 15, 9, true, Align::Center, "", 0};
      AddLabel(b, "txtParcela" + suf, parcela, 0);
      Campo lbl{"", 600, 36, 60, 11, 6, false, Align::Left, "Parcela", 0};
      AddLabel(b, "lblParcela" + suf, lbl, s.kind == R ? 0 : s.dy);
      if (s.kind == R) {
        Campo t{"", 225, 14, 285, 19, 12, false, Align::Right, "CNR - COBRANÇA NÃO REGISTRADA", 0};
        AddLabel(b, "QRLabel5", t, 0);
        Campo u{"", 516, 86, 190, 11, 6, false, Align::Left, "Para Uso do Banco", 0};
        AddLabel(b, "lbUsoBanco", u, 0);
        Campo r1{"", 8, 86, 475, 15, 8, false, Align::Left, "", 0};
        AddLabel(b, "txtCedenteRuaNumeroComplementoBairro", r1, 0);
        Campo r2{"", 8, 100, 475, 15, 8, false, Align::Left, "", 0};
        AddLabel(b, "txtCedenteCEPEstado", r2, 0);
      }
    }
  }
  if (variante != TVarianteBoleto::SemRegistro399)
    bandDetalhe.BeforePrint = [this](Band& band, bool& print) { bandDetalheBeforePrint(band, print); };
}

void TLayoutBoleto::bandDetalheBeforePrint(Band& sender, bool&) {
  // The engine draws the picture the image holds when the band prints: nothing to repaint.
  (void)sender;
}
