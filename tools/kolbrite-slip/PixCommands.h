#pragma once
// The PIX commands of kolbrite-slip:
//   brcode --key KEY --name NAME --city CITY [--amount 0.00] [--txid ID] [--cep CEP] [--info TEXT]
//   brcode --location URL --name NAME --city CITY [--cep CEP]
//   pix TITLE.json --psp URL [--ca FILE] [--op
//   imediata|vencimento|location|consultar-location|consultar-cobranca]
// Each returns the exit status; refusals raise forms::Exception (exit status 1 in main).
#include <string>
#include <vector>

namespace slippix {

int BrCode(const std::vector<std::string>& args);
int Pix(const std::vector<std::string>& args);

}  // namespace slippix
