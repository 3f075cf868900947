// The shared steps with values a client could pass: copies, seal time, issue date, the empty
// report query, the text choices and the document type.
#include <gtest/gtest.h>

#include "CertificadoFixture.h"
#include "forms/Dialogs.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"
#include "printing/common/PassosCertificado.h"

namespace {

class PassosTest : public ::testing::Test, public certtest::Certificado {
 protected:
  std::string Itens() const { return janela->RDprint1.DumpItems(); }
  TF_CertificadoInspecao* w = nullptr;
};

TEST_F(PassosTest, CopiesSealTimeAndIssueDate) {
  Seleciona({});
  w = janela.get();
  cert::Execucao e(&w);
  const struct {
    const char* texto;
    const char* impresso;  // nullptr: nothing placed
  } vias[] = {{"", nullptr},  {"0", nullptr},      {"7", "07"},
              {"120", "120"}, {"edVias", nullptr}, {"-3", nullptr}};
  int linha = 0;
  for (const auto& c : vias) {
    janela->edVias->setText(c.texto);
    cert::ImprimeVias(e, ++linha, 10);
  }
  janela->VizuviDateTimeEdit3->SetTime(0);
  cert::ImprimeHoraLacre(e, 20, 10);
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(6, 5, 0, 0));
  cert::ImprimeHoraLacre(e, 21, 10);
  e.dataEmissao = cert::DataEmissao(&w);  // empty editor: today (2024-03-07)
  cert::ImprimeDataEmissao(e, 30, 1, 5, 20);
  janela->edit_data_emissao->SetDate(forms::EncodeDate(2025, 1, 9));
  e.dataEmissao = cert::DataEmissao(&w);
  cert::ImprimeDataEmissao(e, 31, 1, 5, 20, "YYYY");
  EXPECT_EQ(Itens(),
            "1;3;10;64;07\n"
            "1;4;10;64;120\n"
            "1;21;10;64;06:05:00\n"
            "1;30;1;16;07\n1;30;5;16;Março\n1;30;20;16;24\n"
            "1;31;1;16;09\n1;31;5;16;Janeiro\n1;31;20;16;2025\n");
}

// Products invoiced but no item rows in the report: no stamp, no item; the observation and the
// stars fill lines 12 to 22 and the footer has sums 0.
TEST_F(PassosTest, EmptyReportQuery) {
  Pedido(500, 1, 1001, true, "SEM ITENS");
  Item(500, 1, 10, 1);
  Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
  Seleciona({500});
  ASSERT_TRUE(janela->Q_RelatorioFrig.IsEmpty());
  w = janela.get();
  ImprimeCertificadoSanitarioUlmaritaAlimentos(&w);
  EXPECT_TRUE(Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA").IsNull());
  const std::string itens = Itens();
  EXPECT_NE(itens.find("1;12;7;64;OBS: SEM ITENS****"), std::string::npos) << itens;
  EXPECT_NE(itens.find("1;22;7;64;" + std::string(130, '*') + "\n"), std::string::npos) << itens;
  EXPECT_NE(itens.find("1;24;75;64;          0,000\n"), std::string::npos) << itens;
  EXPECT_NE(itens.find("1;24;95;64;    0,000\n"), std::string::npos) << itens;
  EXPECT_EQ(janela->RDprint1.Pages().size(), 1u);
}

TEST_F(PassosTest, TextChoices) {
  Pedido(500);
  Item(500, 1, 10, 1);
  Seleciona({500});
  janela->Q_RelatorioFrig.First();
  w = janela.get();
  const struct {
    const char* edit;
    const char* aparado;
    const char* simples;
  } casos[] = {
      {"", "Distribuidora de Carnes Serra Azul Ltda", "reserva"},
      {"   ", "Distribuidora de Carnes Serra Azul Ltda", "   "},
      {" Outro ", " Outro ", " Outro "},
  };
  for (const auto& c : casos) {
    janela->edit_consignatario->setText(c.edit);
    EXPECT_EQ(cert::EscolheTextoAparado(&w, &TF_CertificadoInspecao::edit_consignatario, "CONSIGNATARIO"),
              c.aparado);
    EXPECT_EQ(cert::EscolheTextoSimples(&w, &TF_CertificadoInspecao::edit_consignatario, "reserva"),
              c.simples);
  }
  EXPECT_EQ(cert::EstabelecimentoOrigem(&w), "Vale do Tarumã - S.I.F 2817");
  EXPECT_EQ(cert::Copia("Frigorífico Vale do Tarumã Ltda", 26), "Frigorífico Vale do Tarumã");
  for (int item : {0, 1, 2}) {
    janela->VizuviRadioGroup1->SetItemIndex(item);
    EXPECT_EQ(cert::TipoDocumento(&w), item == 0 ? "G" : "C");
  }
}

// The per-order edible check and the per-item stamp of the routines that use them.
TEST_F(PassosTest, PerOrderCheckAndPerItemStamp) {
  Pedido(500);
  Item(500, 1, 10, 1, "2817", 0);
  Item(500, 2, 20, 2, "2817", 0);
  Seleciona({500}, 77);
  janela->Q_RelatorioFrig.First();
  w = janela.get();
  EXPECT_EQ(cert::VerificaProdutoComestivel(&w, cert::EscopoComestivel::Pedido), 0);
  janela->Q_RelatorioFrig.Next();
  cert::GravaDocumentoLoteEntrada(&w, cert::VarianteGravacao::PorItem, {"/*PRG#1*/", "/*PRG#2*/"});
  EXPECT_TRUE(
      Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1").IsNull());
  EXPECT_EQ(
      Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 2").AsInteger(),
      77);
}

}  // namespace
