#pragma once
// TF_RDivergenciaRecepcaoFisica: the divergence report of physical receptions: per incoming
// invoice and product, the invoice's pieces and weight against the reception's, the stock
// adjustments, complement and return invoices, the differences and how to resolve them.
// The reception list runs it for its current reception (RelatorioDivergencia); the form's own
// selection controls (company, period, reception) are kept with it.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>
#include <memory>

#include "base/C_Print_Form5.h"
#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "report/DataSetSource.h"
#include "report/Report.h"

class TF_RDivergenciaRecepcaoFisica : public TF_Print_Form5 {
  Q_OBJECT

 public:
  explicit TF_RDivergenciaRecepcaoFisica(QWidget* owner = nullptr);
  ~TF_RDivergenciaRecepcaoFisica() override;

  db::TQuery Q_Relatorio{"Q_Relatorio"};
  db::TQuery Q_Empresa{"Q_Empresa"};
  QComboBox* cbEmpresa;  // key CODIGO_EMPRESA, list EMPRESA
  QDateEdit* edtDataInicial;
  QDateEdit* edtDataFinal;
  TNumEdit* edtRecepcao;
  QToolButton* btnRecepcao;
  QLabel* lblRecepcao;
  report::Report ppReport1{"ppReport1"};

  // Reopens the companies and fills the company box from them.
  void AbreEmpresas();
  // Positions the company box (and Q_Empresa) on a company; false when it is not listed.
  bool PosicionaEmpresa(double codigoEmpresa);

  void ppReport1BeforePrint();
  void FormShow();
  // Previews, or prints when the sender is B_Imprime.
  void B_VisualizaClick(QObject* Sender);
  void btnRecepcaoClick();
  void edtRecepcaoExit();
  void edtRecepcaoKeyDown(int& Key, Qt::KeyboardModifiers Shift);

 private:
  void MontaRelatorio();
  std::unique_ptr<report::DataSetSource> fonte_;
};
