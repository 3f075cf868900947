#pragma once
// Translated texts: numbered strings and component captions per window in three languages
// (1 Portuguese, 2 Spanish, 3 English), switched at run time.
//
//   LanguageDispatcher::Instance().SetActiveLanguage(3);   // every live TranslatedTexts re-applies
//   TranslatedTexts siLang(this, "siLang_F_DetailGrid5");   // one per window, child of it
//   siLang.AddString("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete
//   record?"}); siLang.GetText("IDS_0")                                 // in the active language
//   siLang.AddCaption(B_Grava, {"&Grava", "&Graba", "&Save"});  // label/button/group/action/window
//   siLang.AddHint(B_Grava, {...});                          // tool tips
//   siLang.Add({pt, es, en}, [](const std::string& t) {...}); // any other property
//
// A text missing in a language (empty) falls back to Portuguese. An unknown string id gives "".
// Languages outside 1..3 are taken as 1.
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace forms {

using LanguageTexts = std::array<std::string, 3>;  // Portuguese, Spanish, English

class TranslatedTexts;

class LanguageDispatcher {
 public:
  static LanguageDispatcher& Instance();
  int ActiveLanguage() const { return active_; }
  void SetActiveLanguage(int language);
  static const char* LanguageName(int language);  // "Portuguese", "Spanish", "English"

 private:
  friend class TranslatedTexts;
  std::vector<TranslatedTexts*> live_;
  int active_ = 1;
};

class TranslatedTexts : public QObject {
 public:
  explicit TranslatedTexts(QObject* owner, const std::string& name = "");
  ~TranslatedTexts() override;

  void AddString(const std::string& id, const LanguageTexts& texts);
  std::string GetText(const std::string& id) const;
  std::string GetText(const std::string& id, int language) const;

  void AddCaption(QObject* component, const LanguageTexts& texts);
  void AddHint(QObject* component, const LanguageTexts& texts);
  void Add(const LanguageTexts& texts, std::function<void(const std::string&)> apply);
  // Writes every caption and hint for the active language (done on each switch and on Add).
  void Apply();

 private:
  struct Binding {
    LanguageTexts texts;
    std::function<void(const std::string&)> apply;
    QPointer<QObject> component;  // null for free bindings
    bool bound = false;
  };
  void Bind(QObject* component, const LanguageTexts& texts, std::function<void(const std::string&)> apply);
  static const std::string& Pick(const LanguageTexts& texts, int language);
  void ApplyOne(const Binding& b) const;
  std::map<std::string, LanguageTexts> strings_;
  std::vector<Binding> bindings_;
};

}  // namespace forms
