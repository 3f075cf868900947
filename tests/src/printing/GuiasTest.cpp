// The eight two-level transit guides on the stand-in ERP: whole pages of each guide (one page, a
// full page with and without an observation, a page and one row), the no-products abort, the
// fixed-line footers under "METODO_C" and another method, the SIF list with the column offset,
// the footer choice, the page sums of the shared footers, Kelvora's pages and memo, the edible
// check and the stamp.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <functional>
#include <vector>

#include "CertificadoFixture.h"
#include "PaginasEsperadas.h"
#include "forms/Dialogs.h"
#include "host/PrintingRoutines.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/RodapesGuia.h"

namespace {

using Rotina = void (*)(TF_CertificadoInspecao**);

struct Guia {
  const char* nome;
  Rotina rotina;
  int linhasPagina;  // item rows that fill one page
};

const Guia kGuias[] = {
    {"ulmarita", ImprimeGuiaTransitoUlmaritaAlimentos, 12},
    {"zorlinde", ImprimeGuiaTransitoZorlinde, 9},
    {"quenmora", ImprimeGuiaTransitoQuenmora, 10},
    {"pravento", ImprimeGuiaTransitoPravento, 11},  // each row with its validity line
    {"sildoran", ImprimeGuiaTransitoSildoran, 12},
    {"nuvessa", ImprimeGuiaTransitoSildoranNuvessa, 12},
    {"kelvora", ImprimeGuiaTransitoKelvora, 9},
    {"henwarro", ImprimeGuiaTransitoHenwarro, 9},
};

class GuiasTest : public ::testing::Test, public certtest::Certificado {
 protected:
  GuiasTest() {
    Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "VALUES (1, 0, 0)");
    janela->RDprint1.OnError = [this](mp::TRDprint&, const std::string& m) { erros.push_back(m); };
  }
  void Parametros(int imprimeDados, int somaFrete) {
    Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :i, SOMA_FRETE_NOTA = :s",
        {{"i", imprimeDados}, {"s", somaFrete}});
  }
  // The host's part, with the company's print switches open and the guide's document type.
  void Prepara(const std::vector<int>& pedidos) {
    Seleciona(pedidos);
    janela->Q_Verifica_Imprime_Dados.Close();
    janela->Q_Verifica_Imprime_Dados.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    janela->Q_Verifica_Imprime_Dados.Open();
    janela->VizuviRadioGroup1->SetItemIndex(0);
    erros.clear();
  }
  void Imprime(Rotina r) {
    TF_CertificadoInspecao* w = janela.get();
    r(&w);
  }
  std::string Textos() const { return janela->RDprint1.DumpItems(); }
  bool Tem(const std::string& item) const { return Textos().find(item) != std::string::npos; }
  // An order of `n` rows with production and validity dates.
  void PedidoComItens(int pedido, int n, const std::string& observacao = "") {
    Pedido(pedido, 1, 1001, true, observacao);
    Itens(pedido, n);
    Sql("UPDATE VESKA_VEN.ITEM_PEDIDO SET DATA_PRODUCAO = TO_DATE('01/03/2024', 'DD/MM/YYYY'), "
        "DATA_VALIDADE = TO_DATE('01/03/2025', 'DD/MM/YYYY')");
  }
  void Campos() {
    janela->edVias->setText("2");
    janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  }

  std::vector<std::string> erros;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// One page of three rows with an observation in the memo and the order.
TEST_F(GuiasTest, OnePage) {
  PedidoComItens(500, 3, "PRODUTO CONGELADO");
  for (const Guia& g : kGuias) {
    SCOPED_TRACE(g.nome);
    Prepara({500});
    Campos();
    janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint1.DumpText(), std::string("guia_") + g.nome + "_uma_pagina.txt");
  }
}

// Rows that fill the item area: without an observation the footer follows at once; with one the
// page breaks first; one row more carries on to a second page with its own sums.
TEST_F(GuiasTest, FullPageAndOneRowMore) {
  for (const Guia& g : kGuias) {
    SCOPED_TRACE(g.nome);
    Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
    Sql("DELETE VESKA_VEN.PEDIDO");
    Sql("DELETE VESKA_MAT.NOTA_SAIDA");
    Sql("DELETE VESKA_VEN.ITEM_SAIDA_PRODUTO");
    PedidoComItens(500, g.linhasPagina);
    PedidoComItens(501, 1);
    Prepara({500});
    janela->Memo1->setPlainText("");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint1.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_cheia.txt");
    Prepara({500});
    janela->Memo1->setPlainText("MANTER REFRIGERADO");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint1.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_cheia_obs.txt");
    Prepara({500, 501});
    janela->Memo1->setPlainText("");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint1.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_e_uma.txt");
  }
}

// The observation's three sources (edObsGeral, Memo1 and the order's observation in DBMemo1) are
// joined with one blank, by the Quenmora certificate and the sliced-style guides too: "OBS: A B C"
// and the stars, where they printed "OBS: ABC".
TEST_F(GuiasTest, ObservationSourcesJoinedWithABlank) {
  PedidoComItens(500, 1, "C");
  const struct {
    const char* nome;
    Rotina rotina;
    int linha, coluna, largura;
  } casos[] = {
      {"quenmora certificate", ImprimeCertificadoSanitarioQuenmora, 16, 4, 132},
      {"ulmarita guide", ImprimeGuiaTransitoUlmaritaAlimentos, 13, 13, 125},
      {"zorlinde guide", ImprimeGuiaTransitoZorlinde, 16, 8, 128},
      {"quenmora guide", ImprimeGuiaTransitoQuenmora, 16, 5, 132},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Prepara({500});
    janela->Q_Empresa.Close();
    janela->Q_Empresa.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    janela->Q_Empresa.Open();
    janela->edObsGeral->setText("A");
    janela->Memo1->setPlainText("B");
    Imprime(c.rotina);
    std::string fatia = "OBS: A B C";
    fatia += std::string(static_cast<size_t>(c.largura) - fatia.size(), '*');
    EXPECT_TRUE(Tem("1;" + std::to_string(c.linha) + ";" + std::to_string(c.coluna) + ";64;" + fatia + "\n"))
        << Textos();
  }
}

// Quenmora checks the invoiced products first: without any, the message and the silent abort,
// nothing placed, nothing stamped.
TEST_F(GuiasTest, NothingInvoicedAborts) {
  Pedido(500, 1, 1001, false);
  Itens(500, 2);
  Prepara({500});
  dialogs.Expect(forms::mtError, "Não há produtos para imprimir!", forms::mrOk);
  EXPECT_THROW(Imprime(ImprimeGuiaTransitoQuenmora), forms::EAbort);
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL").AsInteger(),
      0);
}

// Edible and inedible products together give 1 whichever comes first.
TEST_F(GuiasTest, EdibleProductDecides) {
  for (bool comestivelPrimeiro : {true, false}) {
    SCOPED_TRACE(comestivelPrimeiro);
    Sql("DELETE VESKA_VEN.PRODUTO");
    Sql("DELETE VESKA_VEN.ITEM_SAIDA_PRODUTO");
    Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
    Sql("DELETE VESKA_VEN.PEDIDO");
    Sql("DELETE VESKA_MAT.NOTA_SAIDA");
    Pedido(500);
    Item(500, 1, 10, 1, "2817", comestivelPrimeiro ? 1 : 0);
    Item(500, 2, 10, 1, "2817", comestivelPrimeiro ? 0 : 1);
    Item(500, 3, 10, 1, "2817", 0);
    Prepara({500});
    TF_CertificadoInspecao* w = janela.get();
    EXPECT_EQ(cert::VerificaProdutoComestivel(&w, cert::EscopoComestivel::ListaPedidos), 1);
    EXPECT_EQ(cert::VerificaProdutoComestivel(&w, cert::EscopoComestivel::Pedido), 1);
  }
  Sql("UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = 0");
  TF_CertificadoInspecao* w = janela.get();
  EXPECT_EQ(cert::VerificaProdutoComestivel(&w, cert::EscopoComestivel::ListaPedidos), 0);
}

// The guides stamp the selected orders' batches of their own plant with "G" and the number; the
// per-item form stamps one order's one product.
TEST_F(GuiasTest, BatchStampBothForms) {
  Pedido(500);
  Item(500, 1, 100, 1, "2817");
  Item(500, 2, 200, 2, "4410");
  Item(500, 3, 300, 3, "2817");
  Prepara({500});
  Imprime(ImprimeGuiaTransitoSildoran);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE TIPO_DOCUMENTO = 'G' AND "
                   "NUMERO_DOCUMENTO = 4711")
                .AsInteger(),
            2);
  EXPECT_TRUE(
      Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 2").IsNull());

  Prepara({500});
  janela->NumeroDocumentoEmitido = 99;
  janela->VizuviRadioGroup1->SetItemIndex(2);
  janela->Q_RelatorioFrig.First();
  janela->Q_RelatorioFrig.Next();
  janela->Q_RelatorioFrig.Next();  // product 3
  TF_CertificadoInspecao* w = janela.get();
  cert::GravaDocumentoLoteEntrada(&w, cert::VarianteGravacao::PorItem);
  EXPECT_EQ(
      Scalar(
          "SELECT TIPO_DOCUMENTO || NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 3")
          .AsString(),
      "C99");
  EXPECT_EQ(
      Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1").AsInteger(),
      4711);
}

// The Sildoran footer under each method with two SIF numbers and DeslocamentoColuna 3: the list
// moves the offset by 5 a number and gives it back; the footer prints the page's sums.
TEST_F(GuiasTest, SildoranFooterMethodsAndSifList) {
  Pedido(500);
  Itens(500, 2);
  // The footer reads the last row: order 600 of the second plant.
  Pedido(600, 2, 1002, true, "OBSERVACAO DO PEDIDO");
  Itens(600, 1, 20);
  for (const char* metodo : {"METODO_A", "METODO_C"}) {
    SCOPED_TRACE(metodo);
    Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = :m", {{"m", std::string(metodo)}});
    Prepara({500, 600});
    janela->DeslocamentoColuna = 3;
    janela->CopiaSomaPeso = 999;
    janela->CopiaSomaQuantidade = 999;
    Imprime(ImprimeGuiaTransitoSildoran);
    EXPECT_EQ(janela->DeslocamentoColuna, 3);
    const bool c = std::string(metodo) == "METODO_C";
    // Totals of the page: 1000.5 + 1111.611 + 1000.5 and 10 + 11 + 10.
    EXPECT_TRUE(Tem("1;23;74;64;      3.112,611\n")) << Textos();
    EXPECT_TRUE(Tem("1;23;95;64;    31,00\n")) << Textos();
    EXPECT_EQ(janela->CopiaSomaPeso, c ? 3112.611 : 999);
    if (c) {
      EXPECT_TRUE(Tem("1;26;48;64;S.I.F.\n1;26;53;64; 2817\n1;26;58;64; 4410\n1;26;100;64;")) << Textos();
      EXPECT_TRUE(Tem("1;30;18;64;OBSERVACAO DO PEDIDO\n")) << Textos();
      EXPECT_TRUE(Tem("1;32;80;16;07\n1;32;98;16;Março\n1;32;129;16;2024\n")) << Textos();
      EXPECT_FALSE(Tem(";26;42;"));  // no origin under "METODO_C"
    } else {
      // The list right after the origin (42 to 62), where its columns 55 and 60 lie inside it.
      EXPECT_TRUE(Tem("1;26;42;64;Araguaia - S.I.F 4410\n1;26;63;64;,2817\n1;26;68;64;,4410\n1;26;100;64;"))
          << Textos();
      EXPECT_TRUE(Tem("1;33;89;16;07\n1;33;99;16;Março\n1;34;128;16;2024\n")) << Textos();
      EXPECT_FALSE(Tem("S.I.F.\n"));
    }
  }
}

// The Sildoran guide with the default footer (IMPRIME_DADOS_CERTIFICADO 1, SOMA_FRETE_NOTA 0),
// written from the form's tables: that footer starts on line 22, so the item area is lines 11 to
// 21. 21 rows and two memo lines: page 1 holds rows 1 to 11, page 2 rows 12 to 21 and the star
// line on line 21, page 3 the memo's lines; each page closed by the default footer with its own
// sums. (With twelve item lines, row 12 and the second memo line stood on the footer's line 22.)
TEST_F(GuiasTest, SildoranDefaultFooterPageFromItsLayout) {
  using certtest::Direita;
  using certtest::kEmpresa;
  Pedido(500);
  ItensTabela(500, 1, 21);
  Parametros(1, 0);
  Prepara({500});
  janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
  Imprime(ImprimeGuiaTransitoSildoran);
  std::vector<certtest::Texto> t;
  auto rodape = [&t](int p, const std::string& peso, const std::string& quantidade) {
    const std::vector<certtest::Texto> bloco = {
        {p, 22, 25, 64, "120500"},
        {p, 22, 49, 64, "0"},
        {p, 22, 71, 64, Direita(peso, 15)},
        {p, 22, 92, 64, Direita(quantidade, 9)},
        {p, 22, 107, 64, "0 GRAUS"},
        {p, 25, 31, 64, "Campo Verde - MT"},
        {p, 25, 95, 64, kEmpresa},
        {p, 26, 31, 64, "HENWARRO"},
        {p, 28, 31, 64, "HENWARRO - S.I.F 2817"},
        {p, 28, 95, 64, kEmpresa},
        {p, 29, 30, 64, "RODOVIARIO"},
        {p, 29, 95, 64, "Goiânia - GO"},
        {p, 30, 40, 64, "10:30"},
        {p, 31, 96, 64, "778899 / S.I.F 2817"},
        {p, 33, 71, 64, "00"},
        {p, 36, 48, 16, Direita("Campo Verde", 24)},
        {p, 36, 92, 16, "07"},
        {p, 36, 104, 16, "Março"},
        {p, 36, 134, 16, "24"},
    };
    t.insert(t.end(), bloco.begin(), bloco.end());
  };
  for (int i = 1; i <= 11; ++i) certtest::LinhaItem(t, 1, 10 + i, i, {10, 68, 92, 108}, 9);
  rodape(1, "665,500", "66,00");
  for (int i = 12; i <= 21; ++i) certtest::LinhaItem(t, 2, i - 1, i, {10, 68, 92, 108}, 9);
  t.push_back({2, 21, 8, 16, std::string(73, '*')});
  rodape(2, "1.655,000", "165,00");
  t.push_back({3, 11, 6, 16, "OBS : "});
  t.push_back({3, 11, 6, 16, "      MANTER REFRIGERADO"});
  t.push_back({3, 12, 6, 16, "      CARGA LACRADA"});
  rodape(3, "0,000", "0,00");
  certtest::ComparaTabela(janela->RDprint1, t);
}

// Henwarro's footer rows under "METODO_C" and the choice of the shared footer by the company's
// switches; the shared footer prints the brand word and the page's sums (not stale copies).
TEST_F(GuiasTest, FooterChoiceAndSharedFooterSums) {
  Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = 'METODO_C'");
  Pedido(500);
  Itens(500, 10);
  const struct {
    int imprime, soma;
    bool padrao;
  } casos[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.imprime) + std::to_string(c.soma));
    Parametros(c.imprime, c.soma);
    Prepara({500});
    janela->CopiaSomaPeso = 999;
    Imprime(ImprimeGuiaTransitoHenwarro);
    ASSERT_EQ(janela->RDprint1.Pages().size(), 2u);
    if (c.padrao) {
      EXPECT_TRUE(Tem("1;26;31;64;HENWARRO\n")) << Textos();
      EXPECT_TRUE(Tem("1;28;31;64;HENWARRO - S.I.F 2817\n")) << Textos();
      // Page 1: rows 1 to 9; page 2: row 10 alone (2000.499 and 19).
      EXPECT_TRUE(Tem("2;22;71;64;      2.000,499\n2;22;92;64;    19,00\n")) << Textos();
      EXPECT_TRUE(Tem("2;36;134;16;24\n")) << Textos();
    } else {
      EXPECT_TRUE(Tem("1;28;52;64;S.I.F.\n1;28;58;64; 2817\n")) << Textos();
      EXPECT_TRUE(Tem("2;23;71;64;      2.000,499\n")) << Textos();
      EXPECT_TRUE(Tem("2;34;45;16;")) << Textos();
      EXPECT_DOUBLE_EQ(janela->CopiaSomaPeso, 2000.499);
    }
  }
}

// Kelvora breaks its pages like the other line-style guides; its memo is given back exactly as
// the host had it (lines, blanks and a last line break) on success and when a step fails.
TEST_F(GuiasTest, KelvoraPagesAndMemo) {
  PedidoComItens(500, 12, "OBS DO PEDIDO");
  Prepara({500});
  janela->Memo1->setPlainText("LINHA UM\nLINHA DOIS");
  Imprime(ImprimeGuiaTransitoKelvora);
  ASSERT_EQ(janela->RDprint1.Pages().size(), 2u);
  EXPECT_TRUE(Tem("1;23;7;64;")) << Textos();
  EXPECT_FALSE(Tem("1;24;7;64;")) << Textos();
  EXPECT_TRUE(Tem("2;15;7;64;")) << Textos();
  // Rows 10 to 12, the star line, then the memo's lines with the order observation appended.
  EXPECT_TRUE(Tem("2;18;6;16;*****")) << Textos();
  EXPECT_TRUE(Tem("2;19;6;16;      LINHA UM\n2;20;6;16;      LINHA DOIS OBS DO PEDIDO\n")) << Textos();
  EXPECT_EQ(janela->Memo1->toPlainText().toStdString(), "LINHA UM\nLINHA DOIS");
  // The year at column 143 is refused on both pages of the window's 136-column job.
  EXPECT_EQ(erros.size(), 2u);

  Prepara({500});
  const std::string memo = "  LINHA UM \n\nLINHA DOIS\n";
  janela->Memo1->setPlainText(QString::fromStdString(memo));
  Sql("DROP TABLE VESKA.CONFIG_VESKA");
  EXPECT_THROW(Imprime(ImprimeGuiaTransitoKelvora), std::exception);
  EXPECT_EQ(janela->Memo1->toPlainText().toStdString(), memo);
}

// Pravento's validity line: an item that would start on the last line of the area goes to the
// next page; the year at column 152 needs a wider job than the window's 136 columns.
TEST_F(GuiasTest, PraventoValidityLineAndWideYear) {
  PedidoComItens(500, 11);
  Prepara({500});
  Imprime(ImprimeGuiaTransitoPravento);
  EXPECT_EQ(janela->RDprint1.Pages().size(), 1u);
  EXPECT_TRUE(Tem("1;36;7;64;PRODUCAO: 01/03/2024 VALIDADE: 01/03/2025***")) << Textos();
  EXPECT_EQ(erros, std::vector<std::string>{"Erro #09 - (POSIÇÃO INVÁLIDA) Linha 51, Coluna 152"});

  Prepara({500});
  janela->CheckBox1->setChecked(false);
  janela->RDprint1.TamanhoQteColunas = 160;
  Imprime(ImprimeGuiaTransitoPravento);
  EXPECT_FALSE(Tem("PRODUCAO:")) << Textos();
  EXPECT_TRUE(Tem("1;51;152;16;2024\n")) << Textos();
  EXPECT_TRUE(erros.empty());
}

}  // namespace

namespace {

// Zorlinde's alternative page model: items from line 16, twelve a page, its footer from line 29
// and "CONTINUA..." two lines below the item area.
TEST_F(GuiasTest, ZorlindeAlternativeModel) {
  PedidoComItens(500, 13);
  Prepara({500});
  janela->ModeloAlternativo = 1;
  Imprime(ImprimeGuiaTransitoZorlinde);
  ASSERT_EQ(janela->RDprint1.Pages().size(), 2u);
  EXPECT_TRUE(Tem("1;16;8;64;CORTE BOVINO 1\n")) << Textos();
  EXPECT_TRUE(Tem("1;27;8;64;CORTE BOVINO 12\n")) << Textos();
  EXPECT_TRUE(Tem("1;29;32;64;120500\n")) << Textos();
  EXPECT_TRUE(Tem("1;30;125;64;CONTINUA...\n")) << Textos();
  EXPECT_TRUE(Tem("1;49;50;16;")) << Textos();
  EXPECT_TRUE(Tem("2;16;8;64;CORTE BOVINO 13\n")) << Textos();
}

// An empty report query: no stamp, no item row; the sliced style fills the whole area and prints
// one footer, the line style prints no star line and goes on with the memo's lines.
TEST_F(GuiasTest, EmptyReportQuery) {
  Pedido(500);
  Item(500, 1, 10, 1);
  Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
  Prepara({500});
  ASSERT_TRUE(janela->Q_RelatorioFrig.IsEmpty());
  Imprime(ImprimeGuiaTransitoUlmaritaAlimentos);
  EXPECT_TRUE(Tem("1;12;13;64;*****")) << Textos();
  EXPECT_TRUE(Tem("1;23;13;64;*****")) << Textos();
  EXPECT_TRUE(Tem("1;24;75;64;          0,000\n")) << Textos();
  EXPECT_EQ(janela->RDprint1.Pages().size(), 1u);

  Prepara({500});
  janela->Memo1->setPlainText("SEM ITENS");
  Imprime(ImprimeGuiaTransitoSildoran);
  EXPECT_FALSE(Tem("*")) << Textos();
  EXPECT_TRUE(Tem("1;11;6;16;      SEM ITENS\n")) << Textos();
  EXPECT_TRUE(Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA").IsNull());
}

// A guide without rows in a window that printed before: its footer shows zero totals, not the
// earlier guide's.
TEST_F(GuiasTest, EmptyGuideAfterAnotherShowsZeroTotals) {
  Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = 'METODO_C'");
  Pedido(500);
  Itens(500, 10);
  Prepara({500});
  Imprime(ImprimeGuiaTransitoHenwarro);
  ASSERT_TRUE(Tem("2;23;71;64;      2.000,499\n")) << Textos();
  Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
  Prepara({500});
  ASSERT_TRUE(janela->Q_RelatorioFrig.IsEmpty());
  Imprime(ImprimeGuiaTransitoHenwarro);
  EXPECT_TRUE(Tem("1;23;71;64;          0,000\n")) << Textos();
  EXPECT_FALSE(Tem("2.000,499")) << Textos();
  EXPECT_DOUBLE_EQ(janela->SomaPeso, 0);
  EXPECT_DOUBLE_EQ(janela->SomaQuantidade, 0);
}

// Pravento's origin: under "METODO_C" only with the transfer split, which prints its edit.
TEST_F(GuiasTest, PraventoOriginByMethod) {
  PedidoComItens(500, 1);
  const struct {
    const char* metodo;
    bool transferencia;
    const char* origem;  // nullptr: none
  } casos[] = {{"METODO_A", false, "Vale do Tarumã - S.I.F 2817"},
               {"METODO_C", false, nullptr},
               {"METODO_C", true, "ORIGEM X"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.metodo) + (c.transferencia ? " transfer" : ""));
    Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = :m", {{"m", std::string(c.metodo)}});
    Prepara({500});
    janela->CheckBox2->setChecked(c.transferencia);
    janela->edtEstabelecimentoOrigem->setText("ORIGEM X");
    Imprime(ImprimeGuiaTransitoPravento);
    if (c.origem)
      EXPECT_TRUE(Tem(std::string("1;43;35;64;") + c.origem + "\n")) << Textos();
    else
      EXPECT_FALSE(Tem(";43;35;")) << Textos();
  }
}

}  // namespace
