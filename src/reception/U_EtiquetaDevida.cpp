#include "reception/U_EtiquetaDevida.h"

#include <QCheckBox>

#include <exception>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_Recepcao_Consulta.h"

namespace recepcao {

namespace {

db::Session& Sessao() {
  return db::TDatabase::Find("Data_Base")->GetSession();
}

bool Devida(const TEtiquetaDevida& devida) {
  return !ValorConsulta(
              "SELECT 1 FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_ITEM_RECEPCAO_PRODUTO = :item "
              "AND ID_GANCHEIRA = :gancheira AND ROWNUM = 1",
              {{"item", devida.IdItemRecepcao}, {"gancheira", devida.IdGancheira}})
              .IsNull();
}

void Esquece(const TEtiquetaDevida& devida) {
  Sessao().Execute(
      "DELETE FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_ITEM_RECEPCAO_PRODUTO = :item "
      "AND ID_GANCHEIRA = :gancheira",
      {{"item", devida.IdItemRecepcao}, {"gancheira", devida.IdGancheira}});
}

}  // namespace

void IniciaEtiquetaDevida(TEtiqueta etiqueta, const TEtiquetaDevida& devida, const db::Variant& idRecepcao,
                          const std::string& terminal, std::function<void(const TEtiqueta&)> inicia) {
  // The label is owed from the unit that receives the box until its batch has sent it.
  if (etiqueta.imprimeTesteira) {
    Sessao().Execute(
        "INSERT INTO VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA, "
        "ID_RECEPCAO_PRODUTO, NOME_TERMINAL, DATA_REGISTRO) VALUES (:item, :gancheira, :recepcao, "
        ":terminal, SYSDATE)",
        {{"item", devida.IdItemRecepcao},
         {"gancheira", devida.IdGancheira},
         {"recepcao", idRecepcao},
         {"terminal", terminal}});
    etiqueta.aoEnviar = [devida] {
      try {
        Esquece(devida);
      } catch (const std::exception&) {
        // Still owed: a reprint offers it again.
      }
    };
  }
  // The batch reads the box's rows: it starts once they are committed. Its own failure is shown
  // there and never reaches the insert's error handling.
  Sessao().AfterCommit([etiqueta = std::move(etiqueta), inicia = std::move(inicia)] {
    try {
      inicia(etiqueta);
    } catch (const forms::EAbort&) {
    } catch (const std::exception& e) {
      forms::MessageDlg(e.what(), forms::mtError, {forms::mbOK});
    }
  });
}

std::vector<TEtiquetaDevida> EtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO "
      "WHERE ID_RECEPCAO_PRODUTO = :recepcao AND NOME_TERMINAL = :terminal "
      "GROUP BY ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA ORDER BY ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA");
  q.ParamByName("recepcao").SetValue(idRecepcao);
  q.ParamByName("terminal").SetAsString(terminal);
  q.Open();
  std::vector<TEtiquetaDevida> devidas;
  for (q.First(); !q.Eof(); q.Next()) devidas.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsFloat()});
  return devidas;
}

int ReimprimeEtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal,
                              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime) {
  int iniciadas = 0;
  for (const TEtiquetaDevida& e : EtiquetasDevidas(idRecepcao, terminal)) {
    const db::Variant produto = ValorConsulta(
        "SELECT SEQUENCIAL_PRODUTO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = "
        ":item",
        {{"item", e.IdItemRecepcao}});
    // The old record goes with the new batch's: the label is owed once. A label not started
    // again keeps its old record (leaving the savepoint unreleased undoes its delete).
    db::Savepoint unidade(Sessao());
    Esquece(e);
    if (produto.IsNull() || !imprime(e, produto.AsFloat()) || !Devida(e)) continue;
    unidade.Release();
    ++iniciadas;
  }
  return iniciadas;
}

void OfereceEtiquetasDevidas(size_t devidas, const std::function<void()>& reimprime) {
  if (devidas == 0) return;
  const std::string texto =
      devidas == 1 ? std::string(
                         "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\n"
                         "Deseja imprimi-la agora?")
                   : "Existem " + std::to_string(devidas) +
                         " etiquetas desta recepção que não foram impressas nesta estação.\r\n"
                         "Deseja imprimi-las agora?";
  if (forms::MessageDlg(texto, forms::mtConfirmation, {forms::mbYes, forms::mbNo}) == forms::mrYes)
    reimprime();
}

void ComEtiquetaLigada(QCheckBox* chave, const std::function<void()>& trabalho) {
  struct Devolve {
    QCheckBox* chave;
    bool estava;
    ~Devolve() { chave->setChecked(estava); }
  } devolve{chave, chave->isChecked()};
  chave->setChecked(true);
  trabalho();
}

}  // namespace recepcao
