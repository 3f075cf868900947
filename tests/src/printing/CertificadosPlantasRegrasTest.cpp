// The rules of the client plants' certificates beyond the whole pages: the layout the edible
// check chooses, the observation limits, Henwarro's footer under each invoicing method, the
// component Tessaron sets, Brascoli's billing date, the invoice grouping and the observation
// blocks of PellucarNorte and Orvelane, and the sender rule.
#include <gtest/gtest.h>
#include <QPlainTextEdit>

#include <algorithm>

#include "CertificadosPlantasFixture.h"
#include "forms/core/Exception.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioPravento.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioQuenmora.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Brascoli.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Henwarro.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Orvelane.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Pellucar.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_PellucarNorte.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron_Para.h"
#include "printing/common/PassosCertificadoPlantas.h"

namespace {

using certtest::Planta;

const Planta kQuenmora{"quenmora", ImprimeCertificadoSanitarioQuenmora, 10, 1, 0, 0};
const Planta kPravento{"pravento", ImprimeCertificadoSanitarioPravento, 22, 1, 66, 160};
const Planta kHenwarro{"henwarro", ImprimeCertificadoSanitarioHenwarro, 10, 1, 44, 160};
const Planta kBrascoli{"brascoli", ImprimeCertificadoSanitarioBrascoli, 10, 1, 0, 0};
const Planta kTessaron{"tessaron", ImprimeCertificadoSanitarioTessaron, 10, 1, 0, 0};
const Planta kTessaronPara{"tessaron_para", ImprimeCertificadoSanitarioTessaronPara, 14, 2, 50, 136};
const Planta kPellucar{"pellucar", ImprimeCertificadoSanitarioPellucar, 12, 2, 50, 136};
const Planta kPellucarNorte{"pellucarnorte", ImprimeCertificadoSanitarioPellucarNorte, 12, 2, 50, 136};
const Planta kOrvelane{"orvelane", ImprimeCertificadoSanitarioOrvelane, 12, 2, 50, 136};

class RegrasTest : public ::testing::Test, public certtest::CertificadoPlanta {
 protected:
  bool Tem(const Planta& p, const std::string& item) const {
    return ItensImpressos(p).find(item) != std::string::npos;
  }
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// Any edible product among the orders chooses the edible layout (10 lines from line 15), whatever
// the order of the rows; only other products give 12 lines from line 12 and the footer one line
// below the item area.
TEST_F(RegrasTest, QuenmoraLayoutByEdibleCheck) {
  const struct {
    int primeiro, segundo;  // COMESTIVEL of the two products
    const char* primeiraLinha;
    const char* rodape;  // the notes at the footer's first line
  } casos[] = {
      {0, 1, "1;15;4;64;CORTE BOVINO", "1;25;22;64;"},
      {1, 0, "1;15;4;64;CORTE BOVINO", "1;25;22;64;"},
      {0, 0, "1;12;4;64;CORTE BOVINO", "1;25;22;64;"},
  };
  int pedido = 500;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.primeiro) + "/" + std::to_string(c.segundo));
    ++pedido;
    Pedido(pedido);
    Item(pedido, pedido * 10 + 1, 100, 1, "2817", c.primeiro);
    Item(pedido, pedido * 10 + 2, 200, 2, "2817", c.segundo);
    Prepara(kQuenmora, {pedido});
    Imprime(kQuenmora);
    EXPECT_TRUE(Tem(kQuenmora, c.primeiraLinha)) << ItensImpressos(kQuenmora);
    EXPECT_TRUE(Tem(kQuenmora, c.rodape)) << ItensImpressos(kQuenmora);
  }
  // Other products: the weight at 76, no origin block, no copies, the date at 75, 103 and 121.
  const std::string itens = ItensImpressos(kQuenmora);
  for (const char* esperado : {"1;12;76;64;", "1;35;75;16;07\n", "1;35;103;16;Março\n", "1;35;121;16;24\n"})
    EXPECT_NE(itens.find(esperado), std::string::npos) << esperado << "\n" << itens;
  for (const char* ausente : {";27;33;", ";33;71;"})
    EXPECT_EQ(itens.find(ausente), std::string::npos) << ausente;
}

// The slices of an observation: every character up to the form's limit, a single character and a
// last slice of one character included; the rest beyond the limit is dropped.
TEST_F(RegrasTest, ObservationSlices) {
  const struct {
    std::string texto;
    int largura, maximo;
    std::vector<std::string> fatias;
  } casos[] = {
      {"", 126, 3, {}},
      {"   \r\n ", 126, 3, {}},
      {"A", 126, 3, {"A"}},
      {std::string(126, 'A'), 126, 3, {std::string(126, 'A')}},
      {std::string(126, 'A') + "B", 126, 3, {std::string(126, 'A'), "B"}},
      {std::string(252, 'A') + "C", 126, 3, {std::string(126, 'A'), std::string(126, 'A'), "C"}},
      {std::string(378, 'A') + "D",
       126,
       3,
       {std::string(126, 'A'), std::string(126, 'A'), std::string(126, 'A')}},
      {"  AB  ", 3, 3, {"  A", "B"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto.size());
    EXPECT_EQ(cert::FatiasObservacao(c.texto, c.largura, c.maximo), c.fatias);
  }
}

// The observation's characters on the page, per routine and length: each places every character
// up to its limit (Henwarro and Pellucar three lines of 126, TessaronPara three lines of 126,
// Tessaron every line, Brascoli three lines of 86).
TEST_F(RegrasTest, ObservationLimits) {
  const struct {
    const Planta* planta;
    int limite;  // characters that fit the form; 0: no limit
  } plantas[] = {
      {&kHenwarro, 378}, {&kPellucar, 378}, {&kTessaronPara, 378}, {&kTessaron, 0}, {&kBrascoli, 258}};
  int pedido = 500;
  for (const auto& p : plantas) {
    for (int tamanho : {1, 2, 126, 127, 252, 253, 258, 259, 378, 379, 500}) {
      SCOPED_TRACE(std::string(p.planta->nome) + " " + std::to_string(tamanho));
      ++pedido;
      Pedido(pedido);
      Itens(pedido, 1, pedido * 10);
      Prepara(*p.planta, {pedido});
      janela->Memo1->setPlainText(QString(tamanho, QChar('#')));
      Imprime(*p.planta);
      const std::string paginas = Paginas(*p.planta);
      const int esperado = p.limite == 0 ? tamanho : std::min(tamanho, p.limite);
      EXPECT_EQ(std::count(paginas.begin(), paginas.end(), '#'), esperado) << paginas;
    }
  }
}

// Henwarro's footer with two plants' SIF numbers: under "METODO_C" the heading and the numbers on
// line 27, 5 columns apart from the window's offset, which is given back afterwards; otherwise the
// numbers on line 28 after the row's "S.I.F. 4410" (47 to 57 from the offset), one blank on;
// both layouts print the page sums of this call, not what the window held.
TEST_F(RegrasTest, HenwarroFooterByMethod) {
  Pedido(500);
  Itens(500, 2);
  Pedido(600, 2, 1001);
  Itens(600, 1, 10);
  const struct {
    const char* metodo;
    std::vector<std::string> esperados;
  } casos[] = {
      {"METODO_C",
       {"1;12;10;64;CORTE BOVINO 1\n", "1;22;83;64;Totais\n", "1;22;91;64;      3.112,611\n",
        "1;22;110;64;       31,00\n", "1;27;55;64;S.I.F.\n", "1;27;61;64; 2817\n", "1;27;66;64; 4410\n",
        "1;26;30;64;HENWARRO\n"}},
      {"METODO_A",
       {"1;12;20;64;CORTE BOVINO 1\n", "1;23;80;64;      3.112,611\n", "1;23;100;64;     31,00\n",
        "1;28;50;64;S.I.F. 4410\n", "1;28;61;64; 2817\n", "1;28;66;64; 4410\n"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.metodo);
    Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = :m", {{"m", std::string(c.metodo)}});
    Prepara(kHenwarro, {500, 600});
    janela->DeslocamentoColuna = 3;
    janela->CopiaSomaPeso = 999;
    janela->CopiaSomaQuantidade = 999;
    Imprime(kHenwarro);
    const std::string itens = ItensImpressos(kHenwarro);
    for (const std::string& e : c.esperados)
      EXPECT_NE(itens.find(e), std::string::npos) << e << "\n" << itens;
    EXPECT_EQ(itens.find("999"), std::string::npos) << itens;
    EXPECT_EQ(janela->DeslocamentoColuna, 3);
    EXPECT_DOUBLE_EQ(janela->CopiaSomaQuantidade, 31);
  }
}

// Tessaron sets the default font size of RDprint1, the component it prints on, and leaves
// RDprint2 as the host set it; TessaronPara sets RDprint2's.
TEST_F(RegrasTest, TessaronFontOnItsOwnComponent) {
  Pedido(500);
  Itens(500, 1);
  Prepara(kTessaron, {500});
  janela->RDprint1.FonteTamanhoPadrao = mp::TFonteTamanho::S10cpp;
  janela->RDprint2.FonteTamanhoPadrao = mp::TFonteTamanho::S12cpp;
  Imprime(kTessaron);
  EXPECT_EQ(janela->RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
  EXPECT_EQ(janela->RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S12cpp);
  Prepara(kTessaronPara, {500});
  janela->RDprint1.FonteTamanhoPadrao = mp::TFonteTamanho::S10cpp;
  Imprime(kTessaronPara);
  EXPECT_EQ(janela->RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S10cpp);
  EXPECT_EQ(janela->RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
}

// A page break on a page without item rows (no rows, more observation lines than the item area
// holds; then a page of observation after a full page of rows) puts "CONTINUA..." on the line
// below the item area, over none of the observation's characters, never at line 0.
TEST_F(RegrasTest, ContinuaWithoutItemRows) {
  Pedido(500);
  Prepara(kTessaron, {500});
  janela->Memo1->setPlainText(QString(126 * 12, QChar('#')));
  Imprime(kTessaron);
  const std::string itens = ItensImpressos(kTessaron);
  EXPECT_NE(itens.find("1;25;124;64;CONTINUA...\n"), std::string::npos) << itens;
  EXPECT_EQ(itens.find(";0;124;"), std::string::npos);
  EXPECT_EQ(std::count(itens.begin(), itens.end(), '#'), 126 * 12);
  const std::vector<std::string> grade = janela->RDprint1.Pages().at(0).Grid();
  EXPECT_EQ(grade.at(23), std::string(5, ' ') + std::string(126, '#'));

  // Ten rows fill page 1; page 2 holds only observation lines and breaks on its own.
  Itens(500, 10);
  Prepara(kTessaron, {500});
  janela->Memo1->setPlainText(QString(126 * 12, QChar('#')));
  Imprime(kTessaron);
  const std::vector<mp::Page> paginas = janela->RDprint1.Pages();
  ASSERT_GE(paginas.size(), 3u);
  EXPECT_EQ(paginas[1].Grid().at(23), std::string(5, ' ') + std::string(126, '#'));
  EXPECT_NE(ItensImpressos(kTessaron).find("2;25;124;64;CONTINUA...\n"), std::string::npos);
}

// Brascoli's issue date: the edit's date; else the billing date of the first row's company, bound
// to the query; a failure of the lookup is shown to the operator and stops the print.
TEST_F(RegrasTest, BrascoliBillingDate) {
  Pedido(500);
  Itens(500, 1);
  Sql("UPDATE VESKA_FIS.EMPRESA SET DATA_FATURAMENTO = TO_DATE('29/02/2024', 'DD/MM/YYYY')");
  Prepara(kBrascoli, {500});
  Imprime(kBrascoli);
  for (const char* e : {"1;34;66;16;29\n", "1;34;71;16;Fevereiro\n", "1;34;89;16;24\n"})
    EXPECT_TRUE(Tem(kBrascoli, e)) << e << "\n" << ItensImpressos(kBrascoli);
  EXPECT_EQ(janela->RDprint1.TamanhoQteColunas, 94);

  Prepara(kBrascoli, {500});
  janela->edit_data_emissao->SetDate(forms::EncodeDate(2023, 12, 25));
  Imprime(kBrascoli);
  EXPECT_TRUE(Tem(kBrascoli, "1;34;71;16;Dezembro\n"));

  // The lookup fails: the message, the silent abort, nothing placed.
  Prepara(kBrascoli, {500});
  janela->edit_data_emissao->SetDate(hw::TDateEdit::NullDate);
  Sql("DROP TABLE VESKA_FIS.EMPRESA");
  forms::ScriptedDialogPresenter::Expectation e;
  e.type = forms::mtError;
  e.action = [](const forms::DialogRequest& r) {
    EXPECT_EQ(r.text.rfind("Não foi possível obter a data de faturamento da empresa 1.\n", 0), 0u) << r.text;
  };
  dialogs.Expect(e);
  EXPECT_THROW(Imprime(kBrascoli), forms::EAbort);
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
}

// PellucarNorte: the grid's selected orders under key 0, one certificate per invoice (the first
// invoice's page ends with its own number and no "CONTINUA..."), the star line and observation
// after the last invoice only, and the host's report query given back.
TEST_F(RegrasTest, PellucarNorteInvoices) {
  Pedido(500);
  Itens(500, 2);
  Pedido(501);
  Itens(501, 3, 10);
  Pedido(502);
  Itens(502, 1, 20);
  Prepara(kPellucarNorte, {500, 501});
  Sql("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = 0");
  janela->Memo1->setPlainText("CARGA LACRADA");
  Imprime(kPellucarNorte);
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0 AND NUMERO IN (500, 501)").AsInteger(),
      2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA.CLAUSULA_IN WHERE CHAVE = 0").AsInteger(), 2);
  const std::string itens = ItensImpressos(kPellucarNorte);
  for (const char* e :
       {"1;24;22;64;120500\n", "2;24;22;64;120501\n", "2;14;9;16;*****", "2;15;9;64;CARGA LACRADA\n"})
    EXPECT_NE(itens.find(e), std::string::npos) << e << "\n" << itens;
  EXPECT_EQ(itens.find("CONTINUA"), std::string::npos);
  EXPECT_EQ(itens.find("1;13;9;16;"), std::string::npos);
  EXPECT_EQ(janela->Q_RelatorioFrig.SQL.Text(), std::string(kSQLRelatorioFrig) + "\n");
  EXPECT_TRUE(janela->Q_RelatorioFrig.Active());
}

// Invoice numbers that are not numbers still group their rows.
TEST_F(RegrasTest, InvoiceNumbersThatAreNotNumbers) {
  Pedido(500);
  Itens(500, 2);
  Pedido(501);
  Itens(501, 1, 10);
  Sql("UPDATE VESKA_MAT.NOTA_SAIDA SET NOTA_SAIDA = 'A-' || SEQUENCIAL_PEDIDO");
  for (const Planta* p : {&kPellucarNorte, &kOrvelane}) {
    SCOPED_TRACE(p->nome);
    Prepara(*p, {500, 501});
    Imprime(*p);
    const std::string itens = ItensImpressos(*p);
    EXPECT_NE(itens.find("1;24;22;64;A-500\n"), std::string::npos) << itens;
    EXPECT_NE(itens.find("2;24;22;64;A-501\n"), std::string::npos) << itens;
  }
}

// Orvelane with two invoices and a long observation: each order's block is sized by its own
// text, breaks the page where it runs past the item area (no line over the footer) and loses no
// order's observation, also when the first order has none.
TEST_F(RegrasTest, OrvelaneTwoInvoicesAndLongObservation) {
  Pedido(500);
  Itens(500, 9);
  Pedido(501, 1, 1002, true, "ENTREGAR NO CENTRO DE DISTRIBUICAO " + std::string(1400, 'L') + " FIM");
  Itens(501, 2, 20);
  Prepara(kOrvelane, {500, 501});
  janela->edit_data_emissao->SetDate(forms::EncodeDate(2024, 3, 1));
  Imprime(kOrvelane);
  certtest::ComparaPaginas(Paginas(kOrvelane), "orvelane_duas_notas.txt");
  const std::string itens = ItensImpressos(kOrvelane);
  for (const auto& page : janela->RDprint2.Pages())
    for (const auto& item : page.items)
      if (item.line > 22) {
        EXPECT_TRUE(item.line >= 24 || item.column == 124) << item.line << ";" << item.text;
      }
  EXPECT_NE(itens.find(" FIM"), std::string::npos) << itens;
  EXPECT_EQ(janela->Q_RelatorioFrig.SQL.Text(), std::string(kSQLRelatorioFrig) + "\n");
}

// The sender rule on REMETENTE "VORSENA" (exactly): the sender is company 3's name and the
// shipper the fixed one, also over Orvelane's override edits; any other text is not the rule.
TEST_F(RegrasTest, SenderRule) {
  Sql("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
      "VALUES (3, 'Vorsena Alimentos S/A', 'Sinop', 'MT', 9001)");
  Pedido(500);
  Itens(500, 1);
  const struct {
    const Planta* planta;
    const char* razao;
    bool regra;
  } casos[] = {{&kPellucar, "VORSENA", true},
               {&kPellucar, "vorsena", false},
               {&kPellucar, "VORSENA ", false},
               {&kOrvelane, "VORSENA", true},
               {&kOrvelane, "Vorsena", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.planta->nome) + " '" + c.razao + "'");
    Sql("UPDATE VESKA_FIS.EMPRESA SET RAZAO_SOCIAL = :r WHERE CODIGO_EMPRESA = 1",
        {{"r", std::string(c.razao)}});
    Prepara(*c.planta, {500});
    janela->edit_remetente->setText("REMETENTE DIGITADO");
    janela->edit_embarcador->setText("EMBARCADOR DIGITADO");
    Imprime(*c.planta);
    const std::string itens = ItensImpressos(*c.planta);
    if (c.regra) {
      EXPECT_NE(itens.find("1;26;86;64;Vorsena Alimentos S/A\n"), std::string::npos) << itens;
      EXPECT_NE(itens.find("1;28;86;64;FRIGORIFICO PELLUCAR LTDA\n"), std::string::npos) << itens;
    } else {
      EXPECT_EQ(itens.find("FRIGORIFICO PELLUCAR LTDA"), std::string::npos) << itens;
    }
  }
}

// Pravento: the validity line under an item when CheckBox1 is checked; under "METODO_C" no origin
// on line 43 unless the transfer split gives one.
TEST_F(RegrasTest, PraventoValidityAndOrigin) {
  Pedido(500);
  Itens(500, 2);
  Sql("UPDATE VESKA_VEN.ITEM_PEDIDO SET DATA_PRODUCAO = TO_DATE('01/03/2024', 'DD/MM/YYYY'), "
      "DATA_VALIDADE = TO_DATE('01/03/2025', 'DD/MM/YYYY') WHERE SEQUENCIAL_ITEM_PEDIDO = 1");
  Prepara(kPravento, {500});
  Imprime(kPravento);
  std::string itens = ItensImpressos(kPravento);
  EXPECT_NE(itens.find("1;16;7;64;PRODUCAO: 01/03/2024 VALIDADE: 01/03/2025****"), std::string::npos)
      << itens;
  EXPECT_NE(itens.find("1;17;7;64;CORTE BOVINO 2\n"), std::string::npos) << itens;
  EXPECT_NE(itens.find("1;43;35;64;"), std::string::npos) << itens;

  Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = 'METODO_C'");
  Prepara(kPravento, {500});
  janela->CheckBox1->setChecked(false);
  Imprime(kPravento);
  itens = ItensImpressos(kPravento);
  EXPECT_NE(itens.find("1;16;7;64;CORTE BOVINO 2\n"), std::string::npos) << itens;
  EXPECT_EQ(itens.find("1;43;35;64;"), std::string::npos) << itens;
}

// --- The certificates of Pellucar, PellucarNorte and Orvelane, written from the tables of their
// form: items on lines 11 to 22 at columns 9, 76, 97 and 110, the footer block on lines 24 to 34.

using Tabela = std::vector<certtest::Texto>;
using certtest::Direita;
using certtest::kCliente;
using certtest::kEmpresa;
using certtest::kMemoLongo;
using certtest::LinhaItem;

const char* const kFatia1 =
    "MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL  "
    "PORTAS LACRADAS PELO SIF 2817 NA ORIG";
const char* const kFatia2 = "EM E CONFERIDAS NO DESTINO";

// The footer block of the form as Pellucar's certificate places it: the page's sums, the series
// and temperature, sender, consignee and shipper, the row's transport, destination and seal
// number, the seal time and copies placed whatever their value, and the date.
struct Rodape {
  std::string notas, peso, quantidade, remetente, consignatario, embarcador, transporte, hora, vias;
  std::string dia = "07", ano = "24";  // today, 07/03/2024
  int colunaQuantidade = 97;
};
void Coloca(Tabela& t, int p, const Rodape& r) {
  const Tabela bloco = {
      {p, 24, 22, 64, r.notas},
      {p, 24, 52, 64, "0"},
      {p, 24, 76, 64, Direita(r.peso, 15)},
      {p, 24, r.colunaQuantidade, 64, Direita(r.quantidade, 10)},
      {p, 24, 116, 64, "0 GRAUS"},
      {p, 26, 86, 64, r.remetente},
      {p, 27, 86, 64, r.consignatario},
      {p, 28, 86, 64, r.embarcador},
      {p, 29, 29, 64, r.transporte},
      {p, 29, 86, 64, "Goiânia - GO"},
      {p, 30, 30, 64, r.hora},
      {p, 30, 86, 64, "778899"},
      {p, 31, 61, 64, r.vias},
      {p, 34, 76, 16, r.dia},
      {p, 34, 86, 16, "Março"},
      {p, 34, 126, 16, r.ano},
  };
  t.insert(t.end(), bloco.begin(), bloco.end());
}

// Pellucar: 13 rows of the host's query. Page 1 holds 12 rows, its footer and "CONTINUA..." on the
// last row's line; page 2 holds row 13, the star line and the memo's two slices (its whole text,
// the line break as two blanks), and the footer with row 13's sums.
TEST_F(RegrasTest, PellucarPageFromItsLayout) {
  Pedido(500);
  ItensTabela(500, 1, 13);
  Prepara(kPellucar, {500});
  janela->Memo1->setPlainText(kMemoLongo);
  janela->edVias->setText("2");
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  Imprime(kPellucar);
  Rodape r{"120500", "786,000", "78,00", kEmpresa, kCliente, kEmpresa, "RODOVIARIO", "10:30:00", "02"};
  Tabela t;
  for (int i = 1; i <= 12; ++i) LinhaItem(t, 1, 10 + i, i, {9, 76, 97, 110}, 10);
  Coloca(t, 1, r);
  t.push_back({1, 22, 124, 64, "CONTINUA..."});
  LinhaItem(t, 2, 11, 13, {9, 76, 97, 110}, 10);
  t.push_back({2, 12, 9, 16, std::string(73, '*')});
  t.push_back({2, 13, 9, 64, kFatia1});
  t.push_back({2, 14, 9, 64, kFatia2});
  r.peso = "130,500";
  r.quantidade = "13,00";
  Coloca(t, 2, r);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// PellucarNorte: the grid's two orders, invoices of 2 and 12 rows. The first invoice's page ends
// with a footer carrying its own number and no "CONTINUA..."; the second fills its page, so the
// star line's page break comes with the company's name at (28, 30) and "CONTINUA..." on line 22;
// page 3 holds the memo's two slices and the last footer. Seal time and copies print as 0.
TEST_F(RegrasTest, PellucarNortePageFromItsLayout) {
  Pedido(500);
  ItensTabela(500, 1, 2);
  Pedido(501);
  ItensTabela(501, 3, 12);
  Prepara(kPellucarNorte, {500, 501});
  // The host's previous consignee and destination: the same client, no "DIVERSOS".
  janela->ConsignatarioAnterior = kCliente;
  janela->DestinoAnterior = "Goiânia - GO";
  janela->Memo1->setPlainText(kMemoLongo);
  Imprime(kPellucarNorte);
  Rodape r{"120500",   "31,000", "3,00", kEmpresa, kCliente, kEmpresa, "CAMINHAO BAU PLACA: QAB-1234",
           "00:00:00", "00"};
  r.colunaQuantidade = 96;
  Tabela t;
  for (int i = 1; i <= 2; ++i) LinhaItem(t, 1, 10 + i, i, {9, 76, 97, 110}, 10);
  Coloca(t, 1, r);
  for (int i = 3; i <= 14; ++i) LinhaItem(t, 2, 8 + i, i, {9, 76, 97, 110}, 10);
  r.notas = "120501";
  r.peso = "1.026,000";
  r.quantidade = "102,00";
  Coloca(t, 2, r);
  t.push_back({2, 28, 30, 64, kEmpresa});  // NOME_EMPRESA, in the star line's page break only
  t.push_back({2, 22, 124, 64, "CONTINUA..."});
  t.push_back({3, 11, 9, 64, kFatia1});
  t.push_back({3, 12, 9, 64, kFatia2});
  r.peso = "0,000";
  r.quantidade = "0,00";
  Coloca(t, 3, r);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// Orvelane: one invoice of 15 rows, an observation of two lines (126 "*" and "Obs:" with the memo
// and the order's observation, filled with "X"). The block takes lines 21 and 22 after row 10;
// row 11 breaks the page with "CONTINUA..." on line 23; after row 15, the invoice's last, the
// block runs again down to line 22. The override edits (the sender's only blanks), the copies
// and the server's date (the 8th) in the footer.
TEST_F(RegrasTest, OrvelanePageFromItsLayout) {
  Pedido(500, 1, 1001, true, "CARGA LACRADA NA ORIGEM");
  ItensTabela(500, 1, 15);
  Prepara(kOrvelane, {500});
  db::oracle::SetServerClock([] { return forms::EncodeDate(2024, 3, 8) + forms::EncodeTime(1, 0, 0, 0); });
  janela->Memo1->setPlainText("MANTER\nREFRIGERADO");
  janela->edit_consignatario->setText("  CONSIGNATARIO DIGITADO");
  janela->edit_remetente->setText("   ");
  janela->edit_embarcador->setText("EMBARCADOR DIGITADO");
  janela->edVias->setText("3");
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  Imprime(kOrvelane);
  const std::string obs = "Obs:MANTER  REFRIGERADO CARGA LACRADA NA ORIGEM" + std::string(79, 'X');
  Rodape r{"120500",
           "555,000",
           "55,00",
           kEmpresa,
           "  CONSIGNATARIO DIGITADO",
           "EMBARCADOR DIGITADO",
           "CAMINHAO BAU PLACA: QAB-1234",
           "10:30:00",
           "03"};
  r.dia = "08";
  Tabela t;
  for (int i = 1; i <= 10; ++i) LinhaItem(t, 1, 10 + i, i, {9, 76, 97, 110}, 10);
  t.push_back({1, 21, 9, 64, std::string(126, '*')});
  t.push_back({1, 22, 9, 64, obs});
  Coloca(t, 1, r);
  t.push_back({1, 23, 124, 64, "CONTINUA..."});
  for (int i = 11; i <= 15; ++i) LinhaItem(t, 2, i, i, {9, 76, 97, 110}, 10);
  t.push_back({2, 16, 9, 64, std::string(126, '*')});
  t.push_back({2, 17, 9, 64, obs});
  for (int l = 18; l <= 22; ++l) t.push_back({2, l, 9, 64, std::string(126, 'X')});
  r.peso = "652,500";
  r.quantidade = "65,00";
  Coloca(t, 2, r);
  certtest::ComparaTabela(janela->RDprint2, t);
}

// One row of the Tessaron certificate, placed by the layout tables of its form: the item row at
// line 15, the closing line, the observation and the temperature line below it, and the final
// frame block with the page's sums on lines 25 to 35.
TEST_F(RegrasTest, TessaronPageFromItsLayout) {
  Pedido(500);
  Itens(500, 1);
  Prepara(kTessaron, {500});
  janela->Memo1->setPlainText("MANTER REFRIGERADO");
  janela->edVias->setText("2");
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  Imprime(kTessaron);
  const std::string empresa = "Frigorífico Vale do Tarumã Ltda";
  certtest::ComparaTabela(janela->RDprint1,
                          {
                              {1, 15, 6, 64, "CORTE BOVINO 1"},
                              {1, 15, 68, 64, "      1.000,500"},  // ",0.000" in 15
                              {1, 15, 92, 64, "     10,00"},       // ",0.00" in 10
                              {1, 15, 110, 64, "CAIXAS"},
                              {1, 16, 6, 16, std::string(73, '*')},
                              {1, 17, 6, 64, "MANTER REFRIGERADO"},
                              {1, 18, 6, 64, "Temp.: 0 GRAUS"},
                              {1, 25, 22, 64, "120500"},
                              {1, 25, 52, 64, "0"},
                              {1, 25, 68, 64, "      1.000,500"},
                              {1, 25, 92, 64, "     10,00"},
                              {1, 27, 90, 64, "2817 - " + empresa},  // SIF_EMPRESA - REMETENTE
                              {1, 28, 90, 64, "Distribuidora de Carnes Serra Azul Ltda"},
                              {1, 28, 28, 64, "Vale do Tarumã - S.I.F.: 2817"},
                              {1, 29, 90, 64, "2817 - " + empresa},  // the shipper line also takes REMETENTE
                              {1, 30, 52, 64, "QAB-1234"},
                              {1, 30, 90, 64, "Goiânia - GO"},
                              {1, 31, 35, 64, "10:30:00"},
                              {1, 31, 90, 64, "778899"},
                              {1, 33, 71, 64, "02"},  // EscreveTexto: the job's default set (17 cpi)
                              {1, 35, 54, 16, "Campo Verde - MT"},
                              {1, 35, 92, 16, "06"},  // data_emissao of the row, 06/03/2024
                              {1, 35, 102, 16, "Março"},
                              {1, 35, 132, 16, "24"},
                          });
}

}  // namespace
