/*
 * Maps the flat WinInet calls onto the Internet classes. A process-wide map keys every handle to a
 * Node that owns its class object and records its parent and children. The creating calls look up
 * the parent under gMutex, build the object outside the lock, then Register it. The other calls
 * find the node and forward to the object, and Guard turns a thrown CInternetException into the
 * last error. A close makes the whole subtree unusable but removes only the closed handle's own
 * node.
 */
#include "inet/flat_calls.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "inet/http_file.h"
#include "inet/internet_session.h"
#include "win32/files.h"

namespace {

enum class Kind { Session, Connection, Request };

// One handle of the tree. The object lives until the handle's own close;
// `usable` turns false when it or a parent is closed.
struct Node {
    explicit Node(Kind k) : kind(k) {}

    Kind kind;
    // The handle this one was made from; null for a session, and set to null when the parent is
    // closed first, so this handle's later close has nothing to unlink.
    HINTERNET parent = nullptr;
    // Handles made from this one; MakeUnusable walks them, and an entry leaves the list when that
    // child is closed.
    std::vector<HINTERNET> children;
    bool usable = true;
    // A creating call fills only the pointer that matches kind, and the handle value is that
    // object's address.
    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> request;

    // Closes the object without destroying it; it is destroyed only when the node goes, at the
    // handle's own InternetCloseHandle.
    void CloseObject() {
        if (session) session->Close();
        if (connection) connection->Close();
        if (request) request->Close();
    }
};

// Guards the map and every Node in it; it is released before objects are built and before sends
// and reads run.
std::mutex gMutex;
std::map<HINTERNET, Node>& Handles() {
    static std::map<HINTERNET, Node> handles;
    return handles;
}

// The usable node behind the handle, of the kind asked for; nullptr with
// the last error set otherwise. Call with gMutex held.
Node* Find(HINTERNET handle, Kind kind) {
    // A null handle, an unknown one and one made unusable all give ERROR_INVALID_HANDLE; only a
    // usable handle of the wrong kind gets the type error.
    auto it = Handles().find(handle);
    if (!handle || it == Handles().end() || !it->second.usable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return &it->second;
}

Node* FindAny(HINTERNET handle) {
    auto it = Handles().find(handle);
    if (!handle || it == Handles().end() || !it->second.usable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// A node already unusable is skipped, which also stops the walk at a subtree closed earlier.
void MakeUnusable(HINTERNET handle) {
    auto it = Handles().find(handle);
    if (it == Handles().end() || !it->second.usable) return;
    it->second.usable = false;
    it->second.CloseObject();
    for (HINTERNET child : it->second.children) MakeUnusable(child);
}

// The address is read before the node moves into the map, and the unique_ptr keeps the object at
// that address, so the handle stays valid while the map changes.
HINTERNET Register(HINTERNET parent, Node node) {
    HINTERNET handle = nullptr;
    if (node.session) handle = static_cast<HINTERNET>(node.session.get());
    if (node.connection) handle = static_cast<HINTERNET>(node.connection.get());
    if (node.request) handle = static_cast<HINTERNET>(node.request.get());
    node.parent = parent;
    std::lock_guard<std::mutex> lock(gMutex);
    // The lock was not held while the object was built, so the parent is checked again here.
    if (parent) {
        auto it = Handles().find(parent);
        // The parent was closed while the child was being made.
        if (it == Handles().end() || !it->second.usable) {
            node.CloseObject();
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        it->second.children.push_back(handle);
    }
    Handles().emplace(handle, std::move(node));
    return handle;
}

// Runs a call of the Internet classes, turning what it throws into the
// last error. The classes throw only CInternetException.
template <typename F>
bool Guard(F&& call) {
    try {
        call();
        return true;
    } catch (CInternetException* e) {
        SetLastError(e->m_dwError);
        e->Delete();
    }
    return false;
}

// The options the flat set call takes as a DWORD; with the three string options these are the only
// ones the objects are ever asked to set.
bool IsDwordOption(DWORD option) {
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        case INTERNET_OPTION_SEND_TIMEOUT:
        case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        case INTERNET_OPTION_CONNECT_RETRIES:
        case INTERNET_OPTION_CONNECT_BACKOFF:
            return true;
        default:
            return false;
    }
}

bool IsStringOption(DWORD option) {
    return option == INTERNET_OPTION_USER_AGENT || option == INTERNET_OPTION_USERNAME ||
           option == INTERNET_OPTION_PASSWORD;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                        DWORD flags) {
    // Any other access type fails before an object is made.
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Node node(Kind::Session);
    node.session =
        std::make_unique<CInternetSession>(agent, 1, accessType, proxy, proxyBypass, flags);
    return Register(nullptr, std::move(node));
}

HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT serverPort,
                           LPCSTR userName, LPCSTR password, DWORD service, DWORD flags,
                           DWORD_PTR /*context*/) {
    // The session pointer is read under the lock, and the connection is built after the lock is
    // released.
    CInternetSession* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Node* node = Find(session, Kind::Session);
        if (!node) return nullptr;
        owner = node->session.get();
    }
    if (service != INTERNET_SERVICE_HTTP) {
        // FTP and Gopher are not served by this layer.
        SetLastError(ERROR_INTERNET_PROTOCOL_NOT_FOUND);
        return nullptr;
    }
    Node node(Kind::Connection);
    // A throw leaves node empty, so nothing is registered and the last error holds the class's
    // code.
    bool ok = Guard([&] {
        node.connection.reset(
            owner->GetHttpConnection(serverName, flags, serverPort, userName, password));
    });
    if (!ok) return nullptr;
    return Register(session, std::move(node));
}

HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
    CHttpConnection* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Node* node = Find(connection, Kind::Connection);
        if (!node) return nullptr;
        owner = node->connection.get();
    }
    Node node(Kind::Request);
    bool ok = Guard([&] {
        node.request.reset(
            owner->OpenRequest(verb, objectName, referrer, context, acceptTypes, version, flags));
    });
    if (!ok) return nullptr;
    return Register(connection, std::move(node));
}

namespace {

// Returns nullptr with the last error set by Find; the lock is released before the caller uses the
// object.
CHttpFile* FindRequest(HINTERNET request) {
    std::lock_guard<std::mutex> lock(gMutex);
    Node* node = Find(request, Kind::Request);
    return node ? node->request.get() : nullptr;
}

}  // namespace

BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength,
                            DWORD modifiers) {
    CHttpFile* file = FindRequest(request);
    if (!file) return FALSE;
    if (!headers) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A length of -1 means the text runs to its NUL; "A: b\r\n" then gives 6.
    size_t length = headersLength == static_cast<DWORD>(-1) ? std::strlen(headers) : headersLength;
    // The class takes an int and reads a negative length as running to the NUL, so a length beyond
    // int is refused here.
    if (length > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return file->AddRequestHeaders(headers, modifiers, static_cast<int>(length));
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
    CHttpFile* file = FindRequest(request);
    if (!file) return FALSE;
    return Guard([&] { file->SendRequest(headers, headersLength, optional, optionalLength); })
               ? TRUE
               : FALSE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index) {
    CHttpFile* file = FindRequest(request);
    if (!file) return FALSE;
    return file->QueryInfo(infoLevel, buffer, bufferLength, index);
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD numberOfBytesToRead,
                      LPDWORD numberOfBytesRead) {
    // Cleared first, so every failing path leaves 0 bytes read.
    if (numberOfBytesRead) *numberOfBytesRead = 0;
    CHttpFile* file = FindRequest(handle);
    if (!file) return FALSE;
    // A null buffer passes only when nothing is asked for; that read still fails if the request
    // has no response yet.
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT got = 0;
    if (!Guard([&] { got = file->Read(buffer, numberOfBytesToRead); })) return FALSE;
    *numberOfBytesRead = got;
    return TRUE;
}

BOOL InternetSetOptionExA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength,
                          DWORD /*flags*/) {
    std::lock_guard<std::mutex> lock(gMutex);
    Node* node = FindAny(handle);
    if (!node) return FALSE;
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unknown options fail here with ERROR_INTERNET_INVALID_OPTION, whatever the object would
    // accept.
    if (!IsDwordOption(option) && !IsStringOption(option)) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    // DWORD options need at least 4 bytes; a string option takes any length, which only bounds how
    // far its text is read.
    if (IsDwordOption(option) && bufferLength < sizeof(DWORD)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
    }
    BOOL ok = FALSE;
    // The node holds one object, so one of these runs; its FALSE is reported as an invalid option.
    if (node->session) ok = node->session->SetOption(option, buffer, bufferLength);
    if (node->connection) ok = node->connection->SetOption(option, buffer, bufferLength);
    if (node->request) ok = node->request->SetOption(option, buffer, bufferLength);
    if (!ok) SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return ok;
}

BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
    return InternetSetOptionExA(handle, option, buffer, bufferLength, 0);
}

BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
    std::lock_guard<std::mutex> lock(gMutex);
    Node* node = FindAny(handle);
    if (!node) return FALSE;
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // CONNECT_BACKOFF is accepted by the set call but has no stored value, so it is refused here.
    if (!IsDwordOption(option) || option == INTERNET_OPTION_CONNECT_BACKOFF) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    // Reports the 4 bytes needed, so the caller can call again with room.
    if (!buffer || *bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD value = 0;
    BOOL ok = FALSE;
    if (node->session) ok = node->session->QueryOption(option, value);
    if (node->connection) ok = node->connection->QueryOption(option, value);
    if (node->request) ok = node->request->QueryOption(option, value);
    if (!ok) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Starts empty and receives the closed node, so its objects are destroyed when it leaves scope
    // after the lock is released.
    Node closing(Kind::Session);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = Handles().find(handle);
        // A handle made unusable by its parent's close is still found here, because it needs its
        // own close; a second close of one handle fails.
        if (!handle || it == Handles().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        MakeUnusable(handle);
        Node& node = it->second;
        // Children stay registered (unusable) until their own close.
        for (HINTERNET child : node.children) {
            auto c = Handles().find(child);
            if (c != Handles().end()) c->second.parent = nullptr;
        }
        // Unlinks the handle so that a later close of the parent does not walk to an erased entry.
        if (node.parent) {
            auto p = Handles().find(node.parent);
            if (p != Handles().end()) std::erase(p->second.children, handle);
        }
        closing = std::move(node);
        Handles().erase(it);
    }
    // The objects are destroyed outside the lock: a request drops its
    // connection here.
    return TRUE;
}
