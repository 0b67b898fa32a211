#include "win32/folder_way.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace pagelark::files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// One name still to walk; ofLink: it comes from a link's target.
struct Name {
    std::string text;
    bool ofLink = false;
};

// Puts the names of path in front of those still to walk ("a//b/" gives a, b).
void PushFront(std::deque<Name>& names, const std::string& path, bool ofLink) {
    std::vector<Name> parts;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back({path.substr(at, end - at), ofLink});
        at = end + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// A folder on the way passes when nobody but its user and root can change
// the names in it: a write bit for a group of the user's own gives nobody
// else that right.
WayFault WayFolderFault(const struct stat& st) {
    if (!MayOwn(st.st_uid)) return WayFault::kForeignFolder;
    if ((st.st_mode & S_ISVTX) != 0) return WayFault::kNone;
    if ((st.st_mode & S_IWOTH) != 0) return WayFault::kOthersMayWrite;
    if ((st.st_mode & S_IWGRP) != 0 && !GroupIsTheUsers(st.st_gid))
        return WayFault::kOthersMayWrite;
    return WayFault::kNone;
}

// The uid of a user's name; (uid_t)-1 for a name of no user.
uid_t UidOfName(const char* name) {
    std::vector<char> buffer(4096);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int e = ::getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found);
        if (e == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return e == 0 && found ? found->pw_uid : static_cast<uid_t>(-1);
    }
}

// The system's facts of a group: its members from the group database, and
// every user of the user database whose primary group it is.
GroupFacts SystemGroupFacts(gid_t group) {
    GroupFacts facts;
    std::vector<char> buffer(4096);
    for (;;) {
        struct group entry {};
        struct group* found = nullptr;
        const int e = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
        if (e == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (e == 0 && found && found->gr_mem) {
            for (char** member = found->gr_mem; *member; ++member)
                facts.members.push_back(UidOfName(*member));
        }
        break;
    }
    // The walk through the user database is one per process at a time.
    static std::mutex* walk = new std::mutex;  // to the end of the process
    std::lock_guard guard(*walk);
    ::setpwent();
    while (struct passwd* user = ::getpwent()) {
        if (user->pw_gid == group) facts.primaryOf.push_back(user->pw_uid);
    }
    ::endpwent();
    return facts;
}

struct GroupJudgements {
    std::mutex lock;
    GroupFactsSource source = nullptr;
    std::map<std::pair<uid_t, gid_t>, bool> judged;  // (user, group): the user's own
};

GroupJudgements& Judgements() {
    static GroupJudgements* j = new GroupJudgements;  // to the end of the process
    return *j;
}

FolderWay Fault(WayFault fault, const std::string& where, int error = 0) {
    FolderWay way;
    way.fault = fault;
    way.where = where;
    way.error = error;
    return way;
}

}  // namespace

bool MayOwn(uid_t owner) { return owner == ::geteuid() || owner == 0; }

bool GroupIsTheUsers(gid_t group) {
    const uid_t user = ::geteuid();
    GroupJudgements& j = Judgements();
    GroupFactsSource source;
    {
        std::lock_guard guard(j.lock);
        if (const auto it = j.judged.find({user, group}); it != j.judged.end()) return it->second;
        source = j.source;
    }
    const GroupFacts facts = source ? source(group) : SystemGroupFacts(group);
    auto onlyTheUser = [user](const std::vector<uid_t>& users) {
        return std::all_of(users.begin(), users.end(), [user](uid_t u) { return u == user; });
    };
    const bool theUsers = (!facts.members.empty() || !facts.primaryOf.empty()) &&
                          onlyTheUser(facts.members) && onlyTheUser(facts.primaryOf);
    std::lock_guard guard(j.lock);
    j.judged[{user, group}] = theUsers;
    return theUsers;
}

void SetGroupFactsSourceForTest(GroupFactsSource source) {
    GroupJudgements& j = Judgements();
    std::lock_guard guard(j.lock);
    j.source = source;
    j.judged.clear();
}

int ReadLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
    target.assign(buffer.data(), static_cast<size_t>(n));
    return target.empty() ? ENOENT : 0;
}

FolderWay WalkFolderWay(const std::string& folder, MissingFolders missing) {
    // 1. The names to walk from the root; a relative path starts in the
    //    current folder.
    std::deque<Name> names;
    PushFront(names, folder, false);
    if (folder.empty() || folder[0] != '/') {
        std::vector<char> current(PATH_MAX);
        if (!::getcwd(current.data(), current.size()))
            return Fault(WayFault::kCannotWalk, ".", errno);
        PushFront(names, current.data(), false);
    }
    // 2. The root is on every way.
    std::string at = "/";
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return Fault(WayFault::kCannotWalk, at, errno);
    if (const WayFault f = WayFolderFault(st); f != WayFault::kNone) return Fault(f, at);

    int links = 0;
    while (!names.empty()) {
        const Name name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (name.text == ".") continue;
        if (name.text == "..") {
            at = Parent(at);
            continue;
        }
        const std::string path = Join(at, name.text);
        // 3. A missing folder. Nobody else can make it, as the way to it has
        //    passed. Like mkdir -p, nothing is made inside a link's target.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT || name.ofLink) return Fault(WayFault::kCannotWalk, path, errno);
            if (missing == MissingFolders::kLeave) {
                FolderWay way;
                way.real = path;
                way.missing = true;
                return way;
            }
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                return Fault(WayFault::kCannotWalk, path, errno);
            if (::lstat(path.c_str(), &st) != 0) return Fault(WayFault::kCannotWalk, path, errno);
        }
        // 4. A link on the way: its owner, then its target in its place.
        if (S_ISLNK(st.st_mode)) {
            if (last) return Fault(WayFault::kLastIsLink, path);
            if (!MayOwn(st.st_uid)) return Fault(WayFault::kForeignLink, path);
            if (++links > kMostLinks) return Fault(WayFault::kCannotWalk, path, ELOOP);
            std::string target;
            if (const int e = ReadLink(path, target); e != 0)
                return Fault(WayFault::kCannotWalk, path, e);
            PushFront(names, target, true);
            if (target[0] == '/') at = "/";
            continue;
        }
        // 5. Anything but a folder ends the way.
        if (!S_ISDIR(st.st_mode)) {
            return last ? Fault(WayFault::kLastNotFolder, path)
                        : Fault(WayFault::kCannotWalk, path, ENOTDIR);
        }
        at = path;
        // 6. The folder itself is the caller's to judge.
        if (last) break;
        if (const WayFault f = WayFolderFault(st); f != WayFault::kNone) return Fault(f, path);
    }
    FolderWay way;
    way.real = at;
    return way;
}

std::string WayRefusalText(WayFault fault, const std::string& where) {
    switch (fault) {
        case WayFault::kForeignFolder:
            return where + " on its way belongs to another user";
        case WayFault::kOthersMayWrite:
            return "others may write to " + where;
        case WayFault::kForeignLink:
            return where + " on its way is a link of another user";
        default:
            return "";
    }
}

}  // namespace pagelark::files
