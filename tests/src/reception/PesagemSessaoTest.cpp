// A weighing session end to end: boxes put one after the other on the simulated scale (a serial
// line on a pseudo-terminal, one byte at a time) are confirmed automatically, read back by the
// dispatcher, written into the reception, placed on pallets, and their labels (and the label of
// the pallet they fill) reach the simulated network label printer.
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "LabelPrinterSim.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "ScaleSim.h"
#include "base/U_MensagemPadrao.h"
#include "devices/SerialPorts.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace {

class PesagemSessao : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    ReceptionFixture::SetUp();
    const std::string pasta = folder.path().toStdString();
    forms::SetWorkingFolder(pasta + "/");
    forms::SetSoundFolder(pasta + "/sons/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    SetPausaEtiqueta(std::chrono::milliseconds(1));
    impressora.Start(0);
    std::ofstream(pasta + "/printers.ini") << "[Settings]\nCupsServer=" << pasta << "/no-cups.sock\n"
                                           << "[Ports]\nCOM1=tcp:127.0.0.1:" << impressora.Port() << "\n";
    printers::SetConfigPath(pasta + "/printers.ini");
    pty = std::make_unique<sim::PtyPair>(pasta, "balancaA", "balancaB");
    std::ofstream(pasta + "/devices.ini") << "[SerialPorts]\nCOM4=" << pty->A() << "\n";
    devices::SetConfigPath(pasta + "/devices.ini");
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& m) {
      mensagens.push_back(m.lblMsg->text().toStdString());
      m.btnOk->click();
    });
    static const char* const script[] = {
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, 'Frios')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, DESCRICAO, "
        "ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (3, 'Testeira', 3, 'E', 1, 0, 0)",
        // Two boxes make a pallet.
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET, CODIGO_MATERIAL, MOVIMENTACAO_PRODUCAO, PESO_BRUTO) "
        "VALUES (10, '1010', 'Picanha', 3, 2, 100, 'A', 20)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '7891234567895', '7891234567895', 1)",
        "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (100, 7, 1)",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'ESTACAO01', 1, 'COM1', '1')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO) VALUES (1, 70)",
        "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (1, 'Português')",
        "UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TESTEIRA_RECEPCAO = 50 WHERE CODIGO_EMPRESA = 1",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDCX<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (70, 'Pallet', 'SELECT :id_pallet P FROM DUAL', 1, 1, '^XA^FDPA<<P>>^FS^XZ', 1)",
        // The own box label of 37 characters.
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, 37)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (11, 1, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (12, 1, 'EAN13', 9, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (13, 1, 'PESO_LIQUIDO', 22, 7)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (14, 1, 'NUMERO_DECIMAIS', 29, 1)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (15, 1, 'DATA_PRODUCAO', 30, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (16, 1, 'QUANTIDADE', 36, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(1, "C", 0, 0, "B");
    (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30, "
                    "DATA_RECEPCAO = TO_DATE('05/12/2026', 'DD/MM/YYYY') WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  void TearDown() override {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    mensagens_.reset();
    devices::SetConfigPath("");
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
    forms::SetSoundFolder("");
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
  }

  // A serial scale on COM4 read by the generic routine: stability, then seven weight digits.
  static TParametrizacaoPeriferico Balanca() {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = "S";
    p.PortaComunicacao = "COM4";
    p.BitsSegundos = 9600;
    p.TipoRotinaBalanca = "G";
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.NumeroDecimais = 3;
    p.CaracterEstab = " ";
    p.UtilizaEstabilizacaoBalanca = 1;
    p.QuantidadeVerificacaoPeso = 2;
    p.PosicoesInicioEstab = 2;
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    return p;
  }

  sim::LabelPrinterSim impressora;
  std::unique_ptr<sim::PtyPair> pty;
  std::vector<std::string> mensagens;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
};

TEST_F(PesagemSessao, BoxesWeighedOnTheScaleAreReceivedPalletizedAndLabelled) {
  const double pesos[] = {12.5, 13.25, 11.75};
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  double primeiraCaixa = 0;
  int confirmacoes = 0;
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
    // The station's scale, the product, labels, palletizing and automatic weighing.
    d.SetFormaEntradaIndice(1);
    d.parametroPeriferico = Balanca();
    d.ConfiguraObjetoBalanca();
    d.ConfiguraBalanca();
    d.ConfiguraFormaEntrada();
    ASSERT_TRUE(d.ComPortBalanca.Connected());
    d.cbImprimeEtq->setChecked(true);
    d.edtIdioma->setText(QStringLiteral("1"));
    d.edProduto->setText(QStringLiteral("1010"));
    d.edProdutoExit();
    EXPECT_NEAR(d.peso_minimo, 3.0, 1e-9);
    d.cbPaletizar->click();
    ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
    d.edPecas->setText(QStringLiteral("1"));
    d.cbPesoAutomatico->setChecked(true);
    d.SetActiveControl(d.edPeso);
    primeiraCaixa = d.BuscaProximaSequenceCaixa() + 1;
    // Every automatic confirm is counted on its way to the window's confirm.
    d.ConfirmacaoPesagem = [&](QObject* s) {
      ++confirmacoes;
      d.B_PesagemClick(s);
    };
    // A box code is no pallet code: the pallet reader hands it to the own-box reader.
    d.LeitorPallet = [&d] { return d.ProcessaLeituraCaixa(); };
    // Each box: the scale empties, the box's weight settles, the next one follows.
    sim::FrameSpec formato;
    formato.Start = "\x02";
    formato.Stop = "\r";
    formato.StableChar = ' ';
    formato.UnstableChar = 'M';
    formato.Width = 7;
    formato.Decimals = 3;
    sim::ScaleSim balanca(formato);
    balanca.Sequence.clear();
    for (double peso : pesos) {
      for (int i = 0; i < 3; ++i) balanca.Sequence.push_back({0.0, true});
      balanca.Sequence.push_back({peso, false});
      for (int i = 0; i < 6; ++i) balanca.Sequence.push_back({peso, true});
    }
    balanca.Sequence.push_back({0.0, true});
    balanca.IntervalMs = 15;
    balanca.ByteIntervalMs = 1;
    balanca.StartSerial(pty->B());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1") >= 3; },
        20000));
    // The scale stays empty at the end: no box is confirmed twice.
    QTest::qWait(200);
    EXPECT_EQ(confirmacoes, 3);
    EXPECT_EQ(d.edPeso->text(), "0,000");
    balanca.Stop();
    d.Cancela();
    d.MainTable->Cancel();
    d.SetModalResult(forms::mrCancel);
  });
  lista->B_AlteraClick();
  ASSERT_EQ(hook.Count(), 1);
  EXPECT_EQ(mensagens, std::vector<std::string>{});

  // Three boxes with their own numbers and weights; the second fills and closes the first pallet.
  auto st = (*erp)->Prepare(
      "SELECT I.NUMERO_CAIXA, I.PESO, I.SEQUENCIAL_PRODUTO, I.ID_PALLET, P.SITUACAO "
      "FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET P WHERE P.ID_PALLET = I.ID_PALLET "
      "AND I.ID_RECEPCAO_PRODUTO = 1 ORDER BY I.NUMERO_CAIXA");
  std::vector<std::string> linhas, esperadas;
  while (st->Step())
    linhas.push_back(st->Column(0).AsString() + " " + forms::FormatFloat("0.000", st->Column(1).AsFloat()) + " " +
                     st->Column(2).AsString() + " " + st->Column(3).AsString() + " " + st->Column(4).AsString());
  const char* const pallets[] = {"1 C", "1 C", "2 I"};
  std::vector<std::string> etiquetasEsperadas = {"^XA^FDPA1^FS^XZ\r\n"};
  for (int i = 0; i < 3; ++i) {
    const std::string caixa = forms::FormatFloat("00000000", primeiraCaixa + i);
    esperadas.push_back(caixa + " " + forms::FormatFloat("0.000", pesos[i]) + " 10 " + pallets[i]);
    etiquetasEsperadas.push_back("^XA^FDCX" + caixa + "^FS^XZ\r\n");
  }
  EXPECT_EQ(linhas, esperadas);
  // Three box labels and the label of the closed pallet reach the printer, each once.
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  ASSERT_TRUE(impressora.WaitConnections(4));
  std::vector<std::string> etiquetas;
  for (size_t i = 0; i < impressora.Connections(); ++i) etiquetas.push_back(impressora.Received(i));
  std::sort(etiquetas.begin(), etiquetas.end());
  std::sort(etiquetasEsperadas.begin(), etiquetasEsperadas.end());
  EXPECT_EQ(etiquetas, etiquetasEsperadas);
}

}  // namespace
