#pragma once
// Whole recorded pages against the expected pages kept in expected/. With KB_UPDATE_EXPECTED
// set, a differing expected file is rewritten (for reviewing a deliberate layout change).
#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace certtest
