// Test knobs of the browser stand-in's load timeline. A load starts when a
// navigation is made; after delayMs on the layer's clock it is complete.
// Until then the browser is busy and its ready state is LOADING for the
// first half and INTERACTIVE for the second (the document's readyState
// "loading", then "interactive", then "complete"). The knobs hold a browser
// busy for ever, keep a load from ever completing, or make chosen reads
// fail with E_FAIL. Knobs are taken by each load when it starts: from rules
// whose text the address contains, else from the browser's own, else from
// the process default.
#pragma once

#include <string>

#include "com/com.h"

struct IWebBrowser2;

namespace pagelark::ie {

enum FailingRead : unsigned {
    kFailBusy = 1u << 0,           // IWebBrowser2::get_Busy
    kFailReadyState = 1u << 1,     // IWebBrowser2::get_ReadyState
    kFailDocument = 1u << 2,       // IWebBrowser2::get_Document
    kFailDocReadyState = 1u << 3,  // IHTMLDocument2::get_readyState
    kFailBody = 1u << 4,           // IHTMLDocument2::get_body
    kFailOuterHtml = 1u << 5,      // IHTMLElement::get_outerHTML / innerHTML
    kFailOuterText = 1u << 6,      // IHTMLElement::get_outerText / innerText
    kFailUrl = 1u << 7,            // IHTMLDocument2::get_URL
    kFailNavigate = 1u << 8,       // IWebBrowser2::Navigate / Navigate2
    kFailHwnd = 1u << 9,           // IWebBrowserApp::get_HWND
    kFailClick = 1u << 10,         // IHTMLElement::click
    kFailFrames = 1u << 11,        // IHTMLDocument2::get_frames
};

struct LoadKnobs {
    DWORD delayMs = 0;
    // Real time an HTTP load may take before it fails (0: two minutes).
    DWORD timeoutMs = 0;
    bool stuckBusy = false;
    bool neverComplete = false;
    unsigned failingReads = 0;
};

void SetDefaultKnobs(const LoadKnobs& knobs);
LoadKnobs DefaultKnobs();
// Knobs for the loads of one browser (a tab or a frame), from now on.
HRESULT SetBrowserKnobs(IWebBrowser2* browser, const LoadKnobs& knobs);
// Knobs for every load whose address contains the text (the first rule wins).
void AddUrlKnobs(const std::string& urlPart, const LoadKnobs& knobs);
void ClearUrlKnobs();
// Puts the default and the rules back as they were (tests).
void ResetKnobs();

// The knobs a load of that address in that browser takes.
LoadKnobs KnobsForLoad(const std::string& url, const LoadKnobs* browserKnobs);

}  // namespace pagelark::ie
