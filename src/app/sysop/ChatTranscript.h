// The chat's transcript: one UTF-8 text file per chat in the transcript directory, named
// for the date, time and channel ("2026-12-24_14-05-09_node1.txt"), mode 0600. Each
// finished line is appended as soon as it ends: a chat cut short loses at most the lines
// still being typed. A line that cannot be written whole (a full disk) is taken back and
// ends the transcript, said once on standard error.
//
//   chat on node 1 with Carol Caller, 2026-12-24 14:05:09
//   14:05:12 sysop: hello there
//   14:05:20 Carol Caller: hi, sysop
#pragma once
#include <ctime>
#include <functional>
#include <string>

#include "app/sysop/CallInfo.h"
#include "app/sysop/PaneLineWatch.h"

namespace lnx {

class ChatTranscript {
 public:
  using Now = std::function<std::time_t()>;

  // The file is made with the first line. Throws StartRefused when the directory is not
  // one the door can write in, or one others may write in too.
  ChatTranscript(std::string directory, CallInfoSource call, Now now = defaultNow);
  ~ChatTranscript();
  ChatTranscript(const ChatTranscript&) = delete;
  ChatTranscript& operator=(const ChatTranscript&) = delete;

  void addLine(PaneSide side, const std::string& cp437Text);
  // The file's path once it is made.
  const std::string& path() const { return path_; }

  static std::time_t defaultNow() { return std::time(nullptr); }

 private:
  bool open(std::time_t now);
  bool append(const std::string& text);
  void stop(int error, bool wholeLines);

  std::string directory_;
  CallInfoSource call_;
  Now now_;
  int fd_ = -1;
  bool failed_ = false; // told once on stderr; the chat goes on without a transcript
  std::string path_;
};

} // namespace lnx
