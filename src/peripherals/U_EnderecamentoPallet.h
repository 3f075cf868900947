#pragma once
// TF_EnderecamentoPallet: the cold-store scanning window. The operator picks entry or exit (F7),
// gives the chamber and the address (typed, looked up or scanned: "C" + chamber id, "E" +
// address id) and scans pallet labels ("P" + pallet id). Each accepted pallet joins the window's
// list and the whole list is placed at the current address (entry) or taken out of its address
// (exit) through VESKA_PCP.PKG_PALLET, in one unit of work that is committed. Codes come from the
// station's serial reader (lines ending in CR LF) or from the keyboard. Refusals go to the shared
// label pop-up.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <string>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "devices/ComPort.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"

class QButtonGroup;
class QGroupBox;

class TF_EnderecamentoPallet : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_EnderecamentoPallet(QWidget* owner = nullptr);
  ~TF_EnderecamentoPallet() override;

  QToolButton* b_consulta;      // "<F2> &Consulta", hidden
  QToolButton* SpeedButton3;    // "<F8> Configurar"
  QToolButton* B_CodBarManual;  // "CodBar &Manual"
  QFrame* pnlCodBar;
  QLineEdit* EdtCodBar;
  QGroupBox* rgOperacaoBox;  // "Operação - F7"
  QRadioButton* rbEntrada;   // "Entrada" (E)
  QRadioButton* rbSaida;     // "Saída" (S)
  QFrame* pnlCamara;
  TNumEdit* nEdtCamara;
  QToolButton* b_Camara;
  QLabel* lblCamara;
  QFrame* pnlEndereco;
  TNumEdit* nEdtEndereco;
  QToolButton* b_endereco;
  QLabel* lblEndereco;
  dbc::TDBGrid* grdEndPallet;
  dbc::TDataSource DS_EnderecamentoPallet;
  db::TQuery Q_EnderecamentoPallet;
  db::TQuery Q_Parametros;
  db::TQuery Q_BuscaPallet;
  db::TQuery Q_Endereco;
  devices::TComPort ComPort3;
  devices::TComDataPacket ComDataPacketLeitor;

  bool montando_pallet = false;
  double v_old_camara = 0, v_new_camara = 0, v_old_endereco = 0, v_new_endereco = 0;

  // The operation: 0 "Entrada" (E), 1 "Saída" (S).
  int ItemIndexOperacao() const;
  void SetItemIndexOperacao(int index);
  std::string Operacao() const;

  // One scanned or typed code, as the reader, the barcode edit and the manual entry hand it over.
  void ProcessaCodigo(const std::string& codigo);

  // What the window holds (tests and the host look at it).
  const std::string& ClausulaIn() const { return clausula_in; }
  double IdEndereco() const;
  double IdCamara() const;
  double IdDestinoAbateEndereco() const { return V_ID_DESTINO_ABATE_ENDERECO; }

  void FormShow();
  void FormClose();
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
  void rgOperacaoClick();
  void nEdtCamaraEnter();
  void nEdtCamaraExit();
  void nEdtEnderecoEnter();
  void nEdtEnderecoExit();
  void EdtCodBarExit();
  void b_CamaraClick();
  void b_enderecoClick();
  void b_consultaClick();
  void B_CodBarManualClick();
  void SpeedButton3Click();
  void b_confirmaClick();

 private:
  // Parts of the constructor.
  void MontaConsultas();
  void ConectaEventos();
  void ReiniciaListaPallets();
  void AtualizaListaPallets();
  void PausaLeitor();
  void RetomaLeitor();
  void ProcessaLeituraPallet();
  bool ValidaMisturaProdutos(double idCamara, double idEndereco, double idPallet);
  bool MercadoDestinoPermitido(double idDestinoPallet) const;
  void VerificaEnderecoBloqueado(const std::string& formulario, double idEndereco);
  void DescartaEndereco();
  [[noreturn]] void MostraErroCampo(QLineEdit* edit, const std::string& mensagem,
                                    const std::string& formulario);
  void Mensagem(const std::string& texto, bool noPainel);
  // Whether the address still takes the listed pallets that are not there yet.
  bool CapacidadeEndereco(double idEndereco);
  // The units of work this window opened and has not ended yet.
  void IniciaTransacao();
  void EncerraTransacao(bool confirma);
  int InformaCamara() const;
  void FocaCodigoBarras();

  std::string DadosEntrada;
  std::string sqlEnderecamentoPallet;
  std::string clausula_in;
  double V_ID_DESTINO_ABATE_ENDERECO = 0;
  TParametrizacaoPeriferico parametroPeriferico;
  db::Variant V_ID_CAMARA;
  db::Variant V_ID_ENDERECO;
  std::string ultimo_pallet_lido;
  bool transacaoPropria_ = false;
  bool criouMensagem_ = false;
  bool saidaExecutada_ = false;
  QButtonGroup* grupoOperacao_ = nullptr;
};

// "coluna IN (lista)" for the window's list of pallets ("1, 2, 3"): the database takes at most
// 1,000 values in one IN list, so a longer list goes in groups of 1,000 joined by OR, in
// parentheses.
std::string FiltroListaPallets(const std::string& coluna, const std::string& lista);
