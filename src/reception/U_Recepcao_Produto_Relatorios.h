#pragma once
// The reception report of the list's current reception: one group per product with its box
// weights in 16 columns, the product's totals, average and the pieces and weight above and
// below its net weight, and the reception's totals.
#include <memory>
#include <string>

#include "db/TQuery.h"
#include "report/DataSetSource.h"
#include "report/Report.h"

class TF_Recepcao_Produto;

namespace recepcao {

class TRelatorioRecepcao {
 public:
  explicit TRelatorioRecepcao(double idRecepcao);
  db::TQuery Q_RRecepcao;
  db::TQuery Q_RItemRecepcao;
  db::TQuery Q_TotalRecepcao;
  db::TQuery Q_TotalProduto;
  report::Report ppReport;
  // Opens the rows; false when the reception has no items (nothing is printed then).
  bool Abre();
  void Fecha();
  // Called after the report went to a printer or a file.
  std::function<void()> AposImprimir;

 private:
  // Parts of the constructor.
  void MontaConsultas();
  void MontaCabecalho(report::Report& r);
  void MontaGrupoProduto(report::Report& r);
  void MontaResumoERodape(report::Report& r);
  double id_;
  std::unique_ptr<report::DataSetSource> fonte_, fonteItens_;
};

// The report in the preview; the reception is marked printed only after a real print or export,
// and a reception without items prints nothing.
void ImprimeRecepcao(TF_Recepcao_Produto& lista);
// The divergence report of the reception in the preview (U_RDivergenciaRecepcaoFisica).
void RelatorioDivergencia(TF_Recepcao_Produto& lista);

}  // namespace recepcao
