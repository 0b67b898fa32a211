/*
 * Maps WinInet error codes to English text, and lets CInternetException report that text through
 * GetErrorMessage. AfxThrowInternetException is how the layer raises the exception: it allocates
 * it with new, so the catch site owns the pointer.
 */
#include "inet/internet_exception.h"

namespace pagelark::inet {

// A plain switch over the codes this layer can raise. Any other code, 0 included, falls to the
// empty string, which GetErrorMessage reads as "no message".
const char* InternetErrorText(DWORD error) {
    switch (error) {
        case ERROR_INTERNET_OUT_OF_HANDLES:
            return "No more Internet handles can be allocated";
        case ERROR_INTERNET_TIMEOUT:
            return "The operation timed out";
        case ERROR_INTERNET_INTERNAL_ERROR:
            return "An internal error occurred in the Internet layer";
        case ERROR_INTERNET_INVALID_URL:
            return "The URL is invalid";
        case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
            return "The URL does not use a recognized protocol";
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return "The server name or address could not be resolved";
        case ERROR_INTERNET_INVALID_OPTION:
            return "The option is invalid";
        case ERROR_INTERNET_LOGIN_FAILURE:
            return "The login attempt failed";
        case ERROR_INTERNET_INVALID_OPERATION:
            return "The operation is invalid";
        case ERROR_INTERNET_OPERATION_CANCELLED:
            return "The operation was cancelled";
        case ERROR_INTERNET_INCORRECT_HANDLE_TYPE:
            return "The handle is of the wrong type";
        case ERROR_INTERNET_INCORRECT_HANDLE_STATE:
            return "The handle is in the wrong state";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return "A connection with the server could not be established";
        case ERROR_INTERNET_CONNECTION_ABORTED:
            return "The connection with the server was terminated abnormally";
        case ERROR_INTERNET_CONNECTION_RESET:
            return "The connection with the server was reset";
        case ERROR_INTERNET_FORCE_RETRY:
            return "The request needs to be sent again";
        case ERROR_INTERNET_INVALID_CA:
            return "The certificate authority is invalid or incorrect";
        case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
            return "A secure channel error occurred";
        case ERROR_HTTP_HEADER_NOT_FOUND:
            return "The requested header could not be located";
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return "The server returned an invalid or unrecognized response";
        case ERROR_HTTP_INVALID_HEADER:
            return "The supplied header is invalid";
        case ERROR_HTTP_INVALID_QUERY_REQUEST:
            return "The request for a header is invalid";
        case ERROR_HTTP_HEADER_ALREADY_EXISTS:
            return "The header could not be added because it already exists";
        case ERROR_HTTP_REDIRECT_FAILED:
            return "The redirection failed";
        default:
            return "";
    }
}

}  // namespace pagelark::inet

BOOL CInternetException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const {
    // The help context is cleared first, so the caller sees 0 whether or not a message is found.
    if (helpContext) *helpContext = 0;
    CString text = pagelark::inet::InternetErrorText(m_dwError);
    // An unknown code still leaves an empty C string in the caller's buffer when it has room, so
    // no stale bytes are read back; FALSE tells the caller there is no text.
    if (text.IsEmpty()) {
        if (error && maxError > 0) error[0] = '\0';
        return FALSE;
    }
    // For a known code, the copy into the caller's buffer is left to CopyMessage, which is given
    // maxError as the buffer's size.
    return CopyMessage(text, error, maxError);
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
    // The arguments are swapped into constructor order, error first and then context. The object
    // lives on the heap, and the catch site must call Delete() on it.
    throw new CInternetException(error, context);
}
