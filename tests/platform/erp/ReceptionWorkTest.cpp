// The work of the reception's stand-in routines and triggers does not grow with the expected
// boxes stored for other documents: measured in engine instructions (SQLite's progress
// callback), which do not depend on the machine's speed.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "ErpTestSupport.h"

namespace {

// Engine instructions (in hundreds) run on the session's connection while `fn` runs.
template <typename F>
int64_t Work(db::Session& s, F&& fn) {
  int64_t steps = 0;
  sqlite3_progress_handler(
      s.Handle(), 100,
      [](void* p) {
        ++*static_cast<int64_t*>(p);
        return 0;
      },
      &steps);
  fn();
  sqlite3_progress_handler(s.Handle(), 0, nullptr, nullptr);
  return steps;
}

std::string Box(const char* prefix, int n) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%06d", prefix, n);
  return b;
}

struct Costs {
  int64_t close = 0, insert = 0, remove = 0;
};

// A transfer reception of shipping list 7 with 50 expected boxes, 40 of them received and 5
// extra boxes, beside `older` expected boxes of other shipping lists and invoices.
Costs Measure(int older) {
  erp::TestDatabase t;
  db::Session& s = t.Session();
  s.Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz')");
  s.Execute(
      "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO, "
      "NUMERO_ROMANEIO) VALUES (1, 1, 'R', 7)");
  s.StartTransaction();
  auto expected = s.Prepare(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "NUMERO_NOTA_SAIDA, SERIE, CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA) VALUES (:id, :romaneio, :nota, '1', "
      "1, :caixa)");
  int id = 0;
  for (int k = 1; k <= 50; ++k)
    expected->Execute({{"id", ++id}, {"romaneio", 7}, {"nota", db::Variant()}, {"caixa", Box("E", k)}});
  for (int k = 1; k <= older; ++k)
    expected->Execute({{"id", ++id},
                       {"romaneio", k % 2 ? db::Variant(int64_t{1000 + k / 40}) : db::Variant()},
                       {"nota", k % 2 ? db::Variant() : db::Variant(int64_t{5000 + k / 40})},
                       {"caixa", Box("O", k)}});
  auto item = s.Prepare(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "NUMERO_CAIXA, "
      "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (:id, 1, :caixa, 10, 12.5, 1)");
  for (int k = 1; k <= 40; ++k) item->Execute({{"id", k}, {"caixa", Box("E", k)}});
  for (int k = 1; k <= 5; ++k) item->Execute({{"id", 100 + k}, {"caixa", Box("X", k)}});
  s.Commit();

  Costs c;
  c.close = Work(s, [&] {
    s.Execute("BEGIN VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.GERA_HISTORICO_RECEPCAO(1); END;");
  });
  // The history found the 10 missing and the 5 extra boxes.
  EXPECT_EQ(erp::test::One(
                s,
                "SELECT COUNT(*) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 "
                "AND ID_CONSISTENCIA_ITEM_RECEPCAO IS NOT NULL")
                .AsInteger(),
            10);
  EXPECT_EQ(erp::test::One(
                s,
                "SELECT COUNT(*) FROM VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 "
                "AND ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL")
                .AsInteger(),
            5);
  c.insert = Work(s, [&] { item->Execute({{"id", 41}, {"caixa", Box("E", 41)}}); });
  // The trigger marked the expected box as received.
  EXPECT_EQ(erp::test::One(s,
                           "SELECT ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO "
                           "WHERE NUMERO_CAIXA = :c",
                           {{"c", Box("E", 41)}})
                .AsInteger(),
            41);
  c.remove = Work(s, [&] {
    s.Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 41");
  });
  EXPECT_TRUE(erp::test::One(s,
                             "SELECT ID_ITEM_RECEPCAO_PRODUTO FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO "
                             "WHERE NUMERO_CAIXA = :c",
                             {{"c", Box("E", 41)}})
                  .IsNull());
  return c;
}

TEST(ReceptionWork, CloseHistoryAndItemTriggersDoNotScanOlderExpectedBoxes) {
  const Costs few = Measure(100);
  const Costs many = Measure(20000);
  // A search by index grows with the logarithm of the table; a scan would grow 200 times.
  EXPECT_LT(many.close, few.close * 2) << few.close << " against " << many.close;
  EXPECT_LT(many.insert, few.insert * 2 + 5) << few.insert << " against " << many.insert;
  EXPECT_LT(many.remove, few.remove * 2 + 5) << few.remove << " against " << many.remove;
}

}  // namespace
