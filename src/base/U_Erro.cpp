#include "base/U_Erro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

#include "base/C_Form5.h"
#include "base/FalhaBanco.h"
#include "base/U_ProcessarContabilizacaoInconsistencia.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

base::LibraryWindow<TF_Erro> F_Erro;

namespace {

void ExecutaBloco(const std::string& bloco) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add(bloco);
  q.ExecSQL();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_Erro"));
  SetCaption("Mensagem");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet(QStringLiteral("QDialog#F_Erro { background: white; border: 1px solid #808080; }"));
  resize(440, 200);
  auto* layout = new QHBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
  Image1->setAlignment(Qt::AlignTop);
  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  auto* right = new QVBoxLayout;
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("&OK"));
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setMinimumWidth(80);
  right->addWidget(Image2);
  right->addWidget(Memo1, 1);
  right->addWidget(SpeedButton1, 0, Qt::AlignRight);
  layout->addWidget(Image1);
  layout->addLayout(right, 1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Copiarinformaestcnicas1 = base::AddMenuItem(PopupMenu1, nullptr, "Copiarinformaestcnicas1",
                                              "Copiar informações técnicas", QKeySequence());
  Fechar1 = base::AddMenuItem(PopupMenu1, nullptr, "Fechar1", "Fechar", QKeySequence(Qt::Key_Return));
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  forms::Connect(Memo1, &QWidget::customContextMenuRequested, this,
                 [this](const QPoint& p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
  SetDefaultButton(SpeedButton1);
  forms::Connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  forms::Connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
  forms::Connect(Copiarinformaestcnicas1, &QAction::triggered, this,
                 [this] { Copiarinformaestcnicas1Click(); });
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E) {
  const std::string mensagem = E.what();
  if (mensagem.find("CTB_ONLINE") != std::string::npos) {
    MostraInconsistencias();
    return;
  }
  std::string traduzida;
  if (base::BancoOcupado(E)) {
    // The plant's words for a database another station keeps busy (no query waits for it).
    traduzida = base::kBancoOcupado;
  } else {
    try {
      db::TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.Add("select veska.pkg_erro.mensagem_erro(:1) mensagem from dual");
      q.ParamByName("1").SetAsString(mensagem);
      q.Open();
      traduzida = q.FieldByName("mensagem").AsString();
    } catch (const std::exception&) {
      // No session yet, or the translation itself failed: the raw text is all there is.
      traduzida = mensagem;
    }
  }
  if (isVisible()) {
    // Raised while this window shows another error (inside its own modal loop): a message box
    // of its own says it in the same words, and this window keeps the error it shows.
    forms::MessageDlg(traduzida, forms::mtError, {forms::mbOK});
    return;
  }
  sMensagemTecnica = mensagem;
  Memo1->setPlainText(QString::fromStdString(traduzida));
  ShowModal();
}

void TF_Erro::MostraInconsistencias() {
  // The clean-up block runs however this ends, the recording of the inconsistencies included.
  std::exception_ptr falha;
  try {
    ExecutaBloco(
        "BEGIN"
        "  VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
        "END;");
    auto janela = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(parentWidget());
    janela->Q_Inconsistencia.Close();
    janela->Q_Inconsistencia.Open();
    if (!janela->Q_Inconsistencia.IsEmpty()) janela->ShowModal();
  } catch (...) {
    falha = std::current_exception();
  }
  ExecutaBloco(
      "BEGIN"
      "  VESKA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
      "  DELETE VESKA_FIS.INCONSISTENCIA_CONTABILIZACAO;"
      "END;");
  if (falha) std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click() {
  SetModalResult(forms::mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click() {
  const QString texto = QStringLiteral("****** Mensagem Exibida ******\n") + Memo1->toPlainText() +
                        QStringLiteral("\n\n****** Mensagem Técnica ******\n") +
                        QString::fromStdString(sMensagemTecnica);
  QGuiApplication::clipboard()->setText(texto);
}
