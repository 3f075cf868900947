#pragma once
// The lines a plain-text editor shows on the screen, as Qt lays its text out in the shown window
// (the blocks a scrolled view has not laid out yet are laid out first).
#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> LinhasNaTela(QPlainTextEdit& editor) {
  QApplication::processEvents();
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(editor.document()->documentLayout());
  std::vector<std::string> linhas;
  for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next()) {
    if (layout) layout->ensureBlockLayout(b);
    const QTextLayout* l = b.layout();
    for (int i = 0; i < l->lineCount(); ++i)
      linhas.push_back(b.text().mid(l->lineAt(i).textStart(), l->lineAt(i).textLength()).toStdString());
  }
  if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  return linhas;
}

}  // namespace testsupport
