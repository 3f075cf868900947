#pragma once
// The texts a shown window does not show whole, each measured with the font metrics and the style
// of the widget that draws it: grid titles and cells (the header's and the view's own size hints),
// labels and buttons (their size hints against the room they were given).
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> TextosCortadosNaJanela(QWidget& janela, int linhasPorGrade = 50) {
  QApplication::processEvents();
  std::vector<std::string> cortados;
  auto cortado = [&](QWidget* w, const QString& onde, const QString& texto) {
    cortados.push_back(w->objectName().toStdString() + " " + onde.toStdString() + " \"" +
                       texto.toStdString() + "\"");
  };
  for (QWidget* w : janela.findChildren<QWidget*>()) {
    if (w->window() != &janela || !w->isVisibleTo(&janela)) continue;
    if (auto* grade = qobject_cast<QTableView*>(w)) {
      const QAbstractItemModel* m = grade->model();
      if (!m) continue;
      QHeaderView* titulos = grade->horizontalHeader();
      for (int c = 0; c < m->columnCount(); ++c) {
        if (grade->isColumnHidden(c)) continue;
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        if (!titulo.isEmpty() && titulos->isVisible() &&
            titulos->sectionSizeHint(c) > titulos->sectionSize(c))
          cortado(grade, QStringLiteral("title"), titulo);
        for (int r = 0; r < std::min(m->rowCount(), linhasPorGrade); ++r) {
          const QModelIndex i = m->index(r, c);
          const QString texto = i.data().toString();
          if (!texto.isEmpty() && grade->columnSpan(r, c) == 1 &&
              grade->sizeHintForIndex(i).width() > grade->columnWidth(c))
            cortado(grade, QStringLiteral("cell"), texto);
        }
      }
    } else if (auto* rotulo = qobject_cast<QLabel*>(w)) {
      // Labels that elide their text on purpose (their whole text in a tip) and labels that shrink
      // their font to fit draw otherwise.
      if (std::string(w->metaObject()->className()) != "QLabel" || rotulo->property("textoElidido").toBool())
        continue;
      if (!rotulo->text().isEmpty() && !rotulo->wordWrap() && rotulo->sizeHint().width() > rotulo->width())
        cortado(rotulo, QStringLiteral("label"), rotulo->text());
    } else if (auto* botao = qobject_cast<QAbstractButton*>(w)) {
      if (!botao->text().isEmpty() && botao->sizeHint().width() > botao->width())
        cortado(botao, QStringLiteral("button"), botao->text());
    }
  }
  return cortados;
}

}  // namespace testsupport
