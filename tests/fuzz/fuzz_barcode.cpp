// Box barcode layouts: the first bytes give a layout (barcode length, then items of column,
// position and digits) stored in a throwaway ERP database; the rest is a scanned code, loaded
// through its length's layout and sliced for every column, read as an own box code (box number,
// weights, pieces, date) and its layout checked as a composed code's.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "erp/TestDatabase.h"
#include "reception/U_EtiquetaCaixa.h"
#include "reception/U_LayoutCodigoBarras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return -1;
  fuzz::Input in(data, size);
  static const char* const colunas[] = {
      "EAN13",      "PESO_LIQUIDO",   "NUMERO_DECIMAIS", "DATA_PRODUCAO", "NUMERO_CAIXA",
      "QUANTIDADE", "CODIGO_FABRICA", "TARA_TOTAL",      "ean13 ",        ""};
  constexpr int kColunas = sizeof colunas / sizeof *colunas;
  // One database for the process, emptied of layouts before each input.
  static erp::TestDatabase database;
  static db::TDatabase alias("Database1");
  if (!alias.Connected()) {
    alias.SetDatabaseName("Data_Base");
    alias.SetHandle(&database.Session());
  }
  database->Execute("DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS");
  database->Execute("DELETE FROM VESKA_PCP.PARAMETRO_CODIGO_BARRAS");
  const int length = in.Byte();
  database->Execute(
      "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) "
      "VALUES (1, :n)",
      {{"n", length}});
  const int items = in.Byte() % 8;
  for (int i = 0; i < items; ++i) {
    const int coluna = in.Byte() % kColunas;
    const int posicao = static_cast<int8_t>(in.Byte());
    const int digitos = static_cast<int8_t>(in.Byte());
    database->Execute("INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (:id, 1, :c, :p, :d)",
                      {{"id", i + 1}, {"c", colunas[coluna]}, {"p", posicao}, {"d", digitos}});
  }
  const std::string codigo = in.Rest();
  recepcao::TLayoutCodigoBarras layout;
  layout.Carrega(codigo);
  for (const char* c : colunas) layout.Campo(codigo, c);
  for (const recepcao::ItemLayout& item : layout.Itens()) layout.Campo(codigo, item.coluna);
  const std::string fabrica = size % 2 ? "001" : "";
  const recepcao::TEtiquetaCaixa etiqueta(layout, codigo, fabrica);
  etiqueta.TamanhoNumeroCaixa();
  etiqueta.NumeroCaixa();
  etiqueta.Ean();
  const int decimais = etiqueta.Decimais();
  for (const char* c : colunas) etiqueta.Numero(c, decimais, size % 3 == 0);
  etiqueta.DataProducao();
  recepcao::ValidaLayoutEtiquetaPropria(layout, static_cast<int>(codigo.size()), fabrica);
  recepcao::NormalizaCodigoBarras(codigo);
  recepcao::SemFinalA(codigo);
  layout.LocalizaParametros(colunas[static_cast<int>(size) % kColunas], static_cast<double>(codigo.size()));
  return 0;
}
