#pragma once
// The caller's name as a drop file gives it, made into the name the door shows.
#include <string>

namespace lnx {

// A name written all in capitals ("NIGHT OWL RIDER", "O'BRIEN") with each word's first
// letter kept and the rest lower-cased ("Night Owl Rider", "O'Brien"); a name with any
// small letter is left as written ("McDonald").
std::string properCased(const std::string& name);

// Whether `handle` is `whole` cut short: a shorter, non-empty beginning of it without
// regard to case ("Night Ow" of "Night Owl Rider"), or the same name.
bool isCutShortOf(const std::string& handle, const std::string& whole);

} // namespace lnx
