// Points the registry store at a file in a fresh temporary folder for the
// scope of a test (and PAGELARK_REGISTRY at it, for programs the test
// starts); afterwards the store and its access rules are as before.
#pragma once

#include <optional>
#include <string>

#include "testkit/testkit.h"

namespace pagelark::testkit {

class RegistryScope {
  public:
    RegistryScope();
    ~RegistryScope();
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

    const std::string& path() const { return path_; }
    // The store file's text as it stands.
    std::string Text() const { return ReadFileBytes(path_); }

  private:
    TempDir dir_;
    std::string path_;
    std::optional<std::string> oldEnv_;
};

}  // namespace pagelark::testkit
