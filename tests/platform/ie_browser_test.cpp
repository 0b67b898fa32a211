// The browser stand-in over file:// pages: windows and tabs, the shell
// windows collection, documents, elements, frames, clicks and forms.
#include <gtest/gtest.h>

#include "ie/copy_format.h"
#include "ie_test_util.h"
#include "win32/window.h"

namespace {

using namespace ie_test;

// Fixture for the browser tests: knobs are reset both before and after each test, so knob changes
// made by one test never reach the next, and OLE is initialized for the test's whole body.
class IeBrowser : public ::testing::Test {
  protected:
    // Knobs are reset before OLE starts, and TearDown undoes the two steps in reverse order,
    // uninitializing OLE before the second reset.
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
    }
    void TearDown() override {
        OleUninitialize();
        pagelark::ie::ResetKnobs();
    }
    // A member, so it is built with the fixture before SetUp runs and destroyed only after
    // TearDown, which means its lifetime spans OLE initialization and every window a test opens.
    IsolatedRegistry registry_;
};

// The zero-filled buffer makes a failed GetClassNameA yield an empty string; a longer class name
// is cut to 259 characters.
std::string ClassOf(HWND h) {
    char buf[260] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// WM_GETTEXT with a 1024-byte buffer: text longer than 1023 characters is truncated, and a window
// that answers nothing gives "" because the buffer starts zeroed.
std::string TextOf(HWND h) {
    char buf[1024] = {};
    SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Searches only the direct children of parent, in z-order from GW_CHILD through GW_HWNDNEXT, and
// returns the first whose class matches exactly; grandchildren are never searched, and no match
// gives nullptr.
HWND ChildOfClass(HWND parent, const char* cls) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == cls) return c;
    }
    return nullptr;
}

// Descends one child level per class name in path. Once a step finds nothing, h stays null and
// every later step skips its lookup, so a broken chain yields nullptr instead of a search from a
// null window; an empty path returns frame itself.
HWND Walk(HWND frame, std::initializer_list<const char*> path) {
    HWND h = frame;
    for (const char* cls : path) {
        h = h ? ChildOfClass(h, cls) : nullptr;
    }
    return h;
}

// The address bar's Edit sits at a depth that depends on the version option: under version 7 a
// ComboBoxEx32 and ComboBox lie between the band root and the Edit, under version 8 the Edit is
// the band root's direct child. The content chain is the same under both.
TEST_F(IeBrowser, FrameWindowTitleAndAddressBarChains) {
    struct Case {
        int version;
        std::initializer_list<const char*> path;
    };
    const Case cases[] = {
        {7, {"WorkerW", "ReBarWindow32", "Address Band Root", "ComboBoxEx32", "ComboBox", "Edit"}},
        {8, {"WorkerW", "ReBarWindow32", "Address Band Root", "Edit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        pagelark::ie::BrowserWindowOptions options;
        options.version = c.version;
        Window w(FixtureUrl("list.html"), options);
        ASSERT_NE(w.frame(), nullptr);
        EXPECT_EQ(ClassOf(w.frame()), "IEFrame");
        char title[260] = {};
        GetWindowTextA(w.frame(), title, sizeof title);
        // The frame title is the document title ("Results page 1", as DocumentOfAFilePage reads
        // it) followed by " - Windows Internet Explorer".
        EXPECT_STREQ(title, "Results page 1 - Windows Internet Explorer");
        HWND edit = Walk(w.frame(), c.path);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(TextOf(edit), FixtureUrl("list.html"));
        EXPECT_NE(
            Walk(w.frame(), {"TabWindowClass", "Shell DocObject View", "Internet Explorer_Server"}),
            nullptr);
    }
}

// Without a version option, the chain follows the registry's IE value: "7.0000" gives the combo
// chain, while "8.0" and a missing value both give the direct chain.
TEST_F(IeBrowser, AddressBarChainFollowsTheRegisteredVersion) {
    struct Case {
        const char* version;
        bool comboChain;
    };
    const Case cases[] = {{"7.0000", true}, {"8.0", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A separate IsolatedRegistry for each case, scoped to the loop body; the empty case
        // relies on it holding no IE value from an earlier case.
        IsolatedRegistry fresh;
        // An empty version means no value is written at all, not an empty value.
        if (*c.version) {
            IsolatedRegistry::SetString(HKEY_LOCAL_MACHINE,
                                        "SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector",
                                        "IE", c.version);
        }
        Window w(FixtureUrl("page2.html"));
        HWND seven = Walk(w.frame(), {"WorkerW", "ReBarWindow32", "Address Band Root",
                                      "ComboBoxEx32", "ComboBox", "Edit"});
        HWND eight = Walk(w.frame(), {"WorkerW", "ReBarWindow32", "Address Band Root", "Edit"});
        // Together these two checks require exactly one of the two chains to exist.
        EXPECT_EQ(seven != nullptr, c.comboChain);
        EXPECT_EQ(eight != nullptr, !c.comboChain);
    }
}

// Each tab is its own ShellWindows item, and every item's HWND is its frame, so this window
// contributes two items. Other windows may be listed as well, which is why count is only required
// to be at least 2 and only matches are counted.
TEST_F(IeBrowser, ShellWindowsListsEveryTab) {
    Window w(FixtureUrl("list.html"));
    CComPtr<IWebBrowser2> second;
    ASSERT_EQ(pagelark::ie::OpenTab(w.frame(), FixtureUrl("page2.html"), &second), S_OK);
    EXPECT_EQ(pagelark::ie::TabCount(w.frame()), 2);
    char title[260] = {};
    GetWindowTextA(w.frame(), title, sizeof title);
    EXPECT_STREQ(title, "Page 2 - Windows Internet Explorer");  // the new tab is active

    CComPtr<IShellWindows> shell;
    ASSERT_EQ(shell.CoCreateInstance(CLSID_ShellWindows, nullptr, 7), S_OK);
    long count = 0;
    ASSERT_EQ(shell->get_Count(&count), S_OK);
    ASSERT_GE(count, 2);
    int mine = 0;
    for (long i = 0; i < count; ++i) {
        CComPtr<IDispatch> item;
        ASSERT_EQ(shell->Item(_variant_t(i), &item), S_OK);
        CComQIPtr<IWebBrowser2> b(item);
        ASSERT_TRUE(b);
        SHANDLE_PTR hwnd = 0;
        ASSERT_EQ(b->get_HWND(&hwnd), S_OK);
        if (reinterpret_cast<HWND>(hwnd) == w.frame()) ++mine;
    }
    EXPECT_EQ(mine, 2);
    CComPtr<IDispatch> past;
    // An index equal to the count is past the end: the call gives S_FALSE and a null dispatch, not
    // an error code.
    EXPECT_EQ(shell->Item(_variant_t(count), &past), S_FALSE);
    EXPECT_EQ(past, nullptr);
    EXPECT_EQ(shell->GetCount(), count);

    // Quitting one tab removes only that tab from the collection; the tab object afterwards
    // answers RPC_E_DISCONNECTED.
    EXPECT_EQ(second->Quit(), S_OK);
    EXPECT_EQ(shell->GetCount(), count - 1);
    VARIANT_BOOL busy;
    EXPECT_EQ(second->get_Busy(&busy), RPC_E_DISCONNECTED);
}

// readyState is read straight after the Window is built, so this test relies on the load having
// completed by then.
TEST_F(IeBrowser, DocumentOfAFilePage) {
    Window w(FixtureUrl("list.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    ASSERT_TRUE(doc);
    CComBSTR title, url, state;
    doc->get_title(&title);
    doc->get_URL(&url);
    doc->get_readyState(&state);
    EXPECT_EQ(title.ToAnsi(), "Results page 1");
    EXPECT_EQ(url.ToAnsi(), FixtureUrl("list.html"));
    EXPECT_EQ(state.ToAnsi(), "complete");
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("list.html"));
    CComBSTR name;
    w.tab()->get_LocationName(&name);
    EXPECT_EQ(name.ToAnsi(), "Results page 1");

    const std::string markup = BodyMarkup(doc);
    // rfind(..., 0) can match only at position 0, so this is a starts-with check; the substr below
    // takes the last seven characters, the length of "</body>".
    EXPECT_EQ(markup.rfind("<body>", 0), 0u);
    EXPECT_NE(markup.find("<a id=\"next\" href=\"page2.html\" title=\"Next page\">Next &gt;</a>"),
              std::string::npos);
    EXPECT_EQ(markup.substr(markup.size() - 7), "</body>");
    // BodyText leaves out hidden and style text, puts CRLF between blocks, and the final check
    // shows table cells split by tabs and rows by CRLF.
    const std::string text = BodyText(doc);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("color"), std::string::npos);
    EXPECT_NE(text.find("Search results\r\nFirst line & more\r\nsecond line\r\nBlock bold end"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("a\tb\r\nc\td"), std::string::npos);
}

// tags("A") gives the page's five anchors in document order. Relative hrefs come back resolved
// against the page's folder, absolute ones unchanged, and the fifth anchor's href reads as an
// empty string.
TEST_F(IeBrowser, CollectionsAnchorsAndElements) {
    Window w(FixtureUrl("list.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLElementCollection> all;
    ASSERT_EQ(doc->get_all(&all), S_OK);
    long n = 0;
    all->get_length(&n);
    EXPECT_GT(n, 20);
    CComPtr<IDispatch> tagged;
    ASSERT_EQ(all->tags(_variant_t("A"), &tagged), S_OK);
    CComQIPtr<IHTMLElementCollection> anchors(tagged);
    ASSERT_TRUE(anchors);
    anchors->get_length(&n);
    ASSERT_EQ(n, 5);
    // FixtureUrl("") is the fixture folder's address, so dir + "page2.html" is what a resolved
    // relative href must equal.
    const std::string dir = FixtureUrl("");
    const char* expected[] = {"page2.html", "file:///abs/x.html", "http://other.example/y.html",
                              "list.html#top", ""};
    for (long i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        CComPtr<IDispatch> d;
        ASSERT_EQ(anchors->item(_variant_t(i), _variant_t(), &d), S_OK);
        CComQIPtr<IHTMLAnchorElement> a(d);
        ASSERT_TRUE(a);
        CComBSTR href;
        a->get_href(&href);
        std::string want = expected[i];
        // Only the two relative entries get the folder prefix; the rest are compared as written.
        if (want == "page2.html" || want == "list.html#top") want = dir + want;
        EXPECT_EQ(href.ToAnsi(), want);
    }
    CComPtr<IHTMLElement> next = ById(doc, "next");
    ASSERT_TRUE(next);
    CComBSTR tag, inner, text;
    next->get_tagName(&tag);
    next->get_innerHTML(&inner);
    next->get_innerText(&text);
    EXPECT_EQ(tag.ToAnsi(), "A");
    EXPECT_EQ(inner.ToAnsi(), "Next &gt;");
    EXPECT_EQ(text.ToAnsi(), "Next >");
    // The name is given as "TITLE" yet the title attribute is found, so the lookup ignores case
    // here. A missing attribute gives VT_NULL, not an error, which is why only the BSTR-holding
    // variant is cleared.
    VARIANT title;
    next->getAttribute(CComBSTR("TITLE"), 0, &title);
    EXPECT_EQ(Ansi(title.bstrVal), "Next page");
    VariantClear(&title);
    VARIANT missing;
    next->getAttribute(CComBSTR("nothing"), 0, &missing);
    EXPECT_EQ(missing.vt, VT_NULL);
    CComPtr<IHTMLElement> parent;
    next->get_parentElement(&parent);
    CComBSTR ptag;
    parent->get_tagName(&ptag);
    EXPECT_EQ(ptag.ToAnsi(), "BODY");
    CComPtr<IHTMLElement> again = ById(doc, "next");
    // Comparing raw pointers: a second lookup of the same element must return the very same
    // object, not a new wrapper.
    EXPECT_EQ(again.p, next.p);  // one object per element
    // An anchor answers no to the form interface, so QueryInterface depends on the element's tag.
    CComQIPtr<IHTMLFormElement> notForm(next);
    EXPECT_FALSE(notForm);
}

TEST_F(IeBrowser, ClickingAnAnchorFollowsIt) {
    Window w(FixtureUrl("list.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    ASSERT_EQ(ById(doc, "next")->click(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("page2.html"));
    char title[260] = {};
    GetWindowTextA(w.frame(), title, sizeof title);
    EXPECT_STREQ(title, "Page 2 - Windows Internet Explorer");
    HWND edit = Walk(w.frame(), {"WorkerW", "ReBarWindow32", "Address Band Root", "Edit"});
    // The Edit is checked only when the version-8 chain exists; with the combo chain, this check
    // is skipped.
    if (edit) {
        EXPECT_EQ(TextOf(edit), FixtureUrl("page2.html"));
    }
    // The old document stays readable, as a held document does.
    EXPECT_NE(BodyText(doc).find("Search results"), std::string::npos);
    // GoBack returns to list.html.
    EXPECT_EQ(w.tab()->GoBack(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("list.html"));
}

// Each case clicks one element on a freshly loaded form.html. An empty suffix means the click must
// not navigate. js2 shows the submitted fields encoded, a space as "+" and "&" as "%26".
TEST_F(IeBrowser, ScriptFormsAndFormSubmission) {
    struct Case {
        const char* id;
        const char* wantSuffix;  // of the new address; empty: no navigation
    };
    const Case cases[] = {
        {"js1", "page2.html"}, {"js2", "page2.html?q=a+b%26c&page=2&opt=x&sort=d"},
        {"js3", ""},           {"sp", "list.html"},
        {"im", "list.html"},  // the image's click reaches its anchor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new window for every case, so a navigation made by one case never becomes the next
        // case's starting page.
        Window w(FixtureUrl("form.html"));
        CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
        CComPtr<IHTMLElement> e = ById(doc, c.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->click(), S_OK);
        const std::string want = *c.wantSuffix ? FixtureUrl(c.wantSuffix) : FixtureUrl("form.html");
        EXPECT_EQ(LocationUrl(w.tab()), want);
    }
    // The last input in document order is the image input. Clicking it submits the same fields as
    // js2 and appends img.x=0&img.y=0, the coordinates a scripted click gives.
    Window w(FixtureUrl("form.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLElementCollection> inputs;
    CComPtr<IDispatch> d;
    doc->get_all(&inputs);
    inputs->tags(_variant_t("input"), &d);
    CComQIPtr<IHTMLElementCollection> list(d);
    long n = 0;
    list->get_length(&n);
    CComPtr<IDispatch> last;
    list->item(_variant_t(n - 1), _variant_t(), &last);
    CComQIPtr<IHTMLElement> image(last);
    ASSERT_EQ(image->click(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()),
              FixtureUrl("page2.html?q=a+b%26c&page=2&opt=x&sort=d&img.x=0&img.y=0"));
}

// Frames appear twice: as the frames collection (IHTMLWindow2 items) and as embedded objects
// (IWebBrowser2 items). Both views follow document order, left.html then list.html.
TEST_F(IeBrowser, FramesAreNestedBrowsers) {
    Window w(FixtureUrl("frames.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLFramesCollection2> frames;
    ASSERT_EQ(doc->get_frames(&frames), S_OK);
    long n = 0;
    frames->get_length(&n);
    ASSERT_EQ(n, 2);
    // Index 1 selects the second frame, list.html. The QI into win takes its own reference, so
    // VariantClear releases only the reference held by the variant.
    VARIANT index, result;
    index.vt = VT_I4;
    index.lVal = 1;
    ASSERT_EQ(frames->item(&index, &result), S_OK);
    CComQIPtr<IHTMLWindow2> win(result.pdispVal);
    VariantClear(&result);
    CComPtr<IHTMLDocument2> mainDoc;
    win->get_document(&mainDoc);
    CComBSTR url;
    mainDoc->get_URL(&url);
    EXPECT_EQ(url.ToAnsi(), FixtureUrl("list.html"));

    CComQIPtr<IOleContainer> container(doc);
    ASSERT_TRUE(container);
    CComPtr<IEnumUnknown> items;
    ASSERT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, &items), S_OK);
    std::vector<std::string> seen;
    // The loop ends on any result other than S_OK, including S_FALSE once the enumeration is
    // exhausted.
    for (;;) {
        CComPtr<IUnknown> u;
        ULONG got = 0;
        if (items->Next(1, &u, &got) != S_OK) break;
        CComQIPtr<IWebBrowser2> frame(u);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->put_Silent(VARIANT_TRUE), S_OK);
        seen.push_back(LocationUrl(frame));
        SHANDLE_PTR h = 0;
        // A frame's browser has no window of its own, so get_HWND fails with E_FAIL; the top-level
        // tab instead answers with its frame.
        EXPECT_EQ(frame->get_HWND(&h), E_FAIL);  // frames have no window
        EXPECT_NE(BodyText(DocumentOf(frame)), "");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{FixtureUrl("left.html"), FixtureUrl("list.html")}));
    CComPtr<IHTMLElement> body;
    doc->get_body(&body);
    CComBSTR bodyTag;
    body->get_tagName(&bodyTag);
    // The body of a frameset document is its FRAMESET element.
    EXPECT_EQ(bodyTag.ToAnsi(), "FRAMESET");
}

// The outer text excludes what the iframe shows. Each level's container gives one embedded
// browser, and a second Next at the deepest level gives S_FALSE.
TEST_F(IeBrowser, IframesNestTwoDeep) {
    Window w(FixtureUrl("iframe.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    EXPECT_EQ(BodyText(doc), "Outer text\r\nAfter");
    CComQIPtr<IOleContainer> c1(doc);
    CComPtr<IEnumUnknown> e1;
    c1->EnumObjects(OLECONTF_EMBEDDINGS, &e1);
    CComPtr<IUnknown> u1;
    ASSERT_EQ(e1->Next(1, &u1, nullptr), S_OK);
    CComQIPtr<IWebBrowser2> inner(u1);
    CComPtr<IHTMLDocument2> innerDoc = DocumentOf(inner);
    EXPECT_EQ(BodyText(innerDoc), "Inner text");
    CComQIPtr<IOleContainer> c2(innerDoc);
    CComPtr<IEnumUnknown> e2;
    c2->EnumObjects(OLECONTF_EMBEDDINGS, &e2);
    CComPtr<IUnknown> u2;
    ASSERT_EQ(e2->Next(1, &u2, nullptr), S_OK);
    CComQIPtr<IWebBrowser2> deepest(u2);
    EXPECT_EQ(LocationUrl(deepest), FixtureUrl("left.html"));
    CComPtr<IUnknown> none;
    EXPECT_EQ(e2->Next(1, &none, nullptr), S_FALSE);
}

// Whatever the page's charset, text reaches the caller in Windows-1252, and each character that
// charset cannot hold becomes "?": the utf8 case's last character, and every letter of the koi8
// page.
TEST_F(IeBrowser, CharsetsReachTheSystemAsWindows1252) {
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"latin.html",
         "Caf\xe9 \x80 \x93"
         "dash\x94"},
        {"utf8.html", "Caf\xe9 \x80 ?"},
        {"koi8.html", "?????? x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Window w(FixtureUrl(c.file));
        EXPECT_EQ(BodyText(DocumentOf(w.tab())), c.text);
    }
}

// The error page replaces the content, but the location keeps the address that was asked for.
TEST_F(IeBrowser, MissingFileShowsTheErrorPage) {
    Window w(FixtureUrl("no-such-page.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    EXPECT_NE(BodyText(doc).find("The page cannot be displayed"), std::string::npos);
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("no-such-page.html"));
}

// The post data is a zero-length byte SAFEARRAY, sent with a form content type; the file loads all
// the same. VariantClear destroys the array once the call returns.
TEST_F(IeBrowser, NavigateWithPostedDataToAFile) {
    Window w(FixtureUrl("list.html"));
    VARIANT post;
    VariantInit(&post);
    post.vt = VT_ARRAY | VT_UI1;
    post.parray = SafeArrayCreateVector(VT_UI1, 0, 0);
    _variant_t headers("Content-Type: application/x-www-form-urlencoded\r\n");
    _variant_t empty;
    CComBSTR url(FixtureUrl("page2.html").c_str());
    EXPECT_EQ(w.tab()->Navigate(url, &empty, &empty, &post, &headers), S_OK);
    VariantClear(&post);
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("page2.html"));
    READYSTATE rs;
    EXPECT_EQ(w.tab()->get_ReadyState(&rs), S_OK);
    EXPECT_EQ(rs, READYSTATE_COMPLETE);
}

// A document made in-process with no window: write() takes a SAFEARRAY of VARIANTs and close()
// ends parsing. Script content gives no text, and each paragraph gives a CRLF-separated line.
TEST_F(IeBrowser, InProcessDocumentTurnsMarkupIntoText) {
    CComPtr<IHTMLDocument2> doc;
    ASSERT_EQ(doc.CoCreateInstance(CLSID_HTMLDocument, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    SAFEARRAY* texts = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT* items = nullptr;
    // Elements are written only between Access and Unaccess. SafeArrayDestroy clears each VARIANT
    // element, which frees the BSTR written here.
    SafeArrayAccessData(texts, reinterpret_cast<void**>(&items));
    items[0].vt = VT_BSTR;
    items[0].bstrVal =
        pagelark::com::AllocBstrFromAnsi("<p>Caf\xe9</p><script>x()</script><p>two</p>");
    SafeArrayUnaccessData(texts);
    ASSERT_EQ(doc->write(texts), S_OK);
    doc->close();
    SafeArrayDestroy(texts);
    EXPECT_EQ(BodyText(doc), "Caf\xe9\r\ntwo");
}

// open() with "_blank" creates one more browser window, reached through QueryService with
// SID_SWebBrowserApp. After close() the count returns to the baseline and the popup's browser
// answers RPC_E_DISCONNECTED.
TEST_F(IeBrowser, PopupWindowOpenedFromTheDocument) {
    Window w(FixtureUrl("list.html"));
    // The baseline is taken after w exists, so every comparison below is relative to a count that
    // includes the test's own window.
    const size_t windows = pagelark::ie::BrowserWindows().size();
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComBSTR url("page2.html");
    _variant_t name("_blank"), features("toolbar = 0"), replace(false);
    CComPtr<IDispatch> popup;
    ASSERT_EQ(doc->open(url, name, features, replace, &popup), S_OK);
    CComQIPtr<IHTMLWindow2> win(popup);
    ASSERT_TRUE(win);
    EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows + 1);
    EXPECT_EQ(win->moveTo(800, 800), S_OK);
    CComPtr<IHTMLDocument2> popupDoc;
    win->get_document(&popupDoc);
    EXPECT_EQ(BodyText(popupDoc), "Second page\r\nBack");
    CComQIPtr<IServiceProvider> sp(win);
    CComPtr<IWebBrowser2> popupBrowser;
    ASSERT_EQ(sp->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&popupBrowser)),
              S_OK);
    EXPECT_EQ(LocationUrl(popupBrowser), FixtureUrl("page2.html"));
    EXPECT_EQ(win->close(), S_OK);
    EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows);
    VARIANT_BOOL visible;
    EXPECT_EQ(popupBrowser->get_Visible(&visible), RPC_E_DISCONNECTED);

    // window.open without a name opens a window as well; the page stays.
    CComPtr<IHTMLWindow2> self;
    ASSERT_EQ(doc->get_parentWindow(&self), S_OK);
    CComPtr<IHTMLWindow2> unnamed;
    ASSERT_EQ(self->open(url, nullptr, nullptr, VARIANT_FALSE, &unnamed), S_OK);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows + 1);
    EXPECT_NE(BodyText(doc).find("Search results"), std::string::npos);
    EXPECT_EQ(unnamed->close(), S_OK);
    EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows);
}

// A VT_BSTR holding a null BSTR counts as no address, and the tab shows about:blank.
TEST_F(IeBrowser, Navigate2WithANullAddressShowsABlankPage) {
    Window w(FixtureUrl("list.html"));
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = nullptr;
    ASSERT_EQ(w.tab()->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), "about:blank");
}

// SendMessageA does not return until WM_CLOSE is handled, so the frame is already gone on the next
// line. Its tab is disconnected, and CloseBrowserWindow reports false for a window that no longer
// exists.
TEST_F(IeBrowser, WmCloseEndsTheWindowAndItsTabs) {
    CComPtr<IWebBrowser2> tab;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("list.html"), &tab);
    ASSERT_TRUE(IsWindow(frame));
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    CComBSTR u;
    EXPECT_EQ(tab->get_LocationURL(&u), RPC_E_DISCONNECTED);
    EXPECT_EQ(tab->Quit(), RPC_E_DISCONNECTED);
    EXPECT_FALSE(pagelark::ie::CloseBrowserWindow(frame));
}

TEST_F(IeBrowser, OwnInvisibleBrowser) {
    CComPtr<IWebBrowser2> b;
    ASSERT_EQ(b.CoCreateInstance(CLSID_InternetExplorer, nullptr, 5), S_OK);
    VARIANT_BOOL visible = VARIANT_TRUE;
    // The value read here is never checked; put_Visible below is what the test relies on to hide
    // the window.
    b->get_Visible(&visible);
    EXPECT_EQ(b->put_Silent(VARIANT_TRUE), S_OK);
    EXPECT_EQ(b->put_Visible(VARIANT_FALSE), S_OK);
    SHANDLE_PTR h = 0;
    ASSERT_EQ(b->get_HWND(&h), S_OK);
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(h)));
    EXPECT_EQ(b->Quit(), S_OK);
}

// Handles only messages already queued and returns as soon as the queue is empty, without waiting
// for more.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Ctrl is held down across every key in keys, each pressed and released in turn, so {'A', 'C'}
// sends Ctrl+A then Ctrl+C. Pump then handles the resulting messages before the caller checks
// anything.
void Keys(std::initializer_list<BYTE> keys) {
    keybd_event(VK_CONTROL, 0, 0, 0);
    for (BYTE k : keys) {
        keybd_event(k, 0, 0, 0);
        keybd_event(k, 0, KEYEVENTF_KEYUP, 0);
    }
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    Pump();
}

TEST_F(IeBrowser, SelectAllAndCopyGiveTheHtmlFormat) {
    std::string html, text;
    int copies = 0;
    // The lambda captures locals by reference; it is removed before the ASSERT below, which could
    // return early and leave it behind after those locals are gone.
    pagelark::ie::SetClipboardWriter([&](const std::string& h, const std::string& t) {
        html = h;
        text = t;
        ++copies;
    });
    Window w(FixtureUrl("page2.html"));
    SetForegroundWindow(w.frame());
    SetFocus(w.frame());
    // keybd_event input goes to the foreground window, which is why the frame is brought forward
    // first; with nothing selected, Ctrl+C copies nothing.
    Keys({'C'});
    EXPECT_EQ(copies, 0);  // nothing selected yet
    Keys({'A', 'C'});
    pagelark::ie::SetClipboardWriter(nullptr);
    ASSERT_EQ(copies, 1);
    EXPECT_EQ(text, "Second page\r\nBack");
    const std::string want_src = "SourceURL:" + FixtureUrl("page2.html") + "\r\n";
    EXPECT_NE(html.find(want_src), std::string::npos);
    // Finds a header label and parses the ten characters after it as a decimal number;
    // "StartHTML:0000000105" gives 105, because stoul stops at the CRLF that follows. A missing
    // label gives npos.
    auto offset = [&](const char* name) {
        size_t p = html.find(name);
        return p == std::string::npos ? std::string::npos
                                      : std::stoul(html.substr(p + strlen(name), 10));
    };
    EXPECT_EQ(html.substr(offset("StartHTML:"), 5), "<html");
    EXPECT_EQ(
        html.substr(offset("StartFragment:"), offset("EndFragment:") - offset("StartFragment:")),
        "<p>Second page</p><a href=\"list.html\">Back</a>");
    // EndHTML must equal the full length, so the header's offsets count bytes of the whole string,
    // header included.
    EXPECT_EQ(offset("EndHTML:"), html.size());
}

// Inside the block, locals are destroyed in reverse order: body and doc release their references
// before the Window closes. The live-object count must then return exactly to its value before the
// block.
TEST_F(IeBrowser, ClosingTheWindowReleasesEverything) {
    const long before = pagelark::com::LiveObjects();
    {
        Window w(FixtureUrl("frames.html"));
        CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
        CComPtr<IHTMLElement> body;
        doc->get_body(&body);
    }
    EXPECT_EQ(pagelark::com::LiveObjects(), before);
}

}  // namespace
