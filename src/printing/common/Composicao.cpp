#include "printing/common/Composicao.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <map>

#include "hostwindows/TF_CertificadoInspecao.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

namespace cert {

namespace {

struct Pendente {
  int linha;
  int coluna;
  std::string texto;
  uint16_t flags;
  bool ajustado;  // placed by its routine within its box already: never cut
};

struct Pagina {
  int usos = 0;
  std::vector<Pendente> textos;
};

// The pages being composed, one a job (the routines run on the GUI thread only).
std::map<mp::TRDprint*, Pagina>& Paginas() {
  static std::map<mp::TRDprint*, Pagina> paginas;
  return paginas;
}

bool Branco(char32_t c) {
  return c == U' ';
}

bool Digito(char32_t c) {
  return c >= U'0' && c <= U'9';
}

std::u32string AparaDireita(std::u32string t) {
  while (!t.empty() && Branco(t.back())) t.pop_back();
  return t;
}

// Where a text's characters stand on its line, one column a character, counted from 0: from its
// first to past its last character that is not blank.
struct Extensao {
  bool visivel = false;
  int primeiro = 0;  // index of the first character that is not blank
  int ultimo = 0;    // index of the last one
  int inicio = 0;
  int fim = 0;
};

Extensao Mede(const Pendente& t) {
  Extensao x;
  const std::u32string u = mp::PrintableText(t.texto);
  for (int i = 0; i < static_cast<int>(u.size()); ++i) {
    if (Branco(u[static_cast<size_t>(i)])) continue;
    if (!x.visivel) x.primeiro = i;
    x.visivel = true;
    x.ultimo = i;
  }
  x.inicio = (t.coluna - 1) + x.primeiro;
  x.fim = (t.coluna - 1) + x.ultimo + 1;
  return x;
}

bool Aceita(const mp::TRDprint& job, const Pendente& t) {
  return t.linha >= 1 && t.linha <= 999 && t.coluna >= 1 && t.coluna <= 999 &&
         t.coluna <= job.TamanhoQteColunas;
}

bool Marcador(const std::string& texto) {
  const std::u32string u = mp::PrintableText(texto);
  const std::u32string continua = U"CONTINUA...";
  const std::u32string finalizado = U"FINALIZADO";
  size_t i = 0;
  while (i < u.size() && Branco(u[i])) ++i;
  return u.compare(i, continua.size(), continua) == 0 || u.compare(i, finalizado.size(), finalizado) == 0;
}

// The words of a text that fit in n characters; a first word longer than n is left out when it
// holds a digit or `partir` is false, else cut.
std::u32string CortaPalavras(const std::u32string& texto, int n, bool partir = true) {
  const std::u32string t = AparaDireita(texto);
  if (static_cast<int>(t.size()) <= n) return t;
  if (n <= 0) return {};
  const size_t largura = static_cast<size_t>(n);
  size_t inicio = 0;
  while (inicio < t.size() && Branco(t[inicio])) ++inicio;
  std::u32string r;
  if (Branco(t[largura])) {
    r = t.substr(0, largura);
  } else {
    size_t branco = std::u32string::npos;
    for (size_t i = largura; i > inicio; --i)
      if (Branco(t[i - 1])) {
        branco = i - 1;
        break;
      }
    if (branco != std::u32string::npos) {
      r = t.substr(0, branco);
    } else {
      // One word longer than the box: a number is never printed in part.
      const std::u32string palavra = t.substr(inicio, largura - std::min(inicio, largura));
      if (!partir || std::any_of(palavra.begin(), palavra.end(), Digito)) return {};
      r = t.substr(0, largura);
    }
  }
  // No separator is left hanging at the end of what is kept.
  while (!r.empty() && (Branco(r.back()) || std::u32string(U"-/,;:").find(r.back()) != std::u32string::npos))
    r.pop_back();
  return r;
}

// Where the inspection number a text ends in begins, with the separator before it: " - S.I.F 2817",
// " / S.I.F 2817", " - S.I.F.: 2817", " S.I.F. 2817"; npos when the text ends otherwise.
size_t InicioSIFFinal(const std::u32string& t) {
  size_t i = t.size();
  if (i == 0 || !Digito(t[i - 1])) return std::u32string::npos;
  while (i > 0 && Digito(t[i - 1])) --i;
  while (i > 0 && Branco(t[i - 1])) --i;
  if (i > 0 && t[i - 1] == U':') --i;
  if (i > 0 && t[i - 1] == U'.') --i;
  const std::u32string sif = U"S.I.F";
  if (i < sif.size() || t.compare(i - sif.size(), sif.size(), sif) != 0) return std::u32string::npos;
  i -= sif.size();
  size_t j = i;
  while (j > 0 && Branco(t[j - 1])) --j;
  if (j > 0 && (t[j - 1] == U'-' || t[j - 1] == U'/')) {
    --j;
    while (j > 0 && Branco(t[j - 1])) --j;
  }
  return j;
}

std::string Utf8(const std::u32string& t) {
  return QString::fromStdU32String(t).toStdString();
}

// Keeps each text of one line within its box (the markers first, then the cuts).
void AjustaLinha(const mp::TRDprint& job, std::vector<Pendente*>& linha) {
  std::vector<Extensao> x;
  x.reserve(linha.size());
  for (Pendente* t : linha) x.push_back(Mede(*t));
  for (size_t m = 0; m < linha.size(); ++m) {
    if (!x[m].visivel || !Marcador(linha[m]->texto)) continue;
    int alcance = -1;
    for (size_t t = 0; t < linha.size(); ++t)
      if (t != m && x[t].visivel && !Marcador(linha[t]->texto) && linha[t]->coluna < linha[m]->coluna &&
          x[t].fim + 1 >= x[m].inicio)
        alcance = std::max(alcance, x[t].fim);
    if (alcance < 0) continue;
    // One blank after the text it would cover, the whole marker within the job's columns.
    const int desejada = alcance + 2 - x[m].primeiro;
    const int limite = job.TamanhoQteColunas - x[m].ultimo;
    linha[m]->coluna = std::max(linha[m]->coluna, std::min(desejada, limite));
    x[m] = Mede(*linha[m]);
  }
  for (size_t t = 0; t < linha.size(); ++t) {
    if (!x[t].visivel || linha[t]->ajustado || Marcador(linha[t]->texto)) continue;
    int proxima = 0;
    for (size_t u = 0; u < linha.size(); ++u)
      if (u != t && x[u].visivel && linha[u]->coluna > linha[t]->coluna &&
          (proxima == 0 || linha[u]->coluna < proxima))
        proxima = linha[u]->coluna;
    if (proxima == 0 || x[t].fim < proxima) continue;
    linha[t]->texto = CortaTexto(linha[t]->texto, proxima - linha[t]->coluna - 1);
  }
}

// The texts of a composed page to the job, each within its box.
void Coloca(mp::TRDprint& job, std::vector<Pendente> textos) {
  std::map<int, std::vector<Pendente*>> linhas;
  for (Pendente& t : textos)
    if (Aceita(job, t)) linhas[t.linha].push_back(&t);
  for (auto& [numero, linha] : linhas) AjustaLinha(job, linha);
  for (const Pendente& t : textos) job.EscreveTextoFormatado(t.linha, t.coluna, t.texto, t.flags, mp::clNone);
}

void Descarrega(mp::TRDprint& job) {
  auto it = Paginas().find(&job);
  if (it == Paginas().end()) return;
  std::vector<Pendente> textos = std::move(it->second.textos);
  it->second.textos.clear();
  Coloca(job, std::move(textos));
}

void Inicia(std::vector<mp::TRDprint*>& jobs) {
  for (mp::TRDprint* job : jobs) ++Paginas()[job].usos;
}

}  // namespace

Composicao::Composicao(TF_CertificadoInspecao** janela)
    : jobs_{&(*janela)->RDprint1, &(*janela)->RDprint2}, excecoes_(std::uncaught_exceptions()) {
  Inicia(jobs_);
}

Composicao::Composicao(TF_CertificadoInspecaoAvulsa** janela)
    : jobs_{&(*janela)->RDprint1}, excecoes_(std::uncaught_exceptions()) {
  Inicia(jobs_);
}

Composicao::~Composicao() noexcept(false) {
  std::vector<std::pair<mp::TRDprint*, std::vector<Pendente>>> ultimas;
  for (mp::TRDprint* job : jobs_) {
    auto it = Paginas().find(job);
    if (it == Paginas().end() || --it->second.usos > 0) continue;
    ultimas.emplace_back(job, std::move(it->second.textos));
    Paginas().erase(it);
  }
  // A failure the job raises for a text (its error event) ends the routine as it would have at
  // the text; while the routine already ends by an exception, that one goes on.
  std::exception_ptr falha;
  for (auto& [job, textos] : ultimas) {
    try {
      Coloca(*job, std::move(textos));
    } catch (...) {
      if (!falha) falha = std::current_exception();
    }
  }
  if (falha && std::uncaught_exceptions() <= excecoes_) std::rethrow_exception(falha);
}

namespace {

void Guarda(mp::TRDprint& job, Pendente texto) {
  auto it = Paginas().find(&job);
  if (it == Paginas().end()) {
    job.EscreveTextoFormatado(texto.linha, texto.coluna, texto.texto, texto.flags, mp::clNone);
    return;
  }
  it->second.textos.push_back(std::move(texto));
}

}  // namespace

void Escreve(mp::TRDprint& job, int linha, int coluna, const std::string& texto, uint16_t flags) {
  Guarda(job, {linha, coluna, texto, flags, false});
}

void EscreveAjustado(mp::TRDprint& job, int linha, int coluna, const std::string& texto, uint16_t flags) {
  Guarda(job, {linha, coluna, texto, flags, true});
}

int SaltaPagina(mp::TRDprint& job) {
  Descarrega(job);
  return job.SaltaPagina();
}

std::string CortaTexto(const std::string& texto, int largura) {
  const std::u32string t = AparaDireita(mp::PrintableText(texto));
  if (static_cast<int>(t.size()) <= largura) return texto;
  if (largura <= 0) return {};
  const size_t sif = InicioSIFFinal(t);
  if (sif == std::u32string::npos) return Utf8(CortaPalavras(t, largura));
  const std::u32string cabeca = t.substr(0, sif);
  std::u32string cauda = t.substr(sif);
  const int resto = largura - static_cast<int>(cauda.size());
  if (resto >= 0) {
    const std::u32string inicio = CortaPalavras(cabeca, resto, false);
    if (!inicio.empty()) return Utf8(inicio + cauda);
  }
  // Only the number fits: without its separator; when not even that, the words before it.
  while (!cauda.empty() && (Branco(cauda.front()) || cauda.front() == U'-' || cauda.front() == U'/'))
    cauda.erase(cauda.begin());
  if (static_cast<int>(cauda.size()) <= largura) return Utf8(cauda);
  return Utf8(CortaPalavras(cabeca, largura));
}

}  // namespace cert
