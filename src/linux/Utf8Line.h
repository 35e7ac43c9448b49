#pragma once
#include <memory>

#include "linux/ReceiveBuffer.h"
#include "linux/Utf8Translator.h"
#include "pc/Line.h"

namespace lnx {

// Any line with a caller whose terminal speaks UTF-8: the translator sits between the
// door and the line it wraps, in both directions; everything else is the wrapped line's.
class Utf8Line : public pc::Line {
public:
  explicit Utf8Line(std::unique_ptr<pc::Line> inner, Utf8Translator translator = Utf8Translator())
      : inner(std::move(inner)), translator(translator) {}

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override { inner->send(translator.toCaller(bytes)); }
  void flush() override { inner->flush(); }
  uint8_t modemStatus() override { return inner->modemStatus(); }
  void setModemControl(uint8_t lines) override { inner->setModemControl(lines); }
  uint32_t charactersPerSecond() const override { return inner->charactersPerSecond(); }
  int pollDescriptor() const override;
  bool hasBufferedInput() const override { return !received.empty() || inner->hasBufferedInput(); }

private:
  std::unique_ptr<pc::Line> inner;
  Utf8Translator translator;
  ReceiveBuffer received;
};

} // namespace lnx
