#pragma once
// Raw output to a printer or port name: the bytes reach the device, the TCP printer, the CUPS
// queue (as a raw job) or the spool file unchanged.
//
// The steps mirror a spooler's: Open reaches the target (opens the device or file, connects the
// socket, reaches the CUPS server), StartDocument creates the job, Write sends bytes, EndDocument
// schedules the job, Close lets the target go. Each step reports failure by its result, with
// ErrorCode (errno or the IPP status) and ErrorText; a CUPS job that is started and not ended is
// cancelled by Close.
//
// A document counts as sent (EndDocument true) only once the target took its bytes: a device's
// write path is idle and, for a terminal, its output queue is empty; a TCP printer acknowledged
// every byte and then, once this end shut its sending side, closed the connection in order (a
// printer that resets instead lost the document: ECONNRESET; one that does not close within the
// write time-out has stopped with the document and is waited for as below, ETIME past the stop
// limit, its close then heard in the background); a CUPS job was accepted. A document to a device or file
// holds an exclusive lock on it (across threads and processes) from StartDocument to EndDocument, so that two
// writers' bytes never mix. When a device or TCP printer stops taking data in the middle of a document for
// longer than the stop limit (below), or the thread's cancel flag is raised, the rest of the document still
// goes, in the background, holding the device, as soon as the printer takes data again: no document is ever
// cut or has another's bytes after its start. Until then, other documents to that target fail at once in this
// process (EBUSY) and wait for the lock in others.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "printers/Printers.h"

typedef struct _http_s http_t;

namespace printers {

class RawPrinter {
 public:
  RawPrinter() = default;
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;
  ~RawPrinter();

  bool Open(const std::string& name);
  // Data type "RAW" sends the bytes untouched; any other is handed to CUPS as plain text.
  bool StartDocument(const std::string& title, const std::string& dataType = "RAW");
  bool StartPage();
  bool Write(const std::string& bytes);
  bool EndPage();
  bool EndDocument();
  bool Close();

  bool IsOpen() const { return open_; }
  int JobId() const { return jobId_; }
  int ErrorCode() const { return errorCode_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  bool Fail(int code, const std::string& text);
  bool FailErrno(const std::string& what);
  bool FailCups(const std::string& what);
  bool FailStalled(int code);
  bool LockTarget();
  // The descriptor and what is left of the document go on in the background.
  void HandOver(const std::string& rest);

  std::string name_;
  Target target_;
  bool open_ = false;
  bool inDocument_ = false;
  bool locked_ = false;
  bool terminal_ = false;  // a tty: its output queue must drain
  bool device_ = false;    // a character device: its write path must go idle
  bool wrote_ = false;     // this descriptor wrote something
  bool shut_ = false;      // a socket whose sending side is shut
  std::string key_;        // what identifies the target among this process's writers
  int fd_ = -1;
  http_t* http_ = nullptr;
  int jobId_ = 0;
  int errorCode_ = 0;
  std::string errorText_;
};

// One raw document to a name; Error with the failing step's text and code.
void SendRaw(const std::string& name, const std::string& bytes,
             const std::string& title = "Spooler Document Name");
// A file's bytes as one raw job: 0 when scheduled, else the error code (errno or IPP status).
int SpoolFile(const std::string& name, const std::string& path,
              const std::string& title = "Spooler Document Name");

// While alive, the waits of this thread's writes (for the printer to take data, for the device
// lock, for the device to drain) end with ECANCELED as soon as *flag is true. Scopes nest.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// A printer that takes no data for the write time-out has stopped (a paper or ribbon change, a
// cover opened): the document waits for it, and the documents after it wait their turn, up to the
// stop limit (printers::StopLimit) counted from the start of the stop; what the printer does not
// take by then fails with ETIMEDOUT and goes on in the background as above (a TCP printer that
// took the bytes and does not close in order by then: ETIME, its connection kept in the
// background until it closes or resets, the target busy meanwhile). The observer hears,
// on the writer's thread, of each stop once (stopped true, with the printer or port name the
// document was opened with) and once of its end (the printer took data again); it must not
// block. Nothing else of a stop reaches the writer.
using StopObserver = std::function<void(const std::string& name, bool stopped)>;
void SetStopObserver(StopObserver observer);
// Whether the printer of that name is in a stop now.
bool Stopped(const std::string& name);

// While alive, a document of this thread whose rest goes on in the background reports there how
// it ended: delivered(true) once the target took all of it (a TCP printer: and closed in order),
// delivered(false) when the target failed. It runs on the background sender's thread before the
// document stops counting as pending. Scopes nest: each enclosing scope hears of it too, the
// innermost first.
class DeliveryScope {
 public:
  explicit DeliveryScope(std::function<void(bool delivered)> delivered);
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;

 private:
  std::function<void(bool)> delivered_;
  const std::function<void(bool)>* previous_;
};

// Documents of this process whose rest is still being sent (or drained) in the background.
int PendingDocuments();
// The printer or port names (as the documents were opened with) of those documents, each once.
std::vector<std::string> PendingPrinters();
// Those of the documents the target does not hold whole yet (leaving out a TCP printer's that took
// every byte and whose close is awaited): the process's end would cut them.
std::vector<std::string> PendingCutPrinters();
// Waits until none is pending; false when the time ran out.
bool WaitPendingDocuments(std::chrono::milliseconds timeout);

// Testing hooks: what a device's driver reports, for the rules that decide when a device took its
// bytes. queuedBytes: the bytes still in the output queue (TIOCOUTQ); writeIdle: the write path is
// idle (poll for writing). An empty member asks the driver itself.
struct DeviceReports {
  std::function<int(int fd)> queuedBytes{};
  std::function<bool(int fd)> writeIdle{};
};
void SetDeviceReports(DeviceReports reports);

}  // namespace printers
