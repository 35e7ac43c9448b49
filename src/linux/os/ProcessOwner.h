// Who owns what a door leaves in a shared directory while it runs (its private drive, its
// console's socket), so that a later door can remove what a killed one left. The record
// names the process by its id, its start time (clock ticks after boot, /proc/PID/stat
// field 22) and the boot's id: a pid alone is given again to a later process, and the start
// time tells it apart within one boot; the boot id covers a directory that outlives a
// reboot, where start times count from 0 again. Nothing is judged gone unless /proc says
// so.
#pragma once
#include <string>
#include <string_view>

namespace lnx {

// This process's record, one line of text; empty when /proc cannot tell it.
std::string ownerRecordOfThisProcess();

enum class OwnerState { Running, Gone, Unknown };

// Running while the process the record names runs; Gone once it has ended (or the machine
// was restarted since); Unknown for a record that is not one or when /proc cannot tell.
OwnerState ownerStateOf(std::string_view record);

} // namespace lnx
