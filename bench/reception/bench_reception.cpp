// One received box: the detail window's item insert (GravaItemRecepcao) from its call to the
// committed rows and the started label batch (the label goes to /dev/null and is waited for outside
// the timing), against the statements it runs, translated beforehand and run with SQLite's own
// calls on the same connection: the item number, the duplicate check, the insert, the box record
// read for the label, the commit and the reopened item grid. Targets: at most 3 times the raw statements
// (compared in instructions, with the processor time beside them: the commit's disk sync on both
// sides would pull a wall-time ratio towards 1), under 5 ms a box in wall time.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "Ratios.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Form.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"

namespace {

// A plant with one open purchase reception in scale mode, a station whose label printer is
// /dev/null and a printer-command box layout.
struct Recepcao {
  QTemporaryDir pasta;
  std::unique_ptr<erp::TestDatabase> erp;
  std::filesystem::path antes = std::filesystem::current_path();
  Recepcao() {
    const std::string dir = pasta.path().toStdString();
    // The window keeps its station settings in the working folder: the temporary one.
    std::filesystem::current_path(dir);
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("ClientName", "ESTACAO01", 1);
    std::ofstream(dir + "/printers.ini") << "[Settings]\nCupsServer=" << dir << "/no-cups.sock\n"
                                         << "[Ports]\nCOM1=device:/dev/null\n";
    printers::SetConfigPath(dir + "/printers.ini");
    SetPausaEtiqueta(std::chrono::milliseconds(0));
    erp = std::make_unique<erp::TestDatabase>("OPERADOR", dir + "/erp.db");
    static const char* const script[] = {
        "BEGIN VESKA.PKG_VESKA.SET_EMPRESA(1); END;",
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz')",
        "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, ATIVA) VALUES (500, 50, "
        "'F', 1)",
        "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, ID_LAYOUT_TESTEIRA_RECEPCAO) VALUES (1, 50)",
        "UPDATE VESKA.CONFIG_VESKA SET VERSAO_CONTROLE_ESTOQUE = 1, CODIGO_PAIS_EMPRESA = 1058",
        "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME) VALUES (1, 'OPERADOR')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (10, '1010', "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO) "
        "VALUES (30, 3, 'Estoque')",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, "
        "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'ESTACAO01', 1, 'COM1', '1')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES (1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FD<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, SERIE, "
        "DATA_RECEPCAO, "
        "TIPO_RECEPCAO, FORMA_ENTRADA, TIPO_DOCUMENTO, CODIGO_ALMOXARIFADO, ID_DESTINO_RECEPCAO_PRODUTO, "
        "ORIGEM) "
        "VALUES (1, 1, 500, '1', TRUNC(SYSDATE), 'C', 'B', 'N', 7, 30, 'M')",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    kb::LibraryLoad(dir);
    kb::DBSync(&erp->Session());
  }
  ~Recepcao() {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    kb::LibraryExit();
    printers::SetConfigPath("");
    std::filesystem::current_path(antes);
  }
  // Opens the reception in the detail window and runs `fn` while the window is up.
  void NaJanela(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    TF_Recepcao_Produto lista;
    lista.FormShow();
    lista.SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    lista.MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1}));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      d.cbImprimeEtq->setChecked(true);
      d.DefineLayoutEtiqueta(10);
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista.B_AlteraClick();
  }
};

std::string Caixa(int64_t n) {
  return forms::FormatFloat("00000000", static_cast<double>(n));
}

// One box per iteration through the window's item insert; the label batch is waited for outside
// the timing.
void InsereCaixas(benchmark::State& state, Recepcao& r) {
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    int64_t n = 0;
    for (auto _ : kbbench::Loop(state)) {
      d.GravaItemRecepcao(1, 8, Caixa(++n), 12.5, 10, 1, 0.5, 0.2, 0.3, forms::EncodeDate(2026, 12, 1),
                          db::Variant(int64_t{30}), db::Variant(int64_t{0}), true, false);
      if (!d.retornoFuncaoLDE) state.SkipWithError("box not written");
      kbbench::Pause(state);
      AguardarLotesEtiqueta(std::chrono::seconds(30));
      kbbench::Resume(state);
    }
  });
}

void BM_InsertOneBox(benchmark::State& state) {
  Recepcao r;
  InsereCaixas(state, r);
}
BENCHMARK(BM_InsertOneBox)->Unit(benchmark::kMillisecond)->UseRealTime();

// A statement of the window translated once and run with SQLite's own calls on the session's
// connection (the dialect's functions are registered there; the schema's triggers run as well).
class Raw {
 public:
  Raw(db::Session& s, const std::string& oracle) : h_(s.Handle()) {
    const std::string sql = s.GetDialect()->Translate(oracle)->sql;
    if (sqlite3_prepare_v2(h_, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(h_));
  }
  ~Raw() { sqlite3_finalize(st_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  // Binds by name (missing names stay NULL), as the engine does.
  Raw& Bind(const db::ParamValues& values) {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    for (int i = 1; i <= sqlite3_bind_parameter_count(st_); ++i) {
      const char* name = sqlite3_bind_parameter_name(st_, i);
      for (const auto& [n, v] : values)
        if (name && db::SameName(n, name + 1)) {
          switch (v.Type()) {
            case db::VarType::Null:
              break;
            case db::VarType::Integer:
              sqlite3_bind_int64(st_, i, v.AsInteger());
              break;
            case db::VarType::Float:
            case db::VarType::DateTime:
              sqlite3_bind_double(st_, i, v.AsFloat());
              break;
            default:
              sqlite3_bind_text(st_, i, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                                SQLITE_TRANSIENT);
              break;
          }
        }
    }
    return *this;
  }
  bool Step() {
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h_));
    return rc == SQLITE_ROW;
  }
  // Reads every column of the current row, as a fetch does.
  int64_t Row() {
    int64_t sum = 0;
    for (int i = 0; i < sqlite3_column_count(st_); ++i) switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
          sum += sqlite3_column_int64(st_, i);
          break;
        case SQLITE_FLOAT:
          sum += static_cast<int64_t>(sqlite3_column_double(st_, i));
          break;
        case SQLITE_TEXT:
          sum += sqlite3_column_bytes(st_, i);
          break;
        default:
          break;
      }
    return sum;
  }
  int64_t Integer(int column) { return sqlite3_column_int64(st_, column); }

 private:
  sqlite3* h_;
  sqlite3_stmt* st_ = nullptr;
};

void Exec(sqlite3* h, const char* sql) {
  if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(h));
}

// The same box by the plainest means: the window's statements, translated beforehand, run with
// SQLite's calls in one transaction (one disk sync, at the commit); the item number is the next
// key of the item table, read inside that transaction.
void BM_InsertOneBoxRawStatements(benchmark::State& state) {
  Recepcao r;
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    db::Session& s = r.erp->Session();
    sqlite3* h = s.Handle();
    Raw sequencia(
        s, "SELECT NVL(MAX(ID_ITEM_RECEPCAO_PRODUTO), 0) + 1000000 FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    Raw duplicada(s,
                  "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id AND "
                  "sequencial_produto = :produto AND numero_caixa = :caixa");
    Raw insere(s, d.GravacaoCaixa.Q_AddItemRecepcao.SQL.Text());
    Raw caixa(s, d.EtiquetaCaixa.Q_CaixaRecepcionada.SQL.Text());
    Raw grade(s, d.Q_Item_Recepcao_Produto.SQL.Text());
    int64_t n = 0;
    for (auto _ : kbbench::Loop(state)) {
      const std::string numero = Caixa(++n);
      Exec(h, "BEGIN IMMEDIATE");
      sequencia.Bind({}).Step();
      const db::Variant item(sequencia.Integer(0));
      duplicada.Bind({{"id", 1}, {"produto", 10}, {"caixa", numero}}).Step();
      if (duplicada.Integer(0) != 0) state.SkipWithError("duplicate");
      insere
          .Bind({{"ID_ITEM_RECEPCAO_PRODUTO", item},
                 {"ID_RECEPCAO_PRODUTO", 1},
                 {"SEQUENCIAL_PRODUTO", 10},
                 {"NUMERO_CAIXA", numero},
                 {"CODIGO_ALMOXARIFADO", 7},
                 {"QUANTIDADE", 1},
                 {"PESO", 12.5},
                 {"FORMA_ENTRADA", std::string("B")},
                 {"USUARIO", std::string("OPERADOR")},
                 {"DATA_PRODUCAO", db::Variant::DateTime(forms::EncodeDate(2026, 12, 1))},
                 {"ID_DESTINO_RECEPCAO_PRODUTO", 30},
                 {"TARA_EMBALAGEM", 0.2},
                 {"TARA_CAIXA", 0.3},
                 {"TARA_TOTAL", 0.5},
                 {"ID_IDIOMA", 0},
                 {"ID_RECEPCAO_ITEM_RASTREADO", 0},
                 {"ID_GANCHEIRA", 0},
                 {"ID_PALLET", 0},
                 {"NOME_TERMINAL", std::string("ESTACAO01")},
                 {"SEQUENCIAL_PRODUTO_ORIGEM", 0}})
          .Step();
      if (!caixa.Bind({{"id_item_recepcao_produto", item}}).Step()) state.SkipWithError("no box record");
      benchmark::DoNotOptimize(caixa.Row());
      caixa.Bind({});
      Exec(h, "COMMIT");
      grade.Bind({{"id_recepcao_produto", 1}});
      while (grade.Step()) benchmark::DoNotOptimize(grade.Row());
      grade.Bind({});
    }
  });
}
BENCHMARK(BM_InsertOneBoxRawStatements)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Growth: the same operations on a reception that already holds N boxes (10 to 10,000), the
// boxes written beforehand by plain inserts. Per-box figures should not grow with N, but for the
// item grid reopened after each box: it groups every box of the reception (the ERP keeps no
// running totals), so a box's insert grows with the reception, held under 50 ms at 10,000 boxes.

void Enche(Recepcao& r, int64_t caixas) {
  db::Session& s = r.erp->Session();
  s.StartTransaction();
  auto insere = s.Prepare(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, "
      "NUMERO_CAIXA, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO, FORMA_ENTRADA, USUARIO, DATA_PRODUCAO, "
      "ID_DESTINO_RECEPCAO_PRODUTO, TARA_EMBALAGEM, TARA_CAIXA, TARA_TOTAL) "
      "VALUES (:id, 1, 10, :caixa, 7, 1, 12.5, 'B', 'OPERADOR', TRUNC(SYSDATE), 30, 0.2, 0.3, 0.5)");
  for (int64_t k = 1; k <= caixas; ++k)
    insere->Execute(
        {{"id", 50000000 + k}, {"caixa", forms::FormatFloat("G0000000", static_cast<double>(k))}});
  s.Commit();
}

// One more box through the item insert (processor time of the window's thread).
void BM_GrowthInsertBox(benchmark::State& state) {
  Recepcao r;
  Enche(r, state.range(0));
  InsereCaixas(state, r);
}

// The detail window's box list of the product, opened.
void BM_GrowthBoxListOpen(benchmark::State& state) {
  Recepcao r;
  Enche(r, state.range(0));
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    for (auto _ : kbbench::Loop(state)) {
      auto lista = std::make_unique<TF_Recepcao_Produto_Detalhe_Item>(nullptr, &d.Lista());
      lista->Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
      if (lista->Q_Item_Recepcao.RecordCount() != state.range(0)) state.SkipWithError("boxes missing");
      kbbench::Pause(state);  // the window's teardown is not part of the opening
      lista.reset();
      kbbench::Resume(state);
    }
  });
}

// "Select all" in the open box list.
void BM_GrowthSelectAll(benchmark::State& state) {
  Recepcao r;
  Enche(r, state.range(0));
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    TF_Recepcao_Produto_Detalhe_Item lista(nullptr, &d.Lista());
    lista.Abre(db::Variant(int64_t{1}), db::Variant(int64_t{10}));
    for (auto _ : kbbench::Loop(state)) {
      lista.b_selecionaClick();
      kbbench::Pause(state);
      if (static_cast<int64_t>(lista.DBGrid1->SelectedCount()) != state.range(0))
        state.SkipWithError("not all selected");
      lista.DBGrid1->ClearSelectedRows();
      kbbench::Resume(state);
    }
  });
}

BENCHMARK(BM_GrowthInsertBox)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthBoxListOpen)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GrowthSelectAll)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The transfer close's history of a 2,000-box reception (1,950 boxes expected and received, 50
// extra, 50 expected and missing) with 500,000 older expected boxes of other shipping lists.
void BM_CloseTransferHistory(benchmark::State& state) {
  QTemporaryDir pasta;
  erp::TestDatabase erp("OPERADOR", (pasta.path() + "/erp.db").toStdString());
  db::Session& s = erp.Session();
  s.Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz')");
  s.Execute(
      "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO, "
      "NUMERO_ROMANEIO) VALUES (1, 1, 'R', 7)");
  s.StartTransaction();
  auto esperada = s.Prepare(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA) VALUES (:id, :romaneio, 1, :caixa)");
  const int64_t antigas = state.range(0);
  // The older boxes in one statement of the engine's own (a row at a time through the session
  // would take most of the program's run): box "A00000001" and on, 2,000 a shipping list.
  s.ExecuteRaw("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
               std::to_string(antigas) +
               ") INSERT INTO \"VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO\" (ID_CONSISTENCIA_ITEM_RECEPCAO, "
               "SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA) "
               "SELECT k, 1000 + k / 2000, 1, 'A' || substr('00000000' || k, -8) FROM n WHERE " +
               std::to_string(antigas) + " > 0");
  for (int64_t k = 1; k <= 2000; ++k)
    esperada->Execute({{"id", antigas + k}, {"romaneio", 7}, {"caixa", Caixa(k)}});
  auto item = s.Prepare(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "NUMERO_CAIXA, "
      "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) VALUES (:id, 1, :caixa, 10, 12.5, 1)");
  for (int64_t k = 1; k <= 2000; ++k) item->Execute({{"id", k}, {"caixa", Caixa(k <= 1950 ? k : 10000 + k)}});
  s.Commit();
  for (auto _ : kbbench::Loop(state)) {
    s.StartTransaction();
    s.Execute("BEGIN VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.GERA_HISTORICO_RECEPCAO(1); END;");
    kbbench::Pause(state);
    s.Rollback();
    kbbench::Resume(state);
  }
}
BENCHMARK(BM_CloseTransferHistory)->Arg(0)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// The ERP's call log: every box insert asks it for the reception's pending notification (by the
// reception's key, inside the unit that holds the write lock) and every list open for the pending
// ones (by situation). The log only grows; with the indexes the plug-in ships for it
// (ddl/oracle/VESKA_MAT.INTEGRACAO_LOG.indexes.sql) neither may grow with it.

// The endpoint configured and N settled calls of 250,000 other receptions, two calls a key, in
// one statement of the engine's own.
void EncheLog(Recepcao& r, int64_t chamadas) {
  db::Session& s = r.erp->Session();
  s.Execute(
      "INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
      "VALUES (1, 'KOLBRITEWEBHOOKS', 'http://127.0.0.1:9/', 'kolbrite')");
  s.Execute(
      "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
      "STORED_PROCEDURE) VALUES (7, 1, 'RecebimentoProdutos', 'v1/recebimentos')");
  s.ExecuteRaw("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
               std::to_string(chamadas) +
               ") INSERT INTO \"VESKA_MAT.INTEGRACAO_LOG\" (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
               "TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, RESOLVE_INTEGRACAO) "
               "SELECT k, 7, '01/06/2026 10:00:00', CASE k % 2 WHEN 0 THEN 'INCLUSÃO' ELSE 'EXCLUSÃO' END, "
               "CAST(1000 + k % 250000 AS TEXT), CASE WHEN k % 1000 = 0 THEN 'Integração Recusada' "
               "ELSE 'Integração Concluida' END, '{\"id_integracao\":' || (1000 + k % 250000) || '}', "
               "CASE WHEN k % 1000 = 0 THEN 1 ELSE 0 END FROM n WHERE " +
               std::to_string(chamadas) + " > 0");
}

// One box through the item insert over a log of N calls (processor time of the window's thread).
void BM_InsertBoxLargeLog(benchmark::State& state) {
  Recepcao r;
  EncheLog(r, state.range(0));
  InsereCaixas(state, r);
}
BENCHMARK(BM_InsertBoxLargeLog)->Arg(0)->Arg(500000)->Unit(benchmark::kMillisecond);

// The reception list of 200 open receptions read again (its "Localiza") over a log of N calls.
void BM_ListOpenLargeLog(benchmark::State& state) {
  Recepcao r;
  EncheLog(r, state.range(0));
  db::Session& s = r.erp->Session();
  s.StartTransaction();
  auto recepcao = s.Prepare(
      "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, SERIE, "
      "DATA_RECEPCAO, TIPO_RECEPCAO, FORMA_ENTRADA, TIPO_DOCUMENTO, CODIGO_ALMOXARIFADO, "
      "ID_DESTINO_RECEPCAO_PRODUTO, ORIGEM) VALUES (:id, 1, 500, '1', TRUNC(SYSDATE), 'C', 'B', 'N', 7, 30, "
      "'M')");
  for (int64_t k = 2; k <= 200; ++k) recepcao->Execute({{"id", k}});
  s.Commit();
  TF_Recepcao_Produto lista;
  lista.FormShow();
  lista.SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  for (auto _ : kbbench::Loop(state)) {
    lista.AtualizaGrid();
    if (lista.MainTable.RecordCount() != 200) state.SkipWithError("receptions missing");
  }
}
BENCHMARK(BM_ListOpenLargeLog)->Arg(0)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return kbbench::RunWithRatios(
      argc, argv,
      {{"one box through the item insert", "BM_InsertOneBox", "BM_InsertOneBoxRawStatements", 3.0, true},
       {"one box through the item insert, per box", "BM_InsertOneBox", "", 5.0},
       {"insert CPU per box, 1,000 against 10 boxes", "BM_GrowthInsertBox/1000", "BM_GrowthInsertBox/10", 0,
        true},
       {"insert CPU per box, 10,000 against 100 boxes (the reopened grid reads every box)",
        "BM_GrowthInsertBox/10000", "BM_GrowthInsertBox/100", 0, true},
       {"insert CPU per box at 10,000 boxes", "BM_GrowthInsertBox/10000", "", 50, true},
       {"box list of 1,000 boxes against 100 (linear: 10)", "BM_GrowthBoxListOpen/1000",
        "BM_GrowthBoxListOpen/100", 0},
       {"box list of 10,000 against 1,000 boxes (linear: 10)", "BM_GrowthBoxListOpen/10000",
        "BM_GrowthBoxListOpen/1000", 12},
       {"box list of 10,000 boxes opens", "BM_GrowthBoxListOpen/10000", "", 100},
       {"select all of 10,000 against 1,000 boxes (linear: 10)", "BM_GrowthSelectAll/10000",
        "BM_GrowthSelectAll/1000", 12},
       {"select all of 10,000 boxes", "BM_GrowthSelectAll/10000", "", 50},
       {"2,000-box transfer close history, 500,000 older expected boxes", "BM_CloseTransferHistory/500000",
        "", 1000},
       {"transfer close history, 500,000 older against none", "BM_CloseTransferHistory/500000",
        "BM_CloseTransferHistory/0", 0},
       {"insert CPU per box, 500,000 calls in the log against none", "BM_InsertBoxLargeLog/500000",
        "BM_InsertBoxLargeLog/0", 1.3, true},
       {"insert CPU per box, 500,000 calls in the log", "BM_InsertBoxLargeLog/500000", "", 5, true},
       {"list of 200 receptions, 500,000 calls in the log against none", "BM_ListOpenLargeLog/500000",
        "BM_ListOpenLargeLog/0", 1.5},
       {"list of 200 receptions opens, 500,000 calls in the log", "BM_ListOpenLargeLog/500000", "", 100}});
}
