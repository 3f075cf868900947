// Product weighing of the detail window: the own box code per layout length, composition and
// rounding, the refusals, the held transfer box, the one unit of work of a box, the product
// entry and tare, the weight request on a real pseudo-terminal, and the label quantity dialog.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_MensagemPadrao.h"
#include "db/TDatabase.h"
#include "devices/SerialPorts.h"
#include "forms/core/Folders.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"

namespace {

const char* const kEan1010 = "7891234567895";
const char* const kEan2020 = "0000000789012";  // stored as "789012": zero-filled to 13
const char* const kEan3030 = "7890000003030";
const char* const kEan4040 = "7890000004040";

class Pesagem : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    static const char* const script[] = {
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (7, 1, "
        "'Frios')",
        "INSERT INTO VESKA_MAT.GRUPO (CODIGO_GRUPO, DESCRICAO) VALUES (1, 'Bovinos')",
        "INSERT INTO VESKA_MAT.FAMILIA (CODIGO_FAMILIA, DESCRICAO) VALUES (2, 'Traseiro')",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (1, "
        "'Desossa', 0, 0)",
        "INSERT INTO VESKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, PRODUTO_TERCEIRO, CARNE_COM_OSSO) VALUES (2, "
        "'Com osso', 1, 1)",
        "INSERT INTO VESKA_VEN.EMBALAGEM (SEQUENCIAL_EMBALAGEM, DESCRICAO, PESO) VALUES (1, 'Caixa', 0.5)",
        // Products: plain, bone-in, composed for shipping lists, composition for transfers, without
        // EAN, inactive in the warehouse, blocked, composed with a part without piece type.
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "DESCRICAO_FATURAMENTO, "
        "CODIGO_MATERIAL, CODIGO_LINHA, PESO_BRUTO, SEQUENCIAL_EMBALAGEM, TARA_PRODUCAO, TIPO_PECA, "
        "TIPO_CLASSIFICACAO, UTILIZA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA, QUANTIDADE_CAIXA_PALLET) "
        "VALUES (10, '1010', 'Picanha', 'Picanha', 100, 1, 20, 1, 0.2, 'P1', 'CCO', 1, 0, 1.5, 3)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA, "
        "TIPO_PECA) VALUES (20, '2020', 'Costela', 101, 2, 'C2')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA, "
        "ROMANEIO_COMPOSICAO) VALUES (30, '3030', 'Kit Churrasco', 102, 1, 0)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA, "
        "ROMANEIO_COMPOSICAO) VALUES (40, '4040', 'Dianteiro', 103, 1, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA) "
        "VALUES (50, '5050', 'Sem EAN', 104, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA) "
        "VALUES (60, '6060', 'Fora do estoque', 105, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA) "
        "VALUES (70, '7070', 'Bloqueado', 106, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA, "
        "ROMANEIO_COMPOSICAO) VALUES (80, '8080', 'Kit sem tipo', 107, 1, 0)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA) "
        "VALUES (90, '9090', 'Acém', 108, 1)",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
        "CODIGO_LINHA, "
        "ROMANEIO_COMPOSICAO) VALUES (41, '4141', 'Dianteiro sem EAN', 109, 1, 1)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (41, 10, 50)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (41, 50, 50)",
        "INSERT INTO VESKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_GRUPO, CODIGO_FAMILIA) VALUES "
        "(100, 'Picanha', 1, 2)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (30, 10, 60)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (30, 20, 40)",
        // The transfer composition's shares do not add to 100: they are stored as given.
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (40, 10, 50)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (40, 20, 45)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (80, 10, 50)",
        "INSERT INTO VESKA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPOSICAO, "
        "PERCENTUAL_PESO) VALUES (80, 90, 50)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '7891234567895', '7891234567895', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (10, '1111111111111', '1111111111111', 2)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (20, ' 789012 ', ' 789012 ', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (30, '7890000003030', '7890000003030', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (40, '7890000004040', '7890000004040', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (60, '7890000006060', '7890000006060', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (70, '7890000007070', '7890000007070', 1)",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
        "VALUES (90, '7890000009090', '7890000009090', 1)",
        "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) SELECT CODIGO_MATERIAL, "
        "7, 1 "
        "FROM VESKA_VEN.PRODUTO WHERE CODIGO_MATERIAL <> 105",
        "INSERT INTO VESKA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (105, 7, 0)",
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_MATERIAL (ID_HISTORICO_BLOQUEIO_MATERIAL, CODIGO_MATERIAL, "
        "DATA, TIPO) "
        "VALUES (1, 106, TO_DATE('01/11/2026', 'DD/MM/YYYY'), 'D')",
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_MATERIAL (ID_HISTORICO_BLOQUEIO_MATERIAL, CODIGO_MATERIAL, "
        "DATA, TIPO) "
        "VALUES (2, 106, TO_DATE('02/11/2026', 'DD/MM/YYYY'), 'B')",
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_MATERIAL (ID_HISTORICO_BLOQUEIO_MATERIAL, CODIGO_MATERIAL, "
        "DATA, TIPO) "
        "VALUES (3, 100, TO_DATE('02/11/2026', 'DD/MM/YYYY'), 'B')",
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_MATERIAL (ID_HISTORICO_BLOQUEIO_MATERIAL, CODIGO_MATERIAL, "
        "DATA, TIPO) "
        "VALUES (4, 100, TO_DATE('03/11/2026', 'DD/MM/YYYY'), 'D')",
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, TARA_CARRETILHA, TARA_GANCHEIRA, "
        "QUANTIDADE_MAX_ETIQ_MULTIPLA) "
        "VALUES (1, 2.5, 9, 5)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    mensagens_ = std::make_unique<forms::ScopedModalHook<TF_MensagemPadrao>>([this](TF_MensagemPadrao& m) {
      mensagens.push_back(m.lblMsg->text().toStdString());
      m.btnOk->click();
    });
  }
  void TearDown() override {
    mensagens_.reset();
    CodigoFabrica.clear();
    ReceptionFixture::TearDown();
    forms::SetWorkingFolder("");
  }

  // The own box layouts of 37 and 40 characters, products movable by the reader, destination 3.
  void LayoutsProprios() {
    static const char* const script[] = {
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, "
        "37)",
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, "
        "40)",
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
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (26, 2, 'DATA_PRODUCAO', 33, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (27, 2, 'QUANTIDADE', 39, 2)",
        "UPDATE VESKA_VEN.PRODUTO SET MOVIMENTACAO_PRODUCAO = 'A'",
        "UPDATE VESKA_VEN.PRODUTO_EAN SET CODIGO_EAN = TRIM(CODIGO_BARRA)",
        "INSERT INTO VESKA_VEN.DESTINO_RECEPCAO_PRODUTO (ID_DESTINO_RECEPCAO_PRODUTO, CODIGO_DESTINO, "
        "DESCRICAO, ATIVO) "
        "VALUES (30, 3, 'Estoque', 1)",
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ID_DESTINO_RECEPCAO_PRODUTO = 30",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }

  // A reception of type `tipo` in entry mode `forma`, warehouse 7, received on 05/12/2026.
  void RecepcaoPesagem(const char* tipo, const char* forma) {
    Recepcao(1, tipo, 0, 0, forma);
    (*erp)->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 7, "
        "DATA_RECEPCAO = TO_DATE('05/12/2026', 'DD/MM/YYYY') WHERE ID_RECEPCAO_PRODUTO = 1");
  }

  // Opens reception 1 for change and runs `fn` on the window while it is up.
  void NaJanela(const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn, const char* tipo = "E") {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo(tipo)->posicao);
    w->AtualizaGrid();
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      d.DespachoCodigo = [this, &d](const std::string& codigo, bool composto) {
        despachos.push_back({codigo, composto, d.vSequencial_produto_composto, d.peso_item, d.informouCaixa,
                             db::TDatabase::Find("Data_Base")->GetSession().InTransaction()});
        return resposta ? resposta(despachos.size()) : true;
      };
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    w->B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }

  static void Entrada(TF_Recepcao_Produto_Detalhe& d, const char* produto, const char* peso,
                      const char* caixa = "") {
    d.edProduto->setText(QString::fromUtf8(produto));
    d.edPeso->setText(QString::fromUtf8(peso));
    d.edtNumeroCaixa->setText(QString::fromUtf8(caixa));
  }

  struct Despacho {
    std::string codigo;
    bool composto;
    double composicao;
    double pesoItem;
    bool informouCaixa;
    bool emTransacao;
  };
  std::vector<Despacho> despachos;
  std::function<bool(size_t parte)> resposta;  // the dispatcher's answer for the n-th part
  std::vector<std::string> mensagens;
  std::unique_ptr<forms::ScopedModalHook<TF_MensagemPadrao>> mensagens_;
};

std::string Codigo(const std::string& caixa, const std::string& ean, const std::string& gramas) {
  return caixa + ean + gramas + "3" + "261205" + "01";
}

// -- The own box code -------------------------------------------------------------------------------

TEST_F(Pesagem, OwnBoxCodeHasTheLengthOfItsLayout) {
  RecepcaoPesagem("E", "B");
  struct Caso {
    const char* fabrica;
    const char* caixa;     // typed; empty: from the sequence
    const char* esperada;  // box field; empty: the sequence's next value
    size_t tamanho;
  } casos[] = {
      {"", "123", "00000123", 37},
      {"", "", "", 37},
      {"012", "123", "00000000123", 40},  // a typed number is zero-filled, not suffixed
      {"012", "", "", 40},                // a generated one: eight digits and the factory code
      {"", "12345678", "12345678", 37},
      {"012", "12345678901", "12345678901", 40},
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.fabrica) + "/" + c.caixa);
      despachos.clear();
      CodigoFabrica = c.fabrica;
      std::string caixa = c.esperada;
      if (caixa.empty())
        caixa = forms::FormatFloat("00000000", d.BuscaProximaSequenceCaixa() + 1) + c.fabrica;
      Entrada(d, "1010", "10,5", c.caixa);
      EXPECT_TRUE(d.ExecutaPesagemProduto());
      ASSERT_EQ(despachos.size(), 1u);
      EXPECT_EQ(despachos[0].codigo, Codigo(caixa, kEan1010, "0010500"));
      EXPECT_EQ(despachos[0].codigo.size(), c.tamanho);
      EXPECT_TRUE(despachos[0].composto);
      EXPECT_EQ(despachos[0].informouCaixa, std::string(c.caixa).size() > 0);
      EXPECT_FALSE(d.informouCaixa);
      EXPECT_EQ(d.edPeso->text(), "0,000");  // cleared after the last part
    }
  });
  EXPECT_TRUE(mensagens.empty());
}

// The own box code as the dispatcher reads it: each weighed box reaches the item insert with its
// box number, weight, product, pieces and the reception date as production date.
TEST_F(Pesagem, WeighedBoxGoesThroughTheDispatcherToTheInsert) {
  RecepcaoPesagem("C", "B");
  LayoutsProprios();
  struct Caso {
    const char* fabrica;
    const char* caixa;
    const char* peso;
    const char* caixaLida;
    double pesoLido;
  } casos[] = {
      {"", "123", "10,5", "00000123", 10.5},
      {"001", "123", "7,25", "00000000123", 7.25},
      {"", "", "18", "", 18},  // from the sequence
  };
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        d.DespachoCodigo = nullptr;
        std::vector<TF_Recepcao_Produto_Detalhe::TCaixaLida> gravadas;
        d.GravaCaixaLida = [&](const TF_Recepcao_Produto_Detalhe::TCaixaLida& c) {
          gravadas.push_back(c);
          d.retornoFuncaoLDE = true;
        };
        for (const Caso& c : casos) {
          SCOPED_TRACE(std::string(c.fabrica) + "/" + c.caixa);
          gravadas.clear();
          CodigoFabrica = c.fabrica;
          std::string caixa = c.caixaLida;
          if (caixa.empty()) caixa = forms::FormatFloat("00000000", d.BuscaProximaSequenceCaixa() + 1);
          Entrada(d, "1010", c.peso, c.caixa);
          d.edPecas->setText("2");  // the pieces the operator counted replace the code's one piece
          EXPECT_TRUE(d.ExecutaPesagemProduto());
          ASSERT_EQ(gravadas.size(), 1u);
          EXPECT_EQ(gravadas[0].NumeroCaixa, caixa);
          EXPECT_DOUBLE_EQ(gravadas[0].Peso, c.pesoLido);
          EXPECT_DOUBLE_EQ(gravadas[0].SequencialProduto, 10);
          EXPECT_DOUBLE_EQ(gravadas[0].Quantidade, 2);
          EXPECT_EQ(gravadas[0].DataProducao, forms::EncodeDate(2026, 12, 5));
        }
      },
      "C");
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// Another product, here of another company, shares the EAN of each weighed product: the box and
// each part of a kit are received as the product weighed.
TEST_F(Pesagem, WeighedProductIsReceivedEvenWhenAnotherSharesItsEan) {
  RecepcaoPesagem("C", "B");
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (5, '0505', "
      "'Outra')",
      "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (6, '0606', "
      "'Outra 2')",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
      "VALUES (5, '7891234567895', '7891234567895', 2)",
      "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_EAN, CODIGO_EMPRESA) "
      "VALUES (6, '789012', '789012', 2)",
      // The kit's own codes: "RC" + 13 digits + piece type as the box number.
      "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (3, "
      "46)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (31, 3, 'NUMERO_CAIXA', 1, 17)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (32, 3, 'EAN13', 18, 13)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (33, 3, 'PESO_LIQUIDO', 31, 7)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (34, 3, 'NUMERO_DECIMAIS', 38, 1)",
      "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (35, 3, 'DATA_PRODUCAO', 39, 6)",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  LayoutsProprios();
  struct Caso {
    const char* produto;
    std::vector<double> recebidos;
  } casos[] = {
      {"1010", {10}}, {"3030", {10, 20}},  // a kit: one box per part
  };
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        d.DespachoCodigo = nullptr;
        std::vector<double> gravados;
        d.GravaCaixaLida = [&](const TF_Recepcao_Produto_Detalhe::TCaixaLida& c) {
          gravados.push_back(c.SequencialProduto);
          d.retornoFuncaoLDE = true;
        };
        for (const Caso& c : casos) {
          SCOPED_TRACE(c.produto);
          gravados.clear();
          Entrada(d, c.produto, "10", "123");
          d.edPecas->setText("1");
          EXPECT_TRUE(d.ExecutaPesagemProduto());
          EXPECT_EQ(gravados, c.recebidos);
        }
      },
      "C");
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// -- Composition and rounding -----------------------------------------------------------------------

TEST_F(Pesagem, RedondaRoundsAHalfTenthUp) {
  const std::pair<double, double> casos[] = {{12.25, 12.3}, {12.24, 12.2}, {3.3333, 3.3}, {0.05, 0.1},
                                             {7.0, 7.0},    {9.96, 10.0},  {0.349, 0.3}};
  for (const auto& [valor, esperado] : casos)
    EXPECT_NEAR(TF_Recepcao_Produto_Detalhe::Redonda(valor), esperado, 1e-9) << valor;
}

TEST_F(Pesagem, PartsAndPieceWeightsFollowCompositionAndRounding) {
  RecepcaoPesagem("E", "B");
  struct Parte {
    const char* codigo;  // box field, EAN and grams
    double composicao;
    double pesoItem;
  };
  struct Caso {
    const char* nome;
    const char* produto;
    const char* peso;
    bool gancheira;
    int pecas;
    int arredonda;
    std::vector<Parte> partes;
  };
  const std::string p1 = Codigo("00000777", kEan1010, "");
  const Caso casos[] = {
      {"plain", "1010", "10", false, 1, 0, {{"0010000", 0, 10}}},
      {"bone-in, to one decimal", "2020", "12,25", false, 1, 1, {{"0012300", 0, 12.25}}},
      {"bone-in, grams", "2020", "12,2504", false, 1, 0, {{"0012250", 0, 12.2504}}},
      {"hook rack of 3, grams", "1010", "10", true, 3, 0, {{"0003333", 0, 10}}},
      {"hook rack of 3, to one decimal", "1010", "10", true, 3, 1, {{"0003300", 0, 10}}},
      // Transfers split a composition by its shares, not normalised to 100 %.
      {"composition", "4040", "10", false, 1, 0, {{"0005000", 40, 5}, {"0004500", 40, 4.5}}},
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      despachos.clear();
      d.cbGancheira->setChecked(c.gancheira);
      d.SpinGancheira->setValue(c.pecas);
      d.vArredondaPesoGancheira = c.arredonda;
      Entrada(d, c.produto, c.peso, "777");
      EXPECT_TRUE(d.ExecutaPesagemProduto());
      ASSERT_EQ(despachos.size(), c.partes.size());
      for (size_t i = 0; i < c.partes.size(); ++i) {
        EXPECT_EQ(despachos[i].codigo.substr(21, 7), c.partes[i].codigo) << i;
        EXPECT_EQ(despachos[i].composicao, c.partes[i].composicao) << i;
        EXPECT_NEAR(despachos[i].pesoItem, c.partes[i].pesoItem, 1e-9) << i;
      }
    }
  });
  EXPECT_TRUE(mensagens.empty());
}

TEST_F(Pesagem, PartsComposedForShippingListsShareOneBaseNumber) {
  RecepcaoPesagem("C", "B");  // any reception type
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        CodigoFabrica = "012";
        const double proximo = d.BuscaProximaSequenceCaixa() + 1;
        const std::string base = "00" + forms::FormatFloat("00000000", proximo) + "012";
        Entrada(d, "3030", "10");
        EXPECT_TRUE(d.ExecutaPesagemProduto());
        ASSERT_EQ(despachos.size(), 2u);
        EXPECT_EQ(despachos[0].codigo, Codigo("RC" + base + "P1", kEan1010, "0006000"));
        EXPECT_EQ(despachos[1].codigo, Codigo("RC" + base + "C2", kEan2020, "0004000"));
        for (const Despacho& p : despachos) EXPECT_EQ(p.composicao, 30);
        // A part without a piece type stops the weighing with an error, before any dispatch.
        despachos.clear();
        Entrada(d, "8080", "10");
        try {
          d.ExecutaPesagemProduto();
          ADD_FAILURE() << "no error";
        } catch (const forms::EAbort&) {
          ADD_FAILURE() << "silent abort";
        } catch (const forms::Exception& e) {
          EXPECT_EQ(e.Message(),
                    "Atenção! É necessário informar o Tipo Peça no Cadastro do Produto 9090 - Acém");
        }
        EXPECT_TRUE(despachos.empty());
      },
      "C");
}

// -- Refusals ---------------------------------------------------------------------------------------

TEST_F(Pesagem, RefusalsShowTheirMessageAndDispatchNothing) {
  RecepcaoPesagem("E", "B");
  struct Caso {
    const char* fabrica;
    const char* produto;
    const char* peso;
    const char* caixa;
    const char* mensagem;  // nullptr: none
    bool aborta;
  } casos[] = {
      {"", "1010", "10", "12A", "Número de caixa inválido: 12A!\rInforme somente números, com até 8 dígitos.",
       false},
      {"", "1010", "10", "123456789",
       "Número de caixa inválido: 123456789!\rInforme somente números, com até 8 dígitos.", false},
      {"012", "1010", "10", "123456789012",
       "Número de caixa inválido: 123456789012!\rInforme somente números, com até 11 dígitos.", false},
      {"", "1010", "10000", "1",
       "Peso 10000,000 não cabe no código de barras da caixa!\rO peso deve estar entre 0,000 e 9.999,999 kg.",
       false},
      {"", "1010", "9999,999", "1", nullptr, false},  // the largest weight fits
      {"", "1010", "0", "1", nullptr, false},
      {"", "1010", "-2", "1", nullptr, false},
      {"", "5050", "10", "1",
       "Código EAN do produto 5050 não cadastrado para a empresa 1!\rAcesse o cadastro de Produtos e "
       "cadastre para "
       "continuar!",
       true},
      {"", "6060", "10", "1",
       "O almoxarifado 7 não está ativo para o Produto 6060! Verifique os dados no cadastro de Produto !",
       false},
      // A composition whose second part has no EAN: refused before the first part is dispatched.
      {"", "4141", "10", "1",
       "Código EAN do produto 5050 não cadastrado para a empresa 1!\rAcesse o cadastro de Produtos e "
       "cadastre para "
       "continuar!",
       true},
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.produto) + " " + c.peso + " " + c.caixa);
      despachos.clear();
      mensagens.clear();
      CodigoFabrica = c.fabrica;
      Entrada(d, c.produto, c.peso, c.caixa);
      bool abortou = false, resultado = true;
      try {
        resultado = d.ExecutaPesagemProduto();
      } catch (const forms::EAbort&) {
        abortou = true;
      }
      EXPECT_EQ(abortou, c.aborta);
      if (std::string(c.peso) == "9999,999") {
        EXPECT_EQ(despachos.size(), 1u);
        continue;
      }
      if (!abortou) {
        EXPECT_FALSE(resultado);
      }
      EXPECT_TRUE(despachos.empty());
      if (c.mensagem) {
        EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      } else {
        EXPECT_TRUE(mensagens.empty());
      }
    }
  });
}

TEST_F(Pesagem, ValidityBeforeSlaughterStopsTheWeighing) {
  RecepcaoPesagem("E", "B");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.cxDataValidade->setVisible(true);
    d.cxDataAbate->setText("10/12/2026");
    d.cxDataValidade->setText("09/12/2026");
    Entrada(d, "1010", "10", "1");
    dialogs.ExpectText("Operação Não Permitida! A Data Validade deve ser maior ou igual a Data Abate.",
                       forms::mrOk);
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    EXPECT_TRUE(despachos.empty());
    d.cxDataValidade->setText("10/12/2026");  // equal passes
    EXPECT_TRUE(d.ExecutaPesagemProduto());
    EXPECT_EQ(despachos.size(), 1u);
    dialogs.VerifyAllShown();
  });
}

// -- One unit of work per box ------------------------------------------------------------------------

TEST_F(Pesagem, APartRefusedByTheDispatcherLeavesNoneOfTheBoxReceived) {
  RecepcaoPesagem("E", "B");
  int linha = 0;
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    db::Session& s = db::TDatabase::Find("Data_Base")->GetSession();
    // The stand-in dispatcher writes the item like the insert does, in the open unit.
    auto grava = [&](size_t parte, bool aceita) {
      s.Execute(
          "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "NUMERO_CAIXA) VALUES (:id, 1, :caixa)",
          {{"id", ++linha}, {"caixa", std::to_string(parte)}});
      return aceita;
    };
    resposta = [&](size_t parte) { return grava(parte, parte != 2); };
    Entrada(d, "4040", "10");
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    ASSERT_EQ(despachos.size(), 2u);
    EXPECT_TRUE(despachos[0].emTransacao);
    EXPECT_TRUE(despachos[1].emTransacao);
    EXPECT_FALSE(s.InTransaction());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    // An error raised while dispatching undoes the box too.
    despachos.clear();
    resposta = [&](size_t parte) -> bool {
      grava(parte, true);
      if (parte == 2) throw forms::Exception("falha");
      return true;
    };
    Entrada(d, "4040", "10");
    EXPECT_THROW(d.ExecutaPesagemProduto(), forms::Exception);
    EXPECT_FALSE(s.InTransaction());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    // Every part accepted: both rows are committed together.
    despachos.clear();
    resposta = [&](size_t parte) { return grava(parte, true); };
    Entrada(d, "4040", "10");
    EXPECT_TRUE(d.ExecutaPesagemProduto());
    EXPECT_FALSE(s.InTransaction());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 2);
    // A confirm handled while a part is being dispatched starts no second weighing.
    despachos.clear();
    bool aninhada = true;
    resposta = [&](size_t) {
      aninhada = d.ExecutaPesagemProduto();
      return true;
    };
    Entrada(d, "1010", "10", "5");
    EXPECT_TRUE(d.ExecutaPesagemProduto());
    EXPECT_FALSE(aninhada);
    EXPECT_EQ(despachos.size(), 1u);
  });
}

// Inside a transaction the host opened, a part refused after another was received undoes the
// first part there too, with the work registered for its row (its label).
TEST_F(Pesagem, APartRefusedInsideTheHostsTransactionLeavesNothingForItsCommit) {
  RecepcaoPesagem("E", "B");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    db::Session& s = db::TDatabase::Find("Data_Base")->GetSession();
    int etiquetas = 0;
    resposta = [&](size_t parte) {
      s.Execute(
          "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "NUMERO_CAIXA) VALUES (:id, 1, :caixa)",
          {{"id", static_cast<int64_t>(parte)}, {"caixa", std::to_string(parte)}});
      s.AfterCommit([&] { ++etiquetas; });
      return parte != 2;
    };
    s.StartTransaction();
    Entrada(d, "4040", "10");
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    ASSERT_EQ(despachos.size(), 2u);
    ASSERT_TRUE(s.InTransaction()) << "the host's transaction is the host's to end";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    s.Commit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"), 0);
    EXPECT_EQ(etiquetas, 0);
  });
}

// -- Held transfer box --------------------------------------------------------------------------------

TEST_F(Pesagem, HeldTransferBoxWaitsForAPositiveWeight) {
  RecepcaoPesagem("E", "L");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PARAMETROS SET CONFIRMAR_PESO_TRANSFERENCIA = 1 WHERE CODIGO_EMPRESA = 1");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    ASSERT_EQ(d.FormaEntradaIndice(), 0);
    d.vconfirmou_peso_transferencia = false;
    d.v_numero_caixaT = "00001234";
    for (const char* peso : {"0", "-1,5", ""}) {
      SCOPED_TRACE(peso);
      mensagens.clear();
      Entrada(d, "1010", peso, "00001234");
      EXPECT_FALSE(d.ExecutaPesagemProduto());
      EXPECT_FALSE(d.vconfirmou_peso_transferencia);  // still held
      EXPECT_EQ(mensagens,
                std::vector<std::string>{"Peso inválido para a caixa em transferência!\rColoque a caixa "
                                         "na balança e confirme o peso."});
    }
    mensagens.clear();
    Entrada(d, "1010", "12,5", "00001234");
    d.B_Pesagem->setEnabled(true);
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    EXPECT_TRUE(d.vconfirmou_peso_transferencia);
    // Recorded with the scale's weight: the next held box is weighed only once the scale showed
    // itself empty; neither entering the weight field nor its clearing arms it.
    EXPECT_FALSE(d.NovaPesagem);
    d.edPesoEnter();
    d.SetPesoDigitado(0);
    EXPECT_FALSE(d.NovaPesagem);
    EXPECT_FALSE(d.LedProdutoLigado());
    EXPECT_TRUE(d.edtNumeroCaixa->text().isEmpty());
    EXPECT_TRUE(d.edProduto->text().isEmpty());
    EXPECT_EQ(d.edPeso->text(), "0,000");
    EXPECT_FALSE(d.B_Pesagem->isEnabled());
    EXPECT_TRUE(mensagens.empty());
    // Nothing held: the confirm does nothing.
    Entrada(d, "1010", "12,5", "");
    EXPECT_FALSE(d.ExecutaPesagemProduto());
    EXPECT_TRUE(despachos.empty());
  });
}

// -- Product entry and tares ----------------------------------------------------------------------------

TEST_F(Pesagem, ProductEntryFillsDescriptionLimitsAndTare) {
  RecepcaoPesagem("E", "B");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.v_tara_recepcao = "P";
    d.edProduto->setText("1010");
    d.edProdutoExit();
    EXPECT_EQ(d.L_Produto->text(), "Picanha");
    EXPECT_EQ(d.lblDescricaoGrupo->text(), "Bovinos");
    EXPECT_EQ(d.lblDescricaoFamilia->text(), "Traseiro");
    EXPECT_NEAR(d.peso_minimo, 3.0, 1e-9);  // 15 % of the gross weight
    EXPECT_TRUE(d.vUtilizaGancheira);
    EXPECT_EQ(d.vQuantidadePecaGancheira, 3);
    // Tare: production tare 0.2 per piece + box 0.5, the company's trolley tare (the product has
    // none) and the product's own hook tare.
    EXPECT_EQ(d.edtTara->text(), "4,700");
    EXPECT_NEAR(d.p_pesoCarretilha, 2.5, 1e-9);
    EXPECT_NEAR(d.p_pesoGancheira, 1.5, 1e-9);
    EXPECT_NEAR(d.p_tara_caixa, 0.5, 1e-9);
    EXPECT_NEAR(d.p_tara_embalagem, 0.2, 1e-9);
    // Per piece over a hook rack of 2.
    d.cbGancheira->setChecked(true);
    d.SpinGancheira->setValue(2);
    EXPECT_NEAR(d.CalculaTaraProduto("1010"), 0.2 + 1.0 + 2.5 + 1.5, 1e-9);
    EXPECT_NEAR(d.p_tara_total_und, 0.6, 1e-9);
    d.cbGancheira->setChecked(false);
    EXPECT_NEAR(d.BuscaTaraCarretilha(), 2.5, 1e-9);
    EXPECT_EQ(d.p_pesoGancheira, 0);
    // The same product again keeps the tare the operator may have changed.
    d.edtTara->setText("1,000");
    d.edProdutoExit();
    EXPECT_EQ(d.edtTara->text(), "1,000");
    // No product: no limit.
    d.edProduto->setText("0");
    d.edProdutoExit();
    EXPECT_EQ(d.peso_minimo, 0);
    EXPECT_TRUE(d.L_Produto->text().isEmpty());
    // Unknown product: a message, the handler goes on.
    d.edProduto->setText("4444");
    d.edProdutoExit();
    EXPECT_EQ(mensagens, std::vector<std::string>{"Produto não encontrado!"});
    // A material whose latest history row blocks it: refused, the entry is cleared.
    d.edProduto->setText("7070");
    d.edPeso->setText("3");
    dialogs.ExpectText("Não é possível realizar esta operação com um material bloqueado !", forms::mrOk);
    EXPECT_THROW(d.edProdutoExit(), forms::EAbort);
    EXPECT_TRUE(d.edProduto->text().isEmpty());
    EXPECT_TRUE(d.edPeso->text().isEmpty());
    dialogs.VerifyAllShown();
  });
}

TEST_F(Pesagem, StandardWeightProductsInEntryModes) {
  // Changing a standard-weight reception asks for a login: it is opened in mode "Balança".
  RecepcaoPesagem("C", "B");
  (*erp)->Execute(
      "UPDATE VESKA_VEN.PRODUTO SET PERMITE_PESO_PADRAO = 1, TIPO_PESO_PADRAO = 'A', PESO_LIQUIDO = 18.5, "
      "TARA_CARRETILHA = 1 WHERE SEQUENCIAL_PRODUTO = 10");
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        d.SetFormaEntradaIndice(3);
        d.edProduto->setText("1010");
        d.edProdutoExit();
        EXPECT_EQ(d.edPeso->text(), "18,500");
        EXPECT_FALSE(d.ProdutoPesoPadraoAutomatico("1010"));  // mode "Peso Padrão"
        d.edProduto->setText("2020");
        dialogs.ExpectText(
            "Este Produto não está marcado como Peso Padrão Automático! Verifique as Informações "
            "Complementares no Cadastro do Produto!",
            forms::mrOk);
        d.edProdutoExit();
        EXPECT_EQ(d.edPeso->text(), "0,000");
        // In another mode a type C reception refuses an automatic standard-weight product.
        d.SetFormaEntradaIndice(1);
        EXPECT_TRUE(d.ProdutoPesoPadraoAutomatico("1010"));
        d.edProduto->setText("1010");
        d.edProdutoExit();
        EXPECT_EQ(
            mensagens.back(),
            "Esse produto está configurado como Peso Padrão Automático. Não é permitido fazer a entrada com "
            "uma forma diferente de Peso Padrão! Verifique as Informações Complementares do Produto");
        dialogs.VerifyAllShown();
      },
      "C");
}

// -- Traced pieces ---------------------------------------------------------------------------------------

TEST_F(Pesagem, TracedPieceMustBeOnTheMapAndNotYetReceived) {
  RecepcaoPesagem("R", "B");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIA, SEQUENCIA_ABATE, BANDA, DATA_ABATE, SEQUENCIAL_PRODUTO) "
      "VALUES (9, 1, 5, 5, 1, TO_DATE('03/12/2026', 'DD/MM/YYYY'), 10)");
  struct Caso {
    const char* nome;
    bool ok;  // the prompt ends with OK
    const char* sequencia;
    bool recebida;  // the piece is already among the items
    const char* mensagem;
    bool despacha;
  } casos[] = {
      {"on the map", true, "5", false, nullptr, true},
      {"cancelled", false, "5", false, nullptr, false},
      {"not on the map", true, "6", false,
       "Sequencia 6 - 1 - 03/12/2026 da peça não foi encontrada no mapa de rastreabilidade!", false},
      {"received", true, "5", true, "A peça sequencia 5-1-03/12/2026 já foi recepcionada! !", false},
  };
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        // Only products of the reception's map are accepted.
        d.edProduto->setText("2020");
        d.edProdutoExit();
        EXPECT_EQ(mensagens,
                  std::vector<std::string>{"Produto não existe no mapeamento de rastreabilidade!\r\r"
                                           "Pressione <F3> para consultar os produtos válidos."});
        for (const Caso& c : casos) {
          SCOPED_TRACE(c.nome);
          despachos.clear();
          mensagens.clear();
          if (c.recebida)
            (*erp)->Execute(
                "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                "SEQUENCIAL_PRODUTO, SEQUENCIA_RASTREABILIDADE, BANDA, ID_RECEPCAO_ITEM_RASTREADO) "
                "VALUES (1, 1, 10, 5, 1, 9)");
          forms::ScopedModalHook<TF_Recepcao_Produto_Sequencia> prompt([&](TF_Recepcao_Produto_Sequencia& p) {
            p.Edit_Sequencia->setText(QString::fromUtf8(c.sequencia));
            p.Edit_Banda->setText("1");
            p.cxDataAbate->setDate(QDate(2026, 12, 3));
            p.SetModalResult(c.ok ? forms::mrOk : forms::mrCancel);
          });
          Entrada(d, "1010", "95,5", "1");
          EXPECT_EQ(d.ExecutaPesagemProduto(), c.despacha);
          EXPECT_EQ(prompt.Count(), 1);
          EXPECT_EQ(despachos.size(), c.despacha ? 1u : 0u);
          if (c.mensagem) {
            EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
          } else {
            EXPECT_TRUE(mensagens.empty());
          }
          if (c.despacha) {
            EXPECT_EQ(d.RastrSequencia, 5);
            EXPECT_EQ(d.RastrBanda, 1);
            EXPECT_EQ(d.RastrID, 9);
            EXPECT_EQ(d.data_abate, forms::EncodeDate(2026, 12, 3));
          }
        }
      },
      "R");
}

// The traceability prompt of a weighing, in its real modal loop over the detail window's: closing it
// (Alt+F4, its one way to cancel) weighs nothing; Enter in its band field confirms the piece typed,
// which is weighed.
TEST_F(Pesagem, TraceabilityPromptCancelsByItsCloseOrEscapeAndConfirmsByEnter) {
  (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = 1 WHERE USERNAME = 'OPERADOR'");
  RecepcaoPesagem("R", "M");
  (*erp)->Execute(
      "INSERT INTO VESKA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
      "SEQUENCIA, SEQUENCIA_ABATE, BANDA, DATA_ABATE, SEQUENCIAL_PRODUTO) "
      "VALUES (9, 1, 5, 5, 1, TO_DATE('03/12/2026', 'DD/MM/YYYY'), 10)");
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("R")->posicao);
  w->AtualizaGrid();
  const struct {
    const char* nome;
    std::function<void(TF_Recepcao_Produto_Sequencia&)> fecha;
    size_t despachos;
  } casos[] = {
      {"Alt+F4", [](TF_Recepcao_Produto_Sequencia& p) { kbtest::CloseByWindowManager(&p); }, 0},
      {"Escape", [](TF_Recepcao_Produto_Sequencia& p) { QTest::keyClick(p.Edit_Banda, Qt::Key_Escape); }, 0},
      {"Enter", [](TF_Recepcao_Produto_Sequencia& p) { QTest::keyClick(p.Edit_Banda, Qt::Key_Return); }, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    despachos.clear();
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
    // A manual reception opens after the login of an employee who may weigh by hand.
    kbtest::NextModal<TF_Login> login(EntraSupervisor<TF_Login>);
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
      d.DespachoCodigo = [this](const std::string& codigo, bool composto) {
        despachos.push_back({codigo, composto, 0, 0, false, false});
        return true;
      };
      ASSERT_EQ(d.FormaEntrada(), 'M');
      QTest::mouseClick(d.edProduto, Qt::LeftButton);
      QTest::keyClicks(d.edProduto, "1010");
      QTest::keyClick(d.edProduto, Qt::Key_Tab);
      kbtest::Key(d, Qt::Key_F6);
      ASSERT_EQ(QApplication::focusWidget(), d.edPeso);
      QTest::keyClicks(d.edPeso, "95,5");
      ASSERT_TRUE(d.B_Pesagem->isEnabled());
      kbtest::NextModal<TF_Recepcao_Produto_Sequencia> prompt([&](TF_Recepcao_Produto_Sequencia& p) {
        EXPECT_EQ(p.windowTitle().toStdString(), "Rastreabilidade");
        EXPECT_EQ(QApplication::focusWidget(), p.Edit_Sequencia);
        QTest::mouseClick(p.Edit_Sequencia, Qt::LeftButton);
        p.Edit_Sequencia->selectAll();
        QTest::keyClicks(p.Edit_Sequencia, "5");
        QTest::mouseClick(p.Edit_Banda, Qt::LeftButton);
        p.Edit_Banda->selectAll();
        QTest::keyClicks(p.Edit_Banda, "1");
        c.fecha(p);
      });
      kbtest::Key(d, Qt::Key_F5);
      EXPECT_TRUE(prompt.Acted());
      EXPECT_EQ(despachos.size(), c.despachos);
      if (c.despachos) {
        EXPECT_EQ(d.RastrSequencia, 5);
        EXPECT_EQ(d.RastrID, 9);
      }
    });
  }
  EXPECT_EQ(mensagens, std::vector<std::string>{});
}

// -- Lookups
// -------------------------------------------------------------------------------------------------

TEST_F(Pesagem, LookupsFillTheFieldAndRunItsExit) {
  RecepcaoPesagem("E", "B");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, NUMERO_NOTA_SAIDA, "
      "SERIE, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) VALUES (1, 124, 'A''1', '00009999', 10, 12.5)");
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, NUMERO_NOTA_SAIDA, "
      "SERIE, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, ID_ITEM_RECEPCAO_PRODUTO) "
      "VALUES (2, 124, 'A''1', '00008888', 10, 12.5, 77)");
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    db::TQuery& t = d.Lista().MainTable;
    // A document type without its document: the box lookup asks for it first.
    t.FieldByName("TIPO_DOCUMENTO").SetAsString("P");
    d.btnNumeroCaixaClick();
    EXPECT_EQ(mensagens, std::vector<std::string>{"Informe o Pedido Exportação antes!"});
    t.FieldByName("TIPO_DOCUMENTO").SetAsString("R");
    d.btnNumeroCaixaClick();
    EXPECT_EQ(mensagens.back(), "Informe o Romaneio antes!");
    // An invoice reception lists the invoice's boxes not yet received (the series is a literal).
    t.FieldByName("TIPO_DOCUMENTO").SetAsString("N");
    t.FieldByName("Número Nota Entrada").SetAsInteger(124);
    t.FieldByName("Série").SetAsString("A'1");
    int linhas = -1;
    forms::ScopedModalHook<TF_PesquisaGlobal5> caixa([&](TF_PesquisaGlobal5& p) {
      linhas = p.Query.RecordCount();
      p.B_OKClick();
    });
    d.btnNumeroCaixaClick();
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(d.edtNumeroCaixa->text(), "00009999");
  });
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    forms::ScopedModalHook<TF_PesquisaGlobal5> produto([&](TF_PesquisaGlobal5& p) {
      ASSERT_TRUE(p.Query.Locate("Código", db::Variant(std::string("1010"))));
      p.B_OKClick();
    });
    d.B_ProdutoClick();
    EXPECT_EQ(d.edProduto->text(), "1010");
    EXPECT_EQ(d.L_Produto->text(), "Picanha");  // the product entry ran
  });
}

// -- Weight request on the scale's port ------------------------------------------------------------------

TEST_F(Pesagem, WeightRequestClickAsksTheScaleAndItsAnswerWeighs) {
  RecepcaoPesagem("E", "B");
  sim::PtyPair pty(folder.path().toStdString(), "balA", "balB");
  const std::string ini = folder.filePath("devices.ini").toStdString();
  std::ofstream(ini) << "[SerialPorts]\nCOM7=" << pty.A() << "\n";
  devices::SetConfigPath(ini);
  const int lado = open(pty.B().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(lado, 0);
  // What the scale's side has received, waiting up to `espera` ten-millisecond steps for a byte.
  auto le = [&](int espera) {
    std::string lido;
    char c;
    for (int i = 0; i < espera && lido.empty(); ++i) {
      while (read(lado, &c, 1) == 1) lido += c;
      if (lido.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lido;
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.parametroPeriferico.protocoloBalancaPrix = 1;
    d.parametroPeriferico.ComandoLeituraPrix = 'P';
    d.ComPortBalanca.SetPort("COM7");
    // Twice, with the port closed and opened again in between.
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      d.ComPortBalanca.Open();
      d.NovaPesagem = true;  // the scale was emptied since the last box
      Entrada(d, "1010", "10", "1");
      d.B_PesagemClick(nullptr);
      EXPECT_TRUE(despachos.empty());
      EXPECT_EQ(le(3000), "P");
      // The scale's answer comes through the packet splitter: now the box is weighed.
      d.B_PesagemClick(&d.ComDataPacketBalanca);
      EXPECT_EQ(despachos.size(), 1u);
      EXPECT_FALSE(d.NovaPesagem);
      // The same box asked for again: its answer weighs nothing until the scale was emptied.
      d.B_PesagemClick(&d.ComDataPacketBalanca);
      EXPECT_EQ(despachos.size(), 1u);
      despachos.clear();
      d.ComPortBalanca.Close();
    }
  });
  close(lado);
  devices::SetConfigPath("");
}

// -- Label quantity dialog -------------------------------------------------------------------------------

// A reception whose category classifies by weight range: the confirm takes the product from the
// scale's gross weight (the range with the smallest upper bound not below it), and the box is
// weighed as that product with its own EAN; a weight beyond every range is refused.
TEST_F(Pesagem, AWeightRangeCategoryTakesTheProductFromTheWeight) {
  RecepcaoPesagem("C", "B");
  static const char* const script[] = {
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
      "DESCRICAO, "
      "CLASSIFICAR_POR_FAIXA_PESO) VALUES (3, 7, 'Por faixa', 1)",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_FAIXA_PESO VALUES (1, 3, 20, 15.001, 25)",
      "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_FAIXA_PESO VALUES (2, 3, 90, 0, 15)",
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ID_CATEGORIA_RECEPCAO_PRODUTO = 3 WHERE ID_RECEPCAO_PRODUTO = 1",
  };
  for (const char* sql : script) (*erp)->Execute(sql);
  struct Caso {
    double bruto;         // the scale's gross reading
    const char* produto;  // chosen; nullptr: refused
    std::string codigo;   // EAN and weight of the code dispatched
  };
  const Caso casos[] = {
      {12.5, "9090", std::string("7890000009090") + "0012500"},
      {15, "9090", std::string("7890000009090") + "0015000"},
      {15.25, "2020", std::string(kEan2020) + "0015250"},
      {30, nullptr, ""},
  };
  NaJanela(
      [&](TF_Recepcao_Produto_Detalhe& d) {
        d.SetFormaEntradaIndice(1);
        for (const Caso& c : casos) {
          SCOPED_TRACE(c.bruto);
          despachos.clear();
          mensagens.clear();
          // The generic routine leaves the gross reading and the weight; no product is typed.
          d.vPesoBrutoBalanca = c.bruto;
          Entrada(d, "", forms::FormatFloat("0.000", c.bruto).c_str());
          d.B_PesagemClick(nullptr);
          if (!c.produto) {
            EXPECT_TRUE(despachos.empty());
            EXPECT_EQ(mensagens,
                      std::vector<std::string>{"Atenção! Faixa de Peso não localizada na Categoria de "
                                               "Recepção de Produtos 7para o peso 30,000"});
            continue;
          }
          EXPECT_TRUE(mensagens.empty()) << mensagens.front();
          EXPECT_EQ(d.edProduto->text().toStdString(), c.produto);
          ASSERT_EQ(despachos.size(), 1u);
          EXPECT_EQ(despachos[0].codigo.substr(8, 20), c.codigo);
        }
      },
      "C");
}

TEST_F(Pesagem, LabelQuantityDialogRunsOneWeighingPerLabel) {
  RecepcaoPesagem("E", "B");
  struct Caso {
    const char* nome;
    const char* quantidade;
    std::function<bool(size_t)> resposta;
    bool abortaNa2 = false;
    size_t pesagens;
    int gauge;
    const char* status;
    const char* aviso;  // nullptr: none
  };
  const char* const kMaximo =
      "A quantidade máxima de etiquetas múltiplas não pode exceder o valor de 5!\rEste parâmetro está "
      "definido na guia "
      "Etiquetas.";
  const Caso casos[] = {
      {"all weighed", "3", nullptr, false, 3, 3, TF_Recepcao_Produto_Quantidade_Etiqueta::kSucesso, nullptr},
      {"second refused", "3", [](size_t n) { return n != 2; }, false, 2, 2,
       TF_Recepcao_Produto_Quantidade_Etiqueta::kFalha, nullptr},
      {"second aborts silently", "3", nullptr, true, 2, 2, TF_Recepcao_Produto_Quantidade_Etiqueta::kFalha,
       nullptr},
      {"maximum passes", "5", nullptr, false, 5, 5, TF_Recepcao_Produto_Quantidade_Etiqueta::kSucesso,
       nullptr},
      {"above the maximum", "6", nullptr, false, 0, 0, TF_Recepcao_Produto_Quantidade_Etiqueta::kFalha,
       kMaximo},
      {"no number", "abc", nullptr, false, 0, 0, TF_Recepcao_Produto_Quantidade_Etiqueta::kFalha,
       "Quantidade de etiquetas inválida! Informe um número inteiro."},
      {"zero", "0", nullptr, false, 0, 0, "", nullptr},
  };
  NaJanela([&](TF_Recepcao_Produto_Detalhe& d) {
    d.SetFormaEntradaIndice(3);
    d.cbImprimeEtq->setChecked(true);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      despachos.clear();
      resposta = [&](size_t n) {
        if (c.abortaNa2 && n == 2) forms::Abort();
        return c.resposta ? c.resposta(n) : true;
      };
      int abertos = 0;
      forms::ScopedModalHook<TF_Recepcao_Produto_Quantidade_Etiqueta> hook(
          [&](TF_Recepcao_Produto_Quantidade_Etiqueta& q) {
            ++abertos;
            EXPECT_EQ(F_Recepcao_Produto_Quantidade_Etiqueta, &q);
            EXPECT_EQ(q.Caption(), "Informe a Quantidade de Etiquetas....");
            EXPECT_EQ(q.SpeedButton2->text(), "&Imprimir");
            EXPECT_EQ(q.nedQtdEtq->Value(), 5);  // the maximum is proposed
            q.nedQtdEtq->setText(QString::fromUtf8(c.quantidade));
            if (c.aviso) dialogs.ExpectText(c.aviso, forms::mrOk);
            q.SpeedButton2Click();
            EXPECT_EQ(q.Gauge1->value(), c.gauge);
            EXPECT_EQ(q.BarEtiquetas->text().toStdString(), c.status);
            EXPECT_EQ(q.ModalResult(), 0);  // stays open after printing
            q.SpeedButton1Click();
          });
      Entrada(d, "1010", "18,5");
      d.B_PesagemClick(nullptr);
      EXPECT_EQ(abertos, 1);
      EXPECT_EQ(F_Recepcao_Produto_Quantidade_Etiqueta, nullptr);
      EXPECT_EQ(despachos.size(), c.pesagens);
      for (const Despacho& p : despachos) EXPECT_EQ(p.codigo.substr(21, 7), "0018500");  // the weight stays
      dialogs.VerifyAllShown();
    }
  });
}

TEST_F(Pesagem, LabelQuantityAboveTheMaximumCannotLeaveTheField) {
  RecepcaoPesagem("E", "B");
  (*erp)->Execute("UPDATE VESKA_PCP.PARAMETROS SET QUANTIDADE_MAX_ETIQ_MULTIPLA = 0");
  NaJanela([&](TF_Recepcao_Produto_Detalhe&) {
    TF_Recepcao_Produto_Quantidade_Etiqueta q;
    q.FormShow();
    EXPECT_EQ(q.Maximo(), 0);
    EXPECT_EQ(q.nedQtdEtq->Value(), 0);
    for (int quantidade : {999, 1000, 250000}) {
      q.nedQtdEtq->SetValue(quantidade);
      q.nedQtdEtqExit();  // no maximum: any quantity
    }
    (*erp)->Execute("UPDATE VESKA_PCP.PARAMETROS SET QUANTIDADE_MAX_ETIQ_MULTIPLA = 5");
    q.FormShow();
    EXPECT_EQ(q.Maximo(), 5);
    q.nedQtdEtq->SetValue(5);
    q.nedQtdEtqExit();
    q.nedQtdEtq->SetValue(6);
    dialogs.ExpectText(
        "A quantidade máxima de etiquetas múltiplas não pode exceder o valor de 5!\rEste parâmetro está "
        "definido na guia Etiquetas.",
        forms::mrOk);
    EXPECT_THROW(q.nedQtdEtqExit(), forms::EAbort);
    dialogs.VerifyAllShown();
  });
}

// A long print stops when the operator presses Cancel: the weighing under way ends, no further one
// starts, and the dialog stays open with the count reached; Cancel then closes it.
TEST_F(Pesagem, CancelStopsALabelPrintUnderWay) {
  RecepcaoPesagem("E", "B");
  (*erp)->Execute("UPDATE VESKA_PCP.PARAMETROS SET QUANTIDADE_MAX_ETIQ_MULTIPLA = 0");
  NaJanela([&](TF_Recepcao_Produto_Detalhe&) {
    TF_Recepcao_Produto_Quantidade_Etiqueta q;
    int pesagens = 0;
    q.PesagemJanela = [&] {
      // The operator clicks Cancel while the second box is weighed.
      if (++pesagens == 2) QTimer::singleShot(0, q.SpeedButton1, [&] { q.SpeedButton1->click(); });
      EXPECT_FALSE(q.SpeedButton2->isEnabled()) << "no second print inside the first";
      return true;
    };
    q.FormShow();
    q.nedQtdEtq->SetValue(900);
    q.SpeedButton2Click();
    EXPECT_EQ(pesagens, 2);
    EXPECT_EQ(q.Gauge1->value(), 2);
    EXPECT_EQ(q.BarEtiquetas->text().toStdString(), TF_Recepcao_Produto_Quantidade_Etiqueta::kInterrompida);
    EXPECT_EQ(q.ModalResult(), 0);
    EXPECT_TRUE(q.SpeedButton2->isEnabled());
    // Printing again starts over; Cancel outside a print closes the dialog.
    pesagens = 10;
    q.nedQtdEtq->SetValue(3);
    q.SpeedButton2Click();
    EXPECT_EQ(pesagens, 13);
    EXPECT_EQ(q.BarEtiquetas->text().toStdString(), TF_Recepcao_Produto_Quantidade_Etiqueta::kSucesso);
    q.SpeedButton1Click();
    EXPECT_EQ(q.ModalResult(), forms::mrCancel);
  });
}

}  // namespace
