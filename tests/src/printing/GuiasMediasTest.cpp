// The seven medium transit guides on the stand-in ERP, on the window's second print job: whole
// pages of each guide (one page, a full page with and without an observation, a page and one
// row, Orvelane's two invoices), the sender-town rule, the observation slices and lines, the
// order grid's key list, the billing-date lookup, and the window given back as it was (memo,
// report query, several-consignees fields) however the print ends.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <functional>
#include <stdexcept>
#include <vector>

#include "GuiasMediasFixture.h"
#include "PaginasEsperadas.h"
#include "forms/Dialogs.h"
#include "forms/NumEdit.h"
#include "host/PrintingRoutines.h"
#include "peripherals/Rotinas.h"

namespace {

using Rotina = void (*)(TF_CertificadoInspecao**);

struct Guia {
  const char* nome;
  Rotina rotina;
  int linhasPagina;  // item rows that fill one page
};

const Guia kGuias[] = {
    {"pellucar", ImprimeGuiaTransitoPellucar, 15},
    {"pellucarnorte", ImprimeGuiaTransitoPellucarNorte, 12},
    {"orvelane", ImprimeGuiaTransitoOrvelane, 15},
    {"tessaron", ImprimeGuiaTransitoTessaron, 10},
    {"tessaronpara", ImprimeGuiaTransitoTessaronPara, 14},
    {"vinteral", ImprimeGuiaTransitoVinteral, 10},
    {"dalvessi", ImprimeGuiaTransitoDalvessi, 19},
};

class GuiasMediasTest : public ::testing::Test, public certtest::GuiasMedias {
 protected:
  void Imprime(Rotina r) {
    TF_CertificadoInspecao* w = janela.get();
    r(&w);
  }
  std::string Textos() const { return janela->RDprint2.DumpItems(); }
  bool Tem(const std::string& item) const { return Textos().find(item) != std::string::npos; }
  void Campos() {
    janela->edVias->setText("2");
    janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  }
  void Limpa() {
    for (const char* t :
         {"VESKA_VEN.ITEM_PEDIDO", "VESKA_VEN.PEDIDO", "VESKA_MAT.NOTA_SAIDA", "VESKA_VEN.ITEM_SAIDA_PRODUTO",
          "VESKA_VEN.ITEM_PEDIDO_LOTE", "VESKA_PCP.LOTE_ENTRADA"})
      Sql(std::string("DELETE ") + t);
  }
  // An order of n rows, products from `primeiro` on.
  void PedidoCompleto(int pedido, int n, int primeiro = 1, const std::string& observacao = "",
                      int cliente = 1001) {
    Pedido(pedido, 1, cliente, true, observacao);
    Itens(pedido, n, primeiro);
    Completa();
  }

  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// One page of three rows with an observation in the memo and the order.
TEST_F(GuiasMediasTest, OnePage) {
  PedidoCompleto(500, 3, 1, "PRODUTO CONGELADO");
  for (const Guia& g : kGuias) {
    SCOPED_TRACE(g.nome);
    PreparaMedia({500});
    Campos();
    janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint2.DumpText(), std::string("guia_") + g.nome + "_uma_pagina.txt");
    EXPECT_EQ(janela->Memo1->toPlainText().toStdString(), "MANTER REFRIGERADO\nCARGA LACRADA");
    EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
  }
}

// Rows that fill the page: without an observation the footer follows at once; with one the
// observation takes its lines; one row more carries on to a second page with its own sums.
TEST_F(GuiasMediasTest, FullPageAndOneRowMore) {
  for (const Guia& g : kGuias) {
    SCOPED_TRACE(g.nome);
    Limpa();
    PedidoCompleto(500, g.linhasPagina);
    PedidoCompleto(501, 1, 30);
    PreparaMedia({500});
    janela->Memo1->setPlainText("");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint2.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_cheia.txt");
    PreparaMedia({500});
    janela->Memo1->setPlainText("MANTER REFRIGERADO");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint2.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_cheia_obs.txt");
    PreparaMedia({500, 501});
    janela->Memo1->setPlainText("");
    Imprime(g.rotina);
    certtest::ComparaPaginas(janela->RDprint2.DumpText(),
                             std::string("guia_") + g.nome + "_pagina_e_uma.txt");
  }
}

// An empty report query prints one page: no item rows, the footer with zero totals and today's
// date where the date comes from the rows; the window's fields untouched by the rows.
TEST_F(GuiasMediasTest, EmptyQueryPrintsOnePage) {
  for (const Guia& g : kGuias) {
    SCOPED_TRACE(g.nome);
    PreparaMedia({999});
    janela->Memo1->setPlainText("");
    janela->ImprimeDiversos = true;
    Imprime(g.rotina);
    ASSERT_EQ(janela->RDprint2.Pages().size(), 1u);
    EXPECT_EQ(Textos().find("CORTE BOVINO"), std::string::npos) << Textos();
    EXPECT_EQ(Textos().find("*****"), std::string::npos) << Textos();
    EXPECT_NE(Textos().find("0,000"), std::string::npos) << Textos();
  }
}

// Orvelane: each invoice on pages of its own, the first closed by a footer with its number and
// its totals; key 0 holds exactly the orders selected in the grid.
TEST_F(GuiasMediasTest, OrvelaneTwoInvoices) {
  PedidoCompleto(500, 2);
  PedidoCompleto(501, 2, 10, "", 1002);
  PedidoCompleto(502, 1, 20);
  PreparaMedia({500, 501});
  Sql("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 502)");  // not selected in the grid
  Campos();
  janela->Memo1->setPlainText("");
  Imprime(ImprimeGuiaTransitoOrvelane);
  certtest::ComparaPaginas(janela->RDprint2.DumpText(), "guia_orvelane_duas_notas.txt");
  EXPECT_EQ(Scalar("SELECT COUNT(*) || ':' || MIN(NUMERO) || ':' || MAX(NUMERO) FROM VESKA.CLAUSULA_IN "
                   "WHERE CHAVE = 0")
                .AsString(),
            "2:500:501");
  EXPECT_EQ(janela->Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger(), 500);
}

// Pellucar's sender-town rule: a sender "VORSENA" prints company 3 and the fixed shipper over the
// edits; with CheckBox2 ticked the transfer edits still win.
TEST_F(GuiasMediasTest, PellucarSenderTown) {
  Sql("UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = 'VORSENA' WHERE CODIGO_EMPRESA = 1");
  Sql("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (3, 'Vorsena Carnes S/A')");
  PedidoCompleto(500, 2);
  for (bool transferencia : {false, true}) {
    SCOPED_TRACE(transferencia);
    PreparaMedia({500});
    janela->edit_remetente->setText("REMETENTE DIGITADO");
    janela->edit_embarcador->setText("EMBARCADOR DIGITADO");
    janela->CheckBox2->setChecked(transferencia);
    janela->edtRemetente->setText("REM TRANSF");
    janela->edtEmbarcador->setText("EMB TRANSF");
    Imprime(ImprimeGuiaTransitoPellucar);
    EXPECT_TRUE(Tem(transferencia ? "1;29;84;64;REM TRANSF\n" : "1;29;84;64;Vorsena Carnes S/A\n"))
        << Textos();
    EXPECT_TRUE(Tem(transferencia ? "1;32;86;64;EMB TRANSF\n" : "1;32;86;64;FRIGORIFICO PELLUCAR LTDA\n"))
        << Textos();
    EXPECT_FALSE(Tem("DIGITADO"));
  }
  janela->CheckBox2->setChecked(false);
}

// Pellucar's observation in 126-character slices: three slices and 20 rows take the last three
// item lines of page 1 and follow the rows on page 2, whose remaining lines get "X" lines.
TEST_F(GuiasMediasTest, PellucarObservationSlices) {
  PedidoCompleto(500, 20, 10);
  PreparaMedia({500});
  // 126 stars, "Obs:" and 248 characters: exactly three slices.
  janela->Memo1->setPlainText(QString(248, QChar('A')));
  Imprime(ImprimeGuiaTransitoPellucar);
  const std::string estrelas(126, '*');
  EXPECT_TRUE(Tem("1;23;5;64;CORTE BOVINO 21\n")) << Textos();
  EXPECT_TRUE(Tem("1;24;5;64;" + estrelas + "\n1;25;5;64;Obs:" + std::string(122, 'A') + "\n1;26;5;64;" +
                  std::string(126, 'A') + "\n1;27;18;64;"))
      << Textos();
  EXPECT_TRUE(Tem("2;19;5;64;CORTE BOVINO 29\n")) << Textos();
  EXPECT_TRUE(Tem("2;20;5;64;" + estrelas + "\n")) << Textos();
  EXPECT_TRUE(Tem("2;23;5;64;" + std::string(126, 'X') + "\n")) << Textos();
  EXPECT_TRUE(Tem("2;26;5;64;" + std::string(126, 'X') + "\n2;27;18;64;")) << Textos();
  EXPECT_EQ(janela->RDprint2.Pages().size(), 2u);
}

// PellucarNorte prints the first eight memo lines (the " X" tail went to the ninth, which is
// dropped); the window's memo comes back as the host had it.
TEST_F(GuiasMediasTest, PellucarNorteNineMemoLines) {
  PedidoCompleto(500, 2);
  PreparaMedia({500});
  const QString memo = "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9";
  janela->Memo1->setPlainText(memo);
  Imprime(ImprimeGuiaTransitoPellucarNorte);
  EXPECT_TRUE(Tem("1;14;5;16;OBS:\n1;14;9;16; L1\n")) << Textos();
  EXPECT_TRUE(Tem("1;21;9;16; L8\n")) << Textos();
  EXPECT_FALSE(Tem("L9")) << Textos();
  EXPECT_FALSE(Tem(" X X")) << Textos();
  EXPECT_EQ(janela->Memo1->toPlainText(), memo);
}

// Tessaron's footer: the order observation joins the memo's last line for the print only, the
// transfer edits print even when empty, a seal time of 0 prints nothing, the issue date comes
// from the edit when given.
TEST_F(GuiasMediasTest, TessaronFooterChoices) {
  PedidoCompleto(500, 2, 1, "OBS DO PEDIDO");
  PreparaMedia({500});
  janela->Memo1->setPlainText("LINHA UM\nLINHA DOIS ");
  janela->CheckBox2->setChecked(true);
  janela->edtRemetente->setText("REM TRANSF");
  janela->edtMarca->setText("");
  janela->edit_data_emissao->SetDate(forms::EncodeDate(2024, 1, 9));
  janela->edit_consignatario->setText("   ");
  Imprime(ImprimeGuiaTransitoTessaron);
  // Each memo line justified to 72 after a blank.
  EXPECT_TRUE(Tem("1;18;6;64;OBS:\n1;18;12;64; " + JustificaTexto("LINHA UM", 72) + "\n")) << Textos();
  EXPECT_TRUE(Tem("1;19;12;64; " + JustificaTexto("LINHA DOIS OBS DO PEDIDO", 72) + "\n1;25;")) << Textos();
  EXPECT_EQ(JustificaTexto("LINHA DOIS OBS DO PEDIDO", 72).size(), 72u);
  EXPECT_TRUE(Tem("1;27;90;64;REM TRANSF\n1;28;90;64;Distribuidora")) << Textos();
  EXPECT_FALSE(Tem(";31;35;")) << Textos();
  EXPECT_TRUE(Tem("1;35;91;16;09\n1;35;103;16;Janeiro\n1;35;132;16;24\n")) << Textos();
  EXPECT_EQ(janela->Memo1->toPlainText().toStdString(), "LINHA UM\nLINHA DOIS ");
  EXPECT_EQ(janela->RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
  janela->CheckBox2->setChecked(false);
}

// TessaronPara's footer placed at a page break among the memo's lines has the invoice and the
// series further left; the observation goes on with "OBS:" at the top of the next page.
TEST_F(GuiasMediasTest, TessaronParaFooterAmongObservationLines) {
  PedidoCompleto(500, 13);
  PreparaMedia({500});
  janela->Memo1->setPlainText("UM\nDOIS\nTRES");
  Imprime(ImprimeGuiaTransitoTessaronPara);
  EXPECT_TRUE(Tem("1;28;4;16;*****")) << Textos();
  EXPECT_TRUE(Tem("1;30;27;64;120500\n1;30;50;64;0\n")) << Textos();
  EXPECT_TRUE(Tem("2;15;4;16;OBS:\n2;15;10;16; UM")) << Textos();
  EXPECT_TRUE(Tem("2;17;10;16; TRES")) << Textos();
  EXPECT_TRUE(Tem("2;30;23;64;120500\n2;30;53;64;0\n")) << Textos();
  EXPECT_EQ(janela->RDprint2.Pages().size(), 2u);
}

// Dalvessi: the page settings it writes, "DIVERSOS" as the window decided, no seal number when
// the shipment has none, the billing date of the company, and both fields cleared afterwards.
TEST_F(GuiasMediasTest, DalvessiDiversosAndBillingDate) {
  Sql("UPDATE VESKA_VEN.ROMANEIO SET NUMERO_LACRE = NULL");
  PedidoCompleto(500, 2);
  PedidoCompleto(501, 1, 10, "", 1002);
  Sql("UPDATE VESKA_FIS.EMPRESA SET DATA_FATURAMENTO = TO_DATE('06/03/2024', 'DD/MM/YYYY') WHERE "
      "CODIGO_EMPRESA = 1");
  PreparaMedia({500, 501});
  Imprime(ImprimeGuiaTransitoDalvessi);
  EXPECT_EQ(janela->RDprint2.TamanhoQteLinhas, 68);
  EXPECT_EQ(janela->RDprint2.TamanhoQteLPP, mp::TLinhasPorPolegada::Oito);
  // Two clients: AtualizaConsignatarioDestino decided "DIVERSOS".
  EXPECT_TRUE(Tem("1;44;88;128;DIVERSOS\n")) << Textos();
  EXPECT_TRUE(Tem("1;48;84;128;DIVERSOS\n")) << Textos();
  EXPECT_FALSE(Tem(";50;84;")) << Textos();
  EXPECT_TRUE(Tem("1;51;71;64;00\n")) << Textos();
  // The company's billing date (the invoices were issued on the 5th).
  EXPECT_TRUE(Tem("1;54;97;64;06\n1;54;107;64;Março\n1;54;127;64;2024\n")) << Textos();
  EXPECT_FALSE(janela->ImprimeDiversos);
  EXPECT_FALSE(janela->DiversosDefinido);
}

// A company without a billing date: the function gives NULL in the lookup's one row. Vinteral
// then carries the invoice's issue date of the first row (the 5th), as with a billing date;
// Dalvessi, which prints the billing date itself, falls back to today (the 7th).
TEST_F(GuiasMediasTest, BillingDateOfNone) {
  Sql("UPDATE VESKA_FIS.EMPRESA SET DATA_FATURAMENTO = NULL");
  PedidoCompleto(500, 2);
  PreparaMedia({500});
  Imprime(ImprimeGuiaTransitoVinteral);
  EXPECT_TRUE(Tem("1;35;88;16;05\n1;35;99;16;Março\n1;35;126;16;24\n")) << Textos();
  PreparaMedia({500});
  Imprime(ImprimeGuiaTransitoDalvessi);
  EXPECT_TRUE(Tem("1;54;97;64;07\n1;54;107;64;Março\n1;54;127;64;2024\n")) << Textos();
}

// The billing-date lookup that fails tells the operator and stops the print (Vinteral and
// Dalvessi), instead of printing today's date; the memo comes back as it was.
TEST_F(GuiasMediasTest, BillingDateFailureStopsThePrint) {
  PedidoCompleto(500, 2, 1, "OBS DO PEDIDO");
  for (Rotina r : {ImprimeGuiaTransitoVinteral, ImprimeGuiaTransitoDalvessi}) {
    PreparaMedia({500});
    // The host's query gives a company the server does not know.
    janela->Q_RelatorioFrig.Close();
    janela->Q_RelatorioFrig.SQL.SetText(
        std::string(kSQLRelatorioFrig)
            .replace(std::string(kSQLRelatorioFrig).find("P.CODIGO_EMPRESA,"), 17, "9 CODIGO_EMPRESA,"));
    janela->Q_RelatorioFrig.Open();
    janela->Memo1->setPlainText("MEMO ");
    janela->ImprimeDiversos = true;
    dialogs.Expect(forms::mtError,
                   "Não foi possível obter a data de faturamento da empresa 9.\n"
                   "ORA-20110: Empresa 9 não cadastrada.",
                   forms::mrOk);
    EXPECT_THROW(Imprime(r), forms::EAbort);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_EQ(janela->Memo1->toPlainText().toStdString(), "MEMO ");
    EXPECT_TRUE(janela->RDprint2.Pages().at(0).items.empty());
    janela->Q_RelatorioFrig.SQL.SetText(kSQLRelatorioFrig);
  }
  EXPECT_FALSE(janela->ImprimeDiversos);  // Dalvessi clears it on every path
}

// A print that fails at the first item row, at the first footer or at the first page break gives
// the window back as it was: the memo exactly, the host's report query (open; on its first row
// where the guide loaded its own SQL),
// Dalvessi's several-consignees fields cleared.
TEST_F(GuiasMediasTest, FailureAtEachStepRestoresTheWindow) {
  PedidoCompleto(500, 3, 1, "OBS DO PEDIDO");
  PedidoCompleto(501, 20, 10);
  struct Falha {
    const char* passo;
    std::vector<int> pedidos;
    int colunas;  // the job refuses (and the test throws on) texts beyond this column
    bool quebra;  // the test throws on the first new page
  };
  const Falha falhas[] = {
      {"item row", {500}, 100, false},
      {"footer", {500}, 120, false},
      {"page break", {500, 501}, 136, true},
  };
  const QString memo = "  MEMO COM BRANCOS  \nSEGUNDA LINHA\n";
  for (const Guia& g : kGuias) {
    for (const Falha& f : falhas) {
      SCOPED_TRACE(std::string(g.nome) + " " + f.passo);
      PreparaMedia(f.pedidos, 50, f.colunas);
      janela->RDprint2.OnError = [](mp::TRDprint&, const std::string& m) { throw std::runtime_error(m); };
      if (f.quebra)
        janela->RDprint2.OnNewPage = [](mp::TRDprint&, int) { throw std::runtime_error("quebra"); };
      janela->Memo1->setPlainText(memo);
      janela->ImprimeDiversos = true;
      janela->DiversosDefinido = true;
      EXPECT_THROW(Imprime(g.rotina), std::runtime_error);
      EXPECT_EQ(janela->Memo1->toPlainText(), memo);
      EXPECT_EQ(janela->Q_RelatorioFrig.SQL.Text(), std::string(kSQLRelatorioFrig) + "\n");
      ASSERT_TRUE(janela->Q_RelatorioFrig.Active());
      // The guides that load their own SQL give the host's query back on its first row.
      if (g.rotina == ImprimeGuiaTransitoPellucar || g.rotina == ImprimeGuiaTransitoOrvelane) {
        EXPECT_EQ(janela->Q_RelatorioFrig.RecNo(), 1);
      }
      if (g.rotina == ImprimeGuiaTransitoDalvessi) {
        EXPECT_FALSE(janela->ImprimeDiversos);
        EXPECT_FALSE(janela->DiversosDefinido);
      }
    }
  }
  // After a print that ends well the host's query is back, open on its first row.
  for (Rotina r : {ImprimeGuiaTransitoPellucar, ImprimeGuiaTransitoOrvelane}) {
    PreparaMedia({500});
    janela->Q_RelatorioFrig.Last();
    Imprime(r);
    EXPECT_EQ(janela->Q_RelatorioFrig.SQL.Text(), std::string(kSQLRelatorioFrig) + "\n");
    ASSERT_TRUE(janela->Q_RelatorioFrig.Active());
    EXPECT_EQ(janela->Q_RelatorioFrig.RecNo(), 1);
    EXPECT_EQ(janela->Q_RelatorioFrig.FieldByName("SEQUENCIAL_PEDIDO").AsInteger(), 500);
  }
}

// The texts placed on the second job, in order, with every blank removed.
std::string TextosSemBrancos(const mp::TRDprint& job) {
  std::string t;
  for (const mp::Page& p : job.Pages())
    for (const mp::TextItem& i : p.items)
      for (char c : i.text)
        if (c != ' ') t += c;
  return t;
}

// A long observation (188 characters of words) is printed whole: the memo shows it in lines of
// its width, and each guide prints those lines (widened to the form's width by blanks where it
// justifies them, so the comparison leaves the blanks out; Orvelane's pieces are compared as
// they stand in the next test).
TEST_F(GuiasMediasTest, LongObservationIsPrintedWhole) {
  std::string observacao;
  for (int i = 1; observacao.size() < 188; ++i) observacao += "OBS" + std::to_string(100 + i) + " ";
  observacao.resize(188);
  std::string semBrancos;
  for (char c : observacao)
    if (c != ' ') semBrancos += c;
  PedidoCompleto(500, 3, 1, observacao);
  for (const Guia& g : kGuias) {
    // Pellucar prints the memo's whole text in slices, Orvelane in pieces (the next test).
    if (g.rotina == ImprimeGuiaTransitoPellucar || g.rotina == ImprimeGuiaTransitoOrvelane) continue;
    SCOPED_TRACE(g.nome);
    PreparaMedia({500});
    // The guides that join the order's observation to the memo take it from there; the others
    // read the memo alone.
    const bool juntaPedido =
        g.rotina != ImprimeGuiaTransitoPellucarNorte && g.rotina != ImprimeGuiaTransitoOrvelane;
    janela->Memo1->setPlainText(juntaPedido ? "" : QString::fromStdString(observacao));
    Imprime(g.rotina);
    EXPECT_NE(TextosSemBrancos(janela->RDprint2).find(semBrancos), std::string::npos) << Textos();
  }
}

// Orvelane's observation pieces are 126 characters of the memo's text as typed, its lines joined
// by their own line breaks (CR LF, printed as two blanks) and the " X" tail after it: a place
// where the memo only wraps on the screen adds nothing, and a word longer than the memo stays
// whole. One piece for each line the memo shows, on lines 16 on (three rows, the star line).
TEST_F(GuiasMediasTest, OrvelanePiecesAreTheMemoTextAsTyped) {
  std::string cauda;
  for (int i = 0; i < 2016; ++i) cauda += " X";
  const std::string longa = std::string(80, 'Z');
  const struct {
    std::string memo;
    std::string impresso;  // the memo's text as printed: each line break as two blanks
    size_t linhas;         // lines the memo shows
  } casos[] = {
      {"MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O "
       "DESTINO FINAL, TEMPERATURA MAXIMA DE SETE GRAUS E PORTAS LACRADAS PELO SIF",
       "MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O "
       "DESTINO FINAL, TEMPERATURA MAXIMA DE SETE GRAUS E PORTAS LACRADAS PELO SIF",
       3},
      {"LINHA UM\n" + longa + " FIM\n\nULTIMA", "LINHA UM  " + longa + " FIM    ULTIMA", 5},
  };
  PedidoCompleto(500, 3);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.memo.substr(0, 20));
    PreparaMedia({500});
    janela->Memo1->setPlainText(QString::fromStdString(c.memo));
    ASSERT_EQ(janela->Memo1->Lines().size(), c.linhas);
    Imprime(ImprimeGuiaTransitoOrvelane);
    const std::string texto = c.impresso + cauda;
    std::string esperado = "1;16;5;64;OBS:\n";
    for (size_t i = 0; i < c.linhas; ++i)
      esperado += "1;" + std::to_string(16 + i) + ";9;16;" + forms::Trim(texto.substr(126 * i, 126)) + "\n";
    EXPECT_TRUE(Tem(esperado)) << esperado << "\n" << Textos();
  }
}

// Orvelane's guide groups its pages by invoice also when the invoice number is not a number.
TEST_F(GuiasMediasTest, OrvelaneInvoiceNumbersThatAreNotNumbers) {
  PedidoCompleto(500, 2);
  PedidoCompleto(501, 1, 10);
  Sql("UPDATE VESKA_MAT.NOTA_SAIDA SET NOTA_SAIDA = 'A-' || SEQUENCIAL_PEDIDO");
  PreparaMedia({500, 501});
  janela->Memo1->setPlainText("");
  Imprime(ImprimeGuiaTransitoOrvelane);
  EXPECT_TRUE(Tem("1;27;18;64;A-500\n")) << Textos();
  EXPECT_TRUE(Tem("2;27;18;64;A-501\n")) << Textos();
  EXPECT_EQ(janela->RDprint2.Pages().size(), 2u);
}

// A line break of the memo is the pair CR LF: it counts as two characters and prints as two
// blanks (Pellucar's slices, Orvelane's pieces). Pellucar's observation within the rows takes
// all its reserved lines, also a last slice of one character, and no row goes among them.
TEST_F(GuiasMediasTest, MemoLineBreaksAndPellucarReservedLines) {
  PedidoCompleto(500, 20, 10);
  PreparaMedia({500});
  // 126 stars, "Obs:", 60 "A", CR LF and 61 "B": 253 characters, three slices.
  janela->Memo1->setPlainText(QString(60, QChar('A')) + "\n" + QString(61, QChar('B')));
  Imprime(ImprimeGuiaTransitoPellucar);
  EXPECT_TRUE(Tem("1;23;5;64;CORTE BOVINO 21\n")) << Textos();
  EXPECT_TRUE(Tem("1;23;115;64;CAIXAS\n1;24;5;64;" + std::string(126, '*') +
                  "\n1;25;5;64;Obs:" + std::string(60, 'A') + "  " + std::string(60, 'B') + "\n1;26;5;64;B" +
                  std::string(125, 'X') + "\n1;27;18;64;"))
      << Textos();
  EXPECT_TRUE(Tem("2;12;5;64;CORTE BOVINO 22\n")) << Textos();

  PreparaMedia({500});
  janela->Memo1->setPlainText("L1\nL2");
  Imprime(ImprimeGuiaTransitoOrvelane);
  EXPECT_TRUE(Tem(";9;16;L1  L2 X X X")) << Textos();
}

// --- The guides of Pellucar, PellucarNorte and Orvelane, written from the tables of their forms

using Tabela = std::vector<certtest::Texto>;
using certtest::Direita;
using certtest::kCliente;
using certtest::kEmpresa;
using certtest::kMemoLongo;
using certtest::LinhaItem;
using certtest::Repete;

// The Pellucar guide's footer block (lines 27 to 39) on the fixture's one invoice, plant, client
// and shipment; Orvelane's block is the same without the town at (39, 72).
void RodapePellucar(Tabela& t, int p, const std::string& notas, const std::string& peso,
                    const std::string& quantidade, const std::string& vias, bool cidade) {
  const Tabela bloco = {
      {p, 27, 18, 64, notas},
      {p, 27, 58, 64, "0"},
      {p, 27, 122, 64, "0 GRAUS"},
      {p, 27, 76, 64, Direita(peso, 15)},
      {p, 27, 96, 64, Direita(quantidade, 9)},
      {p, 29, 28, 64, "Campo Verde - MT"},  // PONTO_EMBARQUE
      {p, 29, 84, 64, kEmpresa},            // REMETENTE
      {p, 31, 28, 64, "CARIMBO OFICIAL"},
      {p, 31, 84, 64, kCliente},      // CONSIGNATARIO of the first row
      {p, 32, 35, 64, "S.I.F 2817"},  // no ESTABELECIMENTO_ORIGEM
      {p, 32, 86, 64, kEmpresa},      // EMBARCADOR
      {p, 34, 33, 64, "CAMINHAO BAU FRIGORIFICO PLACA: QAB-1234"},
      {p, 34, 84, 64, "Goiânia - GO"},
      {p, 35, 35, 64, "10:30:00"},
      {p, 35, 84, 64, "778899 / S.I.F 2817"},
      {p, 37, 74, 64, vias},
      {p, 39, 98, 16, "07"},  // today, 07/03/2024
      {p, 39, 110, 16, "Março"},
      {p, 39, 128, 16, "2024"},
  };
  t.insert(t.end(), bloco.begin(), bloco.end());
  if (cidade) t.push_back({p, 39, 72, 64, "Campo Verde"});
}

// Pellucar: 14 rows and an observation of three lines (126 "*", "Obs:" and the memo's text, its
// line break as two blanks), which takes the last three item lines of page 1 once row 12 is
// placed; row 13 closes page 1 with its footer and opens page 2, where the observation comes
// again after the last row and "X" lines fill the item area down to line 26.
TEST_F(GuiasMediasTest, PellucarPageFromItsLayout) {
  Pedido(500);
  ItensTabela(500, 1, 14);
  Completa();
  PreparaMedia({500});
  Campos();
  janela->Memo1->setPlainText(kMemoLongo);
  Imprime(ImprimeGuiaTransitoPellucar);
  const std::string obs1 =
      "Obs:MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL  "
      "PORTAS LACRADAS PELO SIF 2817 NA";
  const std::string obs2 = "ORIGEM E CONFERIDAS NO DESTINO" + std::string(96, 'X');
  Tabela t;
  for (int i = 1; i <= 12; ++i) LinhaItem(t, 1, 11 + i, i, {5, 76, 96, 115}, 9);
  t.push_back({1, 24, 5, 64, std::string(126, '*')});
  t.push_back({1, 25, 5, 64, obs1});
  t.push_back({1, 26, 5, 64, obs2});
  RodapePellucar(t, 1, "120500", "786,000", "78,00", "02", true);
  for (int i = 13; i <= 14; ++i) LinhaItem(t, 2, i - 1, i, {5, 76, 96, 115}, 9);
  t.push_back({2, 14, 5, 64, std::string(126, '*')});
  t.push_back({2, 15, 5, 64, obs1});
  t.push_back({2, 16, 5, 64, obs2});
  for (int l = 17; l <= 26; ++l) t.push_back({2, l, 5, 64, std::string(126, 'X')});
  RodapePellucar(t, 2, "120500", "271,000", "27,00", "02", true);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// PellucarNorte: 13 rows of the host's query; row 13 closes page 1 with the footer whose origin
// stands at column 24; on page 2 the star line, "OBS:" and the memo's two lines justified to 74
// (the " X" tail closing the last, cut at 74), and the last footer with the origin at column 30.
TEST_F(GuiasMediasTest, PellucarNortePageFromItsLayout) {
  Pedido(500);
  ItensTabela(500, 1, 13);
  Completa();
  PreparaMedia({500});
  janela->Q_RelatorioFrig.Close();
  std::string sql = kSQLRelatorioFrig;
  sql.replace(sql.find("'' ESTABELECIMENTO_ORIGEM"), 2, "'ORIGEM VALE DO TARUMA'");
  janela->Q_RelatorioFrig.SQL.SetText(sql);
  janela->Q_RelatorioFrig.Open();
  Campos();
  janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
  Imprime(ImprimeGuiaTransitoPellucarNorte);
  auto rodape = [](Tabela& t, int p, const std::string& peso, const std::string& quantidade, int origem) {
    const Tabela bloco = {
        {p, 24, 22, 64, "120500"},
        {p, 24, 52, 64, "0"},
        {p, 24, 116, 64, "0 GRAUS"},
        {p, 24, 76, 64, Direita(peso, 15)},
        {p, 24, 96, 64, Direita(quantidade, 10)},
        {p, 26, 86, 64, kEmpresa},  // REMETENTE of the row
        {p, 27, 86, 64, kCliente},  // CONSIGNATARIO of the first row
        {p, 28, origem, 64, "ORIGEM VALE DO TARUMA"},
        {p, 28, 86, 64, kEmpresa},  // EMBARCADOR of the row
        {p, 29, 28, 64, "RODOVIARIO"},
        {p, 29, 86, 64, "Goiânia - GO"},
        {p, 30, 30, 64, "10:30:00"},
        {p, 30, 86, 64, "778899 / S.I.F 2817"},
        {p, 31, 61, 64, "02"},
        {p, 34, 78, 16, "07"},
        {p, 34, 88, 16, "Março"},
        {p, 34, 128, 16, "24"},
    };
    t.insert(t.end(), bloco.begin(), bloco.end());
  };
  Tabela t;
  for (int i = 1; i <= 12; ++i) LinhaItem(t, 1, 10 + i, i, {9, 76, 97, 110}, 9);
  rodape(t, 1, "786,000", "78,00", 24);
  LinhaItem(t, 2, 11, 13, {9, 76, 97, 110}, 9);
  t.push_back({2, 12, 9, 16, std::string(74, '*')});
  t.push_back({2, 13, 5, 16, "OBS:"});
  // 56 blanks widen the first line: one after its blank, the others before the last word.
  t.push_back({2, 13, 9, 16, " MANTER" + std::string(57, ' ') + "REFRIGERADO"});
  t.push_back({2, 14, 9, 16, " CARGA LACRADA" + Repete(" X", 30) + " "});
  rodape(t, 2, "130,500", "13,00", 30);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// Orvelane: two invoices of 2 and 14 rows. The first invoice's page ends with its own footer; the
// second fills lines 12 to 25, the star line takes line 26, and the observation's first line
// finds the item area full: a footer and page 3, with "OBS:" and one piece of 126 characters of
// the memo's text and its " X" tail for each of the memo's two lines.
TEST_F(GuiasMediasTest, OrvelanePageFromItsLayout) {
  Pedido(500);
  ItensTabela(500, 1, 2);
  Pedido(501);
  ItensTabela(501, 3, 14);
  Completa();
  PreparaMedia({500, 501});
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
  Imprime(ImprimeGuiaTransitoOrvelane);
  Tabela t;
  for (int i = 1; i <= 2; ++i) LinhaItem(t, 1, 11 + i, i, {5, 76, 96, 115}, 9);
  RodapePellucar(t, 1, "120500", "31,000", "3,00", "00", false);
  for (int i = 3; i <= 16; ++i) LinhaItem(t, 2, 9 + i, i, {5, 76, 96, 115}, 9);
  t.push_back({2, 26, 5, 16, std::string(74, '*')});
  RodapePellucar(t, 2, "120501", "1.337,000", "133,00", "00", false);
  t.push_back({3, 12, 5, 64, "OBS:"});
  t.push_back({3, 12, 9, 16, "MANTER REFRIGERADO  CARGA LACRADA" + Repete(" X", 46)});
  t.push_back({3, 13, 9, 16, "X" + Repete(" X", 62)});
  RodapePellucar(t, 3, "120501", "0,000", "0,00", "00", false);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// One row of the Tessaron guide, placed by the layout of its form: the item row at line 15, the
// star line, "OBS:" and the memo's one line (the order's observation joined to it) justified to
// 72 columns, and the footer block on lines 25 to 35. A memo typed in decomposed form (each
// accent a character of its own after its letter, seven here) is read in composed form: its 72
// letters are one shown line, printed whole in the 72 columns (it was cut seven characters short).
TEST_F(GuiasMediasTest, TessaronPageFromItsLayout) {
  const std::string empresa = "Frigorífico Vale do Tarumã Ltda";
  const std::string composta = "CAMINHÃO LACRADO NA INSPEÇÃO SEM EXPOSIÇÃO AO SOL ATÉ DESCARGA EM GOIÁS.";
  const struct {
    std::string memo, pedido, linha;
  } casos[] = {
      // 36 blanks widen the line to 72: one after each of its three blanks, scanning from the
      // left; past the last blank the other 33 go in at the scan position, before the last word.
      {"MANTER REFRIGERADO", "PRODUTO CONGELADO",
       "MANTER  REFRIGERADO  PRODUTO" + std::string(35, ' ') + "CONGELADO"},
      {QString::fromStdString(composta).normalized(QString::NormalizationForm_D).toStdString(), "", composta},
  };
  PedidoCompleto(500, 1, 1);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    ASSERT_EQ(QString::fromStdString(c.linha).size(), 72);  // the 72 columns filled
    Sql("UPDATE VESKA_VEN.PEDIDO SET OBSERVACAO_CERTIFICADO = :o", {{"o", c.pedido}});
    PreparaMedia({500});
    Campos();
    janela->Memo1->setPlainText(QString::fromStdString(c.memo));
    Imprime(ImprimeGuiaTransitoTessaron);
    certtest::ComparaTabela(janela->RDprint2,
                            {
                                {1, 15, 6, 64, "CORTE BOVINO 1"},
                                {1, 15, 70, 64, "      1.000,500"},  // ",0.000" in 15
                                {1, 15, 90, 64, "    10,00"},        // ",0.00" in 9
                                {1, 15, 110, 64, "CAIXAS"},
                                {1, 16, 6, 16, std::string(74, '*')},
                                {1, 17, 6, 64, "OBS:"},
                                {1, 17, 12, 64, " " + c.linha},
                                {1, 25, 22, 64, "120500"},
                                {1, 25, 52, 64, "0"},
                                {1, 25, 70, 64, "      1.000,500"},
                                {1, 25, 90, 64, "    10,00"},
                                {1, 25, 110, 64, "Temp.: 0 GRAUS"},
                                {1, 27, 90, 64, "2817 - " + empresa},
                                {1, 28, 25, 64, "Vale do Tarumã - S.I.F.: 2817"},
                                {1, 28, 90, 64, "Distribuidora de Carnes Serra Azul Ltda"},
                                {1, 29, 90, 64, "2817 - " + empresa},
                                {1, 30, 50, 64, "QAB-1234"},
                                {1, 30, 90, 64, "Goiânia - GO"},
                                {1, 31, 35, 64, "10:30:00"},
                                {1, 31, 90, 64, "778899 / S.I.F 2817"},
                                {1, 35, 54, 16, "Campo Verde - MT"},
                                {1, 35, 91, 16, "05"},  // DATA_EMISSAO of the first row, 05/03/2024
                                {1, 35, 103, 16, "Março"},
                                {1, 35, 132, 16, "24"},
                            });
  }
}

}  // namespace
