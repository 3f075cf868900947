#include "erp/DemoGuides.h"
#include "erp/DemoShipments.h"

#include <string>

#include "db/Session.h"
#include "erp/DemoShipments.h"

namespace erp {

void PopulateGuideShipments(db::Session& s) {
  struct Embarque {
    int romaneio;
    const char* placa;
    const char* lacre;
    int pedido;
    int entidade;
    int itens;
    const char* observacao;
  };
  // Shipments 7101 to 7108: Quenmora, Sildoran, SildoranNuvessa, Kelvora, Pravento, Henwarro,
  // Zorlinde, UlmaritaAlimentos.
  const Embarque embarques[] = {
      {7101, "RBT-2A31", "1101001", 5101, 1001, 6, "MANTER SOB REFRIGERACAO."},
      {7102, "QCD-4411", "1101002", 5102, 1002, 14, nullptr},
      {7103, "NKL-7B05", "1101003", 5103, 1001, 5, "CARGA COM LACRE DO S.I.F."},
      {7104, "OPA-3C17", "1101004", 5104, 1002, 11, "TRANSPORTE EM CAMARA FRIA."},
      {7105, "MTU-9D82", "1101005", 5105, 1001, 8, nullptr},
      {7106, "JKL-1E44", "1101006", 5106, 1002, 10, nullptr},
      {7107, "HTR-6F90", "1101007", 5107, 1001, 7, "PRODUTO CONGELADO."},
      {7108, "GVB-5G23", "1101008", 5108, 1002, 13, "MANTER A -18 GRAUS."},
  };
  int item = 1000;
  for (const Embarque& e : embarques) {
    s.Execute(
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
        "NUMERO_LACRE, HORA_LACRE) VALUES (:r, TRUNC(SYSDATE), :p, 'RODOVIARIO', :l, '07:45')",
        {{"r", e.romaneio}, {"p", e.placa}, {"l", e.lacre}});
    s.Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO, "
        "OBSERVACAO_CERTIFICADO, SEQUENCIAL_ROMANEIO) VALUES (:p, 1, :e, TRUNC(SYSDATE) - 1, :o, :r)",
        {{"p", e.pedido},
         {"e", e.entidade},
         {"o", e.observacao ? db::Variant(std::string(e.observacao)) : db::Variant()},
         {"r", e.romaneio}});
    s.Execute(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, SERIE, DATA_EMISSAO) VALUES (:p, :p, 1, :n, '1', TRUNC(SYSDATE))",
        {{"p", e.pedido}, {"n", 246000 + e.pedido % 1000}});
    for (int i = 0; i < e.itens; ++i) {
      ++item;
      const int produto = 101 + (e.pedido + i) % 14;
      const double quantidade = 12 + (item * 11) % 30;
      const double peso = quantidade * (19.25 + (item % 4) * 1.5);
      InsereItemDemo(s, item, e.pedido, produto, quantidade, peso, "2817", 10 + i % 5);
    }
  }
}

}  // namespace erp
