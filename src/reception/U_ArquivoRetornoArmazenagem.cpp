#include "reception/U_ArquivoRetornoArmazenagem.h"

#include <QFileDialog>
#include <QString>

#include "forms/core/SysUtils.h"

namespace {

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::string atual;
  bool pendente = false;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      linhas.push_back(atual);
      atual.clear();
      pendente = false;
      continue;
    }
    atual += c;
    pendente = true;
  }
  if (pendente) linhas.push_back(atual);
  return linhas;
}

// The characters of a UTF-8 text (a byte that is not valid UTF-8 counts as one character).
std::vector<std::string> Caracteres(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

TArquivoRetornoArmazenagem LeArquivoRetornoArmazenagem(const std::string& texto, int tamanhoLinha, int posicao,
                                                       int tamanho) {
  TArquivoRetornoArmazenagem r;
  const std::vector<std::string> linhas = Linhas(texto);
  r.linhas = static_cast<int>(linhas.size());
  std::vector<std::vector<std::string>> cortadas;
  cortadas.reserve(linhas.size());
  for (size_t i = 0; i < linhas.size(); ++i) {
    cortadas.push_back(Caracteres(linhas[i]));
    if (static_cast<int64_t>(cortadas.back().size()) != tamanhoLinha) {
      r.linhaCurta = static_cast<int>(i) + 1;
      return r;
    }
  }
  for (size_t i = 0; i < cortadas.size(); ++i) {
    const auto& cs = cortadas[i];
    std::string campo;
    const int64_t inicio = static_cast<int64_t>(posicao) - 1;
    for (int64_t k = inicio < 0 ? 0 : inicio; k < inicio + tamanho && k < static_cast<int64_t>(cs.size()); ++k)
      campo += cs[static_cast<size_t>(k)];
    campo = forms::Trim(campo);
    if (!campo.empty()) r.caixas.push_back({static_cast<int>(i) + 1, campo});
  }
  return r;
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
