// The return-to-stock window: header checks of the invoice, the box checks, the weighing through
// the scale simulator on a pseudo-terminal with its range rule, hook racks sharing the load, the
// save undone whole on a failure at each of its steps, and the window opened from the list.
#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "BalancaProcesso.h"
#include "FilhoMorto.h"
#include "ImpressoraEtiquetas.h"
#include "OfertaEtiquetas.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "ScaleSim.h"
#include "base/U_MensagemPadrao.h"
#include "devices/SerialPorts.h"
#include "erp/TestDatabase.h"
#include "forms/Dialogs.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_Login.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"
#include "support/TestPaths.h"

namespace {

using W = TF_RecepcaoProdutoDetalheRetornoEstoque;

// Boxes of invoice 3001 (key 80, order 70 of company 2, whose CNPJ is entity 50's).
const char* const kCaixa = "00100000011";
const char* const kCancelada = "00100000012";
const char* const kDoPedido = "00100000013";  // of the order, not tied to the invoice
const char* const kDoCupom = "00100000015";
const char* const kRetornada = "00100000016";  // returned on another reception already
const char* const kEan = "7890000000104";

struct Mensagem {
  std::string texto;
  int fonte = 0;
};

class Retorno : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    devices::SetConfigPath(folder.path().toStdString() + "/devices.ini");
    setenv("ClientName", "RETORNO01", 1);
    // The station's scale port COM4 is one end of a pseudo-terminal pair.
    pty = std::make_unique<sim::PtyPair>(folder.path().toStdString(), "balancaA", "balancaB");
    std::ofstream(folder.path().toStdString() + "/devices.ini") << "[SerialPorts]\nCOM4=" << pty->A() << "\n";
    ServicosRecepcao().Detalhe = DetalheRecepcaoDaLista;
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.EMBALAGEM (SEQUENCIAL_EMBALAGEM, DESCRICAO, PESO) VALUES (1, 'Caixa', 0.3)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, ORIGEM, VALIDA_PALLETIZACAO_EXPEDICAO, "
        "CARNE_COM_OSSO) VALUES (1, 'Cortes', 'F', 1, 0)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "PESO_BRUTO, "
        "TARA_PRODUCAO, UTILIZA_GANCHEIRA, QUANTIDADE_CAIXA_PALLET, CODIGO_LINHA, SEQUENCIAL_EMBALAGEM) "
        "VALUES (10, '1010', 'Picanha', 10, 1, 0.5, 1, 3, 1, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '7890000000104', '7890000000104', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, ATIVO) VALUES (7, 10, 1)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO, "
        "ID_ENDERECO_ALMOXARIFADO) VALUES (30, 3, 'Estoque', 1, 900)",
        "INSERT INTO VESKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
        "VALUES (5, 'Tendal', 1, 'T')",
        "INSERT INTO VESKA_PCP.IDIOMA (ID_IDIOMA, DESCRICAO) VALUES (1, 'Português')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, LAYOUT_GANCHEIRA, LAYOUT_PALLET_HOMOGENEO, "
        "TARA_CARRETILHA, "
        "TARA_GANCHEIRA) VALUES (1, 55, 77, 0, 0)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (77, 'Pallet', 1)",
        "INSERT INTO VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, "
        "IMPRIME_EMPRESA) "
        "VALUES (1, '00000000', 1)",
        "UPDATE VESKA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 0, ID_LAYOUT_TESTEIRA_RECEPCAO = 66",
        // The 40-character box label the weighing composes: box number with the factory code, EAN,
        // net weight, decimals and date.
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
        "VALUES (1, 40, 'Caixa')",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
        "ID_PARAMETRO_CODIGO_BARRAS, "
        "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (1, 1, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
        "ID_PARAMETRO_CODIGO_BARRAS, "
        "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (2, 1, 'CODIGO_FABRICA', 9, 3)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
        "ID_PARAMETRO_CODIGO_BARRAS, "
        "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (3, 1, 'EAN13', 12, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
        "ID_PARAMETRO_CODIGO_BARRAS, "
        "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (4, 1, 'PESO_LIQUIDO', 25, 7)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_COD_BARRAS, "
        "ID_PARAMETRO_CODIGO_BARRAS, "
        "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (5, 1, 'NUMERO_DECIMAIS', 32, 1)",
        // Invoices: 3001 cancelled (issued by company 2, entity 50's CNPJ), 3002 authorized, 3003
        // cancelled but of another entity.
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE) VALUES (70, 2, 500)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (71, 70, 10)",
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NOTA_SAIDA, SERIE, "
        "DATA_EMISSAO, ESPECIE, SITUACAO, ID_CUPOM) VALUES (80, 70, 2, '3001', '1', TRUNC(SYSDATE), 'NFe', "
        "'C', 90)",
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NOTA_SAIDA, SERIE, "
        "DATA_EMISSAO, ESPECIE, SITUACAO) VALUES (81, 70, 2, '3002', '2', TRUNC(SYSDATE), 'NFe', 'I')",
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NOTA_SAIDA, SERIE, "
        "DATA_EMISSAO, ESPECIE, SITUACAO) VALUES (82, NULL, 1, '3003', '1', TRUNC(SYSDATE), 'NFe', 'C')",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
        "SEQUENCIAL_NOTA_SAIDA) "
        "VALUES (72, 71, 80)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (73, "
        "71)",
        "INSERT INTO VESKA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA) VALUES (90, 2)",
        "INSERT INTO VESKA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, ID_LOTE_ENTRADA) VALUES (1, 90, 1005)",
        "UPDATE VESKA.CONFIG_VESKA SET TIPO_DOCUMENTO_RECEPCAO = 'P'",
        // The station: a generic serial scale on COM4 sending "\x02 001234\r\n".
        "INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'GENERICA', 'G')",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, PORTA, "
        "SLEEP, "
        "CARACTER_ESTAB, UTILIZA_ESTABILIZACAO_BALANCA, TAMANHO_STRING, NUMERO_DECIMAIS, INICIO_STRING, "
        "FIM_STRING, "
        "POSICOES_PESO, POSICOES_ESTAB, QUANTIDADE_VERIFICACAO_PESO, BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, "
        "PARIDADE, "
        "CONTROLE_FLUXO, TIPO_LEITOR, UTILIZA_RFID, PORTA_IMPRESSORA_1) "
        "VALUES (1, 'RETORNO01', 1, 'COM4', 0, ' ', 1, 6, 3, 2, 10, 3, 2, 2, 9600, 8, 1, 'Nenhum', 'Nenhum', "
        "'L', 0, "
        "'COM1')",
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
        "ID_BALANCA, "
        "PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL, DESCRICAO_BALANCA) VALUES (1, 1, 1, 1, 'S', 0, 'Balança "
        "1')",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    struct Lote {
      int id;
      const char* caixa;
      int itemLote;  // 0: none
      int cancelado;
      double peso;
    };
    const Lote lotes[] = {{1001, kCaixa, 72, 0, 20.5},
                          {1002, kCancelada, 72, 1, 18},
                          {1003, kDoPedido, 73, 0, 19},
                          {1005, kDoCupom, 0, 0, 17.25},
                          {1006, kRetornada, 72, 0, 21}};
    for (const Lote& l : lotes)
      (*erp)->Execute(
          "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_PEDIDO_LOTE, "
          "SEQUENCIAL_PRODUTO, "
          "PESO, QUANTIDADE, DATA_PRODUCAO, CANCELADO, EXPEDIDO, TARA_TOTAL) "
          "VALUES (:id, :caixa, :ipl, 10, :peso, 4, TRUNC(SYSDATE) - 3, :cancelado, 1, 0.8)",
          {{"id", l.id},
           {"caixa", std::string(l.caixa)},
           {"ipl", l.itemLote ? db::Variant(l.itemLote) : db::Variant()},
           {"peso", l.peso},
           {"cancelado", l.cancelado}});
    // Reception 1 returns invoice 3001 to warehouse 7; reception 2 already returned one box of it.
    Recepcao(1, "N", 0);
    Recepcao(2, "N", 0);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_NOTA_SAIDA = 80, NUMERO_NOTA_ENTRADA = '3001', "
        "CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30, ID_ENTIDADE = 500");
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (9000, 2, 10, :c, 21, 4)",
        {{"c", std::string(kRetornada)}});
  }
  void TearDown() override {
    ReceptionFixture::TearDown();
    pty.reset();
    forms::SetWorkingFolder("");
    devices::SetConfigPath("");
    unsetenv("ClientName");
  }

  // The list on the return-to-stock type, positioned on a reception.
  std::unique_ptr<TF_Recepcao_Produto> ListaRetorno(int id) {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(1);
    w->AtualizaGrid();
    EXPECT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    return w;
  }
  // Opens the list's window on its current reception for editing, runs `fn` and leaves.
  void Abre(TF_Recepcao_Produto& lista, const std::function<void(W&)>& fn, const char* forma = "L") {
    auto* janela = dynamic_cast<W*>(lista.F_RecepcaoProdutoDetalheRetornoEstoque());
    ASSERT_NE(janela, nullptr);
    lista.MainTable.Edit();
    lista.MainTable.FieldByName("Forma Entrada").SetAsString(forma);
    forms::ScopedModalHook<W> hook([&](W& d) {
      d.IniciaLoteEtiqueta = [this](const TEtiqueta& e) { etiquetas.push_back(e); };
      d.F_FramePaletizar1->IniciaLoteEtiqueta = [this](const TEtiqueta& e) { etiquetas.push_back(e); };
      fn(d);
      d.Cancela();
      if (d.MainTable->State() != db::TDataSetState::dsBrowse) d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    janela->Prepara(ModoDetalhe::Altera, true);
    janela->AlteraRegistro(lista.MainTable);
    EXPECT_EQ(hook.Count(), 1);
  }
  // Records the big messages (and answers them) while it lives.
  struct Mensagens {
    std::vector<Mensagem> lidas;
    forms::ScopedModalHook<TF_Mensagem_Expedicao> hook{[this](TF_Mensagem_Expedicao& m) {
      lidas.push_back({m.lblMensagem->text().toStdString(), m.lblMensagem->font().pointSize()});
      m.Close();
    }};
  };
  static std::string Barras(const std::string& caixa, double peso = 20.5) {
    return caixa + kEan + forms::FormatFloat("0000000", peso * 1000) + "3" +
           forms::FormatDateTime("yymmdd", forms::Date()) + "01";
  }
  int Itens(int recepcao = 1) {
    return Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                 std::to_string(recepcao));
  }
  // Reception 1's boxes in the order they were recorded: number and weight.
  std::vector<std::string> CaixasEPesos() {
    auto st = (*erp)->Prepare(
        "SELECT NUMERO_CAIXA, PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 "
        "ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
    std::vector<std::string> linhas;
    while (st->Step())
      linhas.push_back(st->Column(0).AsString() + " " + forms::FormatFloat("0.000", st->Column(1).AsFloat()));
    return linhas;
  }
  // The scale program on a pseudo-terminal of its own, the station's COM4: empty until the first
  // box is put on; box 11 (20.5 gross) until taken, the scale empty, box 15 (15.5) until taken.
  std::unique_ptr<BalancaProcesso> BalancaDeDuasCaixas() {
    const QString pasta = folder.path() + "/balanca";
    QDir().mkpath(pasta);
    auto balanca = std::make_unique<BalancaProcesso>(
        QStringList{"--pty", pasta, "--interval", "15", "--width", "6", "--weights",
                    "0h,20.5u,20.5h,0,0,0,0,0,0,0,0,15.5u,15.5h,0"});
    std::ofstream(folder.path().toStdString() + "/devices.ini")
        << "[SerialPorts]\nCOM4=" << balanca->Serial() << "\n";
    return balanca;
  }
  // The window weighs on its open scale port; the operator ticks the automatic confirm.
  static void PesagemAutomatica(W& d) {
    ASSERT_EQ(d.FormaEntradaIndice(), 1);
    ASSERT_TRUE(d.ComPortBalanca.Connected());
    QTest::mouseClick(d.ckbPesoAutomatico, Qt::LeftButton, {}, QPoint(8, d.ckbPesoAutomatico->height() / 2));
    ASSERT_TRUE(d.ckbPesoAutomatico->isChecked());
  }
  // Waits until the window has read `n` more frames of its scale.
  static void EsperaQuadros(W& d, int n) {
    const int64_t antes = d.EstadoBalanca.quadros;
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.EstadoBalanca.quadros >= antes + n; }));
  }
  // The operator types a box number, leaves it by Tab and clicks the weight, which follows the scale.
  static void DigitaCaixa(W& d, const char* numero) {
    QTest::mouseClick(d.edtNumeroCaixa, Qt::LeftButton);
    d.edtNumeroCaixa->selectAll();
    QTest::keyClicks(d.edtNumeroCaixa, numero);
    QTest::keyClick(d.edtNumeroCaixa, Qt::Key_Tab);
    QTest::mouseClick(d.edtPesoBruto, Qt::LeftButton);
  }
  std::vector<TEtiqueta> etiquetas;
  std::unique_ptr<sim::PtyPair> pty;
};

// -- Invoice of the header ----------------------------------------------------------------------

TEST_F(Retorno, InvoiceIsAcceptedOnlyInTheSituationOfTheParameterAndForTheEntity) {
  struct Caso {
    const char* nome;
    int exige;
    const char* nota;
    const char* mensagem;  // null: accepted
  } casos[] = {
      {"cancelled, cancellation expected", 0, "3001", nullptr},
      {"authorized, cancellation expected", 0, "3002",
       "Documento Fiscal 3002, não localizado. O Documento deverá estar Cancelado."},
      {"cancelled, authorization expected", 1, "3001",
       "Documento Fiscal 3001, não localizado. O Documento deverá estar Autorizado ou Denegado."},
      {"authorized, authorization expected", 1, "3002", nullptr},
      {"another entity's invoice", 0, "3003",
       "Documento Fiscal 3003, não localizado. O Documento deverá estar Cancelado."},
      {"a typed value is bound, never spliced", 0, "3001' OR '1' = '1",
       "Documento Fiscal 3001' OR '1' = '1, não localizado. O Documento deverá estar Cancelado."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = :e", {{"e", c.exige}});
    auto w = ListaRetorno(1);
    Abre(*w, [&](W& d) {
      w->MainTable.FieldByName("NOTA_SAIDA").SetAsString(c.nota);
      if (c.mensagem) {
        dialogs.Expect(forms::mtError, c.mensagem, forms::mrOk);
        EXPECT_THROW(d.edtNumeroDocumentoExit(), forms::EAbort);
      } else {
        d.edtNumeroDocumentoExit();
        EXPECT_EQ(w->MainTable.FieldByName("Número Nota Entrada").AsString(), c.nota);
        EXPECT_EQ(w->MainTable.FieldByName("SEQUENCIAL_NOTA_SAIDA").AsInteger(),
                  c.nota == std::string("3001") ? 80 : 81);
        EXPECT_EQ(d.txtSerie->text().toStdString(), c.nota == std::string("3001") ? "1" : "2");
      }
    });
    EXPECT_TRUE(dialogs.VerifyAllShown());
  }
}

// The reversal dialog opened by the return-to-stock window's "Estornar" button, in both windows'
// real modal loops, closes by its exit button and by Escape; the window stays.
TEST_F(Retorno, ReversalDialogOfTheWindowClosesByItsButtonAndEscape) {
  auto w = ListaRetorno(1);
  const std::pair<const char*, std::function<void(forms::TForm&)>> saidas[] = {
      {"Sair", [](forms::TForm& e) { kbtest::Click(e, "B_Sair"); }},
      {"Escape", [](forms::TForm& e) { kbtest::Key(e, Qt::Key_Escape); }},
  };
  for (const auto& [nome, fecha] : saidas) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    // The window opens for a change after a login.
    kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
    NoDetalheReal<W>(*w, [&](W& d) {
      kbtest::NextModal<TF_Recepcao_Produto_Estornar> dialogo([&](TF_Recepcao_Produto_Estornar& e) {
        EXPECT_EQ(e.lblRecepcao->text().toStdString(), "1");
        fecha(e);
      });
      kbtest::Click(d, "btnEstornar");
      EXPECT_TRUE(d.isVisible());
    });
  }
}

TEST_F(Retorno, AnEmptyEntityIsRefusedBeforeTheInvoiceCheck) {
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    w->MainTable.FieldByName("Código Entidade").Clear();
    w->MainTable.FieldByName("NOTA_SAIDA").SetAsString("3001");
    for (int i = 0; i < 2; ++i)
      dialogs.Expect(forms::mtError, "Atenção! É necessário infiormar uma Entidade. Por favor verifique.",
                     forms::mrOk);
    EXPECT_THROW(d.edtNumeroDocumentoExit(), forms::EAbort);
    EXPECT_THROW(d.btnNumeroDocumentoClick(), forms::EAbort);
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// -- Box checks in reader mode -------------------------------------------------------------------

TEST_F(Retorno, BoxChecksOfTheInvoice) {
  struct Caso {
    const char* nome;
    std::string barras;
    int itens;             // items of the reception afterwards
    const char* mensagem;  // null: none
    int fonte;
  } casos[] = {
      {"shipped on the invoice", Barras(kCaixa), 1, nullptr, 0},
      {"the same box again", Barras(kCaixa), 1, "Atenção!\rEsta Caixa ja foi recepcionada!", 28},
      {"cancelled production row", Barras(kCancelada), 1,
       "Esta caixa está cancelada. Não será possível recepcioná-la!", 18},
      {"box of the order not tied to the invoice", Barras(kDoPedido), 1,
       "Atenção!\rCaixa não encontrada no sistema ou não foi expedido para o documento informado!", 14},
      {"box returned on another reception", Barras(kRetornada), 1, "Este produto já Retornou ao Estoque!",
       28},
      {"box of the invoice's coupon", Barras(kDoCupom), 2, nullptr, 0},
      {"a length without layout", std::string(38, '1'), 2,
       "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra!\n\rCódigo de Barras "
       "lido com 38 "
       "posições.",
       14},
  };
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    EXPECT_EQ(W::CodigoFabrica, "001");
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      Mensagens m;
      d.TrataCodigoBarras(c.barras);
      EXPECT_EQ(Itens(), c.itens);
      ASSERT_EQ(m.lidas.size(), c.mensagem ? 1u : 0u);
      if (c.mensagem) {
        EXPECT_EQ(m.lidas[0].texto, c.mensagem);
        EXPECT_EQ(m.lidas[0].fonte, c.fonte);
      }
    }
  });
  // The reader stores the box record's weight, pieces and tare, in reader mode.
  auto st = (*erp)->Prepare(
      "SELECT PESO, QUANTIDADE, FORMA_ENTRADA, CODIGO_ALMOXARIFADO, ID_DESTINO_RECEPCAO_PRODUTO, TARA_TOTAL "
      "FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 AND NUMERO_CAIXA = '00100000011'");
  ASSERT_TRUE(st->Step());
  EXPECT_DOUBLE_EQ(st->Column(0).AsFloat(), 20.5);
  EXPECT_EQ(st->Column(1).AsInteger(), 4);
  EXPECT_EQ(st->Column(2).AsString(), "L");
  EXPECT_EQ(st->Column(3).AsInteger(), 7);
  EXPECT_EQ(st->Column(4).AsInteger(), 30);
  EXPECT_DOUBLE_EQ(st->Column(5).AsFloat(), 0.8);
  // Returned: the box is no longer shipped.
  EXPECT_EQ(Count("SELECT NVL(EXPEDIDO, 0) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1001"), 0);
}

// -- Weighing ------------------------------------------------------------------------------------

class RetornoBalanca : public Retorno {
 public:
  void TearDown() override {
    balanca.reset();
    Retorno::TearDown();
  }
  // Starts the scale on the other end: the weights in order, the last repeated, one byte at a time.
  void Balanca(std::vector<sim::Reading> leituras) {
    balanca = std::make_unique<sim::ScaleSim>();
    balanca->Sequence = std::move(leituras);
    balanca->IntervalMs = 15;
    balanca->ByteIntervalMs = 1;
    balanca->StartSerial(pty->B());
  }
  // Processes events until `fim` holds or the time runs out.
  static bool Espera(const std::function<bool()>& fim, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!fim() && t.elapsed() < ms) QTest::qWait(10);
    return fim();
  }
  // The box put on the scale once the window saw it empty (a load already on the scale when the
  // window opens weighs nothing).
  void PoeCaixa(W& d, double bruto) {
    ASSERT_TRUE(Espera([&] { return d.vNovaPesagem; }));
    balanca->Load({{bruto, true}});
  }
  // Types the box number, lets the weight edit follow the scale and confirms automatically.
  void Prepara(W& d, const char* caixa) {
    d.ckbPesoAutomatico->setChecked(true);
    d.edtNumeroCaixa->setText(QString::fromUtf8(caixa));
    d.edtNumeroCaixaExit();
    EXPECT_EQ(d.edtProduto->text().toStdString(), "1010");
    EXPECT_EQ(d.edtPecas->text().toStdString(), "4");
    d.edtPesoBrutoEnter();
  }
  std::unique_ptr<sim::ScaleSim> balanca;
};

TEST_F(RetornoBalanca, TheWeighingKeepsTheRangeAndStoresTheValidatedNet) {
  struct Caso {
    double bruto;                // on the scale; the product's tare is 0.5
    std::optional<double> peso;  // recorded; nullopt: refused
  } casos[] = {{1.5, std::nullopt}, {1.501, 1.001}, {300.5, std::nullopt}, {20.25, 19.75}};
  const std::string faixa =
      "Peso fora da faixa permitida! O peso líquido deve ser maior que 1 Kg e menor que 300 Kg.";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bruto);
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
    Balanca({{0.0, true}});
    auto w = ListaRetorno(1);
    // Each case opens the scale port again after the last window closed it.
    Abre(
        *w,
        [&](W& d) {
          EXPECT_TRUE(d.ComPortBalanca.Connected());
          EXPECT_TRUE(d.GroupBoxPesagem->isVisibleTo(&d));
          Mensagens m;
          PoeCaixa(d, c.bruto);
          Prepara(d, kCaixa);
          EXPECT_TRUE(Espera([&] { return Itens() > 0 || !m.lidas.empty(); }));
          QTest::qWait(150);  // later frames of the same load confirm nothing more
          if (c.peso) {
            EXPECT_TRUE(m.lidas.empty());
            EXPECT_EQ(Itens(), 1);
            EXPECT_NEAR(
                Scalar("SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1")
                    .AsFloat(),
                *c.peso, 1e-9);
            EXPECT_EQ(
                Scalar(
                    "SELECT FORMA_ENTRADA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1")
                    .AsString(),
                "B");
          } else {
            EXPECT_EQ(Itens(), 0);
            ASSERT_EQ(m.lidas.size(), 1u);
            EXPECT_EQ(m.lidas[0].texto, faixa);
          }
        },
        "B");
    balanca->Stop();
  }
}

TEST_F(RetornoBalanca, AnEmptyBoxNumberKeepsTheWeighingPendingAndFramesInsideItsMessageConfirmNothing) {
  Balanca({{0.0, true}});
  auto w = ListaRetorno(1);
  Abre(
      *w,
      [&](W& d) {
        PoeCaixa(d, 20.5);
        Prepara(d, kCaixa);
        d.edtNumeroCaixa->clear();
        int avisos = 0;
        // While the message is up frames keep arriving; none of them may confirm the load.
        dialogs.Expect({forms::DialogKind::MessageBox, std::nullopt,
                        "É necessário informar o número da caixa.\r\nProcesso abortado!",
                        ".:: Advertência ::.", forms::mrOk, std::nullopt, [&](const forms::DialogRequest&) {
                          ++avisos;
                          EXPECT_TRUE(d.Pesando());
                          QTest::qWait(200);
                          EXPECT_EQ(Itens(), 0);
                        }});
        d.ckbPesoAutomatico->setChecked(false);
        EXPECT_TRUE(Espera([&] { return d.btnPesagem->isEnabled(); }));
        d.btnPesagem->click();
        EXPECT_EQ(avisos, 1);
        EXPECT_TRUE(d.vNovaPesagem) << "the weighing stays pending";
        // The operator types the box; the same load confirms without weighing again.
        d.edtNumeroCaixa->setText(QString::fromUtf8(kCaixa));
        EXPECT_TRUE(Espera([&] { return d.btnPesagem->isEnabled(); }));
        d.btnPesagem->click();
        EXPECT_EQ(Itens(), 1);
      },
      "B");
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// -- Serial reader -------------------------------------------------------------------------------------

TEST_F(Retorno, TheSerialReaderDeliversBoxesByteByByteAndAfterTheWindowIsOpenedAgain) {
  // Station RETORNO02 reads with a serial reader on COM5 (the other pseudo-terminal pair), codes
  // ended by a carriage return.
  sim::PtyPair leitor(folder.path().toStdString(), "leitorA", "leitorB");
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << pty->A() << "\nCOM5=" << leitor.A() << "\n";
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, PORTA, "
      "CARACTER_ESTAB, "
      "TAMANHO_STRING, NUMERO_DECIMAIS, INICIO_STRING, FIM_STRING, POSICOES_PESO, POSICOES_ESTAB, "
      "BITS_SEGUNDOS, "
      "BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO, PORTA_LEITOR, TIPO_LEITOR, STRING_INICIO_LEITOR, "
      "STRING_FIM_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, "
      "CONTROLE_FLUXO_LEITOR, UTILIZA_RFID) VALUES (2, 'RETORNO02', 1, 'COM4', ' ', 6, 3, 2, 10, 3, 2, 9600, "
      "8, 1, "
      "'Nenhum', 'Nenhum', 'COM5', 'S', NULL, CHR(13), 9600, 8, 1, 'Nenhum', 'Nenhum', 0)");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL, DESCRICAO_BALANCA) "
      "VALUES (2, 2, 1, 1, 'S', 0, 'Balança 2')");
  setenv("ClientName", "RETORNO02", 1);
  auto envia = [&](const std::string& texto) {
    const int fd = ::open(leitor.B().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    for (char c : texto) {
      ASSERT_EQ(::write(fd, &c, 1), 1);
      QTest::qWait(2);
    }
    ::close(fd);
  };
  const char* const caixas[] = {kCaixa, kDoCupom};
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    auto w = ListaRetorno(1);
    Abre(*w, [&](W& d) {
      ASSERT_TRUE(d.ComPortLeitor.Connected());
      EXPECT_FALSE(d.pnlTopoCodBar->isVisibleTo(&d)) << "no keyboard reader bar with a serial reader";
      envia(Barras(caixas[vez]) + "\r");
      QElapsedTimer t;
      t.start();
      while (Itens() < vez + 1 && t.elapsed() < 30000) QTest::qWait(10);
      EXPECT_EQ(Itens(), vez + 1);
      EXPECT_TRUE(d.vDadosEntrada.empty());
    });
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 AND "
                  "NUMERO_CAIXA IN ('00100000011', '00100000015')"),
            2);
}

// -- Hook racks, pallets and the unit of work ------------------------------------------------------

class RetornoGancheira : public Retorno {
 public:
  // Weighs a hook rack of three boxes of kCaixa with a load of 10 kg (no scale: the kept net is set),
  // or kCaixa alone with that weight.
  void Pesa(W& d, bool paletizar, bool gancheira = true) {
    d.rgFormaEntradaItens[1]->setChecked(true);
    d.rgFormaEntradaPropertiesChange();
    d.ckbImprimeEtiqueta->setChecked(true);
    d.ckbImprimeEtiquetaClick();
    d.edtIdioma->setText(QStringLiteral("1"));
    d.ckbGancheira->setChecked(gancheira);
    if (paletizar) {
      d.cbPaletizar->setChecked(true);
      d.cbPaletizarClick();
    }
    d.edtNumeroCaixa->setText(QString::fromUtf8(kCaixa));
    d.edtNumeroCaixaExit();
    if (gancheira) {
      EXPECT_EQ(d.SpinGancheira->value(), 3);
    }
    d.vPesoGravar = 10;
    d.edtPesoBruto->setText(QStringLiteral("10"));
    d.vNovaPesagem = true;
    d.ExecutaPesagemProduto();
  }
};

TEST_F(RetornoGancheira, EachBoxOfAHookRackGetsItsShareOfTheLoad) {
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) { Pesa(d, false); });
  auto st = (*erp)->Prepare(
      "SELECT NUMERO_CAIXA, PESO, ID_GANCHEIRA, QUANTIDADE_GANCHEIRA, QUANTIDADE FROM "
      "VESKA_VEN.ITEM_RECEPCAO_PRODUTO "
      "WHERE ID_RECEPCAO_PRODUTO = 1 ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
  std::vector<std::string> caixas;
  std::vector<double> pesos;
  db::Variant gancheira;
  while (st->Step()) {
    caixas.push_back(st->Column(0).AsString());
    pesos.push_back(st->Column(1).AsFloat());
    EXPECT_FALSE(st->Column(2).IsNull());
    if (gancheira.IsNull()) gancheira = st->Column(2);
    EXPECT_EQ(st->Column(2).AsInteger(), gancheira.AsInteger());
    EXPECT_EQ(st->Column(3).AsInteger(), 3);
    EXPECT_EQ(st->Column(4).AsInteger(), 4) << "the pieces typed";
  }
  ASSERT_EQ(caixas.size(), 3u);
  EXPECT_EQ(caixas[0], kCaixa);
  // Later boxes: the next box sequence with the factory code, in the layout's 8 digits.
  EXPECT_EQ(caixas[1].size(), 8u);
  EXPECT_EQ(caixas[1].substr(caixas[1].size() - 3), "001");
  EXPECT_NE(caixas[1], caixas[2]);
  ASSERT_EQ(pesos.size(), 3u);
  EXPECT_NEAR(pesos[0], 3.333, 1e-9);
  EXPECT_NEAR(pesos[1], 3.333, 1e-9);
  EXPECT_NEAR(pesos[2], 3.334, 1e-9);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA"), 1);
  // One hook-rack label after the last item.
  ASSERT_EQ(etiquetas.size(), 1u);
  EXPECT_EQ(etiquetas[0].idGancheira.AsInteger(), gancheira.AsInteger());
  EXPECT_DOUBLE_EQ(etiquetas[0].idLayoutImpressao, 55);
}

TEST_F(RetornoGancheira, TareAndRoundingSwitchesComeFromTheSalesParameters) {
  // Both switches live in VESKA_VEN.PARAMETROS (the list's parameter row), not in the production
  // parameters.
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET TARA_RECEPCAO = 'B', ARREDONDA_PESO_GANCHEIRA = 1 "
      "WHERE CODIGO_EMPRESA = 1");
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    Pesa(d, false);
    EXPECT_FALSE(d.edtTara->isVisibleTo(&d)) << "tare \"B\": no tare field";
  });
  std::vector<double> pesos;
  auto st = (*erp)->Prepare(
      "SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1 "
      "ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
  while (st->Step()) pesos.push_back(st->Column(0).AsFloat());
  ASSERT_EQ(pesos.size(), 3u);
  EXPECT_NEAR(pesos[0], 3.3, 1e-9);
  EXPECT_NEAR(pesos[1], 3.3, 1e-9);
  EXPECT_NEAR(pesos[2], 3.4, 1e-9);
}

TEST(RetornoDivisao, SharesAreRoundedAndTheRemainderGoesOnTheLastBox) {
  struct Caso {
    double carga;
    int caixas, decimais;
    std::vector<double> pesos;
  } casos[] = {
      {10, 3, 3, {3.333, 3.333, 3.334}},
      {10, 3, 1, {3.3, 3.3, 3.4}},
      {20.5, 1, 3, {20.5}},
      {1.001, 2, 3, {0.5, 0.501}},
  };
  for (const Caso& c : casos) {
    const auto pesos = W::DivideCarga(c.carga, c.caixas, c.decimais);
    ASSERT_EQ(pesos.size(), c.pesos.size());
    double soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i) {
      EXPECT_NEAR(pesos[i], c.pesos[i], 1e-9) << c.carga << " " << i;
      soma += pesos[i];
    }
    EXPECT_NEAR(soma, c.carga, 1e-9);
  }
}

TEST_F(RetornoGancheira, AFailureAtAnyStepUndoesTheWholeSaveAndPrintsNothing) {
  // Palletizing on: the pallet of the reception holds 3 boxes, so the third box closes it.
  const char* const passos[] = {"gancheira", "item 1",   "pallet 1",       "item 2",     "pallet 2",
                                "item 3",    "pallet 3", "fecha pallet 3", "confirmacao"};
  for (const char* passo : passos) {
    SCOPED_TRACE(passo);
    auto w = ListaRetorno(1);
    std::vector<std::string> vistos;
    Abre(*w, [&](W& d) {
      d.AntesDeGravar = [&](const std::string& p) {
        vistos.push_back(p);
        if (p == passo) throw db::EDatabaseError("ORA-00001: falha no passo " + p);
      };
      dialogs.Expect(
          forms::mtError,
          std::string("Problemas ao Gravar o Item da Recepção!\rORA-00001: falha no passo ") + passo,
          forms::mrOk);
      Pesa(d, true);
    });
    EXPECT_EQ(vistos.back(), passo);
    EXPECT_EQ(Itens(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET IS NOT NULL"), 0);
    EXPECT_TRUE(etiquetas.empty());
    EXPECT_TRUE(dialogs.VerifyAllShown());
  }
  // Without a failure: three items on one pallet, closed, with the hook-rack and pallet labels
  // after the commit.
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) { Pesa(d, true); });
  EXPECT_EQ(Itens(), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'C' AND ID_RECEPCAO_PRODUTO = 1"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ID_PALLET) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE "
                  "ID_RECEPCAO_PRODUTO = 1"),
            1);
  ASSERT_EQ(etiquetas.size(), 2u);
  EXPECT_FALSE(etiquetas[0].idGancheira.IsNull());
  EXPECT_FALSE(etiquetas[1].idPallet.IsNull());
  // Neither batch sent its label here: both stay owed, the pallet's from the unit that closed it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, VESKA_PCP.PALLET P "
                  "WHERE P.ID_PALLET = D.ID_PALLET AND P.SITUACAO = 'C' AND D.ID_RECEPCAO_PRODUTO = 1"),
            1);
}

// Weighed boxes returned to stock on pallets of one box, through the real window and the scale
// program. A pallet found full but still open takes no box: box 11 is refused naming the pallet
// and its capacity, and nothing is recorded. The operator closes that pallet with the frame's
// button; then, the pallet label's layout inactive, box 15 fills the next pallet, which closes
// with it all the same (its label refused after the commit with the layout's message), so no
// pallet is left open full to take a box past its capacity.
TEST_F(Retorno, NoPalletTakesABoxPastItsCapacityAndAFilledOneClosesWithoutItsLabel) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1",
      "UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = 1 WHERE SEQUENCIAL_PRODUTO = 10",
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, ID_RECEPCAO_PRODUTO) "
      "VALUES (900, 10, 'R', 'I', 1)",
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) VALUES (1701, "
      "'00000001701', 900)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  auto programa = BalancaDeDuasCaixas();
  BalancaProcesso& balanca = *programa;
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto w = ListaRetorno(1);
  std::vector<std::string> dialogos;
  std::vector<double> lotesPallet;
  const auto responde = [&](const char* botao) {
    return [&dialogos, botao](QMessageBox& m) {
      dialogos.push_back(m.text().toStdString());
      kbtest::Click(kbtest::ButtonWithText(m, botao));
    };
  };
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    d.F_FramePaletizar1->IniciaLoteEtiqueta = [&](const TEtiqueta& e) {
      lotesPallet.push_back(e.idPallet.AsFloat());
    };
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    // A click on the box of the check.
    QTest::mouseClick(d.cbPaletizar, Qt::LeftButton, {}, QPoint(6, d.cbPaletizar->height() / 2));
    ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
    QTest::mouseClick(d.edtPesoBruto, Qt::LeftButton);
    EsperaQuadros(d, 4);
    {
      kbtest::NextModal<QMessageBox> recusa(responde("OK"));
      balanca.Escreve("take");  // box 11 is put on the scale
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    EXPECT_EQ(Itens(), 0);
    {
      kbtest::NextModal<QMessageBox> pergunta(responde("Sim"));
      kbtest::Click(d.F_FramePaletizar1->btnEncerrarPallet);
      EXPECT_TRUE(pergunta.Acted());
    }
    // The question closed: the window manager gives the window the activation back.
    kbtest::Activate(d);
    (*erp)->Execute("UPDATE VESKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 77");
    DigitaCaixa(d, kDoCupom);
    {
      kbtest::NextModal<QMessageBox> layout(responde("OK"));
      balanca.Escreve("take");  // box 11 taken off, box 15 put on
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return layout.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    EXPECT_EQ(Itens(), 1);
  });
  forms::SetDialogPresenter(anterior);
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(dialogos,
            (std::vector<std::string>{
                "Problemas ao Gravar o Item da Recepção!\nA caixa não foi gravada: o Pallet 900 já está "
                "completo (capacidade: 1) e deve ser encerrado antes de receber outra caixa.",
                "Deseja encerrar o Pallet: 900 e emitir a etiqueta do mesmo?",
                "O Layout (77) encontra-se inativo! Por favor, verifique! ",
            }));
  EXPECT_EQ(CaixasEPesos(), (std::vector<std::string>{std::string(kDoCupom) + " 15,000"}));
  // Each pallet holds its one box and is closed; the label of 900 was started by its close.
  auto st = (*erp)->Prepare(
      "SELECT P.ID_PALLET, P.SITUACAO, (SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA L WHERE L.ID_PALLET = "
      "P.ID_PALLET) FROM VESKA_PCP.PALLET P ORDER BY P.ID_PALLET");
  std::vector<std::string> pallets;
  while (st->Step())
    pallets.push_back(st->Column(0).AsString() + " " + st->Column(1).AsString() + " " +
                      st->Column(2).AsString());
  EXPECT_EQ(pallets, (std::vector<std::string>{"1 C 1", "900 C 1"}));
  EXPECT_EQ(lotesPallet, std::vector<double>{900});
}

// A product without a pallet capacity never fills a pallet: its box goes on the reception's
// pallet, which stays open, and only the box's label prints.
TEST_F(RetornoGancheira, APalletOfAProductWithoutCapacityStaysOpen) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PRODUTO SET QUANTIDADE_CAIXA_PALLET = NULL WHERE SEQUENCIAL_PRODUTO = 10");
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) { Pesa(d, true, /*gancheira=*/false); });
  EXPECT_EQ(Itens(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'I' AND ID_RECEPCAO_PRODUTO = 1"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_PALLET IS NOT NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE SITUACAO = 'C'"), 0);
  for (const TEtiqueta& e : etiquetas) EXPECT_TRUE(e.idPallet.IsNull()) << "no pallet label";
}

// Inside a transaction the host opened, a failure undoes the hook rack's first boxes there too:
// the host's commit keeps nothing of it and prints nothing.
TEST_F(RetornoGancheira, AFailureInsideTheHostsTransactionLeavesNothingForItsCommit) {
  db::Session& s = erp->Session();
  s.StartTransaction();
  s.Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET OBSERVACAO = 'do host' WHERE ID_RECEPCAO_PRODUTO = 1");
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    d.AntesDeGravar = [&](const std::string& p) {
      if (p == "item 2") throw db::EDatabaseError("ORA-00001: falha no passo " + p);
    };
    dialogs.Expect(forms::mtError,
                   "Problemas ao Gravar o Item da Recepção!\rORA-00001: falha no passo item 2", forms::mrOk);
    Pesa(d, true);
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
  ASSERT_TRUE(s.InTransaction()) << "the host's transaction is the host's to end";
  EXPECT_EQ(Itens(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA"), 0);
  s.Commit();
  EXPECT_EQ(Itens(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.PALLET"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE OBSERVACAO = 'do host'"), 1);
  EXPECT_TRUE(etiquetas.empty());
}

// -- Labels owed ----------------------------------------------------------------------------------

// The window's label batches print on the label printer simulator behind COM1.
class RetornoEtiquetas : public RetornoGancheira {
 public:
  void SetUp() override {
    RetornoGancheira::SetUp();
    rede.Liga(folder);
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (66, 'Caixa', 'SELECT :numero_caixa CAIXA FROM DUAL', 1, 1, "
        "'^XA^FDRE<<CAIXA>>^FS^XZ', 1)",
        "INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, "
        "LAYOUT_ETIQUETA, "
        "CODIGO_EMPRESA) VALUES (55, 'Gancheira', 'SELECT :id_gancheira G FROM DUAL', 1, 1, "
        "'^XA^FDGA<<G>>^FS^XZ', 1)",
        "UPDATE VESKA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '1' WHERE ESTACAO = 'RETORNO01'",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }
  void TearDown() override {
    rede.Desliga();
    RetornoGancheira::TearDown();
  }
  // Opens the window with the real label batches.
  void AbreImprimindo(const std::function<void(W&)>& fn) {
    auto w = ListaRetorno(1);
    Abre(*w, [&](W& d) {
      d.IniciaLoteEtiqueta = nullptr;
      d.cmbPortaImpressora->setCurrentIndex(d.cmbPortaImpressora->findText(QStringLiteral("COM1")));
      fn(d);
    });
  }
  // Reads a box of the invoice with its label on.
  static void Le(W& d, const char* caixa) {
    d.ckbImprimeEtiqueta->setChecked(true);
    d.ckbImprimeEtiquetaClick();
    d.edtIdioma->setText(QStringLiteral("1"));
    d.TrataCodigoBarras(Barras(caixa));
  }
  int Devidas() {
    return Count(
        "SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = 1 "
        "AND NOME_TERMINAL = 'RETORNO01'");
  }
  ImpressoraEtiquetas rede;
  std::vector<std::string> mensagens;  // of the label batches
  forms::ScopedModalHook<TF_MensagemPadrao> mensagens_{[this](TF_MensagemPadrao& m) {
    mensagens.push_back(m.lblMsg->text().toStdString());
    m.btnOk->click();
  }};
};

// A returned box's label, and a hook rack's, is owed from the box's commit until its batch has
// sent it.
TEST_F(RetornoEtiquetas, ALabelIsOwedUntilThePrinterHasIt) {
  AbreImprimindo([&](W& d) {
    SecaoCriticaEtiqueta.Acquire();  // port batches wait for the lock: the label is not sent yet
    Le(d, kCaixa);
    EXPECT_EQ(Itens(), 1);
    EXPECT_FALSE(erp->Session().InTransaction());
    EXPECT_EQ(Devidas(), 1);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D, VESKA_VEN.ITEM_RECEPCAO_PRODUTO I "
              "WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO AND D.ID_GANCHEIRA = 0 "
              "AND I.NUMERO_CAIXA = '00100000011'"),
        1);
    SecaoCriticaEtiqueta.Release();
    EXPECT_EQ(rede.Recebidas(1), std::vector<std::string>{"^XA^FDRE00100000011^FS^XZ\r\n"});
    EXPECT_EQ(Devidas(), 0);
    EXPECT_TRUE(mensagens.empty()) << mensagens.front();
  });
  (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
  AbreImprimindo([&](W& d) {
    SecaoCriticaEtiqueta.Acquire();
    Pesa(d, false);
    EXPECT_EQ(Itens(), 3);
    EXPECT_EQ(Devidas(), 1) << "one label for the hook rack";
    const int gancheira = Count("SELECT MAX(ID_GANCHEIRA) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO");
    EXPECT_EQ(Count("SELECT ID_GANCHEIRA FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"), gancheira);
    SecaoCriticaEtiqueta.Release();
    EXPECT_EQ(rede.Recebidas(1),
              std::vector<std::string>{"^XA^FDGA" + std::to_string(gancheira) + "^FS^XZ\r\n"});
    EXPECT_EQ(Devidas(), 0);
  });
}

// A batch that cannot send (its port leads nowhere) leaves the label owed; the station prints it
// again once the port leads to the printer again, and then it is owed no more.
TEST_F(RetornoEtiquetas, WhatIsOwedPrintsAgain) {
  AbreImprimindo([&](W& d) {
    rede.Configura(false);
    Le(d, kCaixa);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
    ASSERT_EQ(d.EtiquetasDevidas().size(), 1u);
    mensagens.clear();
    rede.Configura(true);
    EXPECT_EQ(d.ReimprimeEtiquetasDevidas(), 1);
    EXPECT_EQ(rede.Recebidas(1), std::vector<std::string>{"^XA^FDRE00100000011^FS^XZ\r\n"});
    EXPECT_EQ(Devidas(), 0);
    EXPECT_TRUE(d.EtiquetasDevidas().empty());
  });
}

// When the window opens on a reception whose label the station owes, it offers it: "Agora não"
// keeps the label owed, printing without the station's printer configured keeps it owed and says
// so, printing prints it at the station's printer; once nothing is owed, it offers no more.
TEST_F(RetornoEtiquetas, OpeningTheReceptionOffersItsOwedLabelsToPrint) {
  const std::string pergunta =
      "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\nCaixa: 00100000011\r\n"
      "Deseja imprimi-la agora?";
  rede.Configura(false);
  AbreImprimindo([&](W& d) {
    Le(d, kCaixa);
    ASSERT_TRUE(AguardarLotesEtiqueta(std::chrono::seconds(30)));
  });
  ASSERT_EQ(Devidas(), 1);
  rede.Configura(true);
  std::vector<std::string> avisos;  // of the window
  forms::ScopedModalHook<TF_Mensagem_Expedicao> aviso([&](TF_Mensagem_Expedicao& m) {
    avisos.push_back(m.lblMensagem->text().toStdString());
    m.SetModalResult(forms::mrOk);
  });
  struct Abertura {
    int resposta;  // 0: no question
    bool semPorta;
    int devidas;  // after the opening
    std::vector<std::string> etiquetas;
  };
  const Abertura aberturas[] = {
      {2, false, 1, {}},
      {1, true, 1, {}},
      {1, false, 0, {"^XA^FDRE00100000011^FS^XZ\r\n"}},
      {0, false, 0, {}},
  };
  for (const Abertura& a : aberturas) {
    SCOPED_TRACE(std::to_string(a.resposta) + (a.semPorta ? " without a port" : ""));
    (*erp)->Execute(std::string("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ") +
                    (a.semPorta ? "NULL" : "'COM1'") + " WHERE ESTACAO = 'RETORNO01'");
    avisos.clear();
    std::unique_ptr<ProximaOferta> oferta;
    if (a.resposta != 0)
      oferta =
          std::make_unique<ProximaOferta>(a.resposta == 1 ? ProximaOferta::Imprime : ProximaOferta::AgoraNao);
    auto w = ListaRetorno(1);
    Abre(*w, [&](W& d) { EXPECT_FALSE(d.ckbImprimeEtiqueta->isChecked()) << "the switch stays as it was"; });
    if (oferta) {
      EXPECT_EQ(oferta->Vista().texto, pergunta);
    }
    EXPECT_EQ(rede.Recebidas(a.etiquetas.size()), a.etiquetas);
    EXPECT_EQ(Devidas(), a.devidas);
    EXPECT_EQ(avisos, a.semPorta ? std::vector<std::string>{"Atenção! Nenhuma porta de impressora "
                                                            "selecionada. A etiqueta não será impressa!"}
                                 : std::vector<std::string>{});
  }
}

// The station's serial printer (a program of its own) stops past its limit while boxes are read
// in the window, through its real modal loop, twice: no box stops the operator with a pop-up and
// one notice counts the labels owed (not the one left in flight: it is on its way). Once the
// printer takes data again that label arrives and the station offers the others once, over the
// open window, without it being opened again. The operator's "Agora não" leaves the label owed;
// after the second stop the offer names it with the new one, and printing prints both once.
TEST_F(RetornoEtiquetas, LabelsOwedByAStopPastTheLimitAreOfferedInTheOpenWindowOnceThePrinterIsBack) {
  // Two more boxes of the invoice.
  for (const char* caixa : {"00100000021", "00100000022"})
    (*erp)->Execute(
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_PEDIDO_LOTE, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, CANCELADO, EXPEDIDO, TARA_TOTAL) "
        "VALUES (:id, :caixa, 72, 10, 20.5, 4, TRUNC(SYSDATE) - 3, 0, 1, 0.8)",
        {{"id", std::stoi(caixa + 6) + 1000}, {"caixa", std::string(caixa)}});
  ImpressoraSerialProcesso impressora(folder);
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  const auto digita = [](QLineEdit* campo, const std::string& texto) {
    QTest::mouseClick(campo, Qt::LeftButton);
    campo->selectAll();
    QTest::keyClicks(campo, QString::fromStdString(texto));
    QTest::keyClick(campo, Qt::Key_Tab);
  };
  const auto etiqueta = [](const std::string& caixa) { return "^XA^FDRE" + caixa + "^FS^XZ\r\n"; };
  struct Parada {
    std::string caixas[2];  // read while the printer is stopped
    int devidasParada;      // labels owed then
    const char* resposta;
    std::string oferta;
    std::string lido;  // what the printer took by the end of the round
    int devidas;       // after it
  };
  const Parada paradas[] = {
      {{kCaixa, kDoCupom},
       2,
       "Não",
       "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\nCaixa: " +
           std::string(kDoCupom) + "\r\nDeseja imprimi-la agora?",
       etiqueta(kCaixa),
       1},
      {{"00100000021", "00100000022"},
       3,
       "Sim",
       "Existem 2 etiquetas desta recepção que não foram impressas nesta estação.\r\nCaixas: " +
           std::string(kDoCupom) + ", 00100000022\r\nDeseja imprimi-las agora?",
       etiqueta(kCaixa) + etiqueta("00100000021") + etiqueta(kDoCupom) + etiqueta("00100000022"),
       0},
  };
  // The station's detail window was opened and left: it lives on with the list, hidden.
  Recepcao(3, "C", 0);
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{3})));
  NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [](TF_Recepcao_Produto_Detalhe&) {});
  w->SetTipoRecepcaoItemIndex(1);
  w->AtualizaGrid();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_EQ(d.FormaEntradaIndice(), 0);
    QTest::mouseClick(d.ckbImprimeEtiqueta, Qt::LeftButton, {},
                      QPoint(8, d.ckbImprimeEtiqueta->height() / 2));
    ASSERT_TRUE(d.ckbImprimeEtiqueta->isChecked());
    d.cmbPortaImpressora->setCurrentIndex(d.cmbPortaImpressora->findText(QStringLiteral("COM1")));
    digita(d.edtIdioma, "1");
    int itens = 0;
    for (const Parada& p : paradas) {
      SCOPED_TRACE(p.resposta);
      impressora.Configura(1);
      impressora.Para();
      const std::string antes = impressora.Lido();
      for (const std::string& caixa : p.caixas) {
        digita(d.edtCodBar, Barras(caixa));
        ++itens;
        ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == itens && LotesEtiquetaAtivos() == 0; }));
      }
      // The first label is on its way: one owed.
      ASSERT_TRUE(kbtest::WaitUntil([&] {
        return AvisoImpressora("F_AvisoEtiquetasDevidas") == TextoEtiquetasDevidasPorta("COM1", 1);
      })) << AvisoImpressora("F_AvisoEtiquetasDevidas");
      EXPECT_TRUE(mensagens.empty()) << mensagens.size() << " pop-ups: " << mensagens.front();
      EXPECT_EQ(Devidas(), p.devidasParada);
      EXPECT_EQ(impressora.Lido(), antes) << "nothing while it is stopped";
      // The printer takes data again; a second offer would be a modal window nobody expects.
      impressora.Configura(600);
      ProximaOferta pergunta(std::string(p.resposta) == "Sim" ? ProximaOferta::Imprime
                                                              : ProximaOferta::AgoraNao);
      impressora.Volta();
      ASSERT_TRUE(kbtest::WaitUntil([&] {
        return pergunta.Acted() && LotesEtiquetaAtivos() == 0 && Devidas() == p.devidas &&
               impressora.Lido().size() >= p.lido.size();
      })) << impressora.Lido();
      EXPECT_EQ(pergunta.Vista().texto, p.oferta);
      EXPECT_EQ(impressora.Lido(), p.lido) << "each label once";
      EXPECT_TRUE(mensagens.empty()) << mensagens.front();
    }
  });
  EXPECT_TRUE(login.Acted());
  forms::SetDialogPresenter(anterior);
}

// A box received inside the host's transaction owes its label there; when the host rolls back,
// neither the box nor its label stays, and nothing prints.
TEST_F(RetornoEtiquetas, ALabelOfABoxWhoseUnitRollsBackIsNotOwed) {
  db::Session& s = erp->Session();
  AbreImprimindo([&](W& d) {
    s.StartTransaction();
    Le(d, kCaixa);
    EXPECT_EQ(Itens(), 1);
    EXPECT_EQ(Devidas(), 1) << "owed with its box";
    s.Rollback();
  });
  EXPECT_EQ(Itens(), 0);
  EXPECT_EQ(Devidas(), 0);
  EXPECT_TRUE(rede.Recebidas(0).empty());
}

// What a crash leaves: the returned box committed and its label owed. The child receives a box
// whose batch cannot send before it is killed.
TEST_F(RetornoEtiquetas, ChildOfTheCrashTestReturnsABoxAndWaitsToBeKilled) {
  if (!std::getenv("KB_TESTE_FILHO_RETORNO"))
    GTEST_SKIP() << "run as a child by LabelOwed.AReturnedBoxSurvivesAKill";
  folder.setAutoRemove(false);
  AbreImprimindo([&](W& d) {
    SecaoCriticaEtiqueta.Acquire();
    Le(d, kCaixa);
    std::cout << "BANCO " << erp->Path() << std::endl;
    for (;;) pause();
  });
}

}  // namespace

TEST(LabelOwed, AReturnedBoxSurvivesAKill) {
  std::string saida;
  const std::string banco = BancoDoFilhoMorto(
      "RetornoEtiquetas.ChildOfTheCrashTestReturnsABoxAndWaitsToBeKilled", "KB_TESTE_FILHO_RETORNO", saida);
  ASSERT_FALSE(banco.empty()) << saida;
  {
    auto s = db::Session::Open(banco);
    auto st = s->Prepare(
        "SELECT COUNT(*) FROM \"VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO\" D, \"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" "
        "I "
        "WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO AND I.NUMERO_CAIXA = '00100000011' "
        "AND I.ID_RECEPCAO_PRODUTO = 1 AND D.NOME_TERMINAL = 'RETORNO01'");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->Column(0).AsInteger(), 1);
  }
  QDir(QFileInfo(QString::fromStdString(banco)).absolutePath()).removeRecursively();
}

namespace {

// Automatic palletizing puts a returned box on the configured pallet through the pallet package,
// after the same checks as the detail window's; a refused box stays received, without a pallet.
TEST_F(Retorno, AutomaticPalletizingChecksTheConfiguredPallet) {
  struct Caso {
    const char* nome;
    const char* pallet;    // the pallet row, or nullptr for none
    std::string mensagem;  // empty: the box goes on pallet 600
  };
  const std::string nao = "\rPalletização não efetuada !";
  const Caso casos[] = {
      {"open pallet of the product", "(600, 10, 'R', 'I', 'N', NULL, NULL, 6)", ""},
      {"no such pallet", nullptr, "Pallet 600 não localizado ou já endereçado!" + nao},
      {"addressed", "(600, 10, 'R', 'I', 'N', 900, NULL, NULL)",
       "Pallet 600 não localizado ou já endereçado!" + nao},
      {"closed", "(600, 10, 'R', 'C', 'N', NULL, NULL, NULL)", "O Pallet 600 está encerrado!" + nao},
      {"another product", "(600, 11, 'R', 'I', 'N', NULL, NULL, NULL)",
       "Não é possível inserir este produto no pallet 600!\rPallet permite somente o Produto 1011!" + nao},
      {"another sales order", "(600, 10, 'R', 'I', 'N', NULL, 40, NULL)",
       "A etiqueta recepcionada 00100000011 não pertence ao contrato (Ordem Venda) nº 40 do Pallet 600!" +
           nao},
  };
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
      "VALUES (11, '1011', 'Costela')");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET PALLETIZA_AUTOMATICO_RECEPCAO = 1, ID_PALLET_RECEPCAO_PRODUTO = 600");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char* sql :
         {"DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1",
          "DELETE FROM VESKA_PCP.PALLET",
          "UPDATE VESKA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1, ID_PALLET = NULL, CODIGO_CAMARA = NULL, "
          "ID_ITEM_RECEPCAO_PRODUTO = NULL WHERE ID_LOTE_ENTRADA = 1001"})
      (*erp)->Execute(sql);
    if (c.pallet)
      (*erp)->Execute(
          std::string("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, "
                      "TIPO, ID_ENDERECO_ALMOXARIFADO, ID_ORDEM_VENDA, ID_CAMARA) VALUES ") +
          c.pallet);
    auto w = ListaRetorno(1);
    Mensagens m;
    Abre(*w, [&](W& d) { EXPECT_TRUE(d.TrataCodigoBarras(Barras(kCaixa))); });
    EXPECT_EQ(Itens(), 1) << "the box stays received";
    const db::Variant item =
        Scalar("SELECT ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
    const db::Variant caixa =
        Scalar("SELECT ID_PALLET FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1001");
    if (c.mensagem.empty()) {
      EXPECT_TRUE(m.lidas.empty());
      EXPECT_EQ(item.AsInteger(), 600);
      EXPECT_EQ(caixa.AsInteger(), 600);
      EXPECT_EQ(
          Scalar("SELECT CODIGO_CAMARA FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1001").AsInteger(),
          6)
          << "the package puts the box in the pallet's chamber";
    } else {
      ASSERT_EQ(m.lidas.size(), 1u);
      EXPECT_EQ(m.lidas[0].texto, c.mensagem);
      EXPECT_EQ(m.lidas[0].fonte, 22);
      EXPECT_TRUE(item.IsNull());
      EXPECT_TRUE(caixa.IsNull());
    }
  }
}

TEST_F(Retorno, AStandardWeightRecordTakesItsLabelsThroughTheQuantityDialog) {
  auto w = ListaRetorno(1);
  Abre(
      *w,
      [&](W& d) {
        d.ckbImprimeEtiqueta->setChecked(true);
        d.ckbImprimeEtiquetaClick();
        d.edtIdioma->setText(QStringLiteral("1"));
        // The box is checked as the scale mode does (the radio offers no standard-weight item).
        d.edtNumeroCaixa->setText(QString::fromUtf8(kCaixa));
        ASSERT_TRUE(d.validaCaixa(1, kCaixa));
        ASSERT_EQ(d.edtProduto->text().toStdString(), "1010");
        d.edtPesoBruto->setText(QStringLiteral("20,250"));
        d.vPesoGravar = 20.25;
        Mensagens m;
        forms::ScopedModalHook<TF_Recepcao_Produto_Quantidade_Etiqueta> dialogo(
            [&](TF_Recepcao_Produto_Quantidade_Etiqueta& q) {
              EXPECT_EQ(F_Recepcao_Produto_Quantidade_Etiqueta, &q);
              q.nedQtdEtq->setText(QStringLiteral("2"));
              q.SpeedButton2Click();
              // The box comes back once: the second label's weighing is refused and ends the loop.
              EXPECT_EQ(q.Gauge1->value(), 2);
              EXPECT_EQ(q.BarEtiquetas->text().toStdString(),
                        TF_Recepcao_Produto_Quantidade_Etiqueta::kFalha);
              q.Close();
            });
        d.btnPesagemClick();
        EXPECT_TRUE(m.lidas.empty());
        EXPECT_EQ(dialogo.Count(), 1);
        EXPECT_EQ(F_Recepcao_Produto_Quantidade_Etiqueta, nullptr);
        EXPECT_EQ(Itens(), 1);
        EXPECT_EQ(etiquetas.size(), 1u);
      },
      "P");
}

// -- From the list ---------------------------------------------------------------------------------

TEST_F(Retorno, TheReversalButtonOpensTheReversalDialogOverThisReception) {
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    d.TrataCodigoBarras(Barras(kCaixa));
    ASSERT_EQ(d.Q_ItemRecepcaoProduto.RecordCount(), 1);
    forms::ScopedModalHook<TF_Recepcao_Produto_Estornar> estorno([&](TF_Recepcao_Produto_Estornar& e) {
      EXPECT_EQ(e.parentWidget(), &d);
      // Another session removes the item meanwhile: the window reads its items again afterwards.
      (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
      e.Close();
    });
    d.btnEstornar->click();
    EXPECT_EQ(estorno.Count(), 1);
    EXPECT_TRUE(d.Q_ItemRecepcaoProduto.IsEmpty());
  });
}

// Saving the window writes back only what it edits: every other column keeps its stored value.
TEST_F(Retorno, SavingKeepsEveryColumnTheWindowDidNotEdit) {
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SERIE = '1', NUMERO_ROMANEIO = 555, ANO_ORDEM_COMPRA = 2026, "
      "NUMERO_ORDEM_COMPRA = 17, SEQUENCIAL_PEDIDO_EXPORTACAO = 61, SEQUENCIAL_PEDIDO_VENDA = 63, "
      "ID_ORDEM_VENDA = 40, "
      "CODIGO_MOTIVO_DEVOLUCAO_VENDA = 3, SEQUENCIAL_TRANSPORTADORA = 1, PLACA_VEICULO = 'ABC1D23', "
      "ID_PESAGEM = 1, "
      "ID_PECUARISTA = 9, ID_DESTINO_ABATE = 5, CERTIFICADO_SANITARIO = 'CS-9', "
      "ID_CATEGORIA_RECEPCAO_PRODUTO = 4, "
      "OBSERVACAO = 'Primeira linha' || CHR(13) || CHR(10) || 'segunda', HORA_INICIO = SYSDATE - 1, "
      "USUARIO_INICIO = 'SUPERVISOR', DATA_DESFAZ_ENCERRAMENTO = SYSDATE - 0.5, "
      "USUARIO_DESFAZ_ENCERRAMENTO = 'SUPERVISOR' WHERE ID_RECEPCAO_PRODUTO = 1");
  const auto antes = ColunasDaRecepcao(1);
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    d.B_GravaClick();
    EXPECT_EQ(d.MainTable->State(), db::TDataSetState::dsBrowse) << "saved";
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
  const auto depois = ColunasDaRecepcao(1);
  for (const auto& [coluna, valor] : antes) EXPECT_EQ(depois.at(coluna), valor) << coluna;
}

// The window fits a 1366 x 768 station screen, its weighing edits are wide enough for their
// longest values, and ticking "Paletizar" moves no control. Renders of both states are left in
// the build folder.
TEST_F(Retorno, TheWindowFitsTheStationScreenAndThePalletPanelMovesNothing) {
  (*erp)->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'COM1'");
  auto w = ListaRetorno(1);
  Abre(*w, [&](W& d) {
    EsperaCaberNaTela(d, {{d.edtPesoBruto, "9.999,999"},
                          {d.edtTara, "999,999"},
                          {d.edtNumeroCaixa, "00000000000"},
                          {d.edtProduto, "9999999999999"}});
    const QString base = QString(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe_retorno_estoque";
    EXPECT_TRUE(d.grab().save(base + ".png"));
    std::vector<QWidget*> controles = {d.edtProduto,  d.edtPesoBruto,    d.edtPecas,
                                       d.edtTara,     d.GroupBoxPesagem, d.GroupBoxProdutos,
                                       d.cbPaletizar, d.pnlDadosRecepcao};
    std::vector<QRect> antes;
    for (QWidget* c : controles) antes.push_back(NaJanela(&d, c));
    ASSERT_FALSE(d.pnlPaletizar->isVisibleTo(&d));
    d.cbPaletizar->click();
    Assenta();
    ASSERT_TRUE(d.pnlPaletizar->isVisibleTo(&d));
    for (size_t i = 0; i < controles.size(); ++i)
      EXPECT_EQ(NaJanela(&d, controles[i]), antes[i]) << controles[i]->objectName().toStdString();
    EXPECT_TRUE(d.grab().save(base + "_paletizar.png"));
  });
}

TEST_F(Retorno, TheListOpensTheWindowForANewReceptionBehindTheLoginAndReadOnlyWhenClosed) {
  Recepcao(3, "N", 1);
  auto w = ListaRetorno(1);
  // New: the window itself, with its areas enabled.
  {
    forms::ScopedModalHook<W> hook([&](W& d) {
      EXPECT_TRUE(d.pnlDadosRecepcao->isEnabled());
      EXPECT_TRUE(d.btnEstornar->isEnabled());
      EXPECT_EQ(w->MainTable.FieldByName("Forma Entrada").AsString(), "L");
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    w->B_NovoClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  // Change: the password of the user shown.
  {
    forms::ScopedModalHook<TF_Login> login([&](TF_Login& l) {
      l.FormShow();
      l.FormActivate();
      l.Edit2->setText(QString::fromStdString(erp::TestDatabase::UserPassword()));
      l.B_OkClick();
    });
    forms::ScopedModalHook<W> hook([&](W& d) {
      EXPECT_TRUE(d.GroupBoxPesagem->isEnabled());
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    w->B_AlteraClick();
    EXPECT_EQ(login.Count(), 1);
    EXPECT_EQ(hook.Count(), 1);
  }
  // Closed: read-only, no login.
  {
    dialogs.ExpectText("Recepção Encerrada !!!\r\nSerá possível somente visualizar os dados.", forms::mrOk);
    forms::ScopedModalHook<W> hook([&](W& d) {
      EXPECT_FALSE(d.pnlDadosRecepcao->isEnabled());
      EXPECT_FALSE(d.btnEstornar->isEnabled());
      EXPECT_TRUE(d.b_Detalhe->isEnabled());
      d.SetModalResult(forms::mrCancel);
    });
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{3})));
    w->B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// -- The demo plant ---------------------------------------------------------------------------------

TEST(RetornoDemo, TheDemoInvoiceComesBackByReadingAndByWeighingFromTheList) {
  forms::ModalHooks::SetUnhooked(
      [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  QTemporaryDir dir;
  const std::string path = dir.filePath("demo.db").toStdString();
  const std::string senha = "demo-senha7";
  erp::DemoDatabase::Create(path, {"demo-role", senha});
  auto demo = erp::OpenSession(path, "OPERADOR");
  erp::InstallSessionFactory();
  forms::SetWorkingFolder(dir.path().toStdString() + "/");
  setenv("ClientName", "RECEPCAO02", 1);
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(demo.get());
  DataModule_Library->Database1.Params.SetText("SERVER NAME=" + path + "\nUSER NAME=OPERADOR");
  demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  auto valor = [&](const std::string& sql) {
    auto st = demo->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  };
  const db::Variant id =
      valor("SELECT MAX(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'N'");
  ASSERT_FALSE(id.IsNull());
  auto itens = [&] {
    return valor("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                 id.AsString())
        .AsInteger();
  };
  {
    auto lista = std::make_unique<TF_Recepcao_Produto>();
    lista->FormShow();
    lista->SetTipoRecepcaoItemIndex(1);
    lista->AtualizaGrid();
    ASSERT_TRUE(lista->MainTable.Locate("ID_RECEPCAO_PRODUTO", id));
    forms::ScopedModalHook<TF_Login> login([&](TF_Login& l) {
      l.FormShow();
      l.FormActivate();
      l.Edit2->setText(QString::fromStdString(senha));
      l.B_OkClick();
    });
    forms::ScopedModalHook<TF_Mensagem_Expedicao> mensagem([&](TF_Mensagem_Expedicao& m) {
      ADD_FAILURE() << m.lblMensagem->text().toStdString();
      m.Close();
    });
    forms::ScopedModalHook<W> janela([&](W& d) {
      d.IniciaLoteEtiqueta = [](const TEtiqueta&) {};
      EXPECT_EQ(d.edtNumeroDocumento->text().toStdString(), "245190");
      // Reading: the first box of the invoice, in the 40-character own label.
      const std::string ean =
          valor(
              "SELECT CODIGO_EAN FROM VESKA_VEN.PRODUTO_EAN E, VESKA_PCP.LOTE_ENTRADA L "
              "WHERE E.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND L.ID_LOTE_ENTRADA = 950001 "
              "AND E.CODIGO_EMPRESA = 1")
              .AsString();
      ASSERT_EQ(ean.size(), 13u);
      EXPECT_TRUE(d.TrataCodigoBarras("00124519001" + ean + "0018750" + "3" +
                                      forms::FormatDateTime("yymmdd", forms::Date()) + "01"));
      EXPECT_EQ(itens(), 1);
      // Weighing: the second box typed and weighed.
      d.rgFormaEntradaItens[1]->setChecked(true);
      d.rgFormaEntradaPropertiesChange();
      d.edtNumeroCaixa->setText(QStringLiteral("00124519002"));
      d.edtNumeroCaixaExit();
      EXPECT_FALSE(d.edtProduto->text().isEmpty());
      d.vPesoGravar = 19.35;
      d.edtPesoBruto->setText(QStringLiteral("20"));
      d.vNovaPesagem = true;
      // The demo station weighs on a network scale: this window's serial scale port is not set.
      forms::ScriptedDialogPresenter::Expectation aviso;
      aviso.kind = forms::DialogKind::MessageBox;
      aviso.caption = ".:: Advertência ::.";
      aviso.text = "Não foi possível abrir a porta de comunicação: ";
      dialogs.Expect(aviso);
      EXPECT_TRUE(d.ExecutaPesagemProduto());
      EXPECT_EQ(itens(), 2);
      d.resize(1200, 820);
      EXPECT_TRUE(
          d.grab().save(QString(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe_retorno_estoque_demo.png"));
      d.Cancela();
      if (d.MainTable->State() != db::TDataSetState::dsBrowse) d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista->B_AlteraClick();
    EXPECT_EQ(login.Count(), 1);
    EXPECT_EQ(janela.Count(), 1);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    lista->Close();
  }
  EXPECT_NEAR(valor("SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE NUMERO_CAIXA = '00124519002' AND "
                    "ID_RECEPCAO_PRODUTO = " +
                    id.AsString())
                  .AsFloat(),
              19.35, 1e-9);
  kb::LibraryExit();
  db::TDatabase::SetSessionFactory(nullptr);
  forms::SetWorkingFolder("");
  unsetenv("ClientName");
  forms::ModalHooks::SetUnhooked(nullptr);
}

// -- A real scale's noise ----------------------------------------------------------------------------

// The scale as a program of its own on a pseudo-terminal it makes, read through the window's real
// modal loop: box 11 weighed (20.5 gross, 20.000 net) stays on the scale. Box 15, read while it
// stays, is not weighed by a frame cut short or a zero among its frames; box 17, of another
// product, is not weighed by the change of product; a scale that stops leaves nothing to
// confirm. Box 11 taken off, box 15 is weighed with its own weight.
TEST_F(Retorno, ABoxReadWhileTheLastOneStaysOnTheScaleIsWeighedOnlyAfterItLeft) {
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
      "PESO_BRUTO, TARA_PRODUCAO, QUANTIDADE_CAIXA_PALLET, CODIGO_LINHA, SEQUENCIAL_EMBALAGEM) "
      "VALUES (20, '2020', 'Fraldinha', 20, 1, 0.5, 3, 1, 1)",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
      "VALUES (75, 70, 20)",
      "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
      "SEQUENCIAL_NOTA_SAIDA) VALUES (74, 75, 80)",
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_PEDIDO_LOTE, "
      "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, CANCELADO, EXPEDIDO, TARA_TOTAL) "
      "VALUES (1008, '00100000017', 74, 20, 12.75, 2, TRUNC(SYSDATE) - 3, 0, 1, 0.8)",
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  auto programa = BalancaDeDuasCaixas();
  BalancaProcesso& balanca = *programa;
  auto w = ListaRetorno(1);
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    EXPECT_EQ(d.edtProduto->text().toStdString(), "1010");
    EsperaQuadros(d, 4);
    balanca.Escreve("take");  // box 11 is put on the scale
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    // Box 15 read while box 11 stays; a frame cut short and a zero among box 11's frames.
    DigitaCaixa(d, kDoCupom);
    const std::string resto = ",20.5h,0,0,0,0,0,0,0,0,15.5u,15.5h,0";
    balanca.Escreve("load #022030300d0a,0" + resto);  // "\x02 00\r\n" and one zero
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
    EXPECT_FALSE(d.btnPesagem->isEnabled());
    // Box 17, of another product: no glitch at all.
    DigitaCaixa(d, "00100000017");
    EXPECT_EQ(d.edtProduto->text().toStdString(), "2020");
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
    EXPECT_FALSE(d.btnPesagem->isEnabled());
    // The scale stops: its last weight is no weight to confirm.
    std::string silencio = "load _";
    for (int i = 0; i < 200; ++i) silencio += ",_";
    balanca.Escreve(silencio + resto);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return !d.VigiaBalanca.Viva(); }));
    EXPECT_FALSE(d.btnPesagem->isEnabled());
    EXPECT_FALSE(d.LedProdutoLigado());
    EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Desativada.");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.VigiaBalanca.Viva(); }));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
    // Box 11 taken off, box 15 put on.
    DigitaCaixa(d, kDoCupom);
    balanca.Escreve("take");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 2; }));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 2);
  });
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(CaixasEPesos(),
            (std::vector<std::string>{std::string(kCaixa) + " 20,000", std::string(kDoCupom) + " 15,000"}));
}

// With automatic palletizing the weighing starts again after each box on its scale port opened
// anew. Box 11: the port opens again, nothing is said, and the next box is weighed on it. Then
// the station's COM4 names a device that is not there (the adapter gone): the restart after box 15
// cannot open the port and says so with where to look, before the weighing's own restart says it
// again; the box is recorded once, on the pallet, and the scale is off.
TEST_F(Retorno, TheRestartOfTheWeighingOnAPortThatNoLongerOpensSaysWhereToLook) {
  static const char* const script[] = {
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1",
      "UPDATE VESKA_VEN.PARAMETROS SET PALLETIZA_AUTOMATICO_RECEPCAO = 1, ID_PALLET_RECEPCAO_PRODUTO = 600",
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, TIPO, "
      "ID_ENDERECO_ALMOXARIFADO, ID_ORDEM_VENDA, ID_CAMARA) VALUES (600, 10, 'R', 'I', 'N', NULL, NULL, 6)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  auto programa = BalancaDeDuasCaixas();
  BalancaProcesso& balanca = *programa;
  const std::string ini = folder.path().toStdString() + "/devices.ini";
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto w = ListaRetorno(1);
  std::vector<std::string> avisos;
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    EsperaQuadros(d, 4);
    balanca.Escreve("take");  // box 11 is put on the scale
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    // The restart opened the port again (an unanswered message would fail the test): the scale
    // still sends.
    EsperaQuadros(d, 4);
    EXPECT_TRUE(d.ComPortBalanca.Connected());
    EXPECT_EQ(Itens(), 1);
    // COM4 now names a device that is not there; the open port still reads the scale.
    std::ofstream(ini) << "[SerialPorts]\nCOM4=" << folder.path().toStdString() << "/sem-adaptador\n";
    DigitaCaixa(d, kDoCupom);
    EsperaQuadros(d, 4);
    {
      const auto le = [&](QMessageBox& m) {
        avisos.push_back(m.windowTitle().toStdString() + ": " + m.text().toStdString());
        kbtest::Click(kbtest::ButtonWithText(m, "OK"));
      };
      kbtest::NextModal<QMessageBox> reinicio(le);
      kbtest::NextModal<QMessageBox> pesagem(le);
      balanca.Escreve("take");  // box 11 taken off, box 15 put on
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return pesagem.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    EXPECT_EQ(Itens(), 2);
    EXPECT_FALSE(d.ComPortBalanca.Connected());
    EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Desativada.");
  });
  forms::SetDialogPresenter(anterior);
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(avisos, (std::vector<std::string>{
                        ".:: Advertência ::.: Não foi possível abrir a porta de comunicação: COM4\n"
                        "Verifique as configurações dos parâmetros da Balança!",
                        ".:: Advertência ::.: Não foi possível abrir a porta de comunicação: COM4",
                    }));
  EXPECT_EQ(CaixasEPesos(),
            (std::vector<std::string>{std::string(kCaixa) + " 20,000", std::string(kDoCupom) + " 15,000"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_PALLET = 600"), 2);
}

// Box 11's weighing is refused once its load was taken (its product has no EAN for the company),
// and the operator reads the message as long as he likes: meanwhile he takes box 11 off and puts
// box 15 on, and the EAN is registered. The frames that came meanwhile weighed nothing but showed
// the scale settle empty: box 15, typed once the message is closed, is weighed without being
// lifted, once.
TEST_F(Retorno, ABoxPutOnWhileTheRefusalOfTheBoxBeforeIsUpIsWeighedOnceItCloses) {
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1");
  (*erp)->Execute("DELETE FROM VESKA_VEN.PRODUTO_EAN WHERE SEQUENCIAL_PRODUTO = 10");
  auto programa = BalancaDeDuasCaixas();
  BalancaProcesso& balanca = *programa;
  auto w = ListaRetorno(1);
  std::string texto;
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    EsperaQuadros(d, 4);
    {
      kbtest::NextModal<TF_Mensagem_Expedicao> recusa([&](TF_Mensagem_Expedicao& m) {
        texto = m.lblMensagem->text().toStdString();
        const int64_t antes = d.EstadoBalanca.quadrosNaPesagem;
        balanca.Escreve("take");  // box 11 off, box 15 on
        // The scale empty, then box 15 settled on it, all while the message is up.
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.EstadoBalanca.quadrosNaPesagem >= antes + 14; }));
        EXPECT_EQ(Itens(), 0);
        (*erp)->Execute(
            "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, "
            "CODIGO_EMPRESA) "
            "VALUES (10, '7890000000104', '7890000000104', 1)");
        kbtest::Key(m, Qt::Key_Return);
      });
      balanca.Escreve("take");  // box 11 is put on the scale
      ASSERT_TRUE(
          kbtest::WaitUntil([&] { return recusa.Acted() && QApplication::activeModalWidget() == &d; }));
    }
    ASSERT_TRUE(kbtest::Activate(d));  // the message closed, the window manager activates the window again
    DigitaCaixa(d, kDoCupom);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
  });
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(QString::fromStdString(texto).replace('\n', '\r').toStdString(),
            "Código EAN do produto 1010 não cadastrado para a empresa 1!\rAcesse o cadastro de Produtos e "
            "cadastre para continuar!");
  EXPECT_EQ(CaixasEPesos(), (std::vector<std::string>{std::string(kDoCupom) + " 15,000"}));
}

// -- One box, one row --------------------------------------------------------------------------------

// The scale program on the station's COM4 with the simulator's weights `pesos`.
std::unique_ptr<BalancaProcesso> BalancaComPesos(const QString& pastaTeste, const QString& pesos) {
  const QString pasta = pastaTeste + "/balanca";
  QDir().mkpath(pasta);
  auto balanca = std::make_unique<BalancaProcesso>(
      QStringList{"--pty", pasta, "--interval", "15", "--width", "6", "--weights", pesos});
  std::ofstream(pastaTeste.toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << balanca->Serial() << "\n";
  return balanca;
}

// The notice that tells the operator to take the load off the scale, as the screen shows it.
bool RetireCaixaNaTela(QWidget& janela) {
  auto* aviso = janela.findChild<QLabel*>("lblRetireCaixa");
  return aviso && aviso->isVisible() && aviso->text() == QString::fromUtf8("Retire a caixa da balança");
}

// The window opens with a box already settled on its scale (the station started again after
// recording it, or another window weighed it): box 11 typed is not weighed by it, and the screen
// says to take it off; lifted and put back, it is recorded once.
TEST_F(Retorno, ABoxAlreadyOnTheScaleWhenTheWindowOpensIsWeighedOnlyOnceLifted) {
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1");
  auto balanca = BalancaComPesos(folder.path(), "20.5h,0,0,0,0,0,0,0,0,20.5u,20.5h,0");
  auto w = ListaRetorno(1);
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 0);
    EXPECT_TRUE(RetireCaixaNaTela(d));
    balanca->Escreve("take");  // lifted and put back
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    EXPECT_FALSE(RetireCaixaNaTela(d));
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
  });
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(CaixasEPesos(), std::vector<std::string>{std::string(kCaixa) + " 20,000"});
}

// A single bit error turns the first settled frame of box 11 (20.5 gross, 20.000 net) into 21.5
// before its own frames: by the automatic confirm and by a mouse click on its Confirma button
// the box is recorded with its own weight.
TEST_F(Retorno, AOneDigitErrorInTheFirstSettledFrameOfABoxIsNotItsWeight) {
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1");
  for (const bool automatica : {true, false}) {
    SCOPED_TRACE(automatica ? "automatic" : "Confirma");
    (*erp)->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
    auto balanca = BalancaComPesos(folder.path(), "0h,0,0,0,0,0,0,0,0,5u,20.5u,21.5,20.5h,0");
    auto w = ListaRetorno(1);
    kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
    NoDetalheReal<W>(*w, [&](W& d) {
      if (automatica) {
        ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
      }
      DigitaCaixa(d, kCaixa);
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.vNovaPesagem; }));  // the empty scale
      balanca->Escreve("take");
      if (!automatica) {
        ASSERT_TRUE(kbtest::WaitUntil([&] { return d.btnPesagem->isEnabled(); }));
        QTest::mouseClick(d.btnPesagem, Qt::LeftButton);
      }
      ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    });
    EXPECT_TRUE(login.Acted());
    EXPECT_EQ(CaixasEPesos(), std::vector<std::string>{std::string(kCaixa) + " 20,000"});
  }
}

// Box 11 recorded stays on the scale; box 15 typed, the operator opens the reversal dialog (its
// button clicked) and, behind it, box 11 is taken off and box 15 put on. Nothing is weighed behind
// the dialog; once it is closed box 15 is not weighed by the load put on behind it (the screen
// says to take it off) until it is lifted and put back with the window in front.
TEST_F(Retorno, ABoxPutOnBehindTheReversalDialogIsWeighedOnlyOnceLiftedWithTheWindowInFront) {
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B' WHERE ID_RECEPCAO_PRODUTO = 1");
  auto balanca = BalancaDeDuasCaixas();
  auto w = ListaRetorno(1);
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) {
    ASSERT_NO_FATAL_FAILURE(PesagemAutomatica(d));
    DigitaCaixa(d, kCaixa);
    EsperaQuadros(d, 4);
    balanca->Escreve("take");  // box 11 is put on
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 1; }));
    DigitaCaixa(d, kDoCupom);
    {
      kbtest::NextModal<TF_Recepcao_Produto_Estornar> dialogo([&](TF_Recepcao_Produto_Estornar& e) {
        balanca->Escreve("take");  // box 11 off, box 15 on
        EsperaQuadros(d, 16);
        EXPECT_EQ(Itens(), 1);
        kbtest::Click(e, "B_Sair");
      });
      kbtest::Click(d, "btnEstornar");
      EXPECT_TRUE(dialogo.Acted());
    }
    ASSERT_TRUE(kbtest::Activate(d));
    QTest::mouseClick(d.edtPesoBruto, Qt::LeftButton);
    EsperaQuadros(d, 12);
    EXPECT_EQ(Itens(), 1);
    EXPECT_TRUE(RetireCaixaNaTela(d));
    balanca->Escreve("load 0,0,0,0,0,0,0,0,15.5u,15.5h,0");  // lifted and put back
    ASSERT_TRUE(kbtest::WaitUntil([&] { return Itens() == 2; }));
  });
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(CaixasEPesos(),
            (std::vector<std::string>{std::string(kCaixa) + " 20,000", std::string(kDoCupom) + " 15,000"}));
}

// The list's row of the reception the window worked on stays current once the window is left by
// its exit without a change, so that the list's buttons act on it.
TEST_F(Retorno, TheListKeepsTheReceptionTheWindowWorkedOnCurrent) {
  auto w = ListaRetorno(1);
  const auto atual = [&] { return w->MainTable.FieldByName("ID_RECEPCAO_PRODUTO").AsInteger(); };
  w->MainTable.First();
  const int64_t outra = atual() == 1 ? 2 : 1;
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(outra)));
  kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
  NoDetalheReal<W>(*w, [&](W& d) { kbtest::Click(d, "B_Sair"); });
  EXPECT_TRUE(login.Acted());
  EXPECT_EQ(atual(), outra);
}

}  // namespace
