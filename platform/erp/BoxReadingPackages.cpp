// VESKA_VEN.PKG_RECEPCAO_PRODUTO.GERAR_CONSISTENCIA_ARMAZENAGEM: the expected box of a
// storage-return reception, from the imported storage document.
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

void RegisterBoxReadingPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();
  // The box of the reception's document (invoice number and series) in the imported items
  // becomes an expected box of the reception's company, once, with its produced box's product,
  // weight, pieces and date.
  p.RegisterProcedure(
      "VESKA_VEN.PKG_RECEPCAO_PRODUTO.GERAR_CONSISTENCIA_ARMAZENAGEM", {ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        s.Execute(
            "INSERT INTO VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
            "NUMERO_DOCUMENTO, SERIE, "
            "CODIGO_EMPRESA_DESTINO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO) "
            "SELECT (SELECT NVL(MAX(ID_CONSISTENCIA_ITEM_RECEPCAO), 0) + 1 FROM "
            "VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO), "
            "i.NUMERO_DOCUMENTO, i.SERIE, r.CODIGO_EMPRESA, i.NUMERO_CAIXA, "
            "(SELECT MAX(l.SEQUENCIAL_PRODUTO) FROM VESKA_PCP.LOTE_ENTRADA l WHERE l.NUMERO_CAIXA = :c), "
            "(SELECT MAX(l.PESO) FROM VESKA_PCP.LOTE_ENTRADA l WHERE l.NUMERO_CAIXA = :c), "
            "(SELECT MAX(l.QUANTIDADE) FROM VESKA_PCP.LOTE_ENTRADA l WHERE l.NUMERO_CAIXA = :c), "
            "(SELECT MAX(l.DATA_PRODUCAO) FROM VESKA_PCP.LOTE_ENTRADA l WHERE l.NUMERO_CAIXA = :c) "
            "FROM VESKA_VEN.IMPORTACAO_PRODUTO_ITEM i, VESKA_VEN.RECEPCAO_PRODUTO r "
            "WHERE r.ID_RECEPCAO_PRODUTO = :r AND i.NUMERO_CAIXA = :c AND i.NUMERO_DOCUMENTO = "
            "r.NUMERO_NOTA_ENTRADA "
            "AND NVL(i.SERIE, ' ') = NVL(r.SERIE, ' ') AND ROWNUM = 1 "
            "AND NOT EXISTS (SELECT 1 FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO c WHERE c.NUMERO_CAIXA = :c "
            "AND c.CODIGO_EMPRESA_DESTINO = r.CODIGO_EMPRESA AND c.NUMERO_DOCUMENTO = i.NUMERO_DOCUMENTO)",
            {{"r", a[0]}, {"c", a[1]}});
        return Variant();
      });
}

}  // namespace erp
