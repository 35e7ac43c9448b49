/*
 * Models the interrupt controller with bit sets for requests, lines in service and the mask.
 * setRequest() latches a request, acknowledge() moves it into service, and endOfInterrupt()
 * retires it. Each change to those sets ends in recomputePending(), which keeps the cached vector
 * true.
 */
#include "pc/Pic8259.h"

namespace pc {

namespace {

constexpr uint8_t bitOf(uint8_t line) { return static_cast<uint8_t>(1u << line); }

// Line 0 has the highest priority.
std::optional<uint8_t> lowestSetLine(uint8_t bits) {
  for (uint8_t line = 0; line < Pic8259::kLineCount; ++line) {
    if (bits & bitOf(line))
      return line;
  }
  return std::nullopt;
}

constexpr uint8_t kCommandKindMask = 0x18;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw2EoiMask = 0xE0;
constexpr uint8_t kIcw1WantsIcw4 = 0x01;

} // namespace

uint8_t Pic8259::in(uint16_t offset) {
  if (offset == 1)
    return mask_;
  return readIsr_ ? isr_ : irr_;
}

void Pic8259::out(uint16_t offset, uint8_t value) {
  if (offset == 1) {
    // ICW2..ICW4 of an initialisation go to the mask port; the PC's layout is kept.
    if (icwLeft_ > 0) {
      --icwLeft_;
      return;
    }
    mask_ = value;
    recomputePending();
    return;
  }
  if (value & kIcw1) {
    // levels_ survives, so a line still high must fall and rise before it requests again.
    irr_ = isr_ = mask_ = 0;
    readIsr_ = false;
    icwLeft_ = (value & kIcw1WantsIcw4) ? 2 : 1;
    recomputePending();
    return;
  }
  if ((value & kCommandKindMask) == kOcw3) {
    if (value == kOcw3ReadIrr)
      readIsr_ = false;
    if (value == kOcw3ReadIsr)
      readIsr_ = true;
    return;
  }
  if ((value & kOcw2EoiMask) == kNonSpecificEoi)
    endOfInterrupt();
}

void Pic8259::setRequest(uint8_t line, bool level) {
  const uint8_t bit = bitOf(line);
  const bool wasHigh = levels_ & bit;
  // Only a rise latches: a line held high after acknowledge() makes no second request.
  if (level && !wasHigh)
    irr_ |= bit;
  if (!level)
    irr_ &= static_cast<uint8_t>(~bit);
  levels_ = level ? (levels_ | bit) : (levels_ & static_cast<uint8_t>(~bit));
  recomputePending();
}

std::optional<uint8_t> Pic8259::pendingLine() const {
  const auto request = lowestSetLine(static_cast<uint8_t>(irr_ & ~mask_));
  if (!request)
    return std::nullopt;
  const auto serving = lowestSetLine(isr_);
  if (serving && *serving <= *request)
    return std::nullopt;
  return request;
}

void Pic8259::recomputePending() {
  const auto line = pendingLine();
  pendingVector_ =
      line ? std::optional<uint8_t>(static_cast<uint8_t>(kVectorBase + *line)) : std::nullopt;
}

uint8_t Pic8259::acknowledge() {
  // A request must be pending; otherwise value() throws.
  const uint8_t line = pendingLine().value();
  irr_ &= static_cast<uint8_t>(~bitOf(line));
  isr_ |= bitOf(line);
  recomputePending();
  return static_cast<uint8_t>(kVectorBase + line);
}

void Pic8259::endOfInterrupt() {
  // The lowest line in service is the one taken last, as only a higher priority can interrupt:
  // with 4 then 3 taken, 3 ends first.
  if (const auto line = lowestSetLine(isr_))
    isr_ &= static_cast<uint8_t>(~bitOf(*line));
  recomputePending();
}

} // namespace pc
