#pragma once
#include "pc/Cpu.h"
#include "pc/Dos.h"
#include "pc/IoBus.h"

namespace pc {

// The emulated PC the door runs on. A back-end (sim/ for tests, linux/ for use) owns
// the devices and hands the door this view of them.
struct Pc {
  Dos& dos;
  Cpu& cpu;
  IoBus& io;
};

} // namespace pc
