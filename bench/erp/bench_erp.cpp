// A fresh test database (the schema copied from the process's template), and the batch
// document stamp block on a fixture of 200 batches.
#include <benchmark/benchmark.h>

#include <string>

#include "Ratios.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"

static void BM_TestDatabase(benchmark::State& state) {
  { erp::TestDatabase warm; }
  for (auto _ : kbbench::Loop(state)) {
    erp::TestDatabase db;
    benchmark::DoNotOptimize(&db);
  }
}
BENCHMARK(BM_TestDatabase)->Unit(benchmark::kMillisecond);

static void BM_BatchStampBlock(benchmark::State& state) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  s.Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF) VALUES (1, 'Planta', 2817)");
  s.Execute("INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (100, 1)");
  s.Execute("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 100)");
  for (int i = 1; i <= 20; ++i) {
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (:i, 100, :i)",
        {{"i", i}});
    s.Execute(
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (:i, "
        ":i)",
        {{"i", i}});
    for (int k = 0; k < 10; ++k)
      s.Execute(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) "
          "VALUES (:id, :i, '2817')",
          {{"id", i * 100 + k}, {"i", i}});
  }
  const std::string block =
      "BEGIN\n"
      "FOR REG IN (SELECT LE.ID_LOTE_ENTRADA\n"
      "              FROM VESKA_FIS.EMPRESA E,\n"
      "                   VESKA_VEN.PEDIDO P,\n"
      "                   VESKA_VEN.ITEM_PEDIDO IP,\n"
      "                   VESKA_VEN.ITEM_PEDIDO_LOTE IPL,\n"
      "                   VESKA_PCP.LOTE_ENTRADA LE\n"
      "             WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
      "               AND P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
      "               AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO\n"
      "               AND IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE\n"
      "               AND TO_CHAR(E.SIF) = LE.CODIGO_SIF\n"
      "               AND IP.SEQUENCIAL_PEDIDO IN (select numero from veska.clausula_in where chave = 0))\n"
      " LOOP\n"
      "   UPDATE VESKA_PCP.LOTE_ENTRADA\n"
      "      SET TIPO_DOCUMENTO = :TIPO_DOCUMENTO,\n"
      "          NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO\n"
      "    WHERE ID_LOTE_ENTRADA = REG.ID_LOTE_ENTRADA;\n"
      " END LOOP;\n"
      "END;";
  for (auto _ : kbbench::Loop(state)) s.Execute(block, {{"TIPO_DOCUMENTO", "C"}, {"NUMERO_DOCUMENTO", 1}});
}
BENCHMARK(BM_BatchStampBlock)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return kbbench::RunWithRatios(argc, argv, {});
}
