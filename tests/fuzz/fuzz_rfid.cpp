// The RFID antenna's message cutter: a delimiter, a tag length and the message received.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "db/Variant.h"
#include "peripherals/U_RFID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  fuzz::Input in(data, size);
  TReaderRFID reader;
  reader.antena = static_cast<int16_t>(in.Byte() % 8);
  reader.delimitador = in.Text(3);
  reader.tamanho_tag = static_cast<int32_t>(in.Byte()) - 8;
  const std::string last = in.Text(32);
  const std::string message = in.Rest();
  ExtrairTagRFID(db::Variant(message), reader.delimitador);
  ProcessarLeituraRFID(db::Variant(message), db::Variant(last), reader);
  return 0;
}
