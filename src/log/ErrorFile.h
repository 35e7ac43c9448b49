#pragma once
#include <string>
#include <string_view>

#include "state/Door.h"

namespace door {

constexpr std::string_view kReportAddress = "gravelmoth@bbs.local";

// "MM-DD-YYYY    HH:MM:SS" as the error file's first line shows it.
std::string dateTimeText(Door& door);
// "HH:MM:SS".
std::string timeText(Door& door);
// Appends a report block (the date and time line, the lines, the separator) to GM_DT10.err.
void appendErrorReport(Door& door, std::string_view line2, std::string_view line3);

} // namespace door
