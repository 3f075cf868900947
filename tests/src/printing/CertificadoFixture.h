#pragma once
// A certificate window on a fresh stand-in ERP bound to the library: one plant, one client, one
// shipment, and orders whose items, invoices and batches a test adds. The window's queries run on
// the library's "Data_Base", its job RDprint1 is open, and the selected orders are under key 0.
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/TQuery.h"
#include "erp/TestDatabase.h"
#include "forms/NumEdit.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "hostwindows/TF_CertificadoInspecao.h"

namespace certtest {

// The fixture's plant (company 1) and client.
inline const std::string kEmpresa = "Frigorífico Vale do Tarumã Ltda";
inline const std::string kCliente = "Distribuidora de Carnes Serra Azul Ltda";

class Certificado {
 public:
  // vincula: binds another copy of the library (the plug-in) to the database session instead of
  // the one linked into the test.
  explicit Certificado(std::function<void(db::Session*)> vincula = nullptr) : externa_(vincula != nullptr) {
    if (vincula) {
      vincula(&erp.Session());
    } else {
      kb::LibraryLoad(folder.path().toStdString());
      kb::DBSync(&erp.Session());
    }
    // Today is 2024-03-07 for the issue date.
    forms::SetClock([] { return forms::EncodeDate(2024, 3, 7) + forms::EncodeTime(9, 0, 0, 0); });
    Sql("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CIDADE, UF, SIF) "
        "VALUES (1, 'Frigorífico Vale do Tarumã Ltda', 'Vale do Tarumã', 'Campo Verde', 'MT', 2817)");
    Sql("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CIDADE, UF, SIF) "
        "VALUES (2, 'Frigorífico Araguaia Ltda', 'Araguaia', 'Barra do Garças', 'MT', 4410)");
    Sql("INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF) "
        "VALUES (1001, 'Distribuidora de Carnes Serra Azul Ltda', 'Goiânia', 'GO')");
    Sql("INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF) "
        "VALUES (1002, 'Supermercados Bom Preço S/A', 'Cuiabá', 'MT')");
    Sql("INSERT INTO VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_VEICULO, MEIO_TRANSPORTE, NUMERO_LACRE, "
        "HORA_LACRE) VALUES (70, 'QAB-1234', 'RODOVIARIO', '778899', '10:30')");
    janela = std::make_unique<TF_CertificadoInspecao>();
    janela->SetDatabaseName("Data_Base");
    janela->edVias->setText("");
  }
  ~Certificado() {
    janela.reset();
    if (!externa_) kb::LibraryExit();
    forms::SetClock(nullptr);
  }

  void Sql(const std::string& sql, const db::ParamValues& params = {}) { erp->Execute(sql, params); }
  db::Variant Scalar(const std::string& sql) {
    auto st = erp->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  }

  // An order of company `empresa` for client `cliente` with an invoice (unless `faturado` is false).
  void Pedido(int pedido, int empresa = 1, int cliente = 1001, bool faturado = true,
              const std::string& observacao = "") {
    Sql("INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ENTIDADE, SEQUENCIAL_ROMANEIO, "
        "OBSERVACAO_CERTIFICADO) VALUES (:p, :e, :c, 70, :o)",
        {{"p", pedido}, {"e", empresa}, {"c", cliente}, {"o", observacao}});
    if (faturado)
      Sql("INSERT INTO VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
          "NUMERO_NOTA, "
          "SERIE) VALUES (:p, :p, :e, :n, '1')",
          {{"p", pedido}, {"e", empresa}, {"n", 120000 + pedido}});
  }
  // One item of an order: product, weight and quantity; invoiced when the order is; one batch of
  // the given plant.
  void Item(int pedido, int produto, double peso, double quantidade, const std::string& sif = "2817",
            int comestivel = 1) {
    ++item_;
    Sql("INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, NATUREZA_VOLUME, "
        "COMESTIVEL) "
        "SELECT :p, :c, :d, 'CAIXAS', :k FROM DUAL "
        "WHERE NOT EXISTS (SELECT 1 FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :p)",
        {{"p", produto},
         {"c", std::to_string(produto)},
         {"d", "CORTE BOVINO " + std::to_string(produto)},
         {"k", comestivel}});
    Sql("INSERT INTO VESKA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "PESO, "
        "QUANTIDADE) VALUES (:i, :p, :r, :w, :q)",
        {{"i", item_}, {"p", pedido}, {"r", produto}, {"w", peso}, {"q", quantidade}});
    Sql("INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
        "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) SELECT :i, SEQUENCIAL_NOTA_SAIDA, :r, :w, :q "
        "FROM VESKA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_PEDIDO = :p",
        {{"i", item_}, {"p", pedido}, {"r", produto}, {"w", peso}, {"q", quantidade}});
    Sql("INSERT INTO VESKA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO, "
        "QUANTIDADE) "
        "VALUES (:i, :i, :w, :q)",
        {{"i", item_}, {"w", peso}, {"q", quantidade}});
    Sql("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, CODIGO_SIF) VALUES (:i, "
        ":i, :s)",
        {{"i", item_}, {"s", sif}});
  }
  // `n` items of one order, weights and quantities growing with the row.
  void Itens(int pedido, int n, int primeiroProduto = 1) {
    for (int i = 0; i < n; ++i) Item(pedido, primeiroProduto + i, 1000.5 + 111.111 * i, 10 + i);
  }
  // The rows `primeira` to `primeira` + n - 1 of the pages written from the forms' tables
  // (certtest::LinhaItem): row i is product 10 + i, weight 10 i + 0.5, quantity i.
  void ItensTabela(int pedido, int primeira, int n) {
    for (int i = primeira; i < primeira + n; ++i) Item(pedido, 10 + i, 10 * i + 0.5, i);
  }

  // The host's part before a call: the orders under key 0, the report query open, the working
  // fields, the job open.
  void Seleciona(const std::vector<int>& pedidos, int documento = 4711) {
    Sql("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = 0");
    for (int p : pedidos) Sql("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :p)", {{"p", p}});
    janela->Q_Pedidos.Close();
    janela->Q_Pedidos.ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(70);
    janela->Q_Pedidos.Open();
    janela->Q_RelatorioFrig.Close();
    janela->Q_RelatorioFrig.Open();
    janela->NumeroDocumentoEmitido = documento;
    janela->QuantidadeSelecionados = static_cast<int>(pedidos.size());
    janela->ImprimeDiversos = false;
    janela->DiversosDefinido = false;
    janela->RestauraConfiguracaoImpressao();
    janela->RDprint1.Open();
  }

  QTemporaryDir folder;
  erp::TestDatabase erp;
  std::unique_ptr<TF_CertificadoInspecao> janela;
  TF_CertificadoInspecao* variavel() { return janela.get(); }

 private:
  bool externa_ = false;
  int item_ = 0;
};

}  // namespace certtest
