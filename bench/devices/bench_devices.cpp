// The scale-frame parser and the stream assembler on 10 MB of mixed frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "peripherals/U_RFID.h"
#include "peripherals/U_RotinaBalanca.h"

namespace {

const size_t kBytes = 10 * 1024 * 1024;

// Stable, unstable, corrupt and negative fixed-position frames, in a fixed mix.
std::vector<std::string> FixedFrames() {
  const char* kinds[] = {"\x02 001234\r\n", "\x02M001240\r\n", "\x02 0x1234\r\n", "\x02 -01234\r\n",
                         "\x02 012500\r\n", "\x02 012500\r\n", "\x02 012500\r\n", "\x02 012500\r\n"};
  std::vector<std::string> frames;
  size_t total = 0;
  for (size_t i = 0; total < kBytes; ++i) {
    frames.emplace_back(kinds[i % 8]);
    total += frames.back().size();
  }
  return frames;
}

std::vector<std::string> BracketedFrames() {
  const char* kinds[] = {"[012.50]\r\n", "[U012.40]\r\n", "[[012.50]\r\n", "[012.50]\r\n", "[012.50]\r\n"};
  std::vector<std::string> frames;
  size_t total = 0;
  for (size_t i = 0; total < kBytes; ++i) {
    frames.emplace_back(kinds[i % 5]);
    total += frames.back().size();
  }
  return frames;
}

void Run(benchmark::State& state, const std::vector<std::string>& frames, TBalanca& b) {
  size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  for (auto _ : state) {
    for (const auto& f : frames) {
      b.processarString(f);
      benchmark::DoNotOptimize(b.Peso());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_FixedFrames(benchmark::State& state) {
  static const auto frames = FixedFrames();
  TBalanca b;
  b.PosicaoCaracterEstabilizacao = 2;
  b.CaracterPesoEstavel = " ";
  b.PosicaoInicioPeso = 3;
  b.TamanhoPeso = 6;
  b.CasasDecimaisPeso = 3;
  b.UtilizaEstabilizacaoBalanca = 1;
  Run(state, frames, b);
}
BENCHMARK(BM_FixedFrames)->Unit(benchmark::kMillisecond);

void BM_BracketedFrames(benchmark::State& state) {
  static const auto frames = BracketedFrames();
  TBalanca b;
  b.ProtocoloCapturaPeso = 2;
  b.UtilizaEstabilizacaoBalanca = 1;
  Run(state, frames, b);
}
BENCHMARK(BM_BracketedFrames)->Unit(benchmark::kMillisecond);

// A TCP stream cut into 64-byte pieces, assembled into 25-character frames.
void BM_StreamAssembly(benchmark::State& state) {
  std::string stream;
  while (stream.size() < kBytes) stream += "\x02" "ST,GS,+0012.50kg   001  ";
  TBalanca b;
  b.CaracterInicioString = 2;
  for (auto _ : state) {
    for (size_t i = 0; i < stream.size(); i += 64) {
      const std::string frame = b.geraStringLeitura(stream.substr(i, 64));
      benchmark::DoNotOptimize(frame);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_StreamAssembly)->Unit(benchmark::kMillisecond);

// Antenna messages of several tags each, cut to the first tag.
void BM_RfidMessageCutter(benchmark::State& state) {
  std::vector<db::Variant> messages;
  size_t bytes = 0;
  const char* kinds[] = {"#E2003412AB01#E2003412AB02#\r\n", "\nE200341200FF\n", "E2003412 sem delimitador\r\n"};
  for (size_t i = 0; bytes < kBytes; ++i) {
    messages.emplace_back(std::string(kinds[i % 3]));
    bytes += messages.back().Bytes().size();
  }
  TReaderRFID reader;
  reader.delimitador = "#";
  reader.tamanho_tag = 40;
  const db::Variant last("0");
  for (auto _ : state) {
    for (const auto& m : messages) benchmark::DoNotOptimize(ProcessarLeituraRFID(m, last, reader));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RfidMessageCutter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
