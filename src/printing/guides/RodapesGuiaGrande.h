#pragma once
// The footer block of the large transit guides (Marquelo, MarqueloPardimo, MarqueloKelvora): the
// same twenty texts as the band certificates' footer, at positions per member and layout, with the
// few that move in the page, continuation or closing footer.
#include "printing/common/PassosFaixa.h"

namespace guia {

enum class GuiaGrande { Marquelo, MarqueloPardimo, MarqueloKelvora };

// The positions of a member's footer. `imprimeDados`: IMPRIME_DADOS_CERTIFICADO is 1, which moves
// the year of the edible closing footer to column 148.
faixa::PosicoesRodape PosicoesRodapeGuiaGrande(GuiaGrande membro, faixa::Leiaute leiaute,
                                               faixa::TipoRodape tipo, bool imprimeDados);
// The footer hook of a member's routine: reads IMPRIME_DADOS_CERTIFICADO of the window.
std::function<faixa::PosicoesRodape(const faixa::Corrida&, faixa::TipoRodape)> RodapeGuiaGrande(
    GuiaGrande membro);

}  // namespace guia
