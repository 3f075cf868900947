#pragma once
// TF_EtiquetasDevidas: the offer of the labels a station owes. Its text says how many and which
// (TextoEtiquetasDevidas); below it each label has a check box, grouped by reception (a reception's
// box ticks or clears all of its labels). The labels the printer never held whole come ticked; those
// it may have printed (it held every byte, or the station's run ended while it sent) come unticked
// and say so. "Imprimir as marcadas" (Enter) prints the ticked ones again, and the unticked ones are
// owed no more; "Agora não" (Esc) leaves everything owed. Space ticks or clears the label chosen.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "forms/Form.h"
#include "reception/U_EtiquetaDevida.h"

namespace recepcao {

class TF_EtiquetasDevidas : public forms::TForm {
  Q_OBJECT

 public:
  TF_EtiquetasDevidas(std::vector<TEtiquetaDevida>& devidas, QWidget* owner = nullptr);

  QLabel* lblMsg;
  QLabel* lblInstrucao;
  QTreeWidget* tvEtiquetas;
  QPushButton* btnOk;
  QPushButton* btnNao;

  // The labels' ticks as the operator left them (Marcada).
  void Aplica();

 private:
  std::vector<TEtiquetaDevida>& devidas_;
  std::vector<QTreeWidgetItem*> itens_;  // one per label, in the order given
};

// Shows the offer modally; true when the operator chose to print the ticked labels (each label's
// Marcada then says whether it is one).
bool EscolheEtiquetasDevidas(std::vector<TEtiquetaDevida>& devidas);

// How the offer names a label and what it knows of it.
std::string DescricaoEtiquetaDevida(const TEtiquetaDevida& devida);

}  // namespace recepcao
