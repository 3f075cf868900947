#include "forms/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "forms/Form.h"
#include "forms/Guard.h"

namespace forms {

namespace {

DialogPresenter*& Installed() {
  static DialogPresenter* presenter = nullptr;
  return presenter;
}

int ResultOf(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return 0;
  }
  return 0;
}

bool Has(const std::vector<int>& v, int code) {
  return std::find(v.begin(), v.end(), code) != v.end();
}

int EscapeResult(const std::vector<int>& buttons) {
  if (Has(buttons, mrCancel)) return mrCancel;
  if (Has(buttons, mrNo)) return mrNo;
  if (Has(buttons, mrOk)) return mrOk;
  return buttons.empty() ? mrCancel : buttons.front();
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

std::string DialogCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Aviso";
    case mtError:
      return "Erro";
    case mtInformation:
      return "Informação";
    case mtConfirmation:
      return "Confirmação";
    case mtCustom:
      break;
  }
  return Application::Instance().Title;
}

std::string ButtonCaption(int result) {
  switch (result) {
    case mrOk:
      return "OK";
    case mrCancel:
      return "Cancelar";
    case mrAbort:
      return "&Abortar";
    case mrRetry:
      return "&Repetir";
    case mrIgnore:
      return "&Ignorar";
    case mrYes:
      return "&Sim";
    case mrNo:
      return "&Não";
    case mrAll:
      return "&Todos";
    case mrNoToAll:
      return "N&ão para todos";
    case mrYesToAll:
      return "Sim para &todos";
    default:
      return "&Ajuda";
  }
}

std::string DescribeDialog(const DialogRequest& r) {
  static const char* kinds[] = {"MessageDlg", "ShowMessage", "MessageBox", "InputQuery"};
  static const char* types[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
  std::string s = std::string(kinds[static_cast<int>(r.kind)]) + " " + types[r.type] + " caption \"" +
                  r.caption + "\" text \"" + r.text + "\"";
  if (r.kind == DialogKind::InputQuery) s += " prompt \"" + r.prompt + "\"";
  return s;
}

DialogPresenter& CurrentDialogPresenter() {
  static QtDialogPresenter qt;
  return Installed() ? *Installed() : qt;
}

DialogPresenter* SetDialogPresenter(DialogPresenter* presenter) {
  DialogPresenter* old = Installed();
  Installed() = presenter;
  return old;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons, int) {
  DialogRequest r;
  r.kind = DialogKind::MessageDlg;
  r.type = type;
  r.caption = DialogCaption(type);
  r.text = msg;
  // Buttons in their fixed order, whatever the order of the set.
  for (int b = mbYes; b <= mbHelp; ++b)
    if (std::find(buttons.begin(), buttons.end(), static_cast<TMsgDlgBtn>(b)) != buttons.end() && b != mbHelp)
      r.buttons.push_back(ResultOf(static_cast<TMsgDlgBtn>(b)));
  if (r.buttons.empty()) r.buttons.push_back(mrOk);
  r.defaultButton = Has(r.buttons, mrOk) ? mrOk : Has(r.buttons, mrYes) ? mrYes : r.buttons.front();
  r.escapeResult = EscapeResult(r.buttons);
  return CurrentDialogPresenter().Present(r);
}

int MessageDlgChoices(const std::string& msg, TMsgDlgType type,
                      const std::vector<std::pair<int, std::string>>& answers, int defaultResult,
                      int escapeResult) {
  DialogRequest r;
  r.kind = DialogKind::MessageDlg;
  r.type = type;
  r.caption = DialogCaption(type);
  r.text = msg;
  for (const auto& [code, caption] : answers) {
    r.buttons.push_back(code);
    r.captions.push_back(caption);
  }
  if (r.buttons.empty()) {
    r.buttons.push_back(mrOk);
    r.captions.emplace_back();
  }
  r.defaultButton = Has(r.buttons, defaultResult) ? defaultResult : r.buttons.front();
  r.escapeResult = Has(r.buttons, escapeResult) ? escapeResult : r.defaultButton;
  return CurrentDialogPresenter().Present(r);
}

void ShowMessage(const std::string& msg) {
  DialogRequest r;
  r.kind = DialogKind::ShowMessage;
  r.type = mtCustom;
  r.caption = Application::Instance().Title;
  r.text = msg;
  r.buttons = {mrOk};
  r.defaultButton = mrOk;
  r.escapeResult = mrOk;
  CurrentDialogPresenter().Present(r);
}

int Application::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  DialogRequest r;
  r.kind = DialogKind::MessageBox;
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      r.type = mtError;
      break;
    case MB_ICONQUESTION:
      r.type = mtConfirmation;
      break;
    case MB_ICONWARNING:
      r.type = mtWarning;
      break;
    case MB_ICONINFORMATION:
      r.type = mtInformation;
      break;
    default:
      r.type = mtCustom;
      break;
  }
  r.caption = caption.empty() ? Instance().Title : caption;
  r.text = text;
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      r.buttons = {IDOK, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      r.buttons = {IDABORT, IDRETRY, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      r.buttons = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      r.buttons = {IDYES, IDNO};
      break;
    case MB_RETRYCANCEL:
      r.buttons = {IDRETRY, IDCANCEL};
      break;
    default:
      r.buttons = {IDOK};
      break;
  }
  const size_t def = (flags >> 8) & 0xF;
  r.defaultButton = r.buttons[std::min(def, r.buttons.size() - 1)];
  r.escapeResult = EscapeResult(r.buttons);
  return CurrentDialogPresenter().Present(r);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  DialogRequest r;
  r.kind = DialogKind::InputQuery;
  r.caption = caption;
  r.prompt = prompt;
  r.value = value;
  r.buttons = {mrOk, mrCancel};
  r.defaultButton = mrOk;
  r.escapeResult = mrCancel;
  if (CurrentDialogPresenter().Present(r) != mrOk) return false;
  value = r.value;
  return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def) {
  std::string value = def;
  return InputQuery(caption, prompt, value) ? value : def;
}

// ---- Qt ---------------------------------------------------------------------------------------

namespace {

// The system's texts break their lines with CR (or CR LF); Qt's labels break only at LF.
QString Lines(const std::string& text) {
  QString t = Q(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  return t;
}

}  // namespace

int QtDialogPresenter::Present(DialogRequest& r) {
  // Over the window the operator works in (the box is centred over its parent).
  QWidget* parent = WindowToOpenOver(nullptr);
  if (r.kind == DialogKind::InputQuery) {
    bool ok = false;
    const QString v =
        QInputDialog::getText(parent, Q(r.caption), Lines(r.prompt), QLineEdit::Normal, Q(r.value), &ok);
    if (!ok) return mrCancel;
    r.value = v.toStdString();
    return mrOk;
  }
  QMessageBox box(parent);
  box.setWindowTitle(Q(r.caption));
  box.setText(Lines(r.text));
  switch (r.type) {
    case mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case mtCustom:
      break;
  }
  std::vector<std::pair<QPushButton*, int>> map;
  for (size_t i = 0; i < r.buttons.size(); ++i) {
    const int code = r.buttons[i];
    const auto role = code == mrCancel || code == mrNo ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    const bool propria = i < r.captions.size() && !r.captions[i].empty();
    QPushButton* b = box.addButton(Q(propria ? r.captions[i] : ButtonCaption(code)), role);
    map.emplace_back(b, code);
    if (code == r.defaultButton) box.setDefaultButton(b);
    if (code == r.escapeResult) box.setEscapeButton(b);
  }
  box.exec();
  for (auto& [b, code] : map)
    if (box.clickedButton() == b) return code;
  return r.escapeResult;
}

// ---- Scripted ----------------------------------------------------------------------------

ScriptedDialogPresenter::ScriptedDialogPresenter(FailFn fail) : fail_(std::move(fail)) {
  previous_ = SetDialogPresenter(this);
}

ScriptedDialogPresenter::~ScriptedDialogPresenter() {
  SetDialogPresenter(previous_);
}

ScriptedDialogPresenter& ScriptedDialogPresenter::Expect(Expectation e) {
  script_.push_back(std::move(e));
  return *this;
}

ScriptedDialogPresenter& ScriptedDialogPresenter::Expect(TMsgDlgType type, const std::string& text,
                                                         int answer) {
  Expectation& e = script_.emplace_back();
  e.type = type;
  e.text = text;
  e.answer = answer;
  return *this;
}

ScriptedDialogPresenter& ScriptedDialogPresenter::ExpectText(const std::string& text, int answer) {
  Expectation& e = script_.emplace_back();
  e.text = text;
  e.answer = answer;
  return *this;
}

ScriptedDialogPresenter& ScriptedDialogPresenter::ExpectInput(const std::string& prompt,
                                                              std::optional<std::string> typed) {
  Expectation& e = script_.emplace_back();
  e.kind = DialogKind::InputQuery;
  e.answer = typed ? mrOk : mrCancel;
  e.input = std::move(typed);
  e.action = [prompt, this](const DialogRequest& r) {
    if (r.prompt != prompt) Fail("input prompt \"" + r.prompt + "\", expected \"" + prompt + "\"");
  };
  return *this;
}

void ScriptedDialogPresenter::Fail(const std::string& message) {
  if (fail_) {
    fail_(message);
    return;
  }
  std::fprintf(stderr, "ScriptedDialogPresenter: %s\n", message.c_str());
  std::abort();
}

int ScriptedDialogPresenter::Present(DialogRequest& r) {
  Record rec{r, r.escapeResult, false};
  std::string why;
  if (next_ >= script_.size()) {
    why = "unexpected dialog: " + DescribeDialog(r);
  } else {
    const Expectation& e = script_[next_];
    if (e.kind && *e.kind != r.kind) why = "kind differs";
    if (e.type && *e.type != r.type) why = "type differs";
    if (e.text && *e.text != r.text) why = "text differs (expected \"" + *e.text + "\")";
    if (e.caption && *e.caption != r.caption) why = "caption differs (expected \"" + *e.caption + "\")";
    if (!why.empty()) why = "dialog " + DescribeDialog(r) + ": " + why;
  }
  if (!why.empty()) {
    records_.push_back(rec);
    Fail(why);
    return r.escapeResult;
  }
  const size_t at = next_++;
  if (auto action = script_[at].action) action(r);  // may script more dialogs
  const Expectation& e = script_[at];
  if (e.input) r.value = *e.input;
  rec.request = r;
  rec.result = e.answer;
  rec.expected = true;
  records_.push_back(rec);
  return e.answer;
}

std::vector<std::string> ScriptedDialogPresenter::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : records_) out.push_back(r.request.text);
  return out;
}

bool ScriptedDialogPresenter::VerifyAllShown() {
  if (Pending() == 0) return true;
  const auto& e = script_[next_];
  Fail(std::to_string(Pending()) + " expected dialog(s) not shown; next: \"" + e.text.value_or("<any text>") +
       "\"");
  return false;
}

void ScriptedDialogPresenter::Clear() {
  script_.clear();
  next_ = 0;
  records_.clear();
}

// ---- Cursor ------------------------------------------------------------------------------

namespace {
int cursorDepth = 0;
}

HourglassCursor::HourglassCursor() {
  ++cursorDepth;
  if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassCursor::~HourglassCursor() {
  --cursorDepth;
  if (qApp) QApplication::restoreOverrideCursor();
}

bool HourglassCursor::Active() {
  return cursorDepth > 0;
}

}  // namespace forms
