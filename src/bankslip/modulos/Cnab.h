#pragma once
// Collection files of the bank modules: the FEBRABAN CNAB 240 layout (file and batch headers,
// segments P and Q in remittances, T and U in returns, trailers) shared by the banks that
// follow it (Santander with its own file and batch headers), and the CNAB 400 layouts of banks 237 and 341.
// Each writer takes the titles of the collection; the layout is the collection's LayoutArquivo.
#include <string>
#include <vector>

class TcbCobranca;

namespace cnab {

bool GerarRemessa240(TcbCobranca& cobranca, std::vector<std::string>& linhas);
// The same for a bank that has only this layout: refuses a collection of another layout.
bool GerarRemessaApenas240(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetorno240(TcbCobranca& cobranca, const std::vector<std::string>& linhas);

// Banks 237 and 341: CNAB 400 by default, CNAB 240 when the collection's layout says so.
bool GerarRemessaBradesco(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetornoBradescoOu240(TcbCobranca& cobranca, const std::vector<std::string>& linhas);
bool GerarRemessaItau(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetornoItauOu240(TcbCobranca& cobranca, const std::vector<std::string>& linhas);

}  // namespace cnab
