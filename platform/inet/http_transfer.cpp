#include "inet/http_transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>

#include "inet/curl_errors.h"
#include "inet/process_cookies.h"
#include "inet/proxy_settings.h"
#include "inet/timeouts.h"
#include "inet/wininet_constants.h"
#include "win32/clock.h"

namespace pagelark::inet {

namespace {

using Steady = std::chrono::steady_clock;

// Body bytes buffered before the transfer is paused until the caller reads.
constexpr size_t kBufferLimit = 1 << 20;
// Longest single wait inside libcurl, so time-outs are checked often.
constexpr int kPollSliceMs = 50;
constexpr size_t kMaxHeadBytes = 256 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

struct HttpTransfer::State {
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    TransferRequest request;
    bool attached = false;  // easy handle is in the multi handle
    bool done = false;
    CURLcode result = CURLE_OK;
    DWORD error = 0;  // our own error (time-out), wins over result

    std::string head;       // head of the response being received
    std::string finalHead;  // head of the final response
    int status = 0;
    bool headDone = false;
    bool headTooLarge = false;

    std::string body;  // received, not yet read
    size_t bodyOffset = 0;
    bool paused = false;
    size_t bodyTaken = 0;  // body bytes taken from libcurl in all
    bool bodyTooLarge = false;
    std::string cause;  // see FailureCause

    bool connected = false;
    curl_off_t uploaded = 0;
    Steady::time_point started, lastActivity;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* s = static_cast<State*>(user);
        size_t n = size * count;
        std::string line(data, n);
        s->lastActivity = Steady::now();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            s->head.clear();
            s->status = 0;
            auto sp = line.find(' ');
            if (sp != std::string::npos) s->status = std::atoi(line.c_str() + sp + 1);
        }
        if (s->head.size() + line.size() > kMaxHeadBytes) {
            s->headTooLarge = true;
            return 0;  // ends the transfer with an error
        }
        s->head += line + "\r\n";
        if (line.empty() && s->status >= 200) {
            s->finalHead = s->head;
            s->headDone = true;
        }
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* s = static_cast<State*>(user);
        size_t n = size * count;
        s->lastActivity = Steady::now();
        if (s->body.size() - s->bodyOffset >= kBufferLimit) {
            s->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (n > kMaxBodyBytes - s->bodyTaken) {
            s->bodyTooLarge = true;
            s->cause = pagelark::ie::PageTooLargeCause();
            return 0;  // ends the transfer with an error
        }
        s->bodyTaken += n;
        if (s->bodyOffset > 0 && s->bodyOffset == s->body.size()) {
            s->body.clear();
            s->bodyOffset = 0;
        }
        s->body.append(data, n);
        return n;
    }

    // Bytes going out count as activity too, so a long upload does not
    // look like a silent server.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* s = static_cast<State*>(user);
        if (ulnow != s->uploaded) {
            s->uploaded = ulnow;
            s->lastActivity = Steady::now();
        }
        return 0;
    }

    static int OnConnected(void* user, char*, char*, int, int) {
        auto* s = static_cast<State*>(user);
        s->connected = true;
        s->lastActivity = Steady::now();
        // The exchange's bound starts with its first connection, with this
        // request's receive time-out: a server silent from the start is a
        // receive time-out, as it is without the bound.
        if (s->request.exchange) s->request.exchange->Start();
        return CURL_PREREQFUNC_OK;
    }

    void Detach() {
        if (attached) curl_multi_remove_handle(multi.get(), easy.get());
        attached = false;
    }

    // Runs the transfer until `ready` holds or it ends. 0 or an error code.
    DWORD Drive(const std::function<bool()>& ready) {
        clock::Busy busy;  // real I/O: the virtual clock must not jump meanwhile
        DWORD receiveMs = EffectiveTimeout(request.receiveTimeoutMs);
        // Nothing more is sent or read once the exchange's bound has passed.
        if (!ready() && !done && ExchangeEnded()) return Error();
        while (!ready() && !done) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi.get(), &running);
            if (mc != CURLM_OK) {
                done = true;
                error = ERROR_INTERNET_INTERNAL_ERROR;
                break;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    result = msg->data.result;
                    // A body whose content encoding cannot be read is no page.
                    if (result == CURLE_BAD_CONTENT_ENCODING && cause.empty())
                        cause = "its content encoding cannot be read";
                }
            }
            if (ready() || done) break;
            if (paused) break;  // the caller has to read first
            if (connected && receiveMs != INFINITE && receiveMs != 0) {
                auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() -
                                                                                  lastActivity);
                if (idle.count() >= static_cast<long long>(receiveMs)) {
                    done = true;
                    error = ERROR_INTERNET_TIMEOUT;
                    Detach();
                    break;
                }
            }
            if (ExchangeEnded()) break;
            curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);
        }
        return Error();
    }

    // Ends the transfer when the bound of the whole exchange has passed.
    bool ExchangeEnded() {
        if (!request.exchange || !request.exchange->Passed()) return false;
        done = true;
        error = ERROR_INTERNET_TIMEOUT;
        cause = request.exchange->Cause();
        Detach();
        return true;
    }

    DWORD Error() const {
        if (error) return error;
        if (headTooLarge) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (bodyTooLarge) return ERROR_NOT_ENOUGH_MEMORY;
        return WinInetErrorFromCurl(result, connected);
    }
};

HttpTransfer::HttpTransfer() : s_(std::make_unique<State>()) {
    GlobalInit();
    s_->multi.reset(curl_multi_init());
}

HttpTransfer::~HttpTransfer() { Abort(); }

void HttpTransfer::Abort() {
    if (!s_) return;
    s_->Detach();
    s_->easy.reset();
    s_->headerList.reset();
    s_->done = true;
}

DWORD HttpTransfer::Start(const TransferRequest& request) {
    Abort();
    State& s = *s_;
    s.request = request;
    s.done = false;
    s.result = CURLE_OK;
    s.error = 0;
    s.head.clear();
    s.finalHead.clear();
    s.status = 0;
    s.headDone = false;
    s.headTooLarge = false;
    s.body.clear();
    s.bodyOffset = 0;
    s.paused = false;
    s.bodyTaken = 0;
    s.bodyTooLarge = false;
    s.cause.clear();
    s.connected = false;
    s.uploaded = 0;
    s.started = s.lastActivity = Steady::now();
    if (!s.multi) return ERROR_INTERNET_INTERNAL_ERROR;
    s.easy.reset(curl_easy_init());
    CURL* h = s.easy.get();
    if (!h) return ERROR_INTERNET_INTERNAL_ERROR;

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // A body is handed on as it came unless its decoding was asked for;
    // then what its content encoding holds is read, within the same bound,
    // and the request still names no encoding of its own (libcurl decodes
    // only with an accepted encoding set, whose header is taken out below).
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, request.decode ? 1L : 0L);
    if (request.decode) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    UseProxySettings(h, request.useProxy);
    if (request.cookies) UseProcessCookies(h);
    DWORD connectMs = EffectiveTimeout(request.connectTimeoutMs);
    if (connectMs != 0 && connectMs != INFINITE)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    if (!request.userAgent.empty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());

    curl_slist* list = nullptr;
    for (const auto& line : request.headers) list = curl_slist_append(list, line.c_str());
    // libcurl's own additions that WinInet does not make.
    list = curl_slist_append(list, "Expect:");
    const bool namesEncoding =
        std::any_of(request.headers.begin(), request.headers.end(), [](const std::string& line) {
            return line.size() >= 16 && strncasecmp(line.c_str(), "Accept-Encoding:", 16) == 0;
        });
    if (request.decode && !namesEncoding) list = curl_slist_append(list, "Accept-Encoding:");
    s.headerList.reset(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    if (request.method == "GET" && !request.hasBody) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (request.hasBody || request.method == "POST" || request.method == "PUT") {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        }
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.user.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str());
    }

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &State::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &State::OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &State::OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &s);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &State::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    if (curl_multi_add_handle(s.multi.get(), h) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    s.attached = true;
    DWORD err = s.Drive([&s] { return s.headDone; });
    if (!s.headDone) return err ? err : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
}

DWORD HttpTransfer::Read(char* buf, size_t size, size_t& got) {
    State& s = *s_;
    got = 0;
    if (!s.headDone) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    while (got < size) {
        size_t available = s.body.size() - s.bodyOffset;
        if (available > 0) {
            size_t n = std::min(available, size - got);
            std::memcpy(buf + got, s.body.data() + s.bodyOffset, n);
            s.bodyOffset += n;
            got += n;
            continue;
        }
        if (s.done || !s.easy) break;
        if (s.paused) {
            s.paused = false;
            curl_easy_pause(s.easy.get(), CURLPAUSE_CONT);
        }
        DWORD err = s.Drive([&s] { return s.body.size() > s.bodyOffset || s.paused; });
        // A failure (a receive time-out, a dropped connection) fails this
        // read even when some bytes came before it: a short read means the
        // end of the body, and a cut body must never pass for a whole one.
        if (err && s.body.size() == s.bodyOffset) return err;
    }
    if (got < size && s.done) {
        DWORD err = s.Error();
        if (err) return err;
    }
    return 0;
}

bool HttpTransfer::HasResponse() const { return s_->headDone; }

int HttpTransfer::Status() const { return s_->headDone ? s_->status : 0; }

const std::string& HttpTransfer::RawHead() const { return s_->finalHead; }

const std::string& HttpTransfer::FailureCause() const { return s_->cause; }

}  // namespace pagelark::inet
