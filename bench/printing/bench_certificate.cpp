// The UlmaritaAlimentos certificate for 100 and 1,000 item rows (time per row, which should stay
// flat), one page of eleven rows, and placing one page's texts on the job alone.
// A small document's time is dominated by the C library giving the heap back between calls and
// growing it again; MALLOC_TRIM_THRESHOLD_=268435456 shows the routine's own cost.
#include <benchmark/benchmark.h>
#include <QApplication>

#include <cstdlib>

#include "CertificadoFixture.h"
#include "Ratios.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"

namespace {

void Certificado(benchmark::State& state) {
  const int linhas = static_cast<int>(state.range(0));
  certtest::Certificado c;
  c.Pedido(500, 1, 1001, true, "PRODUTO CONGELADO");
  c.Itens(500, linhas);
  for (auto _ : kbbench::Loop(state)) {
    kbbench::Pause(state);
    c.Seleciona({500});
    kbbench::Resume(state);
    TF_CertificadoInspecao* w = c.janela.get();
    ImprimeCertificadoSanitarioUlmaritaAlimentos(&w);
  }
  state.SetItemsProcessed(state.iterations() * linhas);
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.iterations() * linhas),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Certificado)->Arg(11)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The texts of one full page (eleven rows, footer, date) placed on an open job.
void TextosDeUmaPagina(benchmark::State& state) {
  mp::TRDprint job("RDprint1");
  job.TamanhoQteLinhas = 44;
  job.TamanhoQteColunas = 136;
  job.FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
  const std::string descricao = "CARNE BOVINA DESOSSADA CONGELADA - ALCATRA";
  for (auto _ : kbbench::Loop(state)) {
    job.Open();
    for (int l = 12; l < 23; ++l) {
      job.EscreveTextoFormatado(l, 7, descricao, 64);
      job.EscreveTextoFormatado(l, 75, "      1.234,500", 64);
      job.EscreveTextoFormatado(l, 95, "    12,00", 64);
      job.EscreveTextoFormatado(l, 120, "CAIXAS", 64);
    }
    for (int i = 0; i < 20; ++i)
      job.EscreveTextoFormatado(24 + i / 2, 25 + 30 * (i % 4), "Frigorífico Vale do Tarumã", 64);
    job.EscreveTextoFormatado(34, 87, "07", 16);
    job.EscreveTextoFormatado(34, 95, "Março", 16);
    job.EscreveTextoFormatado(34, 132, "24", 16);
    job.Close();
  }
}
BENCHMARK(TextosDeUmaPagina)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return kbbench::RunWithRatios(
      argc, argv,
      {{"certificate of 1,000 rows against 100 (linear: 10)", "Certificado/1000", "Certificado/100", 12},
       {"Pellucar guide query through the dialect", "BM_ConsultaPellucarPeloDialeto",
        "BM_ConsultaPellucarPreTraduzida", 1.05},
       {"label of a field layout", "EtiquetaCampos", "", 2, true},
       {"label of a printer-command layout", "EtiquetaComandos", "", 2, true}});
}
