#pragma once
// Message dialogs, input queries and the hourglass cursor.
//
//   MessageDlg(text, mtConfirmation, {mbYes, mbNo})  -> mrYes (6) / mrNo (7) ...
//   ShowMessage(text)                                 -> information box with an OK button
//   Application::MessageBox(text, caption, MB_YESNO | MB_ICONWARNING) -> IDYES (6) / IDNO (7)
//   InputQuery(caption, prompt, value)                -> true on OK, value changed
//   InputBox(caption, prompt, default)                -> the typed text, default on Cancel
//   { HourglassCursor wait; ... }                     -> wait cursor until the scope ends
//
// Results are the platform codes: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
// Every dialog goes through the current DialogPresenter: QtDialogPresenter by default (real
// message boxes), ScriptedDialogPresenter in tests (records each dialog and answers from a
// script; an unexpected dialog is a test failure).
//
// MessageDlg captions: mtWarning "Aviso", mtError "Erro", mtInformation "Informação",
// mtConfirmation "Confirmação", mtCustom the application title. Button captions: "OK",
// "Cancelar", "&Sim", "&Não", "&Abortar", "&Repetir", "&Ignorar", "&Todos", "N&ão para todos",
// "Sim para &todos", "&Ajuda". A closed box (Escape, window close) answers Cancel when it has a
// Cancel button, No when it has No and no Cancel, else its only/first button's code.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/Application.h"

namespace forms {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo = {mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel = {mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel = {mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore = {mbAbort, mbRetry, mbIgnore};

enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
  mrClose = 11
};

// MessageBox flags and results.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_TOPMOST = 0x40000
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

int MessageDlg(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons, int helpCtx = 0);
// A question whose answers have words of their own: each answer's result code and caption, in
// the order shown; Enter gives `defaultResult`, a box closed without a button `escapeResult`.
int MessageDlgChoices(const std::string& msg, TMsgDlgType type,
                      const std::vector<std::pair<int, std::string>>& answers, int defaultResult,
                      int escapeResult);
void ShowMessage(const std::string& msg);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def);

// What kind of call showed a dialog.
enum class DialogKind { MessageDlg, ShowMessage, MessageBox, InputQuery };

// One dialog as the presenter sees it. `buttons` are the result codes in display order.
struct DialogRequest {
  DialogKind kind = DialogKind::MessageDlg;
  TMsgDlgType type = mtCustom;  // the icon (MessageBox: from its flags; ShowMessage: mtCustom)
  std::string caption;
  std::string text;
  std::vector<int> buttons;
  std::vector<std::string> captions;  // the buttons' own captions, in their order (empty: the standard ones)
  int defaultButton = 0;              // result code of the default button
  int escapeResult = 0;               // result when the box is closed without a button
  std::string prompt;                 // InputQuery
  std::string value;                  // InputQuery: in and out
};

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows the dialog and returns the result code (InputQuery: mrOk or mrCancel, value updated).
  virtual int Present(DialogRequest& request) = 0;
};

// The presenter in use; never null (the Qt one when none was set).
DialogPresenter& CurrentDialogPresenter();
// Sets the presenter; nullptr restores the Qt one. Returns the previous one (null when it was
// the Qt one).
DialogPresenter* SetDialogPresenter(DialogPresenter* presenter);

class QtDialogPresenter : public DialogPresenter {
 public:
  int Present(DialogRequest& request) override;
};

// The scripted presenter for tests: installs itself while it lives, records every dialog and
// answers each from the next expectation, in order. A dialog that does not match the next
// expectation, or comes when none is left, calls the failure function (which a test points at
// its framework) and is answered with its escape result.
class ScriptedDialogPresenter : public DialogPresenter {
 public:
  using FailFn = std::function<void(const std::string& message)>;
  // Without a failure function an unexpected dialog prints itself and aborts the process.
  explicit ScriptedDialogPresenter(FailFn fail = nullptr);
  ~ScriptedDialogPresenter() override;

  // Written with designated initializers: a member left out matches anything (every member has
  // its default initializer, so leaving one out is not a missing initializer).
  struct Expectation {
    std::optional<DialogKind> kind{};
    std::optional<TMsgDlgType> type{};
    std::optional<std::string> text{};     // exact
    std::optional<std::string> caption{};  // exact
    int answer = mrOk;
    std::optional<std::string> input{};                  // InputQuery: the value typed
    std::function<void(const DialogRequest&)> action{};  // runs before the answer is given
  };
  // Appends an expectation; returns *this for chaining.
  ScriptedDialogPresenter& Expect(Expectation e);
  ScriptedDialogPresenter& Expect(TMsgDlgType type, const std::string& text, int answer);
  ScriptedDialogPresenter& ExpectText(const std::string& text, int answer);
  ScriptedDialogPresenter& ExpectInput(const std::string& prompt, std::optional<std::string> typed);

  int Present(DialogRequest& request) override;

  struct Record {
    DialogRequest request;
    int result = 0;
    bool expected = true;
  };
  const std::vector<Record>& Records() const { return records_; }
  std::vector<std::string> Texts() const;
  size_t Pending() const { return script_.size() - next_; }
  // Fails (through the failure function) when expectations are left; returns whether all ran.
  bool VerifyAllShown();
  void Clear();

 private:
  void Fail(const std::string& message);
  FailFn fail_;
  std::vector<Expectation> script_;
  size_t next_ = 0;
  std::vector<Record> records_;
  DialogPresenter* previous_ = nullptr;
};

// Wait cursor for a scope; restored on exceptions too. Nests.
class HourglassCursor {
 public:
  HourglassCursor();
  ~HourglassCursor();
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
  static bool Active();
};

// Text of a dialog type's caption and of a button.
std::string DialogCaption(TMsgDlgType type);
std::string ButtonCaption(int result);
std::string DescribeDialog(const DialogRequest& r);

}  // namespace forms
