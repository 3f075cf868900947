// The band routines (the Marquelo family, Corvasto and Abrelso certificates, the large transit
// guides and Oskarelo's guide) on the stand-in ERP: whole pages of each (one page, a full page with
// and without an observation, a page and one row), the item area of every page for observations of
// 0, 1, 8 and 9 band lines, one far over the band (on the first page with and without rows after
// it: the first page's copy goes on whole) and one found only on the last row (each call ends, no
// slice reaches the footer lines), the no-products road, the layout choice, the stamp of
// every row, the footers' position rules and each form's own texts.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "CertificadoFixture.h"
#include "PaginasEsperadas.h"
#include "forms/Dialogs.h"
#include "host/PrintingRoutines.h"
#include "printing/guides/RodapesGuiaGrande.h"

namespace {

using RotinaImpressao = void (*)(TF_CertificadoInspecao**);

struct Rotina {
  const char* nome;
  RotinaImpressao imprime;
  int F;        // first item line of the edible layout
  int N;        // item lines a page
  int largura;  // characters of a slice and of a crossed-out line
  int coluna;   // column of the item description, the slices and the crossed-out lines
};

const Rotina kRotinas[] = {
    {"marquelo", ImprimeCertificadoSanitarioMarquelo, 16, 18, 120, 8},
    {"pardimo", ImprimeCertificadoSanitarioMarqueloPardimo, 17, 12, 120, 8},
    {"lontrevo", ImprimeCertificadoSanitarioMarqueloLontrevo, 20, 16, 120, 8},
    {"kelvora", ImprimeCertificadoSanitarioMarqueloKelvora, 16, 18, 120, 8},
    {"corvasto", ImprimeCertificadoSanitarioCorvasto, 18, 16, 120, 12},
    {"abrelso", ImprimeCertificadoSanitarioAbrelso, 20, 16, 120, 8},
    {"guia_marquelo", ImprimeGuiaTransitoMarquelo, 17, 18, 120, 8},
    {"guia_pardimo", ImprimeGuiaTransitoMarqueloPardimo, 17, 12, 120, 8},
    {"guia_kelvora", ImprimeGuiaTransitoMarqueloKelvora, 16, 18, 120, 8},
    {"guia_oskarelo", ImprimeGuiaTransitoOskarelo, 17, 14, 131, 1},
};

// A compact page map: "3R14x1o" is three item rows, fourteen crossed-out lines and one
// observation slice; "." is an item line left without text.
std::string Expande(const std::string& compacto) {
  std::string linhas;
  int n = 0;
  for (char ch : compacto) {
    if (ch >= '0' && ch <= '9') {
      n = n * 10 + (ch - '0');
      continue;
    }
    linhas.append(static_cast<size_t>(n), ch);
    n = 0;
  }
  return linhas;
}

class FaixasTest : public ::testing::Test, public certtest::Certificado {
 protected:
  FaixasTest() {
    Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "VALUES (1, 0, 0)");
    janela->RDprint1.OnError = [this](mp::TRDprint&, const std::string& m) { erros.push_back(m); };
    // A routine that never ends would start page after page: stop it with a failure instead.
    janela->RDprint1.OnBeforeNewPage = [](mp::TRDprint&, int pagina) {
      if (pagina >= 12) throw std::runtime_error("the routine does not end");
    };
  }
  // The host's part: the orders, the company's queries, the job open on 66 lines of 160 columns.
  void Prepara(const std::vector<int>& pedidos) {
    Sql("UPDATE VESKA_MAT.NOTA_SAIDA SET DATA_EMISSAO = TO_DATE('05/03/2024', 'DD/MM/YYYY')");
    Seleciona(pedidos);
    for (db::TQuery* q : {&janela->Q_Verifica_Imprime_Dados, &janela->Q_Empresa}) {
      q->Close();
      q->ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
      q->Open();
    }
    janela->RDprint1.Close();
    janela->RDprint1.TamanhoQteLinhas = 66;
    janela->RDprint1.TamanhoQteColunas = 160;
    janela->RDprint1.Open();
    erros.clear();
  }
  void Imprime(RotinaImpressao r) {
    TF_CertificadoInspecao* w = janela.get();
    r(&w);
  }
  void Limpa() {
    for (const char* t :
         {"VESKA_VEN.ITEM_PEDIDO", "VESKA_VEN.PEDIDO", "VESKA_MAT.NOTA_SAIDA", "VESKA_VEN.ITEM_SAIDA_PRODUTO",
          "VESKA_VEN.ITEM_PEDIDO_LOTE", "VESKA_PCP.LOTE_ENTRADA"})
      Sql(std::string("DELETE ") + t);
  }
  // One row of order 500 with the order's observation, the memo's two lines, copies and a seal
  // time.
  void UmaLinhaComObservacao(RotinaImpressao r) {
    Pedido(500, 1, 1001, true, "PRODUTO CONGELADO");
    Itens(500, 1);
    Prepara({500});
    janela->edVias->setText("2");
    janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
    janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
    Imprime(r);
  }
  std::string Textos() const { return janela->RDprint1.DumpItems(); }
  bool Tem(const std::string& item) const { return Textos().find(item) != std::string::npos; }

  // Each page's item area as one character a line: R an item row, x a crossed-out line, o an
  // observation slice, . nothing. Fails when a slice or crossed-out line stands outside it.
  std::vector<std::string> Mapa(const Rotina& r) {
    std::vector<std::string> paginas;
    for (const mp::Page& p : janela->RDprint1.Pages()) {
      std::string linhas(static_cast<size_t>(r.N), '.');
      for (const mp::TextItem& t : p.items) {
        if (t.column != r.coluna) continue;
        const int i = t.line - r.F;
        if (i < 0 || i >= r.N) {
          ADD_FAILURE() << r.nome << ": page " << p.number << " line " << t.line
                        << " outside the item area: " << t.text;
          continue;
        }
        char& c = linhas[static_cast<size_t>(i)];
        if (t.text.rfind("CORTE BOVINO", 0) == 0)
          c = 'R';
        else if (t.text == std::string(static_cast<size_t>(r.largura), 'x'))
          c = 'x';
        else
          c = 'o';
      }
      paginas.push_back(linhas);
    }
    return paginas;
  }

  std::vector<std::string> erros;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// One page of three rows with an observation of the memo's two lines and the order's.
TEST_F(FaixasTest, OnePage) {
  Pedido(500, 1, 1001, true, "PRODUTO CONGELADO");
  Itens(500, 3);
  for (const Rotina& r : kRotinas) {
    SCOPED_TRACE(r.nome);
    Prepara({500});
    janela->edVias->setText("2");
    janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
    janela->Memo1->setPlainText("MANTER REFRIGERADO\nCARGA LACRADA");
    Imprime(r.imprime);
    certtest::ComparaPaginas(janela->RDprint1.DumpItems(),
                             std::string("faixa_") + r.nome + "_uma_pagina.txt");
  }
}

// Rows that fill the item area: without an observation one page; with one, the first page keeps
// its last line for it and the last row goes on to page 2, where the observation stands again; one
// row more than a page carries on to a second page with its own sums.
TEST_F(FaixasTest, FullPageAndOneRowMore) {
  for (const Rotina& r : kRotinas) {
    SCOPED_TRACE(r.nome);
    Limpa();
    Pedido(500);
    Itens(500, r.N);
    Pedido(501);
    Itens(501, 1, 50);
    Prepara({500});
    janela->Memo1->setPlainText("");
    Imprime(r.imprime);
    certtest::ComparaPaginas(janela->RDprint1.DumpItems(),
                             std::string("faixa_") + r.nome + "_pagina_cheia.txt");
    Prepara({500});
    janela->Memo1->setPlainText("MANTER REFRIGERADO");
    Imprime(r.imprime);
    certtest::ComparaPaginas(janela->RDprint1.DumpItems(),
                             std::string("faixa_") + r.nome + "_pagina_cheia_obs.txt");
    Prepara({500, 501});
    janela->Memo1->setPlainText("");
    Imprime(r.imprime);
    certtest::ComparaPaginas(janela->RDprint1.DumpItems(),
                             std::string("faixa_") + r.nome + "_pagina_e_uma.txt");
  }
}

// The band for observations of every size, each call ending: the maps below are the item areas of
// the pages, by the item lines a page of the routine.
TEST_F(FaixasTest, BandSizesAndTermination) {
  struct Caso {
    const char* nome;
    int linhas;          // rows
    int fatias;          // observation length in slices (the last one full); 0 none
    bool soUltimaLinha;  // the observation only on the last row's order
  };
  const Caso casos[] = {
      {"no observation", 3, 0, false},
      {"one band line", 3, 1, false},
      {"eight band lines", 3, 8, false},
      {"nine band lines", 3, 9, false},
      {"twenty lines, far over the band", 3, 20, false},
      {"over the band right after N - 8 rows", -8, 20, false},
      {"over the band with a row after it", -7, 20, false},
      {"only on the last row", 3, 1, true},
  };
  // Expected maps per item lines a page, case by case (pages separated by blanks).
  const std::map<int, std::vector<const char*>> mapas = {
      {12,
       {"3R9x", "3R8x1o", "3R1x8o", "3R1x8o 4x1o7.", "3R1x8o 4x8o 4x4o4.", "4R8o 4x8o 4x4o4.",
        "4R8o 4x8o 4x4o4. 1R3x8o 4x8o 4x4o4.", "3R8x1o"}},
      {14,
       {"3R11x", "3R10x1o", "3R3x8o", "3R3x8o 6x1o7.", "3R3x8o 6x8o 6x4o4.", "6R8o 6x8o 6x4o4.",
        "6R8o 6x8o 6x4o4. 1R5x8o 6x8o 6x4o4.", "3R10x1o"}},
      {16,
       {"3R13x", "3R12x1o", "3R5x8o", "3R5x8o 8x1o7.", "3R5x8o 8x8o 8x4o4.", "8R8o 8x8o 8x4o4.",
        "8R8o 8x8o 8x4o4. 1R7x8o 8x8o 8x4o4.", "3R12x1o"}},
      {18,
       {"3R15x", "3R14x1o", "3R7x8o", "3R7x8o 10x1o7.", "3R7x8o 10x8o 10x4o4.", "10R8o 10x8o 10x4o4.",
        "10R8o 10x8o 10x4o4. 1R9x8o 10x8o 10x4o4.", "3R14x1o"}},
  };
  for (const Rotina& r : kRotinas) {
    for (size_t k = 0; k < std::size(casos); ++k) {
      const Caso& c = casos[k];
      SCOPED_TRACE(std::string(r.nome) + ", " + c.nome);
      Limpa();
      const int linhas = c.linhas > 0 ? c.linhas : r.N + c.linhas;
      const std::string observacao(static_cast<size_t>(c.fatias * r.largura), 'O');
      // The last row comes from a second order, which alone carries the observation when asked.
      Pedido(500, 1, 1001, true, c.soUltimaLinha ? "" : observacao);
      Itens(500, linhas - 1);
      Pedido(501, 1, 1001, true, observacao);
      Itens(501, 1, 50);
      Prepara({500, 501});
      janela->Memo1->setPlainText("");
      ASSERT_NO_THROW(Imprime(r.imprime));
      std::vector<std::string> esperado;
      std::istringstream paginas(mapas.at(r.N).at(k));
      for (std::string p; paginas >> p;) esperado.push_back(Expande(p));
      EXPECT_EQ(Mapa(r), esperado);
    }
  }
}

// An order's observation stored in decomposed form (a letter, then its accent) is sized and cut
// in composed form: 120 letters take one band line and print whole, as on the screen.
TEST_F(FaixasTest, DecomposedObservationIsReadComposed) {
  QString composta;
  while (composta.size() < 120) composta += "INSPEÇÃO SANITÁRIA ";
  composta = composta.left(119) + ".";
  Pedido(500, 1, 1001, true, composta.normalized(QString::NormalizationForm_D).toStdString());
  Itens(500, 3);
  Prepara({500});
  Imprime(ImprimeCertificadoSanitarioMarquelo);
  EXPECT_EQ(Mapa(kRotinas[0]), std::vector<std::string>{Expande("3R14x1o")});
  EXPECT_TRUE(Tem("1;33;8;64;" + composta.toStdString() + "\n")) << Textos();
}

// Every routine checks its order's invoiced products first: without any, the message and the
// silent abort, nothing placed, nothing stamped; Abrelso's job keeps its settings.
TEST_F(FaixasTest, NothingInvoicedAborts) {
  Pedido(500, 1, 1001, false);
  Itens(500, 2);
  for (const Rotina& r : kRotinas) {
    SCOPED_TRACE(r.nome);
    Prepara({500});
    dialogs.Expect(forms::mtError, "Não há produtos para imprimir!", forms::mrOk);
    EXPECT_THROW(Imprime(r.imprime), forms::EAbort);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
    EXPECT_EQ(janela->RDprint1.TamanhoQteColunas, std::string(r.nome) == "guia_oskarelo" ? 136 : 160);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL").AsInteger(),
        0);
  }
}

// The layout follows the order of the row the host left current: an edible product present
// decides whatever row the database returns first; without one, the inedible layout.
TEST_F(FaixasTest, EdibleProductChoosesTheLayout) {
  const struct {
    int primeiro, segundo;
    int linhaItem;  // Marquelo's first item line
  } casos[] = {{1, 0, 16}, {0, 1, 16}, {0, 0, 19}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.primeiro) + std::to_string(c.segundo));
    Limpa();
    Sql("DELETE VESKA_VEN.PRODUTO");
    Pedido(500);
    Item(500, 1, 10, 1, "2817", c.primeiro);
    Item(500, 2, 10, 1, "2817", c.segundo);
    Prepara({500});
    Imprime(ImprimeCertificadoSanitarioMarquelo);
    EXPECT_TRUE(Tem("1;" + std::to_string(c.linhaItem) + ";8;64;CORTE BOVINO 1\n")) << Textos();
  }
  // Kelvora's two layouts are alike; Oskarelo has one.
  Prepara({500});
  Imprime(ImprimeCertificadoSanitarioMarqueloKelvora);
  EXPECT_TRUE(Tem("1;16;8;64;CORTE BOVINO 1\n")) << Textos();
}

// Certificates and guides stamp every row's order and product (the guides too, not only the first
// row's), with "G" for a transit guide and "C" otherwise, and only batches of the order's plant.
TEST_F(FaixasTest, EveryRowStampsItsBatches) {
  for (const Rotina& r : kRotinas) {
    SCOPED_TRACE(r.nome);
    Limpa();
    Pedido(500);
    Item(500, 1, 100, 1, "2817");
    Item(500, 2, 200, 2, "4410");
    Item(500, 3, 300, 3, "2817");
    Prepara({500});
    const bool guia = std::string(r.nome).rfind("guia_", 0) == 0;
    janela->VizuviRadioGroup1->SetItemIndex(guia ? 0 : 2);
    Imprime(r.imprime);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO = 4711 AND "
                     "TIPO_DOCUMENTO = '" +
                     std::string(guia ? "G" : "C") + "'")
                  .AsInteger(),
              2);
    EXPECT_TRUE(
        Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 2").IsNull());
  }
}

// The footer's texts: the edits over the fields, "DIVERSOS", the transfer split, the origin's
// fallbacks, and a consignee edit of blanks only counted as empty.
TEST_F(FaixasTest, FooterTexts) {
  Pedido(500);
  Itens(500, 1);
  const struct {
    const char* caso;
    std::function<void(TF_CertificadoInspecao&)> prepara;
    std::vector<std::string> textos;  // Marquelo's edible footer
  } casos[] = {
      {"blank consignee edit",
       [](TF_CertificadoInspecao& w) { w.edit_consignatario->setText("   "); },
       {"1;39;106;64;Distribuidora de Carnes Serra Azul Ltda\n"}},
      {"edits and several consignees",
       [](TF_CertificadoInspecao& w) {
         w.ImprimeDiversos = true;
         w.DiversosDefinido = true;
         w.edit_destino->setText("PORTO");
         w.edit_notas->setText("NF 1");
         w.EdtSIF->setText("999");
         w.edGrau1->setText("-18");
       },
       {"1;35;30;64;NF 1\n", "1;35;122;64;-18 GRAUS\n", "1;39;106;64;DIVERSOS\n", "1;41;49;64;SIF - 999\n",
        "1;43;106;64;PORTO\n"}},
      {"transfer split",
       [](TF_CertificadoInspecao& w) {
         w.CheckBox2->setChecked(true);
         w.edtPontoEmbarque->setText("PONTO T");
         w.edtRemetente->setText("REM T");
         w.edtMarca->setText("MARCA T");
         w.edtEstabelecimentoOrigem->setText("ORIGEM T");
         w.edtEmbarcador->setText("EMB T");
       },
       {"1;37;37;64;PONTO T\n", "1;37;106;64;REM T\n", "1;39;37;64;MARCA T\n", "1;41;49;64;ORIGEM T\n",
        "1;41;106;64;EMB T\n"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    auto w = std::make_unique<TF_CertificadoInspecao>();
    janela.swap(w);
    janela->SetDatabaseName("Data_Base");
    Prepara({500});
    c.prepara(*janela);
    Imprime(ImprimeCertificadoSanitarioMarquelo);
    for (const std::string& t : c.textos) EXPECT_TRUE(Tem(t)) << t << Textos();
  }
}

// Lontrevo's own texts: the consignee cut to 36 ("DIVERSOS" whole), "XXXXXX" for a seal time of 0,
// the year in two digits and the final block's columns that differ from the page breaks'.
TEST_F(FaixasTest, LontrevoOwnTexts) {
  Pedido(500, 1, 1001, true);
  Itens(500, 17);
  Sql("UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = 0");
  Prepara({500});
  janela->edit_consignatario->setText("CONSIGNATARIO DE NOME MUITO LONGO PARA O FORMULARIO");
  Imprime(ImprimeCertificadoSanitarioMarqueloLontrevo);
  // Inedible layout: seal number at 115 on the row loop's break, 112 on the final block.
  EXPECT_TRUE(Tem("1;42;112;64;CONSIGNATARIO DE NOME MUITO LONGO PA\n")) << Textos();
  EXPECT_TRUE(Tem("1;48;49;64;XXXXXX\n1;48;115;64;778899\n")) << Textos();
  EXPECT_TRUE(Tem("2;48;112;64;778899\n")) << Textos();
  EXPECT_TRUE(Tem("2;53;150;64;24\n")) << Textos();
  // The final block places the document consignee at 115 and "DIVERSOS" there too.
  Prepara({500});
  janela->edit_consignatario->setText("");
  janela->ImprimeDiversos = true;
  janela->DiversosDefinido = true;
  Imprime(ImprimeCertificadoSanitarioMarqueloLontrevo);
  EXPECT_TRUE(Tem("1;42;112;64;DIVERSOS\n")) << Textos();
  EXPECT_TRUE(Tem("2;42;115;64;DIVERSOS\n")) << Textos();
  // Edible layout: the final block's DESTINO and seal number at 115.
  Sql("UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = 1");
  Prepara({500});
  Imprime(ImprimeCertificadoSanitarioMarqueloLontrevo);
  EXPECT_TRUE(Tem("1;46;112;64;Goiânia - GO\n")) << Textos();
  EXPECT_TRUE(Tem("1;48;112;64;778899\n")) << Textos();
  EXPECT_TRUE(Tem("2;46;115;64;Goiânia - GO\n")) << Textos();
  EXPECT_TRUE(Tem("2;48;115;64;778899\n")) << Textos();
}

// Corvasto's other layout: the fixed shipper of companies 2 and 6 over the edit (not over the
// transfer split), every column four to the right; the footer date is the issue date only when
// IMPRIME_DADOS_CERTIFICADO is 1.
TEST_F(FaixasTest, CorvastoOtherLayout) {
  const struct {
    int empresa;
    bool transferencia;
    const char* embarcador;
  } casos[] = {{2, false, "FRIGORIFICO VESPIRANO S/A"},
               {6, false, "IND. COM. ALIM. MIRTALVA LTDA"},
               {1, false, "EMBARCADOR DIGITADO"},
               {2, true, "EMB T"}};
  Sql("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) VALUES (6, 'Mirtalva', "
      "'Rio Verde', 'GO', 1234)");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.embarcador);
    Limpa();
    Pedido(500, c.empresa);
    Item(500, 1, 10, 1, "2817", 0);
    Prepara({500});
    janela->edit_embarcador->setText("EMBARCADOR DIGITADO");
    janela->CheckBox2->setChecked(c.transferencia);
    janela->edtEmbarcador->setText("EMB T");
    Imprime(ImprimeCertificadoSanitarioCorvasto);
    EXPECT_TRUE(Tem("1;18;12;64;CORTE BOVINO 1\n")) << Textos();
    EXPECT_TRUE(Tem(std::string("1;40;110;64;") + c.embarcador + "\n")) << Textos();
  }
  for (int imprimeDados : {0, 1}) {
    Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :i", {{"i", imprimeDados}});
    Prepara({500});
    Imprime(ImprimeCertificadoSanitarioCorvasto);
    EXPECT_TRUE(Tem(imprimeDados == 1 ? "1;49;105;64;05\n" : "1;49;105;64;07\n")) << Textos();
  }
}

// Abrelso sets its page before it prints, keeps it after the call, and prints its own name as the
// sender unless the transfer split gives one; the origin falls back to the SIF, not to EdtSIF.
TEST_F(FaixasTest, AbrelsoPageAndSender) {
  Pedido(500);
  Itens(500, 1);
  Prepara({500});
  janela->EdtSIF->setText("999");
  janela->edit_remetente->setText("REMETENTE DIGITADO");
  Imprime(ImprimeCertificadoSanitarioAbrelso);
  EXPECT_EQ(janela->RDprint1.TamanhoQteLinhas, 57);
  EXPECT_EQ(janela->RDprint1.TamanhoQteColunas, 155);
  EXPECT_EQ(janela->RDprint1.TamanhoQteLPP, mp::TLinhasPorPolegada::Oito);
  EXPECT_EQ(janela->RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S20cpp);
  EXPECT_TRUE(Tem("1;40;106;64;FRIGORIFICO ABRELSO LTDA\n")) << Textos();
  EXPECT_TRUE(Tem("1;43;49;64;SIF - 2817\n")) << Textos();
  EXPECT_TRUE(erros.empty());
  Prepara({500});
  janela->CheckBox2->setChecked(true);
  Imprime(ImprimeCertificadoSanitarioAbrelso);
  EXPECT_FALSE(Tem("ABRELSO")) << Textos();
}

// The large guides' footer positions: the member tables and the moves of the closing, continuation
// and page footers.
TEST_F(FaixasTest, LargeGuideFooterPositions) {
  using faixa::Leiaute;
  using faixa::TipoRodape;
  using guia::GuiaGrande;
  const auto pos = [](GuiaGrande m, Leiaute l, TipoRodape t, bool dados) {
    return guia::PosicoesRodapeGuiaGrande(m, l, t, dados);
  };
  for (GuiaGrande m : {GuiaGrande::Marquelo, GuiaGrande::MarqueloPardimo, GuiaGrande::MarqueloKelvora}) {
    for (TipoRodape t : {TipoRodape::Pagina, TipoRodape::Continuacao, TipoRodape::Final}) {
      const bool fecho = t == TipoRodape::Final;
      EXPECT_EQ(pos(m, Leiaute::Comestivel, t, true).ano.coluna, fecho ? 148 : 150);
      EXPECT_EQ(pos(m, Leiaute::Comestivel, t, false).ano.coluna, 150);
      EXPECT_EQ(pos(m, Leiaute::NaoComestivel, t, true).ano.coluna, 150);
    }
  }
  const struct {
    Leiaute leiaute;
    TipoRodape tipo;
    int coluna;
  } veiculos[] = {
      {Leiaute::NaoComestivel, TipoRodape::Pagina, 37},      {Leiaute::NaoComestivel, TipoRodape::Final, 37},
      {Leiaute::NaoComestivel, TipoRodape::Continuacao, 34}, {Leiaute::Comestivel, TipoRodape::Pagina, 34},
      {Leiaute::Comestivel, TipoRodape::Continuacao, 34},    {Leiaute::Comestivel, TipoRodape::Final, 34}};
  for (const auto& v : veiculos)
    EXPECT_EQ(pos(GuiaGrande::MarqueloPardimo, v.leiaute, v.tipo, false).veiculo.coluna, v.coluna);
  const auto continuacao =
      pos(GuiaGrande::MarqueloKelvora, Leiaute::Comestivel, TipoRodape::Continuacao, false);
  for (faixa::Pos p : {continuacao.cidade, continuacao.dia, continuacao.mes, continuacao.ano})
    EXPECT_EQ(p.linha, 51);
  EXPECT_EQ(
      pos(GuiaGrande::MarqueloKelvora, Leiaute::NaoComestivel, TipoRodape::Continuacao, false).cidade.linha,
      50);
  EXPECT_EQ(pos(GuiaGrande::Marquelo, Leiaute::Comestivel, TipoRodape::Final, false).veiculo.coluna, 37);
  EXPECT_EQ(pos(GuiaGrande::Marquelo, Leiaute::NaoComestivel, TipoRodape::Final, false).veiculo.coluna, 36);

  // Printed: Marquelo's edible closing footer with IMPRIME_DADOS_CERTIFICADO 1.
  Pedido(500);
  Itens(500, 1);
  Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = 1");
  Prepara({500});
  Imprime(ImprimeGuiaTransitoMarquelo);
  EXPECT_TRUE(Tem("1;51;148;64;2024\n")) << Textos();
}

// Oskarelo sets its page before the edible check (also when that check stops the call).
TEST_F(FaixasTest, OskareloPage) {
  Pedido(500);
  Itens(500, 1);
  Prepara({500});
  Imprime(ImprimeGuiaTransitoOskarelo);
  EXPECT_EQ(janela->RDprint1.TamanhoQteLinhas, 48);
  EXPECT_EQ(janela->RDprint1.TamanhoQteColunas, 136);
  EXPECT_EQ(janela->RDprint1.TamanhoQteLPP, mp::TLinhasPorPolegada::Oito);
  EXPECT_EQ(janela->RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
  EXPECT_TRUE(Tem("1;49;123;64;2024\n")) << Textos();
  EXPECT_TRUE(erros.empty());
}

}  // namespace

namespace {

// Whole pages of an observation longer than the band: Marquelo's certificate with nine band lines
// (the ninth on a continuation page with sums of 0) and Kelvora's guide, whose edible continuation
// footer puts its place and date on line 51.
TEST_F(FaixasTest, ObservationOverTheBandWholePages) {
  const struct {
    const char* arquivo;
    RotinaImpressao imprime;
  } casos[] = {{"faixa_marquelo_nove_linhas.txt", ImprimeCertificadoSanitarioMarquelo},
               {"faixa_guia_kelvora_nove_linhas.txt", ImprimeGuiaTransitoMarqueloKelvora}};
  std::string observacao;
  for (int i = 1; i <= 9; ++i)
    observacao += "LINHA " + std::to_string(i) + " " + std::string(111, '-') + ".";  // 120 characters
  Pedido(500, 1, 1001, true, observacao);
  Itens(500, 2);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    Prepara({500});
    Imprime(c.imprime);
    certtest::ComparaPaginas(janela->RDprint1.DumpItems(), c.arquivo);
  }
}

// Eleven rows of Marquelo's certificate (edible layout: item lines 16 to 33, footer from line 35)
// with an observation of 1,560 characters, thirteen slices of 120: the band takes 8 lines (25 is
// the last line crossed out). Page 1's copy goes on whole before row 11: rows 1 to 10, slices 1 to
// 8, then a continuation page with slices 9 to 13 and sums of 0; row 11 opens page 3 and the
// observation, built again from it, fills pages 3 and 4 the same way.
TEST_F(FaixasTest, ObservationOverTheBandOnTheFirstPageGoesOnWhole) {
  std::vector<std::string> fatias;
  std::string observacao;
  for (int i = 1; i <= 13; ++i) {
    fatias.push_back("PARTE " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " " +
                     std::string(110, '-') + ".");
    observacao += fatias.back();
  }
  ASSERT_EQ(observacao.size(), 1560u);
  Pedido(500, 1, 1001, true, observacao);
  ItensTabela(500, 1, 11);
  Prepara({500});
  janela->Memo1->setPlainText("");
  Imprime(ImprimeCertificadoSanitarioMarquelo);

  const std::string empresa = "Frigorífico Vale do Tarumã Ltda";
  const std::string riscado(120, 'x');
  std::vector<certtest::Texto> tabela;
  auto rodape = [&](int pagina, const std::string& peso, const std::string& quantidade) {
    const std::vector<certtest::Texto> r = {
        {pagina, 35, 30, 64, "120500"},
        {pagina, 35, 60, 64, "0"},
        {pagina, 35, 80, 64, certtest::Direita(peso, 15)},
        {pagina, 35, 103, 64, certtest::Direita(quantidade, 10)},
        {pagina, 37, 37, 64, "Campo Verde - MT"},
        {pagina, 37, 106, 64, empresa},
        {pagina, 39, 37, 64, "Vale do Tarumã"},
        {pagina, 39, 106, 64, "Distribuidora de Carnes Serra Azul Ltda"},
        {pagina, 41, 49, 64, "SIF - 2817"},
        {pagina, 41, 106, 64, empresa},
        {pagina, 43, 36, 64, "ROD: QAB-1234"},
        {pagina, 43, 106, 64, "Goiânia - GO"},
        {pagina, 45, 106, 64, "778899"},
        {pagina, 50, 64, 64, std::string(19, ' ') + "Campo Verde"},
        {pagina, 50, 101, 64, "05"},
        {pagina, 50, 115, 64, "Março"},
        {pagina, 50, 150, 64, "2024"},
    };
    tabela.insert(tabela.end(), r.begin(), r.end());
  };
  auto riscados = [&](int pagina, int de, int ate) {
    for (int l = de; l <= ate; ++l) tabela.push_back({pagina, l, 8, 64, riscado});
  };
  auto observacaoEm = [&](int pagina, int primeiraFatia, int ultimaFatia, int linha) {
    for (int i = primeiraFatia; i <= ultimaFatia; ++i)
      tabela.push_back({pagina, linha++, 8, 64, fatias[static_cast<size_t>(i - 1)]});
  };
  const int colunas[4] = {8, 80, 103, 122};
  for (int i = 1; i <= 10; ++i) certtest::LinhaItem(tabela, 1, 15 + i, i, colunas, 10);
  observacaoEm(1, 1, 8, 26);
  rodape(1, "555,000", "55,00");  // rows 1 to 10
  riscados(2, 16, 25);
  observacaoEm(2, 9, 13, 26);
  rodape(2, "0,000", "0,00");
  certtest::LinhaItem(tabela, 3, 16, 11, colunas, 10);
  riscados(3, 17, 25);
  observacaoEm(3, 1, 8, 26);
  rodape(3, "110,500", "11,00");
  riscados(4, 16, 25);
  observacaoEm(4, 9, 13, 26);
  rodape(4, "0,000", "0,00");
  certtest::ComparaTabela(janela->RDprint1, tabela);
  EXPECT_TRUE(erros.empty());
}

// One row of the Corvasto certificate (edible layout, offset 4), placed by the layout tables of
// its form: the item row at line 18, fill lines down to the last fill line, the observation (the
// memo's two lines, joined by CR LF, and the order's) on the one line it reserves, and the footer
// block on lines 35 to 49 with the issue date, the company printing its certificate data.
TEST_F(FaixasTest, CorvastoPageFromItsLayout) {
  Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = 1");
  UmaLinhaComObservacao(ImprimeCertificadoSanitarioCorvasto);
  const std::string empresa = "Frigorífico Vale do Tarumã Ltda";
  std::vector<certtest::Texto> tabela = {
      {1, 18, 12, 64, "CORTE BOVINO 1"},
      {1, 18, 84, 64, "      1.000,500"},  // D+80, ",0.000" in 15
      {1, 18, 107, 64, "     10,00"},      // D+103, ",0.00" in 10
      {1, 18, 126, 64, "CAIXAS"},          // D+122
      // 51 characters: one line reserved, the last fill line is 32.
      {1, 33, 12, 64, "MANTER REFRIGERADO  CARGA LACRADA PRODUTO CONGELADO"},
      {1, 35, 34, 64, "120500"},
      {1, 35, 64, 64, "0"},
      {1, 35, 84, 64, "      1.000,500"},
      {1, 35, 107, 64, "     10,00"},  // edGrau1 "0": no degrees
      {1, 37, 41, 64, "Campo Verde - MT"},
      {1, 37, 110, 64, empresa},
      {1, 39, 41, 64, "Vale do Tarumã"},
      {1, 39, 110, 64, "Distribuidora de Carnes Serra Azul Ltda"},
      {1, 41, 53, 64, "SIF - 2817"},  // no ESTABELECIMENTO_ORIGEM, no EdtSIF
      {1, 41, 110, 64, empresa},
      {1, 43, 40, 64, "ROD: QAB-1234"},
      {1, 43, 110, 64, "Goiânia - GO"},
      {1, 45, 53, 64, "10:30:00"},
      {1, 45, 110, 64, "778899"},
      {1, 47, 103, 64, "02"},
      {1, 49, 57, 64, std::string(19, ' ') + "Campo Verde"},  // in 30
      {1, 49, 96, 64, "05"},
      {1, 49, 112, 64, "Março"},
      {1, 49, 146, 64, "2024"},
  };
  for (int linha = 19; linha <= 32; ++linha) tabela.push_back({1, linha, 12, 64, std::string(120, 'x')});
  certtest::ComparaTabela(janela->RDprint1, tabela);
}

// One row of Oskarelo's guide, placed by the layout of its form: the page format, the item row at
// line 17, crossed-out lines down to the last fill line, the observation on its reserved line 30
// and the footer on lines 33 to 49.
TEST_F(FaixasTest, OskareloPageFromItsLayout) {
  UmaLinhaComObservacao(ImprimeGuiaTransitoOskarelo);
  EXPECT_EQ(janela->RDprint1.TamanhoQteLinhas, 48);
  EXPECT_EQ(janela->RDprint1.TamanhoQteColunas, 136);
  const std::string empresa = "Frigorífico Vale do Tarumã Ltda";
  std::vector<certtest::Texto> tabela = {
      {1, 17, 1, 64, "CORTE BOVINO 1"},
      {1, 17, 68, 64, "      1.000,500"},
      {1, 17, 86, 64, "     10,00"},
      {1, 17, 108, 64, "CAIXAS"},
      // 51 characters: one line reserved, the last fill line is 29.
      {1, 30, 1, 64, "MANTER REFRIGERADO  CARGA LACRADA PRODUTO CONGELADO"},
      {1, 33, 18, 64, "120500"},
      {1, 33, 41, 64, "0"},
      {1, 33, 68, 64, "      1.000,500"},
      {1, 33, 86, 64, "     10,00"},
      {1, 36, 22, 64, "Campo Verde - MT"},
      {1, 36, 83, 64, empresa},
      {1, 38, 22, 64, "Vale do Tarumã"},
      {1, 38, 83, 64, "Distribuidora de Carnes Serra Azul Ltda"},
      {1, 40, 32, 64, "SIF - 2817"},
      {1, 40, 83, 64, empresa},
      {1, 42, 25, 64, "ROD: QAB-1234"},
      {1, 42, 83, 64, "Goiânia - GO"},
      {1, 44, 42, 64, "10:30:00"},
      {1, 44, 83, 64, "778899"},
      {1, 46, 81, 64, "02"},
      {1, 49, 33, 64, std::string(19, ' ') + "Campo Verde"},
      {1, 49, 73, 64, "05"},  // DATA_EMISSAO of the first row
      {1, 49, 83, 64, "Março"},
      {1, 49, 123, 64, "2024"},
  };
  for (int linha = 18; linha <= 29; ++linha) tabela.push_back({1, linha, 1, 64, std::string(131, 'x')});
  certtest::ComparaTabela(janela->RDprint1, tabela);
}

}  // namespace
