#include "reception/U_ArquivoRetornoArmazenagem.h"

#include <QFileDialog>
#include <QString>
#include <algorithm>
#include <istream>
#include <sstream>

#include "forms/core/SysUtils.h"

namespace {

// The byte length of the UTF-8 character at s[i] (a byte that is not valid UTF-8 counts as one
// character of one byte).
size_t TamanhoCaractere(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// One line: false when its length in characters is not `tamanhoLinha`; else `campo` is the
// trimmed field of `tamanho` characters from character `posicao` (1-based).
bool CortaLinha(const std::string& linha, int tamanhoLinha, int posicao, int tamanho, std::string& campo) {
  campo.clear();
  const int64_t inicio = static_cast<int64_t>(posicao) - 1;
  const int64_t fim = inicio + tamanho;
  int64_t caracteres = 0;
  for (size_t i = 0; i < linha.size(); ++caracteres) {
    const size_t n = TamanhoCaractere(linha, i);
    if (caracteres >= inicio && caracteres < fim) campo.append(linha, i, n);
    i += n;
  }
  if (caracteres != tamanhoLinha) return false;
  campo = forms::Trim(campo);
  return true;
}

}  // namespace

TArquivoRetornoArmazenagem LeArquivoRetornoArmazenagem(std::istream& arquivo, int tamanhoLinha, int posicao,
                                                       int tamanho, int64_t limite) {
  TArquivoRetornoArmazenagem r;
  // A line of more than four bytes per character is too long whatever it holds: it is not kept.
  const size_t maiorLinha = tamanhoLinha > 0 ? static_cast<size_t>(tamanhoLinha) * 4 : 0;
  std::string linha, campo;
  bool pendente = false, longa = false, crAntes = false;
  int64_t lidos = 0;
  auto fechaLinha = [&] {
    ++r.linhas;
    if (!r.linhaCurta) {
      if (longa || !CortaLinha(linha, tamanhoLinha, posicao, tamanho, campo)) {
        r.linhaCurta = r.linhas;
        r.caixas.clear();  // nothing of a refused file is read
      } else if (!campo.empty()) {
        r.caixas.push_back({r.linhas, campo});
      }
    }
    linha.clear();
    pendente = longa = false;
  };
  char bloco[64 * 1024];
  while (arquivo) {
    arquivo.read(bloco, sizeof bloco);
    const std::streamsize n = arquivo.gcount();
    if (n <= 0) break;
    lidos += n;
    if (lidos > limite) {
      TArquivoRetornoArmazenagem acima;
      acima.acimaDoLimite = true;
      return acima;
    }
    for (std::streamsize i = 0; i < n; ++i) {
      const char c = bloco[i];
      if (c == '\n' && crAntes) {  // the LF of a CR LF
        crAntes = false;
        continue;
      }
      crAntes = c == '\r';
      if (c == '\r' || c == '\n') {
        fechaLinha();
        continue;
      }
      pendente = true;
      if (r.linhaCurta || longa) continue;  // only lines are counted from here
      if (linha.size() >= maiorLinha) {
        longa = true;
        linha.clear();
      } else {
        linha += c;
      }
    }
  }
  if (pendente) fechaLinha();
  return r;
}

TArquivoRetornoArmazenagem LeArquivoRetornoArmazenagem(const std::string& texto, int tamanhoLinha,
                                                       int posicao, int tamanho) {
  std::istringstream arquivo(texto);
  return LeArquivoRetornoArmazenagem(
      arquivo, tamanhoLinha, posicao, tamanho,
      std::max<int64_t>(kLimiteArquivoRetornoArmazenagem, static_cast<int64_t>(texto.size())));
}

std::function<std::optional<std::string>(const TOpenDialog&)>& TOpenDialog::Hook() {
  static std::function<std::optional<std::string>(const TOpenDialog&)> hook;
  return hook;
}

bool TOpenDialog::Execute() {
  std::optional<std::string> escolhido;
  if (Hook()) {
    escolhido = Hook()(*this);
  } else {
    // "Arquivos Texto (*.txt)|*.txt|Todos (*.*)|*.*" as Qt's filter list.
    QStringList filtros;
    const QStringList partes = QString::fromStdString(Filter).split('|');
    for (int i = 0; i + 1 < partes.size(); i += 2) filtros << partes[i];
    const QString f = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(Title),
                                                   QString::fromStdString(FileName), filtros.join(";;"));
    if (!f.isEmpty()) escolhido = f.toStdString();
  }
  if (!escolhido) return false;
  FileName = *escolhido;
  return true;
}
