#include "printing/certificates/U_Impressao_Certificado_Sanitario_Henwarro.h"

#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace {

constexpr int kLinhasItens = 10;
constexpr int kLarguraObservacao = 126;
constexpr int kLinhasObservacao = 3;

}  // namespace

void ImprimeCertificadoSanitarioHenwarro(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  const bool metodoC = guia::MetodoC();
  cert::Execucao e(janela);
  e.D = metodoC ? -10 : 0;
  e.F = 12;
  e.N = kLinhasItens;
  e.L = e.F;
  int P = 0;       // line of the last item row placed
  int linhas = 0;  // item rows of the whole document
  (*janela)->Q_RelatorioFrig.First();
  e.consignatario = cert::Campo(janela, "CONSIGNATARIO");
  e.destino = cert::Campo(janela, "DESTINO");
  if (!(*janela)->Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorDocumento, {"/*PRG# 6111*/", ""});
  // The footer reads the page sums from the window: they are handed over before each footer, so
  // a page without item rows shows 0 and not the sums of the page before.
  auto rodape = [&] {
    (*janela)->SomaQuantidade = e.somaQuantidade;
    (*janela)->SomaPeso = e.somaPeso;
    ImprimeRodapeCertificadoHenwarro(janela);
  };
  auto quebra = [&] {
    if (e.L - e.F != kLinhasItens) return;
    rodape();
    e.L = e.F;
    e.Escreve(cert::LinhaContinua(P, e.F + kLinhasItens), 140, "CONTINUA...");
    cert::SaltaPagina(e.Impressora());
    e.somaQuantidade = 0;
    e.somaPeso = 0;
  };
  cert::LayoutItem item;
  item.colunaDescricao = 20;
  item.colunaPeso = 98;
  item.colunaQuantidade = 117;
  item.larguraQuantidade = 12;
  item.colunaNatureza = 137;
  while (!(*janela)->Q_RelatorioFrig.Eof()) {
    quebra();
    cert::ImprimeTextosItem(e, item);
    P = e.L;
    cert::ConcluiItem(e);
    ++linhas;
  }
  if (linhas >= kLinhasItens) e.Escreve(P, 140, "FINALIZADO   ");
  if (!guia::LinhasMemo(janela).empty() || e.L - e.F < kLinhasItens) {
    quebra();
    if (e.L != e.F) {
      e.Escreve(e.L, 15, RepeteCaractere('*', 89), cert::kFonteData);
      e.L += 1;
    }
  }
  for (const std::string& fatia :
       cert::FatiasObservacao(cert::TextoMemo1(janela), kLarguraObservacao, kLinhasObservacao)) {
    quebra();
    e.Escreve(e.L, 15, cert::LimpaFatia(janela, fatia));
    e.L += 1;
  }
  rodape();
}
