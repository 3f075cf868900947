// The certificates of the client plants on the stand-in ERP: whole pages of every routine on a
// small fixture against the expected pages (one page; a full item area with and without an
// observation; a full item area and one row more), the edible check, and each routine's faults.
#include <gtest/gtest.h>
#include <QPlainTextEdit>

#include "CertificadosPlantasFixture.h"
#include "forms/core/Exception.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioPravento.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioQuenmora.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioZorlinde.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Brascoli.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Henwarro.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Orvelane.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Pellucar.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_PellucarNorte.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron.h"
#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron_Para.h"

namespace {

using certtest::Planta;

// Every routine of the certificate window with the job size the host gives it.
const Planta kPlantas[] = {
    {"quenmora", ImprimeCertificadoSanitarioQuenmora, 10, 1, 0, 0},
    {"pravento", ImprimeCertificadoSanitarioPravento, 22, 1, 66, 160},
    {"henwarro", ImprimeCertificadoSanitarioHenwarro, 10, 1, 44, 160},
    {"zorlinde", ImprimeCertificadoSanitarioZorlinde, 10, 1, 0, 0},
    {"brascoli", ImprimeCertificadoSanitarioBrascoli, 10, 1, 0, 0},
    {"tessaron", ImprimeCertificadoSanitarioTessaron, 10, 1, 0, 0},
    {"tessaron_para", ImprimeCertificadoSanitarioTessaronPara, 14, 2, 50, 136},
    {"pellucar", ImprimeCertificadoSanitarioPellucar, 12, 2, 50, 136},
    {"pellucarnorte", ImprimeCertificadoSanitarioPellucarNorte, 12, 2, 50, 136},
    {"orvelane", ImprimeCertificadoSanitarioOrvelane, 12, 2, 50, 136},
};

const Planta& PlantaDe(const std::string& nome) {
  for (const Planta& p : kPlantas)
    if (nome == p.nome) return p;
  throw std::runtime_error("no plant " + nome);
}

class PlantasTest : public ::testing::Test, public certtest::CertificadoPlanta {
 protected:
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// The four pages of every routine. The fixture's edits: copies 2 and seal time 10:30 on the
// one-page document; the observation typed in Memo1.
TEST_F(PlantasTest, WholePages) {
  struct Caso {
    const char* arquivo;
    int linhasAlem;  // rows beyond a full item area; -1: three rows
    const char* memo;
  };
  const Caso casos[] = {
      {"uma_pagina", -1, "MANTER REFRIGERADO"},
      {"pagina_cheia", 0, ""},
      {"pagina_cheia_obs", 0, "PRODUTO CONGELADO A -18 GRAUS"},
      {"pagina_e_uma", 1, "CARGA LACRADA NA ORIGEM"},
  };
  int pedido = 500;
  for (const Planta& p : kPlantas) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(p.nome) + "_" + c.arquivo);
      ++pedido;
      Pedido(pedido);
      Itens(pedido, c.linhasAlem < 0 ? 3 : p.linhasPagina + c.linhasAlem, 1 + (pedido - 500) * 30);
      Prepara(p, {pedido});
      janela->Memo1->setPlainText(c.memo);
      if (c.linhasAlem < 0) {
        janela->edVias->setText("2");
        janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
      } else {
        janela->edVias->setText("");
        janela->VizuviDateTimeEdit3->SetTime(0);
      }
      Imprime(p);
      certtest::ComparaPaginas(Paginas(p), std::string(p.nome) + "_" + c.arquivo + ".txt");
    }
  }
}

// The edible check: orders that invoiced nothing give the message and the silent abort, nothing
// placed and nothing stamped.
TEST_F(PlantasTest, NothingInvoiced) {
  for (const char* nome : {"quenmora", "zorlinde"}) {
    SCOPED_TRACE(nome);
    const Planta& p = PlantaDe(nome);
    Pedido(500, 1, 1001, false);
    Itens(500, 2);
    Prepara(p, {500});
    dialogs.Expect(forms::mtError, "Não há produtos para imprimir!", forms::mrOk);
    EXPECT_THROW(Imprime(p), forms::EAbort);
    EXPECT_TRUE(dialogs.VerifyAllShown());
    EXPECT_TRUE(janela->RDprint1.Pages().at(0).items.empty());
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL").AsInteger(),
        0);
    Sql("DELETE VESKA_VEN.ITEM_PEDIDO");
    Sql("DELETE VESKA_VEN.PEDIDO");
  }
}

}  // namespace
