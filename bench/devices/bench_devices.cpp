// The scale-frame parser and the stream assembler on 10 MB of mixed frames, each frame parser
// beside a plain byte parser of the same frames (the physical baseline: one pass over the
// bytes, digits accumulated, no allocation). After the run the ratios are printed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Ratios.h"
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
  for (auto _ : kbbench::Loop(state)) {
    for (const auto& f : frames) {
      b.processarString(f);
      benchmark::DoNotOptimize(b.Peso());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The reference parsers: what any parser of these frames must do at the least.
// Fixed positions: the stability character at 2, six weight digits from 3, three decimals.
double PlainFixed(const std::string& f, bool& stable) {
  if (f.size() < 8) return -1;
  stable = f[1] == ' ';
  int64_t v = 0;
  bool negative = false;
  for (size_t i = 2; i < 8; ++i) {
    const char c = f[i];
    if (c >= '0' && c <= '9')
      v = v * 10 + (c - '0');
    else if (c == '-' && i == 2)
      negative = true;
    else
      return -1;
  }
  return (negative ? -v : v) / 1000.0;
}

// "[012.50]": an optional U (unstable), digits with one point.
double PlainBracketed(const std::string& f, bool& stable) {
  size_t i = 0;
  if (i < f.size() && f[i] == '[') ++i;
  stable = !(i < f.size() && f[i] == 'U');
  if (!stable) ++i;
  int64_t v = 0;
  int decimals = -1;
  for (; i < f.size() && f[i] != ']'; ++i) {
    const char c = f[i];
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return -1;
    }
  }
  static const double kScale[] = {1, 10, 100, 1000, 10000};
  return v / kScale[decimals < 0 ? 0 : decimals > 4 ? 4 : decimals];
}

void RunPlain(benchmark::State& state, const std::vector<std::string>& frames,
              double (*parse)(const std::string&, bool&)) {
  size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  for (auto _ : kbbench::Loop(state)) {
    for (const auto& f : frames) {
      bool stable = false;
      benchmark::DoNotOptimize(parse(f, stable));
      benchmark::DoNotOptimize(stable);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_FixedFramesPlainParser(benchmark::State& state) {
  static const auto frames = FixedFrames();
  RunPlain(state, frames, PlainFixed);
}
BENCHMARK(BM_FixedFramesPlainParser)->Unit(benchmark::kMillisecond);

void BM_BracketedFramesPlainParser(benchmark::State& state) {
  static const auto frames = BracketedFrames();
  RunPlain(state, frames, PlainBracketed);
}
BENCHMARK(BM_BracketedFramesPlainParser)->Unit(benchmark::kMillisecond);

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
  while (stream.size() < kBytes)
    stream +=
        "\x02"
        "ST,GS,+0012.50kg   001  ";
  TBalanca b;
  b.CaracterInicioString = 2;
  for (auto _ : kbbench::Loop(state)) {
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
  const char* kinds[] = {"#E2003412AB01#E2003412AB02#\r\n", "\nE200341200FF\n",
                         "E2003412 sem delimitador\r\n"};
  for (size_t i = 0; bytes < kBytes; ++i) {
    messages.emplace_back(std::string(kinds[i % 3]));
    bytes += messages.back().Bytes().size();
  }
  TReaderRFID reader;
  reader.delimitador = "#";
  reader.tamanho_tag = 40;
  const db::Variant last("0");
  for (auto _ : kbbench::Loop(state)) {
    for (const auto& m : messages) benchmark::DoNotOptimize(ProcessarLeituraRFID(m, last, reader));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RfidMessageCutter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The frame parser at 1/4 of the plain parser's speed or better: at most 4 times its time.
  return kbbench::RunWithRatios(
      argc, argv,
      {{"fixed-position frames", "BM_FixedFrames", "BM_FixedFramesPlainParser", 4.0},
       {"bracketed frames", "BM_BracketedFrames", "BM_BracketedFramesPlainParser", 4.0}});
}
