#pragma once
// The server-side routines of the stand-in ERP, registered by their dotted names in the
// dialect's registry (db/oracle/Packages.h).
#include <string>

#include "db/Variant.h"

namespace db {
class Session;
}

namespace erp {

// Registers every routine of the stand-in; safe to call more than once.
void RegisterPackages();
// The peripheral routines (VESKA_PCP.PKG_PARAMETRO_BALANCA_ITEM), part of RegisterPackages.
void RegisterPeripheralPackages();
// The certificates' routines (VESKA_VEN.PKG_NOTA_SAIDA, VESKA_FRO), part of RegisterPackages.
void RegisterCertificatePackages();
// The reception routines (VESKA.PERMISSAO_EMPRESA), part of RegisterPackages.
void RegisterReceptionPackages();
// The pallet routines (VESKA_PCP.PKG_PALLET), part of RegisterPackages.
void RegisterPalletPackages();
// The close routines (VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO), part of RegisterPackages.
void RegisterReceptionClosePackages();
// The weighing routines (VESKA_VEN.PESO_BRUTO_PRODUTO), part of RegisterPackages.
void RegisterWeighingPackages();
// The export reception routines (VESKA_VEN.PKG_RECEPCAO_PRODUTO), part of RegisterPackages.
void RegisterExportReceptionPackages();
// The package state key of the session's triangular-reception switch.
extern const char* const kRecepcaoTriangular;
// The box-reading routines (VESKA_VEN.PKG_RECEPCAO_PRODUTO), part of RegisterPackages.
void RegisterBoxReadingPackages();
// The divergence report's table function (VESKA_VEN.PKG_RECEPCAO_PRODUTO), part of RegisterPackages.
void RegisterDivergencePackages();
// The item insert's routine (VESKA_PCP.PKG_PALLET.ADICIONA_CAIXA_PALLET), part of RegisterPackages.
void RegisterReceptionInsertPackages();

// The user-facing text of a database error (veska.pkg_erro.mensagem_erro): the known message of
// its ORA- code, else its first message with the ORA- codes and schema names removed.
std::string MensagemErro(db::Session& session, const std::string& text);

// One inconsistency of a failed accounting run, queued in the session's package state until
// VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA writes the queue to
// VESKA_FIS.INCONSISTENCIA_CONTABILIZACAO (ZERA_INCONSISTENCIA empties the queue).
struct InconsistenciaContabil {
  db::Variant codigoEmpresa, data, chave, especie, documento, descricaoErro;
};
void AdicionaInconsistencia(db::Session& session, const InconsistenciaContabil& row);

}  // namespace erp
