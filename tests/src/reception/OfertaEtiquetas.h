#pragma once
// The offer of owed labels (recepcao::TF_EtiquetasDevidas) as the operator answers it in its real
// modal loop: what it says and lists (each label's line and tick), then the answer: the labels to
// tick or untick first (by a piece of their line, with the space bar), and "Imprimir as marcadas"
// (a click) or "Agora não" (Escape).
// Inside a window that a test hook runs (no modal loop of its own to return to), the offer is
// answered the same way from the hook's call, the window shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "reception/U_EtiquetaDevidaOferta.h"
#include "support/RealModal.h"

struct OfertaVista {
  std::string texto;
  // Each label's line, and whether it came ticked, in the order listed.
  std::vector<std::pair<std::string, bool>> etiquetas;
  // The receptions it groups them under.
  std::vector<std::string> recepcoes;
};

class ProximaOferta {
 public:
  enum Resposta { Imprime, AgoraNao };
  explicit ProximaOferta(Resposta resposta, std::vector<std::string> alterna = {})
      : responde_([this, resposta, alterna = std::move(alterna)](recepcao::TF_EtiquetasDevidas& w) {
          vista_.texto = w.lblMsg->text().toStdString();
          for (int i = 0; i < w.tvEtiquetas->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = w.tvEtiquetas->topLevelItem(i);
            vista_.recepcoes.push_back(r->text(0).toStdString());
            for (int j = 0; j < r->childCount(); ++j)
              vista_.etiquetas.emplace_back(r->child(j)->text(0).toStdString(),
                                            r->child(j)->checkState(0) == Qt::Checked);
          }
          for (const std::string& pedaco : alterna) {
            QTreeWidgetItem* achado = nullptr;
            for (QTreeWidgetItemIterator it(w.tvEtiquetas); *it; ++it)
              if ((*it)->parent() && (*it)->text(0).toStdString().find(pedaco) != std::string::npos)
                achado = *it;
            ASSERT_NE(achado, nullptr) << "no label " << pedaco << " in the offer";
            w.tvEtiquetas->setFocus();
            w.tvEtiquetas->setCurrentItem(achado);
            QTest::keyClick(w.tvEtiquetas, Qt::Key_Space);
          }
          if (resposta == Imprime)
            kbtest::Click(w, "btnOk");
          else
            QTest::keyClick(&w, Qt::Key_Escape);
        }),
        arm_([this](recepcao::TF_EtiquetasDevidas& w) { responde_(w); }),
        gancho_(forms::ModalHooks::Add([this](forms::TForm& f) {
          auto* w = dynamic_cast<recepcao::TF_EtiquetasDevidas*>(&f);
          if (!w || noGancho_ || arm_.Acted() || !DentroDeGancho(*w)) return false;
          noGancho_ = true;
          responde_(*w);
          return true;
        })) {}
  ~ProximaOferta() {
    forms::ModalHooks::Remove(gancho_);
    if (noGancho_) arm_.Cancel();
  }
  ProximaOferta(const ProximaOferta&) = delete;
  ProximaOferta& operator=(const ProximaOferta&) = delete;
  const OfertaVista& Vista() const { return vista_; }
  bool Acted() const { return noGancho_ || arm_.Acted(); }
  void Cancel() { arm_.Cancel(); }

 private:
  // A modal window under a test hook stands open without a loop of its own.
  static bool DentroDeGancho(const QWidget& oferta) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* f = dynamic_cast<forms::TForm*>(w);
      if (f && w != &oferta && w->isVisible() && w->isModal() && !f->InModalLoop()) return true;
    }
    return false;
  }
  OfertaVista vista_;
  std::function<void(recepcao::TF_EtiquetasDevidas&)> responde_;
  kbtest::NextModal<recepcao::TF_EtiquetasDevidas> arm_;
  bool noGancho_ = false;
  int gancho_;
};
