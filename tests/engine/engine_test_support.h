// Shared helpers of the engine tests: item lists built from short
// descriptions, and a fixture that puts the engine's process-wide state
// (source URL, navigation context, identifier factory, URL decoder, extra
// keyword, item picker) back to its state at load around every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "extra_keyword.h"
#include "item_pick_seam.h"
#include "navigation_context.h"
#include "page_item.h"
#include "seq_identifier_factory.h"
#include "url_decoder.h"
#include "url_functions.h"

namespace pagelark::enginetest {

// One item of a list: its text, the page text before it, its href, kind.
struct ItemSpec {
    std::string text;
    std::string before = "";
    std::string href = "";
    char kind = kItemTextLink;
};

// An owning list of page items.
class ItemList {
  public:
    ItemList() = default;
    ItemList(std::initializer_list<ItemSpec> specs) {
        for (const ItemSpec& s : specs) Add(s);
    }
    ~ItemList() { DeleteNavItems(items_); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    void Add(const ItemSpec& s) {
        std::string href = s.href.empty() ? "page_" + s.text + ".html" : s.href;
        CString markup(std::string_view(s.kind == kItemButton
                                            ? "<input type=submit value=" + s.text + ">"
                                            : "<a href=\"" + href + "\">"));
        items_.Add(new CPageItem(markup, CString(std::string_view(s.text)),
                                 CString(std::string_view(s.before)), s.kind));
    }
    // Texts "1", "2", ... each a link, optionally with plain text before.
    static void Numbers(ItemList& list, int from, int to) {
        for (int i = from; i <= to; ++i) list.Add({std::to_string(i)});
    }
    CPageItemArray* get() { return &items_; }
    CPageItemArray& ref() { return items_; }
    int size() const { return static_cast<int>(items_.GetSize()); }
    std::string TextAt(int i) const {
        return i >= 0 && i < size() ? items_.GetAt(i)->GetText().str() : std::string("<none>");
    }

  private:
    CPageItemArray items_;
};

// A scripted answer for the item-pick dialog.
struct ScriptedPick {
    static inline bool answer = false;
    static inline std::string chosen;
    static inline int calls = 0;
    static inline std::vector<std::string> offered;
    static int Pick(CStringArray* items, CString& out) {
        ++calls;
        offered.clear();
        for (const CString& s : *items) offered.push_back(s.str());
        if (!answer) return 0;
        out = CString(std::string_view(chosen));
        return 1;
    }
};

// The host's extra keyword, as the tests set it.
struct ScriptedExtraKeyword {
    static inline std::string value;
    static inline int reads = 0;
    static CString Read() {
        ++reads;
        return CString(std::string_view(value));
    }
};

class EngineStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        ResetSourceUrl();
        ResetNavigationContext();
        ResetIdentifierFactory();
        ResetUrlDecoder();
        ScriptedPick::answer = false;
        ScriptedPick::chosen.clear();
        ScriptedPick::calls = 0;
        ScriptedPick::offered.clear();
        SetItemPicker(&ScriptedPick::Pick);
        ScriptedExtraKeyword::value.clear();
        ScriptedExtraKeyword::reads = 0;
        SetExtraKeywordReader(&ScriptedExtraKeyword::Read);
    }
    static void SetSource(const std::string& url) {
        SetSourceUrl(("Version:0.9\r\nSourceURL:" + url + "\r\n").c_str());
    }
};

}  // namespace pagelark::enginetest
