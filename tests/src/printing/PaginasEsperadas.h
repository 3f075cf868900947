#pragma once
// Whole recorded pages against the expected pages kept in expected/. With KB_UPDATE_EXPECTED
// set, a differing expected file is rewritten (for reviewing a deliberate layout change).
#include <gtest/gtest.h>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "matrixprint/TRDprint.h"
#include "support/TestPaths.h"

namespace certtest {

inline std::string PaginasEsperadas(const std::string& nome) {
  QFile f(QString(KB_TEST_SOURCE_DIR) + "/expected/" + QString::fromStdString(nome));
  if (!f.open(QIODevice::ReadOnly)) return "(missing " + nome + ")";
  return f.readAll().toStdString();
}

inline void ComparaPaginas(const std::string& atual, const std::string& nome) {
  if (atual == PaginasEsperadas(nome)) return;
  if (std::getenv("KB_UPDATE_EXPECTED")) {
    QFile f(QString(KB_TEST_SOURCE_DIR) + "/expected/" + QString::fromStdString(nome));
    if (f.open(QIODevice::WriteOnly)) f.write(atual.c_str());
  }
  ADD_FAILURE() << nome << " differs; actual pages:\n" << atual;
}

// One text of a page as a layout's rules place it: page, line, column, font flags and text.
struct Texto {
  int pagina, linha, coluna, flags;
  std::string texto;
};

// The texts a job placed against a table written from the layout's rules: the same texts at the
// same places, whatever their order.
inline void ComparaTabela(const mp::TRDprint& job, const std::vector<Texto>& esperados) {
  auto linha = [](int pagina, int l, int c, int flags, const std::string& t) {
    return std::to_string(pagina) + ";" + std::to_string(l) + ";" + std::to_string(c) + ";" +
           std::to_string(flags) + ";" + t;
  };
  std::vector<std::string> atual, tabela;
  for (const mp::Page& p : job.Pages())
    for (const mp::TextItem& i : p.items) atual.push_back(linha(p.number, i.line, i.column, i.flags, i.text));
  for (const Texto& t : esperados) tabela.push_back(linha(t.pagina, t.linha, t.coluna, t.flags, t.texto));
  std::sort(atual.begin(), atual.end());
  std::sort(tabela.begin(), tabela.end());
  std::vector<std::string> faltam, sobram;
  std::set_difference(tabela.begin(), tabela.end(), atual.begin(), atual.end(), std::back_inserter(faltam));
  std::set_difference(atual.begin(), atual.end(), tabela.begin(), tabela.end(), std::back_inserter(sobram));
  for (const std::string& f : faltam) ADD_FAILURE() << "not placed: " << f;
  for (const std::string& s : sobram) ADD_FAILURE() << "placed beyond the table: " << s;
}

// A text right-aligned in a width, as the forms' number columns place it (written out by the
// tables, not taken from the routines).
inline std::string Direita(const std::string& texto, size_t largura) {
  return texto.size() >= largura ? texto : std::string(largura - texto.size(), ' ') + texto;
}

// An observation of the tables' pages: a memo line wider than the memo and a line break of its
// own, 152 characters with the CR LF (two slices of 126).
inline const char* const kMemoLongo =
    "MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL\n"
    "PORTAS LACRADAS PELO SIF 2817 NA ORIGEM E CONFERIDAS NO DESTINO";

inline std::string Repete(const std::string& texto, int vezes) {
  std::string r;
  for (int i = 0; i < vezes; ++i) r += texto;
  return r;
}

// Item row i of the tables' documents: "CORTE BOVINO " and 10 + i, a weight of 10 i + 0.5 (",0.000"
// in 15), a quantity of i (",0.00" in the width given) and "CAIXAS", at the four columns given.
inline void LinhaItem(std::vector<Texto>& tabela, int pagina, int linha, int i, const int (&colunas)[4],
                      size_t larguraQuantidade) {
  tabela.push_back({pagina, linha, colunas[0], 64, "CORTE BOVINO " + std::to_string(10 + i)});
  tabela.push_back({pagina, linha, colunas[1], 64, Direita(std::to_string(10 * i) + ",500", 15)});
  tabela.push_back({pagina, linha, colunas[2], 64, Direita(std::to_string(i) + ",00", larguraQuantidade)});
  tabela.push_back({pagina, linha, colunas[3], 64, "CAIXAS"});
}

}  // namespace certtest
