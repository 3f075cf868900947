#pragma once
// The library's life cycle toward the host: load, DBSync, the reception entry point, the
// printing entry points and LibExit. The exported extern "C" functions (Exports.cpp) call these.
#include <functional>
#include <string>
#include <vector>

namespace db {
class Session;
}
class QWidget;

namespace kb {

// Load: the library-wide objects in their order, then the short date format "dd/mm/yyyy".
// hostFolder is where the host program lives (its translation file for the grids).
void LibraryLoad(const std::string& hostFolder);
bool LibraryLoaded();
// LibExit: frees the library-wide objects in their creation order.
void LibraryExit();

// DBSync: binds the library to the host's open session (every call starts over).
void DBSync(db::Session* handle);

// The reception list window as the entry point sees it; the reception unit installs the factory.
class ReceptionWindow {
 public:
  virtual ~ReceptionWindow() = default;
  virtual void ShowModal() = 0;
  virtual void Show() = 0;
};
using ReceptionWindowFactory = std::function<ReceptionWindow*()>;
void SetReceptionWindowFactory(ReceptionWindowFactory factory);
// Ex_F_Recepcao_Produto: the server-clock check and the modal or modeless window.
void Ex_F_Recepcao_Produto(bool modal);
// The modeless reception windows still open (owned by the library until LibExit).
int OpenReceptionWindows();

// The printing entry points, by exported name.
struct PrintingEntryPoint {
  const char* name;
  const char* routine;
  const char* windowClass;  // the class of the window the argument refers to
  // Calls the routine with the argument exactly as received (the address of the host's
  // variable that holds its certificate window).
  void (*call)(void* window);
};
const std::vector<PrintingEntryPoint>& PrintingEntryPoints();
const PrintingEntryPoint* FindPrintingEntryPoint(const std::string& name);

// The library-wide objects in their creation order (names, for tests and diagnostics).
std::vector<std::string> LibraryObjectNames();

}  // namespace kb
