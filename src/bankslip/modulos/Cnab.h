#pragma once
// Collection files of the bank modules: the FEBRABAN CNAB 240 layout (file and batch headers,
// segments P and Q in remittances, T and U in returns, trailers) shared by the banks that
// follow it (Santander with its own file and batch headers), and the CNAB 400 layouts of banks 237 and 341.
// Each writer takes the titles of the collection; the layout is the collection's LayoutArquivo.
#include <string>
#include <vector>

class TcbCobranca;
class TcbTitulo;
class TcbLinhasRetorno;

namespace cnab {

// The bank's identification of a title in segment P (positions 38-57, 20 characters): the
// number its barcode carries, composed by the routine that composes the barcode, laid out as the
// bank's layout asks.
using IdentificacaoTitulo240 = std::string (*)(const TcbTitulo& titulo);
bool GerarRemessa240(TcbCobranca& cobranca, std::vector<std::string>& linhas,
                     IdentificacaoTitulo240 identificacao);
// The remittance of a bank whose composition of that identification is not known: refused with
// a message, so that no file registers a number the bank does not know for the slip.
bool RecusarRemessa240(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetorno240(TcbCobranca& cobranca, TcbLinhasRetorno& linhas);

// Banks 237 and 341: CNAB 400 by default, CNAB 240 when the collection's layout says so.
bool GerarRemessaBradesco(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetornoBradescoOu240(TcbCobranca& cobranca, TcbLinhasRetorno& linhas);
bool GerarRemessaItau(TcbCobranca& cobranca, std::vector<std::string>& linhas);
bool LerRetornoItauOu240(TcbCobranca& cobranca, TcbLinhasRetorno& linhas);

}  // namespace cnab
