#include "peripherals/U_ImpressaoEtiquetaInternaGRF.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>
#include <set>
#include <thread>

#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "peripherals/U_PortaImpressao.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"

TF_ImpressaoEtiquetaInternaGRF* F_ImpressaoEtiquetaInternaGRF = nullptr;
TF_ImpressaoEtiquetaInternaGRF_Enviar* F_ImpressaoEtiquetaInternaGRF_Enviar = nullptr;

namespace {

dbc::TDBGrid* NovaGrade(QWidget* parent, const char* nome, dbc::TDataSource* fonte) {
  auto* g = new dbc::TDBGrid(parent);
  g->setObjectName(QString::fromUtf8(nome));
  g->SetDataSource(fonte);
  return g;
}

}  // namespace

TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(QWidget* owner) : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
  SetCaption("Selecionar Pacotes GRF");
  resize(520, 420);
  F_ImpressaoEtiquetaInternaGRF = this;
  btnConfirmar = base::AddToolButton(ToolBar1, "btnConfirmar", "&Arquivos", "Envia .GRF para a Impressora");
  btnPorta = base::AddToolButton(ToolBar1, "btnPorta", "&Porta", "Porta Impressora");
  // Left to right: "&Arquivos", "&Porta", then the exit button.
  for (QAction* a : ToolBar1->actions())
    if (ToolBar1->widgetForAction(a) == B_Sair) {
      ToolBar1->removeAction(a);
      ToolBar1->addAction(a);
      break;
    }
  for (db::TQuery* q : {&Q_Grf, &Q_Layout, &Q_ExpGRF, &Q_GrfItem}) q->DatabaseName = "Data_Base";
  Q_Grf.SQL.Assign({"SELECT 0 SELECIONADO, P.* FROM VESKA_PCP.PACOTE_GRF P ORDER BY P.ID_PACOTE_GRF"});
  Q_Grf.SetCachedUpdates(true);
  Q_Layout.SQL.Assign(
      {"SELECT LE.ID_LAYOUT_EXP, LE.DESCRICAO FROM VESKA_VEN.LAYOUT_EXP LE",
       " WHERE LE.ID_LAYOUT_EXP IN (SELECT C.NUMERO FROM VESKA.CLAUSULA_IN C WHERE C.CHAVE = 99)",
       " ORDER BY LE.ID_LAYOUT_EXP"});
  Q_ExpGRF.SQL.Assign(
      {"SELECT EXG.ID_PACOTE_GRF FROM VESKA_VEN.LAYOUT_EXP_GRF EXG",
       " WHERE EXG.ID_LAYOUT_EXP IN (SELECT C.NUMERO FROM VESKA.CLAUSULA_IN C WHERE C.CHAVE = 99)",
       " ORDER BY EXG.ID_PACOTE_GRF"});
  Q_GrfItem.SQL.Assign(
      {"SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status,",
       "       P.DESCRICAO DESCRICAO_PACOTE", "  FROM VESKA_PCP.ARQUIVOS_GRF G, VESKA_PCP.PACOTE_GRF P",
       " WHERE G.ID_PACOTE_GRF = P.ID_PACOTE_GRF",
       "   AND P.ID_PACOTE_GRF IN (SELECT C.NUMERO FROM VESKA.CLAUSULA_IN C WHERE C.CHAVE = 1)",
       " ORDER BY P.ID_PACOTE_GRF, G.ID_ARQUIVOS_GRF"});
  Q_GrfItem.SetCachedUpdates(true);
  DS_Grf = new dbc::TDataSource(this, "DS_Grf");
  DS_Grf->SetDataSet(&Q_Grf);
  DS_Layout = new dbc::TDataSource(this, "DS_Layout");
  DS_Layout->SetDataSet(&Q_Layout);
  DS_GrfItem = new dbc::TDataSource(this, "DS_GrfItem");
  DS_GrfItem->SetDataSet(&Q_GrfItem);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto* pacotes = new QWidget(PageControl1);
  auto* lp = new QVBoxLayout(pacotes);
  grdPacotes = NovaGrade(pacotes, "grdPacotes", DS_Grf);
  auto& sel = grdPacotes->AddColumn("SELECIONADO", "", 30);
  sel.CheckBox = true;
  grdPacotes->AddColumn("ID_PACOTE_GRF", "Código Pacote", 90).ReadOnly = true;
  grdPacotes->AddColumn("DESCRICAO", "Descrição Pacote", 300).ReadOnly = true;
  grdPacotes->ColumnsChanged();
  lp->addWidget(grdPacotes, 1);
  auto* botoes = new QHBoxLayout;
  auto botao = [&](const char* nome, const char* dica) {
    auto* b = new QPushButton(pacotes);
    b->setObjectName(QString::fromUtf8(nome));
    b->setToolTip(QString::fromUtf8(dica));
    b->setText(QString::fromUtf8(dica));
    botoes->addWidget(b);
    return b;
  };
  btnInverter = botao("btnInverter", "Inverter Seleção");
  btnDesmarcar = botao("btnDesmarcar", "Desmarcar Todos");
  btnSelecionar = botao("btnSelecionar", "Selecionar Todos");
  botoes->addStretch(1);
  lp->addLayout(botoes);
  PageControl1->addTab(pacotes, QStringLiteral("Pacotes"));
  auto* layouts = new QWidget(PageControl1);
  auto* ll = new QVBoxLayout(layouts);
  grdLayouts = NovaGrade(layouts, "grdLayouts", DS_Layout);
  grdLayouts->ReadOnly = true;
  grdLayouts->AddColumn("ID_LAYOUT_EXP", "Código", 80);
  grdLayouts->AddColumn("DESCRICAO", "Descrição", 320);
  grdLayouts->ColumnsChanged();
  ll->addWidget(grdLayouts);
  PageControl1->addTab(layouts, QStringLiteral("Layouts Utilizados"));
  ClientLayout->addWidget(PageControl1, 1);

  forms::Connect(btnConfirmar, &QToolButton::clicked, this, [this] { btnConfirmarClick(); });
  forms::Connect(btnPorta, &QToolButton::clicked, this, [this] { btnPortaClick(); });
  forms::Connect(btnSelecionar, &QPushButton::clicked, this, [this] { MarcarPacotes(Selecao::Todos); });
  forms::Connect(btnDesmarcar, &QPushButton::clicked, this, [this] { MarcarPacotes(Selecao::Nenhum); });
  forms::Connect(btnInverter, &QPushButton::clicked, this, [this] { MarcarPacotes(Selecao::Inverter); });
  // The exit clears the layouts of key 99.
  QObject::disconnect(B_Sair, &QToolButton::clicked, nullptr, nullptr);
  QObject::disconnect(Sair1, &QAction::triggered, nullptr, nullptr);
  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  forms::Connect(Sair1, &QAction::triggered, this, [this] { B_SairClick(); });
  OnShow = [this] {
    TF_Single_Form5::FormShow();
    FormShow();
  };
  FormCreate();
}

TF_ImpressaoEtiquetaInternaGRF::~TF_ImpressaoEtiquetaInternaGRF() {
  for (dbc::TDataSource* d : {DS_Grf, DS_Layout, DS_GrfItem}) d->SetDataSet(nullptr);
  if (F_ImpressaoEtiquetaInternaGRF == this) F_ImpressaoEtiquetaInternaGRF = nullptr;
}

void TF_ImpressaoEtiquetaInternaGRF::FormShow() {
  Q_Grf.Close();
  Q_Grf.Open();
  Q_Layout.Close();
  Q_Layout.Open();
  btnConfirmar->setEnabled(!Q_Grf.IsEmpty());
  // Every package a chosen layout needs starts ticked (a package needed by two layouts too).
  Q_ExpGRF.Close();
  Q_ExpGRF.Open();
  std::set<int64_t> necessarios;
  for (Q_ExpGRF.First(); !Q_ExpGRF.Eof(); Q_ExpGRF.Next()) necessarios.insert(Q_ExpGRF.Fields(0).AsInteger());
  Q_Grf.DisableControls();
  for (Q_Grf.First(); !Q_Grf.Eof(); Q_Grf.Next())
    if (necessarios.count(Q_Grf.FieldByName("ID_PACOTE_GRF").AsInteger())) {
      Q_Grf.Edit();
      Q_Grf.FieldByName("SELECIONADO").SetValue(db::Variant(int64_t{1}));
      Q_Grf.Post();
    }
  Q_Grf.First();
  Q_Grf.EnableControls();
  PageControl1->setCurrentIndex(0);
}

void TF_ImpressaoEtiquetaInternaGRF::MarcarPacotes(Selecao selecao) {
  if (!Q_Grf.Active()) return;
  Q_Grf.DisableControls();
  for (Q_Grf.First(); !Q_Grf.Eof(); Q_Grf.Next()) {
    const bool marcado = Q_Grf.FieldByName("SELECIONADO").AsInteger() != 0;
    const bool novo = selecao == Selecao::Todos ? true : selecao == Selecao::Nenhum ? false : !marcado;
    Q_Grf.Edit();
    Q_Grf.FieldByName("SELECIONADO").SetValue(db::Variant(int64_t{novo ? 1 : 0}));
    Q_Grf.Post();
  }
  Q_Grf.First();
  Q_Grf.EnableControls();
}

void TF_ImpressaoEtiquetaInternaGRF::btnPortaClick() {
  auto janela = std::make_unique<TF_PortaImpressao>(this);
  janela->ShowModal();
}

void TF_ImpressaoEtiquetaInternaGRF::B_SairClick() {
  LimpaClausulaIn(99);
  Close();
}

void TF_ImpressaoEtiquetaInternaGRF::btnConfirmarClick() {
  LimpaClausulaIn(1);
  const auto porta = LePortaImpressao();
  if (!porta) {
    forms::MessageDlg("A porta de impressão não foi selecionada!", forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  for (Q_Grf.First(); !Q_Grf.Eof(); Q_Grf.Next())
    if (Q_Grf.FieldByName("SELECIONADO").AsInteger() == 1)
      GravaClausulaIn(1, db::Variant(Q_Grf.FieldByName("ID_PACOTE_GRF").AsFloat()));
  Q_Grf.First();
  Q_GrfItem.Close();
  Q_GrfItem.Open();
  if (Q_GrfItem.IsEmpty()) {
    forms::MessageDlg("É Necessário selecionar ao menos um pacote com arquivo!", forms::mtWarning,
                      {forms::mbOK});
    forms::Abort();
  }
  auto janela = std::make_unique<TF_ImpressaoEtiquetaInternaGRF_Enviar>(this);
  janela->sPorta = *porta;
  janela->ShowModal();
}

// ---------------------------------------------------------------------------------------------

TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(
    TF_ImpressaoEtiquetaInternaGRF* owner)
    : TF_Single_Form5(owner), pacotes_(owner) {
  setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF_Enviar"));
  SetCaption("Selecionar Arquivos");
  resize(620, 420);
  F_ImpressaoEtiquetaInternaGRF_Enviar = this;
  btnConfirmar = base::AddToolButton(ToolBar1, "btnConfirmar", "&Enviar", "Envia .GRF para a Impressora");
  grdArquivos = NovaGrade(this, "grdArquivos", owner->DS_GrfItem);
  grdArquivos->AddColumn("SELECIONADO", "", 30).CheckBox = true;
  grdArquivos->AddColumn("NOME_ARQUIVO", "Arquivo GRF", 160).ReadOnly = true;
  grdArquivos->AddColumn("ID_ARQUIVOS_GRF", "ID", 60).ReadOnly = true;
  grdArquivos->AddColumn("DESCRICAO_PACOTE", "Pacote", 140).ReadOnly = true;
  grdArquivos->AddColumn("STATUS", "Status", 160).ReadOnly = true;
  grdArquivos->ColumnsChanged();
  ClientLayout->addWidget(grdArquivos, 1);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setMaximumHeight(110);
  ClientLayout->addWidget(Memo1);
  Q_ArqGRF.DatabaseName = "Data_Base";
  Q_ArqGRF.SQL.Assign(
      {"SELECT ARQUIVO FROM VESKA_PCP.ARQUIVOS_GRF WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF"});
  forms::Connect(btnConfirmar, &QToolButton::clicked, this, [this] { btnConfirmarClick(); });
  OnCloseQuery = [this](bool& podeFechar) { podeFechar = !enviando_; };
  FormCreate();
}

TF_ImpressaoEtiquetaInternaGRF_Enviar::~TF_ImpressaoEtiquetaInternaGRF_Enviar() {
  if (F_ImpressaoEtiquetaInternaGRF_Enviar == this) F_ImpressaoEtiquetaInternaGRF_Enviar = nullptr;
}

namespace {

struct EnvioGrf {
  bool aberto = false;
  bool enviado = false;
  int codigo = 0;
};

// Sends one file's bytes to the printer on a thread of its own while the window keeps processing
// events (the write may wait for the printer up to the write time-out), with the wait cursor on.
EnvioGrf EnviaAguardando(const std::string& destino, const std::string& bytes) {
  forms::HourglassCursor ampulheta;
  QEventLoop espera;
  EnvioGrf envio;
  std::thread envia([&] {
    printers::RawPrinter impressora;
    envio.aberto = !destino.empty() && impressora.Open(destino);
    if (envio.aberto) {
      envio.enviado = impressora.StartDocument("Spooler Document Name", "RAW") && impressora.StartPage() &&
                      impressora.Write(bytes) && impressora.EndPage() && impressora.EndDocument();
      envio.codigo = impressora.ErrorCode();
      impressora.Close();
    }
    QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
  });
  espera.exec();
  envia.join();
  return envio;
}

}  // namespace

void TF_ImpressaoEtiquetaInternaGRF_Enviar::btnConfirmarClick() {
  db::TQuery& itens = pacotes_->Q_GrfItem;
  Memo1->clear();
  bool algum = false;
  for (itens.First(); !itens.Eof(); itens.Next())
    algum = algum || itens.FieldByName("SELECIONADO").AsInteger() == 1;
  if (!algum) {
    forms::MessageDlg("É Necessário selecionar ao menos um arquivo!", forms::mtWarning, {forms::mbOK});
    forms::Abort();
  }
  // While waiting for the label lock and for the printer the window keeps processing events: no
  // second send starts, and the window does not close under the send.
  btnConfirmar->setEnabled(false);
  B_Sair->setEnabled(false);
  grdArquivos->setEnabled(false);
  enviando_ = true;
  struct Reabilitar {
    TF_ImpressaoEtiquetaInternaGRF_Enviar* janela;
    ~Reabilitar() {
      janela->enviando_ = false;
      janela->btnConfirmar->setEnabled(true);
      janela->B_Sair->setEnabled(true);
      janela->grdArquivos->setEnabled(true);
    }
  } reabilitar{this};
  const std::string estacao = NomeTerminal();
  int falhas = 0;
  auto registra = [&](const std::string& linha, const char* status, bool enviado) {
    Memo1->appendPlainText(QString::fromStdString(linha));
    itens.Edit();
    itens.FieldByName("STATUS").SetValue(db::Variant(std::string(status)));
    if (enviado) itens.FieldByName("SELECIONADO").SetValue(db::Variant(int64_t{0}));
    itens.Post();
    if (!enviado) ++falhas;
  };
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (itens.FieldByName("SELECIONADO").AsInteger() != 1) continue;
    const std::string nome = itens.FieldByName("NOME_ARQUIVO").AsString();
    try {
      if (forms::UpperCase(sPorta) == "GENERIC") {
        forms::MessageDlg("Porta inválida! (" + sPorta + ")", forms::mtError, {forms::mbOK});
        forms::Abort();
      }
      const std::string destino =
          (sPorta == "TSPRN" || sPorta == "PRN") ? printers::CurrentPrinter() : sPorta;
      Q_ArqGRF.Close();
      Q_ArqGRF.ParamByName("ID_ARQUIVOS_GRF").SetAsFloat(itens.FieldByName("ID_ARQUIVOS_GRF").AsFloat());
      Q_ArqGRF.Open();
      const db::TField& arquivo = Q_ArqGRF.FieldByName("ARQUIVO");
      const std::string bytes = arquivo.IsBlob() ? arquivo.Value().AsString() : arquivo.AsString();
      Q_ArqGRF.Close();
      // The file's bytes go out as stored, one file at a time under the label lock, so that no
      // label batch writes to the printer in between; the window keeps answering meanwhile.
      SecaoCriticaEtiqueta.Acquire();
      struct Liberar {
        ~Liberar() { SecaoCriticaEtiqueta.Release(); }
      } liberar;
      itens.Edit();
      itens.FieldByName("STATUS").SetValue(db::Variant(std::string("Enviando...")));
      itens.Post();
      const EnvioGrf envio = EnviaAguardando(destino, bytes);
      if (!envio.aberto) {
        registra("FALHA: Acesso Negado. Arquivo " + nome, "Falhou", false);
        continue;
      }
      if (!envio.enviado) {
        // The log line puts its own full stop after the reason.
        std::string motivo = TextoFalhaImpressora(sPorta, envio.codigo);
        if (!motivo.empty() && motivo.back() == '.') motivo.pop_back();
        throw forms::Exception(motivo);
      }
      registra("SUCESSO: Arquivo " + nome + " OK!", "Enviado com sucesso!", true);
      // The send log joins the session's open unit of work when there is one (it is that unit's
      // to commit); otherwise it is committed at once.
      db::TQuery log;
      log.DatabaseName = "Data_Base";
      log.SQL.Assign(
          {"begin",
           "  insert into veska_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao, id_arquivos_grf,",
           "         descricao_pacote, nome_arquivo, data_impressao, usuario_impressao, estacao_trabalho,",
           "         porta_impressao)",
           "  values (veska_pcp.sq_arquivos_grf_impressao.nextval, :id_arquivos_grf, :descricao_pacote,",
           "         :nome_arquivo, sysdate, trim(user), :estacao_trabalho, :porta_impressao);", "end;"});
      log.ParamByName("id_arquivos_grf").SetAsFloat(itens.FieldByName("ID_ARQUIVOS_GRF").AsFloat());
      log.ParamByName("descricao_pacote").SetAsString(itens.FieldByName("DESCRICAO_PACOTE").AsString());
      log.ParamByName("nome_arquivo").SetAsString(nome);
      log.ParamByName("estacao_trabalho").SetAsString(estacao);
      log.ParamByName("porta_impressao").SetAsString(sPorta);
      log.ExecSQL();
    } catch (const std::exception& e) {
      Q_ArqGRF.Close();
      registra(std::string("FALHA: ") + e.what() + ". Arquivo " + nome, "Falhou", false);
    }
  }
  itens.First();
  if (falhas > 0)
    forms::MessageDlg("Procedimento de Envio concluído com falhas, verifique e tente novamente!",
                      forms::mtWarning, {forms::mbOK});
  else
    forms::MessageDlg("Procedimento de Envio concluído!", forms::mtInformation, {forms::mbOK});
}
