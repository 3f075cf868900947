// JSON replies: the JSON reader, whose compact text must read back to the same text, and the PIX
// API's reply objects read from it (problem details, payload location, immediate charge, charge
// with due date) and written again. The first byte picks the reply object. Invalid JSON or a
// reply the objects refuse is a proper answer; a crash or a sanitizer report is not.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "forms/core/Exception.h"
#include "net/Json.h"
#include "pix/PixSchemas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return -1;
  fuzz::Input in(data, size);
  const int kind = in.Byte() % 4;
  const std::string text = in.Rest();
  try {
    const net::JsonValue v = net::JsonValue::Parse(text);
    // Read back once the text is settled: a number may change its kind on the first reading
    // ("-0" as a float writes "-0", read again an integer 0), never after.
    const std::string compact = net::JsonValue::Parse(v.ToString()).ToString();
    if (net::JsonValue::Parse(compact).ToString() != compact) std::abort();
  } catch (const net::EJsonError&) {
  }
  try {
    switch (kind) {
      case 0: {
        TPIXProblema p;
        p.SetAsJSON(text);
        p.AsJSON();
        break;
      }
      case 1: {
        TPIXLocationCompleta l;
        l.SetAsJSON(text);
        l.AsJSON();
        break;
      }
      case 2: {
        TPIXCobCompleta c;
        c.SetAsJSON(text);
        c.AsJSON();
        break;
      }
      default: {
        TPIXCobVCompleta c;
        c.SetAsJSON(text);
        c.AsJSON();
        break;
      }
    }
  } catch (const forms::Exception&) {
  }
  return 0;
}
