// Targets: under 20 µs per code and digitable line; a remittance of 10,000 titles under 0.5 s; a
// return file of 97 MB read in bounded memory: at most 16 MB beyond the titles it gives, and
// `kolbrite-slip retorno` listing it in at most 640 MB at its peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Process.h"
#include "Ratios.h"
#include "bankslip/cbCobranca.h"

namespace {

// Bank 341 for the codes and the CNAB 400 file; bank 001 (agreement of 7 digits) for CNAB 240,
// the layout whose title number its module composes.
void Setup(TcbTitulo& t, int n, bool cnab240 = false) {
  auto& c = t.Cedente().ContaBancaria();
  c.Banco().SetCodigo(cnab240 ? "001" : "341");
  c.CodigoAgencia = "57";
  c.NumeroConta = "12345";
  c.DigitoConta = "7";
  t.Cedente().Nome = "Frigorífico Kolbrite Ltda";
  t.Cedente().TipoInscricao = tiPessoaJuridica;
  t.Cedente().NumeroCPFCGC = "11222333000181";
  t.Carteira = "110";
  if (cnab240) {
    t.Cedente().CodigoConvenio = "1234567";
    t.Carteira = "17";
  }
  t.NossoNumero = std::to_string(10000000 + n);
  t.NumeroDocumento = "NF" + std::to_string(n);
  t.DataVencimento = forms::EncodeDate(2025, 3, 10) + n % 300;
  t.DataDocumento = forms::EncodeDate(2025, 2, 20);
  t.ValorDocumento = Currency::FromCents(100000 + n);
  t.Sacado().Nome = "João da Silva";
  t.Sacado().NumeroCPFCGC = "12345678909";
  t.Sacado().Endereco().Rua = "Rua das Flores";
  t.Sacado().Endereco().Cidade = "São Paulo";
  t.Sacado().Endereco().Estado = "SP";
  t.Sacado().Endereco().CEP = "01310100";
}

void BM_CodigoELinha(benchmark::State& state) {
  TcbTitulo t;
  Setup(t, 1);
  for (auto _ : kbbench::Loop(state)) {
    auto cb = t.CodigoBarra();
    benchmark::DoNotOptimize(cb->LinhaDigitavel());
  }
}
BENCHMARK(BM_CodigoELinha)->Unit(benchmark::kMicrosecond);

void BM_ImagemCodigoBarras(benchmark::State& state) {
  TcbTitulo t;
  Setup(t, 1);
  auto cb = t.CodigoBarra();
  for (auto _ : kbbench::Loop(state)) benchmark::DoNotOptimize(cb->Imagem());
}
BENCHMARK(BM_ImagemCodigoBarras)->Unit(benchmark::kMicrosecond);

void BM_Remessa10000(benchmark::State& state) {
  QTemporaryDir dir;
  TcbCobranca cob;
  for (int i = 0; i < 10000; ++i) {
    auto t = std::make_unique<TcbTitulo>();
    Setup(*t, i, state.range(0) == 240);
    cob.Titulos().Insert(i, std::move(t));
  }
  cob.NomeArquivo = dir.filePath("remessa.rem").toStdString();
  cob.DataArquivo = forms::EncodeDate(2025, 2, 21);
  cob.NumeroArquivo = 1;
  cob.LayoutArquivo = state.range(0) == 240 ? laCNAB240 : laCNAB400;
  for (auto _ : kbbench::Loop(state, 1, 1)) benchmark::DoNotOptimize(cob.GerarRemessa());
}
BENCHMARK(BM_Remessa10000)->Arg(240)->Arg(400)->Unit(benchmark::kMillisecond);

// ---- memory of a large return file -------------------------------------------------------------

constexpr int kTitulosRetorno = 241000;  // 402 bytes a record: a file of about 97 MB

std::string Registro400(const std::vector<std::pair<int, std::string>>& campos) {
  std::string l(400, ' ');
  for (const auto& [pos, text] : campos) l.replace(static_cast<size_t>(pos - 1), text.size(), text);
  return l + "\r\n";
}

// A CNAB 400 return file of bank 341 with kTitulosRetorno settled titles, made once a run.
const std::string& RetornoGrande() {
  static QTemporaryDir dir;
  static const std::string path = [] {
    const std::string p = dir.filePath("grande.ret").toStdString();
    std::ofstream out(p, std::ios::binary);
    out << Registro400({{1, "02RETORNO01COBRANCA"},
                        {47, "FRIGORIFICO KOLBRITE"},
                        {77, "341"},
                        {95, "210325"},
                        {395, "000001"}});
    char seq[16], nn[16];
    for (int i = 0; i < kTitulosRetorno; ++i) {
      std::snprintf(seq, sizeof seq, "%06d", i + 2);
      std::snprintf(nn, sizeof nn, "%08d", i + 1);
      out << Registro400({{1, "1"},
                          {2, "02"},
                          {4, "11222333000181"},
                          {18, "0057"},
                          {24, "12345"},
                          {29, "7"},
                          {38, "SEU" + std::to_string(i)},
                          {83, "109"},
                          {86, nn},
                          {109, "06"},
                          {111, "210325"},
                          {117, "NF" + std::to_string(i)},
                          {147, "100325"},
                          {153, "0000000123456"},
                          {254, "0000000123456"},
                          {296, "120325"},
                          {325, "JOAO DA SILVA"},
                          {395, seq}});
    }
    std::snprintf(seq, sizeof seq, "%06d", kTitulosRetorno + 2);
    out << Registro400({{1, "9"}, {395, seq}});
    return p;
  }();
  return path;
}

// A figure of this process's status file in kB (VmRSS: resident now; VmHWM: the peak).
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = -1;
  while (in >> key) {
    if (key == std::string(field) + ":") {
      in >> value;
      break;
    }
    in.ignore(1 << 12, '\n');
  }
  return value;
}

struct MemoriaRetorno {
  double alemDosTitulos = -1;  // MB the read needed beyond what it left held
  double porTitulo = -1;       // bytes held per title read
  double ferramenta = -1;      // MB at the peak of kolbrite-slip retorno
} memoria;

// The read's own memory: the peak while the collection reads the file (the kernel's peak mark is
// reset first) less what stays held once it has (the titles), freed memory handed back both times.
void BM_RetornoGrandeMemoria(benchmark::State& state) {
  const std::string& file = RetornoGrande();
  for (auto _ : state) {
    TcbCobranca cob;
    cob.NomeArquivo = file;
    malloc_trim(0);
    const long antes = StatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    if (!cob.LerRetorno() || cob.Titulos().Count() != kTitulosRetorno) {
      state.SkipWithError("the return file was not read whole");
      return;
    }
    malloc_trim(0);
    const long pico = StatusKb("VmHWM"), depois = StatusKb("VmRSS");
    memoria.alemDosTitulos = static_cast<double>(std::max(pico - depois, 0L)) / 1024;
    memoria.porTitulo = static_cast<double>(depois - antes) * 1024 / kTitulosRetorno;
    state.counters["beyond_titles_MB"] = memoria.alemDosTitulos;
    state.counters["held_B_per_title"] = memoria.porTitulo;
  }
}
BENCHMARK(BM_RetornoGrandeMemoria)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// The whole road of the tool: `kolbrite-slip retorno FILE` lists the file's titles (to
// /dev/null); its peak resident memory as the kernel counts it for the child.
void BM_RetornoGrandeFerramenta(benchmark::State& state) {
  const std::string& file = RetornoGrande();
  for (auto _ : state) {
    std::string tool = kbbench::BuildProgram("kolbrite-slip"), cmd = "retorno", arg = file;
    char* argv[] = {tool.data(), cmd.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (rc != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("kolbrite-slip retorno failed");
      return;
    }
    memoria.ferramenta = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["peak_MB"] = memoria.ferramenta;
  }
}
BENCHMARK(BM_RetornoGrandeFerramenta)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// A goal on memory, as the goal lines of bench/Ratios.h.
void MetaMemoria(const char* what, const char* measured, double value, const char* unit, double goal) {
  if (value < 0) return;
  std::printf("ratio %s | %s %.1f %s | | | goal at most %.0f %s | %s\n", what, measured, value, unit, goal,
              unit, value <= goal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  const int rc =
      kbbench::RunWithRatios(argc, argv,
                             {{"bank-slip code and digitable line", "BM_CodigoELinha", "", 0.020},
                              {"CNAB 240 remittance of 10,000 titles", "BM_Remessa10000/240", "", 500},
                              {"CNAB 400 remittance of 10,000 titles", "BM_Remessa10000/400", "", 500}});
  MetaMemoria("97 MB return file: memory of the read beyond its titles", "BM_RetornoGrandeMemoria",
              memoria.alemDosTitulos, "MB", 16);
  MetaMemoria("97 MB return file: memory held per title read", "BM_RetornoGrandeMemoria", memoria.porTitulo,
              "bytes", 3000);
  MetaMemoria("97 MB return file listed by kolbrite-slip retorno: peak memory", "BM_RetornoGrandeFerramenta",
              memoria.ferramenta, "MB", 640);
  std::fflush(stdout);
  return rc;
}
