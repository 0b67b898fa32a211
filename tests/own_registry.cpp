// Every test process keeps a registry store of its own unless the test
// names one. Test processes run side by side; on the user's one store they
// would take each other's lock, and a lock another process holds for a
// moment is, on a test's virtual clock, a lock held past the wait.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnRegistry {
  public:
    OwnRegistry() {
        if (std::getenv("PAGELARK_REGISTRY") != nullptr) return;
        char folder[] = "/tmp/pagelark-test-registry-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        setenv("PAGELARK_REGISTRY", (folder_ + "/registry").c_str(), 1);
    }
    ~OwnRegistry() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnRegistry(const OwnRegistry&) = delete;
    OwnRegistry& operator=(const OwnRegistry&) = delete;

  private:
    std::string folder_;
};

const OwnRegistry ownRegistry;

}  // namespace
