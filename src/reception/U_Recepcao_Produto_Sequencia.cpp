#include "reception/U_Recepcao_Produto_Sequencia.h"

#include <QGridLayout>
#include <QLabel>

#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

TF_Recepcao_Produto_Sequencia* F_Recepcao_Produto_Sequencia = nullptr;

namespace {

const char* const kBandaInvalida = "Valor inválido! Informar 1 = 'A' ou 2 = 'B'.";
const char* const kSequenciaInvalida = "Valor inválido! Informar a Sequência do abate.";

QDate ParaQDate(forms::TDateTime d) {
  int a = 0, m = 0, dia = 0;
  forms::DecodeDate(d, a, m, dia);
  return QDate(a, m, dia);
}

}  // namespace

TF_Recepcao_Produto_Sequencia::TF_Recepcao_Produto_Sequencia(QWidget* owner, forms::TDateTime& dataAbate,
                                                             std::function<db::Variant()> idRecepcao)
    : forms::TForm(owner), dataAbate_(dataAbate), idRecepcao_(std::move(idRecepcao)) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Sequencia"));
  SetCaption("Rastreabilidade");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* grade = new QGridLayout(this);
  const QString estilo = QStringLiteral("background: yellow; font-size: 28pt;");
  auto campo = [&](int coluna, const char* legenda, QWidget* w) {
    grade->addWidget(new QLabel(QString::fromUtf8(legenda), this), 0, coluna);
    w->setStyleSheet(estilo);
    grade->addWidget(w, 1, coluna);
  };
  Edit_Sequencia = new QLineEdit(this);
  Edit_Sequencia->setObjectName(QStringLiteral("Edit_Sequencia"));
  Edit_Banda = new QLineEdit(QStringLiteral("1"), this);
  Edit_Banda->setObjectName(QStringLiteral("Edit_Banda"));
  cxDataAbate = new QDateEdit(this);
  cxDataAbate->setObjectName(QStringLiteral("cxDataAbate"));
  cxDataAbate->setCalendarPopup(true);
  cxDataAbate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  campo(0, "Sequência", Edit_Sequencia);
  campo(1, "Banda", Edit_Banda);
  campo(2, "Data de Abate", cxDataAbate);

  OnShow = [this] { FormShow(); };
  // Escape gives the prompt up as its close box does: no piece is taken.
  KeyPreview = true;
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape) return;
    key = 0;
    SetModalResult(forms::mrCancel);
  };
  OnClose = [this](forms::TCloseAction& a) { FormClose(a); };
  forms::Events(Edit_Sequencia).OnKeyPress = [this](QChar& k) { Edit_SequenciaKeyPress(k); };
  forms::Events(Edit_Banda).OnKeyPress = [this](QChar& k) { Edit_BandaKeyPress(k); };
  forms::Events(Edit_Banda).OnExit = [this] { Edit_BandaExit(); };
  forms::Events(cxDataAbate).OnKeyPress = [this](QChar& k) { cxDataAbateKeyPress(k); };
}

void TF_Recepcao_Produto_Sequencia::FormShow() {
  if (dataAbate_ == 0) {
    const db::Variant minima = BuscaCampo("VESKA_PCP.RECEPCAO_ITEM_RASTREADO", "min(data_abate)",
                                          "id_recepcao_produto", "", idRecepcao_());
    if (!minima.IsNull()) dataAbate_ = minima.AsDateTime();
  }
  const forms::TDateTime proposta = dataAbate_ != 0 ? dataAbate_ : forms::DateOf(DataHoraServidor());
  cxDataAbate->setDate(ParaQDate(proposta));
  // Each piece starts at its sequence, wherever the last one left the focus.
  Edit_Sequencia->setFocus();
  Edit_Sequencia->selectAll();
}

void TF_Recepcao_Produto_Sequencia::FormClose(forms::TCloseAction&) {
  dataAbate_ = DataAbate();
}

std::optional<std::string> TF_Recepcao_Produto_Sequencia::Recusa(const std::string& sequencia,
                                                                 const std::string& banda) {
  int64_t n = 0;
  if (!forms::TryStrToInt(forms::Trim(sequencia), n) || n <= 0) return std::string(kSequenciaInvalida);
  const std::string b = forms::Trim(banda);
  if (b != "1" && b != "2") return std::string(kBandaInvalida);
  return std::nullopt;
}

void TF_Recepcao_Produto_Sequencia::Confirma() {
  // Both values are checked before OK: a piece with no sequence or another band than A/B can
  // never match a row of the traceability map.
  if (auto motivo = Recusa(Edit_Sequencia->text().toStdString(), Edit_Banda->text().toStdString())) {
    forms::MessageDlg(*motivo, forms::mtError, {forms::mbOK});
    QLineEdit* volta = *motivo == kBandaInvalida ? Edit_Banda : Edit_Sequencia;
    volta->setFocus();
    volta->selectAll();
    return;
  }
  SetModalResult(forms::mrOk);
}

void TF_Recepcao_Produto_Sequencia::Edit_SequenciaKeyPress(QChar& Key) {
  if (Key != QChar('\r')) return;
  Key = QChar(0);
  Edit_Banda->setFocus();
}

void TF_Recepcao_Produto_Sequencia::Edit_BandaKeyPress(QChar& Key) {
  if (Key != QChar('\r')) return;
  Key = QChar(0);
  Confirma();
}

void TF_Recepcao_Produto_Sequencia::Edit_BandaExit() {
  const std::string b = forms::Trim(Edit_Banda->text().toStdString());
  if (b == "1" || b == "2") return;
  forms::MessageDlg(kBandaInvalida, forms::mtError, {forms::mbOK});
  forms::Abort();
}

void TF_Recepcao_Produto_Sequencia::cxDataAbateKeyPress(QChar& Key) {
  if (Key != QChar('\r')) return;
  Key = QChar(0);
  Confirma();
}

int TF_Recepcao_Produto_Sequencia::Sequencia() const {
  return static_cast<int>(forms::StrToIntDef(forms::Trim(Edit_Sequencia->text().toStdString()), 0));
}
int TF_Recepcao_Produto_Sequencia::Banda() const {
  return static_cast<int>(forms::StrToIntDef(forms::Trim(Edit_Banda->text().toStdString()), 0));
}
forms::TDateTime TF_Recepcao_Produto_Sequencia::DataAbate() const {
  const QDate d = cxDataAbate->date();
  return forms::EncodeDate(d.year(), d.month(), d.day());
}
