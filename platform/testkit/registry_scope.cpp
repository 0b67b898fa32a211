/*
 * Points the registry store and PAGELARK_REGISTRY at the scope's temporary file; destruction
 * clears the store path and restores or unsets the variable.
 */
#include "testkit/registry_scope.h"

#include <cstdlib>

#include "win32/registry.h"

namespace pagelark::testkit {

// dir_ is declared before path_, so the folder exists when Join runs.
RegistryScope::RegistryScope() : path_(dir_.Join("registry")) {
    if (const char* old = std::getenv("PAGELARK_REGISTRY")) oldEnv_ = old;
    setenv("PAGELARK_REGISTRY", path_.c_str(), 1);
    registry::SetStorePath(path_);
    registry::AllowAllAccess();
}

RegistryScope::~RegistryScope() {
    registry::AllowAllAccess();
    registry::SetStorePath("");
    if (oldEnv_) {
        setenv("PAGELARK_REGISTRY", oldEnv_->c_str(), 1);
    } else {
        unsetenv("PAGELARK_REGISTRY");
    }
}

}  // namespace pagelark::testkit
