// Message texts of the codes the layer's browser, COM and window calls give.
#include "system_message.h"

#include <cstring>

#include "com/hresult.h"

namespace {

// Pairs a code with its text. The table is searched in order, and the first entry whose code,
// taken as a DWORD, equals the asked code wins.
struct Message {
    HRESULT code;
    const char* text;
};

const Message kMessages[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a negative answer."},
    {E_NOTIMPL, "The operation is not implemented."},
    {E_NOINTERFACE, "The object does not support the interface."},
    {E_POINTER, "A required pointer is missing."},
    {E_ABORT, "The operation was aborted."},
    {E_FAIL, "The operation failed for an unspecified reason."},
    {E_UNEXPECTED, "A catastrophic failure occurred."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is not valid."},
    {E_OUTOFMEMORY, "There is not enough memory to complete the operation."},
    {E_INVALIDARG, "An argument is not valid."},
    {CO_E_NOTINITIALIZED, "COM has not been initialised on this thread."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
    {CLASS_E_CLASSNOTAVAILABLE, "The class is not available."},
    {RPC_E_DISCONNECTED, "The object has disconnected from its clients."},
    {RPC_E_WRONG_THREAD, "The interface belongs to another thread."},
    {RPC_E_CHANGED_MODE, "The thread's apartment mode cannot be changed."},
    {DISP_E_MEMBERNOTFOUND, "The member was not found."},
    {DISP_E_BADINDEX, "The index is out of range."},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid."},
};

}  // namespace

DWORD SystemMessageText(DWORD code, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    // The buffer is emptied before the search, so every answer of 0, whether from no text or from
    // no room, leaves an empty string behind.
    buffer[0] = '\0';
    for (const Message& m : kMessages) {
        if (static_cast<DWORD>(m.code) != code) continue;
        const size_t length = std::strlen(m.text) + 2;  // with CR LF
        // Room is needed for the text, CR LF and the zero: a text of 30 characters gives length 32
        // and needs a size of at least 33, so a size of 32 answers 0.
        if (length + 1 > size) return 0;
        std::memcpy(buffer, m.text, length - 2);
        // The three copied bytes are the CR LF and its zero, so the returned length counts the
        // characters but not the zero.
        std::memcpy(buffer + length - 2, "\r\n", 3);
        return static_cast<DWORD>(length);
    }
    return 0;
}
