#pragma once
// The pallet step of a received box at the reception detail window: with palletizing on, each box
// goes on the product's open reception pallet (a new one when there is none); a box that fills
// its pallet closes it in the box's unit of work, and the closed pallets' labels are checked at
// the end of the save, their batches starting after the unit commits.
#include <string>
#include <vector>

class TF_FramePaletizar;

namespace recepcao {

class TPalletCaixaRecebida {
 public:
  // `frame`: the window's palletizing frame, prepared for the reception. `painelVisivel`: its
  // panel is shown (the grid follows the boxes); `paletizando`: the boxes go on its pallets.
  TPalletCaixaRecebida(TF_FramePaletizar& frame, bool painelVisivel, bool paletizando, double idRecepcao);

  // The pallet of the product's next box (0: not palletizing).
  double PalletDaCaixa(double produto, double almoxarifado);
  // After the box's row: the grid shows the pallet again, and a pallet the box filled is closed.
  void DepoisDaCaixa(double produto, double pallet);
  // The labels of the pallets closed, in order; each checked now: an unusable layout refuses
  // the box with a failure that says it was not recorded (after the layout's own message).
  void ImprimeEtiquetas(int empresa, const std::string& porta);
  const std::vector<double>& Encerrados() const { return encerrados_; }

 private:
  TF_FramePaletizar& frame_;
  bool painelVisivel_;
  bool paletizando_;
  double idRecepcao_;
  std::vector<double> encerrados_;
};

}  // namespace recepcao
