// VESKA.PERMISSAO_EMPRESA: whether the session's user may work in a company;
// VESKA.RETIRA_ENTER_FINAL: a text without its trailing line breaks;
// VESKA_MAT.DESCRICAO_ALMOXARIFADO: the name of a warehouse.
#include <string>

#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

void RegisterReceptionPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();
  // The stand-in grants every user every company that exists.
  p.RegisterFunction("VESKA.PERMISSAO_EMPRESA", {ParamMode::In}, [](Session& s, PackageArgs& a) {
    if (a[0].IsNull()) return Variant(int64_t{0});
    auto st = s.Prepare("SELECT COUNT(*) FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :c");
    st->Bind({{"c", a[0]}});
    const bool existe = st->Step() && st->Column(0).AsInteger() > 0;
    return Variant(int64_t{existe ? 1 : 0});
  });
  // The text without the line breaks (CR and LF) at its end; NULL stays NULL.
  p.RegisterFunction("VESKA.RETIRA_ENTER_FINAL", {ParamMode::In}, [](Session&, PackageArgs& a) {
    if (a[0].IsNull()) return Variant();
    std::string texto = a[0].AsString();
    while (!texto.empty() && (texto.back() == '\r' || texto.back() == '\n')) texto.pop_back();
    return texto.empty() ? Variant() : Variant(texto);
  });
  // The warehouse's description; NULL for none or an unknown code.
  p.RegisterFunction("VESKA_MAT.DESCRICAO_ALMOXARIFADO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
    if (a[0].IsNull()) return Variant();
    auto st = s.Prepare("SELECT DESCRICAO FROM VESKA_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :c");
    st->Bind({{"c", a[0]}});
    return st->Step() ? st->Column(0) : Variant();
  });
  // The quantity and weight of an order item from the batches still linked to it.
  p.RegisterProcedure(
      "VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", {ParamMode::In}, [](Session& s, PackageArgs& a) {
        s.Execute(
            "UPDATE VESKA_VEN.ITEM_PEDIDO SET "
            "QUANTIDADE = (SELECT NVL(SUM(l.QUANTIDADE), 0) FROM VESKA_VEN.ITEM_PEDIDO_LOTE l "
            "WHERE l.SEQUENCIAL_ITEM_PEDIDO = :s), "
            "PESO = (SELECT NVL(SUM(l.PESO), 0) FROM VESKA_VEN.ITEM_PEDIDO_LOTE l "
            "WHERE l.SEQUENCIAL_ITEM_PEDIDO = :s) WHERE SEQUENCIAL_ITEM_PEDIDO = :s",
            {{"s", a[0]}});
        return Variant();
      });
}

}  // namespace erp
