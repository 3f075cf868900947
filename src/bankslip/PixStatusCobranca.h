#pragma once
// State of a PIX charge: the PIX pack's enumeration.
#include "pix/PixStatus.h"
