// The storage-return file reader: a line length, the barcode field's start and width, and the
// file's text. Whatever the input, the result stays within the file: a refused line is one of
// its lines, and every barcode comes from a line in order, trimmed and not empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "reception/U_ArquivoRetornoArmazenagem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;
  fuzz::Input in(data, size);
  const int tamanhoLinha = static_cast<int>(in.Byte()) - 8;
  const int posicao = static_cast<int>(static_cast<int8_t>(in.Byte()));
  const int tamanho = static_cast<int>(static_cast<int8_t>(in.Byte())) * 3;
  const TArquivoRetornoArmazenagem r = LeArquivoRetornoArmazenagem(in.Rest(), tamanhoLinha, posicao, tamanho);
  if (r.linhas < 0) std::abort();
  if (r.linhaCurta && (*r.linhaCurta < 1 || *r.linhaCurta > r.linhas || !r.caixas.empty())) std::abort();
  int anterior = 0;
  for (const TCaixaRetornoArmazenagem& c : r.caixas) {
    if (c.linha <= anterior || c.linha > r.linhas || c.codigo.empty()) std::abort();
    if (c.codigo.front() == ' ' || c.codigo.back() == ' ') std::abort();
    anterior = c.linha;
  }
  return 0;
}
