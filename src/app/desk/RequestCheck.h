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
// The page's origin is the desk's own: http(s)://HOST, HOST as the browser asked for it
// (its Host header, with the port). A browser sets both, the page neither: a page of
// another origin (another port of the same host too) has its own in Origin, and a name
// made to point at the desk (DNS rebinding) that matches is sent no cookie of the desk's,
// so it has no token.
bool sameOrigin(std::string_view origin, std::string_view host);
// A browser's Sec-Fetch-Site says the request is made for a page of another origin's
// site ("cross-site") or of another port or name of this one ("same-site").
bool fromAnotherSite(std::string_view secFetchSite);
const std::vector<std::pair<const char*, const char*>>& securityHeaders();

} // namespace lnx::desk
