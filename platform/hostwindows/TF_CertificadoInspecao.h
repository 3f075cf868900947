#pragma once
// TF_CertificadoInspecao: the host's certificate window. The printing routines of the library read
// its edits, check boxes and queries, keep their running values in its public working fields and
// place texts on its two print jobs. The host creates, fills and shows it; the library only reads
// and writes the members below.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <string>

#include "db/TQuery.h"
#include "hostwindows/Controls.h"
#include "matrixprint/TRDprint.h"

class TNumEdit;
class QTabWidget;

// The report query of the window's design: every column the certificate and guide layouts read,
// one row per order item of the orders under key 0 of the scratch key list.
extern const char* const kSQLRelatorioFrig;

class TF_CertificadoInspecao : public QWidget {
  Q_OBJECT
 public:
  explicit TF_CertificadoInspecao(QWidget* parent = nullptr);
  ~TF_CertificadoInspecao() override;

  // --- queries (database "Data_Base")
  db::TQuery Q_RelatorioFrig{"Q_RelatorioFrig"};
  db::TQuery Q_Empresa{"Q_Empresa"};
  db::TQuery Q_Pedidos{"Q_Pedidos"};
  db::TQuery Q_Verifica_Imprime_Dados{"Q_Verifica_Imprime_Dados"};
  db::TQuery Q_SIF{"Q_SIF"};

  // --- components
  hw::TDBGridMultiSelect* DBGrid2;
  hw::TRadioGroup*
      VizuviRadioGroup1;  // 0 "Guia de Trânsito", 1 "Certificado Sanitário", 2 "Certificado Adicional"
  QLineEdit* edSerie;
  QLineEdit* edGrau1;
  QLineEdit* edGrau2;
  TNumEdit* edVias;  // no decimals
  QLineEdit* edit_notas;
  QLineEdit* edit_consignatario;
  QLineEdit* edit_destino;
  QLineEdit* edit_remetente;
  QLineEdit* edit_embarcador;
  QLineEdit* EdtSIF;
  QCheckBox* CheckBox1;  // "Imprime Data de Validade"
  QCheckBox* CheckBox2;  // "Com Desdobramento de Transferência"
  QLineEdit* edtPontoEmbarque;
  QLineEdit* edtMarca;
  QLineEdit* edtEstabelecimentoOrigem;
  QLineEdit* edtRemetente;
  QLineEdit* edtEmbarcador;
  hw::TTimeEdit* VizuviDateTimeEdit3;  // "Hora Lacre"
  hw::TDateEdit* edit_data_emissao;
  QLineEdit* edObsGeral;  // upper case
  hw::TMemo* Memo1;       // "Observações Corpo"
  hw::TDBMemo* DBMemo1;   // OBSERVACAO_CERTIFICADO of Q_Pedidos

  mp::TRDprint RDprint1{"RDprint1"};
  mp::TRDprint RDprint2{"RDprint2"};

  // --- working fields (kept between printing calls)
  int NumeroDocumentoEmitido = 0;
  int QuantidadeSelecionados = 0;
  bool ImprimeDiversos = false;
  bool DiversosDefinido = false;
  std::string ConsignatarioAnterior;
  std::string DestinoAnterior;
  std::string ConsignatarioAtual;
  std::string DestinoAtual;
  std::string UltimoConsignatario;
  std::string UltimoDestino;
  double SomaQuantidade = 0;
  double SomaPeso = 0;
  double CopiaSomaQuantidade = 0;
  double CopiaSomaPeso = 0;
  int DeslocamentoColuna = 0;
  int ModeloAlternativo = 0;

  // The database component every query of the window runs on.
  void SetDatabaseName(const std::string& name);

  // The print jobs' settings as the window's form designs them (RDprint1: 44 lines, 136 columns,
  // six lines per inch, 17 cpi; RDprint2: 50 lines, 92 columns, six lines per inch, 10 cpi).
  void RestauraConfiguracaoImpressao();
  // The new-page handler of RDprint1.
  void RDprint1NewPage(mp::TRDprint& sender, int page);

  QTabWidget* Paginas() const { return pages_; }

 private:
  QTabWidget* pages_;
};
