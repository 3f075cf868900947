// The stand-alone certificate and guide on the stand-alone window: whole pages against the
// expected pages (one page; a full item area with and without an observation; a full item area
// and one row more), the observation's characters, and "CONTINUA..." of a page without items.
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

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
    QLineEdit* edits[] = {janela->Edit1,  janela->Edit2,  janela->Edit3,  janela->Edit4,  janela->Edit5,
                          janela->Edit6,  janela->Edit7,  janela->Edit8,  janela->Edit9,  janela->Edit10,
                          janela->Edit11, janela->Edit12, janela->Edit13, janela->Edit14, janela->Edit15};
    for (int i = 0; i < 15; ++i) edits[i]->setText(QString::fromUtf8(textos[i]));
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
    for (db::TQuery* q : {&janela->Q_Certificado_Avulsa, &janela->Q_Empresa}) q->Close();
    janela->Q_Empresa.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    janela->Q_Empresa.Open();
    janela->Q_Certificado_Avulsa.Open();
    janela->RestauraConfiguracaoImpressao();
    janela->RDprint1.Open();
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

}  // namespace
