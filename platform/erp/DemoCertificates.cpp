#include "erp/DemoCertificates.h"

#include <string>

#include "db/Session.h"
#include "erp/DemoShipments.h"

namespace erp {

void PopulateCertificateShipments(db::Session& s) {
  static const char* const script[] = {
      "UPDATE VESKA_FIS.EMPRESA SET ENDERECO = 'Rodovia MT-140, Km 12', NUMERO = 'S/N', "
      "ESTABELECIMENTO_ORIGEM = 'S.I.F. ' || SIF",
      "UPDATE VESKA_VEN.PRODUTO SET DESCRICAO_FATURAMENTO = DESCRICAO, ESPECIE_VOLUME = NATUREZA_VOLUME, SIF "
      "= '2817' "
      "WHERE DESCRICAO_FATURAMENTO IS NULL",
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) "
      "VALUES (1001, 'Distribuidora de Carnes Serra Azul Ltda', 'Goiânia', 'GO', 'Av. Anhanguera', '1200')",
      "INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) "
      "VALUES (1002, 'Supermercados Bom Preço S/A', 'Cuiabá', 'MT', 'Rua Barão de Melgaço', '455')",
      "INSERT INTO VESKA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO) VALUES (31, 'CAMINHAO BAU "
      "FRIGORIFICO')",
  };
  for (const char* sql : script) s.Execute(sql);

  struct Embarque {
    int romaneio;
    const char* placa;
    const char* lacre;
    int pedido;
    int entidade;
    int itens;
    const char* observacao;
  };
  // Quenmora, Pravento, Henwarro, Zorlinde, Brascoli, Tessaron, TessaronPara, Pellucar; then two
  // orders (two invoices) for PellucarNorte and two for Orvelane.
  const Embarque embarques[] = {
      {7201, "QNM-1A01", "1201001", 5201, 1001, 7, "MANTER SOB REFRIGERACAO."},
      {7202, "PRV-2B02", "1201002", 5202, 1002, 8, nullptr},
      {7203, "HNW-3C03", "1201003", 5203, 1001, 11, "CARGA INSPECIONADA NA ORIGEM."},
      {7204, "ZRL-4D04", "1201004", 5204, 1002, 6, "PRODUTO CONGELADO."},
      {7205, "BRC-5E05", "1201005", 5205, 1001, 5, "TRANSPORTE EM CAMARA FRIA."},
      {7206, "TSR-6F06", "1201006", 5206, 1002, 11, "MANTER A -18 GRAUS."},
      {7207, "TSP-7G07", "1201007", 5207, 1001, 6, "CARGA LACRADA."},
      {7208, "PLC-8H08", "1201008", 5208, 1002, 13, nullptr},
      {7209, "PLN-9J09", "1201009", 5209, 1001, 4, nullptr},
      {7209, "PLN-9J09", "1201009", 5210, 1002, 3, nullptr},
      {7210, "ORV-0K10", "1201010", 5211, 1001, 3, "ENTREGA NO CENTRO DE DISTRIBUICAO."},
      {7210, "ORV-0K10", "1201010", 5212, 1002, 2, "DESCARGA PELA MANHA."},
  };
  int item = 2000;
  int romaneio = 0;
  for (const Embarque& e : embarques) {
    if (e.romaneio != romaneio) {
      romaneio = e.romaneio;
      s.Execute(
          "INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA_SAIDA, PLACA_VEICULO, MEIO_TRANSPORTE, "
          "NUMERO_LACRE, HORA_LACRE, CODIGO_VEICULO) VALUES (:r, TRUNC(SYSDATE) + 8 / 24, :p, 'RODOVIARIO', "
          ":l, "
          "'08:00', 31)",
          {{"r", e.romaneio}, {"p", e.placa}, {"l", e.lacre}});
    }
    s.Execute(
        "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, DATA_PEDIDO, "
        "OBSERVACAO_CERTIFICADO, SEQUENCIAL_ROMANEIO) VALUES (:p, 1, :e, TRUNC(SYSDATE) - 1, :o, :r)",
        {{"p", e.pedido},
         {"e", e.entidade},
         {"o", e.observacao ? db::Variant(std::string(e.observacao)) : db::Variant()},
         {"r", e.romaneio}});
    const int nota = 247000 + e.pedido % 1000;
    s.Execute(
        "INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
        "NUMERO_NOTA, SERIE, DATA_EMISSAO, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, MARCA, NOTA_SAIDA, SITUACAO) "
        "VALUES (:p, :p, 1, :n, '1', TRUNC(SYSDATE), :c, :r, 'VALE DO TARUMA', :t, 'G')",
        {{"p", e.pedido}, {"n", nota}, {"c", e.entidade}, {"r", e.romaneio}, {"t", std::to_string(nota)}});
    for (int i = 0; i < e.itens; ++i) {
      ++item;
      const int produto = 101 + (e.pedido + i) % 14;
      const double quantidade = 10 + (item * 7) % 25;
      const double peso = quantidade * (18.5 + (item % 5) * 1.25);
      InsereItemDemo(s, item, e.pedido, produto, quantidade, peso, "2817", 8 + i % 4);
    }
  }
  // The stand-alone window's items.
  for (int i = 0; i < 5; ++i)
    s.Execute(
        "INSERT INTO VESKA_VEN.TEMP_CERTIFICADO_AVULSA (SEQUENCIAL_ITEM, SEQUENCIAL_PRODUTO, PESO, VOLUME, "
        "NATUREZA) VALUES (:i, :p, :w, :v, 'CAIXAS')",
        {{"i", i + 1}, {"p", 101 + i}, {"w", 480.25 + 37.5 * i}, {"v", 20 + i}});
}

}  // namespace erp
