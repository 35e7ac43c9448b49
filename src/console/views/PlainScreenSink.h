// The plain screen (BIOS-style output no ANSI driver sees) as a pc::TextSink on
// the Linux console.
#pragma once
#include <string_view>

#include "console/views/LinuxConsole.h"
#include "pc/TextSink.h"

namespace lnx {

class PlainScreenSink : public pc::TextSink {
 public:
  explicit PlainScreenSink(LinuxConsole& console) : console_(console) {}
  void write(std::string_view bytes) override { console_.writePlain(bytes); }

 private:
  LinuxConsole& console_;
};

} // namespace lnx
