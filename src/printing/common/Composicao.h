#pragma once
// The page a printing routine composes on a job of the certificate window: the texts it places
// wait there until the page is complete (before a new page, and when the routine ends), and then
// go to the job in the order they came, each kept within its box.
//
// A text that would run into the next text of its line (reach its column: a product description
// of 120 characters into the weight, a town into the company's name) is cut to end one blank
// before it, at the last word that ends there: a word that holds a digit (a number, a plate, a
// weight such as "20KG") is never printed in part, and a text that ends in an inspection number
// ("... - S.I.F 2817") keeps that number whole, the words before it being cut instead. The
// markers the forms put beside the item area ("CONTINUA...", "FINALIZADO") stand one blank after
// the text they would cover or touch, as far as the job's columns allow. A character takes one
// column, as in the job's text grid and raw output. Every text that ends before the next one's
// column stands as the layout places it.
//
// Without a composition (a routine's part called on its own) a text goes to the job at once.
#include <cstdint>
#include <string>
#include <vector>

#include "matrixprint/TRDprint.h"

class TF_CertificadoInspecao;
class TF_CertificadoInspecaoAvulsa;

namespace cert {

// Composes every page the routine places on the window's jobs while it lives; compositions of
// the same job nest, and the outermost one hands the last page's texts over when it ends (also
// when the routine ends by an exception: what was placed stays in the host's job). A failure the
// job raises for a text (an error event that throws) reaches the caller at the end of the page.
class Composicao {
 public:
  explicit Composicao(TF_CertificadoInspecao** janela);
  explicit Composicao(TF_CertificadoInspecaoAvulsa** janela);
  ~Composicao() noexcept(false);
  Composicao(const Composicao&) = delete;
  Composicao& operator=(const Composicao&) = delete;

 private:
  std::vector<mp::TRDprint*> jobs_;
  int excecoes_;
};

// EscreveTextoFormatado through the page being composed on the job, colour none.
void Escreve(mp::TRDprint& job, int linha, int coluna, const std::string& texto, uint16_t flags);
// The same for a text its routine has kept within its box already (a SIF line): it is not cut,
// and a text before it on the line keeps within its box as before.
void EscreveAjustado(mp::TRDprint& job, int linha, int coluna, const std::string& texto, uint16_t flags);
// The composed page goes to the job, then SaltaPagina; the new page number.
int SaltaPagina(mp::TRDprint& job);

// The words of a text that fit in `largura` characters (the rules above); the text itself when it
// fits.
std::string CortaTexto(const std::string& texto, int largura);

}  // namespace cert
