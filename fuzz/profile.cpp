// The profile-file reader over arbitrary file contents: every read keeps to
// the buffer it is given (heap buffers of the exact size, so the address
// checker sees one byte too many), counts stay below the buffer size, and a
// write of a plain key into any file reads back as written, keeps the
// file's sections, leaves no temporary file beside it, and a second write
// of the same key leaves the saved file byte for byte as it was.
#include "win32/profile.h"

#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"

namespace {

std::string g_folder;
std::string g_file;

void RemoveFolder() {
    if (g_folder.empty()) return;
    if (DIR* dir = opendir(g_folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
                unlink((g_folder + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(g_folder.c_str());
}

int CountFiles() {
    int n = 0;
    if (DIR* dir = opendir(g_folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) ++n;
        }
        closedir(dir);
    }
    return n;
}

std::string ReadFile() {
    std::string bytes;
    FILE* f = fopen(g_file.c_str(), "rb");
    FUZZ_REQUIRE(f != nullptr);
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

void WriteFile(const std::string& bytes) {
    FILE* f = fopen(g_file.c_str(), "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    fclose(f);
}

// A plain name: letters and digits only, so it survives any file around it.
std::string PlainName(FuzzedDataProvider& in) {
    std::string name = in.ConsumeRandomLengthString(6);
    for (char& c : name)
        c = "abcdefghijklmnopqrstuvwxyz0123456789"[static_cast<unsigned char>(c) % 36];
    return name.empty() ? std::string("k") : name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: a rename over a file on
    // disk waits for the disk, and the write of every input renames.
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/pagelark-fuzz-profile-XXXXXX";
    FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr);
    g_folder = pattern;
    g_file = g_folder + "/fuzz.ini";
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const DWORD bufferSize = in.ConsumeIntegralInRange<DWORD>(0, 80);
    const std::string section = in.ConsumeRandomLengthString(12);
    const std::string key = in.ConsumeRandomLengthString(12);
    const std::string plainSection = PlainName(in);
    const std::string plainKey = PlainName(in);
    const std::string plainValue = PlainName(in);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    WriteFile(bytes);
    const char* file = g_file.c_str();
    // Room for every section name the file can hold, and the new one.
    const DWORD namesSize = static_cast<DWORD>(bytes.size() + 64);
    auto sectionNames = [&] {
        std::string names(namesSize, '\0');
        names.resize(GetPrivateProfileSectionNamesA(names.data(), namesSize, file));
        return names;
    };
    const std::string namesBefore = sectionNames();

    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    auto bounded = [&](DWORD n) { FUZZ_REQUIRE(bufferSize == 0 ? n == 0 : n < bufferSize); };
    bounded(GetPrivateProfileStringA(nullptr, nullptr, "", buffer.get(), bufferSize, file));
    bounded(GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.get(), bufferSize, file));
    bounded(GetPrivateProfileStringA(section.c_str(), key.c_str(), "default", buffer.get(),
                                     bufferSize, file));
    bounded(GetPrivateProfileSectionA(section.c_str(), buffer.get(), bufferSize, file));
    bounded(GetPrivateProfileSectionNamesA(buffer.get(), bufferSize, file));
    (void)GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file);

    // A plain key written into whatever the file holds reads back unchanged.
    FUZZ_REQUIRE(WritePrivateProfileStringA(plainSection.c_str(), plainKey.c_str(),
                                            plainValue.c_str(), file) == TRUE);
    char back[64] = {};
    GetPrivateProfileStringA(plainSection.c_str(), plainKey.c_str(), "", back, sizeof back, file);
    FUZZ_REQUIRE(plainValue == back);
    FUZZ_REQUIRE(CountFiles() == 1);
    // The sections the file held are still there, in their order; a new
    // one comes last.
    const std::string namesAfter = sectionNames();
    FUZZ_REQUIRE(namesAfter == namesBefore ||
                 namesAfter == namesBefore + plainSection + std::string(1, '\0'));
    // A saved file reads back as the lines it was saved from.
    const std::string saved = ReadFile();
    FUZZ_REQUIRE(WritePrivateProfileStringA(plainSection.c_str(), plainKey.c_str(),
                                            plainValue.c_str(), file) == TRUE);
    FUZZ_REQUIRE(ReadFile() == saved);
    return 0;
}
