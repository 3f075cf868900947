#pragma once
// The printed bank slip of one title on one A4 page: four banded layouts on the report engine.
// Bands, top to bottom: the delivery receipt (title band), the payer's receipt and the
// registration slip (sub-details) and the compensation slip with the barcode (summary).
// Components are reached by name; positions are pixels of the 96 dpi page, relative to their band.
#include <QImage>
#include <string>

#include "report/Report.h"

enum class TVarianteBoleto { Geral, Caixa104, Banestes021, SemRegistro399 };

class TLayoutBoleto : public report::Report {
 public:
  explicit TLayoutBoleto(TVarianteBoleto variante);
  TVarianteBoleto Variante() const { return variante_; }

  report::Band& QRBandComprovanteEntrega;
  report::Band& QRSubDetail1;
  report::Band& QRFichaRegistro;
  report::Band& bandDetalhe;

  report::Label& L(const std::string& name) const { return Get<report::Label>(name); }
  report::Image& Img(const std::string& name) const { return Get<report::Image>(name); }
  report::Memo& M(const std::string& name) const { return Get<report::Memo>(name); }
  bool Has(const std::string& name) const { return FindItem(name) != nullptr; }

  // Repaints the barcode image before the compensation band prints (leaves `print` alone).
  void bandDetalheBeforePrint(report::Band& sender, bool& print);

 private:
  TVarianteBoleto variante_;
};

// The general layout (every bank but 104, 021 and unregistered 399; the slip images).
class TBoleto : public TLayoutBoleto {
 public:
  TBoleto() : TLayoutBoleto(TVarianteBoleto::Geral) {}
};

// The name of a slip field on the payer's receipt (faixa 1), the registration slip (2) or the
// compensation slip (3): "txtNossoNumero", "txtNossoNumero2", "txtNossoNumero3" and the few
// names that break the rule ("txtCip2", "lblMoraMulta3").
std::string NomeCampoBoleto(const std::string& base, int faixa);

// The logo placeholder of a bank: a frame with the bank's name, as no licensed logo is shipped.
QImage LogoBanco(const std::string& codigo3, int width, int height);
