#pragma once
// TF_Recepcao_Produto: the reception list. Lists the receptions of one company and one
// reception type by state and period, creates, changes, views and deletes them through the
// detail windows, guards the change of some receptions with the login dialog, and validates and
// completes every reception row before it is posted (MainTableBeforePost). It owns the
// reception record: the detail windows edit the row its MainTable holds.
//
// Seams to later work: the detail windows come from a factory (TServicosRecepcao::Detalhe,
// installed at load); the close and undo of a reception, the reception report and the divergence report are
// installed there too. Label printing is reached only by the close (incomplete labels) and the
// detail windows; the list itself prints no label.
#include <QColor>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/C_DetailGrid5.h"
#include "db/TQuery.h"
#include "reception/C_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"

class TF_Recepcao_Produto;

// How the list opens a detail window.
enum class ModoDetalhe { Novo, Altera, Consulta, Exclui };

// A detail window as the list sees it: the record editor it opens on MainTable, the panels the
// list enables or disables, and what the checks before post read from the window that saves.
class TDetalheRecepcao {
 public:
  virtual ~TDetalheRecepcao() = default;
  virtual TF_DetailGrid5& Editor() = 0;
  // `ativo` cleared; edit panels (weighing group, data panels, detail and reversal buttons)
  // enabled when `habilitaEdicao`, else only the detail button.
  virtual void Prepara(ModoDetalhe /*modo*/, bool /*habilitaEdicao*/) {}
  virtual void HabilitaDataRecepcao(bool /*habilita*/) {}
  virtual int ObrigatorioOC() const { return 0; }
  // Whether the window's item query holds rows; nullopt: the window does not know.
  virtual std::optional<bool> TemItens() const { return std::nullopt; }
  virtual bool AlmoxarifadoPodeReceberFoco() const { return false; }
  virtual void FocaAlmoxarifado() {}
  virtual bool PedidoLocalPodeReceberFoco() const { return false; }
  virtual void FocaPedidoLocal() {}
  // Whether a shipping-list key is a valid document.
  virtual bool ExisteRomaneio(const std::string& chave) { return RomaneioExiste(chave); }
  // The same without a window: the key names a shipping list of the ERP.
  static bool RomaneioExiste(const std::string& chave);
};

struct TServicosRecepcao {
  // Creates the detail window of a kind for a list window (owned by the list); the library's
  // load installs its windows' factory (U_Recepcao_Produto_Janelas). Empty: no detail windows.
  std::function<std::unique_ptr<TDetalheRecepcao>(TF_Recepcao_Produto&, recepcao::JanelaDetalhe)> Detalhe;
  // Close or undo the close of the current reception.
  std::function<void(TF_Recepcao_Produto&)> Encerrar;
  // The reception report and the divergence report.
  std::function<void(TF_Recepcao_Produto&)> Imprimir;
  std::function<void(TF_Recepcao_Produto&)> RelatorioDivergencia;
};
// The services every new list window uses.
TServicosRecepcao& ServicosRecepcao();

class TF_Recepcao_Produto : public TCF_Recepcao_Produto {
  Q_OBJECT

 public:
  explicit TF_Recepcao_Produto(QWidget* owner = nullptr);
  ~TF_Recepcao_Produto() override;

  db::TQuery Q_Empresa;
  dbc::TDataSource DS_Empresa;
  db::TQuery Q_Parametros;
  db::TQuery Q_NotaEntradaParametro;

  double V_IMPRIME_RECEPCAO_PRODUTO = 0;
  int controle = 0;
  int VERSAO_CONTROLE_ESTOQUE = 0;
  bool Encerrou = false;
  bool vLoginConectou = false;
  bool vDevolucaoSaidaBoletim = false;
  db::Variant codigoPaisEmpresa;

  // The detail windows, created with the list.
  TDetalheRecepcao* F_Recepcao_Produto_Detalhe() const { return detalhe_.get(); }
  TDetalheRecepcao* F_RecepcaoProdutoDetalheRetornoEstoque() const { return retornoEstoque_.get(); }

  void FormCreate();
  void FormShow();
  void FormClose(forms::TCloseAction& Action);
  void B_NovoClick();
  void B_AlteraClick();
  void B_ExcluiClick();
  void AtualizaGrid();
  // The line above the grid that names the receptions waiting for the outside ERP.
  void AtualizaNotificacoesPendentes();
  void cbPeriodoClick();
  void rgTipoRecepcaoPropertiesChange();
  void B_EncerraClick();
  void B_ImprimeClick();
  void B_RelDivergenciasClick();
  void MainTableBeforeOpen();
  void MainTableAfterOpen();
  void MainTableAfterInsert();
  void MainTableAfterEdit();
  void MainTableBeforeDelete();
  void MainTableAfterScroll();
  void MainTableBeforePost();
  // The checks before post with the window that saves (null: no detail window, as in a close).
  void ChecagemAntesPost(TDetalheRecepcao* janela);
  void validarNotaEntrada();
  void consistencia(double p_sequencial_romaneio, double p_numero_nota_saida, double p_codigo_empresa,
                    double p_entidade, const std::string& p_serie, const std::string& p_tipo_documento);

  // The company selected in the company box.
  int Empresa() const;
  // The reception type of the selected radio item.
  const recepcao::TipoRecepcao& TipoSelecionado() const;
  // Text colour of a row by its close stamps and printed flag; nullopt: the default colour.
  static std::optional<QColor> CorDaLinha(const db::Variant& dataEncerramento,
                                          const db::Variant& dataFimProcesso, const db::Variant& impresso);
  // Text colour of a row whose close or undo waits for the outside ERP's answer.
  static QColor CorPendente();
  // Writes again, every few seconds, the notification outcomes this station owes (a busy
  // database refused them) and reads the list again once one is written.
  QTimer* TimerNotificacoes;

 private:
  // Parts of the checks before post.
  void ChecaDocumento(TDetalheRecepcao* janela, const recepcao::TipoRecepcao& regras);
  void ChecaCaixasNotaSaida();
  void ChecaPesagemETransportadora(bool pesagemNovaOuMudada);
  void ChecaEntidadesAtivas();
  void ChecaNotaNaConsistencia();
  void MontaSQL();
  void ReabreParametros();
  void AtualizaBotoesEncerra();
  // The login dialog for one guarded operation; true when the user named proved the password
  // and has the right.
  bool Login(const std::string& direito);
  TDetalheRecepcao* DetalheDoTipo(const recepcao::TipoRecepcao& tipo) const;
  void Abre(TDetalheRecepcao* janela, ModoDetalhe modo);
  db::TField& Campo(const char* nome) const { return MainTable.FieldByName(nome); }

  std::unique_ptr<TDetalheRecepcao> detalhe_;
  std::unique_ptr<TDetalheRecepcao> retornoEstoque_;
  // The detail window that is open on the row (it saves it); null otherwise.
  TDetalheRecepcao* salvando_ = nullptr;
  std::unique_ptr<forms::TForm> F_Recepcao_Produto_Placa;
};
