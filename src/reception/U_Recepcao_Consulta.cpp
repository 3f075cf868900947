#include "reception/U_Recepcao_Consulta.h"

#include <vector>

namespace recepcao {

db::Variant ValorConsulta(const std::string& sql, const db::ParamValues& params) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(nome).SetValue(valor);
  q.Open();
  if (q.IsEmpty()) return db::Variant();
  return q.Fields(0).Value();
}

void PreparaConsultaFuncionario(db::TQuery& q) {
  q.DatabaseName = "Data_Base";
  // A pattern (LIKE) would let one user's name match another's row.
  q.SQL.Assign(
      std::vector<std::string>{"SELECT NVL(peso_manual, 0) peso_manual, NVL(permitir_pesagem_recepcao_aut, "
                               "0) permitir_pesagem_recepcao_aut,",
                               "       NVL(permite_estornar_recepcao, 0) permite_estornar_recepcao",
                               "  FROM veska_rh.funcionario WHERE username = USER"});
}

bool RecepcaoAbertaNoBanco(const db::Variant& id) {
  return ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id "
             "AND data_encerramento IS NULL AND data_fim_processo IS NULL",
             {{"id", id}})
             .AsInteger() == 1;
}

bool RecepcaoEncerradaNoBanco(const db::Variant& id) {
  return !ValorConsulta(
              "SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id",
              {{"id", id}})
              .IsNull();
}

}  // namespace recepcao
