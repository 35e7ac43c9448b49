#pragma once
#include "pc/Dos.h"

namespace pc {

// The emulated PC the door runs on. A back-end (sim/ for tests, linux/ for use) owns
// the devices and hands the door this view of them.
struct Pc {
  Dos& dos;
};

}  // namespace pc
