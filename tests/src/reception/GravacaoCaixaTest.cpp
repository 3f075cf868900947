// The box save, the box label step and the pallet step without the detail window, on the demo
// plant: rows written through the real item insert inside a unit the test opens, what the
// database makes of them (the box's lot record and the reception's totals), the refusals that
// leave nothing, labels that reach the network printer only after the commit, and a pallet that
// the box filling it closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ImpressoraEtiquetas.h"
#include "PtyPair.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/core/Exception.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "peripherals/U_FramePaletizar.h"
#include "printers/RawPrinter.h"
#include "reception/U_EtiquetaCaixaRecebida.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_GravacaoCaixaRecepcao.h"
#include "reception/U_PalletCaixaRecebida.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"
#include "support/DeviceRead.h"
#include "support/LabelsTold.h"
#include "support/TempPropria.h"
#include "support/TestPaths.h"

namespace {

class GravacaoCaixaDemo : public ::testing::Test {
 public:
  // How a printer drops connections (kb-sim-label-printer's arguments `argumentos`): every
  // `cada`-th connection, labels of a body of `corpo` bytes; told by a pop-up naming the box, or on
  // the port's notice.
  struct Derrubada {
    const char* nome;
    QStringList argumentos;
    size_t cada;
    size_t corpo;
    bool ditaNaCaixa;
  };
  void ImpressoraQueDerruba(const Derrubada& c, int numero, int layout);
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
  // An aggregate of the reception's items ("SUM(PESO)", "COUNT(*)").
  double Total(const char* agregado) {
    return Valor(std::string("SELECT NVL(") + agregado +
                 ", 0) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + Id())
        .AsFloat();
  }
  int Linhas() {
    return static_cast<int>(
        Valor("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + Id())
            .AsInteger());
  }
  // The box label step's settings: the layout and the port given, for the station's reception.
  recepcao::TConfiguracaoEtiquetaCaixa EtiquetaCaixa(double layout, const std::string& porta) const {
    recepcao::TConfiguracaoEtiquetaCaixa cfg;
    cfg.layoutCaixa = layout;
    cfg.imprimeTesteira = true;
    cfg.empresa = 1;
    cfg.porta = porta;
    cfg.idRecepcao = db::Variant(idRecepcao);
    cfg.terminal = dados.nomeTerminal;
    return cfg;
  }
  // One box received in a unit of its own, with its label started once the unit commits.
  void RecebeComEtiqueta(recepcao::TEtiquetaCaixaRecebida& etiqueta,
                         const recepcao::TConfiguracaoEtiquetaCaixa& cfg, const std::string& numero) {
    caixa.NumeroCaixa = numero;
    db::UnitOfWork unidade(*demo);
    etiqueta.Anota(gravacao.Grava(caixa, dados, {})[0].item);
    etiqueta.ImprimeAnotadas(cfg, [] { ADD_FAILURE() << "no port"; });
    unidade.Commit();
  }
  // The box numbers the station owes labels for, of those given (all when none are given).
  std::set<std::string> Devidas(const std::set<std::string>& caixas = {}) {
    std::set<std::string> devidas;
    for (const auto& d : recepcao::EtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal))
      if (caixas.empty() || caixas.count(d.NumeroCaixa)) devidas.insert(d.NumeroCaixa);
    return devidas;
  }
  // One save in a unit of its own, committed unless it refuses.
  std::vector<recepcao::TLinhaGravada> Grava(const recepcao::TPassosGravacao& passos = {}) {
    db::UnitOfWork unidade(*demo);
    auto linhas = gravacao.Grava(caixa, dados, passos);
    unidade.Commit();
    return linhas;
  }

  QTemporaryDir dir;
  testsupport::TempPropria temporaria{dir.filePath("tmp").toStdString()};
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
  const double peso = Total("SUM(PESO)"), caixas = Total("COUNT(*)"), pecas = Total("SUM(QUANTIDADE)");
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
  EXPECT_DOUBLE_EQ(Total("SUM(PESO)"), peso + 20.5);
  EXPECT_DOUBLE_EQ(Total("COUNT(*)"), caixas + 1);
  EXPECT_DOUBLE_EQ(Total("SUM(QUANTIDADE)"), pecas + 3);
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

// The detail window's hook rack and the return-to-stock window's write their row through the same
// insert: the product (none for a code the plant does not have), the destination's address, the
// company's hook-rack line unless one is given, created today by the database user.
TEST_F(GravacaoCaixaDemo, BothWindowsHookRackRowsAreTheProductsOfTodayByTheDatabaseUser) {
  const std::string codigo =
      Valor("SELECT CODIGO_PRODUTO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = " +
            std::to_string(static_cast<int64_t>(produto)))
          .AsString();
  const db::Variant endereco = Valor(
      "SELECT ID_ENDERECO_ALMOXARIFADO FROM VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT "
      "WHERE ID_DESTINO_RECEPCAO_PRODUTO = 1");
  ASSERT_FALSE(endereco.IsNull());
  const double detalhe = gravacao.GravaGancheira({1, db::Variant(int64_t{1}), codigo, 0});
  const double semProduto = gravacao.GravaGancheira({1, db::Variant(int64_t{1}), "no-such-code", 7});
  const double retorno = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
  recepcao::InsereGancheira(retorno, produto, endereco, recepcao::PrimeiraLinhaTendal(1));
  const std::string hoje = Valor("SELECT TRUNC(SYSDATE) FROM DUAL").AsString();
  const std::string usuario = Valor("SELECT USER FROM DUAL").AsString();
  struct Caso {
    const char* nome;
    double id;
    db::Variant produto;
    int linha;
  } casos[] = {
      {"detail window", detalhe, db::Variant(produto), 3},
      {"unknown product, line given", semProduto, db::Variant(), 7},
      {"return-to-stock window", retorno, db::Variant(produto), 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto st = demo->Prepare(
        "SELECT SEQUENCIAL_PRODUTO, ID_ENDERECO_ALMOXARIFADO, ID_LINHA_PRODUCAO, TRUNC(DATA_CRIACAO), "
        "USUARIO_CRIACAO, DATA_DESMONTAGEM, USUARIO_DESMONTAGEM FROM VESKA_PCP.GANCHEIRA WHERE ID_GANCHEIRA "
        "= " +
        std::to_string(static_cast<int64_t>(c.id)));
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->Column(0).IsNull(), c.produto.IsNull());
    if (!c.produto.IsNull()) {
      EXPECT_DOUBLE_EQ(st->Column(0).AsFloat(), c.produto.AsFloat());
    }
    EXPECT_DOUBLE_EQ(st->Column(1).AsFloat(), endereco.AsFloat());
    EXPECT_EQ(st->Column(2).AsInteger(), c.linha);
    EXPECT_EQ(st->Column(3).AsString(), hoje);
    EXPECT_EQ(st->Column(4).AsString(), usuario);
    EXPECT_TRUE(st->Column(5).IsNull());
    EXPECT_TRUE(st->Column(6).IsNull());
  }
}

TEST_F(GravacaoCaixaDemo, ARefusedSaveLeavesNothingOfItsUnit) {
  Grava();
  const int antes = Linhas();
  const double peso = Total("SUM(PESO)");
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
    EXPECT_DOUBLE_EQ(Total("SUM(PESO)"), peso);
  }
}

TEST_F(GravacaoCaixaDemo, TheBoxLabelPrintsOnlyAfterTheUnitCommits) {
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(8002, "COM1");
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

// The batch of a box's label shares the session with the window, which goes on to the next box:
// when the label reached the printer while the next box's unit was open and that unit is then
// undone, the label is still owed no more (and nothing of the undone unit stays).
TEST_F(GravacaoCaixaDemo, ALabelSentWhileTheNextBoxsUnitIsOpenIsOwedNoMoreWhenThatUnitIsUndone) {
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(8002, "COM1");
  const std::string devidas =
      "SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = " + Id();
  const int antes = Linhas();
  // The label lock held here keeps the batch from printing until the next box's unit is open.
  SecaoCriticaEtiqueta.Acquire();
  struct Solta {
    bool preso = true;
    void operator()() {
      if (preso) SecaoCriticaEtiqueta.Release();
      preso = false;
    }
    ~Solta() { (*this)(); }
  } solta;
  caixa.NumeroCaixa = "77700031";
  {
    db::UnitOfWork unidade(*demo);
    etiqueta.Anota(gravacao.Grava(caixa, dados, {})[0].item);
    etiqueta.ImprimeAnotadas(cfg, [] { ADD_FAILURE() << "no port"; });
    unidade.Commit();
  }
  EXPECT_EQ(Valor(devidas).AsInteger(), 1) << "owed until its batch sent it";
  {
    db::UnitOfWork proxima(*demo);
    caixa.NumeroCaixa = "77700032";
    gravacao.Grava(caixa, dados, {});
    solta();
    const auto recebidas = rede.Recebidas(1);
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_NE(recebidas[0].find("^FD77700031^FS"), std::string::npos) << recebidas[0];
    proxima.Rollback();
  }
  EXPECT_EQ(Linhas(), antes + 1) << "the next box was undone";
  EXPECT_EQ(Valor(devidas).AsInteger(), 0) << "sent: owed no more";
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
  // As the detail window does: the pallet's label is owed from the unit that closes the pallet.
  recepcao::RegistraEtiquetasPalletDevidas(
      frame, [&] { return db::Variant(idRecepcao); }, [&] { return dados.nomeTerminal; });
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
  const std::string devida =
      "SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_PALLET = " + p +
      " AND ID_ITEM_RECEPCAO_PRODUTO = 0 AND ID_RECEPCAO_PRODUTO = " + Id() +
      " AND NOME_TERMINAL = 'RECEPCAO02'";
  EXPECT_EQ(Valor(devida).AsInteger(), 1) << "owed in the unit that closes the pallet";
  EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  EXPECT_EQ(rede.sim.Connections(), 0u) << "no pallet label inside the unit";
  unidade.Commit();
  const auto recebidas = rede.Recebidas(1);
  EXPECT_EQ(Valor(devida).AsInteger(), 0) << "printed: owed no more";
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_NE(recebidas[0].find("^FDP" + p + "^FS"), std::string::npos) << recebidas[0];
  EXPECT_NE(recebidas[0].find("^FDPALLET " + p + "^FS"), std::string::npos) << "the number in words too";
}

// Boxes received one after the other while the label printer stops reading (the pseudo-terminal
// by its /dev/pts path, and the socat pair): every box whose label is no longer owed had it reach
// the printer whole; the others are owed and no box stops the operator with a pop-up; once the printer
// reads again nothing is cut or mixed, and what is owed prints again until nothing is. Only the
// stop is timed (a one-second write time-out); while the printer reads again the time-out is
// long, so a slow reader never looks like a stop.
TEST_F(GravacaoCaixaDemo, BoxLabelsArriveWholeOrStayOwedWhenThePrinterStopsAndResumes) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  sim::PtyPair par(dir.path().toStdString(), "etqA", "etqB");
  const int outraPonta = open(par.B().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(outraPonta, 0);
  auto configura = [&](int segundos) {
    std::ofstream(dir.filePath("printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos << "\nStopLimit=" << segundos
        << "\nCupsServer=" << dir.filePath("no-cups.sock").toStdString()
        << "\n[Ports]\nCOM4=device:" << ptsname(master) << "\nCOM3=device:" << par.A() << "\n";
  };
  const std::string grande(6000, 'X');
  demo->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
      "CODIGO_EMPRESA) VALUES (9060, 'Caixa 6K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t, 1)",
      {{"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + grande + "^XZ")}});
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(9060, "");
  // The labels that arrived: box numbers, or "" when something was cut or mixed.
  auto etiquetas = [&](const std::string& fluxo) {
    std::vector<std::string> caixas;
    const std::string fim = "^FS^FX" + grande + "^XZ\r\n";
    for (size_t pos = 0; pos < fluxo.size();) {
      const size_t corpo = fluxo.find("^FS^FX", pos);
      if (fluxo.compare(pos, 6, "^XA^FD") != 0 || corpo == std::string::npos || corpo - pos > 20 ||
          fluxo.compare(corpo, fim.size(), fim) != 0)
        return std::vector<std::string>{""};
      caixas.push_back(fluxo.substr(pos + 6, corpo - pos - 6));
      pos = corpo + fim.size();
    }
    return caixas;
  };
  auto le = [](int fd, const std::function<bool(const std::string&)>& pronto) {
    return testsupport::ReadDeviceUntil(fd, pronto, std::chrono::minutes(2), [] { QTest::qWait(2); });
  };
  int numero = 77701000;
  for (const auto& [porta, fd] : {std::pair<std::string, int>{"COM4", master}, {"COM3", outraPonta}}) {
    SCOPED_TRACE(porta);
    configura(1);
    cfg.porta = porta;
    mensagens.clear();
    std::set<std::string> caixas;
    for (int i = 0; i < 40; ++i) {
      caixas.insert(std::to_string(++numero));
      RecebeComEtiqueta(etiqueta, cfg, std::to_string(numero));
    }
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::minutes(5)));
    const std::set<std::string> devidas = Devidas(caixas);
    EXPECT_GE(devidas.size(), 1u) << "the printer stopped";
    EXPECT_LT(devidas.size(), caixas.size()) << "after taking some";
    EXPECT_TRUE(mensagens.empty()) << mensagens.size() << " pop-ups for a stop past the limit";
    configura(600);
    // The printer reads again, until nothing is on its way and a mark sent after the rest through
    // the same port has arrived (socat relays with buffers of its own).
    std::string lido = le(fd, [&](const std::string&) { return printers::PendingDocuments() == 0; });
    const std::string marca = "<<FIM>>";
    std::thread envia([&] { printers::SendRaw(porta, marca); });
    lido += le(fd, [&](const std::string& d) {
      return d.size() >= marca.size() && d.compare(d.size() - marca.size(), marca.size(), marca) == 0;
    });
    envia.join();
    ASSERT_GE(lido.size(), marca.size());
    lido.resize(lido.size() - marca.size());
    const auto recebidas = etiquetas(lido);
    ASSERT_TRUE(std::find(recebidas.begin(), recebidas.end(), "") == recebidas.end())
        << "a label was cut or mixed";
    const std::set<std::string> inteiras(recebidas.begin(), recebidas.end());
    EXPECT_EQ(inteiras.size(), recebidas.size()) << "no label twice";
    for (const auto& c : caixas) {
      if (!devidas.count(c)) {
        EXPECT_TRUE(inteiras.count(c)) << c << " is owed no more but never arrived";
      }
    }
    // Only a label whose batch stopped on the time-out can arrive after its batch ended (finished
    // in the background, and then owed no more); a batch refused as busy sent nothing.
    EXPECT_LE(recebidas.size(), caixas.size() - devidas.size() + 1)
        << "at most the label being sent when it stopped";
    const std::set<std::string> aindaDevidas = Devidas(caixas);
    for (const auto& c : caixas)
      EXPECT_NE(inteiras.count(c), aindaDevidas.count(c)) << c << ": at the printer, or owed, never both";
    // What is owed prints again.
    const int iniciadas = recepcao::ReimprimeEtiquetasDevidas(
        db::Variant(idRecepcao), dados.nomeTerminal, [&](const recepcao::TEtiquetaDevida& d, double) {
          etiqueta.Imprime(cfg, d.IdItemRecepcao, 0, [] {});
          return true;
        });
    EXPECT_EQ(iniciadas, static_cast<int>(aindaDevidas.size()));
    const auto segunda = etiquetas(le(fd, [&](const std::string& lido) {
      return lido.size() >= aindaDevidas.size() * (grande.size() + 25) && LotesEtiquetaAtivos() == 0;
    }));
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(60)));
    EXPECT_EQ(segunda.size(), aindaDevidas.size()) << "each owed label once";
    EXPECT_EQ(std::set<std::string>(segunda.begin(), segunda.end()), aindaDevidas);
    EXPECT_TRUE(recepcao::EtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal).empty())
        << "every label printed again is owed no more";
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = " + Id())
            .AsInteger(),
        0)
        << "no record left behind";
    EXPECT_TRUE(mensagens.empty()) << "the second round printed without a failure";
  }
  close(outraPonta);
  close(master);
}

// A box's batch still sending its label to a printer that stopped reading (the pseudo-terminal by
// its /dev/pts path, with a write time-out far beyond the test) while the station is offered what
// it owes: the label is not offered nor printed again, it arrives once when the printer reads
// again and is then owed no more. A record that another station process took over meanwhile (its
// reprint's batch yet to send the label) is that batch's to clear: this batch's success leaves it
// owed.
TEST_F(GravacaoCaixaDemo, ALabelStillOnItsWayIsNotPrintedAgainAndItsBatchClearsOnlyItsOwnRecord) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::ofstream(dir.filePath("printers.ini").toStdString())
      << "[Settings]\nWriteTimeout=600\nCupsServer=" << dir.filePath("no-cups.sock").toStdString()
      << "\n[Ports]\nCOM4=device:" << ptsname(master) << "\n";
  // Larger than everything a pseudo-terminal holds unread.
  const std::string grande(256 * 1024, 'X');
  demo->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
      "CODIGO_EMPRESA) VALUES (9061, 'Caixa 256K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t, 1)",
      {{"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + grande + "^XZ")}});
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  const recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(9061, "COM4");
  auto recebe = [&](const std::string& numero) {
    caixa.NumeroCaixa = numero;
    db::UnitOfWork unidade(*demo);
    const double item = gravacao.Grava(caixa, dados, {})[0].item;
    etiqueta.Anota(item);
    etiqueta.ImprimeAnotadas(cfg, [] { ADD_FAILURE() << "no port"; });
    unidade.Commit();
    return item;
  };
  // The batch has begun to send and the printer reads nothing.
  auto parado = [&] {
    pollfd p{master, POLLIN, 0};
    return poll(&p, 1, 60000) == 1 && LotesEtiquetaAtivos() == 1;
  };
  // The printer reads again: how many times the box's label arrived whole, once no batch is left
  // and a mark sent after them has arrived.
  auto chegadas = [&](const std::string& numero) {
    auto le = [&](const std::function<bool(const std::string&)>& pronto) {
      return testsupport::ReadDeviceUntil(master, pronto, std::chrono::minutes(2), [] { QTest::qWait(2); });
    };
    std::string lido = le(
        [](const std::string&) { return LotesEtiquetaAtivos() == 0 && printers::PendingDocuments() == 0; });
    const std::string marca = "<<FIM>>";
    std::thread envia([&] { printers::SendRaw("COM4", marca); });
    lido += le([&](const std::string& d) {
      return d.size() >= marca.size() && d.compare(d.size() - marca.size(), marca.size(), marca) == 0;
    });
    envia.join();
    const std::string inteira = "^XA^FD" + numero + "^FS^FX" + grande + "^XZ\r\n";
    EXPECT_EQ(lido.size() % inteira.size(), marca.size()) << "only whole labels of this box";
    int vezes = 0;
    for (size_t pos = lido.find(inteira); pos != std::string::npos; pos = lido.find(inteira, pos + 1))
      ++vezes;
    return vezes;
  };
  auto devidas = [&](double item) {
    return Valor("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_ITEM_RECEPCAO_PRODUTO = " +
                 std::to_string(static_cast<int64_t>(item)))
        .AsInteger();
  };
  auto reimprime = [&] {
    return recepcao::ReimprimeEtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal,
                                               [&](const recepcao::TEtiquetaDevida& d, double) {
                                                 etiqueta.Imprime(cfg, d.IdItemRecepcao, 0, [] {});
                                                 return true;
                                               });
  };

  const double primeira = recebe("77702001");
  ASSERT_TRUE(parado());
  EXPECT_EQ(devidas(primeira), 1) << "owed while on its way";
  const auto listadas = recepcao::EtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal);
  ASSERT_EQ(listadas.size(), 1u);
  EXPECT_TRUE(listadas[0].EmImpressao) << "its batch is still sending it";
  recepcao::OfereceEtiquetasDevidas(listadas,
                                    [](const auto&) { ADD_FAILURE() << "offered while on its way"; });
  EXPECT_EQ(reimprime(), 0);
  EXPECT_EQ(chegadas("77702001"), 1) << "printed once";
  EXPECT_EQ(devidas(primeira), 0) << "sent: owed no more";

  const double segunda = recebe("77702002");
  ASSERT_TRUE(parado());
  // Another station process's reprint of it, as it leaves the record: its own batch owns it now.
  demo->Execute(
      "UPDATE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO SET ID_LOTE_ETIQUETA = 'outro-processo' "
      "WHERE ID_ITEM_RECEPCAO_PRODUTO = :item",
      {{"item", segunda}});
  EXPECT_EQ(chegadas("77702002"), 1);
  EXPECT_EQ(devidas(segunda), 1) << "owed until the batch that took it over sends it";
  EXPECT_TRUE(mensagens.empty()) << mensagens.front();
  close(master);
}

// A network label printer as a process of its own that drops connections as `c` says (see the
// tests below), twelve boxes received with their labels, numbered from `numero`, on a layout of
// id `layout`. A box's label counts as printed only when the printer closed its connection in
// order: the boxes whose connection was reset stay owed; the operator is told of each label the
// printer dropped the connection on before it had it all (a pop-up naming the box), and of those
// it had whole only on the port's one notice (they may have printed: no pop-up per box, not ticked
// to print again); every box that is owed no more has its label whole at the printer.
void GravacaoCaixaDemo::ImpressoraQueDerruba(const Derrubada& c, int numero, int layout) {
  SCOPED_TRACE(c.nome);
  const std::string corpo(c.corpo, 'X');
  demo->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
      "LAYOUT_ETIQUETA, "
      "CODIGO_EMPRESA) VALUES (:id, 'Caixa', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t, 1)",
      {{"id", int64_t{layout}}, {"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + corpo + "^XZ")}});
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  const recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(layout, "COM1");
  QTemporaryDir gravadas;
  QProcess impressora;
  impressora.start(QString(KB_BINARY_DIR) + "/bin/kb-sim-label-printer",
                   QStringList{"--port", "0", "--record", gravadas.path()} + c.argumentos);
  ASSERT_TRUE(impressora.waitForStarted(60000));
  std::string porta;
  while (porta.find('\n') == std::string::npos && impressora.waitForReadyRead(60000))
    porta += impressora.readAllStandardOutput().toStdString();
  ASSERT_NE(porta.find('\n'), std::string::npos) << "the printer says its port";
  std::ofstream(dir.filePath("printers.ini").toStdString())
      << "[Settings]\nWriteTimeout=30\nCupsServer=" << dir.filePath("no-cups.sock").toStdString()
      << "\n[Ports]\nCOM1=tcp:127.0.0.1:" << std::stoi(porta) << "\n";
  mensagens.clear();
  constexpr size_t kCaixas = 12;
  std::set<std::string> caixas;
  for (size_t i = 0; i < kCaixas; ++i) {
    caixas.insert(std::to_string(++numero));
    RecebeComEtiqueta(etiqueta, cfg, std::to_string(numero));
  }
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::minutes(2)));
  const std::set<std::string> devidas = Devidas(caixas);
  // What the printer kept, connection by connection (each recorded once it closed).
  const auto fim = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto gravada = [&](size_t n) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "/connection-%04zu.prn", n);
    return gravadas.path().toStdString() + nome;
  };
  while (!QFile::exists(QString::fromStdString(gravada(kCaixas))) && std::chrono::steady_clock::now() < fim)
    QTest::qWait(5);
  std::set<std::string> perdidas, guardadas;
  for (size_t n = 1; n <= kCaixas; ++n) {
    std::ifstream in(gravada(n), std::ios::binary);
    const std::string lido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t inicio = lido.find("^XA^FD"), fimNumero = lido.find("^FS", inicio);
    ASSERT_TRUE(inicio == 0 && fimNumero != std::string::npos) << n << ": " << lido.substr(0, 40);
    const std::string numeroLido = lido.substr(6, fimNumero - 6);
    if (n % c.cada == 0) {
      perdidas.insert(numeroLido);
    } else {
      EXPECT_TRUE(lido == "^XA^FD" + numeroLido + "^FS^FX" + corpo + "^XZ\r\n")
          << numeroLido << " kept whole";
      guardadas.insert(numeroLido);
    }
  }
  EXPECT_EQ(perdidas.size(), kCaixas / c.cada);
  EXPECT_EQ(guardadas.size() + perdidas.size(), kCaixas) << "one connection a box";
  EXPECT_EQ(devidas, perdidas) << "owed: exactly the labels the printer lost";
  const auto ditas = testsupport::Told(mensagens);
  EXPECT_TRUE(ditas.others.empty()) << ditas.others.front();
  if (c.ditaNaCaixa) {
    EXPECT_EQ(ditas.notPrinted, static_cast<int>(perdidas.size())) << "the operator was told of each";
    for (const auto& m : mensagens) {
      EXPECT_NE(m.find("A impressora da porta COM1 derrubou a conexão antes de confirmar a etiqueta."),
                std::string::npos)
          << m;
      EXPECT_NE(m.find("Etiqueta da caixa 778"), std::string::npos) << "names its box: " << m;
    }
  } else {
    EXPECT_TRUE(mensagens.empty()) << "no pop-up per box: " << mensagens.front();
    // Owed as labels that may have printed: the printer had them whole.
    for (const auto& d : recepcao::EtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal))
      if (caixas.count(d.NumeroCaixa)) {
        EXPECT_FALSE(d.NaoImpressa) << d.NumeroCaixa;
        EXPECT_TRUE(d.Recebida) << d.NumeroCaixa;
        EXPECT_FALSE(recepcao::MarcadaPorPadrao(d)) << d.NumeroCaixa << " not ticked to print again";
      }
    EXPECT_TRUE(kbtest::WaitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_AvisoEtiquetasDevidas" && w->isVisible())
          if (auto* texto = w->findChild<QLabel*>("lblMsg"))
            return texto->text().toStdString() ==
                   TextoEtiquetasDevidasPorta("COM1", 0, ETIMEDOUT, static_cast<int>(perdidas.size()));
      return false;
    })) << "the port's notice counts them";
  }
  impressora.terminate();
  EXPECT_TRUE(impressora.waitForFinished(60000));
}

// The printer resets some connections: every 4th one once it has read 200 bytes of a label larger
// than what it can hold unread (most of the label never reached it), or every 3rd once it has
// taken the whole label (whether it prints it is unknown: its system acknowledged every byte).
TEST_F(GravacaoCaixaDemo, ALabelWhosePrinterDroppedTheConnectionStaysOwedAndIsTold) {
  ImpressoraQueDerruba(
      {"reset after 200 bytes", {"--reset-every", "4", "--reset-after", "200"}, 4, size_t{1} << 20, true},
      77800000, 9063);
  ImpressoraQueDerruba({"reset after the whole label", {"--reset-every", "3"}, 3, 2000, false}, 77800100,
                       9064);
}

// A printer that closes each connection as soon as it has the format's end, the station's line end
// after it unread: it prints the label, and its close is a reset after every byte was
// acknowledged. Each label is owed as one that may have printed, none as not printed.
TEST_F(GravacaoCaixaDemo, ALabelThePrinterClosedOnAtTheFormatsEndIsOwedAsOneThatMayHavePrinted) {
  ImpressoraQueDerruba(
      {"closed at the format's end with the line end unread", {"--close-at-end"}, 1, 2000, false}, 77800200,
      9065);
}

// The notices of a printer that stopped, as they show (non-modal windows, no loop of their own):
// the text of each, by kind.
class AvisosImpressora : public QObject {
 public:
  AvisosImpressora() { qApp->installEventFilter(this); }
  ~AvisosImpressora() override { qApp->removeEventFilter(this); }
  // The notices of the port given, of one kind.
  size_t De(const std::string& porta, bool parada) const {
    size_t n = 0;
    for (const auto& t : parada ? paradas : voltas) n += t.find("porta " + porta + " ") != std::string::npos;
    return n;
  }
  std::vector<std::string> paradas, voltas;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType() || !static_cast<QWidget*>(o)->isWindow())
      return false;
    const QString nome = o->objectName();
    if (nome != "F_AvisoImpressoraParada" && nome != "F_AvisoImpressoraVoltou") return false;
    auto* rotulo = o->findChild<QLabel*>("lblMsg");
    (nome == "F_AvisoImpressoraParada" ? paradas : voltas)
        .push_back(rotulo ? rotulo->text().toStdString() : "");
    return false;
  }
};

// A paper change: the printer (the pseudo-terminal by its /dev/pts path, and the socat pair) stops
// reading for longer than the write time-out while boxes go on being received, and then reads
// again. The labels wait in line and arrive in the order of their boxes, each once and whole;
// nothing is owed and no pop-up stops the operator: one notice (non-modal) says the printer
// stopped, one says it is back. Only the stop's start is timed (a one-second write time-out); the
// stop limit is far beyond the test, and while the printer reads again the time-out is long.
TEST_F(GravacaoCaixaDemo, APaperChangeCostsOneNoticeAndNoBoxAndTheLabelsPrintInOrder) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  sim::PtyPair par(dir.path().toStdString(), "papA", "papB");
  const int outraPonta = open(par.B().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(outraPonta, 0);
  auto configura = [&](int segundos) {
    std::ofstream(dir.filePath("printers.ini").toStdString())
        << "[Settings]\nWriteTimeout=" << segundos
        << "\nCupsServer=" << dir.filePath("no-cups.sock").toStdString()
        << "\n[Ports]\nCOM4=device:" << ptsname(master) << "\nCOM3=device:" << par.A() << "\n";
  };
  const std::string grande(6000, 'X');
  demo->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
      "CODIGO_EMPRESA) VALUES (9063, 'Caixa 6K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t, 1)",
      {{"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + grande + "^XZ")}});
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(9063, "");
  AvisosImpressora avisos;
  int numero = 77900000;
  for (const auto& [porta, fd] : {std::pair<std::string, int>{"COM4", master}, {"COM3", outraPonta}}) {
    SCOPED_TRACE(porta);
    configura(1);
    cfg.porta = porta;
    mensagens.clear();
    std::vector<std::string> caixas;
    auto recebe = [&](int quantas) {
      for (int i = 0; i < quantas; ++i) {
        caixas.push_back(std::to_string(++numero));
        RecebeComEtiqueta(etiqueta, cfg, caixas.back());
      }
    };
    // More labels than the printer's line holds: it stops taking them.
    recebe(40);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (avisos.De(porta, true) == 0 && std::chrono::steady_clock::now() < limite) QTest::qWait(5);
    ASSERT_EQ(avisos.De(porta, true), 1u) << "the operator is told that the printer stopped";
    // The operator goes on receiving boxes while the printer is stopped.
    recebe(8);
    EXPECT_EQ(avisos.De(porta, true), 1u) << "once for the whole stop";
    EXPECT_EQ(avisos.De(porta, false), 0u);
    // The printer reads again.
    configura(600);
    const std::string lido = testsupport::ReadDeviceUntil(
        fd,
        [&](const std::string& d) {
          return LotesEtiquetaAtivos() == 0 && printers::PendingDocuments() == 0 &&
                 d.size() >= caixas.size() * ("^XA^FD^FS^FX^XZ\r\n" + grande + caixas.back()).size();
        },
        std::chrono::minutes(2), [] { QTest::qWait(2); });
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(60)));
    std::string esperado;
    for (const auto& c : caixas) esperado += "^XA^FD" + c + "^FS^FX" + grande + "^XZ\r\n";
    size_t igual = 0;
    while (igual < lido.size() && igual < esperado.size() && lido[igual] == esperado[igual]) ++igual;
    EXPECT_EQ(lido.size(), esperado.size()) << "every label once, whole, in the order of its box";
    EXPECT_EQ(igual, esperado.size()) << "first difference: " << lido.substr(igual, 40);
    EXPECT_TRUE(Devidas({caixas.begin(), caixas.end()}).empty()) << "nothing owed";
    EXPECT_TRUE(mensagens.empty()) << mensagens.size() << " pop-ups: " << mensagens.front();
    const auto fim = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (avisos.De(porta, false) == 0 && std::chrono::steady_clock::now() < fim) QTest::qWait(5);
    EXPECT_EQ(avisos.De(porta, false), 1u) << "and once that it is back";
    EXPECT_EQ(avisos.De(porta, true), 1u);
  }
  close(outraPonta);
  close(master);
}

// The label in flight when a stop outlasts its limit (a one-second write time-out and stop limit,
// a label larger than the pseudo-terminal holds): its batch ends and tells the operator, the rest
// of the label goes on in the background, and meanwhile it is neither offered nor printed again;
// once the printer took it whole it is owed no more. Box after box, it arrives once.
TEST_F(GravacaoCaixaDemo, ALabelStillInFlightAfterItsBatchGaveUpPrintsOnceAndIsThenOwedNoMore) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::ofstream(dir.filePath("printers.ini").toStdString())
      << "[Settings]\nWriteTimeout=1\nStopLimit=1\nCupsServer=" << dir.filePath("no-cups.sock").toStdString()
      << "\n[Ports]\nCOM4=device:" << ptsname(master) << "\n";
  const std::string grande(256 * 1024, 'X');
  demo->Execute(
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
      "CODIGO_EMPRESA) VALUES (9064, 'Caixa 256K', 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', 1, 1, :t, 1)",
      {{"t", db::Variant("^XA^FD<<CAIXA>>^FS^FX" + grande + "^XZ")}});
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  const recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(9064, "COM4");
  for (const std::string numero : {"77703001", "77703002"}) {
    SCOPED_TRACE(numero);
    mensagens.clear();
    RecebeComEtiqueta(etiqueta, cfg, numero);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::minutes(2)));
    EXPECT_TRUE(mensagens.empty()) << "its batch gave up without a pop-up (its label stays owed)";
    ASSERT_EQ(printers::PendingDocuments(), 1) << "the rest of the label is on its way";
    const auto listadas = recepcao::EtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal);
    ASSERT_EQ(listadas.size(), 1u);
    EXPECT_TRUE(listadas[0].EmImpressao) << "still on its way";
    recepcao::OfereceEtiquetasDevidas(listadas,
                                      [](const auto&) { ADD_FAILURE() << "offered while on its way"; });
    EXPECT_EQ(recepcao::ReimprimeEtiquetasDevidas(db::Variant(idRecepcao), dados.nomeTerminal,
                                                  [&](const recepcao::TEtiquetaDevida& d, double) {
                                                    etiqueta.Imprime(cfg, d.IdItemRecepcao, 0, [] {});
                                                    return true;
                                                  }),
              0);
    // The printer reads again.
    const std::string inteira = "^XA^FD" + numero + "^FS^FX" + grande + "^XZ\r\n";
    const std::string lido = testsupport::ReadDeviceUntil(
        master,
        [&](const std::string& d) {
          return d.size() >= inteira.size() && printers::PendingDocuments() == 0 &&
                 LotesEtiquetaAtivos() == 0;
        },
        std::chrono::minutes(2), [] { QTest::qWait(2); });
    EXPECT_EQ(lido.size(), inteira.size());
    EXPECT_EQ(lido.rfind("^XA^FD" + numero + "^FS^FX", 0), 0u) << "once, whole";
    EXPECT_TRUE(Devidas({numero}).empty()) << "it got there: owed no more";
  }
  close(master);
}

// A busy database (another station keeps its write lock) while a box's label prints: the label
// reached the printer, so the refused stamp of its layout's last use changes nothing, it is not
// told as not printed nor offered again, and its record, whose delete was refused too, goes once
// the database lets it. Box after box.
TEST_F(GravacaoCaixaDemo, ABusyDatabaseWhileALabelPrintsNeverMakesItOwed) {
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  const recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(8002, "COM1");
  const std::string registros =
      "SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = " + Id();
  demo->SetBusyTimeout(300);
  auto vizinha = erp::OpenSession(dir.filePath("demo.db").toStdString(), "SUPERVISOR");
  for (const std::string numero : {"77704001", "77704002"}) {
    SCOPED_TRACE(numero);
    // The batch waits for the label lock until the other station holds the database.
    SecaoCriticaEtiqueta.Acquire();
    RecebeComEtiqueta(etiqueta, cfg, numero);
    vizinha->StartTransaction();
    vizinha->Execute("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = DESCRICAO WHERE SEQUENCIAL_PRODUTO = " +
                     std::to_string(static_cast<int64_t>(produto)));
    SecaoCriticaEtiqueta.Release();
    const auto recebidas = rede.Recebidas(1);
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_NE(recebidas[0].find("^FD" + numero + "^FS"), std::string::npos) << recebidas[0];
    EXPECT_TRUE(mensagens.empty()) << mensagens.front();
    EXPECT_TRUE(Devidas({numero}).empty()) << "printed: not offered again";
    EXPECT_EQ(Valor(registros).AsInteger(), 1) << "its delete waits for the database";
    vizinha->Commit();
    EXPECT_TRUE(Devidas().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Valor(registros).AsInteger() == 0; }, 60000))
        << "the record goes once the database lets it";
  }
  demo->SetBusyTimeout(db::Session::DefaultBusyTimeout());
}

// The host binds its session again (DBSync) while box labels print, after every box and over and
// over while batches run: every label prints once, none is owed and nothing is told.
TEST_F(GravacaoCaixaDemo, TheHostBindingItsSessionAgainWhileLabelsPrintStopsNoLabel) {
  recepcao::TEtiquetaCaixaRecebida etiqueta;
  const recepcao::TConfiguracaoEtiquetaCaixa cfg = EtiquetaCaixa(8002, "COM1");
  constexpr int kCaixas = 30;
  std::set<std::string> caixas;
  int duranteLotes = 0;
  auto sincroniza = [&] {
    if (LotesEtiquetaAtivos() > 0) ++duranteLotes;
    kb::DBSync(demo.get());
  };
  for (int i = 0; i < kCaixas; ++i) {
    caixas.insert(std::to_string(77705001 + i));
    RecebeComEtiqueta(etiqueta, cfg, std::to_string(77705001 + i));
    sincroniza();
  }
  const auto fim = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (LotesEtiquetaAtivos() > 0 && std::chrono::steady_clock::now() < fim) {
    sincroniza();
    QTest::qWait(1);
  }
  EXPECT_GE(duranteLotes, 1) << "the host bound its session while batches ran";
  const auto recebidas = rede.Recebidas(kCaixas);
  std::set<std::string> impressas;
  for (const auto& r : recebidas) {
    const size_t p = r.find("^FD7770");
    if (p != std::string::npos) impressas.insert(r.substr(p + 3, 8));
  }
  EXPECT_EQ(recebidas.size(), static_cast<size_t>(kCaixas)) << "each label once";
  EXPECT_EQ(impressas, caixas);
  EXPECT_TRUE(mensagens.empty()) << mensagens.size() << ": " << mensagens.front();
  EXPECT_TRUE(Devidas(caixas).empty());
}

}  // namespace
