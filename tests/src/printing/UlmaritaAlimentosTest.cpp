// The UlmaritaAlimentos certificate on the stand-in ERP: whole pages compared with the expected
// pages, the edible check, the batch stamp and the several-consignees decision.
#include <gtest/gtest.h>
#include <QFile>

#include <cstdlib>

#include "CertificadoFixture.h"
#include "forms/Dialogs.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/U_CertificadoInspecao.h"
#include "support/TestPaths.h"

namespace {

std::string Esperado(const std::string& nome) {
  QFile f(QString(KB_TEST_SOURCE_DIR) + "/expected/" + QString::fromStdString(nome));
  if (!f.open(QIODevice::ReadOnly)) return "(missing " + nome + ")";
  return f.readAll().toStdString();
}

class UlmaritaTest : public ::testing::Test, public certtest::Certificado {
 protected:
  void Imprime() {
    TF_CertificadoInspecao* w = janela.get();
    ImprimeCertificadoSanitarioUlmaritaAlimentos(&w);
  }
  // The job's pages against expected/<nome>. With KB_UPDATE_EXPECTED set, a differing expected
  // file is rewritten (for reviewing a deliberate layout change).
  void ComparaPaginas(const std::string& nome) {
    const std::string atual = janela->RDprint1.DumpText();
    if (atual == Esperado(nome)) return;
    if (std::getenv("KB_UPDATE_EXPECTED")) {
      QFile f(QString(KB_TEST_SOURCE_DIR) + "/expected/" + QString::fromStdString(nome));
      if (f.open(QIODevice::WriteOnly)) f.write(atual.c_str());
    }
    ADD_FAILURE() << nome << " differs; actual pages:\n" << atual;
  }
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(UlmaritaTest, OnePage) {
  Pedido(500);
  Itens(500, 3);
  Seleciona({500});
  janela->edVias->setText("2");
  janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
  janela->edObsGeral->setText("MANTER REFRIGERADO");
  Imprime();
  ComparaPaginas("ulmarita_uma_pagina.txt");
}

// Eleven rows fill the item area: without an observation the footer follows at once; with one,
// the page breaks before the first slice, which opens page 2 with sums 0 in its footer.
TEST_F(UlmaritaTest, ExactlyOnePageOfRows) {
  Pedido(500);
  Itens(500, 11);
  Seleciona({500});
  Imprime();
  ComparaPaginas("ulmarita_onze_linhas.txt");

  Sql("UPDATE VESKA_VEN.PEDIDO SET OBSERVACAO_CERTIFICADO = 'PRODUTO CONGELADO A -18 GRAUS'");
  Seleciona({500});
  Imprime();
  ComparaPaginas("ulmarita_onze_linhas_observacao.txt");
}

// Twelve rows: page 1 carries the sums of its eleven rows and "CONTINUA..."; page 2 row 12, the
// observation and a footer with the sums of row 12 only.
TEST_F(UlmaritaTest, OnePageAndOneRow) {
  Pedido(500, 1, 1001, true, "CARGA LACRADA NA ORIGEM");
  Itens(500, 12);
  Seleciona({500});
  Imprime();
  ComparaPaginas("ulmarita_doze_linhas.txt");
}

// "OBS: " and the observation make exactly 130 characters: one slice without stars; 131: a second
// slice of one character and 129 stars.
TEST_F(UlmaritaTest, ObservationSlices) {
  Pedido(500);
  Itens(500, 1);
  for (int tamanho : {130, 131}) {
    SCOPED_TRACE(tamanho);
    Seleciona({500});
    janela->edObsGeral->setText(QString(tamanho - 5 - 1, QChar('A')) + "Z");
    Imprime();
    ComparaPaginas("ulmarita_observacao_" + std::to_string(tamanho) + ".txt");
  }
}

// Orders that invoiced nothing: the message, the silent abort, nothing placed, nothing stamped.
TEST_F(UlmaritaTest, NothingInvoiced) {
  Pedido(500, 1, 1001, false);
  Itens(500, 2);
  Seleciona({500});
  dialogs.Expect(forms::mtError, "Não há produtos para imprimir!", forms::mrOk);
  EXPECT_THROW(Imprime(), forms::EAbort);
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL").AsInteger(),
      0);
}

// The stamp: type by the radio group, the host's document number, only the batches of the
// order's own plant.
TEST_F(UlmaritaTest, BatchStamp) {
  Pedido(500);
  Item(500, 1, 100, 1, "2817");
  Item(500, 2, 200, 2, "4410");
  Pedido(600, 2, 1002);
  Item(600, 3, 300, 3, "4410");
  const struct {
    int radio;
    const char* tipo;
  } casos[] = {{0, "G"}, {1, "C"}, {2, "C"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.radio);
    Seleciona({500}, 800 + c.radio);
    janela->VizuviRadioGroup1->SetItemIndex(c.radio);
    Imprime();
    EXPECT_EQ(Scalar("SELECT TIPO_DOCUMENTO || '/' || NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA "
                     "WHERE ID_LOTE_ENTRADA = 1")
                  .AsString(),
              std::string(c.tipo) + "/" + std::to_string(800 + c.radio));
    // Order 500's batch of another plant and order 600 (not selected) stay as they were.
    EXPECT_TRUE(
        Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 2").IsNull());
    EXPECT_TRUE(
        Scalar("SELECT NUMERO_DOCUMENTO FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 3").IsNull());
  }
}

// A consignee of 39 characters prints cut to 34 but is compared whole: two orders of the same
// client under "METODO_C" are not "DIVERSOS"; two clients in two towns are.
TEST_F(UlmaritaTest, SeveralConsignees) {
  Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = 'METODO_C'");
  Pedido(500);
  Itens(500, 1);
  Pedido(501);
  Itens(501, 1, 10);
  Pedido(600, 1, 1002);
  Itens(600, 1, 20);

  Seleciona({500, 501});
  Imprime();
  EXPECT_FALSE(janela->ImprimeDiversos);
  EXPECT_EQ(janela->UltimoConsignatario, "Distribuidora de Carnes Serra Azul Ltda");
  const std::string pagina = janela->RDprint1.DumpItems();
  EXPECT_NE(pagina.find(";27;89;64;Distribuidora de Carnes Serra Azul\n"), std::string::npos) << pagina;

  Seleciona({500, 600});
  Imprime();
  EXPECT_TRUE(janela->ImprimeDiversos);
  const std::string diversos = janela->RDprint1.DumpItems();
  EXPECT_NE(diversos.find(";27;89;64;DIVERSOS\n"), std::string::npos) << diversos;
  EXPECT_NE(diversos.find(";29;84;64;DIVERSOS\n"), std::string::npos) << diversos;
}

// The footer's plain tests print an edit of blanks, while the document consignee, chosen with
// the trimmed test, is the report's; the transfer page's edits print as typed, empty ones too.
TEST_F(UlmaritaTest, EditsOverFields) {
  Pedido(500);
  Itens(500, 1);
  Seleciona({500});
  janela->edit_consignatario->setText("   ");
  janela->edit_destino->setText("Santos - SP");
  janela->CheckBox2->setChecked(true);
  janela->edtMarca->setText("MARCA X");
  janela->edit_data_emissao->SetDate(forms::EncodeDate(2023, 12, 25));
  Imprime();
  EXPECT_EQ(janela->UltimoConsignatario, "Distribuidora de Carnes Serra Azul Ltda");
  const std::string itens = janela->RDprint1.DumpItems();
  for (const char* esperado : {";27;89;64;   \n", ";29;84;64;Santos - SP\n", ";27;23;64;MARCA X\n",
                               ";34;87;16;25\n", ";34;95;16;Dezembro\n", ";34;132;16;23\n"})
    EXPECT_NE(itens.find(esperado), std::string::npos) << esperado << "\n" << itens;
  for (const char* ausente : {";26;25;", ";26;87;", ";28;32;", ";28;88;", ";31;64;", ";30;32;"})
    EXPECT_EQ(itens.find(ausente), std::string::npos) << ausente << "\n" << itens;
}

// The several-consignees decision, one call per case on a report row of client 1001 in Goiânia.
TEST_F(UlmaritaTest, AtualizaConsignatarioDestino) {
  Pedido(500);
  Itens(500, 1);
  Seleciona({500});
  janela->Q_RelatorioFrig.First();
  const std::string consignatario = "Distribuidora de Carnes Serra Azul Ltda";
  const std::string destino = "Goiânia - GO";
  const struct {
    const char* metodo;
    std::string ultimoConsignatario, ultimoDestino;      // handed over by the routine
    std::string anteriorConsignatario, anteriorDestino;  // left by the host
    int selecionados;
    bool definido, diversosAntes;
    bool diversos;
    std::string consignatarioAnterior;
  } casos[] = {
      {"METODO_C", "Outro", "Cuiabá - MT", "", "", 2, false, false, true, "Outro"},
      {"METODO_C", "Outro", "Cuiabá - MT", "", "", 1, false, false, false, "Outro"},
      {"METODO_C", consignatario, "Cuiabá - MT", "", "", 2, false, false, false, consignatario},
      {"METODO_C", "Outro", destino, "", "", 2, false, false, false, "Outro"},
      {"METODO_C", "outro", "goiânia - go", "", "", 3, false, false, true, "outro"},
      {"METODO_C", "Outro", "Cuiabá - MT", "", "", 2, true, false, false, "Outro"},
      {"METODO_C", consignatario, destino, "", "", 2, true, true, true, consignatario},
      {"METODO_A", "Outro", "Cuiabá - MT", consignatario, destino, 2, false, true, false, consignatario},
      {"METODO_A", "Outro", "Cuiabá - MT", "Host", "Host", 2, false, false, true, "Host"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.metodo) + " " + c.ultimoConsignatario + " " + std::to_string(c.selecionados));
    Sql("UPDATE VESKA.CONFIG_VESKA SET CALCULO_FATURAMENTO = :m", {{"m", std::string(c.metodo)}});
    janela->UltimoConsignatario = c.ultimoConsignatario;
    janela->UltimoDestino = c.ultimoDestino;
    janela->ConsignatarioAnterior = c.anteriorConsignatario;
    janela->DestinoAnterior = c.anteriorDestino;
    janela->QuantidadeSelecionados = c.selecionados;
    janela->DiversosDefinido = c.definido;
    janela->ImprimeDiversos = c.diversosAntes;
    TF_CertificadoInspecao* w = janela.get();
    AtualizaConsignatarioDestino(&w);
    EXPECT_EQ(janela->ImprimeDiversos, c.diversos);
    EXPECT_TRUE(janela->DiversosDefinido);
    EXPECT_EQ(janela->ConsignatarioAnterior, c.consignatarioAnterior);
    EXPECT_EQ(janela->ConsignatarioAtual, consignatario);
    EXPECT_EQ(janela->DestinoAtual, destino);
  }
}

TEST(RemoveQuebrasLinha, OnlyTheTrimmedLengthIsScanned) {
  const struct {
    std::string in, out;
  } casos[] = {
      {"A\r\nB", "A  B"},
      {"sem quebra", "sem quebra"},
      {"\r\nAB", "  AB"},
      // Trimmed length 2: only the first two positions are scanned, the last break stays.
      {"\n\nAB\n", "  AB\n"},
      {"Ção\nÃo", "Ção Ão"},
      {"", ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(RemoveQuebrasLinha(nullptr, c.in), c.out) << c.in;
  }
}

}  // namespace
