// Every certificate and guide, with each footer it can close a page with (the company's print
// switches, the alternative page model, the edible and inedible layouts): for documents of 1 to
// 24 rows and a long observation, no item row, observation line or fill line of a page stands
// on a line of that page's footer or below it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GuiasMediasFixture.h"
#include "forms/Dialogs.h"
#include "host/PrintingRoutines.h"

namespace {

using Rotina = void (*)(TF_CertificadoInspecao**);

struct Caso {
  const char* nome;
  Rotina rotina;
  int imprimeDados = 0;  // IMPRIME_DADOS_CERTIFICADO (SOMA_FRETE_NOTA stays 0)
  int modeloAlternativo = 0;
  bool naoComestivel = false;
};

const Caso kCasos[] = {
    // Certificates.
    {"ulmarita", ImprimeCertificadoSanitarioUlmaritaAlimentos},
    {"quenmora", ImprimeCertificadoSanitarioQuenmora},
    {"quenmora, other products", ImprimeCertificadoSanitarioQuenmora, 0, 0, true},
    {"pravento", ImprimeCertificadoSanitarioPravento},
    {"henwarro", ImprimeCertificadoSanitarioHenwarro},
    {"henwarro, certificate data", ImprimeCertificadoSanitarioHenwarro, 1},
    {"zorlinde", ImprimeCertificadoSanitarioZorlinde},
    {"brascoli", ImprimeCertificadoSanitarioBrascoli},
    {"tessaron", ImprimeCertificadoSanitarioTessaron},
    {"tessaron para", ImprimeCertificadoSanitarioTessaronPara},
    {"pellucar", ImprimeCertificadoSanitarioPellucar},
    {"pellucar norte", ImprimeCertificadoSanitarioPellucarNorte},
    {"orvelane", ImprimeCertificadoSanitarioOrvelane},
    {"marquelo", ImprimeCertificadoSanitarioMarquelo},
    {"marquelo, inedible", ImprimeCertificadoSanitarioMarquelo, 0, 0, true},
    {"pardimo", ImprimeCertificadoSanitarioMarqueloPardimo},
    {"lontrevo", ImprimeCertificadoSanitarioMarqueloLontrevo},
    {"lontrevo, inedible", ImprimeCertificadoSanitarioMarqueloLontrevo, 0, 0, true},
    {"kelvora", ImprimeCertificadoSanitarioMarqueloKelvora},
    {"corvasto", ImprimeCertificadoSanitarioCorvasto},
    {"corvasto, inedible", ImprimeCertificadoSanitarioCorvasto, 0, 0, true},
    {"abrelso", ImprimeCertificadoSanitarioAbrelso},
    {"abrelso, inedible", ImprimeCertificadoSanitarioAbrelso, 0, 0, true},
    // Two-level guides.
    {"guide ulmarita", ImprimeGuiaTransitoUlmaritaAlimentos},
    {"guide ulmarita, alternative model", ImprimeGuiaTransitoUlmaritaAlimentos, 0, 1},
    {"guide zorlinde", ImprimeGuiaTransitoZorlinde},
    {"guide zorlinde, alternative model", ImprimeGuiaTransitoZorlinde, 0, 1},
    {"guide quenmora", ImprimeGuiaTransitoQuenmora},
    {"guide pravento", ImprimeGuiaTransitoPravento},
    {"guide sildoran, own footer", ImprimeGuiaTransitoSildoran},
    {"guide sildoran, default footer", ImprimeGuiaTransitoSildoran, 1},
    {"guide nuvessa", ImprimeGuiaTransitoSildoranNuvessa},
    {"guide kelvora", ImprimeGuiaTransitoKelvora},
    {"guide henwarro, own footer", ImprimeGuiaTransitoHenwarro},
    {"guide henwarro, default footer", ImprimeGuiaTransitoHenwarro, 1},
    // Medium guides.
    {"guide pellucar", ImprimeGuiaTransitoPellucar},
    {"guide pellucar norte", ImprimeGuiaTransitoPellucarNorte},
    {"guide orvelane", ImprimeGuiaTransitoOrvelane},
    {"guide tessaron", ImprimeGuiaTransitoTessaron},
    {"guide tessaron para", ImprimeGuiaTransitoTessaronPara},
    {"guide vinteral", ImprimeGuiaTransitoVinteral},
    {"guide dalvessi", ImprimeGuiaTransitoDalvessi},
    // Large guides and Oskarelo's.
    {"guide marquelo", ImprimeGuiaTransitoMarquelo},
    {"guide marquelo, inedible", ImprimeGuiaTransitoMarquelo, 0, 0, true},
    {"guide pardimo", ImprimeGuiaTransitoMarqueloPardimo},
    {"guide marquelo kelvora", ImprimeGuiaTransitoMarqueloKelvora},
    {"guide oskarelo", ImprimeGuiaTransitoOskarelo},
};

// The observation is written in letters no footer text is made of, so each text of a page is
// told apart by what it holds: the four texts of an item row (its description first), the
// observation, its labels and the fill lines of the item area, or the footer's.
const char* const kMemo = "ooo ooo ooo ooo ooo ooo\nooo ooo ooo ooo\nooo ooo ooo ooo ooo";

std::string ObservacaoPedido() {
  std::string t;
  while (t.size() < 250) t += "oooooo ";
  return t;
}

bool DaAreaItens(const std::string& texto) {
  if (texto.rfind("PRODUCAO:", 0) == 0) return true;  // a row's validity line
  return std::all_of(texto.begin(), texto.end(),
                     [](char c) { return std::string(" oO*xX:bBsS\r\n").find(c) != std::string::npos; });
}

bool Ignorado(const std::string& texto) {
  // The markers the forms put beside the item area on purpose.
  return texto == "CONTINUA..." || texto.rfind("FINALIZADO", 0) == 0;
}

class AreaItensTest : public ::testing::Test, public certtest::GuiasMedias {
 protected:
  AreaItensTest() {
    Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "VALUES (1, 0, 0)");
    Pedido(500, 1, 1001, true, ObservacaoPedido());
  }

  void Imprime(const Caso& c) {
    Sql("UPDATE VESKA_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :i", {{"i", c.imprimeDados}});
    Sql("UPDATE VESKA_VEN.PRODUTO SET COMESTIVEL = :c", {{"c", c.naoComestivel ? 0 : 1}});
    PreparaMedia({500});
    janela->RDprint1.Close();
    janela->RDprint1.TamanhoQteLinhas = 66;
    janela->RDprint1.TamanhoQteColunas = 160;
    janela->RDprint1.Open();
    janela->Q_Verifica_Imprime_Dados.Close();
    janela->Q_Verifica_Imprime_Dados.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    janela->Q_Verifica_Imprime_Dados.Open();
    janela->ModeloAlternativo = c.modeloAlternativo;
    janela->Memo1->setPlainText(kMemo);
    janela->edVias->setText("2");
    janela->VizuviDateTimeEdit3->SetTime(forms::EncodeTime(10, 30, 0, 0));
    TF_CertificadoInspecao* w = janela.get();
    c.rotina(&w);
  }

  // Each page's item texts stand above every footer text of the page; what is wrong, else empty.
  static std::string ConfereAreaItens(const mp::TRDprint& job) {
    for (const mp::Page& p : job.Pages()) {
      int ultimaItem = 0;
      int primeiraRodape = INT_MAX;
      std::string rodape;
      for (size_t i = 0; i < p.items.size(); ++i) {
        const mp::TextItem& t = p.items[i];
        if (Ignorado(t.text)) continue;
        if (t.text.rfind("CORTE BOVINO", 0) == 0) {
          // The row's weight, quantity and kind of volume follow its description.
          ultimaItem = std::max(ultimaItem, t.line);
          for (size_t k = 1; k <= 3 && i + 1 < p.items.size() && p.items[i + 1].line == t.line; ++k) ++i;
        } else if (DaAreaItens(t.text)) {
          ultimaItem = std::max(ultimaItem, t.line);
        } else if (t.line < primeiraRodape) {
          primeiraRodape = t.line;
          rodape = t.text;
        }
      }
      if (ultimaItem >= primeiraRodape)
        return "page " + std::to_string(p.number) + ": the footer starts on line " +
               std::to_string(primeiraRodape) + " (\"" + rodape + "\"), the item area reaches line " +
               std::to_string(ultimaItem) + "\n" + job.DumpItems();
    }
    return {};
  }

  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(AreaItensTest, NoFooterOverARowOrAnObservation) {
  std::set<std::string> falhas;
  for (int linhas = 1; linhas <= 24; ++linhas) {
    Item(500, linhas, 1000.5 + 111.111 * linhas, 10 + linhas);
    Completa();
    Sql("UPDATE VESKA_VEN.ITEM_PEDIDO SET DATA_PRODUCAO = TO_DATE('01/03/2024', 'DD/MM/YYYY'), "
        "DATA_VALIDADE = TO_DATE('01/03/2025', 'DD/MM/YYYY')");
    for (const Caso& c : kCasos) {
      if (falhas.count(c.nome)) continue;  // one report a routine
      Imprime(c);
      const std::string falha = ConfereAreaItens(janela->RDprint1) + ConfereAreaItens(janela->RDprint2);
      if (falha.empty()) continue;
      falhas.insert(c.nome);
      ADD_FAILURE() << c.nome << ", " << linhas << " rows: " << falha;
    }
  }
}

}  // namespace
