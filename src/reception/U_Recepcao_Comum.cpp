#include "reception/U_Recepcao_Comum.h"

#include <QVBoxLayout>

#include "forms/Sound.h"

namespace recepcao {

QToolButton* Botao(QWidget* dono, const char* nome, const char* texto) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromUtf8(nome));
  b->setText(QString::fromUtf8(texto));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QFrame* Painel(QWidget* dono, const char* nome) {
  auto* f = new QFrame(dono);
  f->setObjectName(QString::fromUtf8(nome));
  return f;
}

QLabel* Legenda(QWidget* dono, const char* texto) { return new QLabel(QString::fromUtf8(texto), dono); }

dbc::TDBEdit* EditCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo) {
  auto* e = new dbc::TDBEdit(dono);
  e->setObjectName(QString::fromUtf8(nome));
  e->SetDataSource(ds);
  e->SetDataField(campo);
  return e;
}

dbc::TDBText* TextoCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo) {
  auto* t = new dbc::TDBText(dono);
  t->setObjectName(QString::fromUtf8(nome));
  t->SetDataSource(ds);
  t->SetDataField(campo);
  return t;
}

QFrame* PainelPaletizar(QWidget* dono, TF_FramePaletizar*& frame) {
  QFrame* painel = Painel(dono, "pnlPaletizar");
  painel->setMinimumWidth(260);
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(0, 0, 0, 0);
  frame = new TF_FramePaletizar(painel);
  frame->setObjectName(QStringLiteral("F_FramePaletizar1"));
  v->addWidget(frame);
  return painel;
}

void TocaSom(bool arquivoEncontrado, const std::string& arquivo) {
  try {
    if (arquivoEncontrado)
      forms::PlaySound(arquivo);
    else
      forms::Beep();
  } catch (...) {
  }
}

}  // namespace recepcao
