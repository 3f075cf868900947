// A weighing session end to end: boxes put one after the other on the simulated scale (a serial
// line on a pseudo-terminal, one byte at a time) are confirmed automatically, read back by the
// dispatcher, written into the reception, placed on pallets, and their labels (and the label of
// the pallet they fill) reach the simulated network label printer.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "AntennaSim.h"
#include "BalancaProcesso.h"
#include "ImpressoraEtiquetas.h"
#include "LabelPrinterSim.h"
#include "OfertaEtiquetas.h"
#include "ProgramaSimulador.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "ScaleSim.h"
#include "base/U_Erro.h"
#include "base/U_MensagemPadrao.h"
#include "db/TDatabase.h"
#include "devices/SerialPorts.h"
#include "forms/Dialogs.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "support/RealModal.h"

namespace {

class PesagemSessao : public ReceptionFixture {
 public:
  // A stop past the limit of the station's label printer (ImpressoraSerialProcesso,
  // ImpressoraRedeProcesso), below: its paper changed, or the printer switched off.
  enum class Parada { TrocaDePapel, Desligada };
  template <class Impressora>
  void ParadaAlemDoLimite(Parada parada);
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
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, "
        "ATIVO) VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, SEQUENCIAL_LINHA, ORIGEM, "
        "VALIDA_PALLETIZACAO_EXPEDICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (3, 'Testeira', 3, 'E', 1, "
        "0, 0)",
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
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (50, 'Caixa', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDCX<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (70, 'Pallet', 'SELECT :id_pallet P FROM DUAL', 1, 1, '^XA^FDPA<<P>>^FS^XZ', "
        "1)",
        // The own box label of 37 characters.
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, "
        "37)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (11, 1, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (12, 1, 'EAN13', 9, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (13, 1, 'PESO_LIQUIDO', 22, 7)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (14, 1, 'NUMERO_DECIMAIS', 29, 1)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (15, 1, 'DATA_PRODUCAO', 30, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (16, 1, 'QUANTIDADE', 36, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Recepcao(1, "C", 0, 0, "B");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30, "
        "DATA_RECEPCAO = TO_DATE('05/12/2026', 'DD/MM/YYYY') WHERE ID_RECEPCAO_PRODUTO = 1");
  }
  void TearDown() override {
    balancaSerial_.reset();  // the scale goes with the test, as one of its own would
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

  // The station's scale as the plant configures it: the model (none: the generic routine) on
  // COM4, or on the network at 127.0.0.1:`portaRede` (25-character frames after the start
  // character); stability by the character 'E', and two equal readings more for a fixed model.
  // `programa`: as the simulator program sends (a blank for a stable frame, six weight digits,
  // CR LF; on the network nine characters after the start character, or `bufferRede` characters:
  // 0 leaves the buffer unset as the demo stations do, 25 characters read after the start
  // character).
  void BalancaDaEstacao(const char* modelo, int portaRede = 0, bool programa = false, int bufferRede = 9) {
    (*erp)->Execute("DELETE FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM");
    (*erp)->Execute("DELETE FROM VESKA_PCP.BALANCA");
    if (modelo)
      (*erp)->Execute(
          "INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (5, :m, 'F')",
          {{"m", modelo}});
    (*erp)->Execute(
        "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA = 'COM4', BITS_SEGUNDOS = 9600, INICIO_STRING = 2, "
        "FIM_STRING = 13, NUMERO_DECIMAIS = 3, CARACTER_ESTAB = :estab, UTILIZA_ESTABILIZACAO_BALANCA = 1, "
        "QUANTIDADE_VERIFICACAO_PESO = 2, POSICOES_ESTAB = 2, POSICOES_PESO = 3, TAMANHO_STRING = :tamanho "
        "WHERE ID_PARAMETRO_BALANCA = 1",
        {{"estab", programa ? " " : "E"}, {"tamanho", int64_t{programa ? 6 : 7}}});
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
        "ID_BALANCA, PADRAO, DESCRICAO_BALANCA, COMUNICACAO, PORTA, IP, IP_PORTA, POSICOES_ESTAB, "
        "POSICOES_PESO, TAMANHO_STRING, TAMANHO_BUFFER) VALUES (10, 1, :balanca, 1, 'Plataforma', "
        ":comunicacao, 'COM4', :ip, :porta, :estab, :peso, :tamanho, :buffer)",
        {{"balanca", modelo ? db::Variant(int64_t{5}) : db::Variant()},
         {"comunicacao", portaRede ? "I" : "S"},
         {"ip", portaRede ? db::Variant(std::string("127.0.0.1")) : db::Variant()},
         {"porta", portaRede ? db::Variant(int64_t{portaRede}) : db::Variant()},
         {"estab", portaRede ? db::Variant(int64_t{1}) : db::Variant()},
         {"peso", portaRede ? db::Variant(int64_t{2}) : db::Variant()},
         {"tamanho", portaRede ? db::Variant(int64_t{6}) : db::Variant()},
         {"buffer", portaRede && programa && bufferRede ? db::Variant(int64_t{bufferRede}) : db::Variant()}});
  }
  // The frames of the station's scale: the generic routine's and DIGITRON's stability then seven
  // weight digits, TOLEDO's one more character first; the network scale's 25 characters.
  static sim::FrameSpec Quadros(const char* modelo, bool rede = false) {
    sim::FrameSpec f;
    f.Start = modelo && std::string(modelo) == "TOLEDO" ? std::string("\x02") + "A" : std::string("\x02");
    f.Stop = rede ? std::string(18, ' ') : "\r";
    f.StableChar = 'E';
    f.UnstableChar = 'M';
    f.Width = rede ? 6 : 7;
    f.Decimals = 3;
    return f;
  }
  // Boxes one after the other: the scale empty, the box settling and staying until taken.
  static std::vector<sim::Reading> CaixasNaBalanca(std::initializer_list<double> pesos) {
    std::vector<sim::Reading> leituras;
    for (double peso : pesos) {
      for (int i = 0; i < 3; ++i) leituras.push_back({0.0, true});
      leituras.push_back({peso, false});
      leituras.push_back({peso, true, false, /*Hold=*/true});
    }
    leituras.push_back({0.0, true});
    return leituras;
  }
  int Caixas() { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"); }
  int Devidas() { return Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"); }
  // The boxes' numbers in the order they were recorded.
  std::vector<std::string> NumerosDasCaixas() {
    auto st = (*erp)->Prepare(
        "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> numeros;
    while (st->Step()) numeros.push_back(st->Column(0).AsString());
    return numeros;
  }
  // The labels of the first `n` boxes recorded, in their order: as the station sends them (its
  // line end `fim` after each), or as the printer prints them (the format alone).
  std::string EtiquetasDasCaixas(size_t n, const std::string& fim = "") {
    std::string bytes;
    const auto numeros = NumerosDasCaixas();
    for (size_t i = 0; i < n && i < numeros.size(); ++i) bytes += "^XA^FDCX" + numeros[i] + "^FS^XZ" + fim;
    return bytes;
  }
  // The boxes' weights in the order they were recorded.
  std::vector<std::string> PesosDasCaixas() {
    auto st =
        (*erp)->Prepare("SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> pesos;
    while (st->Step()) pesos.push_back(forms::FormatFloat("0.000", st->Column(0).AsFloat()));
    return pesos;
  }

  // The boxes' numbers and weights in the order they were recorded, one line each.
  std::vector<std::string> CaixasEPesos() {
    auto st = (*erp)->Prepare(
        "SELECT NUMERO_CAIXA, PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> linhas;
    while (st->Step())
      linhas.push_back(st->Column(0).AsString() + " " + forms::FormatFloat("0.000", st->Column(1).AsFloat()));
    return linhas;
  }

  // Reception 2 in the list, a transfer of shipping list 700 read box by box whose weight the
  // scale here confirms (the operator allowed the automatic confirm), with the boxes of the list as
  // the origin produced them (number, weight); the station reads labels with a reader of type
  // `leitor` ("L", a keyboard reader: the barcode edit is shown; "S", a serial reader on COM3).
  std::unique_ptr<TF_Recepcao_Produto> Transferencia(
      const char* leitor, const std::vector<std::pair<std::string, double>>& caixas) {
    static const char* const script[] = {
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'",
        "UPDATE VESKA_VEN.PARAMETROS SET CONFIRMAR_PESO_TRANSFERENCIA = 1",
        "UPDATE VESKA_VEN.PRODUTO SET TIPO_CLASSIFICACAO = 'CCO', CODIGO_ALMOXARIFADO = 7 WHERE "
        "SEQUENCIAL_PRODUTO = 10",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    (*erp)->Execute(
        "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = :t, PORTA_LEITOR = 'COM3', "
        "BITS_SEGUNDOS_LEITOR "
        "= 9600",
        {{"t", leitor}});
    int64_t id = 80;
    for (const auto& [numero, peso] : caixas) {
      const db::ParamValues p{{"id", ++id}, {"caixa", numero}, {"peso", peso}};
      (*erp)->Execute(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
          "QUANTIDADE, DATA_PRODUCAO) VALUES (:id, :caixa, 10, :peso, 1, TO_DATE('01/12/2026', "
          "'DD/MM/YYYY'))",
          p);
      (*erp)->Execute(
          "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
          "SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, "
          "DATA_PRODUCAO) VALUES (:id, 700, 1, :caixa, 10, :peso, 1, TO_DATE('01/12/2026', 'DD/MM/YYYY'))",
          p);
    }
    Recepcao(2, "E", 0, 0, "L");
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = 'R', NUMERO_ROMANEIO = 700, "
        "NUMERO_NOTA_ENTRADA = 4455, CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 WHERE "
        "ID_RECEPCAO_PRODUTO = 2");
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("E")->posicao);
    EXPECT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{2})));
    return lista;
  }
  // The plant's own label of a box: number, EAN, weight, decimals, date, pieces.
  static std::string EtiquetaDaCaixa(const std::string& caixa) {
    return caixa + "7891234567895" + "0010000" + "3" + "261201" + "01";
  }
  // Runs `cenario` inside the real modal loop of the detail window that `abre` opens from the list
  // (its button's handler, as the operator's click runs it), with no hook on the window; then the
  // window is left by its own exit button, unless the scenario closed it by its save. Any other
  // modal window but the message window is a failure (and is ended, so that nothing hangs); the
  // error window says its text.
  void NaJanelaReal(const std::function<void()>& abre,
                    const std::function<void(TF_Recepcao_Produto_Detalhe&)>& cenario) {
    forms::ModalHooks::SetUnhooked(nullptr);
    forms::ScopedModalHook<TF_Erro> erros([](TF_Erro& e) {
      ADD_FAILURE() << "error window: " << e.Memo1->toPlainText().toStdString();
      e.SetModalResult(forms::mrCancel);
    });
    {
      kbtest::ModalWatch outras;
      kbtest::NextModal<TF_Recepcao_Produto_Detalhe> janela([&](TF_Recepcao_Produto_Detalhe& d) {
        cenario(d);
        if (d.isVisible()) kbtest::Click(d, "B_Sair");
      });
      abre();
      EXPECT_TRUE(janela.Acted());
    }
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  }
  // Reception `id` (type C) opened for change from the list, `cenario` in its real window (see
  // NaJanelaReal).
  void NaRecepcaoReal(int id, const std::function<void(TF_Recepcao_Produto_Detalhe&)>& cenario) {
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    NaJanelaReal([&] { lista->B_AlteraClick(); }, cenario);
  }
  // The box on the scale program taken off and the next put on, `n` times: each recorded and its
  // label's batch over before the next.
  void TrocaCaixas(BalancaProcesso& balanca, int n) {
    for (int i = 0; i < n; ++i) {
      const int antes = Caixas();
      balanca.Escreve("take");
      ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == antes + 1 && LotesEtiquetaAtivos() == 0; }));
    }
  }
  // The operator's keys: a text typed into a field and Tab out of it; a key to the focused control.
  static void Digita(QLineEdit* campo, const char* texto) {
    QTest::mouseClick(campo, Qt::LeftButton);
    campo->selectAll();
    QTest::keyClicks(campo, QString::fromUtf8(texto));
    QTest::keyClick(campo, Qt::Key_Tab);
  }
  static void Tecla(TF_Recepcao_Produto_Detalhe& d, Qt::Key tecla) {
    QWidget* foco = QApplication::focusWidget();
    QTest::keyClick(foco && foco->window() == &d ? foco : static_cast<QWidget*>(&d), tecla);
  }
  // Product 10 goes on RFID trolleys, which the station reads with the antenna at `porta` (its
  // tags between '#').
  void CarretilhasRfid(int porta) {
    (*erp)->Execute("UPDATE VESKA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'R' WHERE SEQUENCIAL_PRODUTO = 10");
    (*erp)->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET UTILIZA_RFID = 1, ID_ANTENA_RFID = 3");
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.ANTENA_RFID (ID_ANTENA_RFID, TIPO_COMUNICACAO, MODELO_LEITOR, CODIGO_ANTENA, "
        "TEMPO_LEITURA, DELIMITADOR_RFID, TAMANHO_TAG, IP, PORTA) VALUES (3, 'T', 2, 12, 500, '#', 200, "
        "'127.0.0.1', :p)",
        {{"p", porta}});
  }
  // Waits until the window has read `n` more frames of its scale.
  static void EsperaQuadros(TF_Recepcao_Produto_Detalhe& d, int n) {
    const int64_t antes = d.EstadoBalanca.quadros;
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.EstadoBalanca.quadros >= antes + n; }));
  }
  // The operator allowed the automatic confirm, on the scale program at the station's COM4 (a
  // pseudo-terminal in the test's folder `pasta`), its boxes `pesos` one after the other.
  BalancaProcesso& BalancaSerialAutomatica(const char* pasta, std::initializer_list<double> pesos);
  std::unique_ptr<BalancaProcesso> balancaSerial_;
  // Product 1010 weighed with its label in the detail window: the label box ticked by a click
  // (unless the window remembered it ticked), the language, the product and its pieces typed, the
  // weight field entered by F6 and the scale read.
  static void PesaComEtiqueta(TF_Recepcao_Produto_Detalhe& d) {
    if (!d.cbImprimeEtq->isChecked())
      QTest::mouseClick(d.cbImprimeEtq, Qt::LeftButton, Qt::NoModifier,
                        QPoint(6, d.cbImprimeEtq->height() / 2));
    ASSERT_TRUE(d.cbImprimeEtq->isChecked());
    Digita(d.edtIdioma, "1");
    Digita(d.edProduto, "1010");
    Digita(d.edPecas, "1");
    Tecla(d, Qt::Key_F6);
    EsperaQuadros(d, 4);
  }
  // Reception 1 (type C) in its real window on the station's scale, the operator allowed the
  // automatic confirm, the product not active in the reception's warehouse (a weighing of it is
  // refused with kAlmoxarifadoInativo until it is active again): `cenario` runs once the product
  // and its pieces are typed, the weight field entered and the scale read.
  void ProdutoInativoNaJanelaReal(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& cenario) {
    (*erp)->Execute(
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
    AtivaProdutoNoAlmoxarifado(false);
    mensagens_.reset();  // the refusal runs its own loop
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                   Digita(d.edProduto, "1010");
                   Digita(d.edPecas, "1");
                   Tecla(d, Qt::Key_F6);
                   EsperaQuadros(d, 4);
                   cenario(d);
                 });
  }
  // The scale program with the simulator's weights `pesos`: over TCP (`rede`), or on a
  // pseudo-terminal in the test's folder `pasta` mapped as the station's COM4.
  std::unique_ptr<BalancaProcesso> BalancaDaEstrada(const QString& pesos, bool rede, const QString& pasta) {
    QStringList argumentos{"--interval", "15", "--width", "6", "--weights", pesos};
    if (rede) {
      argumentos << "--tcp"
                 << "0";
    } else {
      QDir().mkpath(folder.path() + "/" + pasta);
      argumentos << "--pty" << folder.path() + "/" + pasta;
    }
    auto balanca = std::make_unique<BalancaProcesso>(argumentos);
    if (!rede)
      std::ofstream(folder.path().toStdString() + "/devices.ini")
          << "[SerialPorts]\nCOM4=" << balanca->Serial() << "\n";
    return balanca;
  }
  // Reception 1 (type C) in its real window on the station's scale: `cenario` runs once product
  // 1010 and its pieces (`pecas`: none when empty) are typed, the weight field entered by F6 and
  // the scale read.
  void NaCompra(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& cenario, const char* pecas = "1") {
    auto lista = Lista();
    lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   Digita(d.edProduto, "1010");
                   if (*pecas) Digita(d.edPecas, pecas);
                   Tecla(d, Qt::Key_F6);
                   EsperaQuadros(d, 4);
                   cenario(d);
                 });
  }
  void AtivaProdutoNoAlmoxarifado(bool ativo) {
    (*erp)->Execute("UPDATE VESKA_MAT.ESTOQUE SET ATIVO = :a WHERE CODIGO_MATERIAL = 100",
                    {{"a", int64_t{ativo ? 1 : 0}}});
  }
  static constexpr const char* kAlmoxarifadoInativo =
      "O almoxarifado 7 não está ativo para o Produto 1010! Verifique os dados no cadastro de Produto !";
  static bool PesoInstavel(TF_Recepcao_Produto_Detalhe& d) {
    return d.lblPeso->styleSheet().contains(QStringLiteral("255, 51, 51"));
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
    // Each box: the scale shows itself empty until the operator puts the box on, the box's weight
    // settles and stays until the box is taken.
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
      balanca.Sequence.push_back({0.0, true, false, /*Hold=*/true});
      balanca.Sequence.push_back({peso, false});
      balanca.Sequence.push_back({peso, true, false, /*Hold=*/true});
    }
    balanca.Sequence.push_back({0.0, true});
    balanca.IntervalMs = 15;
    balanca.ByteIntervalMs = 1;
    // Every automatic confirm is counted on its way to the window's confirm; after it the
    // operator takes the box off the scale, and puts the next one on once the window shows the
    // scale settled empty (frames that come while a weighing still runs are not counted, so on a
    // slow machine a fixed number of empty frames may not be enough).
    bool vazia = true;
    int postas = 0;
    d.ConfirmacaoPesagem = [&](QObject* s) {
      ++confirmacoes;
      d.B_PesagemClick(s);
      balanca.Take();
      vazia = true;
    };
    QTimer operador;
    QObject::connect(&operador, &QTimer::timeout, [&] {
      if (!vazia || postas >= 3 || !d.EstadoBalanca.NovaPesagem) return;
      vazia = false;
      ++postas;
      balanca.Take();
    });
    operador.start(10);
    balanca.StartSerial(pty->B());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return Count(
                     "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1") >=
                 3;
        },
        120000));
    // The scale stays empty at the end: no box is confirmed twice while many more frames come in.
    const int enviados = balanca.FramesSent();
    EXPECT_TRUE(QTest::qWaitFor([&] { return balanca.FramesSent() >= enviados + 20; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(confirmacoes, 3);
    EXPECT_EQ(d.edPeso->text(), "0,000");
    balanca.Stop();
    d.ConfirmacaoPesagem = nullptr;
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
    linhas.push_back(st->Column(0).AsString() + " " + forms::FormatFloat("0.000", st->Column(1).AsFloat()) +
                     " " + st->Column(2).AsString() + " " + st->Column(3).AsString() + " " +
                     st->Column(4).AsString());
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

namespace {

// A kit composed for shipping lists weighs into one box per part, all in one unit of work: when
// a later part is refused, the rows the insert wrote for the earlier parts are undone with it and
// their labels never print; when every part is taken, all rows stay and every label prints.
TEST_F(PesagemSessao, AKitIsReceivedWholeOrNotAtAll) {
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
      "CODIGO_MATERIAL, "
      "MOVIMENTACAO_PRODUCAO, ROMANEIO_COMPOSICAO) VALUES (30, '3030', 'Kit', 3, 100, 'A', 0)",
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_LINHA, "
      "CODIGO_MATERIAL, "
      "MOVIMENTACAO_PRODUCAO, TIPO_PECA) VALUES (20, '2020', 'Costela', 3, 100, 'A', 'C2')",
      "UPDATE VESKA_VEN.PRODUTO SET TIPO_PECA = 'P1' WHERE SEQUENCIAL_PRODUTO = 10",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
      "VALUES (20, '7890000002020', '7890000002020', 1)",
      "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, PERCENTUAL_PESO) "
      "VALUES (30, 10, 60)",
      "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, PERCENTUAL_PESO) "
      "VALUES (30, 20, 40)",
      // The kit's parts carry "RC", the 13-digit base and the piece type as box number.
      "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, "
      "46)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (21, 2, 'NUMERO_CAIXA', 1, 17)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (22, 2, 'EAN13', 18, 13)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (23, 2, 'PESO_LIQUIDO', 31, 7)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (24, 2, 'NUMERO_DECIMAIS', 38, 1)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (25, 2, 'DATA_PRODUCAO', 39, 6)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (26, 2, 'QUANTIDADE', 45, 2)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  std::vector<std::string> lidos;
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(1);
    d.cbImprimeEtq->setChecked(true);
    d.edtIdioma->setText(QStringLiteral("1"));
    // The dispatcher reads every part; `recusa` refuses the n-th part after it.
    size_t recusa = 0;
    d.DespachoCodigo = [&](const std::string& codigo, bool composto) {
      lidos.push_back(codigo);
      // The read must not end the weighing's unit of work (a header save commits the session).
      EXPECT_TRUE(db::TDatabase::Find("Data_Base")->GetSession().InTransaction());
      const bool lido = d.TrataCodigoBarras(codigo, composto);
      EXPECT_TRUE(db::TDatabase::Find("Data_Base")->GetSession().InTransaction());
      return lido && lidos.size() != recusa;
    };
    for (size_t vez : {2u, 0u}) {
      SCOPED_TRACE(vez);
      recusa = vez;
      lidos.clear();
      d.edProduto->setText(QStringLiteral("3030"));
      d.edPeso->setText(QStringLiteral("10"));
      d.edPecas->setText(QStringLiteral("1"));
      EXPECT_EQ(d.ExecutaPesagemProduto(), vez == 0);
      ASSERT_EQ(lidos.size(), 2u);
      EXPECT_EQ(lidos[0].substr(0, 2), "RC");
      EXPECT_EQ(lidos[0].substr(0, 15), lidos[1].substr(0, 15));
      EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), vez == 0 ? 2 : 0);
      ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    }
    d.Cancela();
    d.MainTable->Cancel();
    d.SetModalResult(forms::mrCancel);
  });
  lista->B_AlteraClick();
  ASSERT_EQ(hook.Count(), 1);
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  // The kit's two rows, with the composed product as their origin; only their labels printed.
  auto st = (*erp)->Prepare(
      "SELECT NUMERO_CAIXA, PESO, SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_ORIGEM FROM "
      "VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
      "ORDER BY SEQUENCIAL_PRODUTO");
  std::vector<std::string> linhas;
  while (st->Step())
    linhas.push_back(st->Column(0).AsString().substr(15) + " " +
                     forms::FormatFloat("0.000", st->Column(1).AsFloat()) + " " + st->Column(2).AsString() +
                     " " + st->Column(3).AsString());
  EXPECT_EQ(linhas, (std::vector<std::string>{"P1 6,000 10 30", "C2 4,000 20 30"}));
  ASSERT_TRUE(impressora.WaitConnections(2));
  QTest::qWait(100);
  EXPECT_EQ(impressora.Connections(), 2u);
}

}  // namespace

namespace {

// Two stations on one database file: this one weighs into reception 1 from the copy of the
// header it read when it opened the reception, the other closes the reception meanwhile. The
// weighing station neither reopens the reception nor adds a box to it, whether its header copy
// is being edited (its save finds the row changed) or not (the insert reads the close).
TEST_F(PesagemSessao, AReceptionClosedByAnotherStationTakesNoBoxAndStaysClosed) {
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  auto outraEstacao = erp::OpenSession(erp->Path(), "SUPERVISOR");
  const auto fechaNaOutraEstacao = [&] {
    outraEstacao->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE, "
        "USUARIO_ENCERRAMENTO = 'SUPERVISOR', DATA_DESFAZ_ENCERRAMENTO = NULL "
        "WHERE ID_RECEPCAO_PRODUTO = 1");
  };
  const auto reabreNaOutraEstacao = [&] {
    outraEstacao->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = NULL, "
        "USUARIO_ENCERRAMENTO = NULL WHERE ID_RECEPCAO_PRODUTO = 1");
  };
  const auto caixas = [&] { return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"); };
  const auto fechada = [&] {
    return Count(
               "SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 "
               "AND DATA_ENCERRAMENTO IS NOT NULL AND USUARIO_ENCERRAMENTO = 'SUPERVISOR'") == 1;
  };
  forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(1);
    const auto pesa = [&d] {
      d.edProduto->setText(QStringLiteral("1010"));
      d.edPeso->setText(QStringLiteral("10"));
      d.edPecas->setText(QStringLiteral("1"));
      return d.ExecutaPesagemProduto();
    };
    ASSERT_EQ(lista->MainTable.State(), db::TDataSetState::dsEdit);
    ASSERT_TRUE(pesa());
    ASSERT_EQ(caixas(), 1);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));

    // The header is in editing: its save before the box finds the row closed elsewhere.
    ASSERT_EQ(lista->MainTable.State(), db::TDataSetState::dsEdit);
    fechaNaOutraEstacao();
    try {
      pesa();
      ADD_FAILURE() << "the stale header was saved";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("alterado por outro usuário"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fechada());
    EXPECT_EQ(caixas(), 1);

    // Not in editing: the insert reads the close inside its unit and refuses the box.
    d.Cancela();
    d.MainTable->Cancel();
    lista->MainTable.Close();
    reabreNaOutraEstacao();
    lista->MainTable.Open();
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    fechaNaOutraEstacao();
    ASSERT_EQ(lista->MainTable.State(), db::TDataSetState::dsBrowse);
    EXPECT_FALSE(pesa());
    EXPECT_TRUE(fechada());
    EXPECT_EQ(caixas(), 1);
    EXPECT_EQ(mensagens, std::vector<std::string>{"Recepção encerrada!\rImpossível adicionar algum item."});
    d.SetModalResult(forms::mrCancel);
  });
  lista->B_AlteraClick();
  ASSERT_EQ(hook.Count(), 1);
}

}  // namespace

namespace {

// One box on the scale is one weighing, through the real detail window and the station's own
// scale (a pseudo-terminal, one byte at a time): however long the box stays and however often its
// weight settles again, neither F5, nor leaving the weight field, nor the automatic confirm takes
// it a second time; the next box needs the scale emptied first. A scale that then stops sending
// leaves its last weight on the display as an unstable one that nothing confirms.
TEST_F(PesagemSessao, ABoxOnTheScaleIsRecordedOnceWhicheverRoadConfirmsIt) {
  struct Caso {
    const char* nome;
    const char* modelo;  // nullptr: the generic routine
    bool automatica;
  };
  const Caso casos[] = {
      {"generic routine, F5", nullptr, false},
      {"generic routine, automatic", nullptr, true},
      {"TOLEDO, F5", "TOLEDO", false},
  };
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    BalancaDaEstacao(c.modelo);
    (*erp)->Execute(
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = :a WHERE USERNAME = 'OPERADOR'",
        {{"a", c.automatica ? 1 : 0}});
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    const int antes = Caixas();
    sim::ScaleSim balanca(Quadros(c.modelo));
    balanca.Sequence = CaixasNaBalanca({8.8, 9.1});
    balanca.IntervalMs = 15;
    balanca.ByteIntervalMs = 1;
    const auto confirma = [&](TF_Recepcao_Produto_Detalhe& d, double peso) {
      if (!c.automatica) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == peso; }, 60000));
        Tecla(d, Qt::Key_F5);
      }
    };
    const auto quadros = [&](int n) {
      const int enviados = balanca.FramesSent();
      ASSERT_TRUE(QTest::qWaitFor([&] { return balanca.FramesSent() >= enviados + n; }, 60000));
      QCoreApplication::processEvents();
    };
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   ASSERT_EQ(d.FormaEntrada(), 'B');
                   EXPECT_EQ(d.cbPesoAutomatico->isChecked(), c.automatica);
                   Digita(d.edProduto, "1010");
                   Digita(d.edPecas, "1");
                   Tecla(d, Qt::Key_F6);  // to the weight field: the scale's port opens
                   ASSERT_TRUE(d.ComPortBalanca.Connected());
                   balanca.StartSerial(pty->B());
                   confirma(d, 8.8);
                   ASSERT_TRUE(QTest::qWaitFor([&] { return Caixas() == antes + 1; }, 60000));
                   // The box stays on the scale and keeps settling: nothing confirms it again.
                   quadros(30);
                   EXPECT_FALSE(d.B_Pesagem->isEnabled());
                   EXPECT_FALSE(d.LedProdutoLigado());
                   Tecla(d, Qt::Key_F5);
                   Tecla(d, Qt::Key_Tab);  // leaving the weight field
                   Tecla(d, Qt::Key_F6);
                   quadros(20);
                   EXPECT_EQ(Caixas(), antes + 1);
                   // Taken off: the scale empties and the next box is weighed.
                   balanca.Take();
                   confirma(d, 9.1);
                   ASSERT_TRUE(QTest::qWaitFor([&] { return Caixas() == antes + 2; }, 60000));
                   quadros(20);
                   EXPECT_EQ(Caixas(), antes + 2);
                   // The scale stops sending with the box's weight on the display.
                   balanca.Stop();
                   ASSERT_TRUE(QTest::qWaitFor([&] { return !d.VigiaBalanca.Viva(); }, 60000));
                   EXPECT_TRUE(PesoInstavel(d));
                   EXPECT_FALSE(d.B_Pesagem->isEnabled());
                   Tecla(d, Qt::Key_F5);
                   Tecla(d, Qt::Key_Tab);
                   QTest::qWait(50);
                   EXPECT_EQ(Caixas(), antes + 2);
                 });
    auto st = (*erp)->Prepare(
        "SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO DESC");
    std::vector<std::string> pesos;
    while (st->Step() && pesos.size() < 2)
      pesos.push_back(forms::FormatFloat("0.000", st->Column(0).AsFloat()));
    EXPECT_EQ(pesos, (std::vector<std::string>{"9,100", "8,800"}));
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A network scale that goes quiet, its connection still open: within its own interval between
// frames and a margin the display leaves the stable state, and neither F5 nor leaving the weight
// field takes the weight still shown; its frames back, the box is weighed. A connection that
// goes is made again by the window itself, the weight field not entered again.
TEST_F(PesagemSessao, ALostNetworkScaleLeavesNoWeightToConfirmAndIsConnectedAgain) {
  sim::ScaleSim balanca(Quadros(nullptr, /*rede=*/true));
  balanca.Sequence = {{0.0, true}};  // empty until the boxes come
  balanca.IntervalMs = 15;
  balanca.ByteIntervalMs = 1;
  const int porta = balanca.StartTcp();
  BalancaDaEstacao(nullptr, porta);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  NaJanelaReal(
      [&] { lista->B_AlteraClick(); },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        Digita(d.edProduto, "1010");
        Digita(d.edPecas, "1");
        Tecla(d, Qt::Key_F6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.EstadoBalanca.NovaPesagem; }, 60000));
        balanca.Load(CaixasNaBalanca({8.8, 9.1}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return d.B_Pesagem->isEnabled() && d.LedProdutoLigado() && !PesoInstavel(d); }, 60000));
        EXPECT_DOUBLE_EQ(d.PesoDigitado(), 8.8);
        // Quiet: the connection stays, no frame comes.
        balanca.Paused = true;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !d.B_Pesagem->isEnabled() && !d.LedProdutoLigado() && PesoInstavel(d); }, 60000));
        EXPECT_EQ(d.lblPeso->text().toStdString(), "8,800");
        Tecla(d, Qt::Key_F5);
        Tecla(d, Qt::Key_Tab);
        Tecla(d, Qt::Key_F6);
        QTest::qWait(50);
        EXPECT_EQ(Caixas(), 0);
        // Sending again: the box on the scale is weighed once.
        balanca.Paused = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled(); }, 60000));
        Tecla(d, Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Caixas() == 1; }, 60000));
        // The connection goes: the window connects again by itself.
        balanca.DropClients();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.ssClientBalanca.Connected(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return balanca.Clients() == 1 && d.VigiaBalanca.Viva(); }, 60000));
        balanca.Take();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == 9.1; }, 60000));
        Tecla(d, Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Caixas() == 2; }, 60000));
      });
  balanca.Stop();
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// The watch on a streaming scale: the next frame is due within the longest of its recent
// intervals plus the margin; a silence is not learnt as an interval.
TEST(VigiaBalanca, TheNextFrameIsDueWithinTheScalesOwnIntervalAndAMargin) {
  recepcao::TVigiaBalanca v;
  const int64_t margem = recepcao::TVigiaBalanca::kMargemMs;
  EXPECT_FALSE(v.Viva());
  EXPECT_EQ(v.Chegou(1000), recepcao::TVigiaBalanca::kIntervaloInicialMs + margem);
  EXPECT_TRUE(v.Viva());
  EXPECT_EQ(v.Chegou(1100), 100 + margem);
  EXPECT_EQ(v.Chegou(1150), 100 + margem);  // the longest of the recent ones
  for (int64_t t = 1200; t <= 1600; t += 50) v.Chegou(t);
  EXPECT_EQ(v.PrazoMs(), 50 + margem);  // the 100 ms interval has left the recent ones
  v.Perdida();
  EXPECT_FALSE(v.Viva());
  EXPECT_EQ(v.Chegou(60000), recepcao::TVigiaBalanca::kIntervaloInicialMs + margem);
  EXPECT_EQ(v.Chegou(60200), 200 + margem);
}

// A reception created in the detail window takes its boxes one after the other: each box saves
// the header first, and the next box finds the row as the database holds it, also after the
// operator changes its entity; the window's own save closes it.
TEST_F(PesagemSessao, ANewReceptionTakesItsSecondBoxAndItsOwnSave) {
  BalancaDaEstacao(nullptr);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  const double pesos[] = {8.8, 9.1, 7.7};
  sim::ScaleSim balanca(Quadros(nullptr));
  balanca.Sequence = CaixasNaBalanca({pesos[0], pesos[1], pesos[2]});
  balanca.IntervalMs = 15;
  balanca.ByteIntervalMs = 1;
  const int antes = Count("SELECT MAX(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO");
  // The fixture's reception took its id by hand: the sequence goes past it.
  for (int id = 0; id < antes;) id = Count("SELECT VESKA_VEN.SQ_RECEPCAO_PRODUTO.NEXTVAL FROM DUAL");
  const auto caixasDaNova = [&] {
    return Count(
        "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.RECEPCAO_PRODUTO R "
        "WHERE R.ID_RECEPCAO_PRODUTO = I.ID_RECEPCAO_PRODUTO AND R.ID_RECEPCAO_PRODUTO > " +
        std::to_string(antes));
  };
  NaJanelaReal([&] { lista->B_NovoClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 Digita(d.DBEdit1, "50");
                 Digita(d.DBEdit3, "4321");  // the purchase's invoice
                 Digita(d.DBEdit4, "1");
                 Digita(d.dbAlmoxarifado, "7");
                 Digita(d.dbDestino, "3");
                 QRadioButton* modo = d.rgFormaEntradaItens[1];  // "Balança", clicked on its circle
                 QTest::mouseClick(modo, Qt::LeftButton, {}, QPoint(8, modo->height() / 2));
                 ASSERT_EQ(d.FormaEntrada(), 'B');
                 Digita(d.edProduto, "1010");
                 Digita(d.edPecas, "1");
                 Tecla(d, Qt::Key_F6);
                 balanca.StartSerial(pty->B());
                 for (int i = 0; i < 3; ++i) {
                   SCOPED_TRACE(i);
                   if (i == 2) {
                     Digita(d.DBEdit1, "52");  // another supplier for the open reception
                     Tecla(d, Qt::Key_F6);
                   }
                   ASSERT_TRUE(QTest::qWaitFor(
                       [&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == pesos[i]; }, 60000));
                   Tecla(d, Qt::Key_F5);
                   ASSERT_TRUE(QTest::qWaitFor([&] { return caixasDaNova() == i + 1; }, 60000));
                   balanca.Take();
                 }
                 QTest::mouseClick(d.B_Grava, Qt::LeftButton);
                 EXPECT_FALSE(d.isVisible()) << "saved and closed";
               });
  balanca.Stop();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO > " +
                  std::to_string(antes)),
            1);
  EXPECT_EQ(Count("SELECT ID_ENTIDADE FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO > " +
                  std::to_string(antes)),
            502);
  EXPECT_EQ(caixasDaNova(), 3);
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// -- A real scale's noise --------------------------------------------------------------------------

// Boxes one after the other as the simulator's weights: the scale empty until the first "take"
// (the station sees it empty once it listens), then each box settling and staying until taken.
QString CaixasDoSimulador(std::initializer_list<double> pesos) {
  QStringList w{"0h"};
  for (double peso : pesos) {
    for (int i = 0; i < 8; ++i) w << "0";
    w << QString::number(peso) + "u" << QString::number(peso) + "h";
  }
  w << "0";
  return w.join(',');
}

BalancaProcesso& PesagemSessao::BalancaSerialAutomatica(const char* pasta,
                                                        std::initializer_list<double> pesos) {
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
  const QString caminho = folder.path() + "/" + pasta;
  QDir().mkpath(caminho);
  balancaSerial_ = std::make_unique<BalancaProcesso>(QStringList{
      "--pty", caminho, "--interval", "15", "--width", "6", "--weights", CaixasDoSimulador(pesos)});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balancaSerial_->Serial() << "\n";
  return *balancaSerial_;
}

// One 8.8 kg box stays on the scale (product minimum 3.0) while the scale sends what a plant's
// scale sends among a box's frames: one zero, one light frame (a lost digit), the box pressed,
// frames cut short, a lost digit, garbage, a silence. None of them is the box leaving: the box is
// recorded once, with its own weight, and the next box (the first taken off) is recorded with its
// weight. Each road: the generic routine and a fixed model on the pseudo-terminal the simulator
// makes (by its link and by its own /dev/pts path), the generic routine over TCP, every other
// frame corrupt, and F5 instead of the automatic confirm.
TEST_F(PesagemSessao, OneBoxOnANoisyScaleIsRecordedOnceWithItsOwnWeight) {
  struct Estrada {
    const char* nome;
    const char* modelo;  // nullptr: the generic routine
    bool rede, caminhoPts, automatica;
    const char* corrompe;  // every n-th frame corrupt ("": none)
  };
  const Estrada estradas[] = {
      {"generic routine, pseudo-terminal, automatic", nullptr, false, false, true, ""},
      {"DIGITRON, /dev/pts path, automatic", "DIGITRON", false, true, true, ""},
      {"generic routine, TCP, automatic", nullptr, true, false, true, ""},
      {"generic routine, every other frame corrupt", nullptr, false, false, true, "2"},
      {"DIGITRON, F5", "DIGITRON", false, false, false, ""},
  };
  // What the scale sends among the box's frames (the simulator's readings: a weight, 'u' unstable,
  // '#' and the bytes in hexadecimal).
  const char* const ruidos[] = {
      "0",                                // one zero frame
      "0.8",                              // a lost digit: a light frame
      "2.0u",                             // the box pressed: one unstable dip
      "#022039390d0a",                    // "\x02 99\r\n": a frame cut short
      "#0220303838300d0a",                // "\x02 0880\r\n": a digit lost
      "#024d3030303030300d0a",            // "\x02M000000\r\n": an unstable zero
      "#02203030383830300d022030300d0a",  // "\x02 008800\r\x02 00\r\n": a frame cut after one
      "#0202027a7a0d0a",                  // garbage
  };
  // The rest of the sequence: the box held, then taken off and the next box put on.
  const std::string resto = ",8.8h,0,0,0,0,0,0,0,0,9.1u,9.1h,0";
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  for (const Estrada& e : estradas) {
    SCOPED_TRACE(e.nome);
    QStringList argumentos{"--interval", "15", "--width", "6", "--weights", CaixasDoSimulador({8.8, 9.1})};
    if (e.rede)
      argumentos << "--tcp"
                 << "0";
    else
      argumentos << "--pty" << folder.path() + "/sim-" + QString::number(&e - estradas);
    if (!e.rede) QDir().mkpath(argumentos.last());
    if (*e.corrompe) argumentos << "--corrupt" << e.corrompe;
    BalancaProcesso balanca(argumentos);
    BalancaDaEstacao(e.modelo, balanca.Porta(), /*programa=*/true);
    if (!e.rede) {
      std::string caminho = balanca.Serial();
      if (e.caminhoPts)
        caminho = QFileInfo(QString::fromStdString(caminho)).canonicalFilePath().toStdString();
      std::ofstream(folder.path().toStdString() + "/devices.ini")
          << "[SerialPorts]\nCOM4=" << caminho << "\n";
    }
    (*erp)->Execute(
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = :a WHERE USERNAME = 'OPERADOR'",
        {{"a", e.automatica ? 1 : 0}});
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    // Frames read by the window from now on.
    const auto confirma = [&](TF_Recepcao_Produto_Detalhe& d, double peso) {
      if (e.automatica) return;
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == peso; }));
      Tecla(d, Qt::Key_F5);
    };
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   Digita(d.edProduto, "1010");
                   EXPECT_NEAR(d.peso_minimo, 3.0, 1e-9);
                   Digita(d.edPecas, "1");
                   Tecla(d, Qt::Key_F6);     // to the weight field: the scale's port opens
                   EsperaQuadros(d, 4);      // the empty scale
                   balanca.Escreve("take");  // the first box is put on
                   confirma(d, 8.8);
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                   for (const char* ruido : ruidos) {
                     SCOPED_TRACE(ruido);
                     balanca.Escreve("load " + std::string(ruido) + resto);
                     EsperaQuadros(d, 12);
                     EXPECT_EQ(Caixas(), 1);
                     EXPECT_FALSE(d.B_Pesagem->isEnabled());
                     EXPECT_FALSE(d.LedProdutoLigado());
                     Tecla(d, Qt::Key_F5);
                   }
                   // A silence: the scale is lost and found again, the box still on it.
                   std::string silencio = "load _";
                   for (int i = 0; i < 200; ++i) silencio += ",_";
                   balanca.Escreve(silencio + resto);
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return !d.VigiaBalanca.Viva(); }));
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return d.VigiaBalanca.Viva(); }));
                   EsperaQuadros(d, 12);
                   Tecla(d, Qt::Key_F5);
                   EXPECT_EQ(Caixas(), 1);
                   // The box is taken off: the next one is weighed.
                   balanca.Escreve("take");
                   confirma(d, 9.1);
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
                   EsperaQuadros(d, 12);
                   EXPECT_EQ(Caixas(), 2);
                 });
    EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100"}));
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// Between two boxes the empty scale sends a frame cut short ("\x02 000" without its end) and then
// seven settled zero frames: the cut frame is one unreadable frame, the zeros after it show the
// scale empty, and the next box is weighed, and the one after it. Each road: the pseudo-terminal,
// and TCP with nine characters read after the start character or the buffer left unset (the demo
// stations' network scales) while the simulator's frames are ten characters long.
TEST_F(PesagemSessao, AFrameCutShortOnTheEmptyScaleLeavesTheNextBoxesWeighed) {
  struct Estrada {
    const char* nome;
    bool rede;
    int buffer;
  };
  const Estrada estradas[] = {
      {"pseudo-terminal", false, 0},
      {"TCP, nine characters after the start", true, 9},
      {"TCP, the buffer unset", true, 0},
  };
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  for (const Estrada& e : estradas) {
    SCOPED_TRACE(e.nome);
    auto programa =
        BalancaDaEstrada(CaixasDoSimulador({8.8}), e.rede, "sim-corte-" + QString::number(&e - estradas));
    BalancaProcesso& balanca = *programa;
    BalancaDaEstacao(nullptr, balanca.Porta(), /*programa=*/true, e.buffer);
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   Digita(d.edProduto, "1010");
                   Digita(d.edPecas, "1");
                   Tecla(d, Qt::Key_F6);
                   EsperaQuadros(d, 4);
                   balanca.Escreve("take");
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                   // Taken off as the soak's station sees it: half the weight, two zeros, the cut
                   // frame, seven zeros, and the next box settles and stays.
                   for (const char* proxima : {"9.1", "7.7"}) {
                     SCOPED_TRACE(proxima);
                     const int antes = Caixas();
                     balanca.Escreve(std::string("load 4.4u,0,0,#0220303030,0,0,0,0,0,0,0,") + proxima +
                                     "u," + proxima);
                     ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == antes + 1; }))
                         << "shown " << d.lblPeso->text().toStdString() << ", confirm "
                         << d.B_Pesagem->isEnabled();
                     EsperaQuadros(d, 12);
                     EXPECT_EQ(Caixas(), antes + 1);
                   }
                 });
    EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100", "7,700"}));
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A stop of the station's label printer past its limit while boxes go on being weighed,
// everything a program of its own (the scale, and the printer) and the detail window driven
// through its real modal loop. The stop is a paper change (a serial printer holds its line with
// XOFF, a network one takes the label's bytes and reads and closes nothing, so that label's fate
// is known only once it closes: it stays on its way) or the printer switched off (the network one
// refuses connections, the serial one's device node goes): no box stops the operator with a
// pop-up and the port's one notice counts the labels owed (not the one on its way). When the
// printer takes data again (that label arrives) the station offers the others once, over the open
// window; the operator's click on "Imprimir as marcadas" prints each once, after it, in the order
// of the boxes, and the next box prints as usual. The window then closes at once by its exit
// button, the notice that the printer is back still up.
template <class Impressora>
void PesagemSessao::ParadaAlemDoLimite(Parada parada) {
  const bool desligada = parada == Parada::Desligada;
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-parada", {8.8, 9.1, 7.7, 6.6});
  Impressora impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  NaRecepcaoReal(1, [&](TF_Recepcao_Produto_Detalhe& d) {
    PesaComEtiqueta(d);
    impressora.Configura(1);
    if (desligada)
      impressora.Desliga();
    else
      impressora.Para();
    TrocaCaixas(balanca, 3);
    // A paper change leaves the first box's label on its way.
    const int noAviso = desligada ? 3 : 2;
    const std::string aviso =
        TextoEtiquetasDevidasPorta("COM1", noAviso, desligada ? ECONNREFUSED : ETIMEDOUT);
    // The batches are over: what they posted to the notice is handled now.
    QCoreApplication::processEvents();
    ASSERT_EQ(AvisoImpressora("F_AvisoEtiquetasDevidas"), aviso);
    EXPECT_EQ(mensagens, std::vector<std::string>{}) << "no pop-up per box";
    EXPECT_EQ(Devidas(), 3) << "every label stays owed";
    EXPECT_EQ(impressora.Lido(), "");
    // The paper is in, or the printer on again: it takes data again.
    impressora.Configura(600);
    ProximaOferta pergunta(ProximaOferta::Imprime);
    if (desligada)
      impressora.Liga();
    else
      impressora.Volta();
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return pergunta.Acted() && LotesEtiquetaAtivos() == 0 && Devidas() == 0 &&
             impressora.Impressas().size() >= EtiquetasDasCaixas(3).size();
    })) << impressora.Impressas();
    const auto numeros = NumerosDasCaixas();
    ASSERT_EQ(numeros.size(), 3u);
    EXPECT_EQ(pergunta.Vista().texto,
              "Existem " + std::to_string(noAviso) +
                  " etiquetas desta recepção que não foram impressas nesta estação.\r\nCaixas: " +
                  (desligada ? numeros[0] + ", " : "") + numeros[1] + ", " + numeros[2] +
                  "\r\nDeseja imprimi-las agora?");
    EXPECT_EQ(impressora.Impressas(), EtiquetasDasCaixas(3)) << "each label once, in the order of its box";
    EXPECT_EQ(impressora.Lido(), EtiquetasDasCaixas(3, "\r\n"));
    // The next box prints as usual.
    TrocaCaixas(balanca, 1);
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return impressora.Impressas().size() >= EtiquetasDasCaixas(4).size();
    })) << impressora.Impressas();
    EXPECT_EQ(impressora.Impressas(), EtiquetasDasCaixas(4));
    EXPECT_EQ(impressora.Lido(), EtiquetasDasCaixas(4, "\r\n"));
    EXPECT_EQ(Devidas(), 0);
    EXPECT_EQ(mensagens, std::vector<std::string>{});
    // Leaving: the window closes at once, the printer's notice still up.
    EXPECT_EQ(AvisoImpressora("F_AvisoImpressoraVoltou"), TextoImpressoraVoltou("COM1"));
    kbtest::Click(d, "B_Sair");
    EXPECT_FALSE(d.isVisible()) << "the exit closes the window";
  });
  EXPECT_FALSE(QApplication::activeModalWidget());
  forms::SetDialogPresenter(anterior);
}

TEST_F(PesagemSessao,
       BoxesWeighedDuringAPaperChangePastTheLimitAreOfferedInTheOpenWindowOnceThePrinterIsBack) {
  ParadaAlemDoLimite<ImpressoraSerialProcesso>(Parada::TrocaDePapel);
}

// A network printer that holds the label it took past the limit is waited for in the background:
// its orderly close, once it reads on, tells that the label printed, so that label is neither
// offered nor printed again.
TEST_F(PesagemSessao, BoxesWeighedWhileANetworkPrinterHoldsALabelPastTheLimitAreOfferedOnceItClosesIt) {
  ParadaAlemDoLimite<ImpressoraRedeProcesso>(Parada::TrocaDePapel);
}

TEST_F(PesagemSessao, BoxesWeighedWhileANetworkPrinterIsSwitchedOffAreOfferedOnceItIsOnAgain) {
  ParadaAlemDoLimite<ImpressoraRedeProcesso>(Parada::Desligada);
}

TEST_F(PesagemSessao, BoxesWeighedWhileASerialPrintersDeviceIsGoneAreOfferedOnceItIsBack) {
  ParadaAlemDoLimite<ImpressoraSerialProcesso>(Parada::Desligada);
}

// A pallet's label by a field layout (the road of the label file) while the network printer is
// switched off past its limit: it costs no pop-up either; it is owed with its boxes' labels,
// counted in the port's one notice, and offered with them once the printer is on again. The
// operator unticks the first box (with the space bar) and prints the others: each once, the
// unticked one not at all, and nothing is owed any more.
TEST_F(PesagemSessao, APalletsLabelByAFieldLayoutIsOwedWithoutAPopUpWhileThePrinterIsOff) {
  static const char* const layout[] = {
      "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (71, "
      "'Pallet campos', 'SELECT TO_CHAR(:ID_PALLET) P FROM DUAL', 1, NULL)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_REGISTRO VALUES (711, 71, 1, 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (7111, 711, 1, 'C', NULL, NULL, '^XA^FDPA', 'i', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (7112, 711, 2, 'V', NULL, NULL, 'P', 'p', 0)",
      "INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (7113, 711, 3, 'C', NULL, NULL, '^FS^XZ', 'z', 0)",
      "UPDATE VESKA_PCP.PARAMETROS SET LAYOUT_PALLET_HOMOGENEO = 71",
  };
  for (const char* sql : layout) (*erp)->Execute(sql);
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-pallet", {8.8, 9.1});
  ImpressoraRedeProcesso impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  NaRecepcaoReal(1, [&](TF_Recepcao_Produto_Detalhe& d) {
    PesaComEtiqueta(d);
    QTest::mouseClick(d.cbPaletizar, Qt::LeftButton, Qt::NoModifier, QPoint(6, d.cbPaletizar->height() / 2));
    ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
    Tecla(d, Qt::Key_F6);
    impressora.Configura(1);
    impressora.Desliga();
    TrocaCaixas(balanca, 2);
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return AvisoImpressora("F_AvisoEtiquetasDevidas") ==
             TextoEtiquetasDevidasPorta("COM1", 3, ECONNREFUSED);
    })) << AvisoImpressora("F_AvisoEtiquetasDevidas");
    EXPECT_EQ(mensagens, std::vector<std::string>{}) << "no pop-up for the pallet";
    EXPECT_EQ(Devidas(), 3);
    const std::string pallet =
        Scalar("SELECT ID_PALLET FROM VESKA_PCP.PALLET WHERE SITUACAO = 'C'").AsString();
    ASSERT_FALSE(pallet.empty());
    impressora.Configura(600);
    ProximaOferta pergunta(ProximaOferta::Imprime, {"Caixa 00000001"});
    impressora.Liga();
    const auto numeros = NumerosDasCaixas();
    ASSERT_EQ(numeros.size(), 2u);
    ASSERT_EQ(numeros[0], "00000001");
    const std::string impressas = "^XA^FDCX" + numeros[1] + "^FS^XZ^XA^FDPA" + pallet + "^FS^XZ";
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return pergunta.Acted() && LotesEtiquetaAtivos() == 0 && Devidas() == 0 &&
             impressora.Impressas().size() >= impressas.size();
    })) << impressora.Impressas();
    EXPECT_EQ(pergunta.Vista().etiquetas,
              (std::vector<std::pair<std::string, bool>>{{"Caixa " + numeros[0] + " - não impressa", true},
                                                         {"Caixa " + numeros[1] + " - não impressa", true},
                                                         {"Pallet " + pallet + " - não impressa", true}}));
    EXPECT_EQ(impressora.Impressas(), impressas) << "each ticked label once, the unticked one not at all";
    EXPECT_EQ(mensagens, std::vector<std::string>{});
  });
  forms::SetDialogPresenter(anterior);
}

// A stop past the limit while the operator saves one reception and opens the next: the list
// names the reception that owes labels, and once the printer is back the station offers, over the
// window then open, every label it owes on that port, grouped by reception; each prints once.
TEST_F(PesagemSessao, LabelsOwedByAReceptionTheOperatorLeftAreOfferedWithTheNextOnesOnceThePrinterIsBack) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-seguinte", {8.8, 9.1, 7.7, 6.6});
  ImpressoraRedeProcesso impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  Recepcao(3, "C", 0, 0, "B");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30, "
      "DATA_RECEPCAO = TO_DATE('05/12/2026', 'DD/MM/YYYY') WHERE ID_RECEPCAO_PRODUTO = 3");
  const auto devidas = [&] { return Devidas(); };
  const auto etiquetas = [&] { return EtiquetasDasCaixas(std::string::npos); };
  auto lista = Lista();
  lista->show();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  const auto abre = [&](int id) {
    return [&lista, id] {
      ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
      lista->B_AlteraClick();
    };
  };
  EXPECT_EQ(lista->lblEtiquetasDevidas->text().toStdString(), "");
  NaJanelaReal(abre(1), [&](TF_Recepcao_Produto_Detalhe& d) {
    PesaComEtiqueta(d);
    impressora.Configura(1);
    impressora.Para();
    TrocaCaixas(balanca, 3);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return !AvisoImpressora("F_AvisoEtiquetasDevidas").empty(); }));
  });
  // The first box's label is on its way; the other two are owed.
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    return lista->lblEtiquetasDevidas->text().toStdString() ==
           "Etiquetas devidas nesta estação: recepção 1 (2). Abra a recepção para imprimi-las.";
  })) << lista->lblEtiquetasDevidas->text().toStdString();
  ProximaOferta pergunta(ProximaOferta::Imprime);
  NaJanelaReal(abre(3), [&](TF_Recepcao_Produto_Detalhe& d) {
    PesaComEtiqueta(d);
    TrocaCaixas(balanca, 1);
    EXPECT_FALSE(pergunta.Acted()) << "nothing offered while the printer is stopped";
    impressora.Configura(600);
    impressora.Volta();
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return pergunta.Acted() && LotesEtiquetaAtivos() == 0 && devidas() == 0 &&
             impressora.Impressas().size() >= etiquetas().size();
    })) << impressora.Impressas();
  });
  const auto n = NumerosDasCaixas();
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(pergunta.Vista().recepcoes, (std::vector<std::string>{"Recepção 1", "Recepção 3"}));
  EXPECT_EQ(pergunta.Vista().etiquetas,
            (std::vector<std::pair<std::string, bool>>{{"Caixa " + n[1] + " - não impressa", true},
                                                       {"Caixa " + n[2] + " - não impressa", true},
                                                       {"Caixa " + n[3] + " - não impressa", true}}));
  EXPECT_EQ(impressora.Impressas(), etiquetas()) << "each label once, in the order of the boxes";
  ASSERT_TRUE(kbtest::WaitUntil([&] { return lista->lblEtiquetasDevidas->text().isEmpty(); }))
      << lista->lblEtiquetasDevidas->text().toStdString();
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  forms::SetDialogPresenter(anterior);
}

// A paper change within the printer's stop limit while the operator weighs in the detail window:
// the notice that the printer stopped and the one that it is back leave the keyboard to the window
// (the window is modal: a notice that kept it would swallow every key, Escape too, until the
// operator clicked the window again). The label waits and prints once. The operator's Escape,
// as the keyboard gives it, closes the notice still up, which takes no keys (not the window behind
// it); the next Escape closes the window at once.
TEST_F(PesagemSessao, APaperChangeWithinTheLimitLeavesTheKeyboardToTheWindowItsNoticesShowOver) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-teclado", {8.8});
  ImpressoraSerialProcesso impressora(folder);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  // A key as the operator's keyboard gives it: to the window that has the focus.
  const auto teclado = [](Qt::Key tecla) {
    QWindow* foco = QGuiApplication::focusWindow();
    ASSERT_NE(foco, nullptr) << "no window has the keyboard";
    QTest::keyClick(foco, tecla);
  };
  NaJanelaReal(
      [&] { lista->B_AlteraClick(); },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        PesaComEtiqueta(d);
        ASSERT_TRUE(kbtest::Activate(d));
        // A second's silence is a stop; it may last ten minutes.
        impressora.Configura(1, 600);
        impressora.Para();
        balanca.Escreve("take");
        ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
        ASSERT_TRUE(kbtest::WaitUntil([&] { return !AvisoImpressora("F_AvisoImpressoraParada").empty(); }));
        EXPECT_EQ(AvisoImpressora("F_AvisoImpressoraParada"), TextoImpressoraParada("COM1"));
        EXPECT_TRUE(kbtest::WaitUntil([&] { return QApplication::activeWindow() == &d; }))
            << "the stop's notice kept the keyboard";
        impressora.Volta();
        ASSERT_TRUE(kbtest::WaitUntil([&] {
          return !AvisoImpressora("F_AvisoImpressoraVoltou").empty() && LotesEtiquetaAtivos() == 0;
        }));
        EXPECT_TRUE(kbtest::WaitUntil([&] { return QApplication::activeWindow() == &d; }))
            << "the notice that it is back kept the keyboard";
        const std::string etiqueta =
            "^XA^FDCX" + Scalar("SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsString() +
            "^FS^XZ\r\n";
        ASSERT_TRUE(kbtest::WaitUntil([&] { return impressora.Lido().size() >= etiqueta.size(); }));
        EXPECT_EQ(impressora.Lido(), etiqueta);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"), 0);
        QPointer<QWidget> aviso;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "F_AvisoImpressoraVoltou" && w->isVisible()) aviso = w;
        ASSERT_TRUE(aviso);
        teclado(Qt::Key_Escape);
        EXPECT_TRUE(!aviso || !aviso->isVisible()) << "Escape left the notice open";
        ASSERT_TRUE(d.isVisible()) << "Escape meant for the notice closed the window";
        teclado(Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "Escape left the window open";
      });
  EXPECT_FALSE(QApplication::activeModalWidget());
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// The printer's notices take the operator's click while a modal station window is open (Qt takes
// every click from a window outside the modal window's chain): the paper is changed three times
// within the limit while he weighs in the detail window, its real modal loop. The first stop's
// notices show over the detail window; the second's show while a message is open over it (the
// box weighed just before it opened: behind a message the scale weighs nothing), and the notice
// that the printer is back stays up and takes his click once that message closed first; over the third stop's
// notice a message opens after it showed, and the notice that the printer is back outlives the detail window
// the operator then leaves. Each notice's Ok, clicked as the mouse clicks it, closes it, and each label
// prints once.
TEST_F(PesagemSessao, APrintersNoticesTakeTheClickOfTheOperatorOverTheModalWindowsOpen) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-clique", {8.8, 9.1, 7.7});
  ImpressoraSerialProcesso impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  const auto aviso = [](const QString& nome) -> TF_MensagemPadrao* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == nome && w->isVisible()) return qobject_cast<TF_MensagemPadrao*>(w);
    return nullptr;
  };
  // The notice of that name shows; the operator's click on its Ok, as the window system gives it
  // to the notice's window, closes it.
  const auto clicaOk = [&](const QString& nome) {
    ASSERT_TRUE(kbtest::WaitUntil([&] { return aviso(nome) != nullptr; })) << nome.toStdString();
    QPointer<TF_MensagemPadrao> janela = aviso(nome);
    ASSERT_NE(janela->windowHandle(), nullptr);
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      janela->btnOk->mapTo(janela.data(), janela->btnOk->rect().center()));
    EXPECT_TRUE(kbtest::WaitUntil([&] { return !janela || !janela->isVisible(); }))
        << nome.toStdString() << " took no click while a modal window is open";
  };
  const auto caixas = [&] {
    auto st = (*erp)->Prepare(
        "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::string bytes;
    while (st->Step()) bytes += "^XA^FDCX" + st->Column(0).AsString() + "^FS^XZ\r\n";
    return bytes;
  };
  // A message over the detail window, in its real modal loop, while `fn` runs; left by its OK.
  const auto comMensagem = [&](const std::function<void()>& fn) {
    kbtest::NextModal<QMessageBox> mensagem([&](QMessageBox& m) {
      fn();
      kbtest::Click(kbtest::ButtonWithText(m, "OK"));
    });
    forms::MessageDlg("Confira a etiqueta da caixa.", forms::mtInformation, {forms::mbOK});
    EXPECT_TRUE(mensagem.Acted());
  };
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 PesaComEtiqueta(d);
                 // A second's silence is a stop; it may last ten minutes.
                 impressora.Configura(1, 600);
                 const auto parada = [&](int n) {
                   impressora.Para();
                   balanca.Escreve("take");
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == n; }));
                 };
                 const auto volta = [&](int n) {
                   impressora.Volta();
                   ASSERT_TRUE(kbtest::WaitUntil([&] {
                     return aviso("F_AvisoImpressoraVoltou") && LotesEtiquetaAtivos() == 0 &&
                            impressora.Lido().size() >= caixas().size();
                   })) << n;
                   EXPECT_EQ(impressora.Lido(), caixas()) << n;
                 };
                 // Over the detail window.
                 parada(1);
                 clicaOk("F_AvisoImpressoraParada");
                 volta(1);
                 clicaOk("F_AvisoImpressoraVoltou");
                 // While a message is open; the one that it is back outlives the message.
                 parada(2);
                 comMensagem([&] {
                   clicaOk("F_AvisoImpressoraParada");
                   volta(2);
                 });
                 ASSERT_EQ(QApplication::activeModalWidget(), &d);
                 clicaOk("F_AvisoImpressoraVoltou");
                 // A message opens over the notice.
                 parada(3);
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return aviso("F_AvisoImpressoraParada") != nullptr; }));
                 comMensagem([&] { clicaOk("F_AvisoImpressoraParada"); });
                 volta(3);
                 EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"), 0);
                 // The operator leaves, the notice that the printer is back still up.
               });
  EXPECT_FALSE(QApplication::activeModalWidget());
  // It outlives the window it stood over, and its Ok still closes it.
  clicaOk("F_AvisoImpressoraVoltou");
  forms::SetDialogPresenter(anterior);
}

// A network printer that holds a box's label without closing past the library's exit (the
// operator leaves; the printer's paper is being changed): the exit names no port whose label it
// cut (the printer holds the label whole), and once the printer reads on and closes, this run can
// no longer clear the label. The next opening of the reception offers it as one that may not have
// printed, never as one that did not, and unticked (the printer had every byte of it); the
// operator's "Agora não" leaves it owed, printed once.
TEST_F(PesagemSessao, ALabelANetworkPrinterHeldAcrossTheExitIsOfferedAsOneThatMayHavePrinted) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-saida", {8.8});
  ImpressoraRedeProcesso impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  const auto devidas = [&] { return Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"); };
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 PesaComEtiqueta(d);
                 impressora.Configura(1);
                 impressora.Para();
                 balanca.Escreve("take");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1 && LotesEtiquetaAtivos() == 0; }));
                 EXPECT_EQ(printers::PendingDocuments(), 1) << "the printer holds the label";
                 kbtest::Click(d, "B_Sair");
               });
  // The library's exit, its batches over: it waits for nothing more.
  const TSaidaLotesEtiqueta saida =
      EncerrarLotesEtiqueta(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  EXPECT_EQ(saida.portasComEtiquetaCortada, std::vector<std::string>{}) << "no label cut";
  impressora.Configura(600);
  impressora.Volta();
  ASSERT_TRUE(printers::WaitPendingDocuments(std::chrono::milliseconds(kbtest::kBoundMs)));
  const std::string numero = Scalar("SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsString();
  const std::string etiqueta = "^XA^FDCX" + numero + "^FS^XZ\r\n";
  // The station's side is done once its bytes left; the printer's program says what it read a
  // moment later.
  ASSERT_TRUE(kbtest::WaitUntil([&] { return impressora.Lido().size() >= etiqueta.size(); }));
  EXPECT_EQ(impressora.Lido(), etiqueta) << "printed once";
  EXPECT_EQ(devidas(), 1) << "still owed: this run could not clear it";
  ProximaOferta pergunta(ProximaOferta::AgoraNao);
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return pergunta.Acted(); }));
                 kbtest::Click(d, "B_Sair");
               });
  EXPECT_EQ(pergunta.Vista().texto,
            "Existe 1 etiqueta desta recepção que pode não ter sido impressa nesta estação (a estação foi "
            "encerrada enquanto enviava, ou a impressora recebeu a etiqueta sem confirmá-la; confira a caixa "
            "antes de imprimir de novo).\r\nCaixa: " +
                numero + "\r\nDeseja imprimi-la agora?");
  EXPECT_EQ(pergunta.Vista().etiquetas,
            (std::vector<std::pair<std::string, bool>>{
                {"Caixa " + numero + " - pode ter sido impressa: a impressora recebeu a etiqueta inteira",
                 false}}));
  EXPECT_EQ(devidas(), 1);
  EXPECT_EQ(impressora.Lido(), "^XA^FDCX" + numero + "^FS^XZ\r\n");
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  forms::SetDialogPresenter(anterior);
}

// The weight-request protocol with the scale as a program that answers only when asked: the
// window asks the scale by itself until it shows itself empty, then F5 asks and the answer weighs
// the box. F5 again for the same box, after the wait, asks again and its
// answer weighs nothing. Taken off, the window's own asks find the scale empty, and F5 weighs the
// next box.
TEST_F(PesagemSessao, WithTheWeightRequestProtocolTheSameBoxAskedAgainIsNotRecordedAgain) {
  const QString pasta = folder.path() + "/sim-pedido";
  QDir().mkpath(pasta);
  BalancaProcesso balanca(
      {"--pty", pasta, "--request", "P", "--width", "6", "--weights", "0,0,0,8.8h,0,0,0,9.1h,0"});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  (*erp)->Execute(
      "UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET PROTOCOLO_CAPTURA_PESO = 1, COMANDO_LEITURA_BALANCA = 80");
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  NaJanelaReal(
      [&] { lista->B_AlteraClick(); },
      [&](TF_Recepcao_Produto_Detalhe& d) {
        Digita(d.edProduto, "1010");
        Digita(d.edPecas, "1");
        Tecla(d, Qt::Key_F6);
        ASSERT_TRUE(d.ComPortBalanca.Connected());
        // The window asks first until the scale shows itself empty.
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.NovaPesagem; }));
        const auto pede = [&] {
          ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled() && !d.PesagemEmCurso(); }));
          const int64_t antes = d.EstadoBalanca.quadros;
          Tecla(d, Qt::Key_F5);
          ASSERT_TRUE(
              kbtest::WaitUntil([&] { return d.EstadoBalanca.quadros > antes && d.PesagemEmCurso(); }));
        };
        pede();
        ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
        // The same box asked for again after the wait.
        pede();
        EXPECT_EQ(Caixas(), 1);
        pede();
        EXPECT_EQ(Caixas(), 1);
        // Taken off: the window's asks see the empty scale; the next box is weighed.
        balanca.Escreve("take");
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.NovaPesagem; }));
        pede();
        ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
      });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A refusal raised by the automatic weighing of a network scale, read for 3 s by the operator
// before closing it (longer than the scale's watch and its reconnection wait): the message runs
// from the event loop, never inside the scale socket's read handler, so the scale keeps being
// read while it is up and nothing closes the connection under the handler. Closed, the weighing
// goes on: the next box is weighed.
TEST_F(PesagemSessao, ARefusalLeftOpenDuringAutomaticWeighingCrashesNothingAndWeighingGoesOn) {
  BalancaProcesso balanca(
      {"--tcp", "0", "--interval", "15", "--width", "6", "--weights", CaixasDoSimulador({8.8, 9.1})});
  BalancaDaEstacao(nullptr, balanca.Porta(), /*programa=*/true);
  ProdutoInativoNaJanelaReal([&](TF_Recepcao_Produto_Detalhe& d) {
    std::string texto;
    int64_t lidosDurante = 0;
    {
      kbtest::NextModal<TF_MensagemPadrao> recusa([&](TF_MensagemPadrao& m) {
        texto = m.lblMsg->text().toStdString();
        const int64_t antes = d.EstadoBalanca.quadros;
        QElapsedTimer lendo;
        lendo.start();
        kbtest::WaitUntil([&] { return lendo.elapsed() >= 3000; });  // the operator reads
        lidosDurante = d.EstadoBalanca.quadros - antes;
        kbtest::Click(m.btnOk);
      });
      balanca.Escreve("take");  // the first box
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    EXPECT_EQ(texto, kAlmoxarifadoInativo);
    EXPECT_EQ(lidosDurante, 0) << "frames that come while the weighing's message is up weigh nothing";
    EXPECT_EQ(Caixas(), 0);
    // The scale is still read on the same connection, and the next box is weighed.
    EsperaQuadros(d, 12);
    EXPECT_TRUE(d.VigiaBalanca.Viva());
    AtivaProdutoNoAlmoxarifado(true);
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
  });
  EXPECT_NEAR(Scalar("SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsFloat(), 9.1, 1e-9);
}

// The operator takes a refused box off and puts the next one on while the refusal is still up
// (the weighing still runs, for as long as he reads): the frames meanwhile weigh nothing, but they
// showed the scale settle empty, so once the message is closed the box on the scale is weighed
// without being lifted, once. The box after it is weighed on the usual road, once.
TEST_F(PesagemSessao, ABoxPutOnWhileTheWeighingBeforeStillRunsIsWeighedOnceItEnds) {
  QDir().mkpath(folder.path() + "/sim-cauda");
  BalancaProcesso balanca({"--pty", folder.path() + "/sim-cauda", "--interval", "15", "--width", "6",
                           "--weights", CaixasDoSimulador({8.8, 9.1, 7.7})});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  ProdutoInativoNaJanelaReal([&](TF_Recepcao_Produto_Detalhe& d) {
    std::string texto;
    {
      kbtest::NextModal<TF_MensagemPadrao> recusa([&](TF_MensagemPadrao& m) {
        texto = m.lblMsg->text().toStdString();
        const int64_t antes = d.EstadoBalanca.quadrosNaPesagem;
        balanca.Escreve("take");  // the refused box off, the next one on
        // The scale empty, then the next box settled on it, all while the message is up.
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.EstadoBalanca.quadrosNaPesagem >= antes + 14; }));
        EXPECT_EQ(Caixas(), 0);
        AtivaProdutoNoAlmoxarifado(true);  // meanwhile
        kbtest::Click(m.btnOk);
      });
      balanca.Escreve("take");  // the first box
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    EXPECT_EQ(texto, kAlmoxarifadoInativo);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Caixas(), 1);
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Caixas(), 2);
  });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"9,100", "7,700"}));
}

// Boxes weighed automatically on the scale program while palletizing, two boxes a pallet, the
// pallet's label layout inactive: the first box is recorded; the box that fills the pallet is
// refused with the layout's message and a second one that says the box was not recorded, the LED
// goes off and the refused box is not weighed again while it stays. The next box fills the same
// pallet and is refused the same way, with both messages. With the layout active again, the next
// box is recorded, closes the pallet, and its label reaches the printer.
TEST_F(PesagemSessao, ABoxFillingAPalletWhoseLabelCannotPrintIsRefusedSayingItWasNotRecorded) {
  QDir().mkpath(folder.path() + "/sim-pallet");
  BalancaProcesso balanca({"--pty", folder.path() + "/sim-pallet", "--interval", "15", "--width", "6",
                           "--weights", CaixasDoSimulador({8.8, 9.1, 7.7, 6.6})});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
  (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 70");
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  std::vector<std::string> dialogos;
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                 Digita(d.edProduto, "1010");
                 Digita(d.edPecas, "1");
                 // A click on the box of the check.
                 QTest::mouseClick(d.cbPaletizar, Qt::LeftButton, Qt::NoModifier,
                                   QPoint(6, d.cbPaletizar->height() / 2));
                 ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
                 Tecla(d, Qt::Key_F6);
                 EsperaQuadros(d, 4);
                 balanca.Escreve("take");  // the first box
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                 for (int vez = 0; vez < 2; ++vez) {
                   SCOPED_TRACE(vez);
                   {
                     const auto le = [&](QMessageBox& m) {
                       dialogos.push_back(m.text().toStdString());
                       kbtest::Click(kbtest::ButtonWithText(m, "OK"));
                     };
                     kbtest::NextModal<QMessageBox> layout(le);
                     kbtest::NextModal<QMessageBox> recusa(le);
                     balanca.Escreve("take");  // the box that fills the pallet
                     ASSERT_TRUE(kbtest::WaitUntil(
                         [&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
                   }
                   EXPECT_EQ(Caixas(), 1);
                   // The refused box stays on the scale: it is not weighed again, and the LED is off.
                   EsperaQuadros(d, 12);
                   EXPECT_EQ(Caixas(), 1);
                   EXPECT_FALSE(d.LedProdutoLigado());
                   EXPECT_FALSE(d.B_Pesagem->isEnabled());
                 }
                 (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 1 WHERE ID_LAYOUT_EXP = 70");
                 balanca.Escreve("take");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
               });
  forms::SetDialogPresenter(anterior);
  const std::string naoGravada =
      "Problemas ao Gravar o Item da Recepção!\nA caixa não foi gravada: o Pallet 1 que ela completa não "
      "pode "
      "ser encerrado sem a sua etiqueta.";
  const std::string inativo = "O Layout (70) encontra-se inativo! Por favor, verifique! ";
  EXPECT_EQ(dialogos, (std::vector<std::string>{inativo, naoGravada, inativo, naoGravada}));
  auto st = (*erp)->Prepare(
      "SELECT I.PESO, P.ID_PALLET, P.SITUACAO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET P "
      "WHERE P.ID_PALLET = I.ID_PALLET ORDER BY I.ID_ITEM_RECEPCAO_PRODUTO");
  std::vector<std::string> linhas;
  while (st->Step())
    linhas.push_back(forms::FormatFloat("0.000", st->Column(0).AsFloat()) + " " + st->Column(1).AsString() +
                     " " + st->Column(2).AsString());
  EXPECT_EQ(linhas, (std::vector<std::string>{"8,800 1 C", "6,600 1 C"}));
  ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  const auto etiquetasPallet = [&] {
    int n = 0;
    for (size_t i = 0; i < impressora.Connections(); ++i)
      n += impressora.Received(i) == "^XA^FDPA1^FS^XZ\r\n" ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(kbtest::WaitUntil([&] { return etiquetasPallet() == 1; }));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A box put on the scale before the operator typed its product is weighed once the product and
// the weight field are there; a box put on while the scale is silent (lost, and found again) is
// weighed once the scale sends again, without being lifted.
TEST_F(PesagemSessao, ABoxPutOnBeforeTheProductOrDuringASilenceIsWeighed) {
  QDir().mkpath(folder.path() + "/sim-antes");
  BalancaProcesso balanca({"--pty", folder.path() + "/sim-antes", "--interval", "15", "--width", "6",
                           "--weights", CaixasDoSimulador({8.8})});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 balanca.Escreve("take");  // the box goes on before anything is typed
                 Digita(d.edProduto, "1010");
                 Digita(d.edPecas, "1");
                 Tecla(d, Qt::Key_F6);
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                 // Taken off; the scale goes silent, the next box goes on meanwhile.
                 std::string silencio = "load 0,0,0,0,0,0,0,0";
                 for (int i = 0; i < 200; ++i) silencio += ",_";
                 balanca.Escreve(silencio + ",9.1h,0");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return !d.VigiaBalanca.Viva(); }));
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
                 EsperaQuadros(d, 12);
                 EXPECT_EQ(Caixas(), 2);
               });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A transfer reception read box by box whose weight is confirmed on the scale (the plant's own
// labels, the weight of each held box from the scale program): each box read is held until a load
// that settled after it was read weighs it. The box before stays on the scale while the next is
// read: the held box does not take its weight (automatic confirm nor F5), and its read (the
// barcode edit left by Return) is one read that ends in the weight field; taken off, the next load
// weighs the held box, by the automatic confirm and, for the box after it, by F5.
TEST_F(PesagemSessao, AHeldTransferBoxIsWeighedOnlyByALoadPutOnAfterItWasRead) {
  QDir().mkpath(folder.path() + "/sim-transferencia");
  BalancaProcesso balanca({"--pty", folder.path() + "/sim-transferencia", "--interval", "15", "--width", "6",
                           "--weights", CaixasDoSimulador({8.8, 15, 7.7})});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  auto lista = Transferencia("L", {{"00000001", 8.5}, {"00000009", 15.25}, {"00000010", 7.5}});
  // The plant's own label of a box: number, EAN, weight, decimals, date, pieces.
  const auto le = [&](TF_Recepcao_Produto_Detalhe& d, const std::string& caixa) {
    ASSERT_TRUE(d.edtCodBar->isVisible());
    QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
    QTest::keyClicks(d.edtCodBar, QString::fromStdString(EtiquetaDaCaixa(caixa)));
    QTest::keyClick(d.edtCodBar, Qt::Key_Return);
    ASSERT_FALSE(d.vconfirmou_peso_transferencia) << caixa << " is held";
    ASSERT_EQ(d.v_numero_caixaT, caixa);
    // The read ends in the held box's weight field, where the weighing reads the scale (the
    // read's own move there is no second leaving of the barcode edit, nor a second read).
    ASSERT_EQ(QApplication::focusWidget(), d.edPeso);
    EXPECT_EQ(d.edtCodBar->text(), QString());
  };
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 ASSERT_EQ(d.FormaEntradaIndice(), 0);
                 le(d, "00000001");
                 // The operator ticks the automatic confirm, which the held box's weighing offers.
                 QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                                   QPoint(6, d.cbPesoAutomatico->height() / 2));
                 ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                 QTest::mouseClick(d.edPeso, Qt::LeftButton);
                 EsperaQuadros(d, 4);      // the empty scale
                 balanca.Escreve("take");  // the box is put on
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                 int caixas = 1;
                 // The next held box by the automatic confirm, the one after it by F5 (the
                 // operator unticks the automatic confirm for it).
                 const struct {
                   const char* caixa;
                   bool automatica;
                 } seguintes[] = {{"00000009", true}, {"00000010", false}};
                 for (const auto& c : seguintes) {
                   SCOPED_TRACE(c.caixa);
                   // The box before stays on the scale while this one is read.
                   le(d, c.caixa);
                   if (d.cbPesoAutomatico->isChecked() != c.automatica) {
                     QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                                       QPoint(6, d.cbPesoAutomatico->height() / 2));
                     ASSERT_EQ(d.cbPesoAutomatico->isChecked(), c.automatica);
                     QTest::mouseClick(d.edPeso, Qt::LeftButton);
                   }
                   EsperaQuadros(d, 12);
                   EXPECT_EQ(Caixas(), caixas);
                   EXPECT_FALSE(d.B_Pesagem->isEnabled());
                   Tecla(d, Qt::Key_F5);
                   EsperaQuadros(d, 4);
                   EXPECT_EQ(Caixas(), caixas);
                   EXPECT_FALSE(d.vconfirmou_peso_transferencia);
                   balanca.Escreve("take");  // taken off, and the held box put on
                   if (!c.automatica) {
                     ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
                     EXPECT_EQ(Caixas(), caixas);
                     Tecla(d, Qt::Key_F5);
                   }
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == caixas + 1; }));
                   ++caixas;
                   EXPECT_TRUE(d.vconfirmou_peso_transferencia);
                   EXPECT_EQ(QApplication::focusWidget(), d.edtCodBar);
                 }
               });
  EXPECT_EQ(CaixasEPesos(),
            (std::vector<std::string>{"00000001 8,800", "00000009 15,000", "00000010 7,700"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A transfer read box by box at a reader that reads the label before it again and again: a
// keyboard reader (each read typed where the focus is, Return after it) and a serial reader on a
// pseudo-terminal (each read on its line). The held box's own label read again is that read still:
// no message, the focus kept in its weight field, and the load put on after it records the box
// once. Its label read once more after it was recorded is refused as received, the focus back at
// the reader's edit; the next box read is held and recorded as usual.
TEST_F(PesagemSessao, ALabelReadAgainAndAgainHoldsItsTransferBoxOnceAndRecordsItOnce) {
  for (const char* leitor : {"L", "S"}) {
    SCOPED_TRACE(leitor);
    const std::string pasta = folder.path().toStdString() + "/sim-leituras-" + leitor;
    QDir().mkpath(QString::fromStdString(pasta + "/balanca"));
    QDir().mkpath(QString::fromStdString(pasta + "/leitor"));
    BalancaProcesso balanca({"--pty", QString::fromStdString(pasta + "/balanca"), "--interval", "15",
                             "--width", "6", "--weights", CaixasDoSimulador({8.8, 15})});
    ProgramaSimulador serial("kb-sim-barcode-reader", {"--pty", QString::fromStdString(pasta + "/leitor")});
    BalancaDaEstacao(nullptr, 0, /*programa=*/true);
    std::ofstream(folder.path().toStdString() + "/devices.ini")
        << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\nCOM3=" << serial.Serial() << "\n";
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    (*erp)->Execute("DELETE FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 2");
    (*erp)->Execute("DELETE FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO");
    (*erp)->Execute("DELETE FROM VESKA_PCP.LOTE_ENTRADA");
    auto lista = Transferencia(leitor, {{"00000021", 8.5}, {"00000022", 15.25}});
    mensagens_.reset();  // the refusal's message runs its own loop
    // The reader reads `caixa`'s label `vezes` times in a row.
    const auto le = [&](const std::string& caixa, int vezes) {
      if (std::string(leitor) == "S") {
        serial.Comando("read " + EtiquetaDaCaixa(caixa) + " " + std::to_string(vezes));
        return;
      }
      for (int i = 0; i < vezes; ++i) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, QString::fromStdString(EtiquetaDaCaixa(caixa)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
    };
    NaJanelaReal(
        [&] { lista->B_AlteraClick(); },
        [&](TF_Recepcao_Produto_Detalhe& d) {
          ASSERT_EQ(d.FormaEntradaIndice(), 0);
          // The operator ticks the automatic confirm, then clicks into the barcode edit.
          QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                            QPoint(6, d.cbPesoAutomatico->height() / 2));
          ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
          ASSERT_EQ(d.edtCodBar->isVisible(), std::string(leitor) == "L");
          if (d.edtCodBar->isVisible()) QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
          EsperaQuadros(d, 4);  // the empty scale
          le("00000021", 3);
          ASSERT_TRUE(kbtest::WaitUntil([&] { return d.v_numero_caixaT == "00000021"; }));
          EsperaQuadros(d, 8);  // the reads that came after it
          EXPECT_FALSE(d.vconfirmou_peso_transferencia);
          EXPECT_EQ(QApplication::focusWidget(), d.edPeso);
          balanca.Escreve("take");  // the box is put on
          ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
          // Read once more, a while after it was recorded.
          std::string recusa;
          {
            kbtest::NextModal<TF_MensagemPadrao> recebida([&](TF_MensagemPadrao& m) {
              recusa = m.lblMsg->text().toStdString();
              kbtest::Click(m.btnOk);
            });
            le("00000021", 1);
            ASSERT_TRUE(kbtest::WaitUntil([&] { return recebida.Acted(); }));
          }
          EXPECT_EQ(recusa, "Atenção!\rEsta etiqueta ja foi recepcionada!");
          if (d.edtCodBar->isVisible()) {
            // The window manager gives the window its activation back.
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            ASSERT_TRUE(kbtest::WaitUntil([&] { return QApplication::focusWidget() == d.edtCodBar; }));
          }
          le("00000022", 2);
          ASSERT_TRUE(kbtest::WaitUntil([&] { return d.v_numero_caixaT == "00000022"; }));
          EsperaQuadros(d, 8);
          EXPECT_EQ(Caixas(), 1);
          balanca.Escreve("take");  // the box before taken off, and the held box put on
          ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
          EsperaQuadros(d, 8);
        });
    auto st = (*erp)->Prepare(
        "SELECT NUMERO_CAIXA, PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> linhas;
    while (st->Step())
      linhas.push_back(st->Column(0).AsString() + " " + forms::FormatFloat("0.000", st->Column(1).AsFloat()));
    EXPECT_EQ(linhas, (std::vector<std::string>{"00000021 8,800", "00000022 15,000"}));
  }
}

// A transfer read box by box whose product goes on RFID trolleys, at a station whose antenna reads
// the trolley before it again and again, and the trolley before reads again after the next one
// came: each held box is linked to the tag of the trolley it goes on. The repeats of a tag this
// window linked to a box already are no new trolley; the next box takes the tag read last before
// it, and both boxes are recorded once with their weights.
TEST_F(PesagemSessao, AnAntennaReadingATrolleyAgainLinksEachHeldTransferBoxToItsOwnTrolley) {
  sim::AntennaSim antena("#");
  const int porta = antena.Start();
  const std::string pasta = folder.path().toStdString() + "/sim-carretilhas";
  QDir().mkpath(QString::fromStdString(pasta));
  BalancaProcesso balanca({"--pty", QString::fromStdString(pasta), "--interval", "15", "--width", "6",
                           "--weights", CaixasDoSimulador({8.8, 15})});
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
  auto lista = Transferencia("L", {{"00000031", 8.5}, {"00000032", 15.25}});
  CarretilhasRfid(porta);
  mensagens_.reset();  // any message is a failure of the window's real loop
  const auto le = [&](TF_Recepcao_Produto_Detalhe& d, const std::string& caixa) {
    QTest::keyClicks(d.edtCodBar, QString::fromStdString(EtiquetaDaCaixa(caixa)));
    QTest::keyClick(d.edtCodBar, Qt::Key_Return);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.v_numero_caixaT == caixa; }));
  };
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 ASSERT_TRUE(d.terminal_utiliza_rfid);
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return antena.Clients() == 1; }));
                 QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                                   QPoint(6, d.cbPesoAutomatico->height() / 2));
                 ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                 QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
                 EsperaQuadros(d, 4);  // the empty scale
                 // The first trolley before the antenna, read three times; its box read and put on.
                 for (int i = 0; i < 3; ++i) antena.SendTag("E2801170000011");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return d.UltimaTag.AsString() == "#E2801170000011"; }));
                 le(d, "00000031");
                 balanca.Escreve("take");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                 // The first trolley read again, the second one comes, and the first is read again.
                 antena.SendTag("E2801170000011");
                 antena.SendTag("E2801170000012");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return d.UltimaTag.AsString() == "#E2801170000012"; }));
                 antena.SendTag("E2801170000011");
                 EsperaQuadros(d, 8);
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return QApplication::focusWidget() == d.edtCodBar; }));
                 le(d, "00000032");
                 balanca.Escreve("take");  // the box before taken off, and the held box put on
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
                 EsperaQuadros(d, 8);
               });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "15,000"}));
  auto st = (*erp)->Prepare(
      "SELECT T.RFID, LE.NUMERO_CAIXA FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE WHERE "
      "LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA ORDER BY 1");
  std::vector<std::string> vinculos;
  while (st->Step()) vinculos.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString());
  EXPECT_EQ(vinculos, (std::vector<std::string>{"#E2801170000011 00000031", "#E2801170000012 00000032"}));
}

// The same transfer's window opened again after its list was ended (its trolleys still at the antenna):
// the antenna reads again the trolley that a box recorded before went on, after the next
// trolley. That tag is a box of this reception's trolley, no trolley for the next box: the next
// box is linked to the tag read last before it. A tag allocated to a box of another reception,
// read before a box, is still refused, and the operator is told.
TEST_F(PesagemSessao, ATrolleyReadAgainWhenTheWindowOpensAgainLinksTheNextTransferBoxToTheNextTrolley) {
  sim::AntennaSim antena("#");
  const int porta = antena.Start();
  const std::string pasta = folder.path().toStdString() + "/sim-carretilhas-reaberta";
  auto lista = Transferencia("L", {{"00000041", 8.5}, {"00000042", 15.25}, {"00000043", 7.5}});
  CarretilhasRfid(porta);
  // Trolley C carries a box of reception 1.
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO) VALUES (9000, 1, 10, '00009999', 9)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
      "ID_ITEM_RECEPCAO_PRODUTO) VALUES (9000, '00009999', 10, 9, 9000)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, RFID, CODIGO_EMPRESA, ID_LOTE_ENTRADA) "
      "VALUES (9000, '#E2801170000033', 1, 9000)");
  const auto caixas = [&] {
    return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 2");
  };
  mensagens_.reset();  // any message but the refusal is a failure of the window's real loop
  // A scale program of its own for each opening of the window, with the boxes it weighs.
  const auto balancaCom = [&](const char* nome, std::initializer_list<double> pesos) {
    const std::string dir = pasta + "/" + nome;
    QDir().mkpath(QString::fromStdString(dir));
    auto b = std::make_unique<BalancaProcesso>(QStringList{"--pty", QString::fromStdString(dir), "--interval",
                                                           "15", "--width", "6", "--weights",
                                                           CaixasDoSimulador(pesos)});
    std::ofstream(folder.path().toStdString() + "/devices.ini")
        << "[SerialPorts]\nCOM4=" << b->Serial() << "\n";
    return b;
  };
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  const auto prepara = [&](TF_Recepcao_Produto_Detalhe& d, int conexoes) {
    ASSERT_TRUE(d.terminal_utiliza_rfid);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return antena.Accepted() == conexoes && antena.Clients() == 1; }));
    QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, d.cbPesoAutomatico->height() / 2));
    ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
    QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
    EsperaQuadros(d, 4);  // the empty scale
  };
  // The antenna reads `tag`, and the window has handled the read.
  const auto antenaLe = [&](TF_Recepcao_Produto_Detalhe& d, const std::string& tag) {
    const int antes = d.property("leiturasRfid").toInt();
    antena.SendTag(tag);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.property("leiturasRfid").toInt() > antes; }));
  };
  const auto le = [&](TF_Recepcao_Produto_Detalhe& d, const std::string& caixa) {
    ASSERT_TRUE(kbtest::WaitUntil([&] { return QApplication::focusWidget() == d.edtCodBar; }));
    QTest::keyClicks(d.edtCodBar, QString::fromStdString(EtiquetaDaCaixa(caixa)));
    QTest::keyClick(d.edtCodBar, Qt::Key_Return);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.v_numero_caixaT == caixa; }));
  };
  // The box read, the box before taken off and this one put on, and the box recorded as the
  // transfer's `n`th.
  const auto recebe = [&](TF_Recepcao_Produto_Detalhe& d, BalancaProcesso& b, const std::string& caixa,
                          int n) {
    le(d, caixa);
    b.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return caixas() == n; }));
    EsperaQuadros(d, 8);
  };
  {
    auto balanca = balancaCom("primeira", {8.8});
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   prepara(d, 1);
                   // Trolley A before the antenna; its box read and put on, and recorded.
                   antenaLe(d, "E2801170000031");
                   ASSERT_EQ(d.UltimaTag.AsString(), "#E2801170000031");
                   recebe(d, *balanca, "00000041", 1);
                 });
  }
  ASSERT_EQ(caixas(), 1);
  // The operator ends the list, and the station opens it and the same transfer again.
  lista->Close();
  lista.reset();
  lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("E")->posicao);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  std::vector<std::string> recusas;
  {
    auto balanca = balancaCom("segunda", {15, 7.7});
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{2})));
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   prepara(d, 2);
                   // Trolley A still passing, trolley B comes, and A is read again.
                   antenaLe(d, "E2801170000031");
                   antenaLe(d, "E2801170000032");
                   ASSERT_EQ(d.UltimaTag.AsString(), "#E2801170000032");
                   antenaLe(d, "E2801170000031");
                   EXPECT_EQ(d.UltimaTag.AsString(), "#E2801170000032");
                   recebe(d, *balanca, "00000042", 2);
                   // Trolley C, whose tag a box of reception 1 holds, before the next box.
                   antenaLe(d, "E2801170000033");
                   EXPECT_EQ(d.UltimaTag.AsString(), "#E2801170000033");
                   le(d, "00000043");
                   {
                     kbtest::NextModal<QMessageBox> recusa([&](QMessageBox& m) {
                       recusas.push_back(m.text().toStdString());
                       kbtest::Click(kbtest::ButtonWithText(m, "OK"));
                     });
                     balanca->Escreve("take");  // the box before taken off, and the next one put on
                     ASSERT_TRUE(kbtest::WaitUntil(
                         [&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
                   }
                   EsperaQuadros(d, 8);
                   EXPECT_EQ(caixas(), 2);
                 });
  }
  forms::SetDialogPresenter(anterior);
  ASSERT_EQ(recusas.size(), 1u);
  EXPECT_EQ(recusas[0].rfind("Problemas ao Gravar o Item da Recepção!", 0), 0u) << recusas[0];
  EXPECT_NE(recusas[0].find("Este Tag já está cadastrado no sistema e encontra-se alocado."),
            std::string::npos)
      << recusas[0];
  auto st = (*erp)->Prepare(
      "SELECT T.RFID, LE.NUMERO_CAIXA, I.PESO FROM VESKA_PCP.TAG_RFID T, VESKA_PCP.LOTE_ENTRADA LE, "
      "VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE LE.ID_LOTE_ENTRADA = T.ID_LOTE_ENTRADA AND "
      "I.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO ORDER BY 1");
  std::vector<std::string> vinculos;
  while (st->Step())
    vinculos.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString() + " " +
                       forms::FormatFloat("0.000", st->Column(2).AsFloat()));
  EXPECT_EQ(vinculos,
            (std::vector<std::string>{"#E2801170000031 00000041 8,800", "#E2801170000032 00000042 15,000",
                                      "#E2801170000033 00009999 9,000"}));
}

// A serial scale whose adapter is unplugged (the simulator program ends and its pseudo-terminal
// goes) and plugged again under the same name (the program starts again): the display leaves the
// stable state, the tooltip says the scale is off, and the window opens the port again by itself
// (the weight field not entered again); the next box is weighed.
TEST_F(PesagemSessao, ASerialScaleUnpluggedAndPluggedAgainIsOpenedAgainByItself) {
  const QString pasta = folder.path() + "/sim-serial";
  QDir().mkpath(pasta);
  const auto liga = [&](const QString& pesos) {
    return std::make_unique<BalancaProcesso>(
        QStringList{"--pty", pasta, "--interval", "15", "--width", "6", "--weights", pesos});
  };
  auto balanca = liga(CaixasDoSimulador({8.8}));
  BalancaDaEstacao(nullptr, 0, /*programa=*/true);
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 1 WHERE USERNAME = 'OPERADOR'");
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca->Serial() << "\n";
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 Digita(d.edProduto, "1010");
                 Digita(d.edPecas, "1");
                 Tecla(d, Qt::Key_F6);
                 EsperaQuadros(d, 4);
                 balanca->Escreve("take");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                 for (int vez = 0; vez < 2; ++vez) {
                   SCOPED_TRACE(vez);
                   balanca.reset();  // unplugged
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return !d.VigiaBalanca.Viva(); }));
                   EXPECT_FALSE(d.B_Pesagem->isEnabled());
                   EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Desativada.");
                   // Plugged again: the box was taken off meanwhile, the next one goes on.
                   balanca = liga(vez == 0 ? "0h,9.1u,9.1h,0" : "0h,7.7u,7.7h,0");
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return d.VigiaBalanca.Viva(); }));
                   EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Ativada.");
                   EsperaQuadros(d, 4);
                   balanca->Escreve("take");
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == vez + 2; }));
                 }
               });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100", "7,700"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// -- One box, one row --------------------------------------------------------------------------------

// The notice that tells the operator to take the load off the scale, as the screen shows it.
bool RetireCaixaNaTela(QWidget& janela) {
  auto* aviso = janela.findChild<QLabel*>("lblRetireCaixa");
  return aviso && aviso->isVisible() && aviso->text() == QString::fromUtf8("Retire a caixa da balança");
}

// A single bit error on the line turns one digit of the first settled frame of an 8.8 kg box into
// another ("9.8", well formed and settled) before the box's own frames: on every road that confirms
// a box, the box is recorded with its own weight. The simulator's weights after the empty scale:
// the box landing (5u, 8.8u), the corrupted frame, the box held.
TEST_F(PesagemSessao, AOneDigitErrorInTheFirstSettledFrameOfABoxIsNotItsWeight) {
  struct Estrada {
    const char* nome;
    const char* modelo;  // nullptr: the generic routine
    bool rede, automatica, transferencia;
  };
  const Estrada estradas[] = {
      {"generic routine, pseudo-terminal, automatic", nullptr, false, true, false},
      {"generic routine, TCP, automatic", nullptr, true, true, false},
      {"DIGITRON, pseudo-terminal, automatic", "DIGITRON", false, true, false},
      {"generic routine, F5", nullptr, false, false, false},
      {"a held transfer box, automatic", nullptr, false, true, true},
  };
  const QString pesos = "0h,0,0,0,0,0,0,0,0,5u,8.8u,9.8,8.8h,0";
  for (const Estrada& e : estradas) {
    SCOPED_TRACE(e.nome);
    auto programa = BalancaDaEstrada(pesos, e.rede, "sim-bit-" + QString::number(&e - estradas));
    BalancaProcesso& balanca = *programa;
    BalancaDaEstacao(e.modelo, balanca.Porta(), /*programa=*/true);
    (*erp)->Execute(
        "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = :a WHERE USERNAME = 'OPERADOR'",
        {{"a", e.automatica ? 1 : 0}});
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    std::unique_ptr<TF_Recepcao_Produto> lista;
    if (e.transferencia) {
      lista = Transferencia("L", {{"00000001", 8.5}});
    } else {
      lista = Lista();
      lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
      ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    }
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   if (e.transferencia) {
                     QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
                     QTest::keyClicks(d.edtCodBar, QString::fromStdString(EtiquetaDaCaixa("00000001")));
                     QTest::keyClick(d.edtCodBar, Qt::Key_Return);
                     ASSERT_FALSE(d.vconfirmou_peso_transferencia);
                     QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                                       QPoint(6, d.cbPesoAutomatico->height() / 2));
                     ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                     QTest::mouseClick(d.edPeso, Qt::LeftButton);
                   } else {
                     Digita(d.edProduto, "1010");
                     Digita(d.edPecas, "1");
                     Tecla(d, Qt::Key_F6);
                   }
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return d.NovaPesagem; }));  // the empty scale
                   balanca.Escreve("take");                                        // the box is put on
                   if (!e.automatica) {
                     ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
                     Tecla(d, Qt::Key_F5);
                   }
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
                   EsperaQuadros(d, 12);
                 });
    EXPECT_EQ(PesosDasCaixas(), std::vector<std::string>{"8,800"});
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// With the automatic confirm, a box recorded stays on the scale while the operator opens the
// reversal dialog (its button clicked); behind the dialog the box is lifted and put back. Nothing
// is weighed behind the dialog; once it is closed the box is not recorded again (the screen says
// to take it off) until it is lifted and put back with the window in front.
TEST_F(PesagemSessao, ABoxLiftedAndPutBackBehindTheReversalDialogIsNotRecordedAgain) {
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITE_ESTORNAR_RECEPCAO = 1 WHERE USERNAME = 'OPERADOR'");
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-estorno", {8.8, 8.8});
  NaCompra([&](TF_Recepcao_Produto_Detalhe& d) {
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
    {
      kbtest::NextModal<TF_Recepcao_Produto_Estornar> dialogo([&](TF_Recepcao_Produto_Estornar& e) {
        balanca.Escreve("take");  // lifted, and put back
        // The scale empty, then the box settled again, all behind the dialog.
        EsperaQuadros(d, 16);
        EXPECT_EQ(Caixas(), 1);
        kbtest::Click(e, "B_Sair");
      });
      kbtest::Click(d, "btnEstornar");
      EXPECT_TRUE(dialogo.Acted());
    }
    ASSERT_TRUE(kbtest::Activate(d));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Caixas(), 1);
    EXPECT_TRUE(RetireCaixaNaTela(d));
    // Lifted and put back with the window in front: a box again.
    balanca.Escreve("load 0,0,0,0,0,0,0,0,8.8u,8.8h,0");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
    EXPECT_FALSE(RetireCaixaNaTela(d));
  });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "8,800"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// The operator confirms each box with a mouse click on "F5 - Confirma": the weight field keeps
// the keyboard, and the next box is confirmed the same way.
TEST_F(PesagemSessao, TheConfirmButtonClickedWithTheMouseLeavesTheWeightFieldReadyForTheNextBox) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-clique-f5", {8.8, 9.1});
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 0 WHERE USERNAME = 'OPERADOR'");
  NaCompra([&](TF_Recepcao_Produto_Detalhe& d) {
    for (double peso : {8.8, 9.1}) {
      SCOPED_TRACE(peso);
      const int antes = Caixas();
      balanca.Escreve("take");
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == peso; }));
      QTest::mouseClick(d.B_Pesagem, Qt::LeftButton);
      ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == antes + 1; }));
      EXPECT_EQ(QApplication::focusWidget(), d.edPeso);
    }
  });
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// F5 with the pieces left empty is refused: the box on the scale is not weighed again by the
// same load, and the screen says to take it off; lifted and put back once the pieces are typed,
// it is recorded.
TEST_F(PesagemSessao, ABoxWhoseWeighingWasRefusedIsToldToBeLiftedAndIsRecordedOnceItWas) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-recusa", {8.8});
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 0 WHERE USERNAME = 'OPERADOR'");
  mensagens_.reset();  // the refusal runs its own loop
  std::string recusa;
  NaCompra(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        balanca.Escreve("take");
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
        {
          kbtest::NextModal<TF_MensagemPadrao> mensagem([&](TF_MensagemPadrao& m) {
            recusa = m.lblMsg->text().toStdString();
            kbtest::Click(m.btnOk);
          });
          Tecla(d, Qt::Key_F5);
          EXPECT_TRUE(mensagem.Acted());
        }
        ASSERT_TRUE(kbtest::Activate(d));
        EXPECT_TRUE(kbtest::WaitUntil([&] { return RetireCaixaNaTela(d); }));
        Digita(d.edPecas, "1");
        Tecla(d, Qt::Key_F6);
        EsperaQuadros(d, 12);
        EXPECT_FALSE(d.B_Pesagem->isEnabled());
        EXPECT_TRUE(RetireCaixaNaTela(d));
        EXPECT_EQ(Caixas(), 0);
        balanca.Escreve("load 0,0,0,0,0,0,0,0,8.8u,8.8h,0");  // lifted and put back
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
        EXPECT_FALSE(RetireCaixaNaTela(d));
        Tecla(d, Qt::Key_F5);
        ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
      },
      /*pecas=*/"");
  EXPECT_FALSE(recusa.empty());
  EXPECT_EQ(PesosDasCaixas(), std::vector<std::string>{"8,800"});
}

// A box settles (the confirm and the LED lit, the operator does not confirm), and the scale goes
// straight to a settled zero: nothing is left to confirm, on the generic routine and a fixed model.
TEST_F(PesagemSessao, AScaleThatGoesStraightToASettledZeroLeavesNothingToConfirm) {
  for (const char* modelo : {static_cast<const char*>(nullptr), "DIGITRON"}) {
    SCOPED_TRACE(modelo ? modelo : "generic routine");
    const QString pasta = folder.path() + "/sim-zero-" + (modelo ? modelo : "G");
    QDir().mkpath(pasta);
    BalancaProcesso balanca(
        {"--pty", pasta, "--interval", "15", "--width", "6", "--weights", "0h,0,0,0,0,0,0,0,0,8.8u,8.8h,0h"});
    BalancaDaEstacao(modelo, 0, /*programa=*/true);
    std::ofstream(folder.path().toStdString() + "/devices.ini")
        << "[SerialPorts]\nCOM4=" << balanca.Serial() << "\n";
    NaCompra([&](TF_Recepcao_Produto_Detalhe& d) {
      balanca.Escreve("take");
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled() && d.LedProdutoLigado(); }));
      balanca.Escreve("take");  // straight to a settled zero
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.PesoDigitado() == 0; }));
      EsperaQuadros(d, 4);
      EXPECT_FALSE(d.B_Pesagem->isEnabled());
      EXPECT_FALSE(d.LedProdutoLigado());
    });
    EXPECT_EQ(Caixas(), 0);
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// The list's row of the reception the detail window worked on stays current once the window
// closes, by its save and by its exit without a change, so that the list's buttons act on it.
TEST_F(PesagemSessao, TheListKeepsTheReceptionTheDetailWindowWorkedOnCurrent) {
  Recepcao(3, "C", 0, 0, "B");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 WHERE "
      "ID_RECEPCAO_PRODUTO = 3");
  auto lista = Lista();
  lista->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  const auto atual = [&] { return lista->MainTable.FieldByName("ID_RECEPCAO_PRODUTO").AsInteger(); };
  lista->MainTable.First();
  const int64_t outra = atual() == 1 ? 3 : 1;
  for (const char* botao : {"B_Sair", "B_Grava"}) {
    SCOPED_TRACE(botao);
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(outra)));
    NaJanelaReal([&] { lista->B_AlteraClick(); },
                 [&](TF_Recepcao_Produto_Detalhe& d) {
                   kbtest::Click(d, botao);
                   EXPECT_FALSE(d.isVisible());
                 });
    EXPECT_EQ(atual(), outra);
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// The products grid's columns keep the widths they have as the window starts while boxes of a
// product with a long name arrive: no column moves, so the weight and piece columns stay where the
// operator saw them.
TEST_F(PesagemSessao, TheProductsGridKeepsItsColumnsAsBoxesArrive) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PRODUTO SET DESCRICAO = 'Picanha bovina maturada resfriada em peças inteiras "
      "embaladas a "
      "vácuo para churrasco de exportação' WHERE SEQUENCIAL_PRODUTO = 10");
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-grade", {8.8, 9.1});
  NaCompra([&](TF_Recepcao_Produto_Detalhe& d) {
    dbc::TDBGrid& grade = *d.cxGrid2DBTableView1;
    const auto larguras = [&] {
      std::vector<int> l;
      for (const dbc::TColumn& c : grade.Columns()) l.push_back(grade.columnWidth(c.Index));
      return l;
    };
    const std::vector<int> antes = larguras();
    const int rolagem = grade.horizontalScrollBar()->maximum();
    for (int caixas = 1; caixas <= 2; ++caixas) {
      balanca.Escreve("take");
      ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == caixas; }));
      ASSERT_TRUE(kbtest::WaitUntil([&] { return grade.model()->rowCount() > 0; }));
      EXPECT_EQ(larguras(), antes);
      EXPECT_EQ(grade.horizontalScrollBar()->maximum(), rolagem) << "a column went behind the scroll bar";
    }
  });
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A pallet's code read at a transfer whose boxes are weighed: each box of the pallet is held for
// its weight in turn, the next one once the one before is recorded, until the pallet is received.
TEST_F(PesagemSessao, APalletReadAtATransferWhoseBoxesAreWeighedHoldsEachOfItsBoxesInTurn) {
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-pallet", {8.8, 9.1, 7.7});
  auto lista = Transferencia("L", {{"00000001", 8.5}, {"00000002", 9.25}, {"00000003", 7.5}});
  // The pallet's code: "P" and seven digits.
  static const char* const script[] = {
      "UPDATE VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO SET ID_PALLET = 77",
      "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, 8)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (21, 2, 'NUMERO_CAIXA', 1, 8)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  const auto retida = [](TF_Recepcao_Produto_Detalhe& d, const std::string& caixa) {
    return kbtest::WaitUntil([&] { return !d.vconfirmou_peso_transferencia && d.v_numero_caixaT == caixa; });
  };
  NaJanelaReal([&] { lista->B_AlteraClick(); },
               [&](TF_Recepcao_Produto_Detalhe& d) {
                 QTest::mouseClick(d.edtCodBar, Qt::LeftButton);
                 QTest::keyClicks(d.edtCodBar, "P0000077");
                 QTest::keyClick(d.edtCodBar, Qt::Key_Return);
                 ASSERT_TRUE(retida(d, "00000001"));
                 QTest::mouseClick(d.cbPesoAutomatico, Qt::LeftButton, Qt::NoModifier,
                                   QPoint(6, d.cbPesoAutomatico->height() / 2));
                 ASSERT_TRUE(d.cbPesoAutomatico->isChecked());
                 QTest::mouseClick(d.edPeso, Qt::LeftButton);
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return d.NovaPesagem; }));  // the empty scale
                 for (const char* seguinte : {"00000002", "00000003"}) {
                   SCOPED_TRACE(seguinte);
                   const int antes = Caixas();
                   balanca.Escreve("take");  // the box before taken off, the held one put on
                   ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == antes + 1; }));
                   ASSERT_TRUE(retida(d, seguinte)) << "the pallet's next box is not held";
                   EXPECT_EQ(QApplication::focusWidget(), d.edPeso);
                 }
                 balanca.Escreve("take");
                 ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 3; }));
                 EXPECT_TRUE(d.vconfirmou_peso_transferencia);
               });
  EXPECT_EQ(CaixasEPesos(), (std::vector<std::string>{"00000001 8,800", "00000002 9,100", "00000003 7,700"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// A box put on under a trolley that carries a box of this reception already (its tag read again,
// no free trolley since) is refused saying so, not as a tag that could not be read; under a free
// trolley it is recorded.
TEST_F(PesagemSessao, ABoxUnderATrolleyThatCarriesABoxAlreadyIsRefusedSayingSo) {
  sim::AntennaSim antena("#");
  const int porta = antena.Start();
  BalancaProcesso& balanca = BalancaSerialAutomatica("sim-carretilha-cheia", {8.8, 9.1});
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PERMITIR_PESAGEM_RECEPCAO_AUT = 0 WHERE USERNAME = 'OPERADOR'");
  CarretilhasRfid(porta);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  std::string recusa;
  NaCompra([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_TRUE(kbtest::WaitUntil([&] { return antena.Clients() == 1; }));
    antena.SendTag("E2801170000011");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.UltimaTag.AsString() == "#E2801170000011"; }));
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
    Tecla(d, Qt::Key_F5);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 1; }));
    // The same trolley, its box on it, before the antenna again; the next box put on.
    antena.SendTag("E2801170000011");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.property("leiturasRfid").toInt() == 2; }));
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
    {
      kbtest::NextModal<QMessageBox> mensagem([&](QMessageBox& m) {
        recusa = m.text().toStdString();
        kbtest::Click(kbtest::ButtonWithText(m, "OK"));
      });
      Tecla(d, Qt::Key_F5);
      EXPECT_TRUE(mensagem.Acted());
    }
    EXPECT_EQ(Caixas(), 1);
    // A free trolley comes; the box is lifted onto it and put back on the scale.
    ASSERT_TRUE(kbtest::Activate(d));
    antena.SendTag("E2801170000012");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.UltimaTag.AsString() == "#E2801170000012"; }));
    balanca.Escreve("load 0,0,0,0,0,0,0,0,9.1u,9.1h,0");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.B_Pesagem->isEnabled(); }));
    Tecla(d, Qt::Key_F5);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Caixas() == 2; }));
  });
  forms::SetDialogPresenter(anterior);
  EXPECT_EQ(PesosDasCaixas(), (std::vector<std::string>{"8,800", "9,100"}));
  EXPECT_EQ(mensagens, std::vector<std::string>{});
  EXPECT_NE(recusa.find("A carretilha da Tag #E2801170000011 já carrega uma caixa desta recepção!"),
            std::string::npos)
      << recusa;
}

}  // namespace
