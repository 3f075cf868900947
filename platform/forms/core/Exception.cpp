#include "forms/core/Exception.h"

namespace forms {

void Abort() {
  throw EAbort();
}

}  // namespace forms
