#pragma once
// The system's printer and port names and where they lead.
//
// Names (LPT1, COM2, PRN, a printer name, a share such as \\HOST\ZEBRA) resolve through the
// printer configuration, an INI file whose path is the environment variable KB_PRINTERS_INI (or
// SetConfigPath), else $XDG_CONFIG_HOME/kolbrite/printers.ini (~/.config/...). Sections and keys are
// matched without regard to case:
//
//   [Settings]
//   SpoolFolder=/var/spool/kolbrite   ; folder of the file targets
//   CupsServer=/run/cups/cups.sock    ; or host[:port]; libcups' own default when missing
//   DefaultPrinter=ZEBRA              ; else the CUPS default destination
//   WriteTimeout=30                   ; seconds a device or TCP printer may take no data (1 to 3600)
//                                     ; before it counts as stopped
//   StopLimit=600                     ; seconds a stopped printer is waited for (1 to 86400)
//   [Ports]                           ; port names: resolved, not listed as printers
//   LPT1=/dev/usb/lp0                 ; a device (or device:/dev/usb/lp0); it must exist
//   COM1=tcp:192.168.0.20             ; a TCP printer, port 9100 unless given (tcp:host:port)
//   PRN=cups:Generic_Text             ; a CUPS queue
//   [Printers]                        ; printer names, listed first among the installed printers
//   \\PLANTA\ZEBRA=tcp:10.0.0.5:9100
//   ETIQUETAS=file:etiquetas.prn      ; appended to a file of that name in the spool folder
//
// A name the configuration does not know resolves to the CUPS destination of that name, if any.
// Nothing else can be reached: a name from outside never becomes a path to write.
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "forms/core/Exception.h"

namespace printers {

// Codes of the printer errors beyond errno's own meaning (Error::Code, RawPrinter::ErrorCode):
// A TCP printer that took every byte of the document (the system saw all of them acknowledged) and
// then reset the connection instead of closing it in order: it may or may not have printed it.
constexpr int kDroppedAfterTaking = ECONNABORTED;
// A print queue that accepted the job and then aborted or cancelled it: it did not print.
constexpr int kJobNotPrinted = 0x0508;  // IPP server-error-job-canceled
// Whether a code says that the printer could not be reached at all: a network printer that is off,
// rebooting or out of the network (connection refused, host or network unreachable, no answer to
// the connection), a device whose node is gone (a USB printer unplugged or switched off). Such a
// printer is a stop of its port, as one that takes no data.
bool Unreachable(int code);

// A printer or port that could not be reached or written; Code is errno or the IPP status.
class Error : public forms::Exception {
 public:
  Error(const std::string& message, int code) : forms::Exception(message), code_(code) {}
  int Code() const { return code_; }
  std::string ClassName() const override { return "EPrinterError"; }

 private:
  int code_;
};

enum class TargetKind { Device, Tcp, Cups, File };

struct Target {
  TargetKind kind = TargetKind::Cups;
  std::string path;   // Device: the device; File: the full path inside the spool folder
  std::string host;   // Tcp
  int port = 9100;    // Tcp
  std::string queue;  // Cups
};

// The configuration file in use; an empty path restores the environment's choice.
std::string ConfigPath();
void SetConfigPath(const std::string& path);

// Where a name leads; nothing when it leads nowhere.
std::optional<Target> Resolve(const std::string& name);

// The printers of the configuration's [Printers] section, in file order, then the CUPS
// destinations not already listed.
std::vector<std::string> InstalledPrinters();
// The configured default printer, else the CUPS default, else the first installed, else "".
std::string DefaultPrinter();

// The process's current printer: the default until someone picks another.
std::string CurrentPrinter();
void SetCurrentPrinter(const std::string& name);

// The CUPS server of the configuration ("" for libcups' default).
std::string CupsServer();

// How long a write to a device or TCP printer may wait for the printer to take data before it
// fails with ETIMEDOUT (the configuration's WriteTimeout, 30 s when missing or out of range).
std::chrono::milliseconds WriteTimeout();

// How long a document waits for a printer that stopped taking data (a paper or ribbon change)
// before it fails with ETIMEDOUT (the configuration's StopLimit, 600 s when missing or out of
// range; never less than the write time-out).
std::chrono::milliseconds StopLimit();

}  // namespace printers
