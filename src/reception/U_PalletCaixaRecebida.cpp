#include "reception/U_PalletCaixaRecebida.h"

#include "db/TQuery.h"
#include "peripherals/U_FramePaletizar.h"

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
  if (pallet != 0 && grade.Active() && !grade.IsEmpty() && !grade.FieldByName("RESTANTE").IsNull() &&
      grade.FieldByName("RESTANTE").AsFloat() == 0 && grade.FieldByName("SITUACAO").AsString() == "I") {
    db::TQuery fecha;
    fecha.DatabaseName = "Data_Base";
    fecha.SQL.Assign({" begin  ", "    update veska_pcp.pallet  ", "       set situacao = 'C'  ",
                      "     where id_pallet = :id_pallet; ", " end; "});
    fecha.ParamByName("id_pallet").SetAsFloat(pallet);
    fecha.ExecSQL();
    encerrados_.push_back(pallet);
    frame_.AtualizaGridPallet(produto, 1, 0, idRecepcao_);
  }
}

void TPalletCaixaRecebida::ImprimeEtiquetas(int empresa, const std::string& porta) {
  for (double pallet : encerrados_) frame_.ImprimeEtiquetaPallet(pallet, empresa, porta);
}

}  // namespace recepcao
