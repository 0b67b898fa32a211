// The settings files that a capture writes beside the programs, kept
// private or as links to private files in another folder: the host's
// appdat.ini and its registry store, the engine's QVDPagelark.ini and
// Pl.ini. After a run of pagelark-host with the engine, each holds what the
// run wrote, stays private, a link stays a link, and nothing is left beside
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "platform/kept_settings_file.h"

namespace {

using namespace host_test;
using pagelark::kept_settings::Kept;
using pagelark::kept_settings::KeptSettingsFile;

// navigate.ini as an editor may save it: in UTF-16 with its byte order
// mark, with a UTF-8 mark, or with CR alone ending its lines. The engine and
// the host read its MAXPAGES=3 from each, in both modes.
std::string Utf16WithMark(const std::string& ascii, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

TEST(HostSettingsFiles, NavigateIniIsReadInEachShapeOfText) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    // The reading is the same in both modes: each shape in one, each mode twice.
    const std::string ini = NavigateIni(1, 3);
    const std::string invisible = NavigateIni(0, 3);
    std::string crAlone = invisible;
    for (size_t at = crAlone.find("\r\n"); at != std::string::npos; at = crAlone.find("\r\n", at))
        crAlone.erase(at + 1, 1);
    const struct Shape {
        const char* name;
        int visible;
        std::string bytes;
    } shapes[] = {
        {"utf-16 le", 1, Utf16WithMark(ini, true)},
        {"utf-16 be", 0, Utf16WithMark(invisible, false)},
        {"utf-8 mark", 1, "\xEF\xBB\xBF" + ini},
        {"cr alone", 0, crAlone},
    };
    for (const Shape& shape : shapes) {
        const std::string& bytes = shape.bytes;
        SCOPED_TRACE(std::string(shape.name) + ", VISIBLE=" + std::to_string(shape.visible));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", bytes);
        const ChildResult r = RunCapture(install, SampleFileUrl("numbered", "page1.html"));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
        EXPECT_NE(r.err.find("pagelark-host: stopped at the page limit: MAXPAGES=3 in "
                             "navigate.ini\n"),
                  std::string::npos)
            << r.err;
        // Read, never rewritten.
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(install.Join("navigate.ini")), bytes);
    }
}

// customnavigate.ini is read as navigate.ini is: its rule leads the run on
// a page whose only link the keyword road does not take, in each shape of
// text, in both modes.
TEST(HostSettingsFiles, CustomNavigateIniIsReadInEachShapeOfText) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir site;
    std::filesystem::create_directories(site.Join("rules-site"));
    site.Write("rules-site/page1.html",
               "<html><head><title>One</title></head><body><h1>One</h1><ul><li>One entry</li></ul>"
               "<p><a href=\"page2.html\">Onward</a></p></body></html>");
    site.Write("rules-site/page2.html",
               "<html><head><title>Two</title></head><body><h1>Two</h1><ul><li>Two entry</li></ul>"
               "</body></html>");
    const std::string rule =
        "rules-site = Onward\xB6"
        "anchor\r\r\n";
    auto utf16 = [](const std::string& text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text) {
            const std::string unit = {c, '\0'};
            bytes += little ? unit : std::string{'\0', c};
        }
        return bytes;
    };
    const struct Shape {
        const char* name;
        int visible;
        std::string bytes;
        size_t pages;
    } shapes[] = {
        {"no rule", 1, "", 0},
        {"8-bit", 0, rule, 1},
        {"utf-16 le", 1, utf16(rule, true), 1},
        {"utf-16 be", 0, utf16(rule, false), 1},
        {"utf-8 mark", 1,
         "\xEF\xBB\xBFrules-site = Onward\xC2\xB6"
         "anchor\r\n",
         1},
        {"utf-8 mark", 0,
         "\xEF\xBB\xBFrules-site = Onward\xC2\xB6"
         "anchor\r\n",
         1},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::string(shape.name) + ", VISIBLE=" + std::to_string(shape.visible));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(shape.visible, 10));
        install.WriteSetting("customnavigate.ini", shape.bytes);
        const ChildResult r = RunCapture(install, "file://" + site.Join("rules-site/page1.html"));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PageLine> lines = ParsePageLines(r.out);
        ASSERT_EQ(lines.size(), shape.pages) << r.out << r.err;
        if (shape.pages) {
            EXPECT_EQ(lines[0].address, "file://" + site.Join("rules-site/page2.html"));
        }
        // Read, never rewritten.
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(install.Join("customnavigate.ini")),
                  shape.bytes);
    }
}

TEST(HostSettingsFiles, ACaptureKeepsPrivateSettingsFilesAndTheirLinks) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    // Each kind in one of the two browser modes: the files are the same in both.
    const struct Case {
        Kept kind;
        int visible;
    } cases[] = {{Kept::kPrivateFile, 1}, {Kept::kLinkToPrivateFile, 0}};
    for (const Case& c : cases) {
        const Kept kind = c.kind;
        SCOPED_TRACE(std::string(pagelark::kept_settings::Describe(kind)) +
                     ", VISIBLE=" + std::to_string(c.visible));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(c.visible, 2));
        KeptSettingsFile appdat(install.Join("appdat.ini"), kind,
                                "[PAGELARK]\r\nActualInfo=SOFTWARE\\Old\r\n"
                                "[SETTINGS]\r\nAutoNavigate=0\r\n");
        KeptSettingsFile click(install.Join("QVDPagelark.ini"), kind,
                               "[QVDCLICK]\r\nXTRAKEY=more\r\nSLEEP=5\r\n");
        KeptSettingsFile pl(install.Join("Pl.ini"), kind,
                            "[Current Navigator]\r\nSite=x\r\n[Kept]\r\nk=v\r\n");
        KeptSettingsFile store(install.Join("registry.txt"), kind,
                               "; Pagelark registry store\n\n[HKEY_CURRENT_USER\\Keep]\n"
                               "\"old\"=sz:\"1\"\n");
        const std::vector<std::string> before = Names(install.Folder());

        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()},
            ChildEnv(install), 120000);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("stopped at the page limit: MAXPAGES=2 in navigate.ini"),
                  std::string::npos)
            << r.err;

        EXPECT_EQ(appdat.Text(),
                  "[PAGELARK]\r\nActualInfo=SOFTWARE\\Pellucor\\Record Capture\r\n"
                  "[SETTINGS]\r\nAutoNavigate=0\r\n");
        EXPECT_EQ(click.Text(), "[QVDCLICK]\r\nXTRAKEY=\r\nSLEEP=0\r\n");
        EXPECT_EQ(pl.Text(), "[Kept]\r\nk=v\r\n");
        const std::string folderName = install.Folder().substr(install.Folder().rfind('/') + 1);
        for (const std::string& line :
             {std::string("[HKEY_CURRENT_USER\\Keep]\n\"old\"=sz:\"1\"\n"),
              "\"ProductName\"=sz:\"" + folderName + "\"\n",
              std::string("\"WindowClass\"=sz:\"PellucorCaptureFrame\"\n")}) {
            EXPECT_NE(store.Text().find(line), std::string::npos) << line << "\n" << store.Text();
        }
        for (const KeptSettingsFile* file : {&appdat, &click, &pl, &store}) file->ExpectKept();
        // Beside the programs only the capture's folder and the store's lock are new.
        std::vector<std::string> expected = before;
        expected.push_back("registry.txt.lock");
        expected.push_back("work");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(install.Folder()), expected);
    }
}

}  // namespace
