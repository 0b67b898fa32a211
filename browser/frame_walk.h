// The walk over a document's frames that the page read and both clicks
// share: the document's embedded objects one at a time (a frame's browser
// among them), and a frame's own document. Failures set the connector's last
// status and are logged with their system message, as every connector call
// does. The connector's calling thread.
#pragma once

#include <climits>

#include "http_connector_ie_open.h"
#include "logging.h"

namespace frame_walk {

// What a visit answers to go on with the next object; any other value ends
// the walk with that result.
constexpr int kNextObject = INT_MIN;

// Visits each embedded object of the document in order. 0 when the objects
// cannot be listed; the result of the visit that ended the walk; kNextObject
// when every object was visited.
template <class Visit>
int WalkEmbeddedObjects(IDispatchPtr spDisp, HRESULT& hrStatus, Visit&& visit) {
    IOleContainerPtr spContainer(spDisp);
    IEnumUnknown* pEnumRaw = nullptr;
    hrStatus =
        spContainer ? spContainer->EnumObjects(OLECONTF_EMBEDDINGS, &pEnumRaw) : E_NOINTERFACE;
    IEnumUnknownPtr spEnum(pEnumRaw, false);
    if (FAILED(hrStatus) || !spEnum) {
        if (SUCCEEDED(hrStatus)) hrStatus = E_FAIL;
        LogMode0("Enumobjects failed");
        LogSystemError(hrStatus);
        return 0;
    }
    for (;;) {
        IUnknown* pObject = nullptr;
        ULONG fetched = 0;
        if (spEnum->Next(1, &pObject, &fetched) != S_OK) {
            if (pObject != nullptr) pObject->Release();
            return kNextObject;
        }
        IUnknownPtr spObject(pObject, false);
        const int result = visit(spObject);
        if (result != kNextObject) return result;
    }
}

// The document of a frame's browser; null (logged) when there is no browser
// or it gives no HTML document.
inline IHTMLDocument2Ptr FrameDocument(IWebBrowser2Ptr spFrame, HRESULT& hrStatus) {
    IHTMLDocument2Ptr spFrameDoc;
    if (spFrame) {
        IDispatchPtr spFrameDisp;
        hrStatus = spFrame->get_Document(&spFrameDisp);
        spFrameDoc = spFrameDisp;
    } else {
        hrStatus = E_NOINTERFACE;
    }
    if (!spFrameDoc) {
        if (SUCCEEDED(hrStatus)) hrStatus = E_NOINTERFACE;
        LogMode0("FrameWnd - GetDocument failed");
        LogSystemError(hrStatus);
    }
    return spFrameDoc;
}

}  // namespace frame_walk
