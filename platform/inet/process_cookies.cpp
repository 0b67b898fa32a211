#include "inet/process_cookies.h"

#include <curl/curl.h>

#include <mutex>

namespace pagelark::inet {

namespace {

struct CookieStore {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CookieStore*>(user)->locks[data].lock();
}
void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CookieStore*>(user)->locks[data].unlock();
}

// Made on first use and never taken down: a handle may still use it while
// the process ends.
CookieStore& Store() {
    static CookieStore* store = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* s = new CookieStore;
        s->share = curl_share_init();
        if (s->share) {
            curl_share_setopt(s->share, CURLSHOPT_LOCKFUNC, Lock);
            curl_share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, Unlock);
            curl_share_setopt(s->share, CURLSHOPT_USERDATA, s);
            curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        return s;
    }();
    return *store;
}

}  // namespace

void UseProcessCookies(void* curl) {
    CURL* handle = static_cast<CURL*>(curl);
    if (CURLSH* share = Store().share) curl_easy_setopt(handle, CURLOPT_SHARE, share);
    // An empty file name switches the cookie engine on and reads nothing;
    // no cookie jar is named, so nothing is written.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
}

}  // namespace pagelark::inet
