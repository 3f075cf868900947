// The detail window's barcode reading: the dispatcher over every input source, the own box label
// read per reception type, the held transfer box, and reads that arrive through a serial reader
// while a message of the previous read is up.
#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <map>

#include "DeviceTestSupport.h"
#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "base/U_MensagemPadrao.h"
#include "forms/core/Folders.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"
#include "reception/U_EtiquetaCaixa.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"

namespace {

using Caixa = TF_Recepcao_Produto_Detalhe::TCaixaLida;

// An own box code of 37 characters: box, EAN, weight, decimals, date (yymmdd), pieces.
std::string Codigo37(const std::string& caixa, const std::string& peso = "0012500",
                     const std::string& data = "251214", const std::string& pecas = "02",
                     const std::string& ean = "7891234500101", const std::string& decimais = "3") {
  // Slice positions, counted from 1: box 1-8, EAN 9-21, weight 22-28, decimals 29, date 30-35,
  // pieces 36-37, which adds up to 8+13+7+1+6+2 = 37. Argument lengths are not checked here; a
  // longer or shorter argument would shift the slices after it and change the total length, and
  // the length is what picks the layout.
  return caixa + ean + peso + decimais + data + pecas;
}

// Layouts: 37 and 40 characters (own labels), 27 (a 12-digit EAN, no decimals), 20 and 8 (a box
// number alone).
const char* const kLayouts[] = {
    "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, 37)",
    "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, 40)",
    "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (3, 27)",
    "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (4, 20)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (11, 1, 'NUMERO_CAIXA', 1, 8)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (12, 1, 'EAN13', 9, 13)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (13, 1, 'PESO_LIQUIDO', 22, 7)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (14, 1, 'NUMERO_DECIMAIS', 29, 1)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (15, 1, 'DATA_PRODUCAO', 30, 6)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (16, 1, 'QUANTIDADE', 36, 2)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (21, 2, 'NUMERO_CAIXA', 1, 8)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (22, 2, 'CODIGO_FABRICA', 9, 3)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (23, 2, 'EAN13', 12, 13)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (24, 2, 'PESO_LIQUIDO', 25, 7)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (25, 2, 'NUMERO_DECIMAIS', 32, 1)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (31, 3, 'NUMERO_CAIXA', 1, 8)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (32, 3, 'EAN13', 9, 12)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (33, 3, 'PESO_LIQUIDO', 21, 7)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (41, 4, 'NUMERO_CAIXA', 1, 8)",
    "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (5, 8)",
    "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (51, 5, 'NUMERO_CAIXA', 1, 8)",
};

// Runs the event loop for at least ms milliseconds. Each processEvents call may return early when
// the queue is empty, so the loop keeps polling until the time is up; timers and port events that
// come late within the span are still handled.
void Processa(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Fixture shared by all the tests here. SetUp fills the tables, RecepcaoLeitura makes a reception,
// and Abre opens it in the real detail window, runs the test's function there and closes the
// window again. Messages and accepted boxes are collected in the fields below, so a test checks
// what the operator would be told and what would be inserted.
class Leitura : public ReceptionFixture {
 public:
  void SetUp() override {
    // The base fixture goes first, because the statements below already run on its connection.
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    // Each box stands for one state: 1 is free, 2 cancelled, 3 already in reception item 900, 4
    // linked to an order, 5 has one linked and one free row, and 6 is of product 11, which has
    // movement 'M'. Box 1 weighs 20.5 as produced but 19.9 on shipping list 700, so a test can
    // tell which source was used. Box 7 on the list is already received, and box 8 is on the list
    // without a produced row. The 12-digit EAN of product 12 is stored with a leading blank on
    // purpose.
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, TIPO_CLASSIFICACAO, "
        "MOVIMENTACAO_PRODUCAO, CODIGO_ALMOXARIFADO) VALUES (10, '1010', 'Picanha', 'CCO', 'A', 7)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "MOVIMENTACAO_PRODUCAO) "
        "VALUES (11, '1011', 'Miúdos', 'M')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "MOVIMENTACAO_PRODUCAO, "
        "CODIGO_ALMOXARIFADO) VALUES (12, '1012', 'Costela', 'A', 8)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN) "
        "VALUES (10, '7891234500101', '7891234500101')",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN) "
        "VALUES (12, '789123450011', ' 789123450011')",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN) "
        "VALUES (11, '7891234500200', '7891234500200')",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (30, 3, 'Estoque', 1)",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (8, 1, "
        "'Secos')",
        // Produced boxes.
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "QUANTIDADE, "
        "DATA_PRODUCAO, TARA_EMBALAGEM, TARA_CAIXA, TARA_TOTAL, ID_LINHA_PRODUCAO) "
        "VALUES (1, '00000001', 10, 20.5, 3, TO_DATE('01/12/2026', 'DD/MM/YYYY'), 0.1, 0.9, 1, 4)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "CANCELADO) "
        "VALUES (2, '00000002', 10, 10, 1)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "ID_ITEM_RECEPCAO_PRODUTO) VALUES (3, '00000003', 10, 10, 900)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "ID_ITEM_PEDIDO_LOTE) VALUES (4, '00000004', 10, 10, 1)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
        "ID_ITEM_PEDIDO_LOTE) VALUES (5, '00000005', 10, 10, 2)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
        "VALUES (6, '00000005', 10, 10)",
        "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
        "VALUES (7, '00000006', 11, 10)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "VALUES (1, 1, 10)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (1, 1)",
        "INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (2, 1)",
        // Box 3 went into a transfer reception of the company.
        "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO) VALUES "
        "(90, 1, 'E')",
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA) VALUES (900, 90, 10, '00000003')",
        // Boxes the shipping list 700 sends to company 1.
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO) "
        "VALUES (1, 700, 1, '00000001', 10, 19.9, 2, TO_DATE('02/12/2026', 'DD/MM/YYYY'))",
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, ID_ITEM_RECEPCAO_PRODUTO) "
        "VALUES (2, 700, 1, '00000007', 10, 5, 901)",
        "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
        "SEQUENCIAL_ROMANEIO, "
        "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
        "VALUES (3, 700, 1, '00000008', 12, 7.25, 1)",
        "INSERT INTO VESKA_VEN.ARMAZEM_EXPORTACAO (ID_ARMAZEM_EXPORTACAO, ID_ENTIDADE, FORMA_INTEGRACAO) "
        "VALUES (1, 500, 'A')",
        // The storage document 4455 of the storage-return reception holds box 1.
        "INSERT INTO VESKA_VEN.IMPORTACAO_PRODUTO_ITEM (ID_IMPORTACAO_PRODUTO_ITEM, NUMERO_DOCUMENTO, SERIE, "
        "NUMERO_CAIXA) VALUES (1, 4455, '1', '00000001')",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    Layouts();
  }
  // The layouts as the fixture has them.
  void Layouts() {
    (*erp)->Execute("DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS");
    (*erp)->Execute("DELETE FROM VESKA_PCP.PARAMETRO_CODIGO_BARRAS");
    // Tests change or delete single layout items, so the whole set is deleted and inserted again
    // instead of being repaired row by row. Item ids start with the number of their layout: 22 is
    // the second item of layout 2.
    for (const char* sql : kLayouts) (*erp)->Execute(sql);
  }
  // The working folder is set through a free function and outlives the fixture object, so it is
  // put back to empty for the tests that follow.
  void TearDown() override {
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
  }

  // A reception of the type on shipping list 700, warehouse 7, destination 3.
  void RecepcaoLeitura(int id, const char* tipo, const char* documento = "R") {
    // The row has to exist before the UPDATE below can complete it. Document type "R" goes by
    // shipping list 700 and "N" by invoice 4455, which is also the document of the imported
    // storage box.
    Recepcao(id, tipo, 0);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET TIPO_DOCUMENTO = :d, NUMERO_ROMANEIO = 700, "
        "NUMERO_NOTA_ENTRADA = 4455, CODIGO_ALMOXARIFADO = 7, ID_DESTINO_RECEPCAO_PRODUTO = 30 "
        "WHERE ID_RECEPCAO_PRODUTO = :id",
        {{"d", documento}, {"id", id}});
  }

  // Opens the reception in the window and runs `fn` while it is up; the messages of the floor
  // window are collected in `mensagens`.
  void Abre(int id, const char* tipoLista, const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    // The list is set to the reception's type before the row is located, since the reception has
    // to be among the rows shown. tipoLista must be a code that TipoPorCodigo knows, because its
    // result is dereferenced at once.
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipoLista)->posicao);
    // A failed ASSERT returns from Abre alone: fn is then not run, while the test body goes on
    // after the call. The same holds for an ASSERT inside fn, after which the window is still
    // cancelled and closed below.
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    // Answers each message window so that it does not block the test. The text is stored before
    // durantMensagem runs, so a message raised from inside durantMensagem is listed after the one
    // that was already up.
    forms::ScopedModalHook<TF_MensagemPadrao> mensagem([&](TF_MensagemPadrao& m) {
      mensagens.push_back(m.lblMsg->text().toStdString());
      if (durantMensagem) durantMensagem();
      m.SetModalResult(forms::mrOk);
    });
    // The hook must be in place before the click below, because the window is modal and the click
    // does not return until it is closed.
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      // Replaces the insert: the box is recorded, retornoFuncaoLDE is set to true and no reception
      // item is written. A test that needs the box to count as received must therefore insert the
      // ITEM_RECEPCAO_PRODUTO row itself.
      d.GravaCaixaLida = [&](const Caixa& c) {
        gravadas.push_back(c);
        d.retornoFuncaoLDE = true;
      };
      // The test's function runs while the window is up. What it left in edit is then cancelled,
      // both in the window and in its table, before the modal result closes the window.
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    w->B_AlteraClick();
    // Without this check a window that never opened would let the test pass, as none of the
    // expectations in fn would have run.
    EXPECT_EQ(hook.Count(), 1);
  }

  // Texts of the message windows in the order they came up. Abre does not clear them, so tests
  // that compare the whole list empty it before each read.
  std::vector<std::string> mensagens;
  // One entry for each box handed to GravaCaixaLida, in order. A refused read leaves it unchanged.
  std::vector<Caixa> gravadas;
  // Runs while a message is still up, for every message, including one raised by this function
  // itself. A function that can cause a message needs its own guard against running again.
  std::function<void()> durantMensagem;
};

// -- What a code is, by its layout ---------------------------------------------------------------

TEST_F(Leitura, ComposedLayoutsAreValidatedSliceBySlice) {
  // One layout check: the code length, the factory code, an optional change to the layout tables
  // and the reason expected.
  struct Caso {
    int comprimento;
    const char* fabrica;
    const char* alteracao;  // SQL applied before the check, or nullptr
    const char* motivo;     // expected reason, "" when valid
  };
  // With factory code "001" the 40-character layout passes as 8 box digits followed by 3 factory
  // digits. Once item 22, the factory slice, is deleted, the same 8-digit box slice is refused and
  // 11 digits from position 1 are asked for. The other changes each break one slice of layout 1: a
  // moved EAN, a missing weight, a decimals slice two digits wide, and no slices at all.
  const Caso casos[] = {
      {37, "", nullptr, ""},
      {40, "001", nullptr, ""},
      {40, "", nullptr, ""},  // without a factory code the 8-digit box slice is not checked
      {40, "001",
       "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_ITEM_PARAMETRO_COD_BARRAS = 22",
       "O campo NUMERO_CAIXA dever ter posição inicial 1 com 11 dígitos."},
      {37, "",
       "UPDATE VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS SET POSICAO = 10 WHERE ID_ITEM_PARAMETRO_COD_BARRAS "
       "= 12",
       "O campo EAN13 dever ter posição inicial 9 com 13 dígitos."},
      {37, "", "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_ITEM_PARAMETRO_COD_BARRAS = 13",
       "É necessário parametrizar a coluna PESO_LIQUIDO."},
      {37, "",
       "UPDATE VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS SET QTD_DIGITOS = 2 WHERE "
       "ID_ITEM_PARAMETRO_COD_BARRAS = 14",
       "O campo NUMERO_DECIMAIS dever ter posição inicial 29 com 1 dígito."},
      {37, "", "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_PARAMETRO_CODIGO_BARRAS = 1",
       "É necessário parametrizar o Código de Barras de 37 posições no Parâmetros de Código de Barra!\n\r"
       "Código de Barras lido com 37 posições.\n\rVerifique se o produto possui Código de Barras com 13 "
       "posições."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo);
    // Restores the layouts first, otherwise the change of one case would still be there in the
    // next. The layout object is loaded after the change, since it reads the tables at that
    // moment.
    Layouts();
    if (c.alteracao) (*erp)->Execute(c.alteracao);
    recepcao::TLayoutCodigoBarras layout;
    layout.LocalizaParametros("", c.comprimento);
    EXPECT_EQ(recepcao::ValidaLayoutEtiquetaPropria(layout, c.comprimento, c.fabrica), c.motivo);
  }
}

// Reads single slices straight from a box code, without the window, and tells three field states
// apart: valid, absent from the layout, and present but unreadable.
TEST_F(Leitura, BoxCodesGiveTheirValuesAndRefuseSlicesThatAreNotNumbers) {
  recepcao::TLayoutCodigoBarras layout;
  layout.LocalizaParametros("", 37);
  {
    const recepcao::TEtiquetaCaixa e(layout, Codigo37("00001234"), "");
    EXPECT_EQ(e.NumeroCaixa(), "00001234");
    EXPECT_EQ(e.Ean(), "7891234500101");
    EXPECT_EQ(e.Decimais(), 3);
    // The digits are taken as a whole number and divided by the power of ten given by the
    // decimals: "0012500" with 3 decimals is 12500 / 1000 = 12.5. The quantity "02" is read with 0
    // decimals and stays 2.
    EXPECT_DOUBLE_EQ(e.Numero("PESO_LIQUIDO", 3).valor, 12.5);
    EXPECT_DOUBLE_EQ(e.Numero("QUANTIDADE", 0).valor, 2);
    const recepcao::TDataCampo d = e.DataProducao();
    ASSERT_EQ(d.estado, recepcao::EstadoCampo::Valido);
    EXPECT_EQ(forms::DateToStr(d.valor), "14/12/2025");  // year, month, day
    // Layout 1 has no tare slice. That gives Ausente and not Invalido, so a caller can tell a
    // value the label does not carry from one it carries badly.
    EXPECT_EQ(e.Numero("TARA_TOTAL", 3).estado, recepcao::EstadoCampo::Ausente);
  }
  // A letter, month 13 and an inner blank. All three keep six characters, so the code stays 37
  // long and the slices after the date do not move.
  for (const char* data : {"25A214", "251314", "25 214"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(
        recepcao::TEtiquetaCaixa(layout, Codigo37("00001234", "0012500", data), "").DataProducao().estado,
        recepcao::EstadoCampo::Invalido);
  }
  // "-1" would parse as a number, yet a sign is not accepted in a slice: the quantity must consist
  // of digits.
  for (const char* pecas : {"X2", "-1"})
    EXPECT_EQ(recepcao::TEtiquetaCaixa(layout, Codigo37("00001234", "0012500", "251214", pecas), "")
                  .Numero("QUANTIDADE", 0)
                  .estado,
              recepcao::EstadoCampo::Invalido);
  // A 40-character label with the factory code carries an 11-character box number.
  layout.LocalizaParametros("", 40);
  // The third argument is the factory code. When it is given, the box number runs over both slices
  // of the layout: "12345678" plus "001" gives "12345678001".
  const recepcao::TEtiquetaCaixa e40(layout,
                                     "12345678001"
                                     "7891234500101"
                                     "0012500"
                                     "3"
                                     "0000000",
                                     "001");
  EXPECT_EQ(e40.TamanhoNumeroCaixa(), 11);
  EXPECT_EQ(e40.NumeroCaixa(), "12345678001");
  // Without a factory code the box number is 8 characters long even in the 40-character layout.
  // The size follows from the layout and the factory code, so the text "x" is enough here.
  EXPECT_EQ(recepcao::TEtiquetaCaixa(layout, "x", "").TamanhoNumeroCaixa(), 8);
  // Without a decimals slice weights are in thousandths.
  layout.LocalizaParametros("", 27);
  // The code is 8 + 12 + 7 = 27 characters long. Decimais() falls back to 3 when the layout has no
  // such slice, even for an empty code, so "0007250" becomes 7250 / 1000 = 7.25.
  EXPECT_DOUBLE_EQ(recepcao::TEtiquetaCaixa(layout,
                                            "00000001"
                                            "789123450011"
                                            "0007250",
                                            "")
                       .Numero("PESO_LIQUIDO", recepcao::TEtiquetaCaixa(layout, "", "").Decimais())
                       .valor,
                   7.25);
}

// -- The dispatcher over its sources -------------------------------------------------------------

enum class Fonte { Edicao, Manual, Externa, Composta };

// One input and what must come of it: texto is what enters through fonte, recebido what the reader
// finds after blanks and a trailing "A" are dealt with. For a refused code both rota and recebido
// are empty, as no reader runs.
struct CasoDespacho {
  const char* nome;
  Fonte fonte;
  std::string texto;
  const char* rota;         // "pallet", "fornecedor" or "" (none)
  std::string recebido;     // the code the route reads
  const char* mensagem;     // floor message, or nullptr
  bool fornecedor = false;  // every code is a supplier label
};

// Sends codes through the edit, the input box and TrataCodigoBarras, with both readers replaced by
// recorders. What is tested is which reader is called and with what text, not the reading of a
// box.
TEST_F(Leitura, DispatcherNormalisesEverySourceAlikeAndRoutesByLayout) {
  const std::string c37 = Codigo37("00001234");
  const std::string c40 =
      "00001234"
      "001"
      "7891234500101"
      "0012500"
      "3"
      "251214"
      "02";
  // A blank inside the box number makes 38 characters, which become 37 again before the layout is
  // looked up. A trailing "A" is cut from read codes: 38 becomes 37, 41 becomes 40 and 21 becomes
  // 20. A composed code is taken as it stands, so 37 plus "A" stays 38 and finds no layout.
  const CasoDespacho casos[] = {
      {"edit 37", Fonte::Edicao, "  " + c37 + " ", "pallet", c37, nullptr},
      {"inner blanks, edit", Fonte::Edicao, "0000 1234" + c37.substr(8), "pallet", c37, nullptr},
      {"inner blanks, input box", Fonte::Manual, "0000 1234" + c37.substr(8), "pallet", c37, nullptr},
      {"inner blanks, outside caller", Fonte::Externa, " 0000 1234" + c37.substr(8), "pallet", c37, nullptr},
      // A read code loses a trailing "A"; at 38 and 41 characters what is left is an own label.
      {"21 ending in A", Fonte::Edicao, "0000123400000000000XA", "pallet", "0000123400000000000X", nullptr},
      {"38 ending in A, input box", Fonte::Manual, c37 + "A", "pallet", c37, nullptr},
      {"38 ending in A, edit", Fonte::Edicao, c37 + "A", "pallet", c37, nullptr},
      {"41 ending in A, outside caller", Fonte::Externa, c40 + "A", "pallet", c40, nullptr},
      {"38 ending otherwise", Fonte::Edicao, c37 + "B", "", "",
       "É Necessário Cadastrar o Parâmetro de Código de Barras de 38 posições!"},
      {"composed 37 with an A is not cut", Fonte::Composta, c37 + "A", "", "",
       "É Necessário Cadastrar o Parâmetro de Código de Barras de 38 posições!"},
      {"composed 37", Fonte::Composta, c37, "pallet", c37, nullptr},
      {"composed 40 without a factory code", Fonte::Composta, std::string(40, '1'), "pallet",
       std::string(40, '1'), nullptr},
      {"no layout", Fonte::Externa, "123", "", "",
       "É Necessário Cadastrar o Parâmetro de Código de Barras de 3 posições!"},
      {"supplier labels", Fonte::Edicao, "ABC 123", "fornecedor", "ABC123", nullptr, true},
  };
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    std::string rota, recebido;
    bool composto = false;
    // The values are copied while the reader runs, because the window empties DadosEntrada and
    // resets CodigoComposto once the dispatch is over, as checked after each case. The returned
    // true becomes the result of TrataCodigoBarras.
    d.LeitorPallet = [&] {
      rota = "pallet";
      recebido = d.DadosEntrada;
      composto = d.CodigoComposto;
      return true;
    };
    d.LeitorEtiquetaFornecedor = [&] {
      rota = "fornecedor";
      recebido = d.DadosEntrada;
      return true;
    };
    d.SetFormaEntradaIndice(0);
    for (const CasoDespacho& c : casos) {
      SCOPED_TRACE(c.nome);
      rota.clear();
      recebido.clear();
      mensagens.clear();
      (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = :f",
                      {{"f", c.fornecedor ? 1 : 0}});
      // The window takes its parameters from this open query, so an UPDATE in the database has no
      // effect on it until the query is closed and opened again.
      d.Lista().Q_Parametros.Close();
      d.Lista().Q_Parametros.Open();
      bool resultado = false;
      switch (c.fonte) {
        case Fonte::Edicao:
          d.edtCodBar->setText(QString::fromStdString(c.texto));
          // Calls the exit handler directly instead of moving the focus. The edit must end up
          // empty for refused codes as well, so that the next code is not appended to an old one.
          d.edtCodBarExit();
          EXPECT_TRUE(d.edtCodBar->text().isEmpty());
          break;
        case Fonte::Manual: {
          // The answer is queued before the key is sent, as the input box is modal and needs it
          // while the key handler is still running. VerifyAllShown then proves that Ctrl+Shift+R
          // did open the box.
          dialogs.ExpectInput("Código de Barras:", c.texto);
          int key = Qt::Key_R;
          d.FormKeyDown(key, Qt::ShiftModifier | Qt::ControlModifier);
          dialogs.VerifyAllShown();
          break;
        }
        case Fonte::Externa:
          resultado = d.TrataCodigoBarras(c.texto);
          break;
        case Fonte::Composta:
          resultado = d.TrataCodigoBarras(c.texto, true);
          break;
      }
      EXPECT_EQ(rota, c.rota);
      EXPECT_EQ(recebido, c.recebido);
      // The flag must be up during the reader's call for a composed code and down for the others.
      // It is reset by hand afterwards because a case without a route would otherwise show the
      // value of the case before it.
      EXPECT_EQ(composto, c.fonte == Fonte::Composta && rota == "pallet");
      composto = false;
      // The edit and the input box give the caller no result, so the returned value is checked
      // just for the two sources that call TrataCodigoBarras directly.
      if (c.fonte == Fonte::Externa || c.fonte == Fonte::Composta) {
        EXPECT_EQ(resultado, !std::string(c.rota).empty());
      }
      EXPECT_EQ(mensagens, c.mensagem ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{});
      if (!c.fornecedor) {
        EXPECT_TRUE(d.DadosEntrada.empty());
      }
      EXPECT_FALSE(d.CodigoComposto);
    }
    // A composed code whose layout lacks a slice is refused before any reader.
    (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_LEITURA_ETQ_FORNECEDOR = 0");
    d.Lista().Q_Parametros.Close();
    d.Lista().Q_Parametros.Open();
    (*erp)->Execute(
        "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_ITEM_PARAMETRO_COD_BARRAS = 12");
    mensagens.clear();
    rota.clear();
    // Without item 12, the EAN slice, the composed code is refused although a layout for 37
    // characters exists: its slices are validated before a reader is called.
    EXPECT_FALSE(d.TrataCodigoBarras(c37, true));
    EXPECT_EQ(rota, "");
    EXPECT_EQ(mensagens, std::vector<std::string>{"Parâmetro de Código de Barras de 37 posições inválido!\r"
                                                  "É necessário parametrizar a coluna EAN13."});
    // The same code read (not composed) is not validated.
    EXPECT_TRUE(d.TrataCodigoBarras(c37));
    // The plain read reaches the reader with the very layout refused above. A missing slice is
    // then left for the reader to deal with.
    EXPECT_EQ(rota, "pallet");
    // Read with its trailing "A" it is an own label whose layout is checked, from every source.
    for (Fonte fonte : {Fonte::Edicao, Fonte::Externa}) {
      mensagens.clear();
      rota.clear();
      if (fonte == Fonte::Edicao) {
        d.edtCodBar->setText(QString::fromStdString(c37 + "A"));
        d.edtCodBarExit();
      } else {
        EXPECT_FALSE(d.TrataCodigoBarras(c37 + "A"));
      }
      EXPECT_EQ(rota, "");
      EXPECT_EQ(mensagens, std::vector<std::string>{"Parâmetro de Código de Barras de 37 posições inválido!\r"
                                                    "É necessário parametrizar a coluna EAN13."});
      EXPECT_TRUE(d.DadosEntrada.empty());
    }
  });
}

// The reception's document is 4455 while its item 50 was received under 111, and this mismatch
// makes the pre-check refuse the read. The counts of the log table show which reads pass through
// the logging step.
TEST_F(Leitura, PreChecksAndTheLogRunForReadCodesOnly) {
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET ATIVA_CONTROLE_LOG_ETIQUETA = 1");
  RecepcaoLeitura(1, "E");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'L', NUMERO_NOTA_ENTRADA = 4455 "
      "WHERE ID_RECEPCAO_PRODUTO = 1");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIAL_PRODUTO, NUMERO_NOTA_ENTRADA) VALUES (50, 1, 10, 111)");
  const std::string c37 = Codigo37("00001234");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    // Puts 4455 into the field of the list's open table, which is where the window finds the
    // document number of the reception.
    d.Lista().MainTable.FieldByName("Número Nota Entrada").SetAsInteger(4455);
    int rotas = 0;
    d.LeitorPallet = [&] {
      ++rotas;
      return true;
    };
    // The number in the text, 111, is the one of the item already received, not the reception's
    // own 4455.
    const std::string recusa =
        "Atenção! Itens foram recepcionados com o número de documento 111 ! Somente será permitido "
        "recepcionar com "
        "este número de documento!";
    // Typed, read by the input box, by an outside caller: refused before the dispatch.
    dialogs.ExpectText(recusa, forms::mrOk);
    d.edtCodBar->setText(QString::fromStdString(c37));
    d.edtCodBarExit();
    dialogs.ExpectText(recusa, forms::mrOk);
    EXPECT_FALSE(d.TrataCodigoBarras(c37));
    dialogs.VerifyAllShown();
    EXPECT_EQ(rotas, 0);
    // Both refused reads are in the log, so a read is logged even when the pre-check turns it
    // down.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM VESKA.LOG_LEITURA_ETIQUETA WHERE CHAVE = '1' AND PROCESSO = 'RECEPCAO'"),
        2);
    // With the document set right the read goes on; a composed code is not logged.
    (*erp)->Execute("UPDATE VESKA_VEN.ITEM_RECEPCAO_PRODUTO SET NUMERO_NOTA_ENTRADA = 4455");
    EXPECT_TRUE(d.TrataCodigoBarras(c37));
    // Two reads reach the reader here, but the log grows from 2 to 3 rows: the plain read adds one
    // and the composed code none.
    EXPECT_TRUE(d.TrataCodigoBarras(c37, true));
    EXPECT_EQ(rotas, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA.LOG_LEITURA_ETIQUETA"), 3);
    // What is typed into the edit is upper case.
    d.edtCodBar->clear();
    // Real key events are needed here, since setText would bypass what the edit does to typed
    // characters.
    QTest::keyClicks(d.edtCodBar, "abc");
    EXPECT_EQ(d.edtCodBar->text(), "ABC");
    // Leaving the edit with blanks only does nothing.
    d.edtCodBar->setText("   ");
    d.edtCodBarExit();
    // Still 3 rows: blanks alone are dropped before the log and the pre-checks.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA.LOG_LEITURA_ETIQUETA"), 3);
  });
}

// -- Own box labels per reception type -----------------------------------------------------------

struct CasoCaixa {
  // Used in the trace and also compared by text in the test below, where the row "C new box by
  // EAN" gets an additional date check. Renaming that row would drop the check without a failure.
  const char* nome;
  const char* tipo;
  // Mode 0 is the reader, 1 the scale, 2 manual and 3 standard weight; the storage row uses 4.
  int modo;  // entry mode index
  std::string codigo;
  const char* mensagem;  // nullptr: accepted
  // Accepted: the box, weight, product, pieces and total tare handed to the insert.
  const char* caixa = nullptr;
  // Checked for accepted reads alone, so rows with a message leave them at zero. An accepted row
  // that omits one of them expects it to be 0.
  double peso = 0, produto = 0, pecas = 0, taraTotal = 0;
  const char* producao = nullptr;  // the production date handed to the insert, when checked
};

// Runs own-label codes through ProcessaLeituraCaixa for four reception types and checks either the
// exact message or the box handed to GravaCaixaLida. The label says 12.5 kg by default, so a
// weight such as 19.9 or 20.5 proves that the value came from a table.
TEST_F(Leitura, OwnBoxReadRefusesOrHandsTheBoxToTheInsertByReceptionType) {
  const char* const eanAusente =
      "Código EAN do produto não cadastrado ou parametrizado com quantidade de dígitos diferente no cadastro "
      "de "
      "\"Parâmetros de Código de Barras\"!";
  // Boxes 4 and 5 differ by one row: 5 also has a produced row without an order link, which turns
  // "already shipped" into "not shipped". Box 10 is in no table, so its values come from the
  // label: 0012500 gives 12.5 and the EAN gives product 10. The EAN with "_" would match
  // 7891234500101 if it went into a LIKE pattern as it is, and it must not. Box 11 has a 12-digit
  // EAN, stored with a leading blank, and no pieces slice, hence 1 piece.
  const CasoCaixa casos[] = {
      // Transfer in reader mode: the shipping list's box first; what it leaves empty (tares, a
      // production date) comes from the produced box, or from the label when there is none.
      {"E expected box", "E", 0, Codigo37("00000001"), nullptr, "00000001", 19.9, 10, 2, 1, "02/12/2026"},
      {"E expected box without a date", "E", 0, Codigo37("00000201"), nullptr, "00000201", 18, 10, 2, 0.8,
       "01/12/2026"},
      {"E expected box, no produced box", "E", 0, Codigo37("00000202"), nullptr, "00000202", 6, 10, 1, 0,
       "14/12/2025"},
      {"E box not expected", "E", 0, Codigo37("00000009"), "Atenção!\rEtiqueta não encontrada!"},
      {"E box already read", "E", 0, Codigo37("00000007"), "Atenção!\rEsta etiqueta ja foi recepcionada!"},
      // Purchase on the scale: the produced box first, then its state.
      {"C produced box", "C", 1, Codigo37("00000001"), nullptr, "00000001", 20.5, 10, 3, 1},
      {"C cancelled", "C", 1, Codigo37("00000002"),
       "Esta caixa está cancelada. Não será possível recepcioná-la!"},
      {"C received", "C", 1, Codigo37("00000003"), "Este produto já foi recebido!"},
      {"C linked, not shipped", "C", 1, Codigo37("00000005"),
       "Tipo Recepção inválido! Este produto não foi expedido!"},
      {"C linked and shipped", "C", 1, Codigo37("00000004"),
       "Tipo Recepção inválido! Este produto já foi expedido ou já foi recepcionado!"},
      {"C manual movement", "C", 1, Codigo37("00000006"),
       "Atenção! Produto informado está parametrizado como movimentação manual, verifique o cadastro do "
       "Produto."},
      // New boxes take the EAN path.
      {"C new box by EAN", "C", 1, Codigo37("00000010", "0012500"), nullptr, "00000010", 12.5, 10, 2, 0},
      {"C zero weight", "C", 1, Codigo37("00000010", "0000000"), "Peso do produto deve ser maior que zero!"},
      {"C weight not a number", "C", 1, Codigo37("00000010", "00125X0"), "Peso do produto(0,000) inválido !"},
      {"C date not a number", "C", 1, Codigo37("00000010", "0012500", "25AB14"), "Data inválida!"},
      {"C quantity not a number", "C", 1, Codigo37("00000010", "0012500", "251214", "0X"),
       "Quantidade (0X) do Código de Barras inválida!"},
      {"C EAN wildcard is a character", "C", 1,
       Codigo37("00000010", "0012500", "251214", "02", "78912345_0101"), eanAusente},
      {"C EAN of manual movement", "C", 1, Codigo37("00000010", "0012500", "251214", "02", "7891234500200"),
       "Atenção! Produto informado está parametrizado como movimentação manual, verifique o cadastro do "
       "Produto."},
      {"C EAN found with a leading wildcard", "C", 1,
       "00000011"
       "789123450011"
       "0007250",
       nullptr, "00000011", 7.25, 12, 1, 0},
      {"A storage box from the import", "A", 4, Codigo37("00000001"), nullptr, "00000001", 20.5, 10, 3, 1},
      {"X export", "X", 0, Codigo37("00000001"),
       "No tipo de recepção \"Exportação\" não é possível adicionar algum item.\rInforme o Pedido e Grave "
       "para "
       "recepcionar as etiquetas do pedido automaticamente."},
  };
  // Box 201 is on the shipping list without a date and was produced with one: the list gives
  // weight 18, not 18.4, while the produced box gives 01/12/2026 and tare 0.8. Box 202 has no
  // produced row, so its tare is 0 and its date comes from the label, 251214.
  static const char* const caixasEsperadas[] = {
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, "
      "QUANTIDADE, DATA_PRODUCAO, TARA_EMBALAGEM, TARA_CAIXA, TARA_TOTAL) "
      "VALUES (201, '00000201', 10, 18.4, 2, TO_DATE('01/12/2026', 'DD/MM/YYYY'), 0.2, 0.6, 0.8)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
      "VALUES (201, 700, 1, '00000201', 10, 18, 2)",
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
      "VALUES (202, 700, 1, '00000202', 10, 6, 1)",
  };
  for (const char* sql : caixasEsperadas) (*erp)->Execute(sql);
  const char* const tipos[] = {"E", "C", "A", "X"};
  int id = 0;
  // The type belongs to the reception, so each type gets its own reception and window. A case
  // whose type is not in this list would be skipped by the filter below without any failure.
  for (const char* tipo : tipos) {
    ++id;
    // The storage type goes by invoice: document type "N" with number 4455 is what ties the
    // reception to the imported item of box 1.
    RecepcaoLeitura(id, tipo, std::string(tipo) == "A" ? "N" : "R");
    Abre(id, tipo, [&](TF_Recepcao_Produto_Detalhe& d) {
      // While the pieces edit shows, its text replaces the quantity of the box. Hidden, it lets
      // the quantities of the tables and labels through.
      d.edPecas->hide();
      for (const CasoCaixa& c : casos) {
        if (std::string(c.tipo) != tipo) continue;
        SCOPED_TRACE(c.nome);
        mensagens.clear();
        gravadas.clear();
        d.SetFormaEntradaIndice(c.modo);
        // The counter runs on from case to case in the same window, so the check compares it with
        // its value just before the read.
        const int contador = d.contador_caixas;
        // Sets the code and calls the box read directly, so the dispatcher's steps, such as
        // cutting a trailing "A" or the log, play no part in these cases.
        d.DadosEntrada = c.codigo;
        const bool aceita = d.ProcessaLeituraCaixa();
        EXPECT_EQ(aceita, c.mensagem == nullptr);
        EXPECT_EQ(mensagens, c.mensagem ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{});
        EXPECT_EQ(d.contador_caixas, contador + (aceita ? 1 : 0)) << "a refused read does not count";
        // Must be an ASSERT: gravadas[0] is accessed below and does not exist if the insert was
        // not reached.
        ASSERT_EQ(gravadas.size(), aceita ? 1u : 0u);
        if (!aceita) continue;
        const Caixa& g = gravadas[0];
        EXPECT_EQ(g.NumeroCaixa, c.caixa);
        EXPECT_EQ(g.TamanhoNumeroCaixa, 8);
        EXPECT_EQ(g.QuantidadeEtiquetas, 1);
        EXPECT_DOUBLE_EQ(g.Peso, c.peso);
        EXPECT_DOUBLE_EQ(g.SequencialProduto, c.produto);
        EXPECT_DOUBLE_EQ(g.Quantidade, c.pecas);
        EXPECT_DOUBLE_EQ(g.TaraTotal, c.taraTotal);
        // 30 is the destination that RecepcaoLeitura wrote into the reception; it is not on the
        // label.
        EXPECT_EQ(g.DestinoRecepcao.AsInteger(), 30);
        EXPECT_FALSE(g.ImprimirEtiqueta);
        if (std::string(c.nome) == "C new box by EAN") {
          EXPECT_EQ(forms::DateToStr(g.DataProducao), "14/12/2025");
        }
        if (c.producao) {
          EXPECT_EQ(forms::DateToStr(g.DataProducao), c.producao);
        }
      }
    });
  }
}

// One state of the window's pieces edit and hook rack. etiquetas and quantidade count for accepted
// reads; rows with a message leave them at zero.
struct CasoJanela {
  const char* nome;
  int modo;
  const char* pecas;  // text of the pieces edit, nullptr: hidden
  int gancheira;      // hook count, 0: no hook rack
  const char* mensagem;
  int etiquetas = 0;
  double quantidade = 0;
};

// The same box 1, produced with 3 pieces, is read in every row. Hidden pieces give 3, a shown "4"
// gives 4, and a rack of four hooks gives 4 labels with 1 piece each instead of one label with 3.
TEST_F(Leitura, PiecesAndHookRacksOfTheWindowOverrideTheBoxQuantity) {
  const CasoJanela casos[] = {
      {"scale, pieces hidden", 1, nullptr, 0, nullptr, 1, 3},
      {"scale, pieces shown", 1, "4", 0, nullptr, 1, 4},
      {"manual, pieces zero", 2, "0", 0, "O valor informado no campo Peças deve ser maior que zero!"},
      {"standard weight, pieces not a number", 3, "x", 0,
       "Problemas com o valor informado no campo \"Peças\" !"},
      {"hook rack of four", 1, nullptr, 4, nullptr, 4, 1},
  };
  RecepcaoLeitura(1, "C");
  Abre(1, "C", [&](TF_Recepcao_Produto_Detalhe& d) {
    for (const CasoJanela& c : casos) {
      SCOPED_TRACE(c.nome);
      mensagens.clear();
      gravadas.clear();
      // The mode is set first and the widgets are adjusted after it, so that the mode switch
      // cannot undo the state the case asks for.
      d.SetFormaEntradaIndice(c.modo);
      // The weighing modes show the weighing group (the mode switch itself is tested elsewhere).
      d.GroupBoxPesagem->setVisible(true);
      // Qt counts a widget as visible only while its parents are visible too, so the groups are
      // shown before the pieces edit is shown or hidden.
      d.pnlProduto->setVisible(true);
      d.edPecas->setVisible(c.pecas != nullptr);
      d.edPecas->setText(c.pecas ? c.pecas : "");
      d.cbGancheira->setChecked(c.gancheira > 0);
      d.SpinGancheira->setValue(c.gancheira);
      d.DadosEntrada = Codigo37("00000001");
      EXPECT_EQ(d.ProcessaLeituraCaixa(), c.mensagem == nullptr);
      EXPECT_EQ(mensagens, c.mensagem ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{});
      ASSERT_EQ(gravadas.size(), c.mensagem ? 0u : 1u);
      // A refused row handed over no box, so there is nothing more to compare.
      if (c.mensagem) continue;
      EXPECT_EQ(gravadas[0].QuantidadeEtiquetas, c.etiquetas);
      EXPECT_DOUBLE_EQ(gravadas[0].Quantidade, c.quantidade);
    }
    // A purchase that must name its inspection number is refused without one.
    (*erp)->Execute(
        "UPDATE VESKA_VEN.PARAMETROS SET OBRIGA_SIF_COMPRA_PRODUTOS = 1, SOLICITA_SIF_COMPRA_PRODUTOS = 1");
    // As in the dispatcher test, the window sees the changed parameters once the query is opened
    // again.
    d.Lista().Q_Parametros.Close();
    d.Lista().Q_Parametros.Open();
    d.cbGancheira->setChecked(false);
    d.SetFormaEntradaIndice(1);
    d.edPecas->hide();
    // Zero counts as no inspection number and leads to the warning; 77 below lets the same box
    // through. The warning comes through the dialogs queue and not through mensagens.
    d.edtSif->SetValue(0);
    gravadas.clear();
    dialogs.Expect(forms::mtWarning, "É Necessário Informar o S.I.F", forms::mrOk);
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_FALSE(d.ProcessaLeituraCaixa());
    dialogs.VerifyAllShown();
    EXPECT_TRUE(gravadas.empty());
    d.edtSif->SetValue(77);
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_TRUE(d.ProcessaLeituraCaixa());
  });
}

// Three reads of box 1 with the traceability prompt answered by a hook: a piece that is not on the
// map, the mapped piece 5-1, and the same piece once it has been received.
TEST_F(Leitura, TracedPiecesMustBeOnTheMapAndReadOnce) {
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIA_ABATE, BANDA, SEQUENCIAL_PRODUTO, DATA_ABATE) "
      "VALUES (70, 1, 5, 1, 10, TO_DATE('10/12/2026', 'DD/MM/YYYY'))");
  RecepcaoLeitura(1, "R");
  Abre(1, "R", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(1);
    d.edPecas->hide();
    const char* sequencia = "5";
    // The hook captures sequencia by reference, so a new value assigned between reads is what the
    // next prompt is answered with. Band and slaughter date stay the same and match map row 70.
    forms::ScopedModalHook<TF_Recepcao_Produto_Sequencia> prompt([&](TF_Recepcao_Produto_Sequencia& p) {
      p.Edit_Sequencia->setText(sequencia);
      p.Edit_Banda->setText("1");
      p.cxDataAbate->setDate(QDate(2026, 12, 10));
      p.SetModalResult(forms::mrOk);
    });
    sequencia = "6";
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_FALSE(d.ProcessaLeituraCaixa());
    EXPECT_EQ(mensagens,
              std::vector<std::string>{
                  "Sequencia 6 - 1 - 10/12/2026 da peça não foi encontrada no mapa de rastreabilidade!"});
    sequencia = "5";
    mensagens.clear();
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_TRUE(d.ProcessaLeituraCaixa());
    EXPECT_TRUE(mensagens.empty());
    // The accepted piece leaves its key in the window: sequence, band, the map row's id 70 and the
    // slaughter date.
    EXPECT_EQ(d.RastrSequencia, 5);
    EXPECT_EQ(d.RastrBanda, 1);
    EXPECT_DOUBLE_EQ(d.RastrID, 70);
    EXPECT_EQ(forms::DateToStr(d.data_abate), "10/12/2026");
    // The piece received: a second read of it is refused.
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, SEQUENCIA_RASTREABILIDADE, BANDA, ID_RECEPCAO_ITEM_RASTREADO) "
        "VALUES (60, 1, 10, 5, 1, 70)");
    // GravaCaixaLida is replaced in Abre and writes nothing, which is why the received item was
    // inserted by hand above. It carries map id 70, and the second read of the piece is refused.
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_FALSE(d.ProcessaLeituraCaixa());
    EXPECT_EQ(mensagens, std::vector<std::string>{"A peça sequencia 5-1-10/12/2026 já foi recepcionada! !"});
    EXPECT_EQ(gravadas.size(), 1u);
    // The prompt came up for all three reads, the refused ones included: the piece cannot be
    // checked before its sequence is known.
    EXPECT_EQ(prompt.Count(), 3);
  });
}

// Calls the two lookup helpers directly. Box 20 belongs to outgoing invoice 2345678 and box 1 to
// shipping list 700, so each is found under its own document and refused under the other.
TEST_F(Leitura, ExpectedBoxLookupByDocumentAndTheManualModeFill) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, NUMERO_NOTA_SAIDA, "
      "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
      "VALUES (9, 2345678, 1, '00000020', 12, 3.5, 4)");
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_DOUBLE_EQ(d.NumeroDocumentoNota("AB12345678"), 2345678);  // the last 7 characters
    // Text that does not form a number gives 0 instead of an error.
    EXPECT_DOUBLE_EQ(d.NumeroDocumentoNota("12X"), 0);
    // With this country code the number is kept whole, 12345678, and not cut to its last 7
    // characters. The code is set back below because the search by invoice at the end needs the
    // cut.
    d.Lista().codigoPaisEmpresa = db::Variant(int64_t{5860});
    EXPECT_DOUBLE_EQ(d.NumeroDocumentoNota("12345678"), 12345678);
    d.Lista().codigoPaisEmpresa = db::Variant(int64_t{1058});
    // Scale and standard weight never look; the typed box of the manual mode fills the weighing.
    EXPECT_TRUE(d.LocalizaCaixaConsistencia(1, "nada"));
    EXPECT_TRUE(d.LocalizaCaixaConsistencia(3, "nada"));
    d.edtNumeroCaixa->setText("00000001");
    // Mode 2 copies the expected box into the weighing fields: product code 1010 and 2 pieces from
    // the shipping list. Weight and product are locked, since they now come from the list.
    EXPECT_TRUE(d.LocalizaCaixaConsistencia(2, "00000001"));
    EXPECT_EQ(d.edProduto->text(), "1010");
    EXPECT_EQ(d.edPecas->text(), "2");
    EXPECT_FALSE(d.edPeso->isEnabled());
    EXPECT_FALSE(d.B_Produto->isEnabled());
    EXPECT_FALSE(d.LocalizaCaixaConsistencia(2, "00000020"));  // on another document
    EXPECT_EQ(mensagens, std::vector<std::string>{"Atenção!\rEtiqueta não encontrada!"});
    // A failed search has to undo the lock of the successful one before it and empty the box
    // number, or the operator could not go on weighing.
    EXPECT_TRUE(d.edPeso->isEnabled());
    EXPECT_TRUE(d.edtNumeroCaixa->text().isEmpty());
    // By invoice: the document number is the last 7 characters of the invoice number.
    d.Lista().MainTable.FieldByName("TIPO_DOCUMENTO").SetAsString("N");
    // Cut to its last 7 characters, "92345678" becomes 2345678, the outgoing invoice of box 20.
    d.Lista().MainTable.FieldByName("Número Nota Entrada").SetAsString("92345678");
    mensagens.clear();
    EXPECT_TRUE(d.LocalizaCaixaConsistencia(0, "00000020"));
    // Box 1 exists, but on the shipping list and not on this invoice, so the search fails in mode
    // 4 too.
    EXPECT_FALSE(d.LocalizaCaixaConsistencia(4, "00000001"));
  });
}

// Box RAST01 carries slaughter data on the shipping list. With the parameter off the read is
// refused for the parameter, and with it on for the missing permit.
TEST_F(Leitura, TracedBoxesNeedTheParameterAndTheSlaughterPermit) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, SEQUENCIAL_ROMANEIO, "
      "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, SEQUENCIA_ABATE, DATA_ABATE, ID_ESPECIE, "
      "SEXO, ID_IDADE, DIA, BANDA) VALUES (8, 700, 1, 'RAST01', 10, 5, SYSDATE, 1, 'M', 1, 1, 1)");
  RecepcaoLeitura(1, "E");
  // The window is opened anew for each value, after the UPDATE, so it starts with the parameter
  // already in place.
  for (int parametro : {0, 1}) {
    SCOPED_TRACE(parametro);
    (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET UTILIZA_TRANSF_PROD_RASTREADO = :p", {{"p", parametro}});
    Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
      int rotas = 0;
      d.LeitorPallet = [&] {
        ++rotas;
        return true;
      };
      dialogs.ExpectText(parametro == 0
                             ? "Operação não permitida! Para realizar a recepção de produtos rastreados é "
                               "necessário selecionar o parâmetro comercial \"Utiliza Transferência de "
                               "Produtos Rastreados\""
                             : "Operação não permitida! Para realizar Recepção de Produtos Rastreados é "
                               "necessário informar a Habilitação.",
                         forms::mrOk);
      d.edtCodBar->setText(" RAST01 ");
      d.edtCodBarExit();
      dialogs.VerifyAllShown();
      // The refusal comes before the dispatch. RAST01 has 6 characters and no layout of that
      // length, yet no message about a missing layout appears.
      EXPECT_EQ(rotas, 0);
      // The first refusal keeps the text; the second empties it.
      EXPECT_EQ(d.edtCodBar->text().isEmpty(), parametro == 1);
    });
  }
}

// Reads a full label of 8+3+13+7+1+8 = 40 characters through the window. The box is in no table,
// so weight 12.5 and product 10 come from the label's own slices.
TEST_F(Leitura, AFortyCharacterLabelCarriesTheFactoryCodeInItsBoxNumber) {
  RecepcaoLeitura(1, "C");
  Abre(1, "C", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(1);
    d.edPecas->hide();
    // CodigoFabrica lives outside the window, so its old value is kept and put back right after
    // the read. That happens before the ASSERT below, which on failure would leave the function
    // and pass "001" on to later tests.
    const std::string anterior = CodigoFabrica;
    CodigoFabrica = "001";
    d.DadosEntrada =
        "12345678"
        "001"
        "7891234500101"
        "0012500"
        "3"
        "00000000";
    EXPECT_TRUE(d.ProcessaLeituraCaixa());
    CodigoFabrica = anterior;
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].NumeroCaixa, "12345678001");
    EXPECT_EQ(gravadas[0].TamanhoNumeroCaixa, 11);
    EXPECT_DOUBLE_EQ(gravadas[0].Peso, 12.5);
    EXPECT_DOUBLE_EQ(gravadas[0].SequencialProduto, 10);
  });
}

// A cancelled prompt ends the read as not accepted: no box is handed over and the counter stays at
// 0.
TEST_F(Leitura, CancellingTheTraceabilityPromptInsertsNothing) {
  RecepcaoLeitura(1, "R");
  Abre(1, "R", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(1);
    d.edPecas->hide();
    forms::ScopedModalHook<TF_Recepcao_Produto_Sequencia> prompt(
        [](TF_Recepcao_Produto_Sequencia& p) { p.SetModalResult(forms::mrCancel); });
    d.DadosEntrada = Codigo37("00000001");
    EXPECT_FALSE(d.ProcessaLeituraCaixa());
    EXPECT_EQ(prompt.Count(), 1);
    EXPECT_TRUE(gravadas.empty());
    EXPECT_EQ(d.contador_caixas, 0);
  });
}

// With weight confirmation on, a transfer box read in reader mode is not inserted but kept in the
// fields ending in T until the weighing confirms it. vconfirmou_peso_transferencia is false for as
// long as a box is waiting.
TEST_F(Leitura, AHeldTransferBoxRefusesOtherReadsUntilItsWeightComes) {
  (*erp)->Execute("UPDATE VESKA_VEN.PARAMETROS SET CONFIRMAR_PESO_TRANSFERENCIA = 1");
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(0);
    // The dispatcher is joined to the own-box read here, so the refusal can be checked both at the
    // entrance and inside the read.
    d.LeitorPallet = [&] { return d.ProcessaLeituraCaixa(); };
    // False does not mean a refused label here: the box is held, its values are filled in and the
    // counter has moved to 1.
    EXPECT_FALSE(d.TrataCodigoBarras(Codigo37("00000001")));
    EXPECT_TRUE(gravadas.empty()) << "the weighing inserts the held box";
    EXPECT_FALSE(d.vconfirmou_peso_transferencia);
    EXPECT_EQ(d.v_numero_caixaT, "00000001");
    // Product 10 and 2 pieces are those of the shipping list; the produced box has 3 pieces.
    EXPECT_DOUBLE_EQ(d.v_sequencial_produtoT, 10);
    EXPECT_DOUBLE_EQ(d.v_quantidadeT, 2);
    EXPECT_EQ(d.edtNumeroCaixa->text(), "00000001");
    EXPECT_TRUE(d.edPeso->isReadOnly());
    EXPECT_EQ(d.contador_caixas, 1) << "the held label counts as read";
    const std::string espera =
        "Atenção! A caixa 00000001 aguarda a confirmação do peso.\rConfirme o peso antes de ler outra "
        "etiqueta.";
    // "P123" has no layout, yet it gets the waiting message too: the held box is checked before
    // the layout is looked up. After each refusal the held box must still be 00000001.
    for (const std::string& outra : {Codigo37("00000008"), std::string("P123")}) {
      mensagens.clear();
      EXPECT_FALSE(d.TrataCodigoBarras(outra));
      EXPECT_EQ(mensagens, std::vector<std::string>{espera});
      EXPECT_EQ(d.v_numero_caixaT, "00000001");
    }
    // A reader that calls the own-box read directly is refused as well.
    mensagens.clear();
    // The direct call bypasses the dispatcher, so the own-box read needs its own check; without it
    // the new box would replace the held one.
    d.DadosEntrada = Codigo37("00000008");
    EXPECT_FALSE(d.ProcessaLeituraCaixa());
    EXPECT_EQ(mensagens, std::vector<std::string>{espera});
    EXPECT_EQ(d.contador_caixas, 1);
    // Once the weighing took it, reads go on.
    d.vconfirmou_peso_transferencia = true;
    mensagens.clear();
    // On the scale the box is handed over at once, although the confirmation parameter is still
    // on.
    d.SetFormaEntradaIndice(1);
    d.edPecas->hide();
    EXPECT_TRUE(d.TrataCodigoBarras(Codigo37("00000008")));
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].NumeroCaixa, "00000008");
  });
}

// Each call takes one off and shows the result with six digits: 2 becomes "000001", then "000000".
// A further call stays at zero instead of going negative.
TEST_F(Leitura, CounterCountsDownToZeroAndResets) {
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.contador_caixas = 2;
    d.ContadorCaixa();
    EXPECT_EQ(d.txtContador->text(), "000001");
    d.ContadorCaixa();
    d.ContadorCaixa();
    EXPECT_EQ(d.contador_caixas, 0);
    EXPECT_EQ(d.txtContador->text(), "000000");
    d.contador_caixas = 7;
    d.btnContador->click();
    EXPECT_EQ(d.txtContador->text(), "000000");
  });
}

// Counts clicks on the pallet frame's buttons, so a hot key is shown to act through its button and
// not by a path of its own.
TEST_F(Leitura, PalletHotKeysPressTheFrameButtonsAndCtrlShiftF3AlsoOpensTheInputBox) {
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(0);
    TF_FramePaletizar& f = *d.F_FramePaletizar1;
    std::map<std::string, int> pressionados;
    const std::pair<const char*, QPushButton*> botoes[] = {
        {"F3", f.btnEncerrarPallet}, {"F7", f.btnEnderecarPallet}, {"F8", f.btnEtiquetaPallet}};
    // The name is copied into each connection because the loop variable is gone by the time a
    // button is clicked.
    for (const auto& [nome, botao] : botoes)
      QObject::connect(botao, &QPushButton::clicked,
                       [&pressionados, n = std::string(nome)] { ++pressionados[n]; });
    // F7 opens modal windows. Without these two hooks the key call would not return.
    forms::ScopedModalHook<TF_EnderecamentoPallet> enderecamento(
        [](TF_EnderecamentoPallet& w) { w.SetModalResult(forms::mrCancel); });
    // The addressing window tells that this station has no production settings.
    forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem> aviso(
        [](TF_ImpressaoEtiquetasMensagem& w) { w.SetModalResult(forms::mrOk); });
    // Enables the buttons before each key, because Qt ignores a click on a disabled button and the
    // count would then say nothing about the key.
    const auto tecla = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      for (const auto& b : botoes) b.second->setEnabled(true);
      d.FormKeyDown(k, m);
    };
    d.pnlPaletizar->setVisible(false);
    tecla(Qt::Key_F8);
    EXPECT_TRUE(pressionados.empty()) << "the pallet keys act only while the pallet panel shows";
    d.pnlPaletizar->setVisible(true);
    tecla(Qt::Key_F8);
    tecla(Qt::Key_F7);
    EXPECT_EQ(enderecamento.Count(), 1);
    // The empty optional answers the input box without a code, so no read follows and the key's
    // two effects, the button and the box, can be checked alone.
    dialogs.ExpectInput("Código de Barras:", std::nullopt);
    tecla(Qt::Key_F3, Qt::ShiftModifier | Qt::ControlModifier);
    dialogs.VerifyAllShown();
    // F8 was sent twice but counts once, since the first time the panel was hidden.
    EXPECT_EQ(pressionados, (std::map<std::string, int>{{"F3", 1}, {"F7", 1}, {"F8", 1}}));
    // A disabled button is not pressed.
    f.btnEtiquetaPallet->setEnabled(false);
    int k = Qt::Key_F8;
    // Calls FormKeyDown directly because the helper above would enable the button again.
    d.FormKeyDown(k, Qt::NoModifier);
    EXPECT_EQ(pressionados["F8"], 1);
  });
}

// -- The serial reader ---------------------------------------------------------------------------

// Writes text to a terminal one byte at a time, letting the window's event loop run between bytes.
void EscreveDevagar(int fd, const std::string& texto) {
  for (char c : texto) {
    // On failure the ASSERT leaves this helper alone; the calling test goes on and would then wait
    // for a code that was sent in part.
    ASSERT_EQ(::write(fd, &c, 1), 1);
    Processa(3);
  }
}

// Sends codes over a pseudo terminal while the message of the first read is still up. Reads must
// not nest, since a nested one would overwrite DadosEntrada under the outer read; later codes wait
// in leiturasPendentes_ or in the port and are read in turn.
TEST_F(Leitura, SerialReadsThatArriveDuringAMessageWaitTheirTurnAndNoneIsLost) {
  DevicesConfig config;
  sim::PtyPair par(config.Folder());
  // Resolves the link to the real terminal device. COM9 is mapped to the path given by the pair
  // and COM10 to the resolved one, so both names lead to the same terminal and must behave alike.
  const std::string dispositivo =
      QFileInfo(QString::fromStdString(par.A())).canonicalFilePath().toStdString();
  ASSERT_EQ(dispositivo.rfind("/dev/pts/", 0), 0u) << dispositivo;
  config.Map({{"COM9", par.A()}, {"COM10", dispositivo}});
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. What
  // is written to this end arrives at the window's port.
  const int outro = ::open(par.B().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(outro, 0);
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    d.parametroPeriferico.TipoLeitor = "S";
    std::vector<std::string> lidos;
    int dentro = 0;  // reads running at once
    d.LeitorPallet = [&] {
      // The count is above 1 only if an event handled during the message started a second read
      // before the first had returned.
      ++dentro;
      EXPECT_EQ(dentro, 1) << "a read ran inside another";
      lidos.push_back(d.DadosEntrada);
      // 00000004 is typed and does not come as a packet from the port, so the paused state is not
      // expected for it.
      if (d.DadosEntrada != "00000004") {
        EXPECT_TRUE(d.ComPortLeitor.DiscardNull) << "paused while a packet is read";
      }
      // The first box shows a message; two more codes arrive while it is up.
      if (lidos.size() == 1) ExibeMensagem("Caixa lida", 20, false);
      --dentro;
      return true;
    };
    // While the message is up: two codes come through the reader, one is typed, and the weighing
    // hands a composed code (refused at once: a weighing is not kept for later).
    bool chegaram = false;
    // Runs inside the first message. The refused composed code raises a second message, which
    // calls this function again; chegaram ends that inner call, otherwise the codes would be sent
    // over and over.
    durantMensagem = [&] {
      if (chegaram) return;
      chegaram = true;
      // Two packets, each ended by CR LF. The blank in the second is removed, so it is expected as
      // 00000003.
      EscreveDevagar(outro, "00000002\r\n0000 0003\r\n");
      d.edtCodBar->setText("00000004");
      d.edtCodBarExit();
      // The edit is emptied although its code is merely queued, leaving it free for the next one.
      EXPECT_TRUE(d.edtCodBar->text().isEmpty());
      EXPECT_FALSE(d.TrataCodigoBarras(Codigo37("00000005"), true));
      // Still one read: the two packets and the typed code were taken in without starting a
      // reader.
      EXPECT_EQ(lidos.size(), 1u);
    };
    for (const char* porta : {"COM9", "COM10"}) {
      SCOPED_TRACE(porta);
      lidos.clear();
      mensagens.clear();
      chegaram = false;
      // Both names stand for one terminal, so the port is closed at the end of each round before
      // the next name is opened.
      d.ComPortLeitor.SetPort(porta);
      d.ComPortLeitor.Open();
      EscreveDevagar(outro, "00000001\r\n");
      // Runs the event loop until the four codes are read, or gives up after 30 seconds. The short
      // run after it leaves time for a surplus read to show up in the comparison.
      EXPECT_TRUE(QTest::qWaitFor([&] { return lidos.size() >= 4; }, 30000));
      Processa(50);
      // The port hands over what came during a packet's read once that read returns: the typed
      // code was queued first.
      EXPECT_EQ(lidos, (std::vector<std::string>{"00000001", "00000004", "00000002", "00000003"}));
      // "Caixa lida" is first because its text was stored before the composed code was refused
      // inside it.
      EXPECT_EQ(mensagens,
                (std::vector<std::string>{
                    "Caixa lida",
                    "Atenção! Aguarde o fim da leitura em andamento e confirme a pesagem novamente."}));
      // After the last packet the port is no longer paused and the queue is empty, so the next
      // read starts from a clean state.
      EXPECT_FALSE(d.ComPortLeitor.DiscardNull);
      EXPECT_TRUE(d.leiturasPendentes_.empty());
      EXPECT_TRUE(d.informouCaixa);
      d.ComPortLeitor.Close();
    }
    // A code without a layout is told with the reader's own message.
    mensagens.clear();
    // No more codes are to be sent while a message is up, so the function is removed before the
    // last read.
    durantMensagem = nullptr;
    d.ComPortLeitor.SetPort("COM9");
    d.ComPortLeitor.Open();
    EscreveDevagar(outro, "123\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagens.empty(); }, 30000));
    EXPECT_EQ(mensagens,
              std::vector<std::string>{"É necessário parametrizar o Código de Barras no Parâmetros de "
                                       "Código de Barra!\n\rCódigo de Barras lido com 3 posições."});
    d.ComPortLeitor.Close();
  });
  ::close(outro);
}

// Runs the port set-up twice from the window's button and checks that the port is open afterwards
// and that the chosen name is in the settings file.
TEST_F(Leitura, ReaderSetUpStoresThePortSettingsAndOpensThePortAgain) {
  DevicesConfig config;
  sim::PtyPair par(config.Folder());
  config.Map({{"COM9", par.A()}});
  QTemporaryDir temporaria;
  // TMPDIR is pointed at a folder of the test's own, because the settings file is looked for under
  // the temporary folder. The old value is kept to be put back at the end.
  const QByteArray tmpAnterior = qgetenv("TMPDIR");
  qputenv("TMPDIR", temporaria.path().toUtf8());
  RecepcaoLeitura(1, "E");
  Abre(1, "E", [&](TF_Recepcao_Produto_Detalhe& d) {
    int configuracoes = 0;
    // Hooks the general form type and tells the set-up dialog by its object name. It chooses the
    // port as a user would and confirms.
    forms::ScopedModalHook<forms::TForm> dialogo([&](forms::TForm& f) {
      ASSERT_EQ(f.objectName(), "TComPortSetupDialog");
      ++configuracoes;
      f.findChild<QComboBox*>("cbPorta")->setCurrentText("COM9");
      f.SetModalResult(forms::mrOk);
    });
    d.parametroPeriferico.TipoLeitor = "L";  // a keyboard reader has no port to set up
    d.SpeedButton3Click();
    EXPECT_EQ(configuracoes, 0);
    d.parametroPeriferico.TipoLeitor = "S";
    // The second round starts with the port already open from the first, so the set-up has to cope
    // with an open port and leave it open again.
    for (int vez = 1; vez <= 2; ++vez) {
      d.SpeedButton3Click();
      EXPECT_EQ(configuracoes, vez);
      EXPECT_TRUE(d.ComPortLeitor.Connected()) << "opened after the set-up, time " << vez;
    }
    forms::TIniFile ini(temporaria.path().toStdString() + "/KOLBRITE/PORT.INI");
    EXPECT_EQ(ini.ReadString("ComPortLeitor", "Port", ""), "COM9");
    d.ComPortLeitor.Close();
  });
  // A null value means the variable was not set at all. Writing it back would create an empty
  // TMPDIR, so it is removed in that case.
  if (tmpAnterior.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tmpAnterior);
}

}  // namespace
