#include "base/U_RelatorioExportar.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/C_Print_Form5.h"
#include "base/Toolbar.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner)
    : forms::TForm(owner), exportador_(new TF_Print_Form5(forms::Application::Instance().Owner())) {
  setObjectName(QStringLiteral("F_RelatorioExportar"));
  SetCaption("Exportar");
  KeyPreview = true;
  auto* layout = new QVBoxLayout(this);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
  ToolBar1->addSeparator();
  B_Localiza = base::AddToolButton(ToolBar1, "B_Localiza", "&Salvar", "Salvar");
  b_detalhe = base::AddToolButton(ToolBar1, "b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
  b_imprime = base::AddToolButton(ToolBar1, "b_imprime", "&Imprime", "Imprimir os dados da consulta");
  b_grafico = base::AddToolButton(ToolBar1, "b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
  for (QToolButton* hidden : {b_detalhe, b_imprime, b_grafico}) base::HideToolButton(ToolBar1, hidden);
  layout->addWidget(ToolBar1);

  auto* form = new QFormLayout();
  auto* pathRow = new QHBoxLayout();
  caminho = new QLineEdit(this);
  caminho->setObjectName(QStringLiteral("caminho"));
  b_arquivo = new QToolButton(this);
  b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
  b_arquivo->setText(QStringLiteral("..."));
  pathRow->addWidget(caminho, 1);
  pathRow->addWidget(b_arquivo);
  form->addRow(QStringLiteral("Caminho"), pathRow);
  cxComboFormaExportar = new QComboBox(this);
  cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
  cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
  form->addRow(QStringLiteral("Formato"), cxComboFormaExportar);
  layout->addLayout(form);

  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { Close(); });
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
  forms::Connect(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(); });
  OnShow = [this] { FormShow(); };
  OnKeyPress = [this](QChar& key) { forms::EnterAsTab(*this, key); };
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
  delete exportador_;
}

void TF_RelatorioExportar::FormShow() {
  cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick() {
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), caminho->text());
  if (!file.isEmpty()) caminho->setText(file);
}

void TF_RelatorioExportar::B_LocalizaClick() {
  SetActiveControl(nullptr);
  const std::string path = caminho->text().toStdString();
  if (path.empty()) {
    forms::MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                      forms::mtInformation, {forms::mbOK});
    SetActiveControl(caminho);
    return;
  }
  if (cxComboFormaExportar->currentText() == "PDF") {
    if (ppRelatorio) exportador_->exportar_pdf(*ppRelatorio, path + ".pdf");
  } else if (cxComboFormaExportar->currentText() == "Excel") {
    if (Q_Registro) exportador_->exportar_excel2(*Q_Registro, path);
  }
}
