// One received box: the detail window's item insert (GravaItemRecepcao) from its call to the
// committed rows and the started label batch (the label goes to /dev/null and is waited for outside
// the timing), against the statements it runs, prepared and run directly on the same database file:
// the item sequence, the duplicate check, the insert, the box record read for the label, the
// commit and the reopened item grid. Targets: at most 3 times the raw statements, under 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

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

namespace {

// A plant with one open purchase reception in scale mode, a station whose label printer is
// /dev/null and a printer-command box layout.
struct Recepcao {
  QTemporaryDir pasta;
  std::unique_ptr<erp::TestDatabase> erp;
  Recepcao() {
    const std::string dir = pasta.path().toStdString();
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

void BM_InsertOneBox(benchmark::State& state) {
  Recepcao r;
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    int64_t n = 0;
    for (auto _ : state) {
      d.GravaItemRecepcao(1, 8, Caixa(++n), 12.5, 10, 1, 0.5, 0.2, 0.3, forms::EncodeDate(2026, 12, 1),
                          db::Variant(int64_t{30}), db::Variant(int64_t{0}), true, false);
      if (!d.retornoFuncaoLDE) state.SkipWithError("box not written");
      state.PauseTiming();
      AguardarLotesEtiqueta(std::chrono::seconds(30));
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_InsertOneBox)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertOneBoxRawStatements(benchmark::State& state) {
  Recepcao r;
  r.NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    db::Session& s = r.erp->Session();
    // The window's own statement texts.
    auto sequencia = s.Prepare("SELECT VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO.NEXTVAL FROM DUAL");
    auto duplicada = s.Prepare(
        "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id AND "
        "sequencial_produto = :produto AND numero_caixa = :caixa");
    auto insere = s.Prepare(d.Q_AddItemRecepcao.SQL.Text());
    auto caixa = s.Prepare(d.Q_CaixaRecepcionada.SQL.Text());
    auto grade = s.Prepare(d.Q_Item_Recepcao_Produto.SQL.Text());
    int64_t n = 0;
    std::vector<db::Variant> linha(64);
    for (auto _ : state) {
      const std::string numero = Caixa(++n);
      sequencia->Step();
      const db::Variant item = sequencia->Column(0);
      sequencia->Reset();
      s.StartTransaction();
      duplicada->Bind({{"id", 1}, {"produto", 10}, {"caixa", numero}});
      duplicada->Step();
      if (duplicada->Column(0).AsInteger() != 0) state.SkipWithError("duplicate");
      duplicada->Reset();
      insere->Execute({{"ID_ITEM_RECEPCAO_PRODUTO", item},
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
                       {"SEQUENCIAL_PRODUTO_ORIGEM", 0}});
      caixa->Bind({{"id_item_recepcao_produto", item}});
      if (!caixa->Step()) state.SkipWithError("no box record");
      caixa->ReadRow(linha.data());
      caixa->Reset();
      s.Commit();
      grade->Bind({{"id_recepcao_produto", 1}});
      while (grade->Step()) grade->ReadRow(linha.data());
      grade->Reset();
    }
  });
}
BENCHMARK(BM_InsertOneBoxRawStatements)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return kbbench::RunWithRatios(
      argc, argv,
      {{"one box through the item insert", "BM_InsertOneBox", "BM_InsertOneBoxRawStatements", 3.0},
       {"one box through the item insert, per box", "BM_InsertOneBox", "", 5.0}});
}
