/*
 * Separates telnet commands from data with a state machine fed one byte at a time. decode() passes
 * each byte to takeByte(), and the phase is kept between calls, so a sequence may be split
 * anywhere. Option requests update the local or remote table and queue answers, which wait until
 * takeReplies() collects them. For a passive codec, what decode() has seen also decides how
 * toWire() treats outgoing bytes.
 */
#include "linux/net/TelnetCodec.h"

namespace lnx {
namespace {

bool weOffer(uint8_t option) {
  return option == kTelnetOptEcho || option == kTelnetOptSuppressGoAhead ||
         option == kTelnetOptBinary;
}

// Echo is missing here though weOffer() has it: the door echoes, and a client's WILL ECHO is
// answered with DONT.
bool weAccept(uint8_t option) {
  return option == kTelnetOptSuppressGoAhead || option == kTelnetOptBinary;
}

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kNul = 0;

} // namespace

std::string TelnetCodec::start() {
  std::string out;
  if (passive())
    return out;
  offer(out, kTelnetWill, kTelnetOptEcho);
  offer(out, kTelnetWill, kTelnetOptSuppressGoAhead);
  offer(out, kTelnetDo, kTelnetOptSuppressGoAhead);
  offer(out, kTelnetWill, kTelnetOptBinary);
  offer(out, kTelnetDo, kTelnetOptBinary);
  return out;
}

void TelnetCodec::offer(std::string& out, uint8_t verb, uint8_t option) {
  State& state = verb == kTelnetWill ? local[option] : remote[option];
  if (state != State::No) {
    return;
  }
  // WantYes marks the peer's agreement as an answer to us. After WILL ECHO, a DO ECHO moves the
  // state to Yes and sends nothing back.
  state = State::WantYes;
  out += static_cast<char>(kTelnetIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

std::string TelnetCodec::decode(std::string_view wire) {
  std::string data;
  data.reserve(wire.size());
  for (char c : wire) {
    takeByte(static_cast<uint8_t>(c), data);
  }
  return data;
}

std::string TelnetCodec::takeReplies() {
  std::string out;
  // The swap leaves the queue empty, so no reply is handed out twice.
  out.swap(replies);
  return out;
}

std::string TelnetCodec::encode(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    if (static_cast<uint8_t>(c) == kTelnetIac) {
      out += c;
    }
  }
  return out;
}

std::string TelnetCodec::toWire(std::string_view data) const {
  if (passive() && !peerSpoke_)
    return std::string(data);
  return encode(data);
}

void TelnetCodec::takeByte(uint8_t byte, std::string& data) {
  switch (phase) {
  case Phase::Data:
    takeDataByte(byte, data);
    return;
  case Phase::AfterCr:
    // NVT: CR NUL is a bare CR; CR LF is the client's newline, which a PC terminal sends
    // as CR alone. A binary client's LF after CR is data.
    phase = Phase::Data;
    // The CR was delivered when it arrived; only this second byte is dropped.
    if (byte == kNul || (byte == kLf && !remoteEnabled(kTelnetOptBinary))) {
      return;
    }
    // The byte may itself be an IAC or another CR, so it goes through the full data check.
    takeDataByte(byte, data);
    return;
  case Phase::Command:
    // Tested before peerSpoke_ is set: a doubled 0xFF is data and does not prove that the peer
    // speaks telnet.
    if (byte == kTelnetIac) {
      data += static_cast<char>(kTelnetIac);
      phase = Phase::Data;
    } else if (passive() && byte < kTelnetSe) {
      // No command: a raw stream's 0xFF and the byte after it.
      data += static_cast<char>(kTelnetIac);
      // On a passive line FF 41 yields both bytes, while FF F1 is taken as a command.
      phase = Phase::Data;
      takeDataByte(byte, data);
    } else {
      peerSpoke_ = true;
      takeCommand(byte);
    }
    return;
  case Phase::Option:
    phase = Phase::Data;
    // The option byte is consumed, but both state tables stay untouched.
    if (passive()) {
      return;
    }
    if (verb == kTelnetDo) {
      answerDo(byte);
    } else if (verb == kTelnetDont) {
      answerDont(byte);
    } else if (verb == kTelnetWill) {
      answerWill(byte);
    } else {
      answerWont(byte);
    }
    return;
  case Phase::Sub:
  case Phase::SubCommand:
    takeSubByte(byte);
    return;
  }
}

void TelnetCodec::takeDataByte(uint8_t byte, std::string& data) {
  if (byte == kTelnetIac) {
    phase = Phase::Command;
    return;
  }
  data += static_cast<char>(byte);
  if (byte == kCr && !passive()) {
    phase = Phase::AfterCr;
  }
}

void TelnetCodec::takeCommand(uint8_t command) {
  // Both callers handle IAC themselves, so this covers WILL to DONT, 251 to 254.
  if (command >= kTelnetWill) {
    verb = command;
    phase = Phase::Option;
  } else if (command == kTelnetSb) {
    subBytes = 0;
    phase = Phase::Sub;
  } else {
    // NOP, GA, AYT, BRK, IP and the rest mean nothing to a door.
    phase = Phase::Data;
  }
}

void TelnetCodec::takeSubByte(uint8_t byte) {
  if (phase == Phase::SubCommand) {
    if (byte == kTelnetSe) {
      phase = Phase::Data;
      return;
    }
    if (byte != kTelnetIac) {
      // RFC 855 allows no other command inside; take it as the end of a broken one.
      takeCommand(byte);
      return;
    }
    phase = Phase::Sub; // IAC IAC: a 255 inside the parameters
  } else if (byte == kTelnetIac) {
    phase = Phase::SubCommand;
    return;
  }
  // The parameters are counted, not kept. The 1025th byte is dropped and ends the skipping; the
  // byte after it is data again.
  if (++subBytes > kSubnegotiationLimitBytes) {
    phase = Phase::Data;
  }
}

void TelnetCodec::reply(uint8_t verb, uint8_t option) {
  replies += static_cast<char>(kTelnetIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// A DO for an option already on gets no answer, which keeps two peers from confirming each other
// endlessly.
void TelnetCodec::answerDo(uint8_t option) {
  State& state = local[option];
  if (state == State::WantYes) {
    state = State::Yes;
  } else if (state == State::No) {
    if (weOffer(option)) {
      state = State::Yes;
      reply(kTelnetWill, option);
    } else {
      reply(kTelnetWont, option);
    }
  }
}

// Only an option that was on is acknowledged. From WantYes this is the client's refusal of our
// offer, and it ends there without a reply.
void TelnetCodec::answerDont(uint8_t option) {
  State& state = local[option];
  if (state == State::Yes) {
    reply(kTelnetWont, option);
  }
  state = State::No;
}

// Mirrors answerDo() for the client's side: the remote table, answered with DO or DONT.
void TelnetCodec::answerWill(uint8_t option) {
  State& state = remote[option];
  if (state == State::WantYes) {
    state = State::Yes;
  } else if (state == State::No) {
    if (weAccept(option)) {
      state = State::Yes;
      reply(kTelnetDo, option);
    } else {
      reply(kTelnetDont, option);
    }
  }
}

void TelnetCodec::answerWont(uint8_t option) {
  State& state = remote[option];
  if (state == State::Yes) {
    reply(kTelnetDont, option);
  }
  state = State::No;
}

} // namespace lnx
