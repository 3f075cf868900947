// The serial packet splitter: start and stop strings, a packet size and a stream fed in pieces
// of the sizes the input chooses, as a port delivers them.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "devices/ComPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  fuzz::Input in(data, size);
  devices::TComDataPacket packet;
  packet.StartString = in.Text(4);
  packet.StopString = in.Text(4);
  packet.IncludeStrings = in.Byte() % 2;
  packet.Size = in.Byte() % 32;
  size_t total = 0;
  packet.OnPacket = [&](const std::string& p) { total += p.size(); };
  const uint8_t piece = static_cast<uint8_t>(in.Byte() % 16 + 1);
  const std::string stream = in.Rest();
  for (size_t i = 0; i < stream.size(); i += piece) packet.Feed(stream.substr(i, piece));
  (void)total;
  return 0;
}
