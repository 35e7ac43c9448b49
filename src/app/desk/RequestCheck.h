// The desk's checks of a request that do not need the web library: the token's cookie,
// the WebSocket's Origin, and the headers every answer carries (a strict content security
// policy: the page's own script and style only, no frames, no third-party host).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lnx::desk {

// The value of one cookie in a Cookie header, or empty.
std::string cookieValue(std::string_view cookieHeader, std::string_view name);
// The page's origin is the desk's own: http(s)://HOST, HOST as the browser asked for it.
bool sameOrigin(std::string_view origin, std::string_view host);
const std::vector<std::pair<const char*, const char*>>& securityHeaders();

} // namespace lnx::desk
