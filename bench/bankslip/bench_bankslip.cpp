// Targets: under 20 µs per code and digitable line; a remittance of 10,000 titles under 0.5 s.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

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

}  // namespace

int main(int argc, char** argv) {
  return kbbench::RunWithRatios(argc, argv,
                                {{"bank-slip code and digitable line", "BM_CodigoELinha", "", 0.020},
                                 {"CNAB 240 remittance of 10,000 titles", "BM_Remessa10000/240", "", 500},
                                 {"CNAB 400 remittance of 10,000 titles", "BM_Remessa10000/400", "", 500}});
}
