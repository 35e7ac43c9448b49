#include "app/sysop/PaneLineWatch.h"

#include <algorithm>
#include <array>
#include <optional>

#include "state/ChatPane.h"

namespace lnx {
namespace {

constexpr char kEscape = 0x1B;
constexpr char kCarriageReturn = 0x0D;

std::size_t indexOf(PaneSide side) { return side == PaneSide::Sysop ? 0 : 1; }

// The columns a pane types into: from its first to the one before it wraps.
struct PaneColumns {
  int first = 0;
  int last = 0;
};

PaneColumns columnsOf(const door::ChatPane& pane) {
  return {pane.firstColumn, pane.wrapColumn - 1};
}

const PaneColumns& columnsOf(PaneSide side) {
  static const std::array<PaneColumns, 2> panes = {columnsOf(door::makeOperatorPane()),
                                                   columnsOf(door::makeCallerPane())};
  return panes[indexOf(side)];
}

bool onPaneRow(int row) { return row >= door::kPaneTopRow && row <= door::kPaneBottomRow; }

std::optional<PaneSide> sideAt(int column) {
  for (const PaneSide side : {PaneSide::Sysop, PaneSide::Caller}) {
    if (column >= columnsOf(side).first && column <= columnsOf(side).last)
      return side;
  }
  return std::nullopt;
}

// The door blanks a pane's row with one write of its blank text; a typed space, the
// blanking of a backspace and of a wrapped word are single spaces.
bool isBlanking(std::string_view bytes) {
  return bytes.size() > 1 &&
         std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' '; });
}

// The row and column of a cursor position sequence, ESC [ row ; column H, as the door
// writes it before every echo; nothing for any other sequence.
std::optional<std::pair<int, int>> cursorMove(std::string_view bytes) {
  if (bytes.size() < 6 || bytes.substr(0, 2) != "\x1b[" || bytes.back() != 'H')
    return std::nullopt;
  const std::string_view numbers = bytes.substr(2, bytes.size() - 3);
  const auto separator = numbers.find(';');
  if (separator == std::string_view::npos)
    return std::nullopt;
  auto number = [](std::string_view digits) {
    int value = 0;
    if (digits.empty() || digits.size() > 3)
      return -1;
    for (char c : digits) {
      if (c < '0' || c > '9')
        return -1;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const int row = number(numbers.substr(0, separator));
  const int column = number(numbers.substr(separator + 1));
  if (row < 0 || column < 0)
    return std::nullopt;
  return std::make_pair(row, column);
}

} // namespace

std::string paneRowText(const ConsoleScreen& screen, PaneSide side, int row) {
  const PaneColumns& columns = columnsOf(side);
  std::string text;
  for (int column = columns.first; column <= columns.last; ++column) {
    const uint8_t byte = screen.cell(row, column).character;
    if (byte >= 0x20 && byte != 0x7F)
      text += static_cast<char>(byte);
  }
  const auto begin = text.find_first_not_of(" \xFF");
  if (begin == std::string::npos)
    return {};
  const auto end = text.find_last_not_of(" \xFF");
  return text.substr(begin, end - begin + 1);
}

void PaneLineWatch::beforeWrite(const ConsoleScreen& screen, std::string_view bytes) {
  if (ended_ || bytes.empty())
    return;
  if (bytes.front() == kEscape) {
    moved(screen, bytes);
    return;
  }
  const int row = screen.cursorRow();
  const std::optional<PaneSide> side = sideAt(screen.cursorColumn());
  if (!side || !onPaneRow(row))
    return;
  int& open = openRow_[indexOf(*side)];
  if (isBlanking(bytes)) {
    if (open == row)
      finishRow(screen, *side);
    return;
  }
  if (open != 0 && open != row)
    finishRow(screen, *side);
  open = row;
  if (bytes == std::string_view(&kCarriageReturn, 1))
    finishRow(screen, *side);
}

// A pane that goes to the start of another row has finished the one it wrote on (a wrap
// after a space leaves no word to write on the next row, so this is the moment it ends).
void PaneLineWatch::moved(const ConsoleScreen& screen, std::string_view bytes) {
  const auto move = cursorMove(bytes);
  if (!move || !onPaneRow(move->first))
    return;
  const auto [row, column] = *move;
  const PaneSide side =
      column == columnsOf(PaneSide::Sysop).first ? PaneSide::Sysop : PaneSide::Caller;
  if (column != columnsOf(side).first)
    return;
  const int open = openRow_[indexOf(side)];
  if (open != 0 && open != row)
    finishRow(screen, side);
}

void PaneLineWatch::endChat(const ConsoleScreen& screen) {
  if (ended_)
    return;
  finishRow(screen, PaneSide::Sysop);
  finishRow(screen, PaneSide::Caller);
  ended_ = true;
}

void PaneLineWatch::finishRow(const ConsoleScreen& screen, PaneSide side) {
  int& open = openRow_[indexOf(side)];
  if (open == 0)
    return;
  const std::string text = paneRowText(screen, side, open);
  open = 0;
  if (!text.empty())
    sink_(side, text);
}

} // namespace lnx
