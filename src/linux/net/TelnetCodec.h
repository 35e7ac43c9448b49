#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lnx {

// Telnet command and option codes (RFC 854, 856, 857, 858).
constexpr uint8_t kTelnetSe = 240;
constexpr uint8_t kTelnetNop = 241;
constexpr uint8_t kTelnetGa = 249;
constexpr uint8_t kTelnetSb = 250;
constexpr uint8_t kTelnetWill = 251;
constexpr uint8_t kTelnetWont = 252;
constexpr uint8_t kTelnetDo = 253;
constexpr uint8_t kTelnetDont = 254;
constexpr uint8_t kTelnetIac = 255;

constexpr uint8_t kTelnetOptBinary = 0;
constexpr uint8_t kTelnetOptEcho = 1;
constexpr uint8_t kTelnetOptSuppressGoAhead = 3;

// The telnet layer of a line, without I/O: wire bytes in, data bytes out, and the
// negotiation replies it owes the client queued for the next write.
//
// Active (a caller the door answers itself): the door offers to echo, to suppress
// go-ahead both ways and to be binary both ways, so a standard client goes to character
// mode and passes every byte unchanged. Any other option is refused. Option states follow
// RFC 1143: a request that only confirms the state an option is already in gets no
// answer, so two peers never loop.
//
// Passive (a line a BBS hands over, which has negotiated already or speaks no telnet at
// all): nothing is offered and nothing answered, as a second negotiation would undo the
// BBS's; the peer's commands are still taken out of the stream. An IAC followed by a byte
// that is no command is data, both bytes, and CR is left alone. 0xFF is doubled on the
// way out only once the peer has sent a command: until then it may be a raw stream, whose
// 0xFF is one byte.
class TelnetCodec {
 public:
  enum class Mode : uint8_t { Active, Passive };
  // A subnegotiation longer than this is given up and skipped as data we never saw,
  // so a client that never sends IAC SE cannot swallow the rest of the call.
  static constexpr std::size_t kSubnegotiationLimitBytes = 1024;

  explicit TelnetCodec(Mode mode = Mode::Active) : mode_(mode) {}

  // The opening negotiation, sent once when the call is answered (none when passive).
  std::string start();
  // Takes wire bytes (any split, sequences may span calls); returns the data bytes.
  std::string decode(std::string_view wire);
  // The replies that decode() has queued, taken away.
  std::string takeReplies();
  // Data bytes for the wire: IAC doubled. CR goes out raw (binary mode).
  static std::string encode(std::string_view data);
  // The door's bytes for this peer: encode() when active or once the peer has spoken
  // telnet, else as they are.
  std::string toWire(std::string_view data) const;

  Mode mode() const { return mode_; }
  // The peer has sent a telnet command (IAC and a command byte, not IAC IAC).
  bool peerSpokeTelnet() const { return peerSpoke_; }

  // Whether the door does the option itself, and whether the client does.
  bool localEnabled(uint8_t option) const { return local[option] == State::Yes; }
  bool remoteEnabled(uint8_t option) const { return remote[option] == State::Yes; }

 private:
  enum class State : uint8_t { No, Yes, WantYes };
  enum class Phase : uint8_t { Data, AfterCr, Command, Option, Sub, SubCommand };

  void takeByte(uint8_t byte, std::string& data);
  void takeDataByte(uint8_t byte, std::string& data);
  void takeCommand(uint8_t command);
  void takeSubByte(uint8_t byte);
  void answerDo(uint8_t option);
  void answerDont(uint8_t option);
  void answerWill(uint8_t option);
  void answerWont(uint8_t option);
  void offer(std::string& out, uint8_t verb, uint8_t option);
  void reply(uint8_t verb, uint8_t option);

  bool passive() const { return mode_ == Mode::Passive; }

  Mode mode_;
  bool peerSpoke_ = false;
  std::array<State, 256> local{};  // options the door performs (WILL/WONT from us)
  std::array<State, 256> remote{}; // options the client performs (DO/DONT from us)
  Phase phase = Phase::Data;
  uint8_t verb = 0;
  std::size_t subBytes = 0;
  std::string replies;
};

} // namespace lnx
