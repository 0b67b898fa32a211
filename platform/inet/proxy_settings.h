// The proxy of every HTTP exchange, the browser's and the Internet
// sessions' alike: the environment's http_proxy and https_proxy (and
// all_proxy), as libcurl reads them, except for the hosts that no_proxy (or
// NO_PROXY) names and the loopback addresses, which are always reached
// directly. Any thread.
#pragma once

#include <string>

namespace pagelark::inet {

// The hosts reached without a proxy, as libcurl's no-proxy list: the
// loopback ones and those of no_proxy; "*" when no_proxy is "*".
std::string DirectHosts();

// Sets the proxy options of a libcurl easy handle; `useProxy` false: never
// a proxy, whatever the environment says.
void UseProxySettings(void* curl, bool useProxy);

}  // namespace pagelark::inet
