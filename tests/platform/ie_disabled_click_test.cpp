// A click on a disabled form control does what it does in a browser:
// nothing. No form is submitted, no onclick runs, and the click does not
// reach the control's ancestors; an enabled control beside it still acts.
#include <gtest/gtest.h>

#include "ie_test_util.h"

namespace {

using namespace ie_test;

TEST(IeDisabledClick, Table) {
    pagelark::ie::ResetKnobs();
    OleInitialize(nullptr);
    {
        IsolatedRegistry registry;
        struct Case {
            const char* id;
            std::string reached;
        };
        const Case cases[] = {
            {"off-submit", FixtureUrl("disabled.html")},
            {"off-button", FixtureUrl("disabled.html")},
            {"off-script", FixtureUrl("disabled.html")},
            {"off-inside", FixtureUrl("disabled.html")},
            {"on-submit", FixtureUrl("page2.html?page=4&prev=Previous")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            Window w(FixtureUrl("disabled.html"));
            CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
            CComPtr<IHTMLElement> e = ById(doc, c.id);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->click(), S_OK);
            EXPECT_EQ(LocationUrl(w.tab()), c.reached);
        }
    }
    OleUninitialize();
    pagelark::ie::ResetKnobs();
}

}  // namespace
