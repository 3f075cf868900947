#pragma once
// TF_FramePaletizar: the palletizing panel that the reception windows embed. It lists the
// pallets of the product being received (open ones first, newest first) with capacity, boxes and
// what remains, and offers the host window the pallet operations it needs while boxes come in:
//
//   frame->PrepararFrame(empresa, produto, 1, 0, idRecepcao, "R");   // before anything else
//   double pallet = frame->RetornaPallet(produto, almoxarifado, idRecepcao, 0);
//   ... insert the box with ID_PALLET = pallet ...
//   frame->AtualizaGridPallet(produto, 1, 0, idRecepcao);
//
// A new pallet joins the caller's open transaction (it is undone with it); outside a transaction
// it is written at once. The host presses the three buttons on F3, F7 and F8 when they are
// enabled (KeyDown does this for a host that forwards its keys).
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <functional>
#include <string>

#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"

struct TEtiqueta;

class TF_FramePaletizar : public QFrame {
  Q_OBJECT

 public:
  explicit TF_FramePaletizar(QWidget* owner = nullptr);
  ~TF_FramePaletizar() override;

  QGroupBox* GroupBox1;  // "Paletização"
  QFrame* pnlBottom;
  QPushButton* btnEncerrarPallet;   // "F3 - Encerrar"
  QPushButton* btnEnderecarPallet;  // "F7 - Endereçar"
  QPushButton* btnEtiquetaPallet;   // "F8 - Etiqueta"
  dbc::TDBGrid* grbPallet;
  dbc::TDataSource DS_Pallet;

  db::TQuery Q_Pallet;
  db::TQuery Q_BuscaPallet;
  db::TQuery Q_Parametros;
  db::TQuery Q_LayoutPallet;
  db::TQuery Q_Arquivos;

  std::string porta_impressora;  // the label printer port, set by the host window
  std::string origem;            // the origin given to PrepararFrame

  void PrepararFrame(double codigo_empresa, double sequencial_produto, double recepcao, double devolucao,
                     double vId, const std::string& vOrigem);
  void AtualizaGridPallet(double sequencial_produto, double recepcao, double devolucao, double vId);
  // The product's open reception pallet; a new one when there is none.
  double RetornaPallet(double SequencialProduto, double CodigoAlmoxarifado, double id_recepcao_produto,
                       double id_lote_devolucao);
  // Inserts an open pallet and returns its id.
  double NovoPallet(double SequencialProduto, double CodigoAlmoxarifado, double id_recepcao_produto,
                    double id_lote_devolucao, const std::string& Origem);
  // Closes the pallet after confirmation and starts its label; refused for an empty pallet or
  // when the pallet layout is not usable (the pallet then stays open).
  void EncerrarPallet(double id_pallet, double codigo_empresa, const std::string& porta);
  // Starts the label batch of the pallet's label (the current company's label) after the open
  // transaction commits (at once without one).
  void ImprimeEtiquetaPallet(double id_pallet, double codigo_empresa, const std::string& porta_impressora);
  // Opens the company's pallet layout, as PrepararFrame does: a pallet's label printed again
  // before the frame was prepared.
  void PreparaLayoutPallet(double codigo_empresa);

  void btnEncerrarPalletClick();
  void btnEnderecarPalletClick();
  void btnEtiquetaPalletClick();
  void Q_PalletAfterScroll();

  // Starts a label batch (CriarEtq by default; tests record the label instead).
  std::function<void(const TEtiqueta&)> IniciaLoteEtiqueta;
  // How a pallet's label, once made, is started. Empty: its batch (IniciaLoteEtiqueta) starts
  // after the open unit commits. The reception windows record it as owed in that unit first
  // (recepcao::RegistraEtiquetasPalletDevidas).
  std::function<void(const TEtiqueta& etiqueta, double idPallet)> IniciaEtiquetaPallet;

  // F3, F7 and F8 press the enabled buttons; true when the key was one of them and consumed.
  bool KeyDown(int& key);

 private:
  void AbrePallet(double sequencial_produto, double recepcao, double devolucao, double vId);
  // The active pallet layout of the company's parameters; 0 with the error box when not usable.
  double LayoutPalletUtilizavel();
};
