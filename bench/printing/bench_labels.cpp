// Label emission per label, printer excluded (the port leads to /dev/null): the demo plant's field
// layout and its printer-command layout at 300 dpi, each with its database work (layout, queries,
// box number, use stamp) and text building, on an in-memory ERP with the demo's label rows (the
// engine's file syncs are the database server's business, not the label's). Target: under 2 ms
// per label, in the processor time of the emitting thread: labels sent back to back by one thread
// also wait, in wall time, for the turn the raw printer gives other writers of the device, which
// labels 800 ms apart never wait for.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Ratios.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"

namespace erp {
void PopulatePeripheralsDemo(db::Session& s);
void PopulateLabelsDemo(db::Session& s);
}  // namespace erp

namespace {

struct Estacao {
  QTemporaryDir pasta;
  erp::TestDatabase erp;
  Estacao() {
    const std::string dir = pasta.path().toStdString();
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("ClientName", "RECEPCAO02", 1);
    std::ofstream(dir + "/printers.ini") << "[Settings]\nCupsServer=" << dir << "/no-cups.sock\n"
                                         << "[Ports]\nNUL=device:/dev/null\n";
    printers::SetConfigPath(dir + "/printers.ini");
    erp->Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz')");
    erp->Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'Filial')");
    erp::PopulatePeripheralsDemo(erp.Session());
    erp::PopulateLabelsDemo(erp.Session());
    // The box record the printer-command layout reads its values from.
    erp->Execute(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, DIAS_VALIDADE) "
        "VALUES (990103, '0990103', 'Produto da bancada', 30)");
    erp->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "DATA_PRODUCAO) VALUES (990001, '00077001007', 990103, 25.5, TO_DATE('16/12/2026', 'DD/MM/YYYY'))");
    kb::LibraryLoad(dir);
    kb::DBSync(&erp.Session());
    erp->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  }
  ~Estacao() {
    kb::LibraryExit();
    printers::SetConfigPath("");
  }
};

void Emissao(benchmark::State& state, double layout) {
  Estacao estacao;
  TEtiqueta e;
  e.imprimeTesteira = true;
  e.portaImpressora = "NUL";
  e.idLinhaProducao = 1;
  e.codigoProduto = "0001234";
  e.pesoLiquido = 25.5;
  e.dataProducao = forms::EncodeDate(2026, 12, 16);
  e.dataValidade = forms::EncodeDate(2027, 1, 15);
  e.idLayoutImpressao = layout;
  e.idLoteEntrada = db::Variant(990001.0);
  auto lote = TGeraEtiquetaTesteira::NovoLocal(e);
  for (auto _ : kbbench::Loop(state)) {
    lote->etiqueta.numeroCaixa = lote->GerarNumeroCaixa();
    if (!lote->EmitirEtiqueta(layout)) state.SkipWithError("label not printed");
  }
  state.counters["us_per_label"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EtiquetaCampos(benchmark::State& state) {
  Emissao(state, 8001);
}
void EtiquetaComandos(benchmark::State& state) {
  Emissao(state, 8002);
}
BENCHMARK(EtiquetaCampos)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EtiquetaComandos)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
