// The desk's web side on libwebsockets: its HTTP pages and the page's WebSocket, and the
// doors' sockets joined to libwebsockets' own loop through one epoll descriptor that it
// watches as a raw file (this build of libwebsockets has no outside-poll hooks).
#include "app/desk/RunDesk.h"

#include <libwebsockets.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/desk/ChatLink.h"
#include "app/desk/DeskAssets.h"
#include "app/desk/DeskJson.h"
#include "app/desk/DeskOptions.h"
#include "app/desk/DeskToken.h"
#include "app/desk/FailureLimit.h"
#include "app/desk/NodeBoard.h"
#include "app/desk/PageKeys.h"
#include "app/desk/RequestCheck.h"
#include "linux/os/Signals.h"
#include "linux/os/SteadyClock.h"

namespace lnx::desk {
namespace {

// A cookie is the host's, whatever its port: each desk's is named for its port, so that
// two desks on one host (two BBSes) do not put each other's out.
std::string cookieName(int port) { return "desk_token_" + std::to_string(port); }
// The longest wait between two runs of serviceDoors, even when no descriptor becomes ready.
constexpr int kTimerMs = 500;
// Bytes kept for the header lines in respond; headers that do not fit make it return 1.
constexpr std::size_t kHeaderRoom = 2048;
constexpr int kMaxHeader = 1024; // the token's URL argument and the like

uint64_t nowMs() { return steadyMilliseconds(); }

// Whole, however long: a Cookie header carries the cookies of every server on the host,
// and one cut short would lose the desk's and count as a wrong token.
std::string header(lws* wsi, lws_token_indexes index) {
  const int length = lws_hdr_total_length(wsi, index);
  if (length <= 0)
    return {};
  // One byte more than the reported length, for the NUL that lws_hdr_copy writes.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const int n = lws_hdr_copy(wsi, buffer.data(), static_cast<int>(buffer.size()), index);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// Asked only for Sec-Fetch-Site, whose values are short ("cross-site" is 10 characters); an absent
// header gives an empty string.
std::string customHeader(lws* wsi, const char* name) {
  char buffer[64];
  const int n =
      lws_hdr_custom_copy(wsi, buffer, sizeof buffer, name, static_cast<int>(std::strlen(name)));
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Empty when the address has no token argument, which is what makes allowedRequest turn to the
// cookie.
std::string urlToken(lws* wsi) {
  char buffer[kMaxHeader];
  const char* value = lws_get_urlarg_by_name(wsi, "token=", buffer, sizeof buffer);
  return value != nullptr ? std::string(value) : std::string();
}

// Peers whose address cannot be had all become "?", and so share one count of failures.
std::string peerOf(lws* wsi) {
  char buffer[128];
  const char* peer = lws_get_peer_simple(wsi, buffer, sizeof buffer);
  return peer != nullptr ? std::string(peer) : std::string("?");
}

// One page's WebSocket.
struct Session {
  // Borrowed from libwebsockets; the Session is deleted in the CLOSED callback, so it does not
  // outlive the connection.
  lws* wsi = nullptr;
  int chat = 0; // the channel whose chat it holds, 0 for none
  // True from the start, so a new page's first writable callback sends it the list of nodes.
  bool nodesDirty = true;
  bool screenDirty = false;
  // Queued texts that must all arrive, unlike the two flags, which stand for "send the latest
  // state". They go out first.
  std::deque<std::string> messages;
};

// Everything here runs on the thread that calls lws_service, so the maps and sets need no lock.
// Events only change state and ask for a writable callback; writeNext does the sending.
class Desk {
 public:
  Desk(DeskOptions options, std::string token)
      : options_(std::move(options)), token_(std::move(token)), board_(options_.directory) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
      throw std::runtime_error("cannot make an epoll descriptor");
  }
  ~Desk() {
    chats_.clear();
    if (context_ != nullptr)
      lws_context_destroy(context_);
    if (epoll_ >= 0)
      close(epoll_);
  }
  // A copy would close the same epoll descriptor twice, and its timer would point at the first
  // desk.
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  void start();
  int run();

  int http(lws* wsi, lws_callback_reasons reason, void* in);
  int socket(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length);
  void serviceDoors();

 private:
  bool allowedRequest(lws* wsi);
  int respond(lws* wsi, unsigned status, const char* type, std::string_view body,
              const std::string& cookie = {}, const char* location = nullptr);
  void received(Session& session, std::string_view message);
  void openChat(Session& session, int channel);
  void closeChat(Session& session);
  void writeNext(Session& session);
  void syncEpoll(const std::vector<pollfd>& fds);
  // Pages are written to only from the writable callback, so a change sets its flag or queues its
  // message and then calls this. Several calls before the callback comes lead to one callback.
  void wake(Session& session) { lws_callback_on_writable(session.wsi); }

  DeskOptions options_;
  std::string token_;
  NodeBoard board_;
  FailureLimit limit_;
  // chats_ and owners_ have the same channels as keys and change together: a channel in both has
  // its page in owners_, and that page's Session::chat is the channel. Break this and serviceDoors
  // could wake a page that is gone.
  std::map<int, std::unique_ptr<ChatLink>> chats_;
  std::map<int, Session*> owners_;
  // The pages now connected; socket() makes each Session when the connection is established and
  // deletes it when it closes.
  std::set<Session*> sessions_;
  int epoll_ = -1;
  // What the last syncEpoll put in the epoll set, kept so that the next one knows what to take
  // out.
  std::set<int> registered_;
  lws_context* context_ = nullptr;
  bool stop_ = false;

 public:
  struct Timer {
    lws_sorted_usec_list_t sul; // first: the callback's pointer is the Timer's
    Desk* desk;
  } timer_{{}, this};
};

// The libwebsockets callbacks are plain functions and reach the desk through this. It is null
// until runDesk has made the desk and again once run() returns, and they then leave the desk
// alone.
Desk* theDesk = nullptr;

// Only the desk's own protocol is a WebSocket: an upgrade that names no protocol, or
// another one, would land here, past the token's check.
int httpCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION)
    return 1;
  if (theDesk != nullptr && reason == LWS_CALLBACK_HTTP)
    return theDesk->http(wsi, reason, in);
  return lws_callback_http_dummy(wsi, reason, user, in, length);
}

int socketCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                   std::size_t length) {
  return theDesk != nullptr ? theDesk->socket(wsi, reason, user, in, length) : 0;
}

int doorsCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
  // This protocol is for the adopted epoll descriptor alone; a page that names "doors" in an
  // upgrade is refused.
  if (reason == LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION)
    return 1;
  if (theDesk != nullptr && reason == LWS_CALLBACK_RAW_RX_FILE) {
    // The epoll descriptor turns readable when any descriptor in its set is ready, without saying
    // which here, so serviceDoors polls them all.
    theDesk->serviceDoors();
    return 0;
  }
  return lws_callback_http_dummy(wsi, reason, user, in, length);
}

void timerCallback(lws_sorted_usec_list_t* sul) {
  auto* timer = reinterpret_cast<Desk::Timer*>(sul);
  // A scheduled timer fires once; serviceDoors sets the next one before it returns.
  timer->desk->serviceDoors();
}

// The first entry is the default, which serves plain HTTP. "desk" asks for room for one Session
// pointer per connection, and a message above its 4096-byte receive buffer may come in pieces,
// which socket() drops. The null entry ends the table.
const lws_protocols kProtocols[] = {
    {"http", httpCallback, 0, 0, 0, nullptr, 0},
    {"desk", socketCallback, sizeof(Session*), 4096, 0, nullptr, 0},
    {"doors", doorsCallback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void Desk::start() {
  lws_set_log_level(LLL_ERR, nullptr); // no request, so no token, in any log
  lws_context_creation_info info{};
  info.port = options_.port;
  // The pointers given here and below are into options_, a member, so the strings live as long as
  // the context.
  info.iface = options_.address.c_str();
  info.protocols = kProtocols;
  // Over TLS only HTTP/1.1 is offered, so no browser settles on HTTP/2.
  info.alpn = "http/1.1";
  if (!options_.certificate.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = options_.certificate.c_str();
    info.ssl_private_key_filepath = options_.key.c_str();
  }
  context_ = lws_create_context(&info);
  if (context_ == nullptr)
    throw std::runtime_error("cannot serve on " + options_.address + ":" +
                             std::to_string(options_.port));
  // The epoll descriptor joins the loop as a raw file under "doors", so its readiness arrives at
  // doorsCallback.
  lws_sock_file_fd_type fd{};
  fd.filefd = epoll_;
  if (lws_adopt_descriptor_vhost(lws_get_vhost_by_name(context_, "default"),
                                 LWS_ADOPT_RAW_FILE_DESC, fd, "doors", nullptr) == nullptr)
    throw std::runtime_error("cannot watch the doors' sockets");
  // The first pass fills the epoll set and starts the timer; without it neither would ever call
  // serviceDoors.
  serviceDoors();
}

int Desk::run() {
  // Each call waits for events and handles them. stop_ is looked at only between calls, which is
  // why serviceDoors also cancels the wait when it sets it.
  while (!stop_ && lws_service(context_, 0) >= 0) {
  }
  return 0;
}

// What every request needs: its token (a wrong one counts against its address). A request
// a browser made for a page of another site is refused before that, and not counted: the
// sysop's own browser shares the address with any page it has open, which could otherwise
// lock the sysop out.
bool Desk::allowedRequest(lws* wsi) {
  if (fromAnotherSite(customHeader(wsi, "sec-fetch-site:")))
    return false;
  const std::string peer = peerOf(wsi);
  const uint64_t now = nowMs();
  // An address that is shut out is refused before its token is looked at, so even the right one
  // does not help, and no further failure is counted.
  if (!limit_.allowed(peer, now))
    return false;
  // A token in the address wins over the cookie: a wrong one there is refused and counted even if
  // the cookie is right.
  std::string given = urlToken(wsi);
  if (given.empty())
    given = cookieValue(header(wsi, WSI_TOKEN_HTTP_COOKIE), cookieName(options_.port));
  if (tokenMatches(given, token_))
    return true;
  limit_.failed(peer, now);
  return false;
}

int Desk::respond(lws* wsi, unsigned status, const char* type, std::string_view body,
                  const std::string& cookie, const char* location) {
  // One buffer laid out as LWS_PRE bytes, 2048 for the headers, then the body: the 14 bytes of
  // "403 forbidden\n" start at LWS_PRE + 2048.
  std::vector<unsigned char> buffer(LWS_PRE + kHeaderRoom + body.size());
  unsigned char* start = buffer.data() + LWS_PRE;
  unsigned char* p = start;
  unsigned char* end = start + kHeaderRoom;
  if (lws_add_http_common_headers(wsi, status, type, body.size(), &p, end))
    return 1;
  for (const auto& [name, value] : securityHeaders()) {
    if (lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                    reinterpret_cast<const unsigned char*>(value),
                                    static_cast<int>(std::strlen(value)), &p, end))
      return 1;
  }
  if (!cookie.empty() &&
      lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("set-cookie:"),
                                  reinterpret_cast<const unsigned char*>(cookie.data()),
                                  static_cast<int>(cookie.size()), &p, end))
    return 1;
  if (location != nullptr &&
      lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("location:"),
                                  reinterpret_cast<const unsigned char*>(location),
                                  static_cast<int>(std::strlen(location)), &p, end))
    return 1;
  if (lws_finalize_write_http_header(wsi, start, &p, end))
    return 1;
  if (!body.empty()) {
    // libwebsockets may write in the LWS_PRE bytes ahead of the data. Here those lie in the header
    // room, which is free again because the headers have been sent.
    unsigned char* data = buffer.data() + LWS_PRE + kHeaderRoom;
    std::memcpy(data, body.data(), body.size());
    if (lws_write(wsi, data, body.size(), LWS_WRITE_HTTP_FINAL) < 0)
      return 1;
  }
  // Nonzero from the library means the connection is to close, which -1 passes on; 0 keeps it open
  // for the browser's next request.
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int Desk::http(lws* wsi, lws_callback_reasons, void* in) {
  // The path comes without its arguments: for "/?token=..." it is "/".
  const std::string path = in != nullptr ? static_cast<const char*>(in) : "";
  // Checked before the path is looked up, so without a token a missing page and a real one get the
  // same 403.
  if (!allowedRequest(wsi))
    return respond(wsi, HTTP_STATUS_FORBIDDEN, "text/plain", "403 forbidden\n");
  // The token leaves the address bar for a cookie that scripts cannot read.
  if (!urlToken(wsi).empty()) {
    // With no Max-Age or Expires the cookie lasts for the browser's session. Secure is added only
    // when the desk serves TLS, as a browser would not send such a cookie back over plain HTTP.
    const std::string cookie = cookieName(options_.port) + "=" + token_ +
                               "; Path=/; HttpOnly; SameSite=Strict" +
                               (options_.certificate.empty() ? "" : "; Secure");
    return respond(wsi, HTTP_STATUS_SEE_OTHER, "text/plain", "", cookie, "/");
  }
  if (const Asset* asset = assetAt(path))
    return respond(wsi, HTTP_STATUS_OK, asset->type, asset->body);
  return respond(wsi, HTTP_STATUS_NOT_FOUND, "text/plain", "404 not found\n");
}

int Desk::socket(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
  auto** slot = static_cast<Session**>(user);
  switch (reason) {
  case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
    const std::string host = header(wsi, WSI_TOKEN_HOST);
    // Runs before the handshake is accepted, and a nonzero return refuses it. The token comes
    // first, so a wrong one is counted whatever the Origin says.
    if (!allowedRequest(wsi) || !sameOrigin(header(wsi, WSI_TOKEN_ORIGIN), host))
      return 1;
    return 0;
  }
  case LWS_CALLBACK_ESTABLISHED: {
    auto* session = new Session;
    session->wsi = wsi;
    *slot = session;
    sessions_.insert(session);
    wake(*session);
    return 0;
  }
  case LWS_CALLBACK_CLOSED:
    if (slot != nullptr && *slot != nullptr) {
      // Must come before the delete: it takes the page out of owners_, which serviceDoors reads
      // just below.
      closeChat(**slot);
      sessions_.erase(*slot);
      delete *slot;
      *slot = nullptr;
      // Takes the closed chat's descriptors out of the epoll set now instead of at the next timer.
      serviceDoors();
    }
    return 0;
  case LWS_CALLBACK_RECEIVE:
    // Only a message that arrives whole is used; each piece of a split one fails one of the two
    // tests.
    if (*slot != nullptr && lws_is_first_fragment(wsi) && lws_is_final_fragment(wsi))
      received(**slot, std::string_view(static_cast<const char*>(in), length));
    return 0;
  case LWS_CALLBACK_SERVER_WRITEABLE:
    if (*slot != nullptr)
      writeNext(**slot);
    return 0;
  default:
    return 0;
  }
}

// The first letter chooses: "o3" opens node 3, "c" closes the chat, and anything else, such as
// "tHi" or "kEnter", goes through pageKeysToDoor to the open chat, or nowhere if there is none.
void Desk::received(Session& session, std::string_view message) {
  if (message.empty())
    return;
  if (message[0] == 'o') {
    int channel = 0;
    try {
      // std::stoi throws when there is no number or it overflows an int, and the message is then
      // ignored.
      channel = std::stoi(std::string(message.substr(1)));
    } catch (const std::exception&) {
      return;
    }
    openChat(session, channel);
  } else if (message[0] == 'c') {
    closeChat(session);
  } else if (session.chat != 0) {
    auto chat = chats_.find(session.chat);
    if (chat != chats_.end())
      chat->second->type(pageKeysToDoor(message));
  }
  // A chat just opened or closed changes the descriptors to watch, so the epoll set is brought up
  // to date at once.
  serviceDoors();
}

// One view of the desk per node: a second is told the node is open elsewhere, and the
// door itself refuses the desk while another sysop is attached.
void Desk::openChat(Session& session, int channel) {
  // Done first so that a page opening the node it already holds is not refused by its own view.
  // The old chat is gone even if the new one is then refused.
  closeChat(session);
  const std::string path = board_.pathOf(channel);
  std::string refusal;
  if (chats_.count(channel) != 0)
    refusal = "node " + std::to_string(channel) + " is open in another view of the desk";
  else if (path.empty())
    refusal = "no door serves node " + std::to_string(channel);
  if (refusal.empty()) {
    try {
      // The right side is evaluated before chats_[channel], so a constructor that throws leaves no
      // empty entry behind.
      chats_[channel] = std::make_unique<ChatLink>(path);
      owners_[channel] = &session;
      session.chat = channel;
      session.screenDirty = false;
      return;
    } catch (const std::exception& error) {
      refusal = error.what();
    }
  }
  // A refusal reaches the page as the same kind of message as a chat that has ended.
  session.messages.push_back(chatEndedJson(channel, refusal));
  wake(session);
}

void Desk::closeChat(Session& session) {
  // Makes a second call harmless, as when a page closes its chat and then disconnects.
  if (session.chat == 0)
    return;
  chats_.erase(session.chat);
  owners_.erase(session.chat);
  session.chat = 0;
}

// Sends at most one message per writable callback: queued ones first, then the nodes, then the
// screen. Nodes and screen are rendered only now, so several changes since the last write cost one
// message with the latest state.
void Desk::writeNext(Session& session) {
  std::string message;
  if (!session.messages.empty()) {
    message = std::move(session.messages.front());
    session.messages.pop_front();
  } else if (session.nodesDirty) {
    session.nodesDirty = false;
    message = nodesJson(board_.nodes());
  } else if (session.screenDirty && session.chat != 0 && chats_.count(session.chat) != 0) {
    session.screenDirty = false;
    std::string status;
    // The status line comes from the board, not from the chat; it stays empty when no node reports
    // this channel.
    for (const auto& [name, node] : board_.nodes()) {
      if (node.status && node.status->channel == session.chat)
        status = deskStatusLine(*node.status);
    }
    message = screenJson(session.chat, chats_[session.chat]->screen(), status);
  } else {
    return;
  }
  std::vector<unsigned char> buffer(LWS_PRE + message.size());
  std::memcpy(buffer.data() + LWS_PRE, message.data(), message.size());
  if (lws_write(session.wsi, buffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT) <
      static_cast<int>(message.size()))
    return;
  // Asks for another callback while something is left: with a queued message and both flags set,
  // three callbacks send all of it.
  if (!session.messages.empty() || session.nodesDirty || session.screenDirty)
    wake(session);
}

// Every door-side descriptor is looked at without waiting; the epoll set is then made the
// set of them, so that libwebsockets' loop wakes for the next thing ready.
void Desk::serviceDoors() {
  std::vector<pollfd> fds;
  board_.watch(fds);
  for (auto& [channel, chat] : chats_)
    chat->watch(fds);
  // Pushed last so that fds.back() finds it below, whatever number of descriptors the board and
  // the chats added.
  fds.push_back({signalDescriptor(), POLLIN, 0});
  ::poll(fds.data(), fds.size(), 0);
  if (fds.back().revents != 0)
    drainSignalDescriptor();
  if (pendingSignal() != 0) {
    stop_ = true;
    // Makes lws_service return, so that run() sees stop_ without waiting for another event.
    lws_cancel_service(context_);
  }
  // A change on the board touches open chats as well, since their status line is made from it;
  // hence both flags.
  if (board_.ready(fds, nowMs())) {
    for (Session* session : sessions_) {
      session->nodesDirty = true;
      session->screenDirty = session->chat != 0;
      wake(*session);
    }
  }
  for (auto it = chats_.begin(); it != chats_.end();) {
    Session* owner = owners_[it->first];
    // ready() stands first in the condition so that the link handles its descriptors even if no
    // page owns it.
    if (it->second->ready(fds) && owner != nullptr) {
      owner->screenDirty = it->second->drawn();
      wake(*owner);
    }
    // Asked after ready(), so an end noticed in this pass is reported in this pass.
    if (const std::optional<std::string> why = it->second->ended()) {
      if (owner != nullptr) {
        owner->messages.push_back(chatEndedJson(it->first, *why));
        // From here the page's keys go nowhere and it may open another node; the queued message
        // tells it why.
        owner->chat = 0;
        owner->screenDirty = false;
        wake(*owner);
      }
      owners_.erase(it->first);
      // erase returns the next element, so only the other branch steps the iterator.
      it = chats_.erase(it);
    } else {
      ++it;
    }
  }
  // Listed afresh, because chats may have been erased above and the old list would still name
  // their sockets.
  fds.clear();
  board_.watch(fds);
  for (auto& [channel, chat] : chats_)
    chat->watch(fds);
  fds.push_back({signalDescriptor(), POLLIN, 0});
  syncEpoll(fds);
  const uint64_t now = nowMs();
  // The comparison keeps the unsigned subtraction from wrapping when the board's time has passed.
  // Due in 120 ms gives a timer of 120 ms, due in 3000 gives 500, and overdue gives 0.
  const uint64_t due = board_.wakeAt() > now ? board_.wakeAt() - now : 0;
  lws_sul_schedule(context_, 0, &timer_.sul, timerCallback,
                   static_cast<lws_usec_t>(std::min<uint64_t>(due, kTimerMs)) * LWS_US_PER_MS);
}

void Desk::syncEpoll(const std::vector<pollfd>& fds) {
  std::set<int> wanted;
  for (const pollfd& fd : fds) {
    // poll skips a negative descriptor, but epoll_ctl would fail on it.
    if (fd.fd >= 0)
      wanted.insert(fd.fd);
  }
  for (int fd : registered_) {
    // A socket already closed has usually left the set by itself; the call then fails, and that is
    // ignored.
    if (wanted.count(fd) == 0)
      epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  }
  for (int fd : wanted) {
    epoll_event event{};
    // Level-triggered, so data left unread wakes the loop again.
    event.events = EPOLLIN;
    event.data.fd = fd;
    // Each wanted descriptor is added every time, even if registered_ has it: a socket may have
    // closed and a new one taken its number, say 9, since the last call. The kernel dropped the
    // old 9, so the add is needed; for one still there EEXIST leads to the harmless MOD.
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST)
      epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
  }
  registered_ = std::move(wanted);
}

} // namespace

int runDesk(const std::vector<std::string>& args) {
  DeskOptions options;
  try {
    options = parseDeskOptions(args);
  } catch (const std::exception& error) {
    std::cerr << "gm_dt10 desk: " << error.what() << "\n" << kDeskUsage;
    return 2;
  }
  // Writing to a peer that has gone then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const std::string token = makeToken();
    writeTokenFile(options.directory, token);
    // Needed before start(), whose first serviceDoors already polls the signal descriptor.
    installSignalHandlers();
    Desk desk(options, token);
    // Set before start(), since callbacks can come as soon as the context is being made.
    theDesk = &desk;
    desk.start();
    const std::string scheme = options.certificate.empty() ? "http" : "https";
    // Printed only to a terminal: a service's output goes to a log.
    std::cout << "gm_dt10 desk: " << scheme << "://" << options.address << ":" << options.port
              << "/" << (isatty(STDOUT_FILENO) ? "?token=" + token : std::string()) << "\n"
              << "(the token is in " << options.directory << "/" << kTokenFileName << ")"
              << std::endl;
    const int status = desk.run();
    // Cleared while desk still exists, so that callbacks raised as its destructor takes the
    // context down find no desk.
    theDesk = nullptr;
    removeSignalHandlers();
    return status;
  } catch (const std::exception& error) {
    theDesk = nullptr;
    std::cerr << "gm_dt10 desk: " << error.what() << "\n";
    return 1;
  }
}

} // namespace lnx::desk
