// The engine loader and binder against stand-ins of Larkcore.dll: which
// ordinals are required, what a failed bind leaves loaded, how the folder
// and the file name are joined, and that calls reach the library unchanged.
#include "engine_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_binder.h"
#include "helper_test_support.h"

namespace {

using helper_test::EngineTrace;
using helper_test::FakeEngineFolder;
using Lines = std::vector<std::string>;

// Prints the handle with %p so the expected trace lines can be built from the same HWND that was
// passed in. 32 bytes are enough for any pointer printed this way.
std::string HandleText(HWND h) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(h));
    return text;
}

TEST(EngineLoader, LoadsAndBindsOrdinalsOneToFour) {
    struct Case {
        const char* variant;
        int loaded;
    };
    // Ordinal 4 may be missing; ordinal 2 may not.
    const Case cases[] = {{"full", 1}, {"no-export-4", 1}, {"no-export-2", 0}};
    for (const Case& c : cases) {
        // A new trace for each case, so the lines compared belong to that case alone.
        EngineTrace trace;
        {
            EngineLoader loader;
            loader.SetFolder(FakeEngineFolder(c.variant).c_str());
            // When ordinal 2 is not exported, Load returns 0 but the module handle stays set. Only
            // the destructor unloads it.
            EXPECT_EQ(loader.Load(), c.loaded) << c.variant;
            // Even a failed bind keeps the library until the loader lets it go.
            EXPECT_NE(loader.GetModule(), nullptr) << c.variant;
            EXPECT_EQ(trace.Lines(), Lines{"load"}) << c.variant;
        }
        EXPECT_EQ(trace.Lines(), (Lines{"load", "unload"}))
            << c.variant << ": freed by the destructor";
    }
}

TEST(EngineLoader, RunsOrdinalThreeOnlyWithItsArguments) {
    EngineTrace trace;
    // A value other than 0, 1 or -1, so the check below can tell that RunTestNavigation hands back
    // the library's own result, 7.
    setenv("PAGELARK_FAKE_ENGINE_RESULT", "7", 1);
    EngineLoader loader;
    loader.SetFolder(FakeEngineFolder("full").c_str());
    ASSERT_EQ(loader.Load(), 1);
    char buffer[MAX_PATH] = {0};
    HWND browser = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(loader.RunTestNavigation("/tmp/TestNext.html", browser, buffer), 7);
    // Unload clears the module. The trace then holds exactly one call, ordinal 3, with the path,
    // the handle and the buffer.
    loader.Unload();
    EXPECT_EQ(loader.GetModule(), nullptr);
    // Ordinal 1 is bound but never called.
    EXPECT_EQ(trace.Lines(),
              (Lines{"load", "3 /tmp/TestNext.html " + HandleText(browser) + " buffer", "unload"}));
    // After Unload the entry point is gone.
    EXPECT_EQ(loader.RunTestNavigation("/tmp/TestNext.html", browser, buffer), -1);
}

TEST(EngineLoader, FailsCleanly) {
    EngineTrace trace;
    char buffer[MAX_PATH] = {0};
    {
        EngineLoader loader;
        // Without a load the entry point is unbound, so the call returns -1 and reaches nothing.
        EXPECT_EQ(loader.RunTestNavigation("page", nullptr, buffer), -1) << "before any load";
    }
    struct Case {
        std::string folder;
        const char* why;
    };
    pagelark::testkit::TempDir empty;
    // This folder does hold the library, with its trailing separator removed. The loader joins
    // "folder" and "Larkcore.dll" with nothing between them, so it looks for a file that is not
    // there.
    std::string noSeparator = FakeEngineFolder("full");
    noSeparator.pop_back();
    const Case cases[] = {
        {empty.path() + "/", "a folder without the library"},
        {noSeparator, "the file name is appended without a separator of its own"},
    };
    for (const Case& c : cases) {
        EngineLoader loader;
        loader.SetFolder(c.folder.c_str());
        EXPECT_EQ(loader.Load(), 0) << c.why;
        EXPECT_EQ(loader.GetModule(), nullptr) << c.why;
        EXPECT_EQ(loader.RunTestNavigation("page", nullptr, buffer), -1) << c.why;
    }
    // Neither folder loaded a library, so nothing was traced.
    EXPECT_TRUE(trace.Lines().empty());
}

TEST(EngineBinder, JoinsTheFolderAndTheFileName) {
    namespace fs = std::filesystem;
    pagelark::testkit::TempDir dir;
    // A folder whose name ends in a backslash: "/" still follows it.
    const std::string backslashed = dir.Join("engine\\");
    fs::create_directory(backslashed);
    // The link's name has an explicit "/". It is found only if the binder adds "/" after the
    // backslash instead of taking the backslash as the separator.
    fs::create_symlink(FakeEngineFolder("full") + "Larkcore.dll", backslashed + "/Larkcore.dll");
    std::string noSlash = FakeEngineFolder("full");
    noSlash.pop_back();
    // Unlike the loader, the binder adds "/" when it is missing, so the folder without its
    // separator loads here too.
    const std::string cases[] = {FakeEngineFolder("full"), noSlash, backslashed};
    for (const std::string& folder : cases) {
        EngineBinder binder;
        EXPECT_EQ(binder.Load(folder.c_str()), 1) << folder;
        EXPECT_NE(binder.GetModule(), nullptr) << folder;
    }
}

TEST(EngineBinder, RequiresOrdinalsOneToThree) {
    struct Case {
        const char* variant;
        int loaded;
    };
    const Case cases[] = {{"full", 1}, {"no-export-4", 1}, {"no-export-2", 0}};
    for (const Case& c : cases) {
        EngineTrace trace;
        EngineBinder binder;
        EXPECT_EQ(binder.Load(FakeEngineFolder(c.variant).c_str()), c.loaded) << c.variant;
        // Even the failed bind leaves the module loaded. Only Unload clears it.
        EXPECT_NE(binder.GetModule(), nullptr) << c.variant;
        binder.Unload();
        EXPECT_EQ(binder.GetModule(), nullptr);
        EXPECT_EQ(trace.Lines(), (Lines{"load", "unload"})) << c.variant;
    }
    pagelark::testkit::TempDir empty;
    EngineBinder binder;
    // A folder without the library loads nothing and leaves no module.
    EXPECT_EQ(binder.Load(empty.path().c_str()), 0);
    EXPECT_EQ(binder.GetModule(), nullptr);
}

TEST(EngineBinder, ForwardsCallsUnchanged) {
    EngineTrace trace;
    // With the library's result set to 0, NextPage still reports 1 and clears out[0] from "x",
    // while TestRun passes the 0 back.
    setenv("PAGELARK_FAKE_ENGINE_RESULT", "0", 1);
    EngineBinder binder;
    ASSERT_EQ(binder.Load(FakeEngineFolder("full").c_str()), 1);
    HWND browser = reinterpret_cast<HWND>(0x42);
    char out[MAX_PATH] = "x";
    EXPECT_EQ(binder.Init(), 1);
    EXPECT_EQ(binder.NextPage("in.html", browser, out), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(binder.TestRun("in.html", browser, out), 0);
    EXPECT_EQ(binder.NoOp(""), 1);
    // The stand-in exports neither 6 nor 7: nothing is called.
    EXPECT_EQ(binder.NextPageByCookie("in.html", 5, out), -1);
    EXPECT_EQ(binder.TestRunByCookie("in.html", 5, out), -1);
    // The lines follow the order of the calls. NoOp's empty argument leaves "4 " with a trailing
    // blank.
    EXPECT_EQ(trace.Lines(), (Lines{"load", "1", "2 in.html " + HandleText(browser),
                                    "3 in.html " + HandleText(browser) + " buffer", "4 "}));
}

TEST(EngineBinder, UnboundEntryPointsCallNothing) {
    EngineTrace trace;
    EngineBinder binder;
    char out[MAX_PATH] = {0};
    // Unbound, Init returns 0, while every other entry point returns -1.
    EXPECT_EQ(binder.Init(), 0);
    EXPECT_EQ(binder.NextPage("p", nullptr, out), -1);
    EXPECT_EQ(binder.NextPageByCookie("p", 1, out), -1);
    EXPECT_EQ(binder.TestRun("p", nullptr, out), -1);
    EXPECT_EQ(binder.TestRunByCookie("p", 1, out), -1);
    EXPECT_EQ(binder.NoOp("p"), -1);
    // A library without ordinal 4: the others work, NoOp calls nothing.
    ASSERT_EQ(binder.Load(FakeEngineFolder("no-export-4").c_str()), 1);
    EXPECT_EQ(binder.NoOp("p"), -1);
    EXPECT_EQ(binder.Init(), 1);
    // The trace shows NoOp left no line, while Init reached ordinal 1.
    EXPECT_EQ(trace.Lines(), (Lines{"load", "1"}));
}

}  // namespace
