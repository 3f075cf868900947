// The reading roads of the detail window together, with nothing standing in for any of them:
// own box labels through a serial reader on a pseudo-terminal (one byte at a time, the port
// closed and opened again), a pallet barcode, an RFID tag from the antenna simulator linked to
// its box, a supplier's label typed at the barcode bar, and a storage-return file. The rows land
// in the reception, the boxes on their pallets, and the labels at the network label printer
// simulator once each box's unit of work has committed.
#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "AntennaSim.h"
#include "DeviceTestSupport.h"
#include "LabelPrinterSim.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "base/U_MensagemPadrao.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace {

// An own box label of 37 characters: box, EAN, weight, decimals, date (yymmdd), pieces.
std::string Etiqueta37(const std::string& caixa) {
  return caixa + "7891234500101" + "0012500" + "3" + "261201" + "02";
}

class LeituraPontaAPonta : public ReceptionFixture {
 public:
  void SetUp() override {
    setenv("ClientName", "DOCA1", 1);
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
    const int porta = antena.Start();
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& m) {
      mensagens.push_back(m.lblMsg->text().toStdString());
      m.SetModalResult(forms::mrOk);
    });
    static const char* const script[] = {
        // The dock station: label printer on COM1 and the trolley antenna.
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_IMPRESSORA_1, "
        "RESOLUCAO_IMPRESSORA_ZEBRA, UTILIZA_RFID, ID_ANTENA_RFID) VALUES (1, 'DOCA1', 1, 'COM1', '1', 1, 3)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (8, 1, "
        "'Secos')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, "
        "ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (3, 'Testeira', 3, 'E', 1, "
        "0, 0)",
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (2020, 'PICANHA BOVINA RESF')",
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (2022, 'COSTELA BOVINA RESF')",
        // Two boxes make a pallet; the rib goes on trolleys that carry an RFID tag.
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET, CODIGO_MATERIAL, MOVIMENTACAO_PRODUCAO, PESO_BRUTO, DIAS_VALIDADE) "
        "VALUES (10, '1010', 'Picanha', 3, 2, 2020, 'A', 22.4, 90)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
        "QUANTIDADE_CAIXA_PALLET, CODIGO_MATERIAL, MOVIMENTACAO_PRODUCAO, FORMA_MOVIMENTACAO) "
        "VALUES (12, '1012', 'Costela', 3, 2, 2022, 'A', 'R')",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '7891234500101', '7891234500101', 1)",
        // Labels: the box (testeira) and the pallet.
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_PALLET_HOMOGENEO) VALUES (1, 70)",
        "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (1, 'Português')",
        "UPDATE VESKA_VEN.PARAMETROS SET ID_LAYOUT_TESTEIRA_RECEPCAO = 50 WHERE CODIGO_EMPRESA = 1",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDCX<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (70, 'Pallet', 'SELECT :id_pallet P FROM DUAL', 1, 1, '^XA^FDPA<<P>>^FS^XZ', "
        "1)",
        // Own label layouts: 37 characters, 8 (a pallet code "P" + seven digits) and 11 (the box
        // number of the storage-return file).
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, "
        "37)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (11, 1, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (12, 1, 'EAN13', 9, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (13, 1, 'PESO_LIQUIDO', 22, 7)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (14, 1, 'NUMERO_DECIMAIS', 29, 1)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (15, 1, 'DATA_PRODUCAO', 30, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (16, 1, 'QUANTIDADE', 36, 2)",
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, "
        "8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (21, 2, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (3, "
        "11)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (31, 3, 'NUMERO_CAIXA', 1, 11)",
        // The supplier of invoice 124/2 and its 32-character label.
        "INSERT INTO VESKA_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, POSSUI_RECEPCAO_FISICA) "
        "VALUES (1, 'Física', 1)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, RECEPCAO_FISICA) VALUES (1, 'O')",
        "INSERT INTO VESKA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, SIF) VALUES (50, 500, 77)",
        "INSERT INTO VESKA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
        "CODIGO_FORNECEDOR, CODIGO_CATEGORIA, SITUACAO, DATA_EMISSAO, DATA_ENTRADA) VALUES (901, 1, 124, "
        "'2', 50, 1, "
        "'A', SYSDATE, TRUNC(SYSDATE))",
        "INSERT INTO VESKA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO) VALUES (2, 901, 1010, 8)",
        "INSERT INTO VESKA_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
        "CODIGO_MATERIAL_FORNECEDOR) "
        "VALUES (2020, 50, 778899)",
        "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR (ID_CODBAR_FORNECEDOR, CODIGO_FORNECEDOR, TAMANHO_CODBAR, "
        "PERMITE_LEITURA_ETQ_REPETIDA) VALUES (1, 50, 32, 0)",
        // The storage warehouse of the supplier sends its return files: sequence, box, situation.
        "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO, "
        "ID_LAYOUT_INTEGRACAO_RET_RF) VALUES (3, 500, 'A', 40)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_REGISTRO (ID_LAYOUT_IMP_REGISTRO, ID_LAYOUT_INTEGRACAO, DESCRICAO) "
        "VALUES (41, 40, 'Caixas')",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (1, 41, 'SEQUENCIA', 1, 5)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (2, 41, 'CODIGO_BARRA', 6, 11)",
        "INSERT INTO VESKA_VEN.LAYOUT_IMP_CAMPO (ID_LAYOUT_IMP_CAMPO, ID_LAYOUT_IMP_REGISTRO, NOME, "
        "POSICAO_INICIAL, "
        "TAMANHO) VALUES (3, 41, 'SITUACAO', 17, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.ANTENA_RFID (ID_ANTENA_RFID, TIPO_COMUNICACAO, MODELO_LEITOR, CODIGO_ANTENA, "
        "TEMPO_LEITURA, DELIMITADOR_RFID, TAMANHO_TAG, IP, PORTA) VALUES (3, 'T', 2, 12, 500, '#', 200, "
        "'127.0.0.1', :p)",
        {{"p", porta}});
    struct Campo {
      const char* campo;
      int posicao, tamanho;
      const char* formato;
      int calcula;
    };
    // Everything from the label; gross weight and tare computed.
    const Campo campos[] = {{"CODIGO_PRODUTO", 1, 6, "", 0},
                            {"DATA_PRODUCAO", 7, 6, "YYMMDD", 0},
                            {"DATA_VALIDADE", 13, 6, "DDMMYY", 0},
                            {"PESO_LIQUIDO", 19, 6, "3", 0},
                            {"PESO_BRUTO", 1, 1, "", 1},
                            {"QUANTIDADE", 25, 2, "", 0},
                            {"TARA_TOTAL", 1, 1, "", 1}};
    int id = 0;
    for (const Campo& c : campos)
      (*erp)->Execute(
          "INSERT INTO VESKA_MAT.CODBAR_FORNECEDOR_CAMPO (ID_CODBAR_FORNECEDOR_CAMPO, "
          "ID_CODBAR_FORNECEDOR, CAMPO, POSICAO, TAMANHO, TIPO, CASO_NULO, FORMATO, CALCULA_CAMPO) "
          "VALUES (:i, 1, :c, :p, :t, 'C', NULL, :f, :k)",
          {{"i", ++id},
           {"c", c.campo},
           {"p", c.posicao},
           {"t", c.tamanho},
           {"f", *c.formato ? db::Variant(c.formato) : db::Variant()},
           {"k", c.calcula}});
  }
  void TearDown() override {
    AguardarLotesEtiqueta(std::chrono::seconds(30));
    TOpenDialog::Hook() = nullptr;
    mensagens_.reset();
    printers::SetConfigPath("");
    SetPausaEtiqueta(std::chrono::milliseconds(800));
    forms::SetSoundFolder("");
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
  }

  // A produced box and, when `pallet` is not 0, the shipping pallet the sender put it on; the
  // box is expected by the invoice 124/2 unless `esperada` is false.
  void Caixa(int id, const std::string& caixa, int produto, double peso, int pallet = 0,
             bool esperada = true) {
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "QUANTIDADE, DATA_PRODUCAO, TARA_TOTAL) VALUES (:i, :c, :p, :peso, 2, "
        "TO_DATE('01/12/2026', 'DD/MM/YYYY'), 0.8)",
        {{"i", id}, {"c", caixa}, {"p", produto}, {"peso", peso}});
    if (esperada)
      (*erp)->Execute(
          "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
          "NUMERO_DOCUMENTO, SERIE, CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
          "QUANTIDADE, ID_PALLET) VALUES (:i, 124, '2', 1, :c, :p, :peso, 2, DECODE(:pl, 0, NULL, :pl))",
          {{"i", id}, {"c", caixa}, {"p", produto}, {"peso", peso}, {"pl", pallet}});
  }
  // A reception of the supplier on invoice 124/2, warehouse 8, destination 3.
  void RecepcaoNota(int id, const char* tipo, const char* forma) {
    Recepcao(id, tipo, 0, 0, forma);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET NUMERO_NOTA_ENTRADA = 124, SERIE = '2', "
        "CODIGO_ALMOXARIFADO = 8, ID_DESTINO_RECEPCAO_PRODUTO = 30, TIPO_DOCUMENTO = 'N' "
        "WHERE ID_RECEPCAO_PRODUTO = :id",
        {{"id", id}});
  }
  // Opens the reception from the list of its type and runs `fn` on the window while it is up.
  void Abre(int id, const char* tipo, const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      // The header edits the invoice check reads.
      d.DBEdit1->setText("50");
      d.DBEdit4->setText("2");
      d.cbImprimeEtq->setChecked(true);
      d.edtIdioma->setText(QStringLiteral("1"));
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  // The window's socket is connected once the antenna has its greeting.
  bool AntenaConectada() {
    return QTest::qWaitFor([&] { return antena.Clients() == 1 && !antena.Received().empty(); }, 30000);
  }
  // The rows of a reception, one line each: box, product, weight, pallet state, supplier label.
  std::vector<std::string> Itens(int recepcao) {
    auto st = (*erp)->Prepare(
        "SELECT I.NUMERO_CAIXA, I.SEQUENCIAL_PRODUTO, I.PESO, P.SITUACAO, I.ETIQUETA_FORNECEDOR, "
        "I.NUMERO_NOTA_ENTRADA "
        "FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET P WHERE P.ID_PALLET(+) = I.ID_PALLET "
        "AND I.ID_RECEPCAO_PRODUTO = :r ORDER BY I.ID_ITEM_RECEPCAO_PRODUTO");
    st->Bind({{"r", recepcao}});
    std::vector<std::string> linhas;
    while (st->Step())
      linhas.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString() + " " +
                       forms::FormatFloat("0.000", st->Column(2).AsFloat()) + " " + st->Column(3).AsString() +
                       " " + st->Column(4).AsString() + " " + st->Column(5).AsString());
    return linhas;
  }
  // Waits for every label batch and gives what reached the printer since the last call, sorted.
  std::vector<std::string> Etiquetas(size_t esperadas) {
    EXPECT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    EXPECT_TRUE(impressora.WaitConnections(vistas + esperadas));
    QTest::qWait(100);  // nothing more comes
    std::vector<std::string> out;
    for (; vistas < impressora.Connections(); ++vistas) out.push_back(impressora.Received(vistas));
    std::sort(out.begin(), out.end());
    return out;
  }
  static void Escreve(int fd, const std::string& texto) {
    for (char c : texto) {
      ASSERT_EQ(::write(fd, &c, 1), 1);
      QTest::qWait(2);
    }
  }

  sim::LabelPrinterSim impressora;
  size_t vistas = 0;
  sim::AntennaSim antena{"#"};
  std::vector<std::string> mensagens;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
};

TEST_F(LeituraPontaAPonta, AReceptionIsReceivedThroughTheReaderThePalletTheAntennaAndASupplierLabel) {
  DevicesConfig config;
  sim::PtyPair par(config.Folder());
  const std::string dispositivo =
      QFileInfo(QString::fromStdString(par.A())).canonicalFilePath().toStdString();
  ASSERT_EQ(dispositivo.rfind("/dev/pts/", 0), 0u) << dispositivo;
  config.Map({{"COM9", dispositivo}});
  const int leitor = ::open(par.B().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(leitor, 0);
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{leitor};
  Caixa(1, "00000101", 10, 20.5);
  Caixa(2, "00000102", 10, 19.25);
  Caixa(3, "00000201", 10, 18, 77);
  Caixa(4, "00000202", 10, 18.5, 77);
  Caixa(5, "00000301", 12, 30.75);
  Caixa(6, "00000103", 10, 21);
  RecepcaoNota(1, "E", "L");
  const auto itens = [&] { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"); };

  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(d.terminal_utiliza_rfid);
    ASSERT_TRUE(AntenaConectada());
    ASSERT_EQ(d.cbPortaImpressora->currentText().toStdString(), "COM1");
    d.cbPaletizar->setChecked(true);
    d.pnlPaletizar->setVisible(true);
    // The serial reader: own labels, the port closed and opened again, then the pallet code.
    d.parametroPeriferico.TipoLeitor = "S";
    d.ComPortLeitor.SetPort("COM9");
    d.ComPortLeitor.Open();
    ASSERT_TRUE(d.ComPortLeitor.Connected());
    Escreve(leitor, Etiqueta37("00000101") + "\r\n" + Etiqueta37("00000102") + "\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return itens() == 2; }, 30000)) << itens();
    d.ComPortLeitor.Close();
    d.ComPortLeitor.Open();
    ASSERT_TRUE(d.ComPortLeitor.Connected());
    Escreve(leitor, "P0000077\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return itens() == 4; }, 30000)) << itens();
    // The pallet read again finds every box of it received, and says so.
    Escreve(leitor, "P0000077\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagens.empty(); }, 30000));
    EXPECT_EQ(mensagens, std::vector<std::string>{"Todas as caixas do Pallet 77 já foram recepcionadas!"});
    mensagens.clear();
    EXPECT_EQ(itens(), 4);
    // The rib goes on a trolley: the antenna reads the trolley's tag one byte at a time, then the
    // box is read; its product (not a product chosen in the hidden weighing panel) asks for the tag.
    EXPECT_FALSE(d.produto_utiliza_rfid);
    for (char c : std::string("#E2801170000002#")) {
      antena.SendRaw(std::string(1, c));
      QTest::qWait(5);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.UltimaTag.AsString() == "#E2801170000002"; }, 30000));
    Escreve(leitor, Etiqueta37("00000301") + "\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return itens() == 5; }, 30000)) << itens();
    EXPECT_EQ(d.UltimaTag.AsString(), "") << "the tag is used once";
    // The next box's product goes on no trolley: no tag asked for, its label prints.
    Escreve(leitor, Etiqueta37("00000103") + "\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return itens() == 6; }, 30000)) << itens();
    d.ComPortLeitor.Close();
  });
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  mensagens.clear();

  // Each box on its own new number of the reception's pallets: two boxes fill a pallet.
  EXPECT_EQ(Itens(1), (std::vector<std::string>{"00000101 10 20,500 C  124", "00000102 10 19,250 C  124",
                                                "00000201 10 18,000 C  124", "00000202 10 18,500 C  124",
                                                "00000301 12 30,750 I  124", "00000103 10 21,000 I  124"}));
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ID_PALLET) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 4);
  EXPECT_EQ(
      Count(
          "SELECT COUNT(*) FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE ID_ITEM_RECEPCAO_PRODUTO IS NULL"),
      0)
      << "every expected box is marked read";
  // The trolley's tag is on the rib's box.
  EXPECT_EQ(Scalar("SELECT LE.NUMERO_CAIXA FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE "
                   "WHERE T.RFID = '#E2801170000002' AND LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA")
                .AsString(),
            "00000301");
  // Five box labels (the RFID box carries its tag instead) and the two full pallets' labels.
  const std::string p1 = Scalar("SELECT MIN(ID_PALLET) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsString();
  const std::string p2 = Scalar(
                             "SELECT ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE NUMERO_CAIXA = "
                             "'00000201'")
                             .AsString();
  std::vector<std::string> esperadas = {"^XA^FDCX00000101^FS^XZ\r\n",  "^XA^FDCX00000102^FS^XZ\r\n",
                                        "^XA^FDCX00000201^FS^XZ\r\n",  "^XA^FDCX00000202^FS^XZ\r\n",
                                        "^XA^FDCX00000103^FS^XZ\r\n",  "^XA^FDPA" + p1 + "^FS^XZ\r\n",
                                        "^XA^FDPA" + p2 + "^FS^XZ\r\n"};
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(Etiquetas(7), esperadas);

  // The company reads suppliers' labels: opened again, a label typed at the barcode bar.
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 1");
  std::string caixaFornecedor;
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    caixaFornecedor = forms::FloatToStr(d.BuscaProximaSequenceCaixa() + 1);
    d.edtCodBar->setText(QStringLiteral("77889926120101032702150002ABC123"));
    d.edtCodBarExit();
    EXPECT_TRUE(d.edtCodBar->text().isEmpty());
    // The same label again is refused naming the reception.
    d.edtCodBar->setText(QStringLiteral("77889926120101032702150002ABC123"));
    d.edtCodBarExit();
  });
  EXPECT_EQ(mensagens, std::vector<std::string>{"Etiqueta informada já foi lida na Recepção: 1!"});
  const std::vector<std::string> linhas = Itens(1);
  ASSERT_EQ(linhas.size(), 7u);
  EXPECT_EQ(linhas.back(), caixaFornecedor + " 10 21,500  77889926120101032702150002ABC123 124");
  EXPECT_EQ(Etiquetas(1), std::vector<std::string>{"^XA^FDCX" + caixaFornecedor + "^FS^XZ\r\n"});
}

TEST_F(LeituraPontaAPonta, AStorageReturnIsReceivedFromTheWarehousesFile) {
  // The warehouse's document 124/2 holds three boxes; the file names them, a box it does not
  // hold and a blank barcode.
  const char* const caixas[] = {"00000000401", "00000000402", "00000000403"};
  for (int i = 0; i < 3; ++i) {
    Caixa(10 + i, caixas[i], 10, 15 + i, 0, false);
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.IMPORTACAO_PRODUTO_ITEM (ID_IMPORTACAO_PRODUTO_ITEM, NUMERO_DOCUMENTO, "
        "SERIE, NUMERO_CAIXA) VALUES (:i, 124, '2', :c)",
        {{"i", i + 1}, {"c", caixas[i]}});
  }
  Caixa(20, "00000000499", 10, 12, 0, false);
  RecepcaoNota(2, "A", "L");
  const QString arquivo = folder.filePath("retorno.txt");
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "0001 00000000401OK\r\n"
        "0002 00000000499OK\r\n"
        "0003            OK\r\n"
        "0004 00000000402OK\r\n"
        "0005 00000000403OK\r\n");
  }
  TOpenDialog::Hook() = [&](const TOpenDialog&) { return std::optional<std::string>(arquivo.toStdString()); };
  Abre(2, "A", [&](TF_Recepcao_Produto_Detalhe& d) {
    // The warehouse integrates by file: the operator picks the file entry.
    ASSERT_TRUE(d.rgFormaEntradaItens[4]->isVisibleTo(&d));
    d.SetFormaEntradaIndice(4);
    d.ConfiguraFormaEntrada();
    ASSERT_TRUE(d.pnlImportacaoProdutosArmazenagem->isVisibleTo(&d));
    forms::RunGuarded([&] { d.btnRecepcaoProdutoArmazenagem->click(); });
    EXPECT_EQ(d.lbInformation->text().toStdString(),
              "Importação concluída. Linhas lidas: 5, recebidas: 3, recusadas: 1.");
  });
  EXPECT_EQ(mensagens, std::vector<std::string>{"Atenção!\rEtiqueta não encontrada!"});
  EXPECT_EQ(Itens(2), (std::vector<std::string>{"00000000401 10 15,000   ", "00000000402 10 16,000   ",
                                                "00000000403 10 17,000   "}));
  // Each box became an expected box of the reception's document and is marked read.
  EXPECT_EQ(
      Count(
          "SELECT COUNT(*) FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO C, VESKA_VEN.ITEM_RECEPCAO_PRODUTO I "
          "WHERE I.ID_ITEM_RECEPCAO_PRODUTO = C.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = C.NUMERO_CAIXA "
          "AND I.ID_RECEPCAO_PRODUTO = 2 AND C.NUMERO_DOCUMENTO = 124"),
      3);
  EXPECT_EQ(Etiquetas(3),
            (std::vector<std::string>{"^XA^FDCX00000000401^FS^XZ\r\n", "^XA^FDCX00000000402^FS^XZ\r\n",
                                      "^XA^FDCX00000000403^FS^XZ\r\n"}));
}

}  // namespace
