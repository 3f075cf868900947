#include "peripherals/U_EnderecamentoPallet.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "base/C_PesquisaGlobal5.h"
#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/StrUtils.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_ConsultaPallet.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"

namespace {

const char* const kBase = "Data_Base";

const char* const kCamaraNaoEncontrada =
    "Atenção! Câmara não encontrada ou não pertence a Empresa conectada. Por favor, verifique!";

// A free address of E: single without pallet and not allocated, free, or collective with a
// position left.
const char* const kEnderecoLivre =
    "   AND (E.TIPO_ENDERECO = 'L'"
    "        OR (E.TIPO_ENDERECO = 'U' AND NVL(E.ALOCADO, 0) = 0 AND NOT EXISTS"
    "              (SELECT 1 FROM VESKA_PCP.PALLET X WHERE X.ID_ENDERECO_ALMOXARIFADO = "
    "E.ID_ENDERECO_ALMOXARIFADO))"
    "        OR (E.TIPO_ENDERECO = 'C' AND (SELECT COUNT(*) FROM VESKA_PCP.PALLET X"
    "              WHERE X.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) < NVL(E.NUMERO_POSICOES, "
    "0)))";

std::string Aspas(const std::string& t) {
  return "\"" + t + "\"";
}

// The first character of a UTF-8 text.
std::string PrimeiroCaractere(const std::string& t) {
  if (t.empty()) return "";
  size_t n = 1;
  while (n < t.size() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) ++n;
  return t.substr(0, n);
}

// A rule of the window refused the pallet: the confirm undoes what it did and stops.
struct RecusaRegra {};

db::TDatabase& Base() {
  db::TDatabase* d = db::TDatabase::Find(kBase);
  if (!d) throw forms::Exception("Data_Base");
  return *d;
}

}  // namespace

TF_EnderecamentoPallet::TF_EnderecamentoPallet(QWidget* owner)
    : TF_Single_Form5(owner),
      DS_EnderecamentoPallet(this, "DS_EnderecamentoPallet"),
      ComPort3("ComPort3", this),
      ComDataPacketLeitor("ComDataPacketLeitor", this) {
  setObjectName(QStringLiteral("F_EnderecamentoPallet"));
  SetCaption("Endereçamento Pallets");
  resize(760, 520);
  B_Sair->setText(QStringLiteral("<F1> &Sair"));
  b_consulta = base::AddToolButton(ToolBar1, "b_consulta", "<F2> &Consulta");
  base::HideToolButton(ToolBar1, b_consulta);
  SpeedButton3 = base::AddToolButton(ToolBar1, "SpeedButton3", "<F8> Configurar");
  B_CodBarManual = base::AddToolButton(ToolBar1, "B_CodBarManual", "CodBar &Manual");

  pnlCodBar = new QFrame(this);
  pnlCodBar->setObjectName(QStringLiteral("pnlCodBar"));
  auto* linhaCod = new QHBoxLayout(pnlCodBar);
  linhaCod->addWidget(new QLabel(QStringLiteral("Código de Barras"), pnlCodBar));
  EdtCodBar = new QLineEdit(pnlCodBar);
  EdtCodBar->setObjectName(QStringLiteral("EdtCodBar"));
  linhaCod->addWidget(EdtCodBar, 1);
  ClientLayout->addWidget(pnlCodBar);

  rgOperacaoBox = new QGroupBox(QStringLiteral("Operação - F7"), this);
  rgOperacaoBox->setObjectName(QStringLiteral("rgOperacao"));
  auto* linhaOp = new QHBoxLayout(rgOperacaoBox);
  rbEntrada = new QRadioButton(QStringLiteral("Entrada"), rgOperacaoBox);
  rbSaida = new QRadioButton(QStringLiteral("Saída"), rgOperacaoBox);
  grupoOperacao_ = new QButtonGroup(this);
  grupoOperacao_->addButton(rbEntrada, 0);
  grupoOperacao_->addButton(rbSaida, 1);
  linhaOp->addWidget(rbEntrada);
  linhaOp->addWidget(rbSaida);
  ClientLayout->addWidget(rgOperacaoBox);

  auto painelCampo = [this](const char* nome, const char* rotulo, const char* tecla, TNumEdit*& edit,
                            QToolButton*& botao, QLabel*& label, const char* nomeEdit, const char* nomeBotao,
                            const char* nomeLabel) {
    auto* pnl = new QFrame(this);
    pnl->setObjectName(QString::fromUtf8(nome));
    auto* l = new QHBoxLayout(pnl);
    l->addWidget(new QLabel(QString::fromUtf8(rotulo), pnl));
    edit = new TNumEdit(pnl, QString::fromUtf8(nomeEdit));
    edit->SetDecimals(0);
    l->addWidget(edit);
    botao = new QToolButton(pnl);
    botao->setObjectName(QString::fromUtf8(nomeBotao));
    botao->setText(QStringLiteral("..."));
    botao->setToolTip(QString::fromUtf8(tecla));
    l->addWidget(botao);
    label = new QLabel(pnl);
    label->setObjectName(QString::fromUtf8(nomeLabel));
    l->addWidget(label, 1);
    ClientLayout->addWidget(pnl);
    return pnl;
  };
  pnlCamara = painelCampo("pnlCamara", "Câmara", "F4", nEdtCamara, b_Camara, lblCamara, "nEdtCamara",
                          "b_Camara", "lblCamara");
  pnlEndereco = painelCampo("pnlEndereco", "Endereço", "F6", nEdtEndereco, b_endereco, lblEndereco,
                            "nEdtEndereco", "b_endereco", "lblEndereco");

  grdEndPallet = new dbc::TDBGrid(this);
  grdEndPallet->setObjectName(QStringLiteral("grdEndPallet"));
  grdEndPallet->SetDataSource(&DS_EnderecamentoPallet);
  grdEndPallet->ReadOnly = true;
  grdEndPallet->AddColumn("ID_PALLET", "Pallet", 60);
  grdEndPallet->AddColumn("TIPO_DESCRICAO", "Tipo", 60);
  grdEndPallet->AddColumn("PRODUTO", "Produto", 200);
  grdEndPallet->AddColumn("CLIENTE", "Cliente", 150);
  grdEndPallet->AddColumn("CONTRATO", "Contrato", 100);
  grdEndPallet->AddColumn("ENDERECO", "Endereço Almoxarifado", 150);
  grdEndPallet->AddColumn("CAMARA", "Câmara", 120);
  grdEndPallet->AddColumn("QUANTIDADE_CAIXA", "Qtde Etiquetas", 80);
  grdEndPallet->AddColumn("SITUACAO_DESCRICAO", "Situação", 90);
  grdEndPallet->AddColumn("ORIGEM", "Origem", 80);
  ClientLayout->addWidget(grdEndPallet, 1);

  MontaConsultas();

  ConectaEventos();

  // Create.
  if (!F_ImpressaoEtiquetasMensagem) {
    F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(nullptr);
    criouMensagem_ = true;
  }
  montando_pallet = false;
  rbEntrada->setChecked(true);
  ReiniciaListaPallets();
  FormCreate();
}

// The window's queries: the pallets listed, the production parameters, one pallet and the
// chamber's free addresses.
void TF_EnderecamentoPallet::MontaConsultas() {
  for (db::TQuery* q : {&Q_EnderecamentoPallet, &Q_Parametros, &Q_BuscaPallet, &Q_Endereco})
    q->DatabaseName = kBase;
  Q_EnderecamentoPallet.SQL.Assign({
      "SELECT /*PRG# 6304*/ *",
      "  FROM (SELECT PA.ID_PALLET, PA.TIPO, DECODE(PA.TIPO, 'M', 'MISTO', 'N', 'NORMAL') TIPO_DESCRICAO,",
      "               PA.ID_CAMARA, PA.ID_CONTRATO, PA.SITUACAO,",
      "               DECODE(PA.SITUACAO, 'C', 'COMPLETO', 'I', 'INCOMPLETO', 'A', 'ABERTO') "
      "SITUACAO_DESCRICAO,",
      "               DECODE(PA.SEQUENCIAL_PRODUTO, NULL, 'MISTO',",
      "                      SUBSTR(LPAD(P.CODIGO_PRODUTO, 8, '0') || ' - ' || P.DESCRICAO, 1, 100)) "
      "PRODUTO,",
      "               SUBSTR(CL.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL, 1, 100) CLIENTE,",
      "               (SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA LE WHERE LE.ID_PALLET = PA.ID_PALLET) "
      "QUANTIDADE_CAIXA,",
      "               PA.ID_ENDERECO_ALMOXARIFADO, E.BUSCA || ' - ' || E.DESCRICAO ENDERECO, "
      "C.CODIGO_CAMARA,",
      "               C.CODIGO_CAMARA || ' - ' || C.DESCRICAO CAMARA, CT.ID_CONTRATO || ' - ' || "
      "CT.DESCRICAO CONTRATO,",
      "               COUNT(*) OVER () QTDE_PALLET, PA.ID_DESTINO_ABATE,",
      "               DECODE(PA.ORIGEM, 'E', 'Estocagem', 'R', 'Recepção', 'P', 'Producao') ORIGEM",
      "          FROM VESKA_PCP.PALLET PA, VESKA_VEN.PRODUTO P, VESKA_FIN.CLIENTE CL,",
      "               VESKA_MAT.ENDERECO_ALMOXARIFADO E, VESKA_MAT.CAMARA C, VESKA_PCP.CONTRATO CT",
      "         WHERE P.SEQUENCIAL_PRODUTO(+) = PA.SEQUENCIAL_PRODUTO",
      "           AND CL.CODIGO_CLIENTE(+) = PA.CODIGO_CLIENTE",
      "           AND E.ID_ENDERECO_ALMOXARIFADO(+) = PA.ID_ENDERECO_ALMOXARIFADO",
      "           AND C.ID_CAMARA(+) = PA.ID_CAMARA",
      "           AND CT.ID_CONTRATO(+) = PA.ID_CONTRATO",
      "           /*CLAUSULA IN*/",
      "       )",
  });
  Q_Parametros.SQL.Assign({"SELECT /*PRG# 6312*/ mensagem_automatica, imp_etiqueta_montagem_pallet,",
                           "       informa_camara_enderecamento",
                           "  FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa"});
  Q_BuscaPallet.SQL.Assign(
      {"SELECT /*PRG# 6304*/ p.*,",
       "       DECODE(p.situacao, 'C', 'COMPLETO', 'I', 'INCOMPLETO', 'A', 'ABERTO', 'E', 'ENCERRADO')",
       "         situacao_descricao", "  FROM veska_pcp.pallet p WHERE p.id_pallet = :id_pallet"});
  // The chamber's free addresses of the company.
  Q_Endereco.SQL.Assign({
      "SELECT E.ID_ENDERECO_ALMOXARIFADO, E.BUSCA, E.DESCRICAO",
      "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E, VESKA_MAT.V_ALMOXARIFADO A",
      " WHERE A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO",
      "   AND A.CODIGO_EMPRESA = :codigo_empresa",
      "   AND E.ID_CAMARA = :id_camara",
      "   AND E.ATIVO = 1",
      kEnderecoLivre,
      " ORDER BY E.DESCRICAO",
  });
  sqlEnderecamentoPallet = Q_EnderecamentoPallet.SQL.Text();
  DS_EnderecamentoPallet.SetDataSet(&Q_EnderecamentoPallet);
}

// The buttons, edits, reader and window events.
void TF_EnderecamentoPallet::ConectaEventos() {
  forms::Connect(b_consulta, &QToolButton::clicked, this, [this] { b_consultaClick(); });
  forms::Connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  forms::Connect(B_CodBarManual, &QToolButton::clicked, this, [this] { B_CodBarManualClick(); });
  forms::Connect(b_Camara, &QToolButton::clicked, this, [this] { b_CamaraClick(); });
  forms::Connect(b_endereco, &QToolButton::clicked, this, [this] { b_enderecoClick(); });
  forms::Connect(grupoOperacao_, &QButtonGroup::idClicked, this, [this](int) { rgOperacaoClick(); });
  forms::Events(nEdtCamara).OnEnter = [this] { nEdtCamaraEnter(); };
  // In exit mode the chamber and address panels are hidden: leaving them checks nothing.
  forms::Events(nEdtCamara).OnExit = [this] {
    if (!saidaExecutada_ && Operacao() == "E") nEdtCamaraExit();
  };
  forms::Events(nEdtEndereco).OnEnter = [this] { nEdtEnderecoEnter(); };
  forms::Events(nEdtEndereco).OnExit = [this] {
    if (!saidaExecutada_ && Operacao() == "E") nEdtEnderecoExit();
  };
  forms::Events(EdtCodBar).OnExit = [this] { EdtCodBarExit(); };
  forms::Events(nEdtCamara).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3 && b_Camara->isEnabled() && pnlEndereco->isVisible()) {
      key = 0;
      b_Camara->click();
    }
  };
  forms::Events(nEdtEndereco).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F3 && b_endereco->isEnabled() && pnlEndereco->isVisible()) {
      key = 0;
      b_endereco->click();
    }
  };
  connect(EdtCodBar, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t != t.toUpper()) EdtCodBar->setText(t.toUpper());
  });
  ComPort3.SetPort("COM1");
  ComPort3.BaudRate = 9600;
  ComDataPacketLeitor.SetComPort(&ComPort3);
  ComDataPacketLeitor.OnPacket = [this](const std::string& pacote) {
    devices::RunHandler([this, pacote] { ProcessaCodigo(pacote); });
  };
  KeyPreview = true;
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction&) { FormClose(); };
}

TF_EnderecamentoPallet::~TF_EnderecamentoPallet() {
  ComDataPacketLeitor.OnPacket = nullptr;
  if (ComPort3.Connected()) ComPort3.Close();
  // Whatever this window left open in the session is its own to undo.
  if (transacaoPropria_) EncerraTransacao(false);
  DS_EnderecamentoPallet.SetDataSet(nullptr);
  FormDestroy();
  if (criouMensagem_ && F_ImpressaoEtiquetasMensagem) {
    delete F_ImpressaoEtiquetasMensagem;
    F_ImpressaoEtiquetasMensagem = nullptr;
  }
}

int TF_EnderecamentoPallet::ItemIndexOperacao() const {
  return rbSaida->isChecked() ? 1 : 0;
}

void TF_EnderecamentoPallet::SetItemIndexOperacao(int index) {
  (index == 1 ? rbSaida : rbEntrada)->setChecked(true);
  rgOperacaoClick();
}

std::string TF_EnderecamentoPallet::Operacao() const {
  return ItemIndexOperacao() == 1 ? "S" : "E";
}

double TF_EnderecamentoPallet::IdEndereco() const {
  return V_ID_ENDERECO.IsNull() ? 0 : V_ID_ENDERECO.AsFloat();
}
double TF_EnderecamentoPallet::IdCamara() const {
  return V_ID_CAMARA.IsNull() ? 0 : V_ID_CAMARA.AsFloat();
}

int TF_EnderecamentoPallet::InformaCamara() const {
  if (!Q_Parametros.Active() || Q_Parametros.IsEmpty()) return 0;
  return static_cast<int>(Q_Parametros.FieldByName("INFORMA_CAMARA_ENDERECAMENTO").AsInteger());
}

void TF_EnderecamentoPallet::Mensagem(const std::string& texto, bool noPainel) {
  if (!F_ImpressaoEtiquetasMensagem) {
    F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(nullptr);
    criouMensagem_ = true;
  }
  auto* m = F_ImpressaoEtiquetasMensagem;
  m->SpeedButton2->setVisible(false);
  m->SpeedButton3->setVisible(false);
  m->SpeedButton1->setVisible(true);
  if (noPainel) {
    m->Label1->clear();
    m->SetPanelCaption(texto);
  } else {
    m->SetPanelCaption("");
    m->Label1->setText(QString::fromStdString(texto));
  }
  m->ShowModal();
}

// ---- the list of pallets and the units of work of this window

void TF_EnderecamentoPallet::IniciaTransacao() {
  db::TDatabase& d = Base();
  if (!d.InTransaction()) {
    d.StartTransaction();
    transacaoPropria_ = true;
  }
}

void TF_EnderecamentoPallet::EncerraTransacao(bool confirma) {
  if (!transacaoPropria_) return;
  transacaoPropria_ = false;
  db::TDatabase* d = db::TDatabase::Find(kBase);
  if (!d || !d->InTransaction()) return;
  if (confirma)
    d->Commit();
  else
    d->Rollback();
}

void TF_EnderecamentoPallet::ReiniciaListaPallets() {
  clausula_in.clear();
  // Only what this window started is undone; the host's pending work stays.
  if (Q_EnderecamentoPallet.Active()) EncerraTransacao(false);
  AtualizaListaPallets();
}

std::string FiltroListaPallets(const std::string& coluna, const std::string& lista) {
  constexpr int kPorGrupo = 1000;
  std::vector<std::string> grupos(1);
  int valores = 0;
  for (size_t inicio = 0; inicio < lista.size();) {
    size_t fim = lista.find(',', inicio);
    if (fim == std::string::npos) fim = lista.size();
    if (valores == kPorGrupo) {
      grupos.emplace_back();
      valores = 0;
    }
    std::string& grupo = grupos.back();
    grupo += (grupo.empty() ? "" : ",") + lista.substr(inicio, fim - inicio);
    ++valores;
    inicio = fim + 1;
  }
  if (grupos.size() == 1) return coluna + " IN (" + lista + ")";
  std::string filtro;
  for (const std::string& g : grupos) {
    const size_t primeiro = g.find_first_not_of(' ');
    filtro += (filtro.empty() ? "(" : " OR ") + coluna + " IN (" + g.substr(primeiro) + ")";
  }
  return filtro + ")";
}

void TF_EnderecamentoPallet::AtualizaListaPallets() {
  Q_EnderecamentoPallet.Close();
  Q_EnderecamentoPallet.SQL.SetText(sqlEnderecamentoPallet);
  std::string lista = clausula_in;
  const size_t primeiro = lista.find_first_of("0123456789");
  lista = primeiro == std::string::npos ? "" : lista.substr(primeiro);
  SubstituiTextoSQL(
      Q_EnderecamentoPallet, "/*CLAUSULA IN*/",
      lista.empty() ? " AND PA.ID_PALLET IN (0)" : " AND " + FiltroListaPallets("PA.ID_PALLET", lista));
  if (db::TDatabase::Find(kBase) && db::TDatabase::Find(kBase)->Connected()) Q_EnderecamentoPallet.Open();
}

void TF_EnderecamentoPallet::PausaLeitor() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  try {
    ComPort3.DiscardNull = true;
  } catch (...) {
  }
}

void TF_EnderecamentoPallet::RetomaLeitor() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  try {
    if (ComPort3.Connected()) ComPort3.ClearBuffer(true, true);
    ComDataPacketLeitor.ResetBuffer();
    ComPort3.DiscardNull = false;
  } catch (...) {
  }
}

// ---- show, keys, operation

void TF_EnderecamentoPallet::FormShow() {
  TF_Single_Form5::FormShow();
  LeParametrizacaoPeriferico(EmpresaAtual(), NomeTerminal(), parametroPeriferico);
  Q_Parametros.Close();
  Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
  Q_Parametros.Open();
  if (parametroPeriferico.TipoLeitor != "S") {
    if (parametroPeriferico.TipoLeitor.empty())
      Mensagem(
          "Atenção!\rEstação de trabalho " + NomeTerminal() + " não configurada nos Parâmetros de Produção!",
          false);
    pnlCodBar->setEnabled(true);
    B_CodBarManual->setVisible(false);
    SpeedButton3->setVisible(false);
    EdtCodBar->clear();
    EdtCodBar->setFocus();
  } else {
    if (ComPort3.Connected()) ComPort3.Close();
    // The reader's lines end in CR LF whatever the settings say.
    TParametrizacaoPeriferico p = parametroPeriferico;
    p.StringFimLeitor = "\r\n";
    const bool aberto = ConfiguraPortaLeitor(&ComPort3, &ComDataPacketLeitor, p);
    ComDataPacketLeitor.StopString = "\r\n";
    pnlCodBar->setEnabled(false);
    B_CodBarManual->setVisible(true);
    SpeedButton3->setVisible(true);
    if (!aberto)
      Mensagem("Não foi possível iniciar o leitor na porta: " +
                   (p.PortaComunicacaoLeitor.empty() ? ComPort3.Port() : p.PortaComunicacaoLeitor),
               true);
  }
  DadosEntrada.clear();
  if (InformaCamara() != 0) {
    pnlCamara->setVisible(true);
  } else {
    pnlCamara->setVisible(false);
  }
  if (pnlCodBar->isEnabled())
    EdtCodBar->setFocus();
  else if (InformaCamara() != 0)
    nEdtCamara->setFocus();
  else
    nEdtEndereco->setFocus();
  SetItemIndexOperacao(0);
}

void TF_EnderecamentoPallet::FormClose() {
  if (ComPort3.Connected()) ComPort3.Close();
  GravaConfiguracaoPorta(&ComPort3, PastaTemporaria(), "PORT.INI");
}

void TF_EnderecamentoPallet::rgOperacaoClick() {
  if (ItemIndexOperacao() == 1) {
    pnlEndereco->setVisible(false);
    pnlCamara->setVisible(false);
    if (pnlCodBar->isEnabled()) EdtCodBar->setFocus();
  } else {
    pnlEndereco->setVisible(true);
    pnlCamara->setVisible(InformaCamara() != 0);
    if (pnlCamara->isVisible())
      nEdtCamara->setFocus();
    else
      nEdtEndereco->setFocus();
  }
  ReiniciaListaPallets();
}

void TF_EnderecamentoPallet::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  switch (key) {
    case Qt::Key_F1:
      key = 0;
      B_Sair->click();
      return;
    case Qt::Key_F2:
      // The query button is hidden; its handler runs all the same.
      key = 0;
      b_consultaClick();
      return;
    case Qt::Key_F7:
      key = 0;
      SetItemIndexOperacao(ItemIndexOperacao() == 0 ? 1 : 0);
      return;
    case Qt::Key_F4:
      if (pnlCamara->isVisible() && nEdtCamara->isVisible() && nEdtCamara->isEnabled()) {
        key = 0;
        nEdtCamara->setFocus();
      }
      return;
    case Qt::Key_F6:
      if (nEdtEndereco->isVisible() && nEdtEndereco->isEnabled()) {
        key = 0;
        nEdtEndereco->setFocus();
      }
      return;
    case Qt::Key_F8:
      key = 0;
      SpeedButton3->click();
      return;
    default:
      break;
  }
  if (key == Qt::Key_E && (shift & Qt::ControlModifier) && (shift & Qt::ShiftModifier)) {
    key = 0;
    const std::string codigo = forms::InputBox("CodBar Manual - Código de Barras", "Código de Barras:", "");
    if (!forms::Trim(codigo).empty()) ProcessaCodigo(codigo);
  }
}

// ---- codes

void TF_EnderecamentoPallet::ProcessaCodigo(const std::string& codigo) {
  DadosEntrada = forms::Trim(codigo);
  const char primeiro = DadosEntrada.empty() ? '\0' : DadosEntrada[0];
  const bool entrada = Operacao() == "E";
  if (entrada && primeiro == 'C') {
    if (InformaCamara() == 1 && pnlCamara->isVisible()) {
      double id = 0;
      if (forms::TryStrToFloat(forms::Trim(TrocaCaractere(DadosEntrada, u'C', u' ')), id)) {
        // Chambers of the company only.
        db::TQuery q;
        q.DatabaseName = kBase;
        q.SQL.Assign(
            {"SELECT DISTINCT C.CODIGO_CAMARA",
             "  FROM VESKA_MAT.CAMARA C, VESKA_MAT.ENDERECO_ALMOXARIFADO EA, VESKA_MAT.V_ALMOXARIFADO A",
             " WHERE EA.ID_CAMARA = C.ID_CAMARA AND A.CODIGO_ALMOXARIFADO = EA.CODIGO_ALMOXARIFADO",
             "   AND A.CODIGO_EMPRESA = :codigo_empresa AND C.ID_CAMARA = :id_camara"});
        q.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
        q.ParamByName("id_camara").SetAsFloat(id);
        q.Open();
        if (q.IsEmpty()) {
          forms::MessageDlg(kCamaraNaoEncontrada, forms::mtError, {forms::mbOK});
          lblCamara->clear();
          forms::Abort();
        }
        nEdtCamara->SetValue(q.FieldByName("CODIGO_CAMARA").AsFloat());
      }
      nEdtCamaraExit();
      FocaCodigoBarras();
    }
  } else if (entrada && primeiro == 'E') {
    double id = 0;
    if (forms::TryStrToFloat(forms::Trim(TrocaCaractere(DadosEntrada, u'E', u' ')), id)) {
      // The address of that id, of the company and (when the chamber is given) of that chamber.
      db::TQuery q;
      q.DatabaseName = kBase;
      q.SQL.Assign(
          {"SELECT E.BUSCA",
           "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E, VESKA_MAT.V_ALMOXARIFADO A, VESKA_MAT.CAMARA C",
           " WHERE A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO AND C.ID_CAMARA = E.ID_CAMARA",
           "   AND A.CODIGO_EMPRESA = :codigo_empresa AND E.ID_ENDERECO_ALMOXARIFADO = :id",
           "   AND (:camara = 0 OR C.CODIGO_CAMARA = :camara)"});
      q.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
      q.ParamByName("id").SetAsFloat(id);
      q.ParamByName("camara").SetAsFloat(InformaCamara() != 0 ? nEdtCamara->Value() : 0);
      q.Open();
      nEdtEndereco->setText(q.IsEmpty() ? QString()
                                        : QString::fromStdString(q.FieldByName("BUSCA").AsString()));
    }
    nEdtEnderecoExit();
    FocaCodigoBarras();
  } else {
    if (!entrada && (primeiro == 'E' || primeiro == 'C')) return;
    PausaLeitor();
    if (!entrada || nEdtEndereco->Value() != 0 || !forms::Trim(nEdtEndereco->text().toStdString()).empty()) {
      if (!entrada || IdEndereco() != 0) {
        try {
          ProcessaLeituraPallet();
        } catch (...) {
          RetomaLeitor();
          DadosEntrada.clear();
          throw;
        }
        RetomaLeitor();
      } else {
        Mensagem("Atenção!\rÉ necessário informar o Endereço antes de realizar a leitura do Pallet.", false);
        RetomaLeitor();
      }
    } else {
      Mensagem("Atenção!\rÉ necessário informar o Endereço antes de realizar a leitura do Pallet.", false);
      RetomaLeitor();
    }
  }
  DadosEntrada.clear();
}

void TF_EnderecamentoPallet::FocaCodigoBarras() {
  if (!pnlCodBar->isEnabled()) return;
  // The edit's exit has just run for the scanned label; leaving it now does not run it again.
  saidaExecutada_ = true;
  EdtCodBar->setFocus();
  saidaExecutada_ = false;
}

void TF_EnderecamentoPallet::EdtCodBarExit() {
  const std::string texto = EdtCodBar->text().toStdString();
  if (forms::Trim(texto).empty()) return;
  if (!F_ImpressaoEtiquetasMensagem) {
    F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(nullptr);
    criouMensagem_ = true;
  }
  try {
    ProcessaCodigo(texto);
  } catch (...) {
    EdtCodBar->clear();
    throw;
  }
  EdtCodBar->clear();
  EdtCodBar->setFocus();
}

void TF_EnderecamentoPallet::B_CodBarManualClick() {
  std::string codigo;
  if (forms::InputQuery("Código de Barras - Manual", "Código de Barras", codigo) &&
      !forms::Trim(codigo).empty())
    ProcessaCodigo(codigo);
}

bool TF_EnderecamentoPallet::MercadoDestinoPermitido(double idDestinoPallet) const {
  // Compared only when both the pallet and the address have a market.
  return idDestinoPallet == 0 || V_ID_DESTINO_ABATE_ENDERECO == 0 ||
         idDestinoPallet == V_ID_DESTINO_ABATE_ENDERECO;
}

void TF_EnderecamentoPallet::ProcessaLeituraPallet() {
  // The address's destination market, read afresh for every pallet.
  V_ID_DESTINO_ABATE_ENDERECO = 0;
  if (IdEndereco() != 0) {
    const db::Variant m = BuscaCampo("VESKA_MAT.ENDERECO_ALMOXARIFADO", "ID_DESTINO_ABATE",
                                     "ID_ENDERECO_ALMOXARIFADO", "", db::Variant(IdEndereco()));
    V_ID_DESTINO_ABATE_ENDERECO = m.IsNull() ? 0 : m.AsFloat();
  }
  const std::string codigo = forms::Trim(DadosEntrada);
  if (codigo.empty()) return;
  EdtCodBar->setText(QString::fromStdString(codigo));
  if (codigo[0] != 'P') {
    Mensagem("Etiqueta fora do Padrão de Pallet!\rA 1° posição deve ser " + Aspas("P") + " e foi lido " +
                 Aspas(PrimeiroCaractere(codigo)),
             false);
    return;
  }
  const std::string numeroTexto = forms::Trim(codigo.substr(1));
  double pallet = 0;
  bool numerico = !numeroTexto.empty() && numeroTexto.find_first_not_of("0123456789") == std::string::npos &&
                  forms::TryStrToFloat(numeroTexto, pallet);
  if (!numerico) {
    Mensagem("Etiqueta fora do Padrão de Pallet!\rO N° do Pallet lido " + Aspas(numeroTexto) +
                 " deve ser numérico!",
             false);
    return;
  }
  const std::string numero = forms::FloatToStr(pallet);
  bool achou = false;
  try {
    Q_BuscaPallet.Close();
    Q_BuscaPallet.ParamByName("id_pallet").SetAsFloat(pallet);
    Q_BuscaPallet.Open();
    achou = !Q_BuscaPallet.IsEmpty();
  } catch (const std::exception&) {
    achou = false;
  }
  if (!achou) {
    Mensagem("Pallet " + Aspas(numero) + " não encontrado!", true);
    return;
  }
  const std::string situacao = Q_BuscaPallet.FieldByName("SITUACAO").AsString();
  if (situacao != "C" && situacao != "I") {
    Mensagem("Operação não permitida! O Pallet " + Aspas(numero) + " está " +
                 Aspas(Q_BuscaPallet.FieldByName("SITUACAO_DESCRICAO").AsString()) + " !",
             true);
    return;
  }
  if (Operacao() == "E") {
    // A placed pallet is in its address's chamber, whatever the chamber edit shows ("any" is 0).
    V_ID_CAMARA = BuscaCampo("VESKA_MAT.ENDERECO_ALMOXARIFADO", "ID_CAMARA", "ID_ENDERECO_ALMOXARIFADO", "",
                             db::Variant(IdEndereco()));
    if (!ValidaMisturaProdutos(IdCamara(), IdEndereco(), pallet)) return;
    const db::Variant destino = Q_BuscaPallet.FieldByName("ID_DESTINO_ABATE").Value();
    if (!MercadoDestinoPermitido(destino.IsNull() ? 0 : destino.AsFloat())) {
      Mensagem("Mercado de Destino do Pallet difere do Mercado de Destino do Endereço.", false);
      return;
    }
    if (!CapacidadeEndereco(pallet)) return;
  }
  const std::string lista = ", " + clausula_in + ",";
  if (lista.find(", " + numero + ",") == std::string::npos)
    clausula_in += (clausula_in.empty() ? "" : ", ") + numero;
  ultimo_pallet_lido = numero;
  AtualizaListaPallets();
  b_confirmaClick();
}

bool TF_EnderecamentoPallet::CapacidadeEndereco(double idPallet) {
  // Pallets at the address once the list and this pallet are placed there.
  db::TQuery q;
  q.DatabaseName = kBase;
  q.SQL.Assign(
      {"SELECT E.TIPO_ENDERECO, NVL(E.ALOCADO, 0) ALOCADO, NVL(E.NUMERO_POSICOES, 0) NUMERO_POSICOES,",
       "       (SELECT COUNT(*) FROM VESKA_PCP.PALLET X",
       "         WHERE X.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) NUMERO_PALLET_ENDERECADOS",
       "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ID_ENDERECO_ALMOXARIFADO = :id"});
  q.ParamByName("id").SetAsFloat(IdEndereco());
  q.Open();
  if (q.IsEmpty()) return true;
  const std::string tipo = q.FieldByName("TIPO_ENDERECO").AsString();
  if (tipo != "U" && tipo != "C") return true;
  // Pallets of the list (and the scanned one) that are not at the address yet.
  std::string lista =
      clausula_in.empty() ? forms::FloatToStr(idPallet) : clausula_in + ", " + forms::FloatToStr(idPallet);
  db::TQuery fora;
  fora.DatabaseName = kBase;
  fora.SQL.Assign({"SELECT COUNT(*) QTDE FROM VESKA_PCP.PALLET P",
                   " WHERE " + FiltroListaPallets("P.ID_PALLET", lista),
                   "   AND NVL(P.ID_ENDERECO_ALMOXARIFADO, 0) <> :id"});
  fora.ParamByName("id").SetAsFloat(IdEndereco());
  fora.Open();
  const int64_t novos = fora.FieldByName("QTDE").AsInteger();
  const int64_t enderecados = q.FieldByName("NUMERO_PALLET_ENDERECADOS").AsInteger();
  if (novos == 0) return true;
  if (tipo == "U" &&
      (enderecados + novos > 1 || (enderecados == 0 && q.FieldByName("ALOCADO").AsInteger() == 1))) {
    Mensagem(
        "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Único e já existe um pallet endereçado.",
        false);
    return false;
  }
  const int64_t posicoes = q.FieldByName("NUMERO_POSICOES").AsInteger();
  if (tipo == "C" && enderecados + novos > posicoes) {
    Mensagem("OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Coletivo com Capacidade para " +
                 std::to_string(posicoes) + " Pallets" + "\r" + "e já existe(m) " +
                 std::to_string(enderecados) + " Pallets endereçados.",
             false);
    return false;
  }
  return true;
}

bool TF_EnderecamentoPallet::ValidaMisturaProdutos(double idCamara, double idEndereco, double idPallet) {
  const db::Variant produtoPallet =
      BuscaCampo("VESKA_PCP.PALLET", "SEQUENCIAL_PRODUTO", "ID_PALLET", "", db::Variant(idPallet));
  const double produto = produtoPallet.IsNull() ? 0 : produtoPallet.AsFloat();
  db::TQuery q;
  q.DatabaseName = kBase;
  q.SQL.Assign({
      "SELECT P.CODIGO_PRODUTO, P.DESCRICAO DESCRICAO_PRODUTO, E.ID_ENDERECO_ALMOXARIFADO,",
      "       (SELECT COUNT(*) FROM VESKA_PCP.PALLET X",
      "         WHERE X.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) QTDE_PALLETS",
      "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E, VESKA_PCP.PALLET PA, VESKA_VEN.PRODUTO P",
      " WHERE E.ID_CAMARA = :id_camara",
      "   AND E.PERMITE_MISTURAR_PRODUTOS = 0",
      "   AND (:id_endereco = 0 OR E.ID_ENDERECO_ALMOXARIFADO = :id_endereco)",
      "   AND PA.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO",
      "   AND PA.SEQUENCIAL_PRODUTO IS NOT NULL",
      "   AND PA.SEQUENCIAL_PRODUTO <> :produto",
      "   AND P.SEQUENCIAL_PRODUTO = PA.SEQUENCIAL_PRODUTO",
      " GROUP BY P.CODIGO_PRODUTO, P.DESCRICAO, E.ID_ENDERECO_ALMOXARIFADO",
  });
  q.ParamByName("id_camara").SetAsFloat(idCamara);
  q.ParamByName("id_endereco").SetAsFloat(idEndereco);
  q.ParamByName("produto").SetAsFloat(produto);
  q.Open();
  if (!q.IsEmpty()) {
    Mensagem("Já existem " + q.FieldByName("QTDE_PALLETS").AsString() + " Pallets do Produto " +
                 q.FieldByName("CODIGO_PRODUTO").AsString() + " - " +
                 q.FieldByName("DESCRICAO_PRODUTO").AsString() +
                 " endereçadas neste endereço, e não é permitido misturar Produtos! Por favor, verifique!",
             false);
    return false;
  }
  if (produto == 0) {
    db::TQuery n;
    n.DatabaseName = kBase;
    n.SQL.Assign({"SELECT COUNT(*) QTDE FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E",
                  " WHERE E.ID_CAMARA = :id_camara AND E.PERMITE_MISTURAR_PRODUTOS = 0",
                  "   AND (:id_endereco = 0 OR E.ID_ENDERECO_ALMOXARIFADO = :id_endereco)"});
    n.ParamByName("id_camara").SetAsFloat(idCamara);
    n.ParamByName("id_endereco").SetAsFloat(idEndereco);
    n.Open();
    if (n.FieldByName("QTDE").AsInteger() > 0) {
      Mensagem(
          "Em endereços que não permitem misturar produtos, não é permitido endereçar pallets mistos! Por "
          "favor, "
          "verifique",
          false);
      return false;
    }
  }
  return true;
}

// ---- confirm

void TF_EnderecamentoPallet::b_confirmaClick() {
  if (!Q_EnderecamentoPallet.Active() || Q_EnderecamentoPallet.IsEmpty()) {
    Mensagem("Pallet não informado!", true);
    return;
  }
  const std::string op = Operacao();
  if (op != "E" && op != "S") {
    Mensagem("Necessário informar a Operação!", true);
    return;
  }
  IniciaTransacao();
  db::Session& sessao = Base().GetSession();
  std::vector<double> pallets;
  for (Q_EnderecamentoPallet.First(); !Q_EnderecamentoPallet.Eof(); Q_EnderecamentoPallet.Next())
    pallets.push_back(Q_EnderecamentoPallet.FieldByName("ID_PALLET").AsFloat());
  if (op == "S") {
    try {
      // Inside the host's own unit of work the removal joins it and is undone alone on a failure.
      sessao.Atomically([&] {
        for (double p : pallets) {
          db::TQuery q;
          q.DatabaseName = kBase;
          q.SQL.Assign({"BEGIN", "  veska_pcp.pkg_pallet.desalocar_pallet(:p_id_pallet);", "END;"});
          q.ParamByName("p_id_pallet").SetAsFloat(p);
          q.ExecSQL();
        }
      });
      AtualizaListaPallets();
      EncerraTransacao(true);
      EdtCodBar->clear();
    } catch (const std::exception& e) {
      EncerraTransacao(false);
      throw forms::Exception(std::string(e.what()) + "\r\r" + "Operação cancelada!");
    }
    return;
  }
  bool recusou = false;
  try {
    sessao.Atomically([&] {
      for (double p : pallets) {
        Q_BuscaPallet.Close();
        Q_BuscaPallet.ParamByName("id_pallet").SetAsFloat(p);
        Q_BuscaPallet.Open();
        const db::Variant destino = Q_BuscaPallet.FieldByName("ID_DESTINO_ABATE").Value();
        if (!MercadoDestinoPermitido(destino.IsNull() ? 0 : destino.AsFloat())) {
          Mensagem("Mercado de Destino do Pallet: " + forms::FloatToStr(p) +
                       " difere do Mercado de Destino do Endereço.",
                   true);
          throw RecusaRegra{};
        }
        if (!ValidaMisturaProdutos(IdCamara(), IdEndereco(), p)) throw RecusaRegra{};
        db::TQuery q;
        q.DatabaseName = kBase;
        q.SQL.Assign(
            {"BEGIN",
             "  veska_pcp.pkg_pallet.alocar_pallet(:p_id_pallet, :p_id_endereco_almoxarifado, :p_id_camara);",
             "END;"});
        q.ParamByName("p_id_pallet").SetAsFloat(p);
        q.ParamByName("p_id_endereco_almoxarifado").SetAsFloat(IdEndereco());
        q.ParamByName("p_id_camara").SetAsFloat(IdCamara());
        q.ExecSQL();
      }
    });
  } catch (const RecusaRegra&) {
    recusou = true;
  } catch (const std::exception& e) {
    EncerraTransacao(false);
    ReiniciaListaPallets();
    EdtCodBar->clear();
    throw forms::Exception(std::string(e.what()) + "\r\r" + "Operação cancelada!");
  }
  if (recusou) {
    EncerraTransacao(false);
    ReiniciaListaPallets();
    EdtCodBar->clear();
    return;
  }
  AtualizaListaPallets();
  EncerraTransacao(true);
  EdtCodBar->clear();
}

// ---- chamber and address

void TF_EnderecamentoPallet::nEdtCamaraEnter() {
  v_old_camara = nEdtCamara->Value();
}

void TF_EnderecamentoPallet::nEdtCamaraExit() {
  v_new_camara = nEdtCamara->Value();
  if (v_new_camara == 0) {
    lblCamara->clear();
    return;
  }
  db::TQuery q;
  q.DatabaseName = kBase;
  q.SQL.Assign({"SELECT /*PRG# 6886*/DISTINCT C.id_camara, C.descricao",
                "  FROM VESKA_MAT.CAMARA C, VESKA_MAT.ENDERECO_ALMOXARIFADO EA, VESKA_MAT.V_ALMOXARIFADO A",
                " WHERE EA.ID_CAMARA = C.ID_CAMARA", "   AND A.CODIGO_ALMOXARIFADO = EA.CODIGO_ALMOXARIFADO",
                "   AND A.CODIGO_EMPRESA = :codigo_empresa", "   AND C.ATIVO = 1",
                "   AND C.CODIGO_CAMARA = :codigo_camara"});
  q.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
  q.ParamByName("codigo_camara").SetAsFloat(v_new_camara);
  q.Open();
  if (q.IsEmpty()) {
    forms::MessageDlg(kCamaraNaoEncontrada, forms::mtError, {forms::mbOK});
    lblCamara->clear();
    nEdtCamara->setFocus();
    forms::Abort();
  }
  if (v_new_camara != v_old_camara) {
    v_old_camara = v_new_camara;
    clausula_in.clear();
  }
  lblCamara->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
  V_ID_CAMARA = q.FieldByName("ID_CAMARA").Value();
  Q_Endereco.Close();
  Q_Endereco.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
  Q_Endereco.ParamByName("id_camara").SetAsFloat(IdCamara());
  Q_Endereco.Open();
  if (!Q_Endereco.IsEmpty()) {
    // The first free address is checked as a typed one (blocked, capacity).
    nEdtEndereco->setText(QString::fromStdString(Q_Endereco.FieldByName("BUSCA").AsString()));
    lblEndereco->setText(QString::fromStdString(Q_Endereco.FieldByName("DESCRICAO").AsString()));
    try {
      nEdtEnderecoExit();
    } catch (const forms::EAbort&) {
    }
    v_old_endereco = nEdtEndereco->Value();
  } else {
    // A chamber without a free address leaves none in force: no pallet goes to an address of the
    // chamber chosen before.
    const db::Variant camara = V_ID_CAMARA;
    DescartaEndereco();
    V_ID_CAMARA = camara;
  }
}

void TF_EnderecamentoPallet::nEdtEnderecoEnter() {
  v_old_endereco = nEdtEndereco->Value();
}

void TF_EnderecamentoPallet::MostraErroCampo(QLineEdit* edit, const std::string& mensagem,
                                             const std::string& formulario) {
  if (formulario == "N")
    forms::MessageDlg(mensagem, forms::mtError, {forms::mbOK});
  else
    Mensagem(mensagem, false);
  if (edit == nEdtEndereco)
    DescartaEndereco();
  else
    edit->clear();
  forms::Abort();
}

void TF_EnderecamentoPallet::DescartaEndereco() {
  // A refused address leaves none in force, and the pallets listed for the one before are done.
  nEdtEndereco->clear();
  V_ID_ENDERECO = db::Variant(0.0);
  V_ID_CAMARA = db::Variant();
  lblEndereco->clear();
  v_new_endereco = 0;
  if (v_old_endereco != 0 || !clausula_in.empty()) {
    v_old_endereco = 0;
    ReiniciaListaPallets();
  }
}

void TF_EnderecamentoPallet::nEdtEnderecoExit() {
  v_new_endereco = nEdtEndereco->Value();
  const std::string texto = forms::Trim(nEdtEndereco->text().toStdString());
  if (v_new_endereco != 0 || (!texto.empty() && texto != "0")) {
    if (InformaCamara() == 0) nEdtCamara->SetValue(0);
    db::TQuery q;
    q.DatabaseName = kBase;
    q.SQL.Assign({
        "SELECT /*PRG# 6304*/ E.ID_ENDERECO_ALMOXARIFADO, E.BUSCA CODIGO_ENDERECO, E.DESCRICAO, "
        "C.CODIGO_CAMARA,",
        "       C.ID_CAMARA, E.TIPO_ENDERECO, NVL(E.ALOCADO, 0) ALOCADO,",
        "       (SELECT COUNT(*) FROM VESKA_PCP.PALLET X",
        "         WHERE X.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO) NUMERO_PALLET_ENDERECADOS,",
        "       NVL(E.NUMERO_POSICOES, 0) NUMERO_POSICOES",
        "  FROM VESKA_MAT.ALMOXARIFADO A, VESKA_MAT.CAMARA C, VESKA_MAT.ENDERECO_ALMOXARIFADO E",
        " WHERE A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO",
        "   AND C.ID_CAMARA = E.ID_CAMARA",
        "   AND E.ATIVO = 1",
        "   AND E.TIPO_ENDERECO IN ('U', 'L', 'C')",
        "   AND A.CODIGO_EMPRESA = :codigo_empresa",
        "   AND (:codigo_camara = 0 OR C.CODIGO_CAMARA = :codigo_camara)",
        "   AND E.BUSCA = :busca",
    });
    q.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
    q.ParamByName("codigo_camara").SetAsFloat(nEdtCamara->Value());
    q.ParamByName("busca").SetAsString(texto);
    q.Open();
    if (!q.IsEmpty()) {
      const std::string tipo = q.FieldByName("TIPO_ENDERECO").AsString();
      const int64_t enderecados = q.FieldByName("NUMERO_PALLET_ENDERECADOS").AsInteger();
      const int64_t posicoes = q.FieldByName("NUMERO_POSICOES").AsInteger();
      if (tipo == "U" && enderecados > 0)
        MostraErroCampo(nEdtEndereco,
                        "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Único e já existe um "
                        "pallet endereçado.",
                        "S");
      if (tipo == "U" && q.FieldByName("ALOCADO").AsInteger() == 1)
        MostraErroCampo(nEdtEndereco, "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado já alocado.", "S");
      if (tipo == "C" && enderecados >= posicoes)
        MostraErroCampo(
            nEdtEndereco,
            "OPERAÇÃO NÃO PERMITIDA!\rEndereço Almoxarifado é do tipo Coletivo com Capacidade para " +
                std::to_string(posicoes) + " Pallets" + "\r" + "e já existe(m) " +
                std::to_string(enderecados) + " Pallets endereçados.",
            "S");
      const double id = q.FieldByName("ID_ENDERECO_ALMOXARIFADO").AsFloat();
      try {
        VerificaEnderecoBloqueado("N", id);
      } catch (const forms::EAbort&) {
        DescartaEndereco();
        throw;
      }
      V_ID_ENDERECO = db::Variant(id);
      lblEndereco->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
      if (InformaCamara() == 0) nEdtCamara->SetValue(q.FieldByName("CODIGO_CAMARA").AsFloat());
      V_ID_CAMARA = q.FieldByName("ID_CAMARA").Value();
    } else {
      Mensagem("Endereço não encontrado ou não disponível!", true);
      V_ID_ENDERECO = db::Variant(0.0);
      lblEndereco->clear();
    }
  } else {
    V_ID_ENDERECO = db::Variant(0.0);
    lblEndereco->clear();
  }
  if (v_new_endereco != v_old_endereco) {
    v_old_endereco = v_new_endereco;
    ReiniciaListaPallets();
  }
}

void TF_EnderecamentoPallet::VerificaEnderecoBloqueado(const std::string& formulario, double idEndereco) {
  db::TQuery q;
  q.DatabaseName = kBase;
  q.SQL.Assign({
      "SELECT H.TIPO, M.DESCRICAO",
      "  FROM VESKA_MAT.HISTORICO_BLOQUEIO_ENDERECO H, VESKA_MAT.MOTIVO_BLOQUEIO_ENDERECO M,",
      "       VESKA_MAT.ENDERECO_ALMOXARIFADO E",
      " WHERE M.ID_MOTIVO_BLOQUEIO_ENDERECO = H.ID_MOTIVO_BLOQUEIO_ENDERECO",
      "   AND E.ID_ENDERECO_ALMOXARIFADO = H.ID_ENDERECO_ALMOXARIFADO",
      "   AND E.SITUACAO = 'B'",
      "   AND H.TIPO = 'B'",
      "   AND H.ID_ENDERECO_ALMOXARIFADO = :id",
      " ORDER BY H.DATA DESC",
  });
  q.ParamByName("id").SetAsFloat(idEndereco);
  q.Open();
  if (q.IsEmpty() || q.FieldByName("TIPO").AsString() != "B") return;
  const std::string msg = "Endereço não pode ser utilizado porque ele está bloqueado pelo Motivo: " +
                          Aspas(q.FieldByName("DESCRICAO").AsString()) + " !";
  if (formulario == "N")
    forms::MessageDlg(msg, forms::mtError, {forms::mbOK});
  else
    Mensagem(msg, false);
  forms::Abort();
}

// ---- lookups and buttons

void TF_EnderecamentoPallet::b_enderecoClick() {
  nEdtEndereco->setFocus();
  std::string sql =
      "SELECT E.BUSCA \"Código\", E.DESCRICAO \"Descrição\""
      "  FROM VESKA_MAT.ENDERECO_ALMOXARIFADO E, VESKA_MAT.V_ALMOXARIFADO A, VESKA_MAT.CAMARA C"
      " WHERE A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO AND C.ID_CAMARA = E.ID_CAMARA"
      "   AND A.CODIGO_EMPRESA = :codigo_empresa AND E.ATIVO = 1" +
      std::string(kEnderecoLivre) + "   AND (:restringe = 0 OR C.CODIGO_CAMARA = :codigo_camara)";
  const db::ParamValues params = {
      {"codigo_empresa", db::Variant(static_cast<int64_t>(EmpresaAtual()))},
      {"restringe", db::Variant(static_cast<int64_t>(InformaCamara() == 1 ? 1 : 0))},
      {"codigo_camara", db::Variant(nEdtCamara->Value())}};
  const db::Variant escolhido = F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch, "", params);
  if (escolhido.IsNull()) return;
  nEdtEndereco->setText(QString::fromStdString(escolhido.AsString()));
  // A chosen address is taken as a typed one: checked, with its chamber, and a new list.
  nEdtEnderecoExit();
}

void TF_EnderecamentoPallet::b_CamaraClick() {
  const std::string sql =
      "SELECT DISTINCT C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.NUMERO_CAMARA \"Número "
      "Câmara\""
      "  FROM VESKA_MAT.CAMARA C, VESKA_MAT.ENDERECO_ALMOXARIFADO EA, VESKA_MAT.V_ALMOXARIFADO A"
      " WHERE EA.ID_CAMARA = C.ID_CAMARA AND A.CODIGO_ALMOXARIFADO = EA.CODIGO_ALMOXARIFADO"
      "   AND A.CODIGO_EMPRESA = :codigo_empresa AND C.ATIVO = 1"
      " ORDER BY C.DESCRICAO";
  const db::Variant escolhido =
      F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch, "",
                              {{"codigo_empresa", db::Variant(static_cast<int64_t>(EmpresaAtual()))}});
  if (escolhido.IsNull()) return;
  nEdtCamara->SetValue(escolhido.AsFloat());
  nEdtCamaraExit();
}

void TF_EnderecamentoPallet::b_consultaClick() {
  auto janela = std::make_unique<TF_ConsultaPallet>(this);
  janela->ShowModal();
}

void TF_EnderecamentoPallet::SpeedButton3Click() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  if (ComPort3.Connected()) ComPort3.Close();
  ComPort3.ShowSetupDialog(this);
  ComPort3.StoreSettings(PastaTemporaria() + "PORT.INI");
  try {
    ComPort3.Open();
  } catch (const std::exception&) {
    Mensagem("Não foi possível iniciar o leitor na porta: " + ComPort3.Port(), true);
  }
  RetomaLeitor();
}
