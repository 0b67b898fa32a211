/*
 * Stores and reads back the option values of one handle. The DWORD setter matches each known
 * option to its field. The buffer setter copies the string options and turns any other buffer into
 * a DWORD for the DWORD setter. Query reads the same fields.
 */
#include "inet/handle_options.h"

#include <cstring>

#include "inet/wininet_constants.h"

namespace pagelark::inet {

BOOL HandleOptions::Set(DWORD option, DWORD value) {
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            connectTimeoutMs = value;
            return TRUE;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
        // A receive option and its data variant share one field, so setting either changes what
        // both read back; the two send options likewise.
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
            receiveTimeoutMs = value;
            return TRUE;
        case INTERNET_OPTION_SEND_TIMEOUT:
        case INTERNET_OPTION_DATA_SEND_TIMEOUT:
            sendTimeoutMs = value;
            return TRUE;
        case INTERNET_OPTION_CONNECT_RETRIES:
            connectRetries = value;
            return TRUE;
        // Accepted so a caller's set succeeds, but nothing is stored and Query gives no value for
        // it.
        case INTERNET_OPTION_CONNECT_BACKOFF:
            return TRUE;
        case kOptionExchangeTimeout:
            // Each set makes a new bound; handles that copied the earlier pointer keep sharing the
            // old one, and only handles made from this one afterwards share the new one.
            exchange = std::make_shared<ExchangeBound>(value);
            return TRUE;
        case INTERNET_OPTION_HTTP_DECODING:
            httpDecoding = value != 0;
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL HandleOptions::Set(DWORD option, const void* buffer, DWORD length) {
    if (!buffer) return FALSE;
    switch (option) {
        case INTERNET_OPTION_USER_AGENT:
        case INTERNET_OPTION_USERNAME:
        case INTERNET_OPTION_PASSWORD: {
            // A string option: its length may or may not count the NUL.
            const char* text = static_cast<const char*>(buffer);
            // strnlen stops at the first NUL within length, so "agent" with length 5 or 6 gives
            // the same five characters, and text with no NUL is read no further than length.
            std::string value(text, strnlen(text, length));
            if (option == INTERNET_OPTION_USER_AGENT) userAgent = value;
            if (option == INTERNET_OPTION_USERNAME) userName = value;
            if (option == INTERNET_OPTION_PASSWORD) password = value;
            return TRUE;
        }
        default:
            // Buffers shorter than a DWORD are refused; memcpy reads the four bytes whatever the
            // buffer's alignment.
            if (length < sizeof(DWORD)) return FALSE;
            DWORD value;
            std::memcpy(&value, buffer, sizeof value);
            return Set(option, value);
    }
}

BOOL HandleOptions::Query(DWORD option, DWORD& value) const {
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
            value = connectTimeoutMs;
            return TRUE;
        case INTERNET_OPTION_RECEIVE_TIMEOUT:
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
            value = receiveTimeoutMs;
            return TRUE;
        case INTERNET_OPTION_SEND_TIMEOUT:
        case INTERNET_OPTION_DATA_SEND_TIMEOUT:
            value = sendTimeoutMs;
            return TRUE;
        case INTERNET_OPTION_CONNECT_RETRIES:
            value = connectRetries;
            return TRUE;
        case kOptionExchangeTimeout:
            // With no bound set there is no value to give back.
            if (!exchange) return FALSE;
            value = exchange->Ms();
            return TRUE;
        case INTERNET_OPTION_HTTP_DECODING:
            value = httpDecoding ? 1 : 0;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace pagelark::inet
