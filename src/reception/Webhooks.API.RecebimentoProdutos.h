#pragma once
// TRecebimentoProdutos: the notification of a reception's close or undo to the integration
// endpoint "KolbriteWebhooks" (resource "RecebimentoProdutos"): a JSON document built from the
// stored reception and its items, posted through one TConexao per notification.
#include <memory>
#include <string>

#include "db/TQuery.h"
#include "net/Json.h"

class TConexao;

class TRecebimentoProdutos {
 public:
  TRecebimentoProdutos();
  ~TRecebimentoProdutos();

  db::TQuery TRecepcaoDados;
  db::TQuery TRecepcaoItem;

  // "OK" when the endpoint accepted it or has no such resource; otherwise the failure's text.
  // Failures never leave as exceptions.
  std::string Post_RecebimentoProdutos(const std::string& AId_Recebimento_Fisico,
                                       const std::string& ADevolucao, const std::string& AOperacao,
                                       const std::string& AJsonRetorno);

  // Reads the reception (or return batch) and its items and builds its document; raises
  // forms::Exception "Recepção não localizada, verifique." or "Não foi localizado item referente a
  // recepção: " + the id when there is none.
  net::JsonValue MontaDocumento(const std::string& AId_Recebimento_Fisico, const std::string& ADevolucao,
                                const std::string& AOperacao);
  // The document of a reception (the queries must be open on it).
  net::JsonValue Documento(const std::string& AId_Recebimento_Fisico, const std::string& AOperacao);
  // One row as a JSON object by its field types; EDatabaseError for an unsupported type.
  static net::JsonValue LinhaJson(const db::TDataSet& ds, const std::string& semColuna = "");

  static constexpr const char* kNomeApi = "KolbriteWebhooks";
  static constexpr const char* kRecurso = "RecebimentoProdutos";
};
