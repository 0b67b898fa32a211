// The facts of the groups that the gate's judgement of group write bits
// reads, put in place for a test: by default every group has another user
// among its members, so a group-writable folder is open to others whatever
// groups the machine that runs the test has; Set gives every group the
// facts of the case. The system's facts are back when the scope ends.
#pragma once

#include <unistd.h>

#include "win32/folder_way.h"

namespace pagelark::testkit {

class GroupFactsScope {
  public:
    // A user other than the one the test runs as.
    static uid_t AnotherUser() { return ::geteuid() == 65534 ? 65533 : 65534; }

    GroupFactsScope() { Set({{::geteuid(), AnotherUser()}, {}}); }
    ~GroupFactsScope() { pagelark::files::SetGroupFactsSourceForTest(nullptr); }
    GroupFactsScope(const GroupFactsScope&) = delete;
    GroupFactsScope& operator=(const GroupFactsScope&) = delete;

    void Set(const pagelark::files::GroupFacts& facts) {
        Current() = facts;
        pagelark::files::SetGroupFactsSourceForTest([](gid_t) { return Current(); });
    }

  private:
    static pagelark::files::GroupFacts& Current() {
        static pagelark::files::GroupFacts facts;
        return facts;
    }
};

}  // namespace pagelark::testkit
