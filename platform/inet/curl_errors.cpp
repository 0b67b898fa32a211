/*
 * Maps libcurl result codes to the WinInet error codes that callers test. Related failures are
 * grouped into one code; any result that is not listed becomes ERROR_INTERNET_INTERNAL_ERROR.
 */
#include "inet/curl_errors.h"

#include <curl/curl.h>

#include "inet/wininet_constants.h"

namespace pagelark::inet {

DWORD WinInetErrorFromCurl(int code, bool connected) {
    // Checked before the switch because the same code means two things: before a connection, an
    // unknown scheme; after one, a reply that cannot be read as HTTP.
    if (connected && code == CURLE_UNSUPPORTED_PROTOCOL) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    switch (static_cast<CURLcode>(code)) {
        case CURLE_OK:
            return 0;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            // An empty reply, a cut body and a failed send or receive all read as an aborted
            // connection.
            return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            // Replies that cannot be parsed or decoded, including HTTP/2 framing errors, count as
            // an invalid server response.
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_TOO_MANY_REDIRECTS:
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_LOGIN_DENIED:
            return ERROR_INTERNET_LOGIN_FAILURE;
        case CURLE_ABORTED_BY_CALLBACK:
            return ERROR_INTERNET_OPERATION_CANCELLED;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        case CURLE_PEER_FAILED_VERIFICATION:
            // Every failed peer verification is reported as a name mismatch, whatever its actual
            // cause.
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return ERROR_INTERNET_INVALID_CA;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
            // Any other TLS setup or shutdown failure becomes a generic secure channel error.
            return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        case CURLE_UNKNOWN_OPTION:
        case CURLE_BAD_FUNCTION_ARGUMENT:
            return ERROR_INTERNET_INVALID_OPTION;
        default:
            // Every unlisted code, including any that newer libcurl versions add, ends up here.
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace pagelark::inet
