// The connector's current address: the document its last page read loaded.
#include "http_connector_ie_open.h"

CString CHttpConnector_IeOpen::GetCurrentUrl() const { return m_csDocumentUrl; }
