/*
 * Finds a page's zero-delay meta refresh and decides whether a navigation follows it.
 * ZeroDelayRefresh returns the first qualifying meta element's resolved target, and RefreshStep
 * adds the hop limit, the stay on the requested address and the local-file refusal. The bytes
 * overload looks for the attribute name before it decodes and parses, so pages without one are
 * never parsed.
 */
#include "ie/meta_refresh.h"

#include <algorithm>

#include "afx/cstring.h"
#include "ie/charset.h"
#include "ie/local_files.h"
#include "ie/page.h"

namespace pagelark::ie {

namespace {

// Whether the bytes hold the attribute name a refresh needs, in any case:
// the parser takes an attribute's name as it is written.
bool NamesHttpEquiv(std::string_view bytes) {
    static constexpr std::string_view kName = "http-equiv";
    // kName is lower case, so lowering only the page's byte matches any case, such as HTTP-Equiv.
    return std::search(bytes.begin(), bytes.end(), kName.begin(), kName.end(), [](char a, char b) {
               return pagelark::text::AsciiLower(a) == b;
           }) != bytes.end();
}

}  // namespace

std::string ZeroDelayRefresh(const Page& page) {
    for (int e : page.ElementsByTag("meta")) {
        if (pagelark::text::CompareNoCase(page.Attribute(e, "http-equiv"), "refresh") != 0)
            continue;
        if (InsideNoscript(page, e)) continue;
        std::string content = page.Attribute(e, "content");
        size_t i = 0;
        while (i < content.size() && content[i] == ' ') ++i;
        size_t digits = i;
        while (i < content.size() && content[i] >= '0' && content[i] <= '9') ++i;
        // Only a delay written as the single digit 0 passes: "0; url=a" does, while "00", "5" and
        // an empty delay do not.
        if (content.substr(digits, i - digits) != "0") continue;
        std::string lower = content;
        for (char& c : lower) c = pagelark::text::AsciiLower(c);
        // The search runs on a lowered copy from after the digits, so "URL=" matches too, yet the
        // target is cut from the original content to keep its case.
        size_t u = lower.find("url", i);
        if (u == std::string::npos) continue;
        u = lower.find('=', u);
        if (u == std::string::npos) continue;
        std::string target = content.substr(u + 1);
        // Spaces and quotes come off both ends, so url='a b' gives a b.
        while (!target.empty() && (target[0] == ' ' || target[0] == '\'' || target[0] == '"'))
            target.erase(0, 1);
        while (!target.empty() &&
               (target.back() == ' ' || target.back() == '\'' || target.back() == '"'))
            target.pop_back();
        if (!target.empty()) return page.Resolve(target);
    }
    return "";
}

std::string RefreshStep(const Page& page, const std::string& requested, int hop,
                        std::string* refused) {
    if (hop >= kMaxMetaRefresh) return "";
    std::string refresh = ZeroDelayRefresh(page);
    // A refresh back to the requested address stays on the page instead of loading it again.
    if (refresh.empty() || refresh == requested) return "";
    if (RefusedAsLocal(page.Url(), refresh)) {
        if (refused) *refused = std::move(refresh);
        return "";
    }
    return refresh;
}

std::string RefreshStep(std::string_view bytes, const std::string& url, const std::string& charset,
                        const std::string& requested, int hop, std::string* refused) {
    if (hop >= kMaxMetaRefresh || !NamesHttpEquiv(bytes)) return "";
    DecodedPage decoded = DecodePage(bytes, charset);
    std::shared_ptr<const Page> page =
        Page::Parse(std::move(decoded.utf8), url, std::move(decoded.charset));
    return page ? RefreshStep(*page, requested, hop, refused) : "";
}

}  // namespace pagelark::ie
