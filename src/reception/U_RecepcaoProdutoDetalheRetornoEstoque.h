#pragma once
// TF_RecepcaoProdutoDetalheRetornoEstoque: the detail window of the return-to-stock receptions
// (type N). Boxes that left on an outgoing invoice, or on an invoiced coupon, come back into stock:
// the header names the entity, the invoice, the warehouse and the destination; each box is read
// (reader mode "L") or typed and weighed (scale mode "B") and becomes one reception item, with
// hook racks, box and hook-rack labels and pallets. Edits the reception list's current row.
//
// A save is one unit of work: every item, hook rack, pallet and pallet close of one box (or of one
// hook rack's boxes) is written, or nothing is; labels start only after that unit commits.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/C_DetailGrid5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "devices/ComPort.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_FramePaletizar.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_LayoutCodigoBarras.h"
#include "reception/U_Recepcao_Estado_Balanca.h"
#include "reception/U_Recepcao_Produto.h"

class QHBoxLayout;
class QVBoxLayout;
class TBalanca;
struct TEtiqueta;
namespace recepcao {
struct TCaixaRetornoAGravar;
struct TRecusaCaixa;
}  // namespace recepcao

class TF_RecepcaoProdutoDetalheRetornoEstoque : public TF_DetailGrid5, public TDetalheRecepcao {
  Q_OBJECT

 public:
  explicit TF_RecepcaoProdutoDetalheRetornoEstoque(TF_Recepcao_Produto& lista);
  ~TF_RecepcaoProdutoDetalheRetornoEstoque() override;

  // TDetalheRecepcao
  TF_DetailGrid5& Editor() override { return *this; }
  void Prepara(ModoDetalhe modo, bool habilitaEdicao) override;
  std::optional<bool> TemItens() const override;
  bool AlmoxarifadoPodeReceberFoco() const override { return forms::CanFocus(edtAlmoxarifado); }
  void FocaAlmoxarifado() override { SetActiveControl(edtAlmoxarifado); }

  // The factory code appended to box numbers (three characters or empty), set when shown.
  static std::string CodigoFabrica;

  // State.
  bool vAtivo = false;
  TParametrizacaoPeriferico parametroPeriferico;

  // Queries.
  db::TQuery Q_ItemRecepcaoProduto;
  dbc::TDataSource dsItemRecepcaoProduto;
  db::TQuery qryBalanca;
  db::TQuery Q_ParametrosProducao;
  db::TQuery Q_LocalizaCaixa;
  db::TQuery Q_LinhaProduto;
  db::TQuery Q_AddItemRecepcao;
  recepcao::TLayoutCodigoBarras Layout;

  // Header panel.
  QFrame* pnlDadosRecepcao;
  dbc::TDBText* txtCodigoRecepcao;
  dbc::TDBText* txtTipoRecepcao;
  dbc::TDBDateEdit* edtDataRecepcao;
  dbc::TDBEdit* edtEntidade;
  QToolButton* btnEntidade;
  dbc::TDBText* txtEntidade;
  dbc::TDBEdit* edtNumeroDocumento;
  QToolButton* btnNumeroDocumento;
  QLabel* txtSerie;
  QGroupBox* rgFormaEntrada;
  std::vector<QRadioButton*> rgFormaEntradaItens;  // "Leitor" = L, "Balança" = B
  dbc::TDBEdit* edtAlmoxarifado;
  QToolButton* btnAlmoxarifado;
  dbc::TDBText* txtAlmoxarifado;
  dbc::TDBEdit* edtDestino;
  QToolButton* btnDestino;
  dbc::TDBText* txtDestino;
  dbc::TDBMemo* edtObservacao;

  // Options panel.
  QFrame* pnlControles;
  QCheckBox* ckbPesoAutomatico;
  QCheckBox* ckbGancheira;
  QSpinBox* SpinGancheira;
  QCheckBox* ckbImprimeEtiqueta;
  QCheckBox* cbPaletizar;
  TNumEdit* edtSif;
  QFrame* pnlPortaImpressora;
  QLineEdit* edtIdioma;
  QToolButton* btnIdioma;
  QLabel* txtIdioma;
  QComboBox* cmbPortaImpressora;
  QFrame* pnlModeloBalanca;
  QComboBox* cmbBalanca;  // item data: ID_PARAMETRO_BALANCA_ITEM

  // Weighing group (scale mode).
  QGroupBox* GroupBoxPesagem;
  QLineEdit* edtNumeroCaixa;
  QToolButton* btnNumeroCaixa;
  QLineEdit* edtProduto;
  QToolButton* btnProduto;
  QLabel* txtProduto;
  QLabel* lblTara;
  QLineEdit* edtTara;
  QLineEdit* edtPesoBruto;
  QLabel* lblPecas;
  QLineEdit* edtPecas;
  QLabel* lblDataAbate;
  QLineEdit* edtDataAbate;
  QLabel* lblDataValidade;
  QLineEdit* edtDataValidade;
  QLabel* lblNumeroLote;
  QLineEdit* edtNumeroLote;
  QLabel* LedProduto;
  QToolButton* btnPesagem;
  QLabel* txtPesoLiquido;
  QLabel* lblRetireCaixa;
  QLabel* lblGrupo;
  QLabel* lblFamilia;

  // Barcode panel, items, pallets, tool bar.
  QFrame* pnlTopoCodBar;
  QLineEdit* edtCodBar;
  QGroupBox* GroupBoxProdutos;
  dbc::TDBGrid* grdItens;
  QFrame* pnlPaletizar;
  TF_FramePaletizar* F_FramePaletizar1;
  QToolButton* b_Detalhe;
  QToolButton* btnEstornar;

  // Devices.
  devices::TComPort ComPortBalanca;
  devices::TComDataPacket ComDataPacketBalanca;
  devices::TComPort ComPortLeitor;
  devices::TComDataPacket ComDataPacketLeitor;

  // Seams: how a label batch starts (CriarEtq by default), the reversal dialog (the shared one
  // by default), and a hook the save calls before each write of its unit of work (tests make a
  // step fail there).
  std::function<void(const TEtiqueta&)> IniciaLoteEtiqueta;
  std::function<void(TF_RecepcaoProdutoDetalheRetornoEstoque&)> AbreEstorno;
  std::function<void(const std::string& passo)> AntesDeGravar;

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormClose(forms::TCloseAction& Action);
  void FormDestroy();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void btnEntidadeClick();
  void edtEntidadeExit();
  void btnNumeroDocumentoClick();
  void edtNumeroDocumentoExit();
  void btnAlmoxarifadoClick();
  void edtAlmoxarifadoExit();
  void btnDestinoClick();
  void edtDestinoExit();
  void btnIdiomaClick();
  void edtIdiomaExit();
  void cmbBalancaExit();
  void ckbImprimeEtiquetaClick();
  void cbPaletizarClick();
  void cmbPortaImpressoraChange();
  void rgFormaEntradaPropertiesChange();
  void Q_ItemRecepcaoProdutoAfterScroll();
  void b_DetalheClick();
  void btnEstornarClick();

  // Box reading and weighing.
  void ComDataPacketLeitorPacket(const std::string& packet);
  void edtCodBarExit();
  void edtNumeroCaixaExit();
  void btnNumeroCaixaClick();
  void btnProdutoClick();
  void edtProdutoExit();
  void ComDataPacketBalancaPacket(const std::string& packet);
  void edtPesoBrutoEnter();
  void edtPesoBrutoExit();
  void edtPesoBrutoKeyDown(int& Key);
  void edtPesoBrutoChange();
  void btnPesagemClick();
  bool validaCaixa(int16_t modo, const std::string& numeroCaixa);
  bool TrataCodigoBarras(const std::string& texto);
  void LeituraGenerica(const std::string& pacote);
  void ConfirmaPesagemAutomatica();
  bool ExecutaPesagemProduto();
  bool ProdutoInativoAlmoxarifado(double codigoMaterial);
  void AtivaPesagem(bool orienta = false);
  bool AtivaPortaBalanca(bool abrir);
  void AtualizaStatusBalanca();
  void PausaLeitor();
  void RetomaLeitor();
  void FocaCodigoBarras();
  // The box barcode the weighing composes: box number, EAN, net weight, "3", date, "01".
  std::string ComporCodigoBarras(const std::string& numeroCaixa, const std::string& ean, double peso) const;

  // The save of one box (or one hook rack's boxes).
  bool ProcessaLeituraCaixa();
  void CalculaTaraProduto(const std::string& codigoProduto);
  void AbreLinhaProduto(double sequencialProduto);
  bool PaletizaAutomatico(double sequencialProduto);
  bool DefineLayoutEtiqueta(double sequencialProduto);
  double BuscaProximaSequenceCaixa();
  double GravaGancheira(double sequencialProduto);
  // Checks and fills the label now and records it as owed; its batch starts after the open unit
  // commits. False when refused (its message shown).
  bool ImprimeEtiquetaCaixa(double idGancheira, double idItem);
  // Labels this station owes for the reception in the window, and their reprint (the number of
  // labels started; each owed again until sent; only `escolhidas`, when given).
  std::vector<recepcao::TEtiquetaDevida> EtiquetasDevidas();
  int ReimprimeEtiquetasDevidas(const std::vector<recepcao::TEtiquetaDevida>* escolhidas = nullptr);
  // The label printer port configured for this station (trimmed; empty when none).
  std::string PortaImpressoraEstacao() const;
  void ReiniciaPesagem();
  void TocaSomOK();
  // The weights of the boxes of a hook rack: equal shares of the load rounded to the weight's
  // decimals, the remainder on the last box (their sum is the load).
  static std::vector<double> DivideCarga(double carga, int caixas, int decimais);

  // Layout and helpers.
  void FormaEntrada();
  void MostrarCamposPesagem();
  void ConfiguraBalanca();
  void ConfiguraLeitor();
  void ConfiguraObjetoBalanca();
  void TrocaModeloBalanca();
  void AtualizaItensRecepcao();
  std::string FiltroSituacaoNota() const;
  bool RecepcaoEncerrada() const;
  int FormaEntradaIndice() const;
  bool verificaGancheira() const;
  void SetLedProduto(bool ligado);
  bool LedProdutoLigado() const;
  TF_Recepcao_Produto& Lista() const { return lista_; }
  bool Pesando() const { return pesando_; }

  // Window fields.
  TBalanca* Balanca() const { return objBalanca.get(); }
  std::unique_ptr<TBalanca> objBalanca;
  recepcao::TLeituraNaPesagem leituraNaPesagem_;  // the frames that come while a weighing runs
  bool vPermiteEnderecarCamara = false;
  std::string vTaraRecepcao;
  double vArredondaPesoGancheira = 0;
  std::string vDadosEntrada;
  bool vPesagemLiberada = false;  // the weight edit was entered (and not left)
  // The weight edit holds the keyboard: entered, and no dialog over the window (the reversal)
  // took the keyboard.
  bool PesagemLiberada() const;
  // Equal settled readings after the first before a load is a weight (the station's count, at
  // least two; what the scale routine counted itself is not counted again).
  int AssentadasNaJanela() const;
  // "Retire a caixa da balança" while the window waits for an empty scale with nothing recorded
  // from the settled load on it (its start, a refused weighing).
  void MostraRetireCaixa();
  // The scale's state between frames, shared with the detail window's rule: a box is weighed
  // only after the scale showed itself empty since the last recorded box.
  recepcao::TEstadoBalanca EstadoBalanca;
  bool& vNovaPesagem = EstadoBalanca.NovaPesagem;
  // The scale is watched while it streams: when its frames stop its last reading is no weight to
  // confirm until frames come again.
  recepcao::TVigiaBalanca VigiaBalanca;
  double vNovoProduto = 0;
  db::Variant vCodigoPesagemAntigo;
  double vPesoMinimoProduto = 0;
  bool vUtilizaGancheira = false;
  double vQuantidadePecaGancheira = 1;
  double vPesoGravar = 0;
  double vPesoItem = 0;
  double vTaraEmbalagem = 0, vTaraCaixa = 0, vTaraTotalUnd = 0;
  double vIdLinhaProducao = 0;
  double vIdLayoutEtiqueta = 0;
  forms::TDateTime vDataAbate = 0;
  // The per-box weights of the weighing being saved (empty in reader mode).
  std::vector<double> vPesosCaixas;

 private:
  db::TField& Campo(const char* nome) const { return lista_.MainTable.FieldByName(nome); }
  bool Editando() const;
  void PoeEmEdicao();
  int Empresa() const { return lista_.Empresa(); }
  db::Variant ParametroLista(const char* nome) const;
  int ParametroListaInt(const char* nome) const;
  double ProdutoAtual() const;
  // The outgoing invoices the entity may return (conditions with binds :entidade).
  std::string CondicaoNotas() const;
  void Passo(const std::string& nome);
  // Construction by area.
  void MontaCabecalho(QVBoxLayout* esquerda);
  void MontaPesagem(QVBoxLayout* esquerda);
  void MontaItens(QVBoxLayout* esquerda);
  void MontaOpcoes(QHBoxLayout* corpo);
  void PreparaConsultas();
  void LigaEventos();
  // Steps of the save of a box: a refusal shown (false), the checks of the window's fields, the
  // warehouse of the box (Null when none), the label language (false when refused), and the
  // unit of work with the window's parts of it.
  bool RecusaCaixa(const recepcao::TRecusaCaixa& recusa);
  bool ConfereCamposDaCaixa();
  db::Variant AlmoxarifadoDaCaixa(double sequencialProduto);
  bool IdiomaDaEtiqueta(db::Variant& idioma);
  bool GravaCaixas(recepcao::TCaixaRetornoAGravar caixa, double almoxarifado, bool automatico);
  TF_Recepcao_Produto& lista_;
  bool pesando_ = false;
  QTimer* tmrVigiaBalanca_ = nullptr;
  QElapsedTimer relogioBalanca_;
  int naLeituraBalanca_ = 0;          // the scale's read handler is on the stack
  bool confirmacaoAgendada_ = false;  // a confirm a frame asked for waits for the event loop
  void QuadroChegou();
  void BalancaPerdida();
};

// The return-to-stock window of a list (the list owns it).
std::unique_ptr<TDetalheRecepcao> DetalheRetornoEstoque(TF_Recepcao_Produto& lista);
