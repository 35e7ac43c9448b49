// A whole text to a descriptor that may take it in pieces.
#pragma once
#include <string_view>

namespace lnx {

// Writes every byte, again after a signal; false when the descriptor refuses the rest.
bool writeAll(int fd, std::string_view bytes);

} // namespace lnx
