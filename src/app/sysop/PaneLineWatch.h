// Finds the lines the chat finishes on either pane, from the door's CONS: writes and
// the console screen they land on: the door moves the cursor before every echo, so the
// cursor at the start of a text write tells which pane and row it belongs to. A row is
// finished when its pane writes a carriage return, when the pane goes to the start of
// another row or writes on one (a wrap, the next row after a half was blanked), when the
// pane is blanked over it (the "~" key), and when the chat ends. What the row then shows
// is the line. The panes' rows and columns are the door's own (state/ChatPane.h).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen/ConsoleScreen.h"
#include "console/views/ScreenListener.h"

namespace lnx {

enum class PaneSide { Sysop, Caller };

class PaneLineWatch : public ScreenListener {
 public:
  // The row's text as CP437 bytes, blanks at both ends cut; never empty.
  using Sink = std::function<void(PaneSide side, const std::string& text)>;

  explicit PaneLineWatch(Sink sink) : sink_(std::move(sink)) {}

  // Called with each CONS: write before the screen takes it.
  void beforeWrite(const ConsoleScreen& screen, std::string_view bytes) override;
  // The chat has ended: both panes' unfinished rows are lines; later writes (the closing
  // output) are not watched.
  void endChat(const ConsoleScreen& screen);

 private:
  void moved(const ConsoleScreen& screen, std::string_view bytes);
  void finishRow(const ConsoleScreen& screen, PaneSide side);

  Sink sink_;
  std::array<int, 2> openRow_{0, 0}; // per side: the row written last and not yet finished
  bool ended_ = false;
};

// A row of one pane as CP437 text: control glyphs dropped, blanks at both ends cut.
std::string paneRowText(const ConsoleScreen& screen, PaneSide side, int row);

} // namespace lnx
