// The connector's life cycle: construction, release of the browser and of
// OLE or COM, the posted-data array and the system-message logger.
#include "http_connector_ie_open.h"

#include <cstring>

#include "logging.h"
#include "system_message.h"

void LogSystemError(int code) {
    // The message is logged as plain text, never used as a format; a code
    // without a message, or one whose text does not fit, logs an empty entry.
    char message[100] = "";
    if (SystemMessageText(static_cast<DWORD>(code), message, sizeof message) == 0)
        message[0] = '\0';
    LogMode0("%s", message);
}

CHttpConnector_IeOpen::CHttpConnector_IeOpen()
    : m_hrLastStatus(S_OK),
      m_hIeWnd(nullptr),
      m_pNavContext(nullptr),
      m_bAttached(0),
      m_bOleInit(0),
      m_bComInit(0) {}

CHttpConnector_IeOpen::~CHttpConnector_IeOpen() {
    try {
        if (m_bAttached == 1 || m_bOleInit == 1) UnInitialize();
        if (m_bComInit == 1) UnInitialize1();
    } catch (...) {
        // Nothing may leave a destructor; the smart pointers still release.
    }
}

void CHttpConnector_IeOpen::UnInitialize() {
    LogMode0("- UnInitialize-");
    if (m_spBrowser) m_spBrowser = nullptr;
    m_spDocumentRead = nullptr;
    if (m_bAttached == 1) {
        m_spShellWindows = nullptr;
        m_bAttached = 0;
    }
    OleUninitialize();
    m_bOleInit = 0;
    LogMode0("-End of UnInitialize-");
}

void CHttpConnector_IeOpen::UnInitialize1() {
    LogMode0("- UnInitialize1-");
    if (m_spBrowser) m_spBrowser = nullptr;
    m_spDocumentRead = nullptr;
    CoUninitialize();
    // Clears the OLE flag as UnInitialize does; the COM flag is left as it is.
    m_bOleInit = 0;
    LogMode0("-End of UnInitialize1-");
}

HRESULT CHttpConnector_IeOpen::GetPostData(CString csText, VARIANT* pvPostData) {
    const int length = static_cast<int>(std::strlen(csText.GetString()));
    if (pvPostData == nullptr) return E_POINTER;
    VariantInit(pvPostData);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    if (array == nullptr) return E_OUTOFMEMORY;
    if (length > 0) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
        std::memcpy(data, csText.GetString(), static_cast<size_t>(length));
        SafeArrayUnaccessData(array);
    }
    pvPostData->vt = VT_ARRAY | VT_UI1;
    pvPostData->parray = array;
    return S_OK;
}

bool CHttpConnector_IeOpen::SiteRuleApplies(const char* pszRule) const {
    return pszRule != nullptr && *pszRule != '\0' && m_csSiteUrl.Find(pszRule) >= 0;
}
