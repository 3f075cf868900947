#pragma once
// TF_Recepcao_Produto_Estornar: takes received boxes out of the list window's current reception.
// The operator reads a box label or a hook-rack label ("G" + the hook rack id) with the serial
// reader, types it ("Manual"), or lets the detail window's RFID antenna supply it; the dialog
// shows the box or hook rack, checks that it may be reversed, and on OK removes the reception
// item(s) in one unit of work: every box of a hook rack with its pallet reopenings, or nothing.
// Refusals go to the dialog's own label pop-up.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "devices/ComPort.h"
#include "peripherals/Rotinas.h"
#include "reception/U_LayoutCodigoBarras.h"

class TF_Recepcao_Produto;
class TF_ImpressaoEtiquetasMensagem;

class TF_Recepcao_Produto_Estornar : public TF_Single_Form5 {
  Q_OBJECT

 public:
  TF_Recepcao_Produto_Estornar(QWidget* owner, TF_Recepcao_Produto& lista);
  ~TF_Recepcao_Produto_Estornar() override;

  // Fields.
  TParametrizacaoPeriferico parametroPeriferico;
  std::string dadosEntrada;
  std::string numero_caixa;
  double idRecepcaoProduto = 0;
  bool lendo_gancheira = false;
  bool consultou = false;
  db::Variant UltimaTagLocal;

  // Controls.
  QLineEdit* edtNumeroCaixa;  // "Etiqueta"
  QToolButton* btnExecutar;
  QCheckBox* cbLeituraManual;  // "Manual"
  QToolButton* btnOk;
  QToolButton* btnCancel;
  QToolButton* btnConfigurar;
  QGroupBox* gbDetalhes;  // "Detalhes"
  QLabel* lblProduto;
  QLabel* lblLote;
  QLabel* lblDataProducao;
  QLabel* lblQuantidade;
  QLabel* lblNumeroCaixa;
  QLabel* lblPesoBruto;
  QLabel* lblTara;
  QLabel* lblPesoLiquido;
  QLabel* lblRecepcao;

  // Devices, sound and timers.
  devices::TComPort ComPortLeitor;
  devices::TComDataPacket ComDataPacket2;
  std::string PlayerOK = "C:\\Work\\Ok.wav";
  bool PlayerOKEnabled = false;
  QTimer TimerRFID;
  QTimer Timer2;
  // The dialog's own pop-up (never the shared instance another window may be showing).
  std::unique_ptr<TF_ImpressaoEtiquetasMensagem> F_Mensagem;

  // Queries.
  recepcao::TLayoutCodigoBarras Layout;
  db::TQuery Q_LoteEntrada;
  db::TQuery Q_Gancheira;
  db::TQuery Q_EtiquetaGancheira;
  db::TQuery Q_VerificaEtqGancheira;
  db::TQuery Q_ExcluiItem;
  db::TQuery Q_ReabrePallet;
  db::TQuery Q_ImprimeEmpresa;
  db::TQuery Q_Funcionario;

  // Handlers.
  void FormShow();
  void FormClose();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void btnExecutarClick();
  void btnOkClick();
  void btnCancelClick();
  void btnConfigurarClick();
  void cbLeituraManualClick();
  void ComPortLeitorAfterOpen();
  void ComDataPacket2Packet(const std::string& Str);
  void TimerRFIDTimer();

  // Operations.
  void ConsultaCaixaEstorno(const std::string& caixa, double idRecepcao);
  void ConsultaGancheiraEstorno(const std::string& texto);
  // Removes the box of Q_LoteEntrada's current row; false when it was declined, refused or
  // failed (its message shown): the OK then undoes its whole unit of work.
  bool EstornaItemRecepcao();
  void LimpaConsultaEstorno();
  void TrataLeituraEstorno();
  void AtivaDescarteNulos();
  void LimpaBufferLeitor();
  void TocaSomOk();

  // The reversal settings file of the serial reader.
  static const char* const kArquivoPorta;

 private:
  void Mensagem(const std::string& texto);
  void RfidDeVolta();
  void AbrePortaLeitor();
  void MostraDetalhes(db::TQuery* consulta);
  bool PermiteEstornar();
  int MensagemAutomatica() const;
  TF_Recepcao_Produto& lista_;
  db::TQuery* detalhes_ = nullptr;  // what the details box shows
  int contadorPendente_ = 0;        // box-counter decrements of the OK under way
};

// Shows the reversal dialog modally over the list's current reception. The caller refreshes its
// item list afterwards.
void EstornarRecepcaoProduto(TF_Recepcao_Produto& lista, QWidget* owner = nullptr);

// A stored box number as the dialog shows it: characters 1-2, 3-5, 6-8 and 9-11, each
// zero-filled to 2, 3, 3 and 3 digits, joined by ".", "." and "-".
std::string FormataNumeroCaixaEstorno(const std::string& numero);
