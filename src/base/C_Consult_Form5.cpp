#include "base/C_Consult_Form5.h"

#include "base/Toolbar.h"
#include "forms/Guard.h"
#include "report/Printing.h"

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("F_Consult_Form5"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
  ToolButton1 = ToolBar1->addSeparator();
  ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
  B_Localiza = base::AddToolButton(ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
  b_detalhe = base::AddToolButton(ToolBar1, "b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
  b_imprime = base::AddToolButton(ToolBar1, "b_imprime", "&Imprime", "Imprimir os dados da consulta");
  b_grafico = base::AddToolButton(ToolBar1, "b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
  base::HideToolButton(ToolBar1, b_grafico);
  PrintDialog1 = report::Printing().NewPrintDialog(this);
  PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
}

void TF_Consult_Form5::B_LocalizaClick() {
  SetActiveControl(nullptr);
}

void TF_Consult_Form5::CliqueTitulo(dbc::TColumn& Column, dbc::TDBGrid& grid) {
  base::OrdenaPorTitulo(grid.DataSet(), Column.FieldName);
}
