#pragma once
// A scale for tests and the demo: sends weight frames on a serial line (one end of a
// pseudo-terminal pair) or to the clients of a TCP port on loopback, from its own thread.
//
// Frame formats:
//   Fixed      start character, stability character (StableChar or UnstableChar), the weight
//              in Width digits with Decimals implied decimals (zero-padded; negative weights
//              get a leading '-'), then Stop.          "\x02 001234\r\n" = 1.234 kg stable
//   Bracketed  "[" weight with a point and Decimals decimals, Width characters "]" with a
//              leading "U" inside the brackets when unstable, then Stop.   "[U012.50]\r\n"
// A corrupt frame replaces the first digit of the weight by 'x'.
//
//   sim::ScaleSim sim(spec);
//   sim.Sequence = {{10.0, false}, {12.5, true}};   // played in order, the last one repeated
//   sim.StartSerial(path) / sim.StartTcp(0) -> port;  sim.Stop();
//   RequestChar != 0: frames are sent only as answers to that character (weight request).
//
// A box stays on the scale until it is lifted: a reading with Hold set is sent again and again
// until Take() is called (a Take() that comes before the held reading is reached lifts it as soon
// as it is reached), as a real scale shows a box's weight until someone takes the box off.
//   sim.Sequence = {{0.0}, {12.5, false}, {12.5, true, false, /*Hold=*/true}, {0.0}};
//   ... the box is confirmed ...  sim.Take();
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

namespace sim {

enum class FrameFormat { Fixed, Bracketed };

struct FrameSpec {
  FrameFormat Format = FrameFormat::Fixed;
  std::string Start = "\x02";
  std::string Stop = "\r\n";
  char StableChar = ' ';
  char UnstableChar = 'M';
  int Width = 6;
  int Decimals = 3;
};

struct Reading {
  double Weight = 0;
  bool Stable = true;
  bool Corrupt = false;
  bool Hold = false;  // repeated until taken (Take)
  // Noise in place of a frame: these bytes as they stand (garbage, a frame cut short), or
  // nothing at all for one interval (a silent scale).
  std::string Raw{};
  bool Silent = false;
};

std::string MakeFrame(const FrameSpec& spec, const Reading& r);

class ScaleSim {
 public:
  explicit ScaleSim(FrameSpec spec = {});
  ~ScaleSim();

  std::vector<Reading> Sequence{{0.0, true}};
  bool Repeat = false;     // start the sequence again after its end (else repeat the last)
  int IntervalMs = 20;     // between frames
  char RequestChar = 0;    // answer mode
  int CorruptEvery = 0;    // every n-th frame corrupt (0: none)
  int ByteIntervalMs = 0;  // > 0: each frame goes out one byte at a time, this far apart
  // While paused the scale sends nothing (a scale switched off, a cable pulled); its clients stay
  // connected and the sequence resumes where it stood.
  std::atomic<bool> Paused{false};

  void StartSerial(const std::string& device);
  int StartTcp(int port = 0);  // returns the port listened on
  void Stop();
  // Closes the connected TCP clients (the port keeps listening).
  void DropClients();
  // Writes raw text at once (to the serial line or every client).
  void SendRaw(const std::string& text);
  int FramesSent() const { return sent_; }
  // Lifts the box on the scale: the held reading (the one shown now, or the next one reached)
  // gives way to the rest of the sequence.
  void Take() { ++takes_; }
  // What the scale shows from its next frame on, while it runs: the readings replace the
  // sequence and play from their first (a box put on, taken off); lifts not yet used are dropped.
  void Load(std::vector<Reading> readings);
  // The last reading of the sequence (of the last load, once it is played) was sent: what came
  // before it all went out.
  bool PlayedThrough() const { return playedThrough_; }
  int Clients() const;

 private:
  std::string NextFrame();
  std::string FrameOf(Reading r);
  void Run();
  void WriteAll(const std::string& bytes);
  void Emit(const std::string& frame);
  FrameSpec spec_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> takes_{0};
  int serialFd_ = -1;
  std::mutex serialMutex_;
  LoopbackServer server_;
  size_t index_ = 0;
  std::mutex loadMutex_;
  std::vector<Reading> loaded_;
  bool hasLoad_ = false;
  std::atomic<bool> playedThrough_{false};
};

}  // namespace sim
