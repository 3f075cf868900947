#include "erp/DemoBands.h"
#include "erp/DemoShipments.h"

#include <string>

#include "db/Session.h"

namespace erp {

void PopulateBandShipments(db::Session& s) {
  struct Embarque {
    int romaneio;
    const char* placa;
    const char* lacre;
    int pedido;
    int empresa;
    int entidade;
    int primeiroProduto;  // 115 is the inedible tallow
    int itens;
    const char* observacao;
  };
  // Shipments 7301 to 7307: Marquelo, Pardimo, Lontrevo, Kelvora, Corvasto (inedible products of
  // the second company), Abrelso, Oskarelo.
  const Embarque embarques[] = {
      {7301, "MRQ-1A01", "3301001", 5301, 1, 1001, 101, 12, "PRODUTO CONGELADO. CONSERVAR A -18 GRAUS."},
      {7302, "PRD-2B02", "3301002", 5302, 1, 1002, 103, 14, "MANTER SOB REFRIGERACAO."},
      {7303, "LTV-3C03", "3301003", 5303, 1, 1001, 106, 5, nullptr},
      {7304, "KLV-4D04", "3301004", 5304, 1, 1002, 108, 8, "CARGA LACRADA NA ORIGEM."},
      {7305, "CRV-5E05", "3301005", 5305, 2, 1001, 115, 3, "PRODUTO NAO COMESTIVEL. USO INDUSTRIAL."},
      {7306, "ABR-6F06", "3301006", 5306, 1, 1002, 101, 20, "TRANSPORTE EM VEICULO FRIGORIFICADO."},
      {7307, "OSK-7G07", "3301007", 5307, 1, 1001, 104, 9, "MANTER A -12 GRAUS."},
  };
  int item = 53000;
  for (const Embarque& e : embarques) {
    const char* sif = e.empresa == 2 ? "4410" : "2817";
    s.Execute(
        "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
        "NUMERO_LACRE, HORA_LACRE) VALUES (:r, TRUNC(SYSDATE), :p, 'RODOVIARIO', :l, '08:15')",
        {{"r", e.romaneio}, {"p", e.placa}, {"l", e.lacre}});
    s.Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO, "
        "OBSERVACAO_CERTIFICADO, SEQUENCIAL_ROMANEIO) VALUES (:p, :c, :e, TRUNC(SYSDATE) - 1, :o, :r)",
        {{"p", e.pedido},
         {"c", e.empresa},
         {"e", e.entidade},
         {"o", e.observacao ? db::Variant(std::string(e.observacao)) : db::Variant()},
         {"r", e.romaneio}});
    s.Execute(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, SERIE, DATA_EMISSAO) VALUES (:p, :p, :c, :n, '1', TRUNC(SYSDATE))",
        {{"p", e.pedido}, {"c", e.empresa}, {"n", 253000 + e.pedido % 1000}});
    for (int i = 0; i < e.itens; ++i) {
      ++item;
      const int produto = e.primeiroProduto == 115 ? 115 : 101 + (e.primeiroProduto - 101 + i) % 14;
      const double quantidade = 10 + (item * 7) % 25;
      const double peso = quantidade * (20.5 + (item % 3) * 1.75);
      InsereItemDemo(s, item, e.pedido, produto, quantidade, peso, sif);
    }
  }
}

}  // namespace erp
