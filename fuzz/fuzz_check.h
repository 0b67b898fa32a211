// A property check for the fuzz targets: a broken promise prints the
// condition and its line, then aborts, so libFuzzer keeps the input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_REQUIRE(condition)                                                          \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// A private, empty registry store for the run, and nobody at the screen:
// the targets that fetch read their user agent from the registry. The
// store's path, for the target to remove at its end.
inline std::string UsePrivateRegistry() {
    char path[] = "/tmp/pagelark-fuzz-registry-XXXXXX";
    const int fd = mkstemp(path);
    FUZZ_REQUIRE(fd >= 0);
    close(fd);
    setenv("PAGELARK_REGISTRY", path, 1);
    setenv("PAGELARK_UI", "none", 1);
    return path;
}
