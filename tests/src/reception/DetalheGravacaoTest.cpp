// The detail window's item insert: one unit of work per call (rolled back whole at every failure
// point, also when it joined the caller's unit), labels that reach the network label printer only
// after the commit, hook racks, palletizing at the window and the automatic pallet with its
// refusals, and the layout choice of the box label.
#include <QApplication>
#include <cstdlib>
#include <fstream>

#include "LabelPrinterSim.h"
#include "ReceptionFixture.h"
#include "base/U_MensagemPadrao.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace {

constexpr int kRecepcao = 1;
const char* const kAdvertencia = ".:: Advertência ::.";

class Gravacao : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    forms::SetSoundFolder(folder.path().toStdString() + "/sons/");
    forms::SetSoundObserver([this](const std::string& som) { sons.push_back(som); });
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    impressora.Start(0);
    {
      std::ofstream out(folder.filePath("printers.ini").toStdString());
      out << "[Settings]\nCupsServer=" << folder.filePath("no-cups.sock").toStdString() << "\n"
          << "[Ports]\nCOM1=tcp:127.0.0.1:" << impressora.Port() << "\n";
    }
    printers::SetConfigPath(folder.filePath("printers.ini").toStdString());
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& w) {
      mensagens.push_back(w.lblMsg->text().toStdString());
      w.btnOk->click();
    });
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (1, 'Tendal', 1, 'T', 0)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (2, 'Industrializados', 2, 'I', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO) VALUES (3, 'Testeira', 3, 'E', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET) VALUES (10, '1010', 'Picanha', 3, 2)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA) "
        "VALUES (11, '1011', 'Costela', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "FORMA_MOVIMENTACAO) VALUES (12, '1012', 'Linguiça', 2, 'L')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "FORMA_MOVIMENTACAO) VALUES (13, '1013', 'Acém', 3, 'L')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (14, '1014', 'Avulso')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, DESCRICAO, "
        "ATIVO, ID_ENDERECO_ALMOXARIFADO) VALUES (30, 3, 'Estoque', 1, 900)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, DESCRICAO, "
        "ATIVO) VALUES (31, 4, 'Sem endereço', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, 'Frios')",
        "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
        "VALUES (5, 'Gancheiras', 1, 'T')",
        "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
        "VALUES (4, 'Desossa', 1, 'D')",
        "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (2, 'Inglês')",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'ESTACAO01', 1, 'COM1', '1')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO, LAYOUT_GANCHEIRA) "
        "VALUES (1, 70, 60)",
        "UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TESTEIRA_RECEPCAO = 50, ID_LAYOUT_TENDAL_RECEPCAO = 51 "
        "WHERE CODIGO_EMPRESA = 1",
        // Printer-command layouts: box (testeira and tendal), hook rack and pallet.
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa testeira', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDCX<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (51, 'Caixa tendal', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDTD<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (52, 'Industrializado', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDIN<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (60, 'Gancheira', 'SELECT :numero_caixa CAIXA, :id_gancheira G FROM DUAL', 1, 1, "
        "'^XA^FDGA<<CAIXA>>/<<G>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (70, 'Pallet', 'SELECT :id_pallet P FROM DUAL', 1, 1, '^XA^FDPA<<P>>^FS^XZ', 1)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(kRecepcao, "C", 0, 0, "B");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  void TearDown() override {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    mensagens_.reset();
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
    forms::SetSoundObserver(nullptr);
    forms::SetSoundFolder("");
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
  }

  // Opens the reception for change and runs `fn` on the window while it is up.
  void NaJanela(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{kRecepcao})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      CodigoFabrica.clear();
      d.SequenciaCaixa = [n = 500.0]() mutable { return n++; };
      d.cbImprimeEtq->setChecked(true);
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  // One box of product 10 (or a hook rack of `etiquetas` pieces).
  static void Grava(TF_Recepcao_Produto_Detalhe& d, int etiquetas, const std::string& caixa, double peso,
                    bool etiqueta = true, bool automatico = false, double produto = 10) {
    d.GravaItemRecepcao(etiquetas, 8, caixa, peso, produto, 1, 0.5, 0.2, 0.3, forms::EncodeDate(2026, 12, 1),
                        db::Variant(int64_t{30}), db::Variant(int64_t{0}), etiqueta, automatico);
  }
  // Waits for every batch and gives the labels that reached the printer.
  std::vector<std::string> Etiquetas(size_t esperadas) {
    EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    if (esperadas > 0) EXPECT_TRUE(impressora.WaitConnections(esperadas));
    std::vector<std::string> out;
    for (size_t i = 0; i < impressora.Connections(); ++i) out.push_back(impressora.Received(i));
    return out;
  }
  int Itens() { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1"); }
  static void Gancheira(TF_Recepcao_Produto_Detalhe& d, int pecas) {
    d.cbGancheira->setChecked(true);
    d.SpinGancheira->setValue(pecas);
    d.vUtilizaGancheira = true;
  }

  sim::LabelPrinterSim impressora;
  std::vector<std::string> mensagens;
  std::vector<std::string> sons;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
};

// -- Rows and labels ------------------------------------------------------------------------------

TEST_F(Gravacao, OneBoxIsWrittenWithItsValuesAndItsLabelPrintsAfterTheCommit) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_EQ(d.cbPortaImpressora->currentText().toStdString(), "COM1");
    ASSERT_TRUE(d.DefineLayoutEtiqueta(10));
    Grava(d, 1, "00012345", 12.5);
    EXPECT_TRUE(d.retornoFuncaoLDE);
    EXPECT_TRUE(d.pnlPesagemConfirmada->isVisibleTo(&d)) << "entry mode Balança shows the panel";
    EXPECT_EQ(d.Q_Item_Recepcao_Produto.FieldByName("SEQUENCIAL_PRODUTO").AsInteger(), 10);
  });
  auto st = (*erp)->Prepare(
      "SELECT NUMERO_CAIXA, PESO, FORMA_ENTRADA, USUARIO, NOME_TERMINAL, CODIGO_ALMOXARIFADO, "
      "ID_DESTINO_RECEPCAO_PRODUTO, TARA_TOTAL, TARA_EMBALAGEM, TARA_CAIXA, ID_IDIOMA, ID_PALLET, ID_GANCHEIRA, "
      "NUMERO_NOTA_ENTRADA, SEQUENCIAL_PRODUTO_ORIGEM, DATA_PRODUCAO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
      "WHERE ID_RECEPCAO_PRODUTO = 1");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsString(), "00012345");
  EXPECT_DOUBLE_EQ(st->Column(1).AsFloat(), 12.5);
  EXPECT_EQ(st->Column(2).AsString(), "B");
  EXPECT_EQ(st->Column(3).AsString(), "OPERADOR");
  EXPECT_EQ(st->Column(4).AsString(), "ESTACAO01");
  EXPECT_EQ(st->Column(5).AsInteger(), 7);
  EXPECT_EQ(st->Column(6).AsInteger(), 30);
  EXPECT_DOUBLE_EQ(st->Column(7).AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(st->Column(8).AsFloat(), 0.2);
  EXPECT_DOUBLE_EQ(st->Column(9).AsFloat(), 0.3);
  for (int c : {10, 11, 12, 13, 14}) EXPECT_TRUE(st->Column(c).IsNull()) << c;
  EXPECT_DOUBLE_EQ(st->Column(15).AsDateTime(), forms::EncodeDate(2026, 12, 1));
  EXPECT_FALSE(st->Step());
  // The box record took the item's data.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '00012345' "
                  "AND SEQUENCIAL_PRODUTO = 10 AND PESO = 12.5"),
            1);
  const auto etiquetas = Etiquetas(1);
  ASSERT_EQ(etiquetas.size(), 1u);
  EXPECT_NE(etiquetas[0].find("^FDCX00012345^FS"), std::string::npos) << etiquetas[0];
  EXPECT_EQ(sons, std::vector<std::string>{""}) << "no sound file: the system beep";
  EXPECT_TRUE(mensagens.empty());
}

TEST_F(Gravacao, OkSoundPlaysTheConfiguredFileWhenItExists) {
  QDir().mkpath(folder.filePath("sons"));
  { std::ofstream(folder.filePath("sons/Bip.wav").toStdString()) << "RIFF"; }
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_FALSE(d.PlayerOKEnabled) << "the default Ok.wav is missing";
    d.PlayerOK = "C:\\Work\\Bip.wav";
    d.AbrePlayerOK();
    EXPECT_TRUE(d.PlayerOKEnabled);
    d.TocaSomOK();
  });
  // Without an audio device the platform layer beeps instead; either way exactly one sound.
  ASSERT_EQ(sons.size(), 1u);
  EXPECT_TRUE(sons[0].empty() || sons[0] == folder.filePath("sons/Bip.wav").toStdString()) << sons[0];
}

TEST_F(Gravacao, InsideTheCallersUnitLabelsWaitForItsCommit) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    db::Session& s = erp->Session();
    {
      db::UnitOfWork pesagem(s);
      Grava(d, 1, "00000001", 5);
      Grava(d, 1, "00000002", 6);
      EXPECT_TRUE(d.retornoFuncaoLDE);
      EXPECT_TRUE(s.InTransaction()) << "a joined call leaves the outcome to its opener";
      EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(5)));
      EXPECT_EQ(impressora.Connections(), 0u) << "no label before the commit";
      EXPECT_TRUE(sons.empty());
      pesagem.Commit();
    }
    const auto etiquetas = Etiquetas(2);
    ASSERT_EQ(etiquetas.size(), 2u);
    EXPECT_NE(etiquetas[0].find("CX00000001"), std::string::npos);
    EXPECT_NE(etiquetas[1].find("CX00000002"), std::string::npos);
    EXPECT_EQ(sons.size(), 2u);
  });
  EXPECT_EQ(Itens(), 2);
}

TEST_F(Gravacao, CallersRollbackDropsTheLabelsOfItsRows) {
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.DefineLayoutEtiqueta(10);
    {
      db::UnitOfWork pesagem(erp->Session());
      Grava(d, 1, "00000001", 5);
      pesagem.Rollback();
    }
  });
  EXPECT_EQ(Itens(), 0);
  EXPECT_TRUE(Etiquetas(0).empty());
}

// -- Rolled back whole at every failure point -----------------------------------------------------

struct Falha {
  const char* nome;
  std::function<void(Gravacao&, TF_Recepcao_Produto_Detalhe&)> prepara;
  int etiquetas;
  std::string mensagem;  // in the floor message window; empty: none
  std::string dialogo;   // error dialog or box; empty: none
};

TEST_F(Gravacao, AFailureAtAnyStepLeavesNoRowsAndSendsNoLabel) {
  const Falha falhas[] = {
      {"hook rack without a warehouse address",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         Gancheira(d, 2);
         (void)t;
         d.Lista().MainTable.FieldByName("ID_DESTINO_RECEPCAO_PRODUTO").SetAsInteger(31);
       },
       2, "", "Endereço Almoxarifado não localizado para o Destino Informado!"},
      {"second box number cannot be made (factory code not a number)",
       [](Gravacao&, TF_Recepcao_Produto_Detalhe&) { CodigoFabrica = "AB"; }, 2, "",
       "Problemas ao gerar um numero de caixa novo.\r\nProcesso não concluído na totalidade!"},
      {"second box already received",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute("INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, "
                           "ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, NUMERO_CAIXA) VALUES (9000, 1, 10, '00000500')");
         (void)d;
       },
       3, "Atenção!\rEsta etiqueta já foi recepcionada!", ""},
      {"the pallet package refuses the box",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO) "
                           "VALUES (77, 10, 'D', 'N')");
         (*t.erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ID_PALLET_RECEPCAO_PRODUTO = 77");
         d.Lista().Q_Parametros.Close();
         d.Lista().Q_Parametros.Open();
       },
       2, "", "Problemas ao Gravar o Item da Recepção!\rORA-20107: Pallet 77 desmontado."},
      {"the pallet filled by the second box has an inactive label layout",
       [](Gravacao& t, TF_Recepcao_Produto_Detalhe& d) {
         (*t.erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 70");
         d.cbPaletizar->click();
       },
       2, "", "O Layout (70) encontra-se inativo! Por favor, verifique! "},
  };
  for (const bool juntando : {false, true}) {
    for (const Falha& f : falhas) {
      SCOPED_TRACE(std::string(f.nome) + (juntando ? " (joined)" : ""));
      NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
        d.DefineLayoutEtiqueta(10);
        f.prepara(*this, d);
        if (!f.dialogo.empty()) dialogs.ExpectText(f.dialogo, forms::mrOk);
        const int antes = Itens();
        db::Session& s = erp->Session();
        auto pesagem = juntando ? std::make_unique<db::UnitOfWork>(s) : nullptr;
        Grava(d, f.etiquetas, "00000400", 4, true, std::string(f.nome).find("package") != std::string::npos);
        EXPECT_FALSE(d.retornoFuncaoLDE);
        EXPECT_EQ(s.InTransaction(), juntando);
        EXPECT_EQ(Itens(), antes) << "the call's own rows are undone";
        if (pesagem) pesagem->Commit();
        EXPECT_EQ(Itens(), antes);
        dialogs.VerifyAllShown();
      });
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA"), 0);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ORIGEM = 'R'"), 0);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA IN ('00000400', '00000501')"),
                0);
      EXPECT_TRUE(Etiquetas(0).empty());
      EXPECT_TRUE(sons.empty());
      if (f.mensagem.empty())
        EXPECT_TRUE(mensagens.empty()) << mensagens.front();
      else
        EXPECT_EQ(mensagens, std::vector<std::string>{f.mensagem});
      mensagens.clear();
      // Back to the fixture's state for the next case.
      (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
      (*erp)->Execute("DELETE FROM VESKA_PCP.LOTE_ENTRADA");
      (*erp)->Execute("DELETE FROM VESKA_PCP.PALLET");
      (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ID_PALLET_RECEPCAO_PRODUTO = NULL");
      (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 1");
      (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ID_DESTINO_RECEPCAO_PRODUTO = 30");
    }
  }
}

}  // namespace
