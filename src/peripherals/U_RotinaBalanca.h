#pragma once
// The scale-frame parser: one frame in, a weight and a stability flag out; the previous reading
// is kept so that repeated equal readings can count as stable; for TCP streams, frames are
// assembled from the received pieces. No input or output of its own; nothing raises.
//
// Frame formats: fixed positions (default), bracketed weight (ProtocoloCapturaPeso = 2,
// "[012.50]", "[U012.50]" while unstable) and frames that carry a weighing number
// (FormaEnvioPeso = 1). Positions are 1-based and count characters (UTF-16 code units) of
// the frame with its carriage returns and line feeds removed. Numbers read with the process's
// decimal separator, blanks around allowed.
//
// A frame whose weight field does not read as a weight (letters, a minus sign in the fixed
// positions, "[]", "[-]") is no reading: weight and stability stay as they were, StringProcessada
// is False and the repetition counts start again with the next readable frame.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/Variant.h"
#include "forms/core/SysUtils.h"

class TBalanca {
 public:
  TBalanca() = default;

  int16_t PosicaoCaracterEstabilizacao = 0;
  std::string CaracterPesoEstavel;
  int16_t PosicaoInicioPeso = 0;
  int16_t TamanhoPeso = 0;
  int16_t CasasDecimaisPeso = 0;
  int16_t UtilizaEstabilizacaoBalanca = 0;
  int16_t QuantidadeVerificacoesPeso = 0;
  bool StringProcessada = false;
  bool UtilizaProtocoloPrt1 = false;
  int16_t ProtocoloCapturaPeso = 0;
  int32_t CaracterInicioString = 0;
  forms::TDateTime UltimaLeituraBalanca = 0;
  int16_t TamanhoBuffer = 0;
  int16_t FormaEnvioPeso = 0;
  int16_t PosicaoInicioIndicadorPesagem = 0;
  int16_t TamanhoIndicadorPesagem = 0;

  double Peso() const { return FPeso; }
  bool PesoEstavel() const { return FPesoEstavel; }

  void processarString(const db::Variant& stringBalanca);
  void processarString(const std::string& stringBalanca);
  // A stream's text read (a network scale's): appended to what came before, it returns the next
  // whole frame after the start character, or nothing until one is whole. A read may hold several
  // frames: the caller asks again with no text until nothing comes.
  std::string geraStringLeitura(const std::string& str);

 private:
  using Text = std::u16string;
  // The parse of one frame, on its bytes when they are all ASCII (each byte one character) and
  // on its UTF-16 units otherwise; `sep` is the process's decimal separator.
  template <class C>
  void Processar(std::basic_string_view<C> s, char sep);
  template <class C>
  bool ExtrairPeso(std::basic_string_view<C> frame, size_t breakAt, char sep, double& peso);
  template <class C>
  double ExtrairSequenciaPesagem(std::basic_string_view<C> frame, char sep);
  template <class C>
  bool ExtrairPesoProtocolo2(std::basic_string_view<C> reading, char sep, double& peso);
  template <class C>
  std::basic_string<C>& Scratch();
  double FatorDecimais() const;
  void Restaura();
  void Recusa();  // an unreadable frame: nothing changes but the repetition counts start again

  double FPeso = 0;
  bool FPesoEstavel = false;
  double FPesoAnterior = 0;
  double FPesoAnteriorChecagem = 0;
  bool FPesoEstavelAnterior = false;
  Text FStringSerial;
  int QuantidadeVezesPesoVerificado = 0;
  int QuantidadeChecagemPeso = 0;
  double vSeqPesagemAnterior = 0;
  bool Reinicia = false;    // the last frame was unreadable: the next one is no repetition
  Text frame_;              // the frame being parsed, when decoded (kept to reuse its storage)
  Text clean_;              // scratch for a frame's UTF-16 units
  std::string cleanBytes_;  // scratch for an ASCII frame's bytes
  Text estavel_;
  std::string estavelFonte_;  // CaracterPesoEstavel as estavel_ was decoded from
};
