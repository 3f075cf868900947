// The Pellucar guide's report query (one SQL line of 4,361 characters) on 2,000 invoiced order
// rows: run through the Oracle dialect (its translation found in the dialect's cache) against the
// same query pre-translated and given to the engine as it is. The ratio of the two is the
// dialect's share of a print's query; it should stay at most 1.05.
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Ratios.h"
#include "db/Session.h"
#include "db/oracle/OracleDialect.h"
#include "erp/TestDatabase.h"
#include "printing/guides/ConsultasGuiasMedias.h"

namespace {

// The Oracle dialect for every text except the pre-translated query, which goes to the engine
// untouched.
class PreTraduzida : public db::Dialect {
 public:
  explicit PreTraduzida(std::shared_ptr<db::oracle::OracleDialect> oracle) : oracle_(std::move(oracle)) {}
  void Prepara(const std::string& original) {
    auto t = oracle_->Translate(original);
    traducao_ = std::make_shared<db::Translation>(*t);
  }
  const std::string& Texto() const { return traducao_->sql; }
  void Attach(db::Session& s) override { oracle_->Attach(s); }
  std::shared_ptr<const db::Translation> Translate(const std::string& sql) override {
    if (traducao_ && sql == traducao_->sql) return traducao_;
    return oracle_->Translate(sql);
  }
  void AdjustBind(db::Variant& v) const override { oracle_->AdjustBind(v); }
  db::ParamValues ExecuteBlock(db::Session& s, const db::Translation& b, const db::ParamValues& p) override {
    return oracle_->ExecuteBlock(s, b, p);
  }
  std::string ErrorMessage(int code, const std::string& m, const std::string& sql) const override {
    return oracle_->ErrorMessage(code, m, sql);
  }

 private:
  std::shared_ptr<db::oracle::OracleDialect> oracle_;
  std::shared_ptr<db::Translation> traducao_;
};

struct Base {
  QTemporaryDir pasta;
  std::unique_ptr<erp::TestDatabase> erp;
  std::shared_ptr<PreTraduzida> dialeto;
  std::unique_ptr<db::Session> sessao;
};

// 200 orders of one shipment, ten products each: 2,000 invoiced rows.
Base& Banco() {
  static Base* b = [] {
    auto* b = new Base;
    // The base lives until the process ends (the benchmarks' sessions close with it); its folder
    // goes then, as the process leaves.
    static std::string pasta;
    pasta = b->pasta.path().toStdString();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(pasta, ec);
    });
    b->erp = std::make_unique<erp::TestDatabase>("OPERADOR", (b->pasta.path() + "/bench.db").toStdString());
    db::Session& s = b->erp->Session();
    s.Execute(
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
        "VALUES (1, 'Frigorífico Vale do Tarumã Ltda', 'Campo Verde', 'MT', 2817)");
    s.Execute(
        "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) VALUES "
        "(1, 'Serra Azul Ltda', 'Goiânia', 'GO', 'Av. Goiás', '55')");
    s.Execute(
        "INSERT INTO VESKA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO) VALUES (5, 'CAMINHAO BAU "
        "FRIGORIFICO')");
    s.Execute(
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_VEICULO, PLACA_VEICULO, NUMERO_LACRE, "
        "DATA_SAIDA) VALUES (70, 5, 'QAB-1234', '778899', SYSDATE)");
    for (int p = 1; p <= 10; ++p)
      s.Execute(
          "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
          "DESCRICAO_FATURAMENTO, "
          "ESPECIE_VOLUME) VALUES (:p, :c, 'X', :d, 'CAIXAS')",
          {{"p", p}, {"c", std::to_string(100 + p)}, {"d", "CORTE BOVINO " + std::to_string(p)}});
    s.Execute(
        "INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO (SEQUENCIAL_PRODUTO, DESCRICAO, QUANTIDADE, "
        "PERCENTUAL) VALUES (1, 'DIANTEIRO', NULL, 45)");
    int item = 0;
    s.StartTransaction();
    for (int pedido = 1; pedido <= 200; ++pedido) {
      s.Execute(
          "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (:p, "
          "1, 70)",
          {{"p", pedido}});
      s.Execute(
          "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
          "NOTA_SAIDA, "
          "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO) VALUES (:p, :p, 1, :n, 1, 70, 'G', "
          "TRUNC(SYSDATE))",
          {{"p", pedido}, {"n", 1000 + pedido}});
      for (int p = 1; p <= 10; ++p)
        s.Execute(
            "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
            "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:i, :n, :p, :q, :w)",
            {{"i", ++item}, {"n", pedido}, {"p", p}, {"q", 10 + p}, {"w", 100.5 * p}});
    }
    s.Commit();
    b->dialeto = std::make_shared<PreTraduzida>(db::oracle::OracleDialect::Create());
    b->sessao = db::Session::Open(b->erp->Path(), b->dialeto, "OPERADOR");
    for (int pedido = 1; pedido <= 200; ++pedido)
      b->sessao->Execute("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :p)", {{"p", pedido}});
    b->dialeto->Prepara(kConsultaGuiaPellucar);
    return b;
  }();
  return *b;
}

int64_t Percorre(db::Session& s, const std::string& sql, int64_t* linhas = nullptr) {
  auto st = s.Prepare(sql);
  int64_t celulas = 0;
  if (linhas) *linhas = 0;
  db::Variant v;
  while (st->Step()) {
    if (linhas) ++*linhas;
    for (int i = 0; i < st->ColumnCount(); ++i) {
      st->ColumnInto(i, v);
      ++celulas;
    }
  }
  return celulas;
}

// As the guide runs it: the Oracle text, translated once and then found in the cache.
void BM_ConsultaPellucarPeloDialeto(benchmark::State& state) {
  Base& b = Banco();
  int64_t linhas = 0;
  for (auto _ : kbbench::Loop(state))
    benchmark::DoNotOptimize(Percorre(*b.sessao, kConsultaGuiaPellucar, &linhas));
  state.counters["rows"] = static_cast<double>(linhas);
}
BENCHMARK(BM_ConsultaPellucarPeloDialeto)->Unit(benchmark::kMillisecond);

// The same query as the engine's own SQL, translated beforehand.
void BM_ConsultaPellucarPreTraduzida(benchmark::State& state) {
  Base& b = Banco();
  int64_t linhas = 0;
  for (auto _ : kbbench::Loop(state))
    benchmark::DoNotOptimize(Percorre(*b.sessao, b.dialeto->Texto(), &linhas));
  state.counters["rows"] = static_cast<double>(linhas);
}
BENCHMARK(BM_ConsultaPellucarPreTraduzida)->Unit(benchmark::kMillisecond);

}  // namespace
