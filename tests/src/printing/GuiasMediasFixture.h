#pragma once
// The certificate window's fixture with what the medium transit guides read besides: the billing
// clients of the invoices, their shipment, state and number, the products' billing descriptions,
// the vehicle of the shipment, the second print job sized for the clients' forms and the order
// grid's selection.
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "CertificadoFixture.h"
#include "hostwindows/Controls.h"

namespace certtest {

class GuiasMedias : public Certificado {
 public:
  GuiasMedias() {
    Sql("INSERT INTO VESKA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO) VALUES (5, 'CAMINHAO BAU "
        "FRIGORIFICO')");
    Sql("UPDATE VESKA_VEN.ROMANEIO SET CODIGO_VEICULO = 5, "
        "DATA_SAIDA = TO_DATE('07/03/2024 14:35', 'DD/MM/YYYY HH24:MI')");
    // The plant bills on the day its invoices are issued.
    Sql("UPDATE VESKA_FIS.EMPRESA SET DATA_FATURAMENTO = TO_DATE('05/03/2024', 'DD/MM/YYYY')");
    Sql("INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) "
        "SELECT ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF, 'Av. Central', '55' FROM VESKA_VEN.ENTIDADE");
  }
  // The invoices of the orders get their billing client, shipment, number, state and issue date;
  // the products their billing description and kind of volume.
  void Completa(const std::string& situacao = "G") {
    Sql("UPDATE VESKA_MAT.NOTA_SAIDA N SET NOTA_SAIDA = NUMERO_NOTA, SEQUENCIAL_ROMANEIO = 70, SITUACAO = "
        ":s, "
        "DATA_EMISSAO = TO_DATE('05/03/2024', 'DD/MM/YYYY'), CODIGO_CLIENTE = (SELECT P.ID_ENTIDADE FROM "
        "VESKA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO) "
        "WHERE NOTA_SAIDA IS NULL",
        {{"s", situacao}});
    Sql("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO_FATURAMENTO = DESCRICAO, ESPECIE_VOLUME = NATUREZA_VOLUME, "
        "SIF = 2817");
  }
  // The host's part: the orders under key 0 and selected in the grid, the query open, the second
  // job sized as the host sizes it for these forms and open.
  void PreparaMedia(const std::vector<int>& pedidos, int linhas = 50, int colunas = 136) {
    Seleciona(pedidos);
    janela->DBGrid2->ClearSelectedRows();
    db::TQuery& p = janela->Q_Pedidos;
    for (p.First(); !p.Eof(); p.Next())
      for (int n : pedidos)
        if (p.FieldByName("SEQUENCIAL_PEDIDO").AsInteger() == n)
          janela->DBGrid2->SetRowSelected(p.GetBookmark(), true);
    p.First();
    janela->Q_Empresa.Close();
    janela->Q_Empresa.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    janela->Q_Empresa.Open();
    janela->RDprint2.TamanhoQteLinhas = linhas;
    janela->RDprint2.TamanhoQteColunas = colunas;
    janela->RDprint2.OnError = nullptr;
    janela->RDprint2.OnNewPage = nullptr;
    janela->RDprint2.Open();
  }
};

}  // namespace certtest
