// The browser stand-in's loader: a local page is held to the bound of one
// page as a network page is, and read whole whatever size the system tells
// of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ie/loader.h"
#include "ie/page_bound.h"
#include "ie_test_util.h"
#include "win32/step_record.h"

namespace {

using namespace ie_test;
using pagelark::ie::kMaxPageBytes;
using pagelark::ie::LoadRequest;
using pagelark::ie::LoadResult;

LoadResult LoadOnce(const std::string& url, bool post = false, const std::string& body = "") {
    pagelark::ie::Session session;
    LoadRequest request;
    request.url = url;
    request.post = post;
    request.body = body;
    return pagelark::ie::Load(request, session);
}

// A file of `size` bytes that takes no room: the bound is what is tried.
void WriteSparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

class IeLoader : public FilePagesTest {};

TEST_F(IeLoader, ALocalPageIsHeldToTheBoundOfOnePage) {
    const off_t bound = static_cast<off_t>(kMaxPageBytes);
    WriteSparse(pages_.Join("at.html"), bound);
    WriteSparse(pages_.Join("past.html"), bound + 1);
    const LoadResult at = LoadOnce(Url("at.html"));
    EXPECT_TRUE(at.ok) << at.error;
    EXPECT_EQ(at.bytes.size(), kMaxPageBytes);
    const LoadResult past = LoadOnce(Url("past.html"));
    EXPECT_FALSE(past.ok);
    EXPECT_TRUE(past.tooLarge);
    EXPECT_TRUE(past.bytes.empty());
    EXPECT_EQ(past.error, "the page is larger than 64 MB");
    // The browser shows its error page, and the capture learns the cause.
    pagelark::step::Clear();
    Window w(Url("past.html"));
    const auto failed = pagelark::step::BrowserLoadFailure();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->target, Url("past.html"));
    EXPECT_EQ(failed->cause, "the page is larger than 64 MB");
    EXPECT_NE(BodyText(DocumentOf(w.tab())).find("The page cannot be displayed"),
              std::string::npos);
    pagelark::step::Clear();
}

// A file whose size the system does not tell (it says 0) is read to its end.
TEST_F(IeLoader, AFileWhoseSizeIsNotToldIsReadToItsEnd) {
    const LoadResult r = LoadOnce("file:///proc/self/status");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.bytes.find("Name:"), std::string::npos);
    EXPECT_NE(r.bytes.find("VmRSS:"), std::string::npos);
}

}  // namespace
