// The report queries of the Pellucar and Orvelane guides against a seeded fixture whose rows are
// worked out by hand: the grouping per product, order and composition entry (Orvelane: per
// invoice too), the composition's description, factor and percentage, "DIVERSOS" where one group
// mixes clients, the "first a last" invoice text, NULLs in || and DECODE, '' as NULL, and the
// invoices' state and key list that choose the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CertificadoFixture.h"
#include "db/TQuery.h"
#include "printing/guides/ConsultasGuiasMedias.h"
#include "printing/guides/U_Impressao_Guia_Transito_Pellucar.h"

namespace {

class ConsultasGuiasMediasTest : public ::testing::Test, public certtest::Certificado {
 protected:
  ConsultasGuiasMediasTest() {
    Sql("UPDATE VESKA_FIS.EMPRESA SET ENDERECO = 'Rua das Palmeiras', NUMERO = '120' WHERE CODIGO_EMPRESA = "
        "1");
    Sql("INSERT INTO VESKA_FRO.EQUIPAMENTO VALUES (5, 'CAMINHAO BAU FRIGORIFICO')");
    Sql("UPDATE VESKA_VEN.ROMANEIO SET CODIGO_VEICULO = 5, "
        "DATA_SAIDA = TO_DATE('07/03/2024 14:35', 'DD/MM/YYYY HH24:MI')");
    Sql("INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (71)");
    Sql("INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) VALUES "
        "(1001, 'Serra Azul Ltda', 'Goiânia', 'GO', 'Av. Goiás', '55')");
    Sql("INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) VALUES "
        "(1002, 'Bom Preço S/A', 'Cuiabá', 'MT', NULL, '7')");
    // Product 1: an empty certificate description; 2: its own; 3: two composition entries;
    // 4: a composition entry with a percentage and no description, invoiced with weight 0.
    Produto(1, "01", "", "FAT 1", 2817);
    Produto(2, "02", "CERT 2", "FAT 2", 2817);
    Produto(3, "03", nullptr, "FAT 3", 2817);
    Produto(4, "04", nullptr, "FAT 4", 0);
    Sql("INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO VALUES (3, 'DIANTEIRO', NULL, 40)");
    Sql("INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO VALUES (3, 'TRASEIRO', 2, NULL)");
    Sql("INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO VALUES (4, NULL, 0, 40)");
    Sql("INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (500, "
        "1, 70)");
    Sql("INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (501, "
        "1, 70)");
    // Invoices: 15 (order 500, client 1001), 18 (order 500, client 1002), 17 (order 501, client
    // 1002), 16 cancelled (order 500), 19 of order 500 on another shipment.
    Nota(1, 500, 15, 1001, "G");
    Nota(2, 500, 18, 1002, "I");
    Nota(3, 501, 17, 1002, "I");
    Nota(4, 500, 16, 1001, "C");
    Nota(5, 500, 19, 1001, "G", 71);
    Item(1, 1, 10, 100);
    Item(1, 1, 5, 50);
    Item(1, 3, 4, 100);
    Item(2, 1, 1, 10);
    Item(3, 1, 2, 20);
    Item(3, 2, 3, 30);
    Item(3, 4, 1, 0);
    Item(4, 2, 9, 90);
    Item(5, 2, 8, 80);
  }
  // A SIF of 0 is none.
  void Produto(int p, const char* codigo, const char* certificado, const char* faturamento, int sif) {
    Sql("INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "DESCRICAO_CERTIFICADO, "
        "DESCRICAO_FATURAMENTO, ESPECIE_VOLUME, SIF) VALUES (:p, :c, 'X', :d, :f, 'CAIXAS', :s)",
        {{"p", p},
         {"c", std::string(codigo)},
         {"d", certificado ? db::Variant(std::string(certificado)) : db::Variant()},
         {"f", std::string(faturamento)},
         {"s", sif ? db::Variant(sif) : db::Variant()}});
  }
  void Nota(int seq, int pedido, int numero, int cliente, const char* situacao, int romaneio = 70) {
    Sql("INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NOTA_SAIDA, "
        "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO) "
        "VALUES (:s, :p, 1, :n, :c, :r, :t, TO_DATE('05/03/2024', 'DD/MM/YYYY'))",
        {{"s", seq},
         {"p", pedido},
         {"n", numero},
         {"c", cliente},
         {"r", romaneio},
         {"t", std::string(situacao)}});
  }
  void Item(int nota, int produto, double quantidade, double peso) {
    ++item_;
    Sql("INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO VALUES (:i, :n, :p, :q, :w)",
        {{"i", item_}, {"n", nota}, {"p", produto}, {"q", quantidade}, {"w", peso}});
  }
  void Chave(const std::vector<int>& pedidos) {
    Sql("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = 0");
    for (int p : pedidos) Sql("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :p)", {{"p", p}});
  }
  // The rows as "field=value|..." of the fields asked, in the query's order.
  std::vector<std::string> Linhas(db::TQuery& q, const std::vector<std::string>& campos) {
    std::vector<std::string> linhas;
    for (q.First(); !q.Eof(); q.Next()) {
      std::string l;
      for (const auto& c : campos) {
        const db::TField& f = q.FieldByName(c);
        l += (l.empty() ? "" : "|") + (f.IsNull() ? std::string("<null>") : f.AsString());
      }
      linhas.push_back(l);
    }
    return linhas;
  }
  int item_ = 0;
};

// Pellucar: one row per product, order and composition entry over invoices 15, 17 and 18 (16 is
// cancelled, 19 travels on another shipment), in product order; NOTAS "15 a 18" on every row.
TEST_F(ConsultasGuiasMediasTest, PellucarRowsWorkedByHand) {
  Chave({500, 501});
  db::TQuery& q = janela->Q_RelatorioFrig;
  CarregaConsultaGuiaPellucar(q);
  ASSERT_EQ(q.SQL.Count(), 1);
  EXPECT_EQ(q.SQL[0].size(), 4361u);
  const std::vector<std::string> campos = {
      "CODIGO_PRODUTO", "SEQUENCIAL_PEDIDO", "DESCRICAO",        "QUANTIDADE", "PESO",
      "CONSIGNATARIO",  "DESTINO",           "ENDERECO_DESTINO", "NOTAS"};
  std::vector<std::string> linhas = Linhas(q, campos);
  // CODIGO_PRODUTO is the order; rows of one product come in no fixed order.
  std::vector<std::string> codigos;
  for (const auto& l : linhas) codigos.push_back(l.substr(0, 2));
  EXPECT_TRUE(std::is_sorted(codigos.begin(), codigos.end()));
  std::sort(linhas.begin(), linhas.end());
  const std::vector<std::string> esperadas = {
      // Order 500 holds invoices 15 (client 1001) and 18 (client 1002): one group, two clients.
      "01|500|FAT 1|16|160|DIVERSOS|DIVERSOS|DIVERSOS|15 a 18",
      "01|501|FAT 1|2|20|Bom Preço S/A|Cuiabá - MT| 7|15 a 18",
      "02|501|CERT 2|3|30|Bom Preço S/A|Cuiabá - MT| 7|15 a 18",
      // 40 % of 100; the factor is empty, so the quantity stays 4.
      "03|500|DIANTEIRO|4|40|Serra Azul Ltda|Goiânia - GO|Av. Goiás 55|15 a 18",
      // Factor 2, no percentage: the whole weight.
      "03|500|TRASEIRO|8|100|Serra Azul Ltda|Goiânia - GO|Av. Goiás 55|15 a 18",
      // A summed weight of 0 gives 0 whatever the percentage; a factor of 0 keeps the quantity.
      "04|501|FAT 4|1|0|Bom Preço S/A|Cuiabá - MT| 7|15 a 18",
  };
  EXPECT_EQ(linhas, esperadas);
  q.First();
  EXPECT_EQ(q.FieldByName("QUANTIDADE_TOTAL").AsInteger(), 6);
  EXPECT_DOUBLE_EQ(q.FieldByName("PESO_TOTAL").AsFloat(), 350);
  EXPECT_EQ(q.FieldByName("MEIO_TRANSPORTE").AsString(), "CAMINHAO BAU FRIGORIFICO PLACA: QAB-1234");
  EXPECT_EQ(q.FieldByName("HORA_LACRE").AsString(), "14:35");
  EXPECT_EQ(q.FieldByName("PONTO_EMBARQUE").AsString(), "Campo Verde - MT");
  EXPECT_EQ(q.FieldByName("ENDERECO_ORIGEM").AsString(), "Rua das Palmeiras 120");
  EXPECT_EQ(q.FieldByName("MARCA").AsString(), " ");
  EXPECT_EQ(q.FieldByName("SIF").AsString(), "2817");
  EXPECT_TRUE(q.FieldByName("ESTABELECIMENTO_ORIGEM").IsNull());

  // One invoice: its number alone.
  Chave({501});
  CarregaConsultaGuiaPellucar(q);
  EXPECT_EQ(Linhas(q, {"CODIGO_PRODUTO", "NOTAS", "CONSIGNATARIO"}),
            (std::vector<std::string>{"01|17|Bom Preço S/A", "02|17|Bom Preço S/A", "04|17|Bom Preço S/A"}));
  // Key 0 empty: no row.
  Chave({});
  CarregaConsultaGuiaPellucar(q);
  EXPECT_TRUE(q.IsEmpty());
}

// Orvelane: per invoice too, invoice by invoice and then in product order; one client an invoice,
// so "DIVERSOS" never shows; SIF is the product's.
TEST_F(ConsultasGuiasMediasTest, OrvelaneRowsWorkedByHand) {
  Chave({500, 501});
  db::TQuery& q = janela->Q_RelatorioFrig;
  q.Close();
  q.SQL.Clear();
  for (const auto& l : kConsultaGuiaOrvelane) q.SQL.Add(l);
  EXPECT_EQ(q.SQL.Count(), 75);
  q.Open();
  std::vector<std::string> linhas =
      Linhas(q, {"NOTAS", "CODIGO_PRODUTO", "DESCRICAO", "QUANTIDADE", "PESO", "CONSIGNATARIO", "SIF"});
  // The two composition rows of product 3 come in no fixed order.
  std::sort(linhas.begin(), linhas.end());
  const std::vector<std::string> esperadas = {
      "15|01|FAT 1|15|150|Serra Azul Ltda|2817",   "15|03|DIANTEIRO|4|40|Serra Azul Ltda|2817",
      "15|03|TRASEIRO|8|100|Serra Azul Ltda|2817", "17|01|FAT 1|2|20|Bom Preço S/A|2817",
      "17|02|CERT 2|3|30|Bom Preço S/A|2817",      "17|04|FAT 4|1|0|Bom Preço S/A|<null>",
      "18|01|FAT 1|1|10|Bom Preço S/A|2817",
  };
  EXPECT_EQ(linhas, esperadas);
  std::vector<std::string> ordem;
  for (q.First(); !q.Eof(); q.Next())
    ordem.push_back(q.FieldByName("NOTAS").AsString() + "|" + q.FieldByName("CODIGO_PRODUTO").AsString());
  EXPECT_TRUE(std::is_sorted(ordem.begin(), ordem.end()));
  EXPECT_FALSE(q.FindField("NOTA_INI"));
}

}  // namespace
