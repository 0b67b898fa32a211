#include "inet/proxy_settings.h"

#include <curl/curl.h>

#include <cstdlib>

namespace pagelark::inet {

namespace {

constexpr const char* kLoopback = "127.0.0.1,localhost,::1";

}  // namespace

std::string DirectHosts() {
    // The small-letter name first, as libcurl looks them up.
    const char* named = std::getenv("no_proxy");
    if (!named || !*named) named = std::getenv("NO_PROXY");
    const std::string hosts = named ? named : "";
    if (hosts == "*") return hosts;
    return hosts.empty() ? kLoopback : std::string(kLoopback) + "," + hosts;
}

void UseProxySettings(void* curl, bool useProxy) {
    CURL* handle = static_cast<CURL*>(curl);
    if (!useProxy) {
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        return;
    }
    // libcurl takes the proxy itself from the environment; a no-proxy list
    // set here replaces the environment's, so that list is part of it.
    const std::string direct = DirectHosts();
    curl_easy_setopt(handle, CURLOPT_NOPROXY, direct.c_str());
}

}  // namespace pagelark::inet
