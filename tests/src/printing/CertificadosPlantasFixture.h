#pragma once
// The certificate window of the shared fixture, prepared as the host prepares it for the client
// plants' certificates: both jobs open, the job of each routine sized as the host sizes it, the
// orders selected in the order grid, and the invoice data the certificate query groups by.
#include <gtest/gtest.h>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "CertificadoFixture.h"
#include "PaginasEsperadas.h"
#include "db/oracle/Functions.h"
#include "forms/Dialogs.h"

namespace certtest {

using Rotina = void (*)(TF_CertificadoInspecao**);

// A routine, its file prefix, its print component and the job size the host gives it.
struct Planta {
  const char* nome;
  Rotina rotina;
  int linhasPagina;     // item rows a page
  int componente;       // 1: RDprint1, 2: RDprint2
  int linhas, colunas;  // 0: the window's design
};

class CertificadoPlanta : public Certificado {
 public:
  // The server's clock is two hours ahead of the workstation's, on the same day.
  CertificadoPlanta() {
    db::oracle::SetServerClock([] { return forms::EncodeDate(2024, 3, 7) + forms::EncodeTime(11, 0, 0, 0); });
  }
  ~CertificadoPlanta() { db::oracle::SetServerClock(nullptr); }

  // The invoice data of the certificate query: the client, the shipment, the invoice number as
  // text and its situation; the products' billing description and kind of volume.
  void CompletaNotas() {
    Sql("INSERT INTO VESKA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ENDERECO, NUMERO) "
        "SELECT ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF, 'Rua A', '10' FROM VESKA_VEN.ENTIDADE E "
        "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = E.ID_ENTIDADE)");
    Sql("UPDATE VESKA_MAT.NOTA_SAIDA N SET SEQUENCIAL_ROMANEIO = 70, SITUACAO = 'G', "
        "NOTA_SAIDA = NVL(NOTA_SAIDA, TO_CHAR(NUMERO_NOTA)), "
        "CODIGO_CLIENTE = (SELECT P.ID_ENTIDADE FROM VESKA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = "
        "N.SEQUENCIAL_PEDIDO)");
    Sql("UPDATE VESKA_MAT.NOTA_SAIDA SET DATA_EMISSAO = NVL(DATA_EMISSAO, TO_DATE('06/03/2024', "
        "'DD/MM/YYYY'))");
    Sql("UPDATE VESKA_VEN.PRODUTO SET DESCRICAO_FATURAMENTO = DESCRICAO, ESPECIE_VOLUME = NATUREZA_VOLUME");
    Sql("UPDATE VESKA_VEN.ROMANEIO SET CODIGO_VEICULO = 31");
    Sql("INSERT INTO VESKA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO) SELECT 31, 'CAMINHAO BAU' FROM "
        "DUAL "
        "WHERE NOT EXISTS (SELECT 1 FROM VESKA_FRO.EQUIPAMENTO)");
  }

  // The host's part before a call of the plant's routine.
  void Prepara(const Planta& p, const std::vector<int>& pedidos, int documento = 4711) {
    CompletaNotas();
    Seleciona(pedidos, documento);
    janela->DBGrid2->ClearSelectedRows();
    for (janela->Q_Pedidos.First(); !janela->Q_Pedidos.Eof(); janela->Q_Pedidos.Next())
      for (int pedido : pedidos)
        if (janela->Q_Pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsInteger() == pedido)
          janela->DBGrid2->SetRowSelected(janela->Q_Pedidos.GetBookmark(), true);
    janela->Q_Pedidos.First();
    janela->Q_SIF.Close();
    janela->Q_SIF.Open();
    Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "SELECT 1, 1, 0 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VESKA_VEN.PARAMETROS)");
    for (db::TQuery* q : {&janela->Q_Empresa, &janela->Q_Verifica_Imprime_Dados}) {
      q->Close();
      q->ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
      q->Open();
    }
    if (p.linhas > 0) {
      mp::TRDprint& job = p.componente == 2 ? janela->RDprint2 : janela->RDprint1;
      job.TamanhoQteLinhas = p.linhas;
      job.TamanhoQteColunas = p.colunas;
    }
    janela->RDprint2.Open();
  }

  void Imprime(const Planta& p) {
    TF_CertificadoInspecao* w = janela.get();
    p.rotina(&w);
  }

  // The pages of the job the routine printed on.
  std::string Paginas(const Planta& p) const {
    return (p.componente == 2 ? janela->RDprint2 : janela->RDprint1).DumpText();
  }
  std::string ItensImpressos(const Planta& p) const {
    return (p.componente == 2 ? janela->RDprint2 : janela->RDprint1).DumpItems();
  }
};

}  // namespace certtest
