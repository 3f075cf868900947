#include "reception/U_PalletCaixaRecebida.h"

#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "peripherals/U_FramePaletizar.h"
#include "reception/U_Recepcao_Regras_Caixa.h"

namespace recepcao {

TPalletCaixaRecebida::TPalletCaixaRecebida(TF_FramePaletizar& frame, bool painelVisivel, bool paletizando,
                                           double idRecepcao)
    : frame_(frame), painelVisivel_(painelVisivel), paletizando_(paletizando), idRecepcao_(idRecepcao) {}

double TPalletCaixaRecebida::PalletDaCaixa(double produto, double almoxarifado) {
  return paletizando_ ? frame_.RetornaPallet(produto, almoxarifado, idRecepcao_, 0) : 0;
}

void TPalletCaixaRecebida::DepoisDaCaixa(double produto, double pallet) {
  if (!painelVisivel_) return;
  frame_.AtualizaGridPallet(produto, 1, 0, idRecepcao_);
  db::TQuery& grade = frame_.Q_Pallet;
  // A row on no pallet closes none.
  if (pallet != 0 && PalletCompleto(grade)) {
    FechaPallet(db::TDatabase::Find("Data_Base")->GetSession(), pallet);
    encerrados_.push_back(pallet);
    frame_.AtualizaGridPallet(produto, 1, 0, idRecepcao_);
  }
}

void TPalletCaixaRecebida::ImprimeEtiquetas(int empresa, const std::string& porta) {
  for (double pallet : encerrados_) frame_.ImprimeEtiquetaPallet(pallet, empresa, porta);
}

}  // namespace recepcao
