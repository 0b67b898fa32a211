// The rule file reader and writer (CINIArrayManager) over arbitrary file
// contents: loading never faults, lookups keep to the lists, and a file that
// loads, is saved and loads again gives the same keys and values, so a save
// loses no rule.
#include "ini_array_manager.h"

#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

std::string g_folder;
std::string g_file;

void RemoveFolder() {
    unlink(g_file.c_str());
    rmdir(g_folder.c_str());
}

void WriteFile(const std::string& bytes) {
    FILE* f = fopen(g_file.c_str(), "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    fclose(f);
}

bool SameLists(CINIArrayManager& a, CINIArrayManager& b) {
    CStringArray* ka = a.GetKeys();
    CStringArray* kb = b.GetKeys();
    CStringArray* va = a.GetValues();
    CStringArray* vb = b.GetValues();
    if (ka->GetSize() != kb->GetSize() || va->GetSize() != vb->GetSize()) return false;
    for (INT_PTR i = 0; i < ka->GetSize(); ++i) {
        if (!(ka->GetAt(i) == kb->GetAt(i)) || !(va->GetAt(i) == vb->GetAt(i))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/pagelark-fuzz-rules-XXXXXX";
    FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr);
    g_folder = pattern;
    g_file = g_folder + "/customnavigate.ini";
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string address = in.ConsumeRandomLengthString(64);
    WriteFile(in.ConsumeRemainingBytesAsString());

    CINIArrayManager rules;
    const int loaded = rules.LoadFile(g_file.c_str());
    FUZZ_REQUIRE(loaded == 1 || loaded == -1);
    FUZZ_REQUIRE(rules.GetKeys()->GetSize() == rules.GetValues()->GetSize());
    if (loaded == -1) {
        FUZZ_REQUIRE(rules.GetKeys()->GetSize() == 0);
        return 0;
    }
    for (INT_PTR i = 0; i < rules.GetKeys()->GetSize(); ++i)
        FUZZ_REQUIRE(!rules.GetKeys()->GetAt(i).IsEmpty());

    const int index = rules.FindKeyIndex(address.c_str());
    FUZZ_REQUIRE(index >= -1 && index < rules.GetKeys()->GetSize());
    CStringArray tokens;
    CString after = "untouched";
    const int found = rules.LookupValueList(address.c_str(), tokens, ",", after);
    FUZZ_REQUIRE(found == (index >= 0 ? 1 : 0));
    if (found == 0) FUZZ_REQUIRE(tokens.GetSize() == 0 && after == CString("untouched"));

    // Saved and loaded again, the rules are the same. A file of lines
    // without "=" loads (1) with no rule and saves as an empty file, which
    // does not load (-1).
    FUZZ_REQUIRE(rules.SaveFile() == 1);
    CINIArrayManager again;
    const int reloaded = again.LoadFile(g_file.c_str());
    FUZZ_REQUIRE(reloaded == (rules.GetKeys()->GetSize() > 0 ? 1 : -1));
    FUZZ_REQUIRE(SameLists(rules, again));

    // The options program's save: merged rows, then one more save.
    CINIArrayManager merged;
    for (INT_PTR i = 0; i < rules.GetKeys()->GetSize(); ++i) {
        CString key = rules.GetKeys()->GetAt(i);
        CString value = rules.GetValues()->GetAt(i);
        merged.AddOrMerge(key, value);
    }
    FUZZ_REQUIRE(merged.GetKeys()->GetSize() <= rules.GetKeys()->GetSize());
    return 0;
}
