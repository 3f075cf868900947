#pragma once
// TF_AguardaIntegracao: the sign that the station waits for an outside system (the integration
// endpoint's reply): a small window on top of the others, with the text and the seconds gone,
// that takes no input while it is up. AguardaIntegracao runs a blocking exchange on a worker
// thread and keeps the station's windows painted meanwhile, the sign shown once the wait lasts.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <string>

#include "forms/Form.h"

class TF_AguardaIntegracao : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_AguardaIntegracao(QWidget* owner = nullptr);

  QLabel* lblMensagem;
  QLabel* lblTempo;
  QProgressBar* pbAguarda;

  void SetTexto(const std::string& texto);
  // The seconds the wait has lasted, shown under the text.
  void SetSegundos(int segundos);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Runs `trabalho` (a blocking call that touches neither windows nor the database) on a thread of
// its own; on the GUI thread of a widget application the sign appears after `atrasoMs` and the
// station's windows stay painted (they take no input until it ends, but for a modal window that
// opens over the sign meanwhile, which is answered as usual). Elsewhere it runs in place. An exception of
// `trabalho` is raised again here.
void AguardaIntegracao(const std::string& texto, const std::function<void()>& trabalho, int atrasoMs = 300);
