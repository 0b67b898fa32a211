// The fetcher's POST twin against hostile answers: the loopback server sends
// the input's bytes as they stand to the posted object path, to the path a
// redirect may lead to and to every other path, and a prompt answers
// credentials questions now and then. The post ends with one of its status
// results, never a fault or a hang; an empty body is never sent; a page is
// only ever the body of a 200 answer to a POST that carried the body.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "http_page_fetcher.h"
#include "inet/error_dlg.h"
#include "testkit/http_server.h"

namespace {

// One server for the whole run: it joins its connection threads as they end.
std::unique_ptr<pagelark::testkit::HttpServer> g_server;
std::string g_registry;

pagelark::testkit::HttpResponse Raw(std::string bytes) {
    pagelark::testkit::HttpResponse answer;
    answer.raw = std::move(bytes);
    if (answer.raw.empty()) answer.dropConnection = true;  // raw "" means a built answer
    return answer;
}

void Cleanup() {
    g_server.reset();
    unlink(g_registry.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_registry = UsePrivateRegistry();
    g_server = std::make_unique<pagelark::testkit::HttpServer>();
    atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool answerPrompts = in.ConsumeBool();
    // Mostly a plain path, now and then any bytes.
    const std::string object = in.ConsumeBool() ? "/search" : in.ConsumeRandomLengthString(256);
    const std::string body = in.ConsumeRandomLengthString(2048);
    const std::string next = in.ConsumeRandomLengthString(4096);
    const std::string first = in.ConsumeRemainingBytesAsString();

    pagelark::testkit::HttpServer& server = *g_server;
    server.ClearRequests();
    server.Route("/search", Raw(first));
    server.Route("/next", Raw(next));
    server.SetDefault(Raw(first));
    int prompts = 0;
    pagelark::inet::SetCredentialsPrompt([&](const pagelark::inet::CredentialsQuestion&)
                                             -> std::optional<pagelark::inet::Credentials> {
        ++prompts;
        if (!answerPrompts) return std::nullopt;
        return pagelark::inet::Credentials{"user", "secret"};
    });
    pagelark::inet::ScopedTimeoutScale fast(0.01);  // 180 s receive time-outs become 1.8 s

    // The strings go in as the system hands them: text up to a NUL byte.
    const CString posted(body.c_str());
    CHttpPageFetcher fetcher;
    CString markup = "left over";
    const int result =
        fetcher.PostNextPage(server.Url("/form").c_str(), object.c_str(), posted, markup);
    FUZZ_REQUIRE(result >= -5 && result <= 1);
    FUZZ_REQUIRE(prompts <= 3);
    if (posted.IsEmpty()) {
        // Nothing is sent; an object path the Internet classes refuse (control
        // bytes) fails the request before the body is looked at.
        FUZZ_REQUIRE(result == 0 || result == -4);
        FUZZ_REQUIRE(server.Requests().empty());
    }
    if (result == 1) {
        // The markup is the 200 answer's body, which may be empty.
        bool sent = false;
        for (const pagelark::testkit::HttpRequest& request : server.Requests()) {
            if (request.method == "POST" && request.body == posted.str()) sent = true;
        }
        FUZZ_REQUIRE(sent);
    } else {
        FUZZ_REQUIRE(markup.IsEmpty());
    }
    pagelark::inet::SetCredentialsPrompt({});
    // The server's side ends within the input too: libFuzzer runs its leak
    // check when an input allocated more than it freed, and gives the check
    // up for the rest of the run after a thousand checks that found nothing.
    server.WaitIdle(5000);
    return 0;
}
