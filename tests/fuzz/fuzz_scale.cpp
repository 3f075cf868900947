// The scale-frame parser: settings from the first bytes, then a stream of frames, each one
// parsed as the station's scale sends it and assembled from pieces as a TCP scale's would be;
// each frame also goes through the reception window's own fixed-model parser, every model.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_LeituraFixaBalanca.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  fuzz::Input in(data, size);
  TBalanca scale;
  scale.PosicaoCaracterEstabilizacao = static_cast<int16_t>(in.Byte() % 40);
  scale.CaracterPesoEstavel = in.Text(2);
  scale.PosicaoInicioPeso = static_cast<int16_t>(in.Byte() % 40);
  scale.TamanhoPeso = static_cast<int16_t>(in.Byte() % 20);
  scale.CasasDecimaisPeso = static_cast<int16_t>(in.Byte() % 6);
  scale.UtilizaEstabilizacaoBalanca = static_cast<int16_t>(in.Byte() % 2);
  scale.QuantidadeVerificacoesPeso = static_cast<int16_t>(in.Byte() % 8);
  scale.UtilizaProtocoloPrt1 = in.Byte() % 2;
  scale.ProtocoloCapturaPeso = static_cast<int16_t>(in.Byte() % 3);
  scale.CaracterInicioString = in.Byte();
  scale.TamanhoBuffer = static_cast<int16_t>(in.Byte() % 64);
  scale.FormaEnvioPeso = static_cast<int16_t>(in.Byte() % 2);
  scale.PosicaoInicioIndicadorPesagem = static_cast<int16_t>(in.Byte() % 40);
  scale.TamanhoIndicadorPesagem = static_cast<int16_t>(in.Byte() % 10);
  TModeloBalancaFixa modelo;
  modelo.CaracterInicio = scale.CaracterInicioString;
  modelo.CaracterFim =
      scale.CaracterPesoEstavel.empty() ? 0 : static_cast<unsigned char>(scale.CaracterPesoEstavel[0]);
  modelo.NumeroDecimais = scale.CasasDecimaisPeso;
  modelo.PosicoesInicioEstab = scale.PosicaoCaracterEstabilizacao;
  modelo.PosicoesInicioPeso = scale.PosicaoInicioPeso;
  modelo.TamanhoString = scale.TamanhoPeso;
  const std::string stream = in.Rest();
  size_t start = 0;
  while (start < stream.size()) {
    size_t end = stream.find('\n', start);
    if (end == std::string::npos) end = stream.size();
    const std::string piece = stream.substr(start, end - start + 1);
    scale.processarString(piece);
    scale.geraStringLeitura(piece);
    for (const char* m : {"TOLEDO", "LIDER", "DIGITRON"}) {
      modelo.Balanca = m;
      LeituraFixaQuadro(modelo, piece);
    }
    start = end + 1;
  }
  return 0;
}
