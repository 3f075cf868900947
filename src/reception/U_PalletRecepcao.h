#pragma once
// Automatic palletizing of a received box: the box goes on the company's configured reception
// pallet through the pallet package, after the checks both reception detail windows share.
#include <functional>
#include <string>

namespace recepcao {

// Puts the box of the reception item on the pallet `idPallet` (the configured one). Every refusal
// is shown through `mensagem` (its text ends with "Palletização não efetuada !") and ends the
// call; the box stays received. Refused: no box record, a shipped or cancelled box, a pallet that
// does not exist, is addressed or closed, a pallet of another product (unless one of the box
// product's similar products is the pallet's), a pallet of another sales order. A box returned to
// stock keeps the order lot it went out on and is not taken as shipped for it (`retornoEstoque`).
// Errors of the package reach the caller.
void AdicionaCaixaPalletConfigurado(double idItemRecepcao, double idPallet, bool retornoEstoque,
                                    const std::function<void(const std::string&)>& mensagem);

}  // namespace recepcao
