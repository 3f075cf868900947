// The column-to-JSON mapping lists of the bank-slip service.
#include <gtest/gtest.h>

#include "bankslip/UDeDadosParaJSON.h"

TEST(MapaJsonTest, ListsAreLoadedInRowOrderAndFreedAtTheEnd) {
  ASSERT_NE(MapaCamposTitulo, nullptr);  // built when the library loaded
  EXPECT_EQ(MapaCamposTitulo->Count(), 59);
  EXPECT_EQ(MapaCamposImpressao->Count(), 1);
  EXPECT_EQ(MapaCamposCedente->Count(), 11);
  EXPECT_EQ(MapaCamposConta->Count(), 10);
  EXPECT_EQ(MapaCamposConvenio->Count(), 15);
  int vazias = 0;
  for (int i = 0; i < MapaCamposTitulo->Count(); ++i)
    if (MapaCamposTitulo->Strings(i).empty() && MapaCamposTitulo->Objects(i)->NomeColunaDataSet().empty())
      ++vazias;
  EXPECT_EQ(vazias, 26);

  struct Case {
    TListaMapa* lista;
    const char* chave;
    const char* coluna;
    const char* campo;
    TJSONTipoCampo tipo;
  } cases[] = {{MapaCamposTitulo, "VALOR", "VALOR", "TituloValor", tpMoney},
               {MapaCamposTitulo, "LOCAL_PAGAMENTO", "LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
               {MapaCamposTitulo, "hibrido", "hibrido", "hibrido", tpBoolean},
               {MapaCamposTitulo, "CODIGO_PROTESTO", "CODIGO_PROTESTO", "titulocodprotesto", tpString},
               {MapaCamposImpressao, "TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO",
                "TipoImpressao", tpInteger},
               {MapaCamposConta, "ContaValidacaoAtiva", "", "", tpBoolean},
               {MapaCamposConvenio, "Conta", "", "", tpInteger},
               {MapaCamposCedente, "CedenteEmail", "", "", tpString}};
  for (const Case& c : cases) {
    const int i = c.lista->IndexOf(c.chave);
    ASSERT_GE(i, 0) << c.chave;
    const TDeDadosParaJSON* e = c.lista->Objects(i);
    EXPECT_EQ(e->NomeColunaDataSet(), c.coluna);
    EXPECT_EQ(e->NomeColunaAPI(), c.campo);
    EXPECT_EQ(e->TipoDoCampoJSON(), c.tipo);
  }
  EXPECT_EQ(MapaCamposTitulo->Strings(0), "LOCAL_PAGAMENTO");
  EXPECT_EQ(MapaCamposTitulo->Objects(58)->NomeColunaAPI(), "hibrido");

  FinalizarMapasDeDadosParaJSON();
  EXPECT_EQ(MapaCamposTitulo, nullptr);
  EXPECT_EQ(MapaCamposImpressao, nullptr);
  EXPECT_EQ(MapaCamposCedente, nullptr);
  EXPECT_EQ(MapaCamposConta, nullptr);
  EXPECT_EQ(MapaCamposConvenio, nullptr);
  FinalizarMapasDeDadosParaJSON();  // a second end does nothing
  InicializarMapasDeDadosParaJSON();
  EXPECT_EQ(MapaCamposTitulo->Count(), 59);
}
