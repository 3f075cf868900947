#include "forms/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace forms {

LanguageDispatcher& LanguageDispatcher::Instance() {
  static LanguageDispatcher d;
  return d;
}

namespace {

// Qt's own windows (the print dialog, standard buttons and input boxes) speak the active language
// too: Qt's translation of Brazilian Portuguese or Spanish, none for English.
void InstallQtTranslator(int language) {
  static QTranslator* installed = nullptr;
  // The application and language the installed translator is for: the same language asked
  // again (the library's load and its bind both set it) keeps it instead of reading it again.
  static const QCoreApplication* installedIn = nullptr;
  static int installedFor = 0;
  if (!QCoreApplication::instance()) return;
  if (installedIn == QCoreApplication::instance() && installedFor == language) return;
  installedIn = QCoreApplication::instance();
  installedFor = language;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const char* file = language == 2 ? "qtbase_es" : language == 3 ? nullptr : "qtbase_pt_BR";
  if (!file) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromLatin1(file), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  installed = translator.release();
}

}  // namespace

void LanguageDispatcher::SetActiveLanguage(int language) {
  active_ = (language >= 1 && language <= 3) ? language : 1;
  InstallQtTranslator(active_);
  const auto live = live_;  // applying may create or destroy nothing, but stay safe
  for (TranslatedTexts* t : live)
    if (std::find(live_.begin(), live_.end(), t) != live_.end()) t->Apply();
}

const char* LanguageDispatcher::LanguageName(int language) {
  switch (language) {
    case 2:
      return "Spanish";
    case 3:
      return "English";
    default:
      return "Portuguese";
  }
}

TranslatedTexts::TranslatedTexts(QObject* owner, const std::string& name) : QObject(owner) {
  setObjectName(QString::fromStdString(name));
  LanguageDispatcher::Instance().live_.push_back(this);
}

TranslatedTexts::~TranslatedTexts() {
  auto& live = LanguageDispatcher::Instance().live_;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::string& TranslatedTexts::Pick(const LanguageTexts& texts, int language) {
  const int i = (language >= 1 && language <= 3) ? language - 1 : 0;
  return texts[static_cast<size_t>(i)].empty() ? texts[0] : texts[static_cast<size_t>(i)];
}

void TranslatedTexts::AddString(const std::string& id, const LanguageTexts& texts) {
  strings_[id] = texts;
}

std::string TranslatedTexts::GetText(const std::string& id) const {
  return GetText(id, LanguageDispatcher::Instance().ActiveLanguage());
}

std::string TranslatedTexts::GetText(const std::string& id, int language) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : Pick(it->second, language);
}

void TranslatedTexts::Bind(QObject* component, const LanguageTexts& texts,
                           std::function<void(const std::string&)> apply) {
  Binding b;
  b.texts = texts;
  b.component = component;
  b.bound = component != nullptr;
  b.apply = std::move(apply);
  bindings_.push_back(std::move(b));
  ApplyOne(bindings_.back());
}

void TranslatedTexts::AddCaption(QObject* component, const LanguageTexts& texts) {
  Bind(component, texts, [component](const std::string& t) {
    const QString q = QString::fromStdString(t);
    if (auto* btn = qobject_cast<QAbstractButton*>(component))
      btn->setText(q);
    else if (auto* l = qobject_cast<QLabel*>(component))
      l->setText(q);
    else if (auto* g = qobject_cast<QGroupBox*>(component))
      g->setTitle(q);
    else if (auto* a = qobject_cast<QAction*>(component))
      a->setText(q);
    else if (auto* w = qobject_cast<QWidget*>(component))
      w->setWindowTitle(q);
  });
}

void TranslatedTexts::AddHint(QObject* component, const LanguageTexts& texts) {
  Bind(component, texts, [component](const std::string& t) {
    const QString q = QString::fromStdString(t);
    if (auto* a = qobject_cast<QAction*>(component))
      a->setToolTip(q);
    else if (auto* w = qobject_cast<QWidget*>(component))
      w->setToolTip(q);
  });
}

void TranslatedTexts::Add(const LanguageTexts& texts, std::function<void(const std::string&)> apply) {
  Bind(nullptr, texts, std::move(apply));
}

void TranslatedTexts::ApplyOne(const Binding& b) const {
  if (b.bound && !b.component) return;  // the component is gone
  b.apply(Pick(b.texts, LanguageDispatcher::Instance().ActiveLanguage()));
}

void TranslatedTexts::Apply() {
  for (const auto& b : bindings_) ApplyOne(b);
}

}  // namespace forms
