// The folders where a program keeps its own state when no setting names
// one: a folder the environment names (XDG_RUNTIME_DIR, XDG_DATA_HOME,
// HOME) only when it is a folder of the user's own, else one below the
// user's home folder as the password database gives it, which no
// environment can turn elsewhere. Never a name in a folder that others may
// write to, which another user could make first. Any thread.
#pragma once

#include <string>
#include <vector>

namespace pagelark::files {

// One place a folder may come from: the environment variable's folder with
// `below` added. `quiet`: an unset variable is no fallback worth a word (the
// XDG rules give XDG_DATA_HOME a default in HOME).
struct FromVariable {
    const char* variable;
    std::string below;
    bool quiet = false;
};

struct UserFolder {
    // The folder (or file) to use; empty when no folder of the user's own
    // is left.
    std::string path;
    // Why the places before it were passed over ("XDG_RUNTIME_DIR is not
    // set", "HOME=/root is refused: it belongs to another user",
    // "XDG_RUNTIME_DIR=/run/user/1000 cannot be used: No such file or
    // directory", "the user's home folder /nonexistent cannot be used: No
    // such file or directory"), joined by "; "; empty when the first
    // place was taken or only quiet ones were passed over.
    std::string passedOver;
};

// The first of the variables whose value is an absolute path to a folder
// of the user's own (the effective user's, others may not write to it, on
// a way that passes the rule), with its `below`; else the home folder of
// the password database with `belowHome`, on the same terms.
UserFolder FindUserFolder(const std::vector<FromVariable>& variables, const std::string& belowHome);

// Why the folder is not one of the user's own as FindUserFolder takes it:
// empty when it is; else the reason, and `refused` says whether it is a
// shape the rule refuses (another user's, open to others' writes, a link of
// another user on its way) rather than a failure (missing, not readable).
std::string UserFolderFault(const std::string& folder, bool& refused);

}  // namespace pagelark::files
