// The browser stand-in runs no script. It carries out only these forms,
// which do nothing but navigate, wherever they appear in a "javascript:"
// address or an onclick attribute (blanks allowed around "=", quotes ' or "):
//   location = 'url'            location.href = 'url'
//   window.location = 'url'     window.location.href = 'url'
//   document.location = 'url'   (and the .href form; "self." and "top."
//                               prefixes are read like "window.")
//   location.assign('url')      location.replace('url')
//   document.forms[N].submit()  document.forms['name'].submit()
//   document.NAME.submit()      this.form.submit()
// The first such statement found is the one carried out; any other script
// does nothing. Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::ie {

struct ScriptAction {
    enum Kind { kNone, kNavigate, kSubmitForm } kind = kNone;
    std::string url;        // kNavigate: the address as written
    int formIndex = -1;     // kSubmitForm: document.forms[N]
    std::string formName;   // kSubmitForm: by name
    bool thisForm = false;  // kSubmitForm: the form of the element itself
    bool top = false;       // "top." target: the top-level browser
};

ScriptAction ParseNavigationScript(std::string_view script);

}  // namespace pagelark::ie
