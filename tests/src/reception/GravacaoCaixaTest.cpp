// The box save, the box label step and the pallet step without the detail window, on the demo
// plant: rows written through the real item insert inside a unit the test opens, what the
// database makes of them (the box's lot record and the reception's totals), the refusals that
// leave nothing, labels that reach the network printer only after the commit, and a pallet that
// the box filling it closes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ImpressoraEtiquetas.h"
#include "base/U_MensagemPadrao.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/core/Exception.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "peripherals/U_FramePaletizar.h"
#include "reception/U_EtiquetaCaixaRecebida.h"
#include "reception/U_GravacaoCaixaRecepcao.h"
#include "reception/U_PalletCaixaRecebida.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

class GravacaoCaixaDemo : public ::testing::Test {
 public:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
    rede.Liga(dir);
    const std::string path = dir.filePath("demo.db").toStdString();
    erp::DemoDatabase::Create(path, {"demo-role", ""});
    demo = erp::OpenSession(path, "OPERADOR");
    forms::SetWorkingFolder(dir.path().toStdString() + "/");
    kb::LibraryLoad(dir.path().toStdString());
    kb::DBSync(demo.get());
    demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& w) {
      mensagens.push_back(w.lblMsg->text().toStdString());
      w.btnOk->click();
    });
    idRecepcao =
        Valor(
            "SELECT MIN(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE DATA_ENCERRAMENTO IS NULL "
            "AND CODIGO_EMPRESA = 1 AND TIPO_RECEPCAO IN ('C', 'E')")
            .AsFloat();
    ASSERT_NE(idRecepcao, 0);
    produto = Valor("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VESKA_VEN.PRODUTO").AsFloat();
    dados.idRecepcao = idRecepcao;
    dados.almoxarifado = Valor(
        "SELECT CODIGO_ALMOXARIFADO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE "
        "ID_RECEPCAO_PRODUTO = " +
        Id());
    dados.formaEntrada = 'B';
    dados.nomeTerminal = "RECEPCAO02";
    caixa.NumeroCaixa = "77700011";
    caixa.TamanhoNumeroCaixa = 8;
    caixa.Peso = 20.5;
    caixa.SequencialProduto = produto;
    caixa.Quantidade = 3;
    caixa.TaraTotal = 0.5;
    caixa.TaraEmbalagem = 0.2;
    caixa.TaraCaixa = 0.3;
    caixa.DataProducao = forms::EncodeDate(2026, 12, 16);
    caixa.DestinoRecepcao = db::Variant(int64_t{1});
    caixa.IdIdioma = db::Variant(int64_t{0});
  }
  void TearDown() override {
    mensagens_.reset();
    rede.Desliga();
    kb::LibraryExit();
    forms::SetWorkingFolder("");
    forms::ModalHooks::SetUnhooked(nullptr);
  }

  db::Variant Valor(const std::string& sql) {
    auto st = demo->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  }
  std::string Id() const { return std::to_string(static_cast<int64_t>(idRecepcao)); }
  double Total(const char* coluna) {
    return Valor(std::string("SELECT NVL(SUM(") + coluna +
                 "), 0) FROM VESKA_VEN.TOTAL_ITEM_RECEPCAO WHERE "
                 "ID_RECEPCAO_PRODUTO = " +
                 Id())
        .AsFloat();
  }
  int Linhas() {
    return static_cast<int>(
        Valor("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + Id())
            .AsInteger());
  }
  // One save in a unit of its own, committed unless it refuses.
  std::vector<recepcao::TLinhaGravada> Grava(const recepcao::TPassosGravacao& passos = {}) {
    db::UnitOfWork unidade(*demo);
    auto linhas = gravacao.Grava(caixa, dados, passos);
    unidade.Commit();
    return linhas;
  }

  QTemporaryDir dir;
  ImpressoraEtiquetas rede;
  std::unique_ptr<db::Session> demo;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::vector<std::string> mensagens;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
  double idRecepcao = 0;
  double produto = 0;
  recepcao::TGravacaoCaixa gravacao;
  recepcao::TCaixaGravacao caixa;
  recepcao::TDadosGravacao dados;
};

TEST_F(GravacaoCaixaDemo, ABoxSavedThroughTheInsertReachesItsLotAndTheReceptionTotals) {
  const double peso = Total("PESO"), caixas = Total("CAIXAS"), pecas = Total("QUANTIDADE");
  const auto linhas = Grava();
  ASSERT_EQ(linhas.size(), 1u);
  const std::string item = std::to_string(static_cast<int64_t>(linhas[0].item));
  auto st = demo->Prepare(
      "SELECT NUMERO_CAIXA, PESO, QUANTIDADE, FORMA_ENTRADA, NOME_TERMINAL, ID_DESTINO_RECEPCAO_PRODUTO, "
      "ID_IDIOMA, "
      "TARA_TOTAL, ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = " +
      item);
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsString(), "77700011");
  EXPECT_EQ(st->Column(1).AsFloat(), 20.5);
  EXPECT_EQ(st->Column(2).AsFloat(), 3);
  EXPECT_EQ(st->Column(3).AsString(), "B");
  EXPECT_EQ(st->Column(4).AsString(), "RECEPCAO02");
  EXPECT_EQ(st->Column(5).AsInteger(), 1);
  EXPECT_TRUE(st->Column(6).IsNull()) << "language 0 is none";
  EXPECT_EQ(st->Column(7).AsFloat(), 0.5);
  EXPECT_TRUE(st->Column(8).IsNull()) << "on no pallet";
  EXPECT_EQ(
      Valor("SELECT PESO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_ITEM_RECEPCAO_PRODUTO = " + item).AsFloat(),
      20.5);
  EXPECT_DOUBLE_EQ(Total("PESO"), peso + 20.5);
  EXPECT_DOUBLE_EQ(Total("CAIXAS"), caixas + 1);
  EXPECT_DOUBLE_EQ(Total("QUANTIDADE"), pecas + 3);
  EXPECT_TRUE(mensagens.empty());
}

TEST_F(GravacaoCaixaDemo, AHookRacksPiecesTakeTheirOwnBoxesAndAddUpToTheRacksWeight) {
  caixa.QuantidadeEtiquetas = 3;
  caixa.Peso = 3.333;
  dados.pesoGancheira = 10;
  dados.quantidadeGancheira = 3;
  recepcao::TPassosGravacao passos;
  double sequencia = 500;
  passos.proximaSequencia = [&] { return sequencia++; };
  passos.gancheira = [&] {
    return gravacao.GravaGancheira(
        {1, db::Variant(int64_t{1}),
         Valor("SELECT CODIGO_PRODUTO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = " +
               std::to_string(static_cast<int64_t>(produto)))
             .AsString(),
         0});
  };
  const auto linhas = Grava(passos);
  ASSERT_EQ(linhas.size(), 3u);
  const double gancheira = linhas[0].gancheira;
  ASSERT_NE(gancheira, 0);
  const std::string g = std::to_string(static_cast<int64_t>(gancheira));
  EXPECT_EQ(Valor("SELECT ID_LINHA_PRODUCAO FROM VESKA_PCP.GANCHEIRA WHERE ID_GANCHEIRA = " + g).AsInteger(),
            3)
      << "the company's hook-rack line";
  auto st = demo->Prepare(
      "SELECT NUMERO_CAIXA, PESO, QUANTIDADE_GANCHEIRA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE "
      "ID_GANCHEIRA = " +
      g + " ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
  std::vector<std::string> caixas;
  double soma = 0;
  while (st->Step()) {
    caixas.push_back(st->Column(0).AsString());
    soma += st->Column(1).AsFloat();
    EXPECT_EQ(st->Column(2).AsInteger(), 3);
  }
  EXPECT_EQ(caixas, (std::vector<std::string>{"77700011", "00000500", "00000501"}));
  EXPECT_NEAR(soma, 10, 1e-9);
  EXPECT_NEAR(linhas[2].peso, 10 - 2 * 3.333, 1e-9) << "the last piece takes the rest";
}

TEST_F(GravacaoCaixaDemo, ARefusedSaveLeavesNothingOfItsUnit) {
  Grava();
  const int antes = Linhas();
  const double peso = Total("PESO");
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"the same box again", [] {}, "Atenção!\rEsta etiqueta já foi recepcionada!"},
      {"a further box already received",
       [&] {
         caixa.NumeroCaixa = "77700012";
         caixa.QuantidadeEtiquetas = 2;
       },
       "Atenção!\rEsta etiqueta já foi recepcionada!"},
      {"a reception another station closed",
       [&] {
         caixa.NumeroCaixa = "77700013";
         demo->Execute(
             "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE "
             "ID_RECEPCAO_PRODUTO = " +
             Id());
       },
       "Recepção encerrada!\rImpossível adicionar algum item."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    recepcao::TPassosGravacao passos;
    passos.proximaSequencia = [] { return 77700011.0; };  // the box of the first save
    db::UnitOfWork unidade(*demo);
    EXPECT_THROW(gravacao.Grava(caixa, dados, passos), forms::EAbort);
    unidade.Rollback();
    EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
    mensagens.clear();
    EXPECT_EQ(Linhas(), antes);
    EXPECT_DOUBLE_EQ(Total("PESO"), peso);
  }
}

TEST_F(GravacaoCaixaDemo, TheBoxLabelPrintsOnlyAfterTheUnitCommits) {
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  recepcao::TConfiguracaoEtiquetaCaixa cfg;
  cfg.layoutCaixa = 8002;
  cfg.imprimeTesteira = true;
  cfg.empresa = 1;
  cfg.porta = "COM1";
  cfg.idRecepcao = db::Variant(idRecepcao);
  cfg.terminal = dados.nomeTerminal;
  int semPorta = 0;
  for (const bool confirma : {false, true}) {
    SCOPED_TRACE(confirma);
    caixa.NumeroCaixa = confirma ? "77700021" : "77700020";
    {
      db::UnitOfWork unidade(*demo);
      const auto linhas = gravacao.Grava(caixa, dados, {});
      etiqueta.Anota(linhas[0].item);
      etiqueta.ImprimeAnotadas(cfg, [&] { ++semPorta; });
      EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
      EXPECT_EQ(rede.sim.Connections(), rede.vistas) << "no label inside the unit";
      if (confirma) unidade.Commit();
    }
    const auto recebidas = rede.Recebidas(confirma ? 1 : 0);
    ASSERT_EQ(recebidas.size(), confirma ? 1u : 0u);
    if (confirma) {
      EXPECT_NE(recebidas[0].find("^FD77700021^FS"), std::string::npos) << recebidas[0];
    }
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = " + Id())
            .AsInteger(),
        0)
        << "sent, or undone with its box";
  }
  // Without a port the operator is told instead, and nothing is owed.
  cfg.porta.clear();
  caixa.NumeroCaixa = "77700022";
  db::UnitOfWork unidade(*demo);
  etiqueta.Imprime(cfg, gravacao.Grava(caixa, dados, {})[0].item, 0, [&] { ++semPorta; });
  unidade.Commit();
  EXPECT_EQ(semPorta, 1);
  EXPECT_TRUE(rede.Recebidas(0).empty());
  EXPECT_TRUE(mensagens.empty());
}

TEST_F(GravacaoCaixaDemo, TheBoxThatFillsItsPalletClosesItAndItsLabelWaitsForTheCommit) {
  const double pallet101 = 101;
  caixa.SequencialProduto = pallet101;
  const double capacidade =
      Valor("SELECT QUANTIDADE_CAIXA_PALLET FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 101").AsFloat();
  ASSERT_GT(capacidade, 1);
  TF_FramePaletizar frame;
  frame.PrepararFrame(1, pallet101, 1, 0, idRecepcao, "R");
  db::UnitOfWork unidade(*demo);
  recepcao::TPalletCaixaRecebida pallets(frame, true, true, idRecepcao);
  recepcao::TPassosGravacao passos;
  passos.pallet = [&](double p) {
    return pallets.PalletDaCaixa(p, recepcao::NumeroDoValor(dados.almoxarifado));
  };
  passos.depois = [&](const recepcao::TLinhaGravada& l) { pallets.DepoisDaCaixa(pallet101, l.pallet); };
  double pallet = 0;
  int caixas = 0;
  for (; caixas < capacidade + 1 && pallets.Encerrados().empty(); ++caixas) {
    caixa.NumeroCaixa = std::to_string(88800000 + caixas);
    const auto linhas = gravacao.Grava(caixa, dados, passos);
    ASSERT_NE(linhas[0].pallet, 0);
    if (pallet == 0) pallet = linhas[0].pallet;
    EXPECT_EQ(linhas[0].pallet, pallet) << "every box goes on the open pallet until it is full";
  }
  ASSERT_EQ(pallets.Encerrados(), std::vector<double>{pallet});
  const std::string p = std::to_string(static_cast<int64_t>(pallet));
  EXPECT_EQ(Valor("SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = " + p).AsString(), "C");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = " + p).AsInteger(),
            static_cast<int64_t>(capacidade));
  pallets.ImprimeEtiquetas(1, "COM1");
  EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  EXPECT_EQ(rede.sim.Connections(), 0u) << "no pallet label inside the unit";
  unidade.Commit();
  const auto recebidas = rede.Recebidas(1);
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_NE(recebidas[0].find("^FDP" + p + "^FS"), std::string::npos) << recebidas[0];
  EXPECT_NE(recebidas[0].find("^FDPALLET " + p + "^FS"), std::string::npos) << "the number in words too";
}

}  // namespace
