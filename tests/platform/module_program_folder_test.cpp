// The program folder of a test: GetModuleFileNameA(NULL) reports a file in
// the scope's folder, and the real program file again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"
#include "win32/module.h"

TEST(ProgramFolderScope, ReportsTheProgramInTheTestsFolderAndRestoresIt) {
    char before[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, before, sizeof before), 0u);
    {
        pagelark::testkit::ProgramFolderScope scope;
        char name[4096];
        ASSERT_GT(GetModuleFileNameA(nullptr, name, sizeof name), 0u);
        EXPECT_EQ(std::string(name), scope.Folder() + "program");
    }
    char after[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, after, sizeof after), 0u);
    EXPECT_STREQ(after, before);
}
