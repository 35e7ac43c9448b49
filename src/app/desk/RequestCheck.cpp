/*
 * Stateless tests on header text: the caller takes the values out of the request first, and only
 * the constant header table outlives a call.
 */
#include "app/desk/RequestCheck.h"

namespace lnx::desk {

std::string cookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    const auto end = cookieHeader.find(';');
    std::string_view pair = cookieHeader.substr(0, end);
    while (!pair.empty() && pair.front() == ' ')
      pair.remove_prefix(1);
    // The '=' has to follow the name at once, so "desk_token_80" does not match the cookie
    // "desk_token_8080"; the size test keeps the index in range.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    if (end == std::string_view::npos)
      break;
    cookieHeader.remove_prefix(end + 1);
  }
  return {};
}

bool sameOrigin(std::string_view origin, std::string_view host) {
  if (host.empty())
    return false;
  const std::string plain = "http://" + std::string(host);
  const std::string secure = "https://" + std::string(host);
  return origin == plain || origin == secure;
}

bool fromAnotherSite(std::string_view secFetchSite) {
  return secFetchSite == "cross-site" || secFetchSite == "same-site";
}

// Each name ends in its colon, the form lws_add_http_header_by_name takes.
const std::vector<std::pair<const char*, const char*>>& securityHeaders() {
  static const std::vector<std::pair<const char*, const char*>> headers = {
      {"content-security-policy:",
       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
       "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"x-content-type-options:", "nosniff"},
      {"referrer-policy:", "no-referrer"},
      {"cache-control:", "no-store"},
      {"x-frame-options:", "DENY"},
  };
  return headers;
}

} // namespace lnx::desk
