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
// printer that resets with bytes still unacknowledged lost the document: ECONNRESET; one that
// resets after acknowledging every byte may have printed it: kDroppedAfterTaking; one that does
// not close within the write time-out has stopped with the document and is waited for as below,
// ETIME past the stop limit, its close then heard in the background); a CUPS job completed (the
// queue's backend delivered it: a job the queue aborts or cancels fails with kJobNotPrinted, and
// a queue that is stopped, or holds the job, is a stop as below). A printer that cannot be reached
// (Unreachable: off, rebooting, unplugged) is a stop too: Open tries it again until the stop limit;
// past it the open fails with the code met, and the printer is tried in the background (without
// sending anything) until it answers, which ends its stop; meanwhile every open of it fails at
// once with that code. A document to a device or file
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
  // A printer that cannot be reached: tried again, as a stop, up to the stop limit (then tried in
  // the background until it answers); false with the code met. `attempt` connects or opens and
  // returns the descriptor, or -1 with errno set.
  bool Reach(const std::string& key, const std::function<int()>& attempt);
  // The CUPS job, followed until the queue printed it, gave it up or stopped past the limit.
  bool FollowJob();
  // The target holds every byte of the document: the scope hears of it once.
  void Taken();
  // A device gone in the middle of a document; false with its code.
  bool DeviceGone(int code);

  std::string name_;
  Target target_;
  bool open_ = false;
  bool inDocument_ = false;
  bool locked_ = false;
  bool terminal_ = false;  // a tty: its output queue must drain
  bool device_ = false;    // a character device: its write path must go idle
  bool wrote_ = false;     // this descriptor wrote something
  bool shut_ = false;      // a socket whose sending side is shut
  bool dead_ = false;      // a device gone under the descriptor
  bool taken_ = false;     // the target was heard to hold every byte of the document
  size_t written_ = 0;     // bytes of the document this descriptor wrote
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
// background until it closes or resets, the target busy meanwhile). A printer that cannot be
// reached for the write time-out, and a print queue that is stopped or holds the job, are stops
// as well. The observer hears, on the writer's thread, of each stop once (stopped true, with the
// printer or port name the document was opened with, and the kind of stop) and once of its end
// (the printer took data again, answers again, or its queue prints again); it must not block.
// Nothing else of a stop reaches the writer.
enum class StopKind {
  NoData,       // it takes no data (paper, ribbon, cover)
  Unreachable,  // it cannot be reached (off, rebooting, unplugged, out of the network)
  Queue,        // its print queue is stopped or holds the job
};
using StopObserver = std::function<void(const std::string& name, bool stopped, StopKind kind)>;
void SetStopObserver(StopObserver observer);
// Whether the printer of that name is in a stop now.
bool Stopped(const std::string& name);

// How a document ended at its target.
enum class Outcome {
  Delivered,  // the target took all of it (a TCP printer: and closed in order; a queue: printed it)
  Failed,     // it did not get all of it (or its queue did not print it): not printed
  Uncertain,  // every byte reached it, and it dropped the connection without confirming
};

// While alive, a document of this thread whose rest goes on in the background reports there how
// it ended (`ended`), on the background sender's thread before the document stops counting as
// pending; and every document of this thread reports, on whichever thread sees it, the moment the
// target holds all of its bytes (`taken`: a TCP printer acknowledged every byte, a device drained,
// a queue took the job), before its confirmation (a TCP printer's close, a queue's completion).
// Scopes nest: each enclosing scope hears of it too, the innermost first.
class DeliveryScope {
 public:
  explicit DeliveryScope(std::function<void(Outcome)> ended, std::function<void()> taken = {});
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  // Whether a document of this scope (or of one nested in it) went on in the background.
  bool HandedOver() const { return handedOver_; }

 private:
  friend class RawPrinter;
  std::function<void(Outcome)> ended_;
  std::function<void()> taken_;
  bool handedOver_ = false;
  DeliveryScope* previous_;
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
