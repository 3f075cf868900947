// Pallet addressing: scans against the cold store of PalletsFixture, by keyboard and through a
// serial reader on a pseudo-terminal, with what the database holds after each scan.
#include <fcntl.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <map>

#include "PalletsFixture.h"
#include "PtyPair.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "forms/Guard.h"
#include "host/Library.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "support/RealModal.h"

namespace {

const std::string kSemEndereco =
    "Atenção!\rÉ necessário informar o Endereço antes de realizar a leitura do Pallet.";
const std::string kUnico =
    "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Único e já existe um pallet endereçado.";

std::string Coletivo(int posicoes, int existentes) {
  return "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Coletivo com Capacidade para " +
         std::to_string(posicoes) + " Pallets\re já existe(m) " + std::to_string(existentes) +
         " Pallets endereçados.";
}

class EnderecamentoTest : public PalletsTest {
 protected:
  std::unique_ptr<TF_EnderecamentoPallet> Abre() {
    auto w = std::make_unique<TF_EnderecamentoPallet>();
    w->Show();
    QCoreApplication::processEvents();
    return w;
  }
  // Types an address code and leaves the edit; a refusal's silent abort is what leaving would do.
  static void Endereco(TF_EnderecamentoPallet& w, const std::string& busca) {
    w.nEdtEnderecoEnter();
    w.nEdtEndereco->setText(QString::fromStdString(busca));
    try {
      w.nEdtEnderecoExit();
    } catch (const forms::EAbort&) {
    }
  }
  // Picks an address code from the address lookup.
  static void Escolhe(TF_EnderecamentoPallet& w, const std::string& busca) {
    int vezes = 0;
    forms::ScopedModalHook<TF_PesquisaGlobal5> pesquisa([&](TF_PesquisaGlobal5& p) {
      ++vezes;
      ASSERT_TRUE(p.Query.Locate("Código", db::Variant(busca)));
      p.B_OKClick();
    });
    try {
      w.b_enderecoClick();
    } catch (const forms::EAbort&) {
    }
    EXPECT_EQ(vezes, 1);
  }
  double CamaraDe(int pallet) {
    const db::Variant v =
        Scalar("SELECT ID_CAMARA FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id", {{"id", pallet}});
    return v.IsNull() ? 0 : v.AsFloat();
  }
};

// One step of a scanning session: "A" types an address, "S" scans a code, "OP" sets the
// operation (E/S). Then: the pop-ups shown, the list, and where each pallet named is.
struct Passo {
  std::string acao;
  std::string valor;
  std::vector<std::string> popups;
  std::string lista;
  std::map<int, double> enderecos;
  std::string dialogo = "";  // an error dialog expected
};

TEST_F(EnderecamentoTest, ScansAgainstTheColdStore) {
  Estacao("T");
  auto w = Abre();
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_TRUE(w->pnlCodBar->isEnabled());
  EXPECT_FALSE(w->pnlCamara->isVisible()) << "the chamber is not asked for";
  const std::vector<Passo> passos = {
      {"S", "P1", {kSemEndereco}, "", {{1, 0}}},
      {"A", "1002", {kUnico}, "", {}},
      {"A", "2004", {Coletivo(4, 4)}, "", {}},
      {"A",
       "3001",
       {},
       "",
       {},
       "Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: \"AVARIA\" !"},
      {"A", "6001", {"P:Endereço não encontrado ou não disponível!"}, "", {}},
      {"A", "1001", {}, "", {}},
      {"S",
       "X123",
       {"Etiqueta fora do Padrão de Pallet!\rA 1° posição deve ser \"P\" e foi lido \"X\""},
       "",
       {}},
      {"S",
       "P12A",
       {"Etiqueta fora do Padrão de Pallet!\rO N° do Pallet lido \"12A\" deve ser numérico!"},
       "",
       {}},
      {"S", "P999", {"P:Pallet \"999\" não encontrado!"}, "", {}},
      {"S", "P3", {"P:Operação não permitida! O Pallet \"3\" está \"ABERTO\" !"}, "", {{3, 0}}},
      {"S", "P1", {}, "1", {{1, 101}}},
      {"S", " P1 ", {}, "1", {{1, 101}}},
      // A single address takes one pallet, counting the list.
      {"S", "P2", {kUnico}, "1", {{1, 101}, {2, 0}}},
      // Changing the address empties the list; a collective address takes its positions only.
      {"A", "2001", {}, "", {}},
      {"S", "P2", {}, "2", {{2, 103}}},
      {"S", "P4", {}, "2, 4", {{2, 103}, {4, 103}}},
      {"S", "P5", {Coletivo(2, 2)}, "2, 4", {{5, 0}}},
      // No mixing of products.
      {"A", "4001", {}, "", {}},
      {"S", "P6", {}, "6", {{6, 106}}},
      {"S", "P7", {}, "6, 7", {{6, 106}, {7, 106}}},
      {"S",
       "P8",
       {"Já existem 2 Pallets do Produto 100 - Picanha endereçadas neste endereço, e não é permitido "
        "misturar "
        "Produtos! Por favor, verifique!"},
       "6, 7",
       {{6, 106}, {7, 106}, {8, 0}}},
      // An address scanned by its label.
      {"S", "E107", {}, "", {}},
      {"S", "P9", {}, "9", {{9, 107}}},
      // The market is compared only when both are set.
      {"A", "7001", {}, "", {}},
      {"S", "P10", {"Mercado de Destino do Pallet difere do Mercado de Destino do Endereço."}, "", {{10, 0}}},
      {"S", "P11", {}, "11", {{11, 109}}},
      // Exit: address and chamber labels do nothing; the whole list is taken out again.
      {"OP", "S", {}, "", {}},
      {"S", "E101", {}, "", {}},
      {"S", "C5", {}, "", {}},
      {"S", "P6", {}, "6", {{6, 0}, {7, 106}}},
      {"S", "P7", {}, "6, 7", {{6, 0}, {7, 0}}},
      {"S", "P3", {"P:Operação não permitida! O Pallet \"3\" está \"ABERTO\" !"}, "6, 7", {}},
  };
  for (size_t i = 0; i < passos.size(); ++i) {
    const Passo& p = passos[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + p.acao + " " + p.valor);
    if (!p.dialogo.empty())
      dialogs_.Expect({.type = forms::mtError, .text = p.dialogo, .answer = forms::mrOk});
    if (p.acao == "A") Endereco(*w, p.valor);
    if (p.acao == "S") w->ProcessaCodigo(p.valor);
    if (p.acao == "OP") w->SetItemIndexOperacao(p.valor == "S" ? 1 : 0);
    EXPECT_EQ(TakePopups(), p.popups);
    EXPECT_EQ(w->ClausulaIn(), p.lista);
    for (const auto& [pallet, endereco] : p.enderecos)
      EXPECT_EQ(EnderecoDe(pallet), endereco) << "pallet " << pallet;
    EXPECT_FALSE(EmTransacao()) << "every confirm ends its unit of work";
  }
  EXPECT_TRUE(dialogs_.VerifyAllShown());
  EXPECT_EQ(Scalar("SELECT ALOCADO FROM VESKA_MAT.ENDERECO_ALMOXARIFADO WHERE ID_ENDERECO_ALMOXARIFADO = 106")
                .AsInteger(),
            0)
      << "an address left empty is free again";
  EXPECT_EQ(Scalar("SELECT ALOCADO FROM VESKA_MAT.ENDERECO_ALMOXARIFADO WHERE ID_ENDERECO_ALMOXARIFADO = 103")
                .AsInteger(),
            1);
}

TEST_F(EnderecamentoTest, ChamberFirstFillsTheFirstFreeAddressCheckedLikeATypedOne) {
  Exec("UPDATE VESKA_PCP.PARAMETROS SET INFORMA_CAMARA_ENDERECAMENTO = 1");
  // The first free address by description is B01, which is blocked.
  Exec("UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO SET DESCRICAO = 'AAA' WHERE ID_ENDERECO_ALMOXARIFADO = 105");
  Estacao("T");
  auto w = Abre();
  EXPECT_TRUE(w->pnlCamara->isVisible());
  dialogs_.Expect(
      {.type = forms::mtError,
       .text = "Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: \"AVARIA\" !",
       .answer = forms::mrOk});
  w->ProcessaCodigo("C50");
  EXPECT_EQ(w->nEdtCamara->Value(), 5);
  EXPECT_EQ(w->IdEndereco(), 0) << "the blocked address is not taken";
  w->ProcessaCodigo("P1");
  EXPECT_EQ(TakePopups(), std::vector<std::string>{kSemEndereco});
  // A chamber of the other company is not found by its label.
  dialogs_.Expect(
      {.type = forms::mtError,
       .text = "Atenção! Câmara não encontrada ou não pertence a Empresa conectada. Por favor, verifique!",
       .answer = forms::mrOk});
  EXPECT_THROW(w->ProcessaCodigo("C60"), forms::EAbort);
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

// A chamber whose addresses are all taken leaves no address in force: a pallet scanned then is
// refused for want of an address, never placed at the address of the chamber chosen before.
TEST_F(EnderecamentoTest, AChamberWithoutAFreeAddressLeavesNoneInForce) {
  Exec("UPDATE VESKA_PCP.PARAMETROS SET INFORMA_CAMARA_ENDERECAMENTO = 1");
  Exec(
      "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
      "VALUES (7, 70, 'CAMARA SETE', 1, 7)");
  PalletsTest::Endereco(701, "7701", "U", 1, 1, "", 10, 70);
  Pallet(30, 1, "C", 701);  // the chamber's one address is taken
  Estacao("T");
  auto w = Abre();
  w->ProcessaCodigo("C50");
  ASSERT_NE(w->IdEndereco(), 0) << "chamber 5 has a free address";
  w->ProcessaCodigo("C70");
  EXPECT_EQ(w->nEdtCamara->Value(), 7);
  EXPECT_EQ(w->IdEndereco(), 0);
  EXPECT_TRUE(w->nEdtEndereco->text().isEmpty());
  EXPECT_TRUE(w->lblEndereco->text().isEmpty());
  EXPECT_TRUE(TakePopups().empty());
  w->ProcessaCodigo("P1");
  EXPECT_EQ(TakePopups(), std::vector<std::string>{kSemEndereco});
  EXPECT_EQ(EnderecoDe(1), 0) << "not placed in chamber 5";
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

// Pallets already stored at a no-mix address count for its rule whatever chamber they were
// stored with.
TEST_F(EnderecamentoTest, PalletsStoredWithAnotherChamberCountForTheNoMixRule) {
  Estacao("T");
  Pallet(31, 2, "C", 106);
  Exec("UPDATE VESKA_PCP.PALLET SET ID_CAMARA = 60 WHERE ID_PALLET = 31");
  auto w = Abre();
  Endereco(*w, "4001");
  ASSERT_EQ(w->IdEndereco(), 106);
  w->ProcessaCodigo("P6");
  EXPECT_EQ(TakePopups(), std::vector<std::string>{
                              "Já existem 1 Pallets do Produto 200 - Alcatra endereçadas neste endereço, e "
                              "não é permitido misturar Produtos! Por favor, verifique!"});
  EXPECT_EQ(EnderecoDe(6), 0);
}

// The window's list of pallets goes into its statements in IN lists of at most 1,000 values, the
// most the database takes in one: the grid of a session of 1,001 pallets lists them all, and the
// address's capacity counts them all. (A session of that many scans is left out: every scan places
// the whole list again, so it costs the square of the list.)
TEST_F(EnderecamentoTest, AListOfMorePalletsThanOneInListTakesIsFilteredInGroups) {
  auto lista = [](int primeiro, int quantos) {
    std::string l;
    for (int k = 0; k < quantos; ++k) l += (k ? ", " : "") + std::to_string(primeiro + k);
    return l;
  };
  struct {
    int quantos;
    std::string filtro;
  } casos[] = {
      {1, "P.ID_PALLET IN (5000)"},
      {1000, "P.ID_PALLET IN (" + lista(5000, 1000) + ")"},
      {1001, "(P.ID_PALLET IN (" + lista(5000, 1000) + ") OR P.ID_PALLET IN (6000))"},
      {2001, "(P.ID_PALLET IN (" + lista(5000, 1000) + ") OR P.ID_PALLET IN (" + lista(6000, 1000) +
                 ") OR P.ID_PALLET IN (7000))"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FiltroListaPallets("P.ID_PALLET", lista(5000, c.quantos)), c.filtro) << c.quantos;

  constexpr int kPallets = 1001;
  PalletsTest::Endereco(801, "8801", "C", kPallets, 1);
  for (int k = 0; k < kPallets; ++k) Pallet(5000 + k, 1, "C", 801);
  const std::string pallets = lista(5000, kPallets);
  std::string erro = "(no error)";
  try {
    Scalar("SELECT COUNT(*) FROM VESKA_PCP.PALLET P WHERE P.ID_PALLET IN (" + pallets + ")");
  } catch (const db::EDatabaseError& e) {
    erro = e.Message();
  }
  EXPECT_EQ(erro, "ORA-01795: maximum number of expressions in a list is 1000")
      << "one list of them all is refused, as the database refuses it";
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM VESKA_PCP.PALLET P WHERE " + FiltroListaPallets("P.ID_PALLET", pallets))
          .AsInteger(),
      kPallets);
  // The window's grid with the list where its empty list stands.
  Estacao("T");
  auto w = Abre();
  w->Q_EnderecamentoPallet.Close();
  SubstituiTextoSQL(w->Q_EnderecamentoPallet, " AND PA.ID_PALLET IN (0)",
                    " AND " + FiltroListaPallets("PA.ID_PALLET", pallets));
  w->Q_EnderecamentoPallet.Open();
  EXPECT_EQ(w->Q_EnderecamentoPallet.RecordCount(), kPallets);
  EXPECT_EQ(w->Q_EnderecamentoPallet.FieldByName("QTDE_PALLET").AsInteger(), kPallets);
}

// The products and mixed-pallet rules at a no-mix address, and the chamber a placed pallet is
// stored with, for each way of choosing the address.
TEST_F(EnderecamentoTest, PlacedPalletTakesItsAddressChamberAndTheNoMixRuleHowEverTheAddressIsChosen) {
  const std::string misto =
      "Em endereços que não permitem misturar produtos, não é permitido endereçar pallets mistos! Por favor, "
      "verifique";
  const std::string produtos =
      "Já existem 1 Pallets do Produto 100 - Picanha endereçadas neste endereço, e não é permitido misturar "
      "Produtos! "
      "Por favor, verifique!";
  struct Caso {
    std::string nome;
    int informaCamara;
    bool lookup;
  };
  Estacao("T");
  for (const Caso& c : std::vector<Caso>{
           {"typed, chamber first with any chamber", 1, false}, {"lookup", 0, true}, {"typed", 0, false}}) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE VESKA_PCP.PARAMETROS SET INFORMA_CAMARA_ENDERECAMENTO = :i", {{"i", c.informaCamara}});
    auto w = Abre();
    ASSERT_EQ(w->nEdtCamara->Value(), 0);
    if (c.lookup)
      Escolhe(*w, "4001");
    else
      Endereco(*w, "4001");
    ASSERT_EQ(w->IdEndereco(), 106);
    EXPECT_TRUE(TakePopups().empty());
    w->ProcessaCodigo("P9");
    EXPECT_EQ(TakePopups(), std::vector<std::string>{misto});
    EXPECT_EQ(EnderecoDe(9), 0);
    w->ProcessaCodigo("P6");
    EXPECT_TRUE(TakePopups().empty());
    EXPECT_EQ(EnderecoDe(6), 106);
    EXPECT_EQ(CamaraDe(6), 50) << "the address's chamber";
    w->ProcessaCodigo("P8");
    EXPECT_EQ(TakePopups(), std::vector<std::string>{produtos});
    EXPECT_EQ(EnderecoDe(8), 0);
    EXPECT_FALSE(EmTransacao());
    w->Close();
    Exec("begin veska_pcp.pkg_pallet.desalocar_pallet(6); end;");
  }
}

// A refused address leaves no address in force and ends the list of the one before it.
TEST_F(EnderecamentoTest, RefusedAddressClearsTheAddressInForce) {
  Estacao("T");
  auto w = Abre();
  Endereco(*w, "4001");
  w->ProcessaCodigo("P6");
  ASSERT_EQ(EnderecoDe(6), 106);
  ASSERT_EQ(w->ClausulaIn(), "6");
  // Refused for its type, then for being blocked.
  Endereco(*w, "1002");
  EXPECT_EQ(TakePopups(), std::vector<std::string>{kUnico});
  EXPECT_EQ(w->IdEndereco(), 0);
  EXPECT_EQ(w->ClausulaIn(), "");
  Endereco(*w, "4001");
  ASSERT_EQ(w->IdEndereco(), 106);
  w->ProcessaCodigo("P7");
  EXPECT_EQ(w->ClausulaIn(), "7");
  EXPECT_EQ(CamaraDe(7), 50) << "placed after a refused address, in its address's chamber";
  dialogs_.Expect(
      {.type = forms::mtError,
       .text = "Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: \"AVARIA\" !",
       .answer = forms::mrOk});
  Endereco(*w, "3001");
  EXPECT_TRUE(dialogs_.VerifyAllShown());
  EXPECT_EQ(w->IdEndereco(), 0);
  EXPECT_EQ(w->nEdtEndereco->text(), "");
  EXPECT_EQ(w->ClausulaIn(), "");
  w->ProcessaCodigo("P4");
  EXPECT_EQ(TakePopups(), std::vector<std::string>{kSemEndereco});
  EXPECT_EQ(EnderecoDe(4), 0);
  EXPECT_EQ(EnderecoDe(7), 106);
}

// An address picked from the lookup starts a new list, as a typed one does: the pallets placed at
// the one before stay there.
TEST_F(EnderecamentoTest, AddressFromTheLookupStartsANewList) {
  Estacao("T");
  auto w = Abre();
  Escolhe(*w, "4001");
  w->ProcessaCodigo("P6");
  ASSERT_EQ(EnderecoDe(6), 106);
  Escolhe(*w, "5001");
  EXPECT_EQ(w->IdEndereco(), 107);
  EXPECT_EQ(w->ClausulaIn(), "");
  w->ProcessaCodigo("P7");
  EXPECT_EQ(EnderecoDe(7), 107);
  EXPECT_EQ(EnderecoDe(6), 106);
  EXPECT_EQ(w->ClausulaIn(), "7");
  EXPECT_TRUE(TakePopups().empty());
}

// Each confirm checks the whole list again: a listed pallet whose market another station changed
// undoes the confirm and empties the list; what earlier confirms placed stays.
TEST_F(EnderecamentoTest, ConfirmRefusesAListedPalletOfAnotherMarket) {
  Estacao("T");
  auto w = Abre();
  Endereco(*w, "7001");
  w->ProcessaCodigo("P11");
  ASSERT_EQ(EnderecoDe(11), 109);
  Exec("UPDATE VESKA_PCP.PALLET SET ID_DESTINO_ABATE = 2 WHERE ID_PALLET = 11");
  w->ProcessaCodigo("P1");
  EXPECT_EQ(TakePopups(),
            std::vector<std::string>{
                "P:Mercado de Destino do Pallet: 11 difere do Mercado de Destino do Endereço."});
  EXPECT_EQ(EnderecoDe(1), 0);
  EXPECT_EQ(EnderecoDe(11), 109);
  EXPECT_EQ(w->ClausulaIn(), "");
  EXPECT_FALSE(EmTransacao());
}

TEST_F(EnderecamentoTest, HostUnitOfWorkIsJoinedAndNeverEndedByTheWindow) {
  Estacao("T");
  auto w = Abre();
  db::TDatabase* base = db::TDatabase::Find("data_base");
  base->StartTransaction();
  Exec("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'PICANHA HOST' WHERE SEQUENCIAL_PRODUTO = 1");
  Endereco(*w, "5001");
  w->ProcessaCodigo("P1");
  EXPECT_EQ(EnderecoDe(1), 107);
  EXPECT_TRUE(base->InTransaction()) << "the placement joined the host's unit";
  // Emptying the list (operation change) leaves the host's work alone.
  w->SetItemIndexOperacao(1);
  EXPECT_TRUE(base->InTransaction());
  EXPECT_EQ(Scalar("SELECT DESCRICAO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1").AsString(),
            "PICANHA HOST");
  base->Rollback();
  EXPECT_EQ(EnderecoDe(1), 0);
  EXPECT_EQ(Scalar("SELECT DESCRICAO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1").AsString(),
            "Picanha");
}

TEST_F(EnderecamentoTest, ServerRefusesAnOverfullAddressAndTheConfirmUndoesTheWholeList) {
  Exec(
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO) VALUES (30, 1, 'X', "
      "'N')");
  for (const auto& [bloco, erro] : std::vector<std::pair<std::string, std::string>>{
           {"begin veska_pcp.pkg_pallet.alocar_pallet(1, 102, 50); end;", "ORA-20106"},
           {"begin veska_pcp.pkg_pallet.alocar_pallet(1, 104, 50); end;", "ORA-20106"},
           {"begin veska_pcp.pkg_pallet.alocar_pallet(1, 105, 50); end;", "ORA-20105"},
           {"begin veska_pcp.pkg_pallet.alocar_pallet(30, 107, 50); end;", "ORA-20102"},
           {"begin veska_pcp.pkg_pallet.alocar_pallet(999, 107, 50); end;", "ORA-20101"},
           {"begin veska_pcp.pkg_pallet.alocar_pallet(1, 999, 50); end;", "ORA-20103"},
       }) {
    SCOPED_TRACE(bloco);
    try {
      Exec(bloco);
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(erro), std::string::npos) << e.what();
    }
  }
  Exec("begin veska_pcp.pkg_pallet.alocar_pallet(21, 104, 50); end;");  // already there: unchanged
  EXPECT_EQ(EnderecoDe(21), 104);

  // Another station changes a listed pallet between two scans: the confirm fails on it, undoes
  // the whole list and empties it.
  Estacao("T");
  auto w = Abre();
  Endereco(*w, "5001");
  w->ProcessaCodigo("P1");
  ASSERT_EQ(EnderecoDe(1), 107);
  Exec("UPDATE VESKA_PCP.PALLET SET SITUACAO = 'X', ID_ENDERECO_ALMOXARIFADO = NULL WHERE ID_PALLET = 1");
  try {
    w->ProcessaCodigo("P2");
    ADD_FAILURE() << "accepted";
  } catch (const forms::Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("ORA-20102"), std::string::npos) << m;
    const std::string fim = "\r\rOperação cancelada!";
    ASSERT_GE(m.size(), fim.size());
    EXPECT_EQ(m.substr(m.size() - fim.size()), fim);
  }
  EXPECT_TRUE(TakePopups().empty());
  EXPECT_EQ(EnderecoDe(2), 0) << "rolled back with the list";
  EXPECT_EQ(w->ClausulaIn(), "");
  EXPECT_FALSE(EmTransacao());
}

TEST_F(EnderecamentoTest, KeyboardReaderTypesIntoTheBarcodeEdit) {
  Estacao("T");
  auto w = Abre();
  w->activateWindow();
  auto digita = [&](const std::string& codigo) {
    w->EdtCodBar->setFocus();
    QTest::keyClicks(w->EdtCodBar, QString::fromStdString(codigo));
    QTest::keyClick(w->EdtCodBar, Qt::Key_Return);
    QCoreApplication::processEvents();
  };
  digita("e107");  // the edit upper-cases what is typed
  EXPECT_EQ(w->IdEndereco(), 107);
  EXPECT_EQ(w->EdtCodBar->text(), "") << "cleared after each code";
  digita("p1");
  EXPECT_EQ(EnderecoDe(1), 107);
  int f7 = Qt::Key_F7;
  w->FormKeyDown(f7, Qt::NoModifier);
  digita("p1");
  EXPECT_EQ(EnderecoDe(1), 0);
  EXPECT_TRUE(TakePopups().empty());
}

// The addressing window in its real modal loop, opened by a station window's button inside that
// window's real loop: the codes the keyboard reader types address a pallet (and take it out again in
// the exit operation, F7), and the window closes by its exit key F1 and by Escape.
TEST_F(EnderecamentoTest, InItsRealLoopTypedCodesAddressAPalletAndItClosesByItsKeys) {
  Estacao("T");
  forms::ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  const struct {
    Qt::Key sai;
    bool saida;  // the exit operation
    double endereco;
  } casos[] = {{Qt::Key_F1, false, 107}, {Qt::Key_Escape, true, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.saida ? "Escape" : "F1");
    forms::TForm posto;
    posto.setObjectName("F_Posto");
    auto* abre = new QPushButton(QStringLiteral("&Endereçar"), &posto);
    (new QVBoxLayout(&posto))->addWidget(abre);
    forms::Connect(abre, &QPushButton::clicked, &posto, [] {
      TF_EnderecamentoPallet janela;
      janela.ShowModal();
    });
    kbtest::NextModal<forms::TForm> estacao("F_Posto", [&](forms::TForm& p) {
      kbtest::NextModal<TF_EnderecamentoPallet> enderecamento([&](TF_EnderecamentoPallet& e) {
        const auto digita = [&](const char* codigo) {
          QTest::keyClicks(e.EdtCodBar, QString::fromUtf8(codigo));
          QTest::keyClick(e.EdtCodBar, Qt::Key_Return);
        };
        // The window starts in the address field: the operator puts the reader in the barcode one.
        QTest::mouseClick(e.EdtCodBar, Qt::LeftButton);
        digita("e107");
        if (c.saida) kbtest::Key(e, Qt::Key_F7);
        digita("p1");
        EXPECT_EQ(EnderecoDe(1), c.endereco);
        kbtest::Key(e, c.sai);
      });
      kbtest::Click(abre);
      EXPECT_TRUE(enderecamento.Acted());
      ASSERT_TRUE(kbtest::Activate(p));
      kbtest::CloseByWindowManager(&p);
    });
    forms::RunGuarded([&] { posto.ShowModal(); });
    EXPECT_FALSE(posto.isVisible());
  }
  EXPECT_TRUE(TakePopups().empty());
}

TEST_F(EnderecamentoTest, SerialReaderScansInAndOut) {
  sim::PtyPair pty(Folder(), "leitorA", "leitorB");
  MapPorts({{"COM3", pty.A()}});
  Estacao("S");
  const int fd = open(pty.B().c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  auto envia = [&](const std::string& texto) {
    for (char c : texto) {
      ASSERT_EQ(write(fd, &c, 1), 1);
      QTest::qWait(1);
    }
  };
  for (int abertura = 0; abertura < 2; ++abertura) {
    SCOPED_TRACE("opening " + std::to_string(abertura + 1));
    auto w = Abre();
    EXPECT_FALSE(w->pnlCodBar->isEnabled());
    EXPECT_TRUE(w->B_CodBarManual->isVisible());
    ASSERT_TRUE(w->ComPort3.Connected());
    envia("E107\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->IdEndereco() == 107; }, 30000));
    envia("P1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnderecoDe(1) == 107; }, 30000));
    envia("P2\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnderecoDe(2) == 107; }, 30000));
    EXPECT_EQ(w->ClausulaIn(), "1, 2");
    int tecla = Qt::Key_F7;
    w->FormKeyDown(tecla, Qt::NoModifier);
    EXPECT_EQ(w->Operacao(), "S");
    envia("P2\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnderecoDe(2) == 0; }, 30000));
    EXPECT_EQ(EnderecoDe(1), 107);
    envia("P1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnderecoDe(1) == 0; }, 30000));
    EXPECT_TRUE(TakePopups().empty());
    w->Close();
  }
  close(fd);
}

}  // namespace

#include "erp/Users.h"

namespace {

// The demo cold store: the frame lists a demo pallet, and a demo pallet goes into a free address
// and out again through the window.
TEST(PalletsDemo, DemoColdStoreTakesAndGivesBackPallets) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/demo.db";
  erp::DemoOptions options;
  options.rolePassword = "demo-role";
  erp::DemoDatabase::Create(path, options);
  auto session = erp::OpenSession(path, "OPERADOR");
  setenv("ClientName", "RECEPCAO01", 1);
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(session.get());
  session->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  forms::ScriptedDialogPresenter dialogs([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<std::string> popups;
  forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem> hook([&](TF_ImpressaoEtiquetasMensagem& w) {
    popups.push_back(w.Label1->text().toStdString() + w.PanelCaption());
    w.SpeedButton1->click();
  });
  auto endereco = [&](int pallet) {
    auto st = session->Prepare(
        "SELECT NVL(ID_ENDERECO_ALMOXARIFADO, 0) FROM VESKA_PCP.PALLET WHERE ID_PALLET = :p");
    st->Bind({{"p", pallet}});
    EXPECT_TRUE(st->Step());
    const double v = st->Column(0).AsFloat();
    st->Reset();
    return v;
  };
  {
    // Pallet 5 (complete, not placed) to the free single address 1102, then out again. The
    // station reads by serial port: codes are handed over as the reader would.
    dialogs.Expect({.text = "Leitor Serial parametrizado \"COM3\" não existe ou está indisponível."});
    TF_EnderecamentoPallet w;
    w.Show();
    EXPECT_EQ(popups, std::vector<std::string>{"Não foi possível iniciar o leitor na porta: COM3"});
    popups.clear();
    w.nEdtEnderecoEnter();
    w.nEdtEndereco->setText("1102");
    w.nEdtEnderecoExit();
    w.ProcessaCodigo("P5");
    EXPECT_EQ(endereco(5), 1102);
    w.SetItemIndexOperacao(1);
    w.ProcessaCodigo("P5");
    EXPECT_EQ(endereco(5), 0);
    // The no-mix address of picanha refuses the pallet of another product.
    w.SetItemIndexOperacao(0);
    w.nEdtEnderecoEnter();
    w.nEdtEndereco->setText("1201");
    w.nEdtEnderecoExit();
    w.ProcessaCodigo("P5");
    EXPECT_EQ(endereco(5), 0);
    ASSERT_EQ(popups.size(), 1u) << ::testing::PrintToString(popups);
    EXPECT_NE(popups[0].find("não é permitido misturar Produtos"), std::string::npos) << popups[0];
    w.Close();
  }
  kb::LibraryExit();
  unsetenv("ClientName");
}

}  // namespace
