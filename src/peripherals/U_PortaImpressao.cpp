#include "peripherals/U_PortaImpressao.h"

#include <QVBoxLayout>

#include "base/Toolbar.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/IniFile.h"
#include "forms/core/SysUtils.h"

const char* const kArquivoPortaImpressao = ".\\PORTA_IMPRESSAO_ETIQUETA.INI";

std::optional<std::string> LePortaImpressao() {
  return forms::ReadPortFile(kArquivoPortaImpressao);
}

TF_PortaImpressao::TF_PortaImpressao(QWidget* owner) : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("F_PortaImpressao"));
  SetCaption("Porta Impressão");
  resize(300, 140);
  b_OK = base::AddToolButton(ToolBar1, "b_OK", "&OK", "Confirma a Porta de Impressão");
  GroupBox1 = new QGroupBox(QStringLiteral("Porta"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* layout = new QVBoxLayout(GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  for (const char* p :
       {"PRN", "TSPRN", "GENERIC", "LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4"})
    ComboBox1->addItem(QString::fromUtf8(p));
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText(QString());
  layout->addWidget(ComboBox1);
  ClientLayout->addWidget(GroupBox1);
  forms::Connect(b_OK, &QToolButton::clicked, this, [this] { b_OKClick(); });
  OnShow = [this] {
    TF_Single_Form5::FormShow();
    FormShow();
  };
  FormCreate();
}

void TF_PortaImpressao::FormShow() {
  if (const auto porta = LePortaImpressao()) ComboBox1->setEditText(QString::fromStdString(*porta));
}

void TF_PortaImpressao::b_OKClick() {
  const std::string porta = ComboBox1->currentText().toStdString();
  if (porta.empty()) {
    forms::MessageDlg("A porta de impressão não foi selecionada!", forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  // Written beside and renamed over the old file: a failed write leaves the old port.
  try {
    forms::WritePortFile(kArquivoPortaImpressao, porta);
  } catch (const std::exception& e) {
    throw forms::Exception(std::string("I/O error: ") + e.what());
  }
  Close();
}
