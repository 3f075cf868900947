#pragma once
// Label printers for tests and for the simulator program: a network one and a serial one.
//
// A network label printer: listens on TCP (127.0.0.1 unless told otherwise), accepts
// connections one after the other and keeps every byte of each connection, in order. When a
// folder is given, each connection is also written to "<folder>/connection-NNNN.prn" (NNNN from
// 0001) once it closes.
//
//   sim::LabelPrinterSim printer;
//   int port = printer.Start(0);          // 0: any free port
//   ... send a label to tcp:127.0.0.1:port ...
//   printer.Received(0)                   // the bytes of the first connection, after it closed
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// What a label printer prints of the bytes it reads, in order, across connections: a format from
// "^XA" to "^XZ" prints when its end arrives ("^XA" inside an open format changes nothing: the
// next label merges into a cut one); "~JA" (cancel all) discards the open format; the printer
// switched off loses it too. Commands are matched without regard to case.
class PrintedLabels {
 public:
  void Feed(const std::string& bytes);
  void PowerOff();
  // The formats printed so far, each from its "^XA" to its "^XZ".
  const std::vector<std::string>& Labels() const { return printed_; }
  // Whether a format is open (started, not ended).
  bool Open() const { return open_; }

 private:
  std::string pending_;  // the last bytes, when they may begin a command
  std::string format_;
  bool open_ = false;
  std::vector<std::string> printed_;
};
// The labels a printer prints of one stream of bytes.
std::vector<std::string> LabelsPrinted(const std::string& bytes);

// A printer that loses some labels: every `every`-th connection (counting from 1) is reset once
// the printer has read `after` bytes of it, or, when `after` is negative, once the sender closed
// its side (the printer took the whole label and then lost it: head opened, media out, power
// cut). What it read is recorded as for any other connection.
struct PrinterResets {
  int every = 0;  // 0: never
  long after = -1;
};

class LabelPrinterSim {
 public:
  LabelPrinterSim() = default;
  ~LabelPrinterSim() { Stop(); }
  LabelPrinterSim(const LabelPrinterSim&) = delete;
  LabelPrinterSim& operator=(const LabelPrinterSim&) = delete;

  // Listens and starts accepting; returns the port. Throws std::runtime_error.
  int Start(int port = 9100, const std::string& host = "127.0.0.1", const std::string& folder = "");
  void Stop();
  int Port() const { return port_; }
  // Set before Start.
  void SetResets(PrinterResets resets) { resets_ = resets; }
  // A printer that closes each connection as soon as it has read the end of the label's format
  // ("^XZ"), once more bytes of it arrived that it leaves unread (the sender's trailing line end):
  // the sender sees a reset, though every byte of the label was taken and it prints.
  void SetCloseAtFormatEnd(bool close) { closeAtEnd_ = close; }
  // Each label it prints is also written to "<folder>/label-NNNN.prn" (NNNN from 0001). Set before
  // Start.
  void SetLabelFolder(const std::string& folder) { labelFolder_ = folder; }
  // The printer switched off: it no longer listens (connections are refused), the connection it
  // was reading is reset and what it held of an open format is lost. SwitchOn listens again on the
  // same port. Each returns once done.
  void SwitchOff();
  void SwitchOn();
  bool SwitchedOff() const { return off_; }
  // The labels it printed so far (see PrintedLabels).
  std::vector<std::string> Printed();
  // The printer stops reading for `ms` milliseconds from now (its paper or ribbon is being
  // changed, its cover is open), neither the connection it is reading nor new ones (the system
  // still completes their connection), then reads on. A stall while one runs ends at the later end.
  void Stall(std::chrono::milliseconds ms);
  // Hold(true) stops it reading until Hold(false), which also ends a stall.
  void Hold(bool held);
  // Whether it stalls now.
  bool Stalled() const;

  // The bytes of the n-th connection (0-based) once it has closed; "" after the timeout.
  std::string Received(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  size_t Connections();
  // Waits until at least n connections have closed.
  bool WaitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  void Loop();
  // The listening socket on host_:port_ (port_ 0: a free one); -1 and errno when it cannot be had.
  int Listen(std::chrono::milliseconds patience);
  // Bytes read: what they print.
  void Read(const std::string& bytes);
  void LoseFormat();

  int fd_ = -1;
  int port_ = 0;
  std::string host_ = "127.0.0.1";
  std::string folder_;
  std::string labelFolder_;
  PrinterResets resets_;
  std::atomic<bool> closeAtEnd_{false};
  std::atomic<bool> off_{false};
  std::atomic<bool> listening_{false};  // as the loop last left it
  std::atomic<bool> stop_{false};
  // The end of the current stall, in steady-clock ticks (0: none).
  std::atomic<std::chrono::steady_clock::rep> stalledUntil_{0};
  std::atomic<bool> held_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
  PrintedLabels printed_;
};

// A serial label printer on a pseudo-terminal of its own: the program writes to Path() (a /dev/pts
// path, as a COM port maps to one, or a link to it) and every byte it sends is kept, in order. The line uses
// software flow control, as a serial label printer's does: Hold(true) sends XOFF and reads no
// more (the paper or the ribbon is being changed), so the program's writes stop at once;
// Hold(false) sends XON and reads on. When a file is given, what is read is appended to it as it
// comes.
class SerialLabelPrinterSim {
 public:
  SerialLabelPrinterSim() = default;
  ~SerialLabelPrinterSim() { Stop(); }
  SerialLabelPrinterSim(const SerialLabelPrinterSim&) = delete;
  SerialLabelPrinterSim& operator=(const SerialLabelPrinterSim&) = delete;

  // Makes the line and starts reading; returns its path. Throws std::runtime_error. With `link`,
  // that path is made a symbolic link to the line (the device node to map as the port), and the
  // path returned is the link's. With `labelFolder`, each label printed is written there as
  // "label-NNNN.prn".
  std::string Start(const std::string& file = "", const std::string& link = "",
                    const std::string& labelFolder = "");
  void Stop();
  std::string Path();
  // The printer unplugged (or switched off): its device node goes (the link is removed, the line
  // hangs up: a write to a descriptor opened before fails). Plug makes a new line and puts the link
  // back to it. Only with a link; each returns once done.
  void Unplug();
  void Plug();
  // The labels it printed so far (see PrintedLabels).
  std::vector<std::string> Printed();
  void Hold(bool held);
  // Holds the line for `ms` milliseconds from now, then lets it go again by itself (a stall while
  // one runs ends at the later end).
  void Stall(std::chrono::milliseconds ms);
  // Every byte read so far.
  std::string Received();

 private:
  void Loop();
  // A new line (raw, with software flow control) and, with a link, the link to it.
  void MakeLine();

  int master_ = -1;
  int slave_ = -1;  // kept open: the line stays up between the program's openings
  std::string path_;
  std::string link_;
  std::string file_;
  std::string labelFolder_;
  PrintedLabels printed_;
  // The loop is asked to unplug (1) or plug (2) the line, and says when done (0).
  std::atomic<int> request_{0};
  std::condition_variable requestCv_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
  // The timed stall: its end, and the thread that lets the line go then.
  std::mutex stallMutex_;
  std::condition_variable stallCv_;
  std::chrono::steady_clock::time_point stallEnd_{};
  bool stalling_ = false;
  std::thread stallThread_;
};

}  // namespace sim
