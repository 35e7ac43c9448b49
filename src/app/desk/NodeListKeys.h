// What the sysop types at the live list of `gm_dt10 attach DIR`: a node's number and Enter
// attach to it, Backspace takes a digit back, q, ESC, Ctrl-C or Ctrl-D leave. Everything
// else is ignored, an escape sequence (an arrow key) whole, so that only a lone ESC leaves.
#pragma once
#include <string>
#include <string_view>

namespace lnx::desk {

struct ListAction {
  enum Kind { None, Edited, Attach, Leave } kind = None;
  int channel = 0; // for Attach
};

class NodeListKeys {
 public:
  static constexpr std::size_t kMostDigits = 4;

  // One read's bytes; what they ask for first (the bytes after an Attach or Leave are
  // dropped, as a sysop typing ahead of the chat would not mean them for the list).
  ListAction feed(std::string_view bytes);
  const std::string& typed() const { return typed_; }

 private:
  std::string typed_;
};

} // namespace lnx::desk
