/*
 * Reports a fatal error in two forms, one for the config file and one for any other error number.
 * Each trap first tells the sysop on the plain screen, which needs no file, then appends to the
 * error file, closes all files and writes the host log. The steps that write files run through
 * reportingStep, so a DOS error in one does not keep the next from running.
 */
#include "log/Traps.h"

#include <functional>
#include <string>

#include "log/ErrorFile.h"
#include "log/HostLog.h"
#include "pc/DosError.h"
#include "term/DecimalDigits.h"

namespace door {

namespace {

constexpr std::string_view kConfigLine1 =
    "An error occured while reading the config file. Either it isn't in your";
constexpr std::string_view kConfigLine2 = "main VBBS directory, or it is in the wrong format.";
constexpr std::string_view kGeneralNotice =
    "An error has occurred. Please consult GM_DT10.ERR for more info.";
constexpr std::string_view kGeneralLine2 =
    "An error has occurred. Please report the following error number";

// A failure while a trap writes its report is not trapped again: the sysop is told on
// the plain screen and the trap goes on with its other steps, so nothing else is lost.
void reportingStep(Door& door, const std::function<void()>& step) {
  // Only pc::DosError is held back here; any other exception leaves the trap. The step runs before
  // this returns, so callers may capture their locals by reference.
  try {
    step();
  } catch (const pc::DosError& failure) {
    writePlainLine(door, "Error " + decimalDigits(failure.number()) +
                             " while reporting an error: " + failure.what());
  }
}

} // namespace

void writePlainLine(Door& door, std::string_view text) {
  door.pc.dos.writePlain(std::string(text) + "\r\n");
}

void configTrap(Door& door) {
  writePlainLine(door, kConfigLine1);
  writePlainLine(door, kConfigLine2);
  reportingStep(door, [&] { appendErrorReport(door, kConfigLine1, kConfigLine2); });
  // Comes after the error report, whose file is left open, and before the log lines, because
  // writeHostLog opens and closes its own file.
  door.pc.dos.closeAll();
  reportingStep(door, [&] {
    writeHostLog(door, timeText(door) +
                           "...There was an error with the config file. GM_DT10.CFG should be "
                           "in your");
  });
  // A step of its own, so this line is still tried when the first log line fails.
  reportingStep(door, [&] { writeHostLog(door, "Main VBBS directory."); });
}

void generalTrap(Door& door, int16_t errorNumber) {
  // The blank here follows the one after "fixed:", so error 53 reads "fixed:  53" with two spaces.
  const std::string numberText = " " + decimalDigits(errorNumber);
  writePlainLine(door, kGeneralNotice);
  const std::string line3 =
      "to QuIlLoN DrAkE " + std::string(kReportAddress) + " so that It can be fixed: " + numberText;
  reportingStep(door, [&] { appendErrorReport(door, kGeneralLine2, line3); });
  door.pc.dos.closeAll();
  reportingStep(door, [&] {
    writeHostLog(door, timeText(door) + "....An error has occurred in DuPlExTaLk! Read " +
                           "GM_DT10.ERR" + ".");
  });
}

} // namespace door
