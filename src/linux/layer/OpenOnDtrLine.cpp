#include "linux/layer/OpenOnDtrLine.h"

namespace lnx {

std::optional<uint8_t> OpenOnDtrLine::receive() { return line_ ? line_->receive() : std::nullopt; }

void OpenOnDtrLine::send(std::string_view bytes) {
  if (line_)
    line_->send(bytes);
}

void OpenOnDtrLine::flush() {
  if (line_)
    line_->flush();
}

uint8_t OpenOnDtrLine::modemStatus() { return line_ ? line_->modemStatus() : 0; }

void OpenOnDtrLine::setModemControl(uint8_t lines) {
  if (!line_ && (lines & pc::kLineDtr))
    line_ = open_();
  if (line_)
    line_->setModemControl(lines);
}

uint32_t OpenOnDtrLine::charactersPerSecond() const {
  return line_ ? line_->charactersPerSecond() : 0;
}

// A line opened between a wait's watch and its end is looked at from the next wait on.
void OpenOnDtrLine::watch(PollSet& set) {
  watched_ = line_ != nullptr;
  if (watched_)
    line_->watch(set);
}

void OpenOnDtrLine::ready(const PollSet& set) {
  if (watched_)
    line_->ready(set);
}

std::optional<uint64_t> OpenOnDtrLine::wakeAtMicroseconds() const {
  return line_ ? line_->wakeAtMicroseconds() : std::nullopt;
}

} // namespace lnx
