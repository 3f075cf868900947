// kolbrite-host: plays the host ERP. It opens an ERP database file, leaves the session
// parameters in the session table, loads the plug-in, binds it, and offers the library's
// windows from its menu. --headless runs one scripted task and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CertificatePrint.h"
#include "GuideForms.h"
#include "Host.h"
#include "HostWindow.h"
#include "StandAlonePrint.h"
#include "db/Session.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/OutputFile.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "matrixprint/Render.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using host::kDemoUser;

// The host's messages on the C streams (standard error is unbuffered; what goes to standard
// output is flushed at once, as a caller may read it from a pipe while the host runs).
void ErrorLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}
void Output(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Without windows, the library's messages go to standard error and take their default answer.
class StandardErrorDialogs : public forms::DialogPresenter {
 public:
  int Present(forms::DialogRequest& request) override {
    ErrorLine(request.text);
    if (request.defaultButton) return request.defaultButton;
    return request.buttons.empty() ? forms::mrOk : request.buttons.front();
  }
};

// A whole number of a command-line value, from `min` to `max`; forms::Exception "<what>: <text>"
// otherwise (the same reading for the orders and every numeric option).
int ParseNumber(const QString& text, int min, int max, const std::string& what) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok || n < min || n > max) throw forms::Exception(what + ": " + text.toStdString());
  return n;
}

std::vector<int> ParseOrders(const QString& text) {
  std::vector<int> orders;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts))
    orders.push_back(ParseNumber(part, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                 "Pedido inválido"));
  if (orders.empty()) throw forms::Exception("Informe os pedidos com --orders.");
  return orders;
}

// Refuses an --out or --pdf path that names something other than a regular file, before the
// print stamps anything (forms::CheckOutputFile).
void CheckOutputs(const QCommandLineParser& parser) {
  if (parser.isSet("out") && parser.value("out") != "-")
    forms::CheckOutputFile(parser.value("out").toStdString());
  if (parser.isSet("pdf")) forms::CheckOutputFile(parser.value("pdf").toStdString());
}

// Writes the printed pages to --out (text, "-" for standard output) and --pdf.
void WritePages(const QCommandLineParser& parser, const std::string& text,
                const std::vector<mp::Page>& pages) {
  if (parser.isSet("out")) {
    const QString out = parser.value("out");
    if (out == "-")
      Output(text);
    else
      forms::WriteOutputFile(out.toStdString(), text);
  }
  if (parser.isSet("pdf")) {
    std::string error;
    if (!mp::WritePdf(pages, parser.value("pdf").toStdString(), &error)) throw forms::Exception(error);
  }
}

// The exit status of a headless task that the library ended with the silent abort: nothing was
// printed or written, and a script must not take it for a print.
constexpr int kExitAborted = 3;

// A password read from standard input: its first line, of at most this many bytes, so that an
// endless input (a device, a stream that never ends its line) is refused instead of held.
constexpr size_t kMaxPasswordBytes = 1024;

// The first line of standard input without its line break (LF or CR LF); false when it holds
// more than `max` bytes, of which no more than one past the bound is read.
bool ReadPasswordLine(std::string& line, size_t max) {
  line.clear();
  for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) {
    if (line.size() > max) return false;  // room was kept for a CR before the LF
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() <= max;
}

// Binds the library, runs one print with the messages on standard error, unbinds, and writes
// the pages. `print` fills the result, the text and the pages.
template <typename Fn>
int RunHeadlessPrint(host::Host& h, const QCommandLineParser& parser, Fn&& print) {
  CheckOutputs(parser);
  h.LoadAndBind();
  StandardErrorDialogs dialogs;
  forms::SetDialogPresenter(&dialogs);
  host::PrintResult r;
  std::string text;
  std::vector<mp::Page> pages;
  print(r, text, pages);
  forms::SetDialogPresenter(nullptr);
  h.Unload();
  if (r.outcome == host::PrintResult::Failed) throw forms::Exception(r.message);
  if (r.outcome == host::PrintResult::Aborted) {
    ErrorLine("kolbrite-host: a impressão foi interrompida pela biblioteca; nenhuma página foi gravada");
    return kExitAborted;
  }
  WritePages(parser, text, pages);
  return 0;
}

// --headless print ENTRY_POINT: prints the orders' document (a stand-alone entry point: the
// items of the scratch table) and writes its pages.
int HeadlessPrint(host::Host& h, const QCommandLineParser& parser) {
  const QStringList args = parser.positionalArguments();
  if (args.isEmpty()) throw forms::Exception("Informe o ponto de entrada de impressão.");
  const std::string entryPoint = args.front().toStdString();
  if (host::IsStandAlone(entryPoint))
    return RunHeadlessPrint(h, parser,
                            [&](host::PrintResult& r, std::string& text, std::vector<mp::Page>& pages) {
                              host::StandAlonePrint print(h);
                              r = print.Print(entryPoint);
                              text = print.PagesText();
                              pages = print.Pages();
                            });
  const std::vector<int> orders = ParseOrders(parser.value("orders"));
  const int document = parser.isSet("document")
                           ? ParseNumber(parser.value("document"), 1, std::numeric_limits<int>::max(),
                                         "Número de documento inválido (de 1 em diante)")
                           : 1;
  return RunHeadlessPrint(h, parser,
                          [&](host::PrintResult& r, std::string& text, std::vector<mp::Page>& pages) {
                            host::CertificatePrint print(h);
                            print.ShowShipment(print.ShipmentOf(orders.front()));
                            if (host::IsGuide(entryPoint)) print.Window().VizuviRadioGroup1->SetItemIndex(0);
                            r = print.Print(entryPoint, orders, document);
                            text = print.PagesText();
                            pages = print.Pages();
                          });
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes "-plugin"/"--plugin" for its own plug-ins: read ours before QApplication sees it.
  std::string pluginPath;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--plugin" || a == "-plugin") && i + 1 < argc) {
      pluginPath = argv[++i];
    } else if (a.rfind("--plugin=", 0) == 0) {
      pluginPath = a.substr(9);
    } else {
      args.push_back(argv[i]);
    }
  }
  // The command line is read before the application object: --help and bad options need no
  // display, and a headless task picks the offscreen platform before Qt starts.
  QStringList arguments;
  for (char* a : args) arguments << QString::fromLocal8Bit(a);
  QCommandLineParser parser;
  parser.setApplicationDescription(u"Stand-in host ERP for the Kolbrite plug-in library"_s);
  const QCommandLineOption help = parser.addHelpOption();
  parser.addOption({u"db"_s, u"ERP database file (created as a demo database when missing)."_s, u"file"_s});
  parser.addOption({u"user"_s, u"Database user."_s, u"name"_s, QString::fromLatin1(kDemoUser)});
  parser.addOption(
      {u"password"_s,
       u"Password of the demo user only (others: KOLBRITE_PASSWORD or --password-stdin, so that no "_s
       u"password shows in the process list)."_s,
       u"password"_s});
  parser.addOption(
      {u"password-stdin"_s, u"Reads the database user's password from the first line of standard input."_s});
  parser.addOption({u"language"_s, u"Language: 1 Portuguese, 2 Spanish, 3 English."_s, u"n"_s, u"1"_s});
  parser.addOption({u"company"_s, u"Default company."_s, u"code"_s, u"1"_s});
  parser.addOption({u"plugin"_s, u"The plug-in library (default: next to the program)."_s, u"file"_s});
  parser.addOption({u"headless"_s, u"Runs a task without windows: bind, print ENTRY_POINT."_s, u"task"_s});
  parser.addOption({u"orders"_s, u"Orders to print (print), separated by commas."_s, u"n[,n...]"_s});
  parser.addOption({u"document"_s, u"Number of the document printed (print)."_s, u"n"_s});
  parser.addOption(
      {u"out"_s, u"Writes the printed pages as text to the file (- for standard output)."_s, u"file"_s});
  parser.addOption({u"pdf"_s, u"Writes the printed pages as PDF."_s, u"file"_s});
  parser.addPositionalArgument(u"entry"_s, u"Printing entry point (print)."_s);
  if (!parser.parse(arguments)) {
    ErrorLine("kolbrite-host: " + parser.errorText().toStdString() + "\n");
    const std::string help = parser.helpText().replace("<executable_name>", "kolbrite-host").toStdString();
    std::fwrite(help.data(), 1, help.size(), stderr);
    return 2;
  }
  if (parser.isSet(help)) {
    Output(parser.helpText().replace("<executable_name>", "kolbrite-host").toStdString());
    return 0;
  }
  // The task is checked before anything is opened: a mistyped one makes no database.
  if (parser.isSet("headless")) {
    const QString task = parser.value("headless");
    if (task != "bind" && task != "print") {
      ErrorLine("kolbrite-host: unknown task " + task.toStdString() + " (bind or print)");
      return 2;
    }
  }

  host::Options options;
  options.database = parser.value("db").toStdString();
  options.user = parser.value("user").toStdString();
  if (parser.isSet("password")) {
    if (options.user != kDemoUser) {
      ErrorLine(std::string("kolbrite-host: --password is taken only for the demo user ") + kDemoUser +
                "; give other users' passwords through KOLBRITE_PASSWORD or --password-stdin");
      return 2;
    }
    options.password = parser.value("password").toStdString();
  } else if (parser.isSet("password-stdin")) {
    if (!ReadPasswordLine(options.password, kMaxPasswordBytes)) {
      ErrorLine("kolbrite-host: the password on standard input is longer than " +
                std::to_string(kMaxPasswordBytes) + " bytes (one line is read)");
      return 2;
    }
  } else if (const char* env = std::getenv("KOLBRITE_PASSWORD")) {
    options.password = env;
  }
  if (options.password.empty() && options.user != kDemoUser) {
    ErrorLine("kolbrite-host: the password of " + options.user + " is missing");
    return 2;
  }
  try {
    options.language =
        ParseNumber(parser.value("language"), 1, 3, "Idioma inválido (1 português, 2 espanhol, 3 inglês)");
    options.company =
        ParseNumber(parser.value("company"), 1, 99999, "Código de empresa inválido (de 1 a 99999)");
  } catch (const forms::Exception& e) {
    ErrorLine("kolbrite-host: " + e.Message());
    return 2;
  }
  options.plugin = pluginPath;

  if (parser.isSet("headless")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  } else if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    ErrorLine("kolbrite-host: no display to open the windows on; run a task with --headless");
    return 1;
  }
  int qtArgc = static_cast<int>(args.size());
  args.push_back(nullptr);
  QApplication app(qtArgc, args.data());
  QApplication::setApplicationName("kolbrite-host");

  host::Host h(options);
  if (parser.isSet("headless")) {
    const QString task = parser.value("headless");
    try {
      h.OpenDatabase();
      if (task == "bind") {
        h.LoadAndBind();
        h.Unload();
        Output("bound\n");
        return 0;
      }
      return HeadlessPrint(h, parser);
    } catch (const forms::EAbort&) {
      ErrorLine("kolbrite-host: a tarefa " + task.toStdString() + " foi interrompida");
      return kExitAborted;
    } catch (const std::exception& e) {
      ErrorLine(e.what());
      return 1;
    }
  }
  try {
    h.OpenDatabase();
    h.LoadAndBind();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Kolbrite", QString::fromStdString(e.what()));
    return 1;
  }
  host::HostWindow w(h);
  w.show();
  return app.exec();
}
