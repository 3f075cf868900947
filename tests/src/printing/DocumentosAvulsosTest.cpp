// The stand-alone certificate and guide on the stand-alone window: whole pages against the
// expected pages (one page; a full item area with and without an observation; a full item area
// and one row more), the observation's characters, and "CONTINUA..." of a page without items.
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "JanelaAvulsa.h"
#include "PaginasEsperadas.h"
#include "erp/TestDatabase.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Avulso_Orvelane.h"
#include "printing/certificates/U_Impressao_Guia_Transito_Avulso_Orvelane.h"

namespace {

using RotinaAvulsa = void (*)(TF_CertificadoInspecaoAvulsa**);

struct Documento {
  const char* nome;
  RotinaAvulsa rotina;
  int linhasPagina;
};

const Documento kDocumentos[] = {
    {"avulso_certificado", ImprimeCertificadoSanitarioAvulsoOrvelane, 12},
    {"avulso_guia", ImprimeGuiaTransitoAvulsoOrvelane, 15},
};

class AvulsosTest : public ::testing::Test {
 protected:
  AvulsosTest() {
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp.Session());
    forms::SetClock([] { return forms::EncodeDate(2024, 3, 7) + forms::EncodeTime(9, 0, 0, 0); });
    erp->Execute(
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
        "VALUES (1, 'Frigorífico Vale do Tarumã Ltda', 'Campo Verde', 'MT', 2817)");
    janela = std::make_unique<TF_CertificadoInspecaoAvulsa>();
    janela->SetDatabaseName("Data_Base");
    const char* textos[] = {"MARCA",
                            "Distribuidora Serra Azul",
                            "RODOVIARIO",
                            "Goiânia - GO",
                            "10:30",
                            "778899",
                            "2",
                            "120500",
                            "1",
                            "0",
                            "GRAUS",
                            "Campo Verde - MT",
                            "Frigorífico Vale do Tarumã",
                            "SIF 2817",
                            "Transportes Tarumã"};
    certtest::DigitaAvulsa(*janela, std::vector<std::string>(std::begin(textos), std::end(textos)));
  }
  ~AvulsosTest() override {
    janela.reset();
    kb::LibraryExit();
    forms::SetClock(nullptr);
  }

  // `n` items typed in the window.
  void Itens(int n) {
    erp->Execute("DELETE VESKA_VEN.TEMP_CERTIFICADO_AVULSA");
    for (int i = 1; i <= n; ++i) {
      erp->Execute(
          "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
          "SELECT :p, :p, :d FROM DUAL WHERE NOT EXISTS "
          "(SELECT 1 FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :p)",
          {{"p", i}, {"d", "CORTE BOVINO " + std::to_string(i)}});
      erp->Execute(
          "INSERT INTO VESKA_VEN.TEMP_CERTIFICADO_AVULSA (SEQUENCIAL_ITEM, SEQUENCIAL_PRODUTO, PESO, VOLUME, "
          "NATUREZA) VALUES (:i, :i, :w, :v, 'CAIXAS')",
          {{"i", i}, {"w", 100.25 * i}, {"v", 2 + i}});
    }
  }
  void Imprime(const Documento& d) {
    certtest::PreparaAvulsa(*janela);
    TF_CertificadoInspecaoAvulsa* w = janela.get();
    d.rotina(&w);
  }

  QTemporaryDir folder;
  erp::TestDatabase erp;
  std::unique_ptr<TF_CertificadoInspecaoAvulsa> janela;
};

TEST_F(AvulsosTest, WholePages) {
  const struct {
    const char* arquivo;
    int linhasAlem;  // -1: three rows
    const char* memo;
  } casos[] = {
      {"uma_pagina", -1, "MANTER REFRIGERADO"},
      {"pagina_cheia", 0, ""},
      {"pagina_cheia_obs", 0, "PRODUTO CONGELADO A -18 GRAUS"},
      {"pagina_e_uma", 1, "CARGA LACRADA NA ORIGEM"},
  };
  for (const Documento& d : kDocumentos)
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(d.nome) + "_" + c.arquivo);
      Itens(c.linhasAlem < 0 ? 3 : d.linhasPagina + c.linhasAlem);
      janela->Memo1->setPlainText(c.memo);
      Imprime(d);
      certtest::ComparaPaginas(janela->RDprint1.DumpText(), std::string(d.nome) + "_" + c.arquivo + ".txt");
      // The item query is left at its end.
      EXPECT_TRUE(janela->Q_Certificado_Avulsa.Eof());
    }
}

// Every character of the observation is placed, a single one left over on a full item area
// too; a page break before any item row puts the certificate's "CONTINUA..." on the line below
// the item area, over none of the observation, not at line 0.
TEST_F(AvulsosTest, ObservationAndContinua) {
  const struct {
    const Documento* documento;
    int itens;
    int tamanho;
  } casos[] = {
      {&kDocumentos[0], 0, 1},    {&kDocumentos[0], 0, 126 * 12 + 1},
      {&kDocumentos[0], 10, 127}, {&kDocumentos[1], 0, 126 * 14 + 1},
      {&kDocumentos[1], 12, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.documento->nome) + " " + std::to_string(c.itens) + " " +
                 std::to_string(c.tamanho));
    Itens(c.itens);
    janela->Memo1->setPlainText(QString(c.tamanho, QChar('#')));
    Imprime(*c.documento);
    const std::string itens = janela->RDprint1.DumpItems();
    EXPECT_EQ(std::count(itens.begin(), itens.end(), '#'), c.tamanho) << itens;
    EXPECT_EQ(itens.find(";0;124;"), std::string::npos) << itens;
  }
  Itens(0);
  janela->Memo1->setPlainText(QString(126 * 12 + 1, QChar('#')));
  Imprime(kDocumentos[0]);
  EXPECT_NE(janela->RDprint1.DumpItems().find("1;23;124;64;CONTINUA...\n"), std::string::npos);
  EXPECT_EQ(janela->RDprint1.Pages().at(0).Grid().at(21), std::string(8, ' ') + std::string(126, '#'));
}

// --- The stand-alone certificate and guide, written from the tables of their forms

using Tabela = std::vector<certtest::Texto>;
using certtest::Direita;
using certtest::kMemoLongo;

// The items typed: PESO 100.25 i (",0.000"), VOLUME 2 + i (",0.00").
const char* const kPesos[] = {"100,250",   "200,500",   "300,750",   "401,000",   "501,250",   "601,500",
                              "701,750",   "802,000",   "902,250",   "1.002,500", "1.102,750", "1.203,000",
                              "1.303,250", "1.403,500", "1.503,750", "1.604,000"};

void Item(Tabela& t, int p, int linha, int i, const int (&colunas)[4], size_t larguraVolume) {
  t.push_back({p, linha, colunas[0], 64, "CORTE BOVINO " + std::to_string(i)});
  t.push_back({p, linha, colunas[1], 64, Direita(kPesos[i - 1], 15)});
  t.push_back({p, linha, colunas[2], 64, Direita(std::to_string(2 + i) + ",00", larguraVolume)});
  t.push_back({p, linha, colunas[3], 64, "CAIXAS"});
}

// Table F-C, the certificate's footer, with the fixture's edits.
void RodapeCertificado(Tabela& t, int p, const std::string& peso, const std::string& volume) {
  const Tabela bloco = {
      {p, 24, 22, 64, "120500"},
      {p, 24, 52, 64, "1"},
      {p, 24, 76, 64, Direita(peso, 15)},
      {p, 24, 97, 64, Direita(volume, 10)},
      {p, 24, 116, 64, "0 GRAUS"},
      {p, 26, 86, 64, "Frigorífico Vale do Tarumã"},
      {p, 27, 86, 64, "Distribuidora Serra Azul"},
      {p, 28, 86, 64, "Transportes Tarumã"},
      {p, 28, 36, 64, "SIF 2817"},
      {p, 29, 29, 64, "RODOVIARIO"},
      {p, 29, 86, 64, "Goiânia - GO"},
      {p, 30, 30, 64, "10:30"},
      {p, 30, 86, 64, "778899 / SIF 2817"},
      {p, 31, 61, 64, "2"},
      {p, 34, 76, 16, "07"},
      {p, 34, 86, 16, "Março"},
      {p, 34, 126, 16, "24"},
  };
  t.insert(t.end(), bloco.begin(), bloco.end());
}

// Table F-G, the guide's footer.
void RodapeGuia(Tabela& t, int p, const std::string& peso, const std::string& volume) {
  const Tabela bloco = {
      {p, 27, 18, 64, "120500"},
      {p, 27, 58, 64, "1"},
      {p, 27, 122, 64, "0 GRAUS"},
      {p, 27, 76, 64, Direita(peso, 15)},
      {p, 27, 96, 64, Direita(volume, 9)},
      {p, 29, 28, 64, "Campo Verde - MT"},
      {p, 29, 84, 64, "Frigorífico Vale do Tarumã"},
      {p, 31, 28, 64, "CARIMBO OFICIAL"},
      {p, 31, 84, 64, "Distribuidora Serra Azul"},
      {p, 32, 35, 64, "SIF 2817"},
      {p, 32, 86, 64, "Transportes Tarumã"},
      {p, 34, 33, 64, "RODOVIARIO"},
      {p, 34, 84, 64, "Goiânia - GO"},
      {p, 35, 35, 64, "10:30"},
      {p, 35, 84, 64, "778899 / SIF 2817"},
      {p, 37, 74, 64, "2"},
      {p, 39, 72, 64, "Campo Verde - MT"},  // DESCRICAO_CIDADE
      {p, 39, 98, 16, "07"},
      {p, 39, 110, 16, "Março"},
      {p, 39, 128, 16, "2024"},
  };
  t.insert(t.end(), bloco.begin(), bloco.end());
}

// The certificate: 13 rows. Page 1 holds 12, its footer and "CONTINUA..." on the last row's line;
// page 2 holds row 13, the 73 "*", the memo's text in slices of 126 (the line break as two
// blanks, the last slice filled with "X"), "X" lines down to line 22 and the footer.
TEST_F(AvulsosTest, CertificatePageFromItsLayout) {
  Itens(13);
  janela->Memo1->setPlainText(kMemoLongo);
  Imprime(kDocumentos[0]);
  Tabela t;
  for (int i = 1; i <= 12; ++i) Item(t, 1, 10 + i, i, {9, 76, 97, 110}, 10);
  RodapeCertificado(t, 1, "7.819,500", "102,00");
  t.push_back({1, 22, 124, 64, "CONTINUA..."});
  Item(t, 2, 11, 13, {9, 76, 97, 110}, 10);
  t.push_back({2, 12, 9, 16, std::string(73, '*')});
  t.push_back({2, 13, 9, 64,
               "MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL  "
               "PORTAS LACRADAS PELO SIF 2817 NA ORIG"});
  t.push_back({2, 14, 9, 64, "EM E CONFERIDAS NO DESTINO" + std::string(100, 'X')});
  for (int l = 15; l <= 22; ++l) t.push_back({2, l, 9, 64, std::string(126, 'X')});
  RodapeCertificado(t, 2, "1.303,250", "15,00");
  certtest::ComparaTabela(janela->RDprint1, t);
}

// The guide: 16 rows. Page 1 holds 15 and its footer (no "CONTINUA..."); page 2 holds row 16, the
// 74 "*", "OBS:" directly followed by the memo's text in slices of 126 from column 5, "X" lines
// down to line 25 (line 26 takes none) and the footer with the company's town.
TEST_F(AvulsosTest, GuidePageFromItsLayout) {
  Itens(16);
  janela->Memo1->setPlainText(kMemoLongo);
  Imprime(kDocumentos[1]);
  Tabela t;
  for (int i = 1; i <= 15; ++i) Item(t, 1, 11 + i, i, {5, 76, 96, 115}, 9);
  RodapeGuia(t, 1, "12.030,000", "150,00");
  Item(t, 2, 12, 16, {5, 76, 96, 115}, 9);
  t.push_back({2, 13, 5, 16, std::string(74, '*')});
  t.push_back({2, 14, 5, 64,
               "OBS:MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL  "
               "PORTAS LACRADAS PELO SIF 2817 NA"});
  t.push_back({2, 15, 5, 64, "ORIGEM E CONFERIDAS NO DESTINO" + std::string(96, 'X')});
  for (int l = 16; l <= 25; ++l) t.push_back({2, l, 5, 64, std::string(126, 'X')});
  RodapeGuia(t, 2, "1.604,000", "18,00");
  certtest::ComparaTabela(janela->RDprint1, t);
}

}  // namespace
