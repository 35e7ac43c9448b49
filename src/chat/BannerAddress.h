#pragma once
#include <string_view>

namespace door {

// The author's network mail address in the banner line. It must be exactly 20
// characters, or the banner line is no longer 80 columns wide.
constexpr std::string_view kBannerAddress = "gravelmoth@bbs.local";
static_assert(kBannerAddress.size() == 20, "the banner address must be 20 characters");

} // namespace door
