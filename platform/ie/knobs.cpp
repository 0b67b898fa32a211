/*
 * Keeps the process-wide load knobs: a default and an ordered list of address rules, all read and
 * written under one mutex. KnobsForLoad picks a load's knobs from these, and a browser's own
 * knobs, which SetBrowserKnobs stores on the Browser object, win only over the default.
 */
#include "ie/knobs.h"

#include <mutex>
#include <vector>

#include "ie/objects.h"

namespace pagelark::ie {
namespace {

struct KnobTable {
    std::mutex mu;
    LoadKnobs defaults;
    std::vector<std::pair<std::string, LoadKnobs>> rules;
};

KnobTable& T() {
    // Never deleted, so the table stays valid during static destruction.
    static KnobTable* t = new KnobTable;
    return *t;
}

}  // namespace

void SetDefaultKnobs(const LoadKnobs& knobs) {
    std::lock_guard<std::mutex> lock(T().mu);
    T().defaults = knobs;
}

LoadKnobs DefaultKnobs() {
    std::lock_guard<std::mutex> lock(T().mu);
    return T().defaults;
}

void AddUrlKnobs(const std::string& urlPart, const LoadKnobs& knobs) {
    std::lock_guard<std::mutex> lock(T().mu);
    T().rules.emplace_back(urlPart, knobs);
}

void ClearUrlKnobs() {
    std::lock_guard<std::mutex> lock(T().mu);
    T().rules.clear();
}

void ResetKnobs() {
    std::lock_guard<std::mutex> lock(T().mu);
    T().rules.clear();
    T().defaults = LoadKnobs();
}

LoadKnobs KnobsForLoad(const std::string& url, const LoadKnobs* browserKnobs) {
    std::lock_guard<std::mutex> lock(T().mu);
    // Rules are tried in the order they were added; an empty part matches every address.
    for (const auto& [part, knobs] : T().rules) {
        if (url.find(part) != std::string::npos) return knobs;
    }
    return browserKnobs ? *browserKnobs : T().defaults;
}

HRESULT SetBrowserKnobs(IWebBrowser2* browser, const LoadKnobs& knobs) {
    Browser* b = Browser::From(browser);
    if (!b) return E_INVALIDARG;
    b->SetKnobs(knobs);
    return S_OK;
}

}  // namespace pagelark::ie
