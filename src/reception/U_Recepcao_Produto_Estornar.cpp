#include "reception/U_Recepcao_Produto_Estornar.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "base/FalhaBanco.h"
#include "base/Toolbar.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/Folders.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"
#include "peripherals/U_RFID.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Valores.h"

const char* const TF_Recepcao_Produto_Estornar::kArquivoPorta = ".\\PORT.INI";

namespace {

const char* const kBase = "Data_Base";
const char* const kFormatoPeso = "###,##0.000";

// A box or the hook rack the OK walks was refused, declined or failed: its message is shown,
// the unit of work is undone.
struct EstornoDesfeito {};

// Shows or hides a button placed on a toolbar (a toolbar shows its widgets through their actions).
void VisivelNaBarra(QToolBar* bar, QWidget* botao, bool visivel) {
  for (QAction* a : bar->actions())
    if (bar->widgetForAction(a) == botao) a->setVisible(visivel);
}

}  // namespace

std::string FormataNumeroCaixaEstorno(const std::string& numero) {
  struct Grupo {
    size_t inicio, tamanho;
  };
  static const Grupo grupos[] = {{0, 2}, {2, 3}, {5, 3}, {8, 3}};
  static const char* const separadores[] = {"", ".", ".", "-"};
  std::string r;
  for (size_t i = 0; i < 4; ++i) {
    std::string parte =
        grupos[i].inicio < numero.size() ? numero.substr(grupos[i].inicio, grupos[i].tamanho) : "";
    if (parte.size() < grupos[i].tamanho) parte.insert(0, grupos[i].tamanho - parte.size(), '0');
    r += separadores[i] + parte;
  }
  return r;
}

TF_Recepcao_Produto_Estornar::TF_Recepcao_Produto_Estornar(QWidget* owner, TF_Recepcao_Produto& lista)
    : TF_Single_Form5(owner),
      ComPortLeitor("ComPortLeitor", this),
      ComDataPacket2("ComDataPacket2", this),
      F_Mensagem(std::make_unique<TF_ImpressaoEtiquetasMensagem>(nullptr)),
      Q_LoteEntrada("Q_LoteEntrada"),
      Q_Gancheira("Q_Gancheira"),
      Q_EtiquetaGancheira("Q_EtiquetaGancheira"),
      Q_VerificaEtqGancheira("Q_VerificaEtqGancheira"),
      Q_ExcluiItem("Q_ExcluiItem"),
      Q_ReabrePallet("Q_ReabrePallet"),
      Q_ImprimeEmpresa("Q_ImprimeEmpresa"),
      Q_Funcionario("Q_Funcionario"),
      lista_(lista) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Estornar"));
  SetCaption("Recepção Produto Estornar");
  KeyPreview = true;
  resize(620, 420);

  btnOk = base::AddToolButton(ToolBar1, "btnOk", "<F5> &OK");
  btnCancel = base::AddToolButton(ToolBar1, "btnCancel", "<F4> &Cancel");
  btnConfigurar = base::AddToolButton(ToolBar1, "btnConfigurar", "<F8> Configurar");
  B_Sair->setText(QStringLiteral("&Sair <F10>"));
  btnOk->setEnabled(false);

  auto* linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QStringLiteral("Etiqueta"), this));
  edtNumeroCaixa = new QLineEdit(this);
  edtNumeroCaixa->setObjectName(QStringLiteral("edtNumeroCaixa"));
  linha->addWidget(edtNumeroCaixa, 1);
  btnExecutar = new QToolButton(this);
  btnExecutar->setObjectName(QStringLiteral("btnExecutar"));
  btnExecutar->setText(QStringLiteral("F9"));
  btnExecutar->setFocusPolicy(Qt::NoFocus);
  linha->addWidget(btnExecutar);
  cbLeituraManual = new QCheckBox(QStringLiteral("Manual"), this);
  cbLeituraManual->setObjectName(QStringLiteral("cbLeituraManual"));
  linha->addWidget(cbLeituraManual);
  ClientLayout->addLayout(linha);

  gbDetalhes = new QGroupBox(QStringLiteral("Detalhes"), this);
  gbDetalhes->setObjectName(QStringLiteral("gbDetalhes"));
  auto* campos = new QFormLayout(gbDetalhes);
  auto campo = [&](const char* nome, const char* rotulo) {
    auto* l = new QLabel(gbDetalhes);
    l->setObjectName(QString::fromLatin1(nome));
    campos->addRow(QString::fromUtf8(rotulo), l);
    return l;
  };
  lblProduto = campo("lblProduto", "Produto");
  lblLote = campo("lblLote", "Lote");
  lblDataProducao = campo("lblDataProducao", "Data Produção");
  lblQuantidade = campo("lblQuantidade", "Quantidade");
  lblNumeroCaixa = campo("lblNumeroCaixa", "Número");
  lblPesoBruto = campo("lblPesoBruto", "Peso Bruto");
  lblTara = campo("lblTara", "Tara");
  lblPesoLiquido = campo("lblPesoLiquido", "Peso Líquido");
  ClientLayout->addWidget(gbDetalhes, 1);
  auto* linhaRecepcao = new QHBoxLayout;
  linhaRecepcao->addWidget(new QLabel(QStringLiteral("Recepção"), this));
  lblRecepcao = new QLabel(this);
  lblRecepcao->setObjectName(QStringLiteral("lblRecepcao"));
  linhaRecepcao->addWidget(lblRecepcao, 1);
  ClientLayout->addLayout(linhaRecepcao);

  // The reader: COM1 at 9600 baud, 8 data bits, no parity, one stop bit; packets end at CR LF.
  ComPortLeitor.SetPort("COM1");
  ComPortLeitor.BaudRate = 9600;
  ComPortLeitor.DataBits = 8;
  ComPortLeitor.Parity = devices::TParity::None;
  ComPortLeitor.StopBits = devices::TStopBits::One;
  ComPortLeitor.OnAfterOpen = [this] { ComPortLeitorAfterOpen(); };
  ComDataPacket2.SetComPort(&ComPortLeitor);
  ComDataPacket2.StopString = "\r\n";
  ComDataPacket2.OnPacket = [this](const std::string& p) { ComDataPacket2Packet(p); };

  TimerRFID.setInterval(1000);
  Timer2.setInterval(3000);
  forms::Connect(&TimerRFID, &QTimer::timeout, this, [this] { TimerRFIDTimer(); });

  for (db::TQuery* q : {&Q_LoteEntrada, &Q_Gancheira, &Q_EtiquetaGancheira, &Q_VerificaEtqGancheira,
                        &Q_ExcluiItem, &Q_ReabrePallet, &Q_ImprimeEmpresa})
    q->DatabaseName = kBase;
  Q_LoteEntrada.SQL.Assign(std::vector<std::string>{
      "SELECT le.id_lote_entrada ID_LOTE_ENTRADA, le.numero_caixa NUMERO_CAIXA,",
      "       NVL(le.cancelado, 0) CANCELADO, NVL(le.expedido, 0) EXPEDIDO,",
      "       i.id_item_recepcao_produto ID_ITEM_RECEPCAO_PRODUTO, i.id_recepcao_produto "
      "ID_RECEPCAO_PRODUTO,",
      "       p.descricao DESCRICAO, i.numero_lote NUMERO_LOTE, le.data_producao DATA_PRODUCAO,",
      "       le.quantidade QUANTIDADE, NVL(le.peso, 0) + NVL(le.tara_total, 0) PESO_BRUTO,",
      "       NVL(le.tara_total, 0) TARA_TOTAL, NVL(le.peso, 0) PESO_LIQUIDO",
      "  FROM veska_pcp.lote_entrada le, veska_ven.produto p, veska_ven.item_recepcao_produto i",
      " WHERE le.numero_caixa = :numero_caixa", "   AND p.sequencial_produto(+) = le.sequencial_produto",
      "   AND i.id_item_recepcao_produto(+) = le.id_item_recepcao_produto",
      " ORDER BY le.id_lote_entrada DESC"});
  // Only the boxes still in stock count towards the hook rack (not shipped, not in an order batch).
  Q_Gancheira.SQL.Assign(std::vector<std::string>{
      "SELECT g.id_gancheira ID_GANCHEIRA, p.descricao DESCRICAO, g.data_criacao DATA_PRODUCAO,",
      "       SUM(NVL(le.quantidade, 0)) QUANTIDADE, SUM(NVL(le.peso, 0) + NVL(le.tara_total, 0)) "
      "PESO_BRUTO,",
      "       SUM(NVL(le.tara_total, 0)) TARA_TOTAL, SUM(NVL(le.peso, 0)) PESO_LIQUIDO",
      "  FROM veska_pcp.gancheira g, veska_ven.produto p, veska_pcp.lote_entrada le",
      " WHERE g.id_gancheira = :etiqueta_gancheira", "   AND p.sequencial_produto(+) = g.sequencial_produto",
      "   AND le.id_gancheira = g.id_gancheira", "   AND NVL(le.expedido, 0) = 0",
      "   AND le.id_item_pedido_lote IS NULL", " GROUP BY g.id_gancheira, p.descricao, g.data_criacao"});
  Q_EtiquetaGancheira.SQL.Assign(std::vector<std::string>{
      "SELECT le.numero_caixa NUMERO_CAIXA, le.id_gancheira ID_GANCHEIRA", "  FROM veska_pcp.lote_entrada le",
      " WHERE le.id_gancheira = :id_gancheira", " ORDER BY le.id_lote_entrada"});
  Q_VerificaEtqGancheira.SQL.Assign(
      std::vector<std::string>{"SELECT le.id_gancheira ID_GANCHEIRA", "  FROM veska_pcp.lote_entrada le",
                               " WHERE le.numero_caixa = :numero_caixa",
                               "   AND NVL(le.id_gancheira, 0) <> 0", " ORDER BY le.id_lote_entrada DESC"});
  // Takes one received box out of its reception, inside the caller's transaction: the order batch
  // of a type X reception's box goes and its order item is recomputed; the hook rack is marked
  // taken apart; the first RFID tag of the item's box records lets its box go; the item goes.
  Q_ExcluiItem.SQL.Assign(std::vector<std::string>{
      "BEGIN /*PRG #316*/",
      "  FOR reg IN (SELECT rp.tipo_recepcao, ipl.id_item_pedido_lote, ipl.sequencial_item_pedido",
      "                FROM veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto rp,",
      "                     veska_pcp.lote_entrada le, veska_ven.item_pedido_lote ipl",
      "               WHERE i.id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO",
      "                 AND rp.id_recepcao_produto = i.id_recepcao_produto",
      "                 AND le.id_item_recepcao_produto = i.id_item_recepcao_produto",
      "                 AND ipl.id_item_pedido_lote = le.id_item_pedido_lote",
      "               ORDER BY le.id_lote_entrada) LOOP",
      "    IF reg.tipo_recepcao = 'X' THEN",
      "      DELETE FROM veska_ven.item_pedido_lote WHERE id_item_pedido_lote = reg.id_item_pedido_lote;",
      "      veska_ven.pkg_item_pedido_lote.atualiza_item_pedido(reg.sequencial_item_pedido);",
      "    END IF;",
      "    EXIT;",
      "  END LOOP;",
      "  UPDATE veska_pcp.gancheira",
      "     SET usuario_desmontagem = TRIM(USER), data_desmontagem = TRUNC(SYSDATE)",
      "   WHERE id_gancheira = :id_gancheira;",
      "  FOR tag IN (SELECT t.id_tag_rfid",
      "                FROM veska_pcp.tag_rfid t, veska_pcp.lote_entrada le",
      "               WHERE t.id_lote_entrada = le.id_lote_entrada",
      "                 AND le.id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO",
      "               ORDER BY t.id_tag_rfid) LOOP",
      "    UPDATE veska_pcp.tag_rfid SET id_lote_entrada = NULL WHERE id_tag_rfid = tag.id_tag_rfid;",
      "    EXIT;",
      "  END LOOP;",
      "  DELETE FROM veska_ven.item_recepcao_produto",
      "   WHERE id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO;",
      "END;"});
  Q_ReabrePallet.SQL.Assign(std::vector<std::string>{" begin  ", "update veska_pcp.pallet",
                                                     "set situacao = 'I'", "where id_pallet = :id_pallet;",
                                                     " end; "});
  Q_ImprimeEmpresa.SQL.Assign(std::vector<std::string>{
      "SELECT /*PRG# 6626*/ NVL(imprime_empresa, 0) IMPRIME_EMPRESA",
      "  FROM veska_pcp.parametro_numero_etiqueta", " WHERE codigo_empresa = :codigo_empresa"});
  recepcao::PreparaConsultaFuncionario(Q_Funcionario);

  forms::Connect(btnExecutar, &QToolButton::clicked, this, [this] { btnExecutarClick(); });
  forms::Connect(btnOk, &QToolButton::clicked, this, [this] { btnOkClick(); });
  forms::Connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
  forms::Connect(btnConfigurar, &QToolButton::clicked, this, [this] { btnConfigurarClick(); });
  forms::Connect(cbLeituraManual, &QCheckBox::clicked, this, [this] { cbLeituraManualClick(); });
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction&) { FormClose(); };
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
}

TF_Recepcao_Produto_Estornar::~TF_Recepcao_Produto_Estornar() {
  TimerRFID.stop();
  Timer2.stop();
  ComDataPacket2.OnPacket = nullptr;
  try {
    if (ComPortLeitor.Connected()) ComPortLeitor.Close();
  } catch (...) {
  }
}

// ---- the pop-up, sound, RFID and the details box

int TF_Recepcao_Produto_Estornar::MensagemAutomatica() const {
  TF_Recepcao_Produto_Detalhe* d = F_Recepcao_Produto_Detalhe;
  if (!d || !d->Q_Parametros.Active() || d->Q_Parametros.IsEmpty()) return 0;
  const db::TField* f = d->Q_Parametros.FindField("MENSAGEM_AUTOMATICA");
  return f && !f->IsNull() ? static_cast<int>(f->AsInteger()) : 0;
}

void TF_Recepcao_Produto_Estornar::Mensagem(const std::string& texto) {
  TF_ImpressaoEtiquetasMensagem& m = *F_Mensagem;
  QFont fonte = m.Label1->font();
  fonte.setPointSize(14);
  m.Label1->setFont(fonte);
  m.SetPanelCaption("");
  m.Label1->setText(QString::fromStdString(texto));
  m.SpeedButton2->setVisible(false);
  m.SpeedButton3->setVisible(false);
  m.SpeedButton1->setVisible(true);
  if (MensagemAutomatica() == 1) Timer2.start();
  m.ShowModal();
}

void TF_Recepcao_Produto_Estornar::RfidDeVolta() {
  TF_Recepcao_Produto_Detalhe* d = F_Recepcao_Produto_Detalhe;
  if (TimerRFID.isActive() || !d || !d->terminal_utiliza_rfid || lista_.VERSAO_CONTROLE_ESTOQUE != 2) return;
  TimerRFID.start();
  d->UltimaTag = db::Variant(std::string());
}

void TF_Recepcao_Produto_Estornar::TocaSomOk() {
  recepcao::TocaSom(PlayerOKEnabled, PlayerOK);
}

void TF_Recepcao_Produto_Estornar::MostraDetalhes(db::TQuery* consulta) {
  detalhes_ = consulta;
  const bool linha = consulta && consulta->Active() && !consulta->IsEmpty();
  auto texto = [&](const char* campo) -> QString {
    if (!linha) return QString();
    const db::TField* f = consulta->FindField(campo);
    return f ? QString::fromStdString(recepcao::TextoDoCampo(*f)) : QString();
  };
  auto peso = [&](const char* campo) -> QString {
    if (!linha) return QString();
    const db::TField* f = consulta->FindField(campo);
    return f && !f->IsNull() ? QString::fromStdString(forms::FormatFloat(kFormatoPeso, f->AsFloat()))
                             : QString();
  };
  lblProduto->setText(texto("DESCRICAO"));
  lblLote->setText(texto("NUMERO_LOTE"));
  QString data;
  if (linha) {
    const db::TField& f = consulta->FieldByName("DATA_PRODUCAO");
    if (!f.IsNull()) data = QString::fromStdString(forms::FormatDateTime("dd/mm/yyyy", f.AsDateTime()));
  }
  lblDataProducao->setText(data);
  lblQuantidade->setText(texto("QUANTIDADE"));
  const db::TField* numero = linha ? consulta->FindField("NUMERO_CAIXA") : nullptr;
  lblNumeroCaixa->setText(numero && !numero->IsNull()
                              ? QString::fromStdString(FormataNumeroCaixaEstorno(numero->AsString()))
                              : QString());
  lblPesoBruto->setText(peso("PESO_BRUTO"));
  lblTara->setText(peso("TARA_TOTAL"));
  lblPesoLiquido->setText(peso("PESO_LIQUIDO"));
}

// ---- showing, the reader and its settings

void TF_Recepcao_Produto_Estornar::AbrePortaLeitor() {
  if (ComPortLeitor.Connected()) ComPortLeitor.Close();
  ComPortLeitor.LoadSettings(kArquivoPorta);
  try {
    ComPortLeitor.Open();
  } catch (const std::exception&) {
    Mensagem("Não foi possível iniciar o leitor na porta: " + ComPortLeitor.Port());
  }
}

void TF_Recepcao_Produto_Estornar::FormShow() {
  TF_Single_Form5::FormShow();
  LeParametrizacaoPeriferico(EmpresaAtual(), NomeTerminal(), parametroPeriferico);
  if (parametroPeriferico.TipoLeitor != "S") {
    cbLeituraManual->setChecked(false);
    cbLeituraManual->setEnabled(false);
    edtNumeroCaixa->setEnabled(true);
    edtNumeroCaixa->clear();
    btnConfigurar->setEnabled(false);
    VisivelNaBarra(ToolBar1, btnConfigurar, false);
  } else {
    AbrePortaLeitor();
    cbLeituraManual->setChecked(false);
    cbLeituraManual->setEnabled(true);
    edtNumeroCaixa->setEnabled(false);
    edtNumeroCaixa->clear();
    btnConfigurar->setEnabled(true);
    VisivelNaBarra(ToolBar1, btnConfigurar, true);
  }
  const db::TField* id =
      lista_.MainTable.Active() ? lista_.MainTable.FindField("ID_RECEPCAO_PRODUTO") : nullptr;
  idRecepcaoProduto = id && !id->IsNull() ? id->AsFloat() : 0;
  lblRecepcao->setText(QString::fromStdString(forms::FloatToStr(idRecepcaoProduto)));
  PlayerOKEnabled = forms::SoundFileExists(PlayerOK);
  edtNumeroCaixa->selectAll();
  TF_Recepcao_Produto_Detalhe* d = F_Recepcao_Produto_Detalhe;
  if (d && d->terminal_utiliza_rfid && lista_.VERSAO_CONTROLE_ESTOQUE == 2) {
    UltimaTagLocal = db::Variant(std::string());
    TimerRFID.start();
  }
}

void TF_Recepcao_Produto_Estornar::FormClose() {
  TimerRFID.stop();
  Timer2.stop();
  if (ComPortLeitor.Connected()) ComPortLeitor.Close();
}

void TF_Recepcao_Produto_Estornar::ComPortLeitorAfterOpen() {
  LimpaBufferLeitor();
}

void TF_Recepcao_Produto_Estornar::cbLeituraManualClick() {
  if (cbLeituraManual->isChecked()) {
    if (ComPortLeitor.Connected()) ComPortLeitor.Close();
    edtNumeroCaixa->setEnabled(true);
    edtNumeroCaixa->setFocus();
    edtNumeroCaixa->clear();
    btnConfigurar->setEnabled(false);
    VisivelNaBarra(ToolBar1, btnConfigurar, false);
  } else if (parametroPeriferico.TipoLeitor == "S") {
    AbrePortaLeitor();
    edtNumeroCaixa->setEnabled(false);
    edtNumeroCaixa->clear();
    btnConfigurar->setEnabled(true);
    VisivelNaBarra(ToolBar1, btnConfigurar, true);
  }
}

void TF_Recepcao_Produto_Estornar::btnConfigurarClick() {
  if (parametroPeriferico.TipoLeitor == "S") {
    if (ComPortLeitor.Connected()) ComPortLeitor.Close();
    ComPortLeitor.ShowSetupDialog(this);
    ComPortLeitor.StoreSettings(kArquivoPorta);
    try {
      ComPortLeitor.Open();
    } catch (const std::exception&) {
      Mensagem("Não foi possível iniciar o leitor na porta: " + ComPortLeitor.Port());
    }
  }
  LimpaBufferLeitor();
}

void TF_Recepcao_Produto_Estornar::AtivaDescarteNulos() {
  ComPortLeitor.DiscardNull = true;
}

void TF_Recepcao_Produto_Estornar::LimpaBufferLeitor() {
  try {
    if (ComPortLeitor.Connected()) ComPortLeitor.ClearBuffer(true, true);
  } catch (...) {
  }
  ComDataPacket2.ResetBuffer();
  ComPortLeitor.DiscardNull = false;
}

void TF_Recepcao_Produto_Estornar::ComDataPacket2Packet(const std::string& Str) {
  dadosEntrada = forms::Trim(Str);
  Layout.LocalizaParametros("", static_cast<double>(dadosEntrada.size()));
  if (!Layout.Existe()) {
    forms::MessageDlg("Códio de Barras não parametrizado!", forms::mtInformation, {forms::mbOK});
    return;
  }
  AtivaDescarteNulos();
  TrataLeituraEstorno();
  LimpaBufferLeitor();
  dadosEntrada.clear();
}

void TF_Recepcao_Produto_Estornar::TrataLeituraEstorno() {
  if (dadosEntrada.empty()) return;
  if (dadosEntrada[0] == 'G') {
    edtNumeroCaixa->setText(QString::fromStdString(forms::Trim(dadosEntrada)));
  } else {
    const std::string codigo = forms::Trim(dadosEntrada);
    const double tamanho = static_cast<double>(dadosEntrada.size());
    Layout.LocalizaParametros("NUMERO_CAIXA", tamanho);
    const recepcao::ItemLayout* item = Layout.Item("NUMERO_CAIXA");
    const int posicao = item ? item->posicao : 0;
    int digitos = item ? item->digitos : 0;
    Layout.LocalizaParametros("CODIGO_FABRICA", tamanho);
    const recepcao::ItemLayout* fabrica = Layout.Item("CODIGO_FABRICA");
    Q_ImprimeEmpresa.Close();
    Q_ImprimeEmpresa.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
    Q_ImprimeEmpresa.Open();
    const bool imprimeEmpresa =
        !Q_ImprimeEmpresa.IsEmpty() && Q_ImprimeEmpresa.FieldByName("IMPRIME_EMPRESA").AsInteger() == 1;
    Q_ImprimeEmpresa.Close();
    if (imprimeEmpresa && fabrica) digitos += fabrica->digitos;
    // A layout without the box number, or pointing before the code, cannot cut it.
    if (!item || posicao < 1 || digitos <= 0) {
      Mensagem("Código de barra inválido !");
      return;
    }
    const size_t inicio = static_cast<size_t>(posicao - 1);
    numero_caixa =
        inicio < codigo.size() ? codigo.substr(inicio, static_cast<size_t>(digitos)) : std::string();
    if (numero_caixa.size() < static_cast<size_t>(digitos)) return;
    edtNumeroCaixa->setText(QString::fromStdString(numero_caixa));
  }
  edtNumeroCaixa->selectAll();
  btnExecutarClick();
}

// ---- looking up

void TF_Recepcao_Produto_Estornar::btnExecutarClick() {
  const std::string texto = forms::Trim(edtNumeroCaixa->text().toStdString());
  try {
    if (!texto.empty() && texto[0] == 'G') {
      ConsultaGancheiraEstorno(texto);
    } else {
      // A box read alone is never taken for a box of the hook rack a walk left behind.
      lendo_gancheira = false;
      ConsultaCaixaEstorno(texto, idRecepcaoProduto);
    }
  } catch (const std::exception& e) {
    forms::MessageDlg(std::string("Erro ao consultar a caixa/gancheira!\r\nErro: \"") + e.what() + "\"",
                      forms::mtError, {forms::mbOK});
  }
}

void TF_Recepcao_Produto_Estornar::ConsultaCaixaEstorno(const std::string& caixa, double idRecepcao) {
  bool recusada = false;
  bool limpa = false;
  try {
    MostraDetalhes(&Q_LoteEntrada);
    Q_LoteEntrada.Close();
    Q_LoteEntrada.ParamByName("numero_caixa").SetAsString(caixa);
    Q_LoteEntrada.Open();
    MostraDetalhes(&Q_LoteEntrada);
    const auto aceita = [&] {
      btnOk->setEnabled(true);
      TocaSomOk();
      consultou = true;
    };
    if (Q_LoteEntrada.IsEmpty()) {
      recusada = true;
      Mensagem("Operação não permitida! Caixa não localizada!");
      edtNumeroCaixa->clear();
    } else if (Q_LoteEntrada.FieldByName("CANCELADO").AsInteger() == 1) {
      recusada = limpa = true;
      Mensagem("Operação não permitida! A caixa informada está Cancelada!");
    } else if (Q_LoteEntrada.FieldByName("EXPEDIDO").AsInteger() == 1) {
      recusada = limpa = true;
      Mensagem("Operação não permitida! A caixa informada já foi Expedida!");
    } else if (const db::TField& recepcao = Q_LoteEntrada.FieldByName("ID_RECEPCAO_PRODUTO");
               (recepcao.IsNull() ? 0.0 : recepcao.AsFloat()) != idRecepcao) {
      recusada = limpa = true;
      Mensagem("Operação não permitida! A caixa informada pertence a recepção \"" +
               recepcao::TextoDoCampo(recepcao) + "\"!");
    } else if (lendo_gancheira) {
      aceita();
      lendo_gancheira = false;
    } else {
      Q_VerificaEtqGancheira.Close();
      Q_VerificaEtqGancheira.ParamByName("numero_caixa").SetAsString(caixa);
      Q_VerificaEtqGancheira.Open();
      const bool daGancheira = !Q_VerificaEtqGancheira.IsEmpty();
      const std::string gancheira =
          daGancheira ? recepcao::TextoDoCampo(Q_VerificaEtqGancheira.FieldByName("ID_GANCHEIRA")) : "";
      Q_VerificaEtqGancheira.Close();
      if (daGancheira) {
        recusada = limpa = true;
        Mensagem("Esta Etiqueta Pertence a Gancheira " + gancheira +
                 ",\r, é Necessário fazer o Estorno da Etiqueta Gancheira.");
      } else {
        aceita();
      }
    }
  } catch (const std::exception&) {
    recusada = limpa = true;
  }
  if (limpa) LimpaConsultaEstorno();
  if (recusada) {
    btnOk->setEnabled(false);
    consultou = false;
    RfidDeVolta();
  }
}

void TF_Recepcao_Produto_Estornar::ConsultaGancheiraEstorno(const std::string& texto) {
  try {
    MostraDetalhes(&Q_Gancheira);
    lendo_gancheira = false;
    Q_Gancheira.Close();
    Q_Gancheira.ParamByName("etiqueta_gancheira").SetAsString(forms::Trim(texto.substr(1, 15)));
    Q_Gancheira.Open();
    MostraDetalhes(&Q_Gancheira);
    if (!Q_Gancheira.IsEmpty()) {
      btnOk->setEnabled(true);
      lendo_gancheira = true;
      TocaSomOk();
    } else {
      Mensagem("Operação não permitida! Gancheira não localizada!");
      edtNumeroCaixa->clear();
      if (edtNumeroCaixa->isEnabled()) edtNumeroCaixa->setFocus();
      btnOk->setEnabled(false);
    }
  } catch (const std::exception&) {
    LimpaConsultaEstorno();
    btnOk->setEnabled(false);
    lendo_gancheira = false;
  }
}

void TF_Recepcao_Produto_Estornar::LimpaConsultaEstorno() {
  edtNumeroCaixa->clear();
  if (edtNumeroCaixa->isEnabled()) edtNumeroCaixa->setFocus();
  Q_LoteEntrada.Close();
  if (detalhes_ == &Q_LoteEntrada) MostraDetalhes(&Q_LoteEntrada);
  btnOk->setEnabled(false);
}

void TF_Recepcao_Produto_Estornar::btnCancelClick() {
  LimpaConsultaEstorno();
}

// ---- the OK

bool TF_Recepcao_Produto_Estornar::PermiteEstornar() {
  Q_Funcionario.Close();
  Q_Funcionario.Open();
  const bool permite =
      !Q_Funcionario.IsEmpty() && Q_Funcionario.FieldByName("PERMITE_ESTORNAR_RECEPCAO").AsInteger() == 1;
  Q_Funcionario.Close();
  return permite;
}

bool TF_Recepcao_Produto_Estornar::EstornaItemRecepcao() {
  try {
    const db::Variant idItem = Q_LoteEntrada.FieldByName("ID_ITEM_RECEPCAO_PRODUTO").Value();
    const TPalletCaixa pallet = TF_Recepcao_Produto_Detalhe_Item::PalletDoItem(idItem);
    switch (DecidePallet(pallet)) {
      case DecisaoPallet::Remove:
        break;
      case DecisaoPallet::PerguntaReabrir:
        if (forms::MessageDlg("Atenção! Esta operação irá reabrir o Pallet (" +
                                  forms::FloatToStr(pallet.idPallet) + "). Deseja reabrir ?",
                              forms::mtConfirmation, {forms::mbYes, forms::mbNo}) != forms::mrYes)
          return false;
        Q_ReabrePallet.ParamByName("id_pallet").SetAsFloat(pallet.idPallet);
        Q_ReabrePallet.ExecSQL();
        break;
      case DecisaoPallet::Recusa:
        forms::MessageDlg("Atenção! Não é possível estornar esta etiqueta pois já existe o Pallet (" +
                              forms::FloatToStr(pallet.existePalletPosterior) +
                              ") iniciado. Encerre ou Estorne o mesmo para prosseguir!",
                          forms::mtError, {forms::mbOK});
        return false;
    }
    Q_ExcluiItem.ParamByName("ID_ITEM_RECEPCAO_PRODUTO").SetValue(idItem);
    if (Q_EtiquetaGancheira.Active() && !Q_EtiquetaGancheira.IsEmpty()) {
      Q_ExcluiItem.ParamByName("id_gancheira")
          .SetAsFloat(Q_EtiquetaGancheira.FieldByName("ID_GANCHEIRA").AsFloat());
    } else {
      Q_ExcluiItem.ParamByName("id_gancheira").SetAsFloat(0);
      ++contadorPendente_;
    }
    Q_ExcluiItem.ExecSQL();
    RfidDeVolta();
    return true;
  } catch (const std::exception& e) {
    forms::MessageDlg("Erro ao tentar estornar a caixa informada!\r\nErro: \"" + base::TextoFalha(e) + "\"",
                      forms::mtError, {forms::mbOK});
    return false;
  }
}

void TF_Recepcao_Produto_Estornar::btnOkClick() {
  if (!PermiteEstornar()) {
    Mensagem("Usuário sem permissão para esta Operação! ");
    RfidDeVolta();
    return;
  }
  db::TDatabase* base = db::TDatabase::Find(kBase);
  if (!base) throw forms::Exception(kBase);
  db::Session& sessao = base->GetSession();
  contadorPendente_ = 0;
  // The hook rack's boxes are read once and the query is closed whatever happens, so that a
  // later single box is never taken for a box of this hook rack.
  struct FechaGancheira {
    TF_Recepcao_Produto_Estornar* w;
    ~FechaGancheira() {
      w->Q_EtiquetaGancheira.Close();
      w->lendo_gancheira = false;
    }
  } fecha{this};
  try {
    // One unit of work for the whole OK (a savepoint inside the host's own transaction): every
    // box of a hook rack with its pallet reopenings, or nothing.
    db::UnitOfWork unidade(sessao);
    sessao.Atomically([&] {
      // Read inside the unit: a reception closed meanwhile (another station) keeps its boxes.
      if (const std::string motivo = recepcao::MotivoSemAlteracao(
              db::Variant(idRecepcaoProduto), "Operação não permitida! A recepção está encerrada!");
          !motivo.empty()) {
        Mensagem(motivo);
        throw EstornoDesfeito{};
      }
      if (lendo_gancheira) {
        Q_EtiquetaGancheira.Close();
        Q_EtiquetaGancheira.ParamByName("id_gancheira")
            .SetValue(Q_Gancheira.FieldByName("ID_GANCHEIRA").Value());
        Q_EtiquetaGancheira.Open();
        for (Q_EtiquetaGancheira.First(); !Q_EtiquetaGancheira.Eof(); Q_EtiquetaGancheira.Next()) {
          lendo_gancheira = true;
          ConsultaCaixaEstorno(
              forms::Trim(recepcao::TextoDoCampo(Q_EtiquetaGancheira.FieldByName("NUMERO_CAIXA"))),
              idRecepcaoProduto);
          if (!consultou) throw EstornoDesfeito{};
          if (!EstornaItemRecepcao()) throw EstornoDesfeito{};
        }
      } else if (!EstornaItemRecepcao()) {
        throw EstornoDesfeito{};
      }
    });
    unidade.Commit();
  } catch (const EstornoDesfeito&) {
    contadorPendente_ = 0;
    RfidDeVolta();
    return;
  } catch (const std::exception& e) {
    contadorPendente_ = 0;
    forms::Application::MessageBox(
        base::TextoFalha(e) + "\rProblemas ao confirmar processo. Processo cancelado!", ".:: Erro ::.",
        forms::MB_ICONERROR);
    RfidDeVolta();
    return;
  }
  // The box counter follows what was committed.
  if (TF_Recepcao_Produto_Detalhe* d = F_Recepcao_Produto_Detalhe)
    for (; contadorPendente_ > 0; --contadorPendente_) d->ContadorCaixa();
  contadorPendente_ = 0;
  btnCancel->click();
}

// ---- RFID and keys

void TF_Recepcao_Produto_Estornar::TimerRFIDTimer() {
  TF_Recepcao_Produto_Detalhe* d = F_Recepcao_Produto_Detalhe;
  if (!d || !d->terminal_utiliza_rfid || lista_.VERSAO_CONTROLE_ESTOQUE != 2) return;
  const std::string tag = d->UltimaTag.IsNull() ? "" : d->UltimaTag.AsString();
  const std::string local = UltimaTagLocal.IsNull() ? "" : UltimaTagLocal.AsString();
  if (tag == local || tag == "0" || tag.empty()) return;
  TimerRFID.stop();
  std::string caixa;
  try {
    caixa = BuscarNumeroCaixaTagRFID(tag);
  } catch (...) {
    RfidDeVolta();
    throw;
  }
  if (!caixa.empty()) {
    UltimaTagLocal = db::Variant(tag);
    if (parametroPeriferico.TipoLeitor != "S") {
      edtNumeroCaixa->setText(QString::fromStdString(caixa + "\r\n"));
      btnExecutarClick();
    } else {
      ComDataPacket2Packet(caixa);
    }
  } else {
    forms::MessageDlg("Etiqueta não localizada! RFID", forms::mtWarning, {forms::mbOK});
    d->UltimaTag = db::Variant(std::string());
    TimerRFID.start();
  }
}

void TF_Recepcao_Produto_Estornar::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  QToolButton* botao = nullptr;
  switch (Key) {
    case Qt::Key_F5:
      botao = btnOk;
      break;
    case Qt::Key_F4:
      botao = btnCancel;
      break;
    case Qt::Key_F9:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      botao = btnExecutar;
      break;
    case Qt::Key_F8:
      botao = btnConfigurar;
      break;
    case Qt::Key_F10:
      botao = B_Sair;
      break;
    default:
      return;
  }
  Key = 0;
  if (botao->isEnabled()) botao->click();
}

void EstornarRecepcaoProduto(TF_Recepcao_Produto& lista, QWidget* owner) {
  auto dialogo = std::make_unique<TF_Recepcao_Produto_Estornar>(
      owner ? owner : forms::Application::Instance().Owner(), lista);
  dialogo->ShowModal();
}
