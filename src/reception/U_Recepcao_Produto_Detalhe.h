#pragma once
// TF_Recepcao_Produto_Detalhe: the reception detail window. Edits the reception list's current
// row (its MainTable, through the record editor base) for the types this window edits: the header
// of looked-up fields, the product grid of the received boxes, the controls column and the
// palletizing frame's panel. The window is set up per reception type from the type table
// (recepcao::RegrasTipo); each header field is one row of the field table (CamposCabecalho):
// its lookup, its F3 rule and its exit check.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/C_DetailGrid5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "devices/ClientSocket.h"
#include "devices/ComPort.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_RFID.h"
#include "reception/U_ArquivoRetornoArmazenagem.h"
#include "reception/U_EtiquetaCaixaRecebida.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_GravacaoCaixaRecepcao.h"
#include "reception/U_LayoutCodigoBarras.h"
#include "reception/U_LeituraFixaBalanca.h"
#include "reception/U_Recepcao_Estado_Balanca.h"
#include "reception/U_Recepcao_Leitura_Caixa.h"
#include "reception/U_Recepcao_Leitura_Fornecedor.h"
#include "reception/U_Recepcao_Pesagem_Produto.h"
#include "reception/U_Recepcao_Produto.h"

class TF_Recepcao_Produto_Sequencia;
class TBalanca;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

class TF_Recepcao_Produto_Detalhe;

// One header field: its edit and button, when F3 opens the lookup, the lookup and the check
// run when the focus leaves the edit.
enum class RegraF3 { Sempre, BotaoHabilitado, BotaoVisivel, Clique };
struct TCampoCabecalho {
  const char* nome;   // field as the operator knows it
  const char* edit;   // object name of the edit
  const char* botao;  // object name of the lookup button
  RegraF3 f3;
  void (TF_Recepcao_Produto_Detalhe::*lookup)();
  void (TF_Recepcao_Produto_Detalhe::*saida)();  // null: no exit check
};
const std::vector<TCampoCabecalho>& CamposCabecalho();

class TF_Recepcao_Produto_Detalhe : public TF_DetailGrid5, public TDetalheRecepcao {
  Q_OBJECT

 public:
  TF_Recepcao_Produto_Detalhe(TF_Recepcao_Produto& lista);
  ~TF_Recepcao_Produto_Detalhe() override;

  // TDetalheRecepcao
  TF_DetailGrid5& Editor() override { return *this; }
  void Prepara(ModoDetalhe modo, bool habilitaEdicao) override;
  void HabilitaDataRecepcao(bool habilita) override;
  int ObrigatorioOC() const override { return vObrigatorioOC; }
  std::optional<bool> TemItens() const override;
  bool AlmoxarifadoPodeReceberFoco() const override;
  void FocaAlmoxarifado() override;
  bool PedidoLocalPodeReceberFoco() const override;
  void FocaPedidoLocal() override;
  bool ExisteRomaneio(const std::string& chave) override;

  // Queries.
  db::TQuery Q_Item_Recepcao_Produto;
  dbc::TDataSource dsItem_Recepcao_Produto;
  db::TQuery Q_Funcionario;
  db::TQuery Q_Parametros;
  db::TQuery qryParametroBalancaLeitor;
  db::TQuery qryBalanca;
  dbc::TDataSource dsBalanca;
  db::TQuery Q_PalletGRF;
  db::TQuery Q_GRF;
  db::TQuery Q_ValidaAlmoxarifadoNotaEntrada;
  db::TQuery Q_Armazem;

  // Header panel.
  QFrame* Panel1;
  dbc::TDBText* DBTextCodigo;
  dbc::TDBText* DBTextTipo;
  dbc::TDBDateEdit* cxDataRecepcao;
  dbc::TDBEdit* DBEdit1;
  QToolButton* B_Entidade;
  dbc::TDBText* DBText1;
  QLabel* lblPecuarista;
  dbc::TDBEdit* dbPecuarista;
  QToolButton* btnPecuarista;
  dbc::TDBText* DBTextPecuarista;
  QLabel* lblPedido;
  dbc::TDBEdit* DBEdit2;
  QToolButton* B_Pedido;
  QLabel* lblOrdemCompra;
  dbc::TDBEdit* DBEdit6;
  dbc::TDBEdit* DBEdit8;
  QToolButton* B_OrdemCompra;
  QLabel* lblDocumento;
  QFrame* pnlNota;
  dbc::TDBEdit* DBEdit3;
  QToolButton* btnNota;
  dbc::TDBEdit* DBEdit4;
  QFrame* pnlRomaneio;
  dbc::TDBEdit* dbRomaneio;
  QToolButton* btnRomaneio;
  QFrame* pnlPedExportacao;
  dbc::TDBEdit* dbPedExportacao;
  QFrame* pnlOvExportacao;
  dbc::TDBEdit* dbOvExportacao;
  QToolButton* btnOvExportacao;
  QFrame* pnlPedLocalExportacao;
  dbc::TDBEdit* dbPedLocal;
  QToolButton* btnPedLocal;
  QFrame* pnlTipoDocumento;
  QGroupBox* rgTipoDocumento;
  std::vector<QRadioButton*> rgTipoDocumentoItens;  // R, N, P
  QGroupBox* rgFormaEntrada;
  std::vector<QRadioButton*> rgFormaEntradaItens;  // L, B, M, P, A
  dbc::TDBEdit* dbAlmoxarifado;
  QToolButton* B_Almoxarifado;
  dbc::TDBText* DBText3;
  dbc::TDBEdit* dbDestino;
  QToolButton* b_Destino;
  dbc::TDBText* DBText4;
  dbc::TDBEdit* DBEdit5;
  QToolButton* SpeedButton1;
  dbc::TDBText* DBText7;
  dbc::TDBEdit* DBEdit10;
  QLabel* lblPesagem;
  dbc::TDBEdit* edtPesagem;
  QToolButton* btnPesagem;
  dbc::TDBMemo* DBMemo1;
  dbc::TDBEdit* DBEdit7;
  QFrame* pnlProcedencia;
  dbc::TDBEdit* dbProcedencia;
  QToolButton* btnProcedencia;
  dbc::TDBText* dbtProcedencia;
  dbc::TDBEdit* DBEditCategoria;
  QToolButton* SpeedButton4;
  dbc::TDBText* DBText5;

  // Controls column.
  QFrame* pnlControles;
  QLabel* lblBalancaSelecionada;
  QCheckBox* cbPesoAutomatico;
  QCheckBox* cbGancheira;
  QSpinBox* SpinGancheira;
  QCheckBox* cbImprimeEtq;
  QCheckBox* cbPaletizar;
  QFrame* pnlSIF;
  TNumEdit* edtSif;
  QFrame* pnlPortaImpressora;
  QComboBox* cbPortaImpressora;
  QFrame* pnlLayoutIndustrializado;
  // The palletizing frame and its panel.
  QFrame* pnlPaletizar;
  TF_FramePaletizar* F_FramePaletizar1;

  // Client panel.
  QFrame* pnlClient;
  QGroupBox* GroupBoxProdutos;
  dbc::TDBGrid* cxGrid2DBTableView1;
  QFrame* pnlContador;
  QLabel* txtContador;
  QToolButton* btnContador;
  QFrame* pnlTopoProdutos;
  QFrame* pnlTopoCodBar;
  QGroupBox* GroupBoxPesagem;
  QFrame* pnlCategoriaRecepcao;
  QFrame* pnlProduto;
  QWidget* pnlCamposPesagem;  // the weighing fields, left of the confirm and the weight
  QLineEdit* edProduto;
  QToolButton* B_Produto;
  QLabel* L_Produto;
  QLabel* lblGrupo;
  QLabel* lblFamilia;
  QLineEdit* edtNumeroCaixa;
  QLineEdit* edtTara;
  QLineEdit* edPeso;
  QLineEdit* edPecas;
  QLabel* lblDataAbate;
  QLineEdit* cxDataAbate;
  QLabel* lblDataValidade;
  QLineEdit* cxDataValidade;
  QLabel* lblNumeroLote;
  QLineEdit* EdtNumeroLote;
  QFrame* pnlMaterial;
  QFrame* pnlImportacaoProdutosArmazenagem;
  QFrame* pnlPedidoLocalVenda;
  dbc::TDBEdit* edtPedidoVenda;
  QCheckBox* ckbPedidoVenda;
  QToolButton* btnPedidoVenda;
  dbc::TDBText* DBText2;
  QFrame* pnlPesagemConfirmada;
  // "Retire a caixa da balança": a settled load the window will not weigh (it waits for the scale
  // to empty at its start, or after a refused weighing), in the place of the confirmation.
  QLabel* lblRetireCaixa;

  // Weighing controls: the box-number lookup, the product LED, the confirm and the large
  // net-weight display.
  QToolButton* btnNumeroCaixa;
  QLabel* LedProduto;      // on/off through SetLedProduto
  QToolButton* B_Pesagem;  // "     F5 - Confirma"
  QLabel* lblPeso;         // a recepcao::TMostradorPeso
  // Barcode bar (keyboard reader).
  QLineEdit* edtCodBar;
  // Label settings (pnlLayoutIndustrializado): layout and language.
  QLineEdit* edtLayoutEtiqueta;
  QToolButton* btnLayoutEtiqueta;
  QLabel* txtEtiqueta;
  QLineEdit* edtIdioma;
  QToolButton* b_Psqidioma;
  QLabel* lblDescIdioma;
  // Export reception and the storage-return import.
  QToolButton* btnRecepcionaExp;
  QToolButton* btnRecepcaoProdutoArmazenagem;

  // Toolbar.
  QToolButton* b_Detalhe;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* btnEstornar;
  QToolButton* btnCarregarGRF;

  // Devices: the RFID antenna, the scale (serial with its packet splitter, or network) and the
  // serial barcode reader with its packet splitter.
  devices::TClientSocket ssClient;
  devices::TComPort ComPortBalanca;
  devices::TComDataPacket ComDataPacketBalanca;
  devices::TClientSocket ssClientBalanca;
  devices::TComPort ComPortLeitor;
  devices::TComDataPacket ComDataPacket1;

  // Fields.
  std::string nomeTerminal;
  TParametrizacaoPeriferico parametroPeriferico;
  std::unique_ptr<TBalanca> objBalanca;
  recepcao::TLeituraNaPesagem leituraNaPesagem_;  // the frames that come while a weighing runs
  bool v_gerada_automatico_ordem_transferencia = false;
  bool vconfirmou_peso_transferencia = true;
  std::string v_tara_recepcao;
  int vArredondaPesoGancheira = 0;
  int vQuantidadePecaGancheira = 1;
  bool vUtilizaGancheira = false;
  int vNovoProdMaterial = 0;
  std::string DadosEntrada;
  bool ativo = false;
  bool inicializando = false;
  int vObrigatorioOC = 0;
  int permite_enderecar_camara = 0;
  int contador_caixas = 0;
  db::Variant UltimaTag;
  bool terminal_utiliza_rfid = false;
  bool produto_utiliza_rfid = false;
  forms::TDateTime v_dataAbate = 0;
  double peso_minimo = 0;
  std::unique_ptr<TF_Recepcao_Produto_Sequencia> F_Recepcao_Produto_Sequencia;

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormClose(forms::TCloseAction& Action);
  void FormDestroy();
  void B_NovoClick();
  void b_DetalheClick();
  void btnEstornarClick();
  // `peloOperador`: a click on the radio (the set-up by reception type passes false).
  void rgTipoDocumentoClick(bool peloOperador = true);
  void Q_Item_Recepcao_ProdutoAfterOpen();
  void Q_Item_Recepcao_ProdutoAfterScroll();

  // Public operations.
  void VerificarOrdemTransferencia(double id);
  void habilitaPesagemBalancao();
  bool VerificaAlmoxarifadoNota();
  void localizaArmazenagem(bool abortar_processo);
  void ckbPedidoVendaClick();
  bool RecepcaoEncerrada(double id);
  int BuscaSifFornecedor(const std::string& codigoEntidade);
  void ConfiguraTelaTipoRecepcao();
  // Shows the panel of the reception's document type; `trocouDocumento` (the operator chose
  // another type) also clears the fields of the other documents.
  void ConfiguraPainelDocumento(bool trocouDocumento = false);
  void HabilitaNotaEntrada();
  void HabilitaAlmoxarifadoDestino();
  void AtualizaItensRecepcao();
  void BloqueiaRecepcaoOrdemTransferencia();
  void RegraAlmoxarifado();

  // Lookups (button clicks) and exit checks of the header fields.
  void B_EntidadeClick();
  void btnPecuaristaClick();
  void B_OrdemCompraClick();
  void btnNotaClick();
  void btnRoaneioClick();
  void btnOvExportacaoClick();
  void btnPedLocalClick();
  void btnPedidoVendaClick();
  void B_AlmoxarifadoClick();
  void b_DestinoClick();
  void SpeedButton1Click();
  void btnPesagemClick();
  void btnProcedenciaClick();
  void SpeedButton4Click();
  void DBEdit1Exit();
  void dbPecuaristaExit();
  void DBEdit3Exit();
  void dbRomaneioExit();
  void dbOvExportacaoExit();
  void dbPedLocalExit();
  void edtPedidoVendaExit();
  void dbAlmoxarifadoExit();
  void dbDestinoExit();
  void DBEdit5Exit();
  void edtPesagemExit();
  void dbProcedenciaExit();
  void DBEditCategoriaExit();

  // ---- Entry modes and scale input (U_Recepcao_Produto_Detalhe_Balanca.cpp).
  // The scale's state between frames; the window's names of its fields.
  recepcao::TEstadoBalanca EstadoBalanca;
  bool& NovaPesagem = EstadoBalanca.NovaPesagem;
  int& contadorPesagens = EstadoBalanca.contadorPesagens;
  double& nPesoAnterior = EstadoBalanca.nPesoAnterior;
  double& vPesoBrutoBalanca = EstadoBalanca.vPesoBrutoBalanca;  // the last gross reading of either routine
  bool pesagemAtiva = false;
  bool vLoginManual = false;
  double codigoPesagemAntigo = 0;
  void ConfiguraFormaEntrada();
  void HabilitaCamposPesagem();
  void ConfiguraBalanca();
  void ConfiguraLeitor();
  void ConfiguraObjetoBalanca();
  void AtivaPesagem();
  void AtivaPortaBalanca(bool activate);
  void AtualizaStatusBalanca();
  void FechaPortaBalanca();
  bool CategoriaPorFaixaPeso(double categoria);
  void ConfirmaPesagemAutomatica();
  void VerificaObrigaNumeroCaixa();
  void cbGancheiraClick();
  void SpeedButton2Click();
  void SetLedProduto(bool on);
  bool LedProdutoLigado() const;
  // The mode radio: a click (the version-2 refusal, then the value posted), its change and exit.
  void rgFormaEntradaSeleciona(char codigo);
  bool rgFormaEntradaClick();
  void rgFormaEntradaPropertiesChange();
  void rgFormaEntradaExit();
  // Scale frames: serial packets, network reads and errors, the fixed models and the generic
  // routine. Frames that arrive while a weighing runs (its messages, its 4000 ms wait) weigh
  // nothing: they only count toward the scale showing itself empty (RegistraQuadroNaPesagem).
  void ComDataPacketBalancaPacket(const std::string& Str);
  void ssClientBalancaRead();
  void QuadroDaRede(const std::string& quadro);  // one whole frame of the network scale
  void ssClientBalancaError(int& ErrorCode);
  void LeituraFixa(const std::string& Str);
  void LeituraGenerica(const std::string& Str);
  // A frame read only into the scale's state (whether the scale was emptied).
  void RegistraQuadro(const std::string& Str);
  // A frame that comes while a weighing runs: read on a copy of the scale routine (the weighing
  // may still read the routine's own weight), it only counts toward the scale settling empty.
  void RegistraQuadroNaPesagem(const std::string& Str);
  TModeloBalancaFixa ModeloFixo() const;
  bool EstavelFixo(const TLeituraFixaQuadro& l) const;
  static bool TestaReal(const std::string& Texto);
  static std::string RetornaValor(const std::string& Inicio, const std::string& Fim,
                                  const std::string& Texto);
  // The weight and pieces fields, the pop-up menu's F2, F6 and F5.
  void edPesoEnter();
  void edPesoChange();
  void edPesoExit();
  void edPesoKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void Produto1Click();
  void Peso1Click();
  void Confirma1Click();
  QAction* Produto1 = nullptr;
  QAction* Peso1 = nullptr;
  QAction* Confirma1 = nullptr;
  // Weight-request protocol: a confirm that does not come from the scale asks for a weight
  // (SolicitaPesagem); after a weighing with a product the window waits kEsperaPesagemMs
  // without blocking (AguardaPesagem), then shows "Aguardando Pesagem..." and enables B_Pesagem.
  static constexpr int kEsperaPesagemMs = 4000;
  void SolicitaPesagem();
  void AguardaPesagem();
  // After a recorded box the scale is asked every kPedidoBalancaVaziaMs until it shows itself
  // empty; those answers weigh nothing.
  static constexpr int kPedidoBalancaVaziaMs = 300;
  void PedeBalancaVazia();
  bool AguardandoPesagem() const;
  // A weighing is running (an automatic or scale-driven confirm, its messages or its wait).
  bool PesagemEmCurso() const;
  // A scale that streams its readings is watched: when its frames stop (its own interval plus a
  // margin, VigiaBalanca) its last reading is no longer live, and no confirm may take it
  // (BalancaPerdida); a network scale is connected again every kReconexaoBalancaMs until its
  // frames come back. The weight-request protocol sends only when asked and is not watched.
  static constexpr int kReconexaoBalancaMs = 2000;
  recepcao::TVigiaBalanca VigiaBalanca;
  void BalancaPerdida();
  void ReconectaBalanca();
  // The net weight a weight-range category weighs: the typed weight in mode "Manual", else the
  // last gross reading of the scale (fixed models or generic routine) minus the tare.
  double PesoFaixaPeso(double tara) const;
  // The weight field's value (3 decimals) and the product code and tare typed.
  double PesoDigitado() const;
  void SetPesoDigitado(double peso);
  bool ProdutoInformado() const;
  double TaraInformada() const;
  // What the confirms of this section call (the automatic confirm, a weight-request answer with
  // the packet splitter as sender, F5, Enter in standard weight); empty: B_PesagemClick. Tests
  // put an observer here.
  std::function<void(QObject* sender)> ConfirmacaoPesagem;
  void ConectaBalanca();  // signal connections of the controls above (constructor)
 private:
  bool edicaoHabilitada_ = true;  // as the list prepared the window (false: view only)
  bool somenteConsulta_ = false;  // opened to be viewed (a closed reception)
  struct TNivelPesagem;
  int nivelPesagem_ = 0;
  QTimer* tmrAguardaPesagem_ = nullptr;
  QTimer* tmrVigiaBalanca_ = nullptr;
  QTimer* tmrReconectaBalanca_ = nullptr;
  QTimer* tmrBalancaVazia_ = nullptr;
  bool pedidoOperador_ = false;  // the request protocol's answer awaited is the operator's
  struct TNaLeituraBalanca;
  int naLeituraBalanca_ = 0;  // the scale's read handler is on the stack
  bool confirmacaoAgendada_ = false;
  QObject* remetenteAgendado_ = nullptr;
  void AgendaConfirmacao(QObject* sender);
  void PostaConfirmacao();
  void ConfirmacaoAgendada();
  void MensagemDaLeitura(const std::string& texto);
  QElapsedTimer relogioBalanca_;
  void QuadroChegou();
  void ConectaBalancaRede();
  void ConfiguraSeparadorBalanca();
  void ConfirmaPesagem(QObject* sender);
  void FocaPeso();
  void CorPeso(int r, int g, int b);
  bool PesoTemFoco() const;
  // Equal settled readings after the first that the window counts before a load is a weight (the
  // station's count, at least two; what the generic routine counted itself is not counted again).
  int AssentadasNaJanela() const;
  // Nothing to confirm on the scale: the LED off, and the confirm unless it asks for the weight.
  void SemPesoAConfirmar();
  void MostraRetireCaixa();

 public:
  // ---- Product weighing (U_Recepcao_Produto_Detalhe_Pesagem.cpp).
  double p_pesoCarretilha = 0;
  double p_pesoGancheira = 0;
  double p_tara_embalagem = 0;
  double p_tara_caixa = 0;
  double p_tara_total_und = 0;
  // The transfer box read in reader mode and held until its weight is confirmed (filled by the
  // own-box read, inserted by the next confirm).
  int v_qtdEtiquetasT = 0;
  int v_tmh_NumeroCaixaT = 0;
  std::string v_numero_caixaT;
  double v_sequencial_produtoT = 0;
  double v_quantidadeT = 0;
  double v_tara_totalT = 0;
  double v_tara_embalagemT = 0;
  double v_tara_caixaT = 0;
  double v_data_producaoT = 0;
  db::Variant v_DestinoRecepcaoT;
  db::Variant v_Id_IdiomaT;
  bool v_ImprimirEtiquetaT = false;
  bool v_PalletizarAutomaticoT = false;
  // The sender is the scale's packet splitter when a weight-request answer confirms.
  void B_PesagemClick(QObject* sender = nullptr);
  bool ExecutaPesagemProduto();
  // The steps of ExecutaPesagemProduto: the held transfer box weighed, the validity against the
  // slaughter date, the weight the weight field shows, the traced piece, one part checked and
  // its code composed, and the parts dispatched in one unit of work (M: the entry mode's code).
  bool ConfirmaCaixaTransferencia();
  bool ValidadeDepoisDoAbate();
  double PesoNaTela() const;
  bool PecaRastreadaDaPesagem(const std::string& produtoDigitado);
  bool DecideParte(const recepcao::TParteProduto& parte, const std::string& produtoDigitado, char M,
                   recepcao::TCodigosPesagem& codigos, recepcao::TParteDecidida& decidida);
  bool DespachaPartes(const std::vector<recepcao::TParteDecidida>& decididas, char M);
  double BuscaProximaSequenceCaixa();
  double CalculaTaraProduto(const std::string& codigoProduto);
  double BuscaTaraCarretilha();
  bool ProdutoPesoPadraoAutomatico(const std::string& codigoProduto);
  bool ProdutoInativoAlmoxarifado();
  static double Redonda(double valor);
  void edProdutoExit();
  // Working values of the weighing (also read by the item insert and the box read).
  double v_apuracao_estoque = 0;
  double peso_item = 0;  // weight of the current part before division over the hook rack's pieces
  double vSequencial_produto_composto = 0;  // the composed product of the current part; 0: plain
  // The product code of the part being weighed: the box read looks its EAN up in this product
  // only (another product, even of another company, may share the EAN). Empty outside a weighing.
  std::string vProdutoPesado;
  bool vProdutoTerceiro = false;
  bool informouCaixa = false;  // the box number came with the input (typed, or read)
  int RastrSequencia = 0;
  int RastrBanda = 0;
  double RastrID = 0;
  forms::TDateTime data_abate = 0;
  // Where each composed own box code goes: the tests' hook; empty means TrataCodigoBarras. The
  // code handed over is the 37- or 40-character own code without the trailing "A", with the
  // composed flag set.
  std::function<bool(const std::string& codigo, bool composto)> DespachoCodigo;
  void edProdutoKeyDown(int& key);
  void B_ProdutoClick();
  void edtNumeroCaixaExit();
  void edtNumeroCaixaKeyDown(int& key);
  void btnNumeroCaixaClick();
  // Connects the weighing controls' signals (called once by the constructor).
  void ConectaPesagem();
  QLabel* lblDescricaoGrupo = nullptr;
  QLabel* lblDescricaoFamilia = nullptr;
  // A weighing is running (a nested confirm while it waits for a dialog starts none).
  bool executandoPesagem = false;

  // ---- Item insert, box label and pallet placement (U_Recepcao_Produto_Detalhe_Gravacao.cpp).
  double vIdLayoutEtiqueta = 0;
  db::TQuery Q_LinhaProduto;
  // Writes QuantidadeEtiquetas rows in one unit of work (joining an open one); label batches and
  // pallet closes for them start after that unit commits. Never raises: a failure is shown, undoes
  // exactly the rows of this call (also inside a joined unit) and leaves retornoFuncaoLDE false.
  void GravaItemRecepcao(int QuantidadeEtiquetas, int TamanhoNumeroCaixa, const std::string& NumeroCaixa,
                         double Peso, double SequencialProduto, double Quantidade, double TaraTotal,
                         double TaraEmbalagem, double TaraCaixa, double DataProducao,
                         const db::Variant& DestinoRecepcao, const db::Variant& IdIdioma,
                         bool ImprimirEtiqueta, bool PalletizarAutomatico);
  double GravaGancheira();
  bool UsaEtiquetaGancheira();
  void exibirMensagemPesagemRealizada();
  void TocaSomOK();
  void SpinGancheiraExit();
  // Checks and fills the label now; its batch starts after the open transaction commits.
  void ImprimeEtiquetaCaixa(double IdItemRecepcao, double IdGancheira);
  // Box labels this station owes for the reception in the window (recorded with their boxes, not
  // yet sent by a batch: a crash or a failed batch left them): item and hook rack (0: a box).
  using TEtiquetaDevida = recepcao::TEtiquetaDevida;
  std::vector<TEtiquetaDevida> EtiquetasDevidas();
  // Starts the batches of what EtiquetasDevidas lists (only `escolhidas`, when given), each owed
  // again until sent; the number of labels started.
  int ReimprimeEtiquetasDevidas(const std::vector<TEtiquetaDevida>* escolhidas = nullptr);
  bool DefineLayoutEtiqueta(double sequencialProduto);
  // "Imprimir Etiqueta" without a printer port: the operator is told once per opening of the window.
  bool avisouSemPortaImpressora_ = false;
  void AvisaSemPortaImpressora();
  void AbreLinhaProduto(double sequencialProduto);
  void cbPaletizarClick();
  bool PaletizaAutomatico(double sequencialProduto);
  void AdicionaCaixaPallet(double IdItemRecepcao);
  void btnCarregarGRFClick();
  // Fields of the insert: set when a call completed; the production line of hook racks (0: look
  // it up).
  bool retornoFuncaoLDE = false;
  double v_id_linha_producao = 0;
  // The OK sound: its file is a station setting (the design-time value by default); enabled when
  // the file exists (checked when the window is shown).
  std::string PlayerOK = "C:\\Work\\Ok.wav";
  bool PlayerOKEnabled = false;
  void AbrePlayerOK();
  // The box save (the item insert and the hook rack's row) and the box label step.
  recepcao::TGravacaoCaixa GravacaoCaixa;
  recepcao::TEtiquetaCaixaRecebida EtiquetaCaixa;
  // Label settings: the industrialized layout, the label language and the printer port.
  void edtLayoutEtiquetaExit();
  void edtLayoutEtiquetaKeyDown(int& key);
  void edtLayoutEtiquetaKeyPress(QChar& key);
  void btnLayoutEtiquetaClick();
  void edtIdiomaExit();
  void edtIdiomaKeyDown(int& key);
  void edtIdiomaKeyPress(QChar& key);
  void b_PsqidiomaClick();
  void cbPortaImpressoraChange();
  // Where the box numbers of further labels come from: the tests' hook; empty means
  // BuscaProximaSequenceCaixa.
  std::function<double()> SequenciaCaixa;
  // Connects the switches, label settings and the GRF button (called once by the constructor).
  void ConectaGravacao();

 private:
  // What the rows of a save share, read from the window and the reception; the label settings.
  recepcao::TDadosGravacao DadosGravacao(double idRecepcao);
  recepcao::TConfiguracaoEtiquetaCaixa ConfiguracaoEtiqueta();
  // The construction, panel by panel in the window's order (U_Recepcao_Produto_Detalhe.cpp).
  dbc::TDBEdit* EditCabecalho(QWidget* dono, const char* nome, const char* campo);
  dbc::TDBText* TextoCabecalho(QWidget* dono, const char* nome, const char* campo);
  void MontaBarra();
  void MontaCabecalho(QGridLayout* corpo);
  void MontaDocumentos(QGridLayout* g, int& l);
  void MontaCamposCabecalho(QGridLayout* g, int& l);
  void MontaCliente(QGridLayout* corpo);
  void MontaPesagem(QGridLayout* cl);
  void MontaControles(QGridLayout* corpo);
  // Fixes the widths of the window's columns for their widest content (see the constructor).
  void FixaDisposicao();
  void PreparaConsultas();
  void ConectaCabecalho();
  // Parts of FormShow and of the set-up by type.
  void LeParametrosEstacao(int empresaLista);
  void LeParametrosVenda(int empresaAtual);
  void SelecionaPortaEstacao();
  void GravaLayoutsRecepcao(int empresaLista);
  void ConfiguraTipoDocumento(const recepcao::TipoRecepcao& tipo, bool inserindo);
  void ConfiguraDatasItem(const recepcao::TipoRecepcao& tipo);
  void ConfiguraProdutor(const recepcao::TipoRecepcao& tipo);

 public:
  // ---- Barcode dispatch and own box labels (U_Recepcao_Produto_Detalhe_Leitura.cpp).
  // True while the code being dispatched was composed by the weighing (not read).
  bool CodigoComposto = false;
  // composto: the code was composed by the weighing (its own-label slices are validated).
  bool TrataCodigoBarras(const std::string& texto, bool composto = false);
  void FocaCodigoBarras();
  void PausaLeitor();
  void RetomaLeitor();
  void ContadorCaixa();
  void LocalizaParametros(const std::string& ColunaRelacionada, double CampoChave);
  bool LocalizaCaixaConsistencia(int modo, const std::string& caixa);
  bool ProcessaLeituraCaixa();
  void SpeedButton3Click();
  void btnContadorClick();
  // The item insert's retornoFuncaoLDE and v_id_linha_producao, and the weighing's informouCaixa,
  // data_abate, RastrSequencia, RastrBanda and RastrID, carry the box read.
  // The box barcode layouts (Q_ParametoCodigoBarras) and the read of an own box code: the box
  // lookup over produced boxes and the reception's expected boxes (Q_LocalizaCaixa), the product
  // by EAN (Q_LocalizaProduto) and the box's values.
  recepcao::TLayoutCodigoBarras LayoutCodigoBarras;
  recepcao::TLeituraCaixa LeituraCaixa;
  // The weight of the part the weighing dispatches (null outside a weighing's dispatch): the
  // read takes it instead of the weight slice of the composed code.
  const recepcao::TValorPesado* valorPesado_ = nullptr;
  void VerificaCaixaRastreada(const std::string& caixa);
  void ValidaNumeroNotaTransferencia();
  double NumeroDocumentoNota(const std::string& texto);
  void GeraConsistenciaArmazenagem(const std::string& caixa, double idRecepcao);
  void ComPortLeitorBeforeOpen();
  void ComDataPacket1Packet(const std::string& Str);
  void edtCodBarExit();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  // Connects the reader, the barcode edit, the hot keys, the set-up and counter buttons.
  void ConectaLeitura();
  // One accepted box as handed to the item insert.
  struct TCaixaLida {
    int QuantidadeEtiquetas = 0;
    int TamanhoNumeroCaixa = 0;
    std::string NumeroCaixa;
    double Peso = 0, SequencialProduto = 0, Quantidade = 0, TaraTotal = 0, TaraEmbalagem = 0, TaraCaixa = 0,
           DataProducao = 0;
    db::Variant DestinoRecepcao, IdIdioma;
    bool ImprimirEtiqueta = false, PalletizarAutomatico = false;
  };
  // Replacements of the readers the dispatcher calls and of the item insert; empty: the
  // window's own operations.
  std::function<bool()> LeitorEtiquetaFornecedor;
  std::function<bool()> LeitorPallet;
  std::function<void(const TCaixaLida&)> GravaCaixaLida;
  // Where a code comes from; every source is normalised and checked alike.
  // Pallet: the window reads a pallet's code again for its next box held for its weight.
  enum class OrigemLeitura { Edicao, Serial, Manual, Externa, Composta, Pallet };
  // Reads that arrive while one is processed wait here, in order (never dropped).
  struct TLeituraPendente {
    std::string texto;
    OrigemLeitura origem;
  };
  std::deque<TLeituraPendente> leiturasPendentes_;
  bool lendo_ = false;
  bool preRecusada_ = false;  // the last read was refused by a check before the dispatch
  std::string codigoRetido_;  // the code read of the held transfer box
  // The pallet code whose boxes are held for their weight one at a time: read again once the held
  // box is recorded (empty: none).
  std::string palletEmPesagem_;
  void SeguePallet();
  // Runs a read from a source, or queues it while another read runs; false when refused or queued.
  bool Le(const std::string& texto, OrigemLeitura origem);
  bool LeAgora(const std::string& texto, OrigemLeitura origem, bool& preRecusada);
  bool DespachaLeitura();
  bool LeituraSerial();
  // The own box layout to check before the read (37 or 40; 0: none): a composed code, or a read
  // code that came with its trailing "A".
  int layoutAValidar_ = 0;
  bool ValidaLayoutPropria(int comprimento);
  bool CaixaTransferenciaPendente();
  void FocoFinalLeitura();
  void GravaCaixa(const TCaixaLida& caixa);
  // The steps of ProcessaLeituraCaixa that need the window: the checks before a read, the pieces
  // and tare typed, the warehouse, the traced piece, the label language and the transfer box held
  // until its weight is confirmed.
  bool ConfereAntesDaLeitura();
  recepcao::TValorPesado ValorDigitado() const;
  bool AlmoxarifadoDaCaixa(const std::string& codigoProduto);
  bool PecaRastreadaDaCaixa(double sequencial);
  bool IdiomaDaCaixa(db::Variant& idioma);
  void SeguraCaixaTransferencia(const TCaixaLida& lida, const std::string& codigoProduto);
  void MostraContador();

  // ---- Supplier labels, pallet barcodes, export reception, storage-return import and RFID
  // (U_Recepcao_Produto_Detalhe_Fornecedor.cpp).
  bool ProcessaEtiquetaFornecedor();
  bool LeituraPallet();
  void btnRecepcionaExpClick();
  void AtualizaBotaoRecepcaoExportacao();
  void btnRecepcaoProdutoArmazenagemClick();
  void VinculaTagCarretilha(double itemId);
  // A tag linked to a box whose unit was then undone is the trolley's again (UltimaTag).
  void DevolveTagDesfeita();
  std::string tagVinculada_;              // linked to a box whose unit has not committed yet
  std::set<std::string> tagsVinculadas_;  // linked to boxes of this reception
  // The tag read last when it was a trolley that carries a box of this reception already, no free
  // trolley read since (empty otherwise): a box put on under it is told so.
  std::string tagCarregada_;
  // The tags linked to the reception's boxes as the database holds them (tagsVinculadas_), each
  // time the window loads the reception's items.
  void CarregaTagsVinculadas();
  // The read of a supplier label: its layouts (qryParametrosCodigoBarraFornecedor), the product
  // of a supplier's material (qryLocalizaMaterialFornecedor) and the repeated-label check
  // (qryValidaEtqFornecedor).
  recepcao::TLeituraEtiquetaFornecedor LeituraFornecedor;
  // The steps of ProcessaEtiquetaFornecedor that need the window: the operator's dialog for what
  // the layout cannot give, the warehouse, the label language and the item's insert.
  bool ConfirmaEtiquetaFornecedor(recepcao::TLeituraFornecedor& leitura, double entidade);
  bool AlmoxarifadoFornecedor(const std::string& produto);
  bool IdiomaFornecedor(db::Variant& idioma);
  bool GravaItemFornecedor(const recepcao::TLeituraFornecedor& leitura, const std::string& codigo,
                           const db::Variant& destino, const db::Variant& idioma, bool paletiza,
                           bool imprime);
  // The boxes of a pallet in the consistency list, and the storage-return file layout.
  db::TQuery Q_PALLET;
  db::TQuery Q_LayoutRetornoArmazenagem;
  QLabel* lbInformation = nullptr;
  QProgressBar* ggProgresso = nullptr;
  TOpenDialog OpenDialog1;
  // How far the last storage-return import got.
  struct TResultadoImportacao {
    int lidas = 0;
    int recebidas = 0;
    int recusadas = 0;
  } ResultadoImportacao;
  // Reconnects to a lost antenna; conexaoRFIDPerdida: the loss was shown already.
  QTimer* tmrReconectaRFID = nullptr;
  bool conexaoRFIDPerdida = false;
  // Antenna bytes of a message not yet complete.
  std::string bufferRFID;
  // What reads each box of a pallet and each box of an import (null: the own-box reader and the
  // dispatcher); tests put a reader of their own here.
  std::function<bool()> LeituraCaixaPallet;
  std::function<bool(const std::string&)> LeituraImportacao;
  // The size limit of the storage-return file (0: kLimiteArquivoRetornoArmazenagem); tests lower it.
  int64_t LimiteArquivoRetorno = 0;
  void LocalizaParametrosFornecedores(const std::string& campo, double Tamanho, double codEntidade);
  static void MontaDataFornecedor(const std::string& value, const std::string& format, std::string& result);
  void ssClientRead();
  void ssClientWrite();
  void ssClientError(int& ErrorCode);
  // Queries, controls and the antenna socket's events of this section (called by the constructor).
  void ConectaFornecedor();

  // The printer-port file the window writes when it closes (".\PORTIMPRESSORA.INI").
  static std::string ArquivoPortaImpressora();
  // The radio value of the document type ('R', 'N', 'P'; 0 for none).
  char TipoDocumento() const;
  char FormaEntrada() const;
  int FormaEntradaIndice() const;
  void SetFormaEntradaIndice(int indice);
  // The list the window edits.
  TF_Recepcao_Produto& Lista() const { return lista_; }
  // The control of a header field by object name (tests and the field table).
  QWidget* Controle(const char* nome) const;

 private:
  db::TField& Campo(const char* nome) const { return lista_.MainTable.FieldByName(nome); }
  bool Editando() const;
  double ProdutoAtual() const;
  bool Alterando() const;
  char Tipo() const;
  int Versao() const { return lista_.VERSAO_CONTROLE_ESTOQUE; }
  int ParametroLista(const char* nome) const;
  void PoeEmEdicao();
  void Escolhe(const char* campo, const db::Variant& valor);
  void PlacaDocumento(bool direita);
  void LimpaCamposPesagem();
  TF_Recepcao_Produto& lista_;
};

// The one product detail window of the list (null while none exists).
extern TF_Recepcao_Produto_Detalhe* F_Recepcao_Produto_Detalhe;
// The factory code printed after box numbers (at most 3 characters), loaded when shown.
extern std::string CodigoFabrica;
// The station's RFID antenna and its model, loaded when shown.
extern TReaderRFID ReaderRFID;
extern int ModeloLeitorRFID;
