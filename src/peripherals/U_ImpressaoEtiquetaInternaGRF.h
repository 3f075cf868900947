#pragma once
// Graphic files of the label printers. TF_ImpressaoEtiquetaInternaGRF lists the packages of
// graphic files, pre-selecting those the layouts under key 99 of the scratch key list need, and
// opens TF_ImpressaoEtiquetaInternaGRF_Enviar with the files of the chosen packages (key 1), which
// sends each chosen file's bytes to the printer port of the printer-port file, under the label
// lock, and logs every file sent.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <string>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"

class TF_ImpressaoEtiquetaInternaGRF : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_ImpressaoEtiquetaInternaGRF(QWidget* owner = nullptr);
  ~TF_ImpressaoEtiquetaInternaGRF() override;

  QToolButton* btnConfirmar;  // "&Arquivos"
  QToolButton* btnPorta;      // "&Porta"
  QTabWidget* PageControl1;
  dbc::TDBGrid* grdPacotes;
  dbc::TDBGrid* grdLayouts;
  QPushButton* btnInverter;
  QPushButton* btnDesmarcar;
  QPushButton* btnSelecionar;
  db::TQuery Q_Grf, Q_Layout, Q_ExpGRF, Q_GrfItem;
  dbc::TDataSource* DS_Grf;
  dbc::TDataSource* DS_Layout;
  dbc::TDataSource* DS_GrfItem;

  void FormShow();
  void btnConfirmarClick();
  void btnPortaClick();
  void B_SairClick();
  // 1 for every row, 0 for every row, or each row flipped.
  enum class Selecao { Todos, Nenhum, Inverter };
  void MarcarPacotes(Selecao selecao);
};

class TF_ImpressaoEtiquetaInternaGRF_Enviar : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_ImpressaoEtiquetaInternaGRF_Enviar(TF_ImpressaoEtiquetaInternaGRF* owner);
  ~TF_ImpressaoEtiquetaInternaGRF_Enviar() override;

  QToolButton* btnConfirmar;  // "&Enviar"
  dbc::TDBGrid* grdArquivos;
  QPlainTextEdit* Memo1;
  db::TQuery Q_ArqGRF;
  std::string sPorta;

  void btnConfirmarClick();

 private:
  TF_ImpressaoEtiquetaInternaGRF* pacotes_;
  bool enviando_ = false;
};

extern TF_ImpressaoEtiquetaInternaGRF* F_ImpressaoEtiquetaInternaGRF;
extern TF_ImpressaoEtiquetaInternaGRF_Enviar* F_ImpressaoEtiquetaInternaGRF_Enviar;
