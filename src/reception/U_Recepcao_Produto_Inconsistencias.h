#pragma once
// TF_Recepcao_Produto_Inconsistencias: the review of a reception's differences against its
// expected boxes. The operator selects rows (a mark kept in the window only), justifies them
// with one text (TF_Recepcao_Produto_Justificar) or undoes every justification of the
// reception; the package commits each change at once. A search panel narrows the rows.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <memory>
#include <string>

#include "base/C_Filter5.h"
#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"

class TF_Recepcao_Produto;

class TF_Recepcao_Produto_Justificar : public TFilter5 {
  Q_OBJECT

 public:
  explicit TF_Recepcao_Produto_Justificar(QWidget* owner = nullptr);
  QPlainTextEdit* Memo1;  // at most kMaximo characters
  static constexpr int kMaximo = 200;
  std::string Texto() const;
  void FormShow();
};

class TF_Recepcao_Produto_Inconsistencias : public TF_Single_Form5 {
  Q_OBJECT

 public:
  TF_Recepcao_Produto_Inconsistencias(TF_Recepcao_Produto& lista, QWidget* owner = nullptr);
  ~TF_Recepcao_Produto_Inconsistencias() override;

  db::TQuery Q_HistoricoRecepcaoProduto;
  dbc::TDataSource DS_HistoricoRecepcaoProduto;
  dbc::TDBGrid* cxGrid1DBBandedTableView1;
  QComboBox* cmbCampo;
  QComboBox* cmbOperador;
  QLineEdit* edtPesquisa;
  QToolButton* B_Pesquisa;
  QToolButton* b_SelecionarTodos;
  QToolButton* b_DesmarcarTodos;
  QToolButton* b_InverterSelecao;
  QToolButton* SpeedButton4;  // justify
  QToolButton* B_Desfazer;
  std::unique_ptr<TF_Recepcao_Produto_Justificar> F_Justificar;
  std::vector<std::string> sqlInconsistencias;

  // The band captions of the received and the expected boxes for the list's reception type.
  std::string BandaRecebidas() const;
  std::string BandaEsperadas() const;

  void FormShow();
  void b_SelecionarTodosClick();
  void b_DesmarcarTodosClick();
  void b_InverterSelecaoClick();
  void SpeedButton4Click();
  void B_DesfazerClick();
  void B_PesquisaClick();
  static std::string MontaCondicaoPesquisa(const std::string& operador, const std::string& parametro);
  // The searchable fields: (column, numeric) in the order of cmbCampo.
  // How a column compares with "=" and the operators after it: as text, as a number, as a
  // product code (text holding a number) or as a date; "Contendo" and the other two always
  // compare text (a date as "DD/MM/YYYY").
  enum class TipoCampo { Texto, Numero, Codigo, Data };
  struct CampoPesquisa {
    const char* coluna;
    const char* rotulo;
    int banda;  // 0 none, 1 received, 2 expected
    TipoCampo tipo;
  };
  static const std::vector<CampoPesquisa>& CamposPesquisa();
  static const std::vector<std::string>& Operadores();

 private:
  void Marca(const std::function<int(int)>& novo);
  void AtualizaDesfazer();
  void ReabreLista();
  TF_Recepcao_Produto& lista_;
};

namespace recepcao {
// Creates the review owned by the list window, shows it modally and releases it.
void RevisaInconsistencias(TF_Recepcao_Produto& lista);
}  // namespace recepcao
