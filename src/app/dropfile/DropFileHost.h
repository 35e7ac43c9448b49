#pragma once
// The host's view of a call a Linux BBS describes in a drop file: the five files the door
// reads at start-up (syspaths.cfg, MAIN.CFG, channels.cfg, control.dat, userfile.dat),
// written with the door's own record codecs on a private drive that becomes the door's
// current directory, so the door's routines run on them unchanged.
//
// The door's own files stay in the door's directory: GM_DT10.cfg is read, and GM_DT10.err
// and bbs.log appended, there through links on the private drive; GM_DT10.TMP, which the
// door replaces as a whole, is moved there when the run ends. Nothing is written to the
// BBS's files. The private drive is removed when this goes; one a killed door left is
// removed by the next door to start (see StaleDrives.h).
#include <ctime>
#include <string>

#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileCaller.h"

namespace entry {

class DropFileHost {
 public:
  // now: the local time the caller's logon is dated at (the door counts the minutes
  // left from it). Throws std::runtime_error when the drive cannot be made.
  DropFileHost(const lnx::DropFileCall& call, const lnx::DropFileCaller& caller,
               std::string doorDirectory, std::time_t now = std::time(nullptr));
  ~DropFileHost();
  DropFileHost(const DropFileHost&) = delete;
  DropFileHost& operator=(const DropFileHost&) = delete;

  // The private drive: the directory the door runs in.
  const std::string& directory() const { return drive_; }
  // The door's command tail: its channel.
  std::string commandTail() const { return std::to_string(channel_); }
  // Moves GM_DT10.TMP to the door's directory and removes the drive (once).
  void finish();

 private:
  void writeHostFiles(const lnx::DropFileCall& call, const lnx::DropFileCaller& caller,
                      std::time_t now) const;
  void linkDoorFiles() const;

  std::string doorDirectory_;
  std::string drive_;
  int16_t channel_ = 0;
  bool finished_ = false;
};

} // namespace entry
