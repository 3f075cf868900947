#include "reception/U_PalletCaixaRecebida.h"

#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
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
  if (pallet == 0) return;
  // A pallet already full takes no more boxes: the operator closes it (its label printed) first.
  VerificaCapacidadePallet(grade);
  if (PalletCompleto(grade)) {
    FechaPallet(db::TDatabase::Find("Data_Base")->GetSession(), pallet);
    encerrados_.push_back(pallet);
    frame_.AtualizaGridPallet(produto, 1, 0, idRecepcao_);
  }
}

void TPalletCaixaRecebida::ImprimeEtiquetas(int empresa, const std::string& porta) {
  for (double pallet : encerrados_) {
    try {
      frame_.ImprimeEtiquetaPallet(pallet, empresa, porta);
    } catch (const forms::EAbort&) {
      // The layout's own message was shown; the box is undone with the pallet's close, and the
      // operator is told so (each later box that fills the pallet is refused the same way).
      throw forms::Exception("A caixa não foi gravada: o Pallet " + forms::FloatToStr(pallet) +
                             " que ela completa não pode ser encerrado sem a sua etiqueta.");
    }
  }
}

}  // namespace recepcao
