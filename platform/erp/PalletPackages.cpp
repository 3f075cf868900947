// VESKA_PCP.PKG_PALLET: placing pallets at storage addresses and taking them out.
//   ALOCAR_PALLET(p_id_pallet, p_id_endereco_almoxarifado, p_id_camara)
//   DESALOCAR_PALLET(p_id_pallet)
// The server refuses what no window may do: an unknown or not complete/incomplete pallet, an
// unknown, inactive or blocked address, and an address without a free position (single: one
// pallet; collective: NUMERO_POSICOES pallets; free: no limit). Placing a pallet where it already
// is changes nothing. ALOCADO marks an address that holds at least one pallet.
#include <string>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

namespace {

// The first column of the first row, Null when there is none.
db::Variant Valor(db::Session& s, const std::string& sql, const db::ParamValues& p) {
  auto st = s.Prepare(sql);
  st->Bind(p);
  db::Variant v;
  if (st->Step()) v = st->Column(0);
  st->Reset();
  return v;
}

int64_t Inteiro(const db::Variant& v) {
  return v.IsNull() ? 0 : v.AsInteger();
}

// Clears ALOCADO of an address that no longer holds a pallet.
void LiberaEndereco(db::Session& s, const db::Variant& idEndereco) {
  if (idEndereco.IsNull()) return;
  s.Execute(
      "UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO SET ALOCADO = 0 WHERE ID_ENDERECO_ALMOXARIFADO = :id "
      "AND NOT EXISTS (SELECT 1 FROM VESKA_PCP.PALLET P WHERE P.ID_ENDERECO_ALMOXARIFADO = :id)",
      {{"id", idEndereco}});
}

}  // namespace

void RegisterPalletPackages() {
  using db::Session;
  using db::Variant;
  using db::oracle::PackageArgs;
  using db::oracle::ParamMode;
  auto& p = db::oracle::Packages::Instance();

  p.RegisterProcedure(
      "VESKA_PCP.PKG_PALLET.ALOCAR_PALLET", {ParamMode::In, ParamMode::In, ParamMode::In},
      [](Session& s, PackageArgs& a) {
        const Variant pallet = a[0], endereco = a[1], camara = a[2];
        const Variant situacao =
            Valor(s, "SELECT SITUACAO FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id", {{"id", pallet}});
        if (situacao.IsNull() &&
            Inteiro(Valor(s, "SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id",
                          {{"id", pallet}})) == 0)
          throw db::EDatabaseError("ORA-20101: Pallet " + pallet.AsString() + " não encontrado.");
        if (situacao.AsString() != "C" && situacao.AsString() != "I")
          throw db::EDatabaseError("ORA-20102: Pallet " + pallet.AsString() +
                                   " não está completo nem incompleto.");
        auto st = s.Prepare(
            "SELECT E.TIPO_ENDERECO, NVL(E.NUMERO_POSICOES, 0), NVL(E.SITUACAO, ' '), NVL(E.ATIVO, 0), "
            "       (SELECT COUNT(*) FROM VESKA_PCP.PALLET X WHERE X.ID_ENDERECO_ALMOXARIFADO = "
            "E.ID_ENDERECO_ALMOXARIFADO AND X.ID_PALLET <> :pallet), "
            "       (SELECT COUNT(*) FROM VESKA_PCP.PALLET X WHERE X.ID_PALLET = :pallet AND "
            "X.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) "
            "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ID_ENDERECO_ALMOXARIFADO = :id");
        st->Bind({{"id", endereco}, {"pallet", pallet}});
        if (!st->Step()) {
          st->Reset();
          throw db::EDatabaseError("ORA-20103: Endereço " + endereco.AsString() + " não encontrado.");
        }
        const std::string tipo = st->Column(0).AsString();
        const int64_t posicoes = Inteiro(st->Column(1));
        const std::string bloqueio = st->Column(2).AsString();
        const int64_t ativo = Inteiro(st->Column(3));
        const int64_t outros = Inteiro(st->Column(4));
        const bool jaEsta = Inteiro(st->Column(5)) > 0;
        st->Reset();
        if (ativo != 1) throw db::EDatabaseError("ORA-20104: Endereço " + endereco.AsString() + " inativo.");
        if (bloqueio == "B")
          throw db::EDatabaseError("ORA-20105: Endereço " + endereco.AsString() + " bloqueado.");
        if (!jaEsta) {
          const int64_t capacidade = tipo == "U" ? 1 : tipo == "C" ? posicoes : -1;
          if (capacidade >= 0 && outros >= capacidade)
            throw db::EDatabaseError("ORA-20106: Endereço " + endereco.AsString() +
                                     " sem posição livre para o pallet " + pallet.AsString() + ".");
        }
        const Variant anterior =
            Valor(s, "SELECT ID_ENDERECO_ALMOXARIFADO FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id",
                  {{"id", pallet}});
        s.Execute(
            "UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = :endereco, ID_CAMARA = :camara "
            "WHERE ID_PALLET = :id",
            {{"endereco", endereco}, {"camara", camara}, {"id", pallet}});
        s.Execute(
            "UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO SET ALOCADO = 1 WHERE ID_ENDERECO_ALMOXARIFADO = :id",
            {{"id", endereco}});
        if (!anterior.IsNull() && anterior.AsFloat() != endereco.AsFloat()) LiberaEndereco(s, anterior);
        return Variant();
      });

  p.RegisterProcedure(
      "VESKA_PCP.PKG_PALLET.DESALOCAR_PALLET", {ParamMode::In}, [](Session& s, PackageArgs& a) {
        const Variant pallet = a[0];
        if (Inteiro(Valor(s, "SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id",
                          {{"id", pallet}})) == 0)
          throw db::EDatabaseError("ORA-20101: Pallet " + pallet.AsString() + " não encontrado.");
        const Variant anterior =
            Valor(s, "SELECT ID_ENDERECO_ALMOXARIFADO FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id",
                  {{"id", pallet}});
        s.Execute(
            "UPDATE VESKA_PCP.PALLET SET ID_ENDERECO_ALMOXARIFADO = NULL, ID_CAMARA = NULL WHERE ID_PALLET = "
            ":id",
            {{"id", pallet}});
        LiberaEndereco(s, anterior);
        return Variant();
      });
}

}  // namespace erp
