// The HTTP page fetcher against hostile answers: the loopback server sends
// the input's bytes as they stand for the first address and for the two
// addresses a redirect may lead to, and a prompt answers credentials
// questions now and then. The fetch ends with one of its status results,
// never a fault or a hang, and the markup holds only a 200 body.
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

// One server for the whole run: it joins its connection threads as they
// end, and each input clears its request log.
std::unique_ptr<pagelark::testkit::HttpServer> g_server;
std::string g_registry;

pagelark::testkit::HttpServer& Server() {
    if (!g_server) g_server = std::make_unique<pagelark::testkit::HttpServer>();
    g_server->ClearRequests();
    return *g_server;
}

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
    atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool answerPrompts = in.ConsumeBool();
    const std::string next = in.ConsumeRandomLengthString(4096);
    const std::string last = in.ConsumeRandomLengthString(4096);
    const std::string first = in.ConsumeRemainingBytesAsString();

    pagelark::testkit::HttpServer& server = Server();
    server.Route("/page", Raw(first));
    server.Route("/next", Raw(next));
    server.SetDefault(Raw(last));
    int prompts = 0;
    pagelark::inet::SetCredentialsPrompt([&](const pagelark::inet::CredentialsQuestion&)
                                             -> std::optional<pagelark::inet::Credentials> {
        ++prompts;
        if (!answerPrompts) return std::nullopt;
        return pagelark::inet::Credentials{"user", "secret"};
    });
    pagelark::inet::ScopedTimeoutScale fast(0.01);  // 180 s receive time-outs become 1.8 s

    CHttpPageFetcher fetcher;
    CString markup = "left over";
    CString finalAddress = "unchanged";
    const int result = fetcher.GetNextPage(server.Url("/page").c_str(), markup, finalAddress);
    FUZZ_REQUIRE(result >= -5 && result <= 1);
    FUZZ_REQUIRE(prompts <= 3);
    if (result == 1) {
        FUZZ_REQUIRE(!finalAddress.IsEmpty());
        CString text;
        const int length = CHttpPageFetcher::HtmlToText(markup, text);
        FUZZ_REQUIRE(length == -1 || length == text.GetLength() + 1);
    } else {
        FUZZ_REQUIRE(markup.IsEmpty());
        FUZZ_REQUIRE(finalAddress == CString("unchanged"));
    }
    pagelark::inet::SetCredentialsPrompt({});
    // The server's side ends within the input too: libFuzzer runs its leak
    // check when an input allocated more than it freed, and gives the check
    // up for the rest of the run after a thousand checks that found nothing.
    server.WaitIdle(5000);
    return 0;
}
