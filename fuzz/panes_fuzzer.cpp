// Caller bytes and operator keys through the two panes. The first byte switches the color
// cycle on or off; then each pair of bytes is one input: the first says whose (even: the
// caller's byte, odd: the operator's key, 3 mod 4: an extended key) and the second is
// the byte or scan code. After every input each pane's cursor stays inside its pane:
// rows 2..23, columns firstColumn..wrapColumn. Whatever a side types changes no cell
// outside its pane, and puts nothing but blanks in the caller's columns 79 and 80: on the
// console as its ANSI driver shows it (which starts filled with a pattern, so that a blank
// written anywhere shows too) and, with libvterm, on a terminal, where no cell outside the
// pane may be written at all. The operator's ESC ends the chat.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/EchoOutcome.h"
#include "chat/PaneEcho.h"
#include "console/screen/ConsoleScreen.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "support/WholeDoor.h"
#ifdef GM_FUZZ_VTERM
#include <vterm.h>

#include "linux/text/Cp437.h"
#endif

namespace {

constexpr int16_t kFirstPaneRow = 2;
constexpr int16_t kLastPaneRow = 23;
constexpr int kScreenRows = 24;
constexpr int kScreenColumns = 80;
constexpr char kPattern = static_cast<char>(0xB1); // a shaded block

enum class Side { Caller, Operator };

sim::SimMachine& machine() {
  static sim::SimMachine shared;
  return shared;
}

void checkPane(const door::ChatPane& pane) {
  if (pane.row < kFirstPaneRow || pane.row > kLastPaneRow)
    fuzz::fail("a pane's row left rows 2..23");
  if (pane.column < pane.firstColumn || pane.column > pane.wrapColumn)
    fuzz::fail("a pane's column left its pane");
}

// The last column one side may change on its pane's rows: the end of what its blanking
// covers.
int lastPaneColumn(const door::ChatPane& pane) {
  return pane.firstColumn + static_cast<int>(pane.blankText.size()) - 1;
}

bool insidePane(const door::ChatPane& pane, int row, int column) {
  return row >= kFirstPaneRow && row <= kLastPaneRow && column >= pane.firstColumn &&
         column <= lastPaneColumn(pane);
}

// The screens a side's turn writes on. The console as its ANSI driver shows it is compared
// with a copy from the turn's start; the terminal (libvterm, as the tests' screens) tells
// which cells were written at all, and none outside the pane may be.
class Screens {
 public:
  Screens() {
#ifdef GM_FUZZ_VTERM
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    callbacks_.damage = [](VTermRect rect, void* user) {
      static_cast<Screens*>(user)->written(rect);
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks_, this);
    vterm_screen_reset(screen, 1);
#endif
    std::string fill;
    for (int row = 1; row <= kScreenRows; ++row)
      fill += "\x1b[" + std::to_string(row) + ";1H" + std::string(kScreenColumns, kPattern);
    feed(fill);
  }
  ~Screens() {
#ifdef GM_FUZZ_VTERM
    vterm_free(vt_);
#endif
  }
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  void startTurn(const door::ChatPane& pane) {
    pane_ = &pane;
    before_ = console_;
    writtenOutside_ = false;
  }

  void feed(std::string_view bytes) {
    console_.write(bytes);
#ifdef GM_FUZZ_VTERM
    const std::string utf8 = lnx::cp437ToTerminalUtf8(bytes);
    vterm_input_write(vt_, utf8.data(), utf8.size());
#endif
  }

  // Nothing outside the turn's pane changed, and nothing but blanks landed where the pane
  // is only blanked (the caller's columns 79 and 80).
  void check() const {
    if (writtenOutside_)
      fuzz::fail("a side's input wrote a cell outside its pane (terminal)");
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kScreenColumns; ++column)
        if (!insidePane(*pane_, row, column) &&
            !(console_.cell(row, column) == before_.cell(row, column)))
          fuzz::fail("a side's input changed a cell outside its pane (console)");
    for (int row = kFirstPaneRow; row <= kLastPaneRow; ++row)
      for (int column = pane_->wrapColumn; column <= lastPaneColumn(*pane_); ++column) {
        const uint8_t character = console_.cell(row, column).character;
        if (character != ' ' && character != static_cast<uint8_t>(kPattern))
          fuzz::fail("typing reached a column its pane only blanks");
      }
  }

 private:
#ifdef GM_FUZZ_VTERM
  // libvterm counts rows and columns from 0, its rectangles' ends exclusive.
  void written(VTermRect rect) {
    if (pane_ == nullptr)
      return;
    const bool inside = rect.start_row + 1 >= kFirstPaneRow && rect.end_row <= kLastPaneRow &&
                        rect.start_col + 1 >= pane_->firstColumn &&
                        rect.end_col <= lastPaneColumn(*pane_);
    writtenOutside_ = writtenOutside_ || !inside;
  }

  VTerm* vt_ = vterm_new(kScreenRows + 1, kScreenColumns);
  VTermScreenCallbacks callbacks_{};
#endif
  lnx::ConsoleScreen console_;
  lnx::ConsoleScreen before_;
  const door::ChatPane* pane_ = nullptr;
  bool writtenOutside_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  sim::SimMachine& pc = machine();
  pc.console.clear();
  door::Door door{pc.pc};
  door.state.localMode = true;
  door.state.graphicsMode = 1;
  door.state.escText = "\x1b";
  door.state.localConsole = pc.dos.open("CONS:", pc::OpenMode::Output);
  door::ChatConfig& config = door.chatConfig;
  config.colorCycling = (data[0] & 1) != 0;
  config.callerCycleA = config.operatorCycleA = "1";
  config.callerCycleB = config.operatorCycleB = "2";
  config.callerCycleC = config.operatorCycleC = "3";

  auto paneOf = [&door](Side side) -> const door::ChatPane& {
    return side == Side::Caller ? door.callerPane : door.operatorPane;
  };
  Screens screens;
  size_t shown = 0; // console bytes the screens have had
  Side turn = Side::Caller;
  screens.startTurn(paneOf(turn));
  auto endTurn = [&] {
    const std::string& bytes = pc.console.bytes();
    screens.feed(std::string_view(bytes).substr(shown));
    shown = bytes.size();
    screens.check();
  };

  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t whose = data[i];
    const uint8_t value = data[i + 1];
    const Side side = (whose & 1) == 0 ? Side::Caller : Side::Operator;
    if (side != turn) {
      endTurn();
      turn = side;
      screens.startTurn(paneOf(turn));
    }
    door::EchoOutcome outcome = door::EchoOutcome::Done;
    if (side == Side::Caller) {
      outcome = door::handleCallerByte(door, value);
    } else {
      const std::string key = (whose & 3) == 3 ? std::string{'\0', static_cast<char>(value)}
                                               : std::string(1, static_cast<char>(value));
      outcome = door::handleOperatorKey(door, key);
    }
    if (outcome == door::EchoOutcome::EscPressed)
      break;
    checkPane(door.callerPane);
    checkPane(door.operatorPane);
  }
  endTurn();
  pc.dos.close(door.state.localConsole);
  return 0;
}
