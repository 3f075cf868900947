#pragma once
// TF_Mensagem_Expedicao: the large modal alert of the reception floor: a message in big red
// letters with the error sound, and two status bars with what the last box barcode says (EAN,
// product, weight, date) and four quantities. The library shows it in message mode only; the
// option panels are there for the modes the window also knows.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>

#include "db/TQuery.h"
#include "forms/Form.h"
#include "reception/U_LayoutCodigoBarras.h"

class TF_Mensagem_Expedicao : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_Mensagem_Expedicao(QWidget* owner = nullptr);

  QFrame* PanelMsg;
  QFrame* PanelMsgOpcao;
  QPushButton* B_Nao_Aceita_Continua;
  QPushButton* B_Nao_Aceita_Encerra;
  QPushButton* B_Aceita_Encerra;
  QLabel* Label1;
  QLabel* Label2;
  std::string PlayerErro = "C:\\Work\\Erro.wav";
  QFrame* PanelMsgEncerrar;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QFrame* PanelMsgTroca;
  QLabel* Label5;
  QLabel* Label6;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QFrame* BarQuantidade;
  QFrame* PanelMsgLiberacao;
  QLabel* Label7;
  QLabel* Label8;
  QPushButton* BitBtn5;
  QPushButton* BitBtn6;
  QFrame* BarProduto;
  QFrame* PanelOpcaoPeso;
  QLabel* Label9;
  QLabel* Label10;
  QPushButton* BitBtn7;
  QPushButton* BitBtn8;
  QPushButton* BitBtn9;
  recepcao::TLayoutCodigoBarras Layout;
  db::TQuery& Q_ParametoCodigoBarras;
  db::TQuery Q_LocalizaProduto;
  QLabel* lblMensagem;
  // The mode: 1 message, 2 to 6 the option panels; decides the first focus.
  unsigned char ID = 1;
  // The answer of an option panel (the clicked button's tag).
  int Tag = 0;

  // The four panels of each status bar.
  std::array<QLabel*, 4> PanelsProduto{};
  std::array<QLabel*, 4> PanelsQuantidade{};

  void FormShow();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void CliqueOpcao(QPushButton* Sender);
  void Fechar1Click();
  void LocalizaParametros(const std::string& coluna_relacionada, double campo_chave);

 private:
  friend void ExibirMensagemExpedicao(const std::string&, int);
  void ExibeDadosCodigoBarras(const std::string& codigoBarras);
  void TocaSomErro();
  QFrame* PainelOpcoes(const char* name, const char* titulo, QLabel*& cabecalho, QLabel*& opcoes,
                       std::initializer_list<std::pair<QPushButton**, std::pair<const char*, int>>> botoes);
};

// Stores the shipping data the next message decodes.
void SetarDadosMensagemExpedicao(const std::string& codigoBarras, const std::string& formatoNumero,
                                 double pedida, double expedida, double minima, double maxima);
// Shows the message modally at the font size and returns when it is closed. The shipping data
// are cleared afterwards, so that a later message never shows a box it was not given.
void ExibirMensagemExpedicao(const std::string& texto, int tamanhoFonte);

// The shipping data as they stand (for tests).
struct DadosMensagemExpedicao {
  std::string codigoBarras;
  std::string formatoNumero;
  double pedida = 0, expedida = 0, minima = 0, maxima = 0;
};
const DadosMensagemExpedicao& DadosAtuaisMensagemExpedicao();
