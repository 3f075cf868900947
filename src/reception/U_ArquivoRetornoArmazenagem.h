#pragma once
// The file an export warehouse returns with the boxes it sends back: fixed-width lines, one box
// per line, the box barcode in one field of the layout. The checks run before any box is read;
// the barcodes come out in line order (a line whose barcode field is blank is skipped).
//
//   auto r = LeArquivoRetornoArmazenagem(texto, 40, 5, 17);
//   if (r.linhaCurta) ... refuse: line *r.linhaCurta (from 1) is not 40 characters long
//   for (auto& c : r.caixas) ... c.linha, c.codigo
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct TCaixaRetornoArmazenagem {
  int linha = 0;       // from 1
  std::string codigo;  // trimmed
};

struct TArquivoRetornoArmazenagem {
  int linhas = 0;                 // lines of the file
  std::optional<int> linhaCurta;  // first line whose length is not the layout's line length
  std::vector<TCaixaRetornoArmazenagem> caixas;
  bool acimaDoLimite = false;  // the file is longer than the limit: nothing was taken from it
};

// The largest return file the import reads (bytes): far above a truck's boxes, and small enough
// that the window's thread reads it at once.
constexpr int64_t kLimiteArquivoRetornoArmazenagem = 16 * 1024 * 1024;

// Reads the file as a stream, one line at a time (LF, CR LF or CR; a final line break ends the
// last line), and cuts the barcode field (1-based start, width) out of each. Lengths count
// characters (UTF-8). Only the barcodes are kept; a stream longer than `limite` bytes is refused
// whole (acimaDoLimite) once the limit is passed.
TArquivoRetornoArmazenagem LeArquivoRetornoArmazenagem(std::istream& arquivo, int tamanhoLinha, int posicao,
                                                       int tamanho,
                                                       int64_t limite = kLimiteArquivoRetornoArmazenagem);
// The same over a text in memory.
TArquivoRetornoArmazenagem LeArquivoRetornoArmazenagem(const std::string& texto, int tamanhoLinha,
                                                       int posicao, int tamanho);

// The file dialog of the import: Execute asks for a file to open (the test hook answers instead
// when set) and leaves it in FileName; false when cancelled.
struct TOpenDialog {
  std::string Title;
  std::string DefaultExt;
  std::string Filter;
  std::string FileName;
  bool Execute();
  static std::function<std::optional<std::string>(const TOpenDialog&)>& Hook();
};
