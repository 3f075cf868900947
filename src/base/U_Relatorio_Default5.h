#pragma once
// TF_Relatorio_Default5: the base of the library's plain reports: A4 portrait, a page header
// with the title on the right, the company logo and a line; a page footer with the system's
// name, the issue date and time and the page number. TF_Listagem5: a columnar listing built
// from a grid's columns.
#include <memory>
#include <string>
#include <vector>

#include "db/TDataSet.h"
#include "report/DataSetSource.h"
#include "report/Report.h"

namespace dbc {
class TDBGrid;
}

class TF_Relatorio_Default5 : public report::Report {
 public:
  TF_Relatorio_Default5();
  ~TF_Relatorio_Default5() override;

  report::Band& QRBand2;  // page header
  report::Label& QRLabel1;
  report::Image& QRImage1;
  report::Shape& QRShape2;
  report::Band& QRBand4;  // page footer
  report::Label& QRLabel4;
  report::Label& QRLabel5;
  report::SysData& QRSysData1;
  report::Label& QRLabel6;
  report::SysData& QRSysData2;
  report::Shape& ShapeRodape;

  // Loads the company logo once per report (the image's tag marks it loaded).
  void CarregaLogotipo();
  // The rows the report walks (the dataset of the grid it was built from).
  void SetDataSet(db::TDataSet* dataSet);

 private:
  std::unique_ptr<report::DataSetSource> source_;
};

class TF_Listagem5 : public TF_Relatorio_Default5 {
 public:
  TF_Listagem5();

  report::Band& ColumnHeaderBand1;
  report::Band& DetailBand1;

  // A column as a grid shows it.
  struct Coluna {
    std::string Campo;
    std::string Titulo;
    int Largura = 64;
    bool Visivel = true;
  };
  // The grid's kind: a data grid, or a grid-pack table view or banded table view (text and
  // dates right-aligned too; the banded view lists its visible columns only).
  enum class TipoGrade { Grade, Visao, VisaoBandas };
  void CriaRelatorio(dbc::TDBGrid& Grid, TipoGrade tipo = TipoGrade::Grade);
  // The columns of a data grid over `dataSet` (the common part of the grids' forms).
  // `textoADireita`: text and date fields are right-aligned too (the grid-pack views' rule).
  void CriaRelatorio(db::TDataSet* dataSet, const std::vector<Coluna>& colunas, bool textoADireita = false,
                     bool somenteVisiveis = false);
};
