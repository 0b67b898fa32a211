#include "host/host_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "com/com.h"
#include "host/host_engine.h"
#include "host/host_page.h"
#include "win32/windows.h"

namespace pagelark::host {
namespace {

constexpr unsigned kPageLoadTimeoutMs = 120000;

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TextFileOf(const std::string& markupPath) {
    const std::string suffix = ".html";
    if (markupPath.size() >= suffix.size() &&
        markupPath.compare(markupPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return markupPath.substr(0, markupPath.size() - suffix.size()) + ".txt";
    }
    return markupPath + ".txt";
}

// The browser's tab registered in the process's global interface table for
// as long as the scope lasts.
class GlobalBrowserCookie {
  public:
    bool Register(IWebBrowser2* browser, std::string& error) {
        HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table_));
        if (FAILED(hr) || !table_) {
            error = "no global interface table";
            return false;
        }
        hr = table_->RegisterInterfaceInGlobal(browser, IID_IWebBrowser2, &cookie_);
        if (FAILED(hr) || !cookie_) {
            error = "the browser could not be registered in the global interface table";
            return false;
        }
        return true;
    }
    ~GlobalBrowserCookie() {
        if (table_) {
            if (cookie_) table_->RevokeInterfaceFromGlobal(cookie_);
            table_->Release();
        }
    }
    DWORD cookie() const { return cookie_; }

  private:
    IGlobalInterfaceTable* table_ = nullptr;
    DWORD cookie_ = 0;
};

// OLE for the host's thread, which shows the browser and calls the engine.
class OleScope {
  public:
    OleScope() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleScope() {
        if (ok_) OleUninitialize();
    }

  private:
    bool ok_;
};

int Fail(std::ostream& err, const std::string& what) {
    err << "pagelark-host: " << what << "\n";
    return kExitFailure;
}

}  // namespace

int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err,
            const std::string& enginePath) {
    // 1. The working folder, which the engine learns from qorvik.dll.
    const std::string folder = options.out.empty() ? DefaultWorkFolder() : options.out;
    if (!MakeFolders(folder)) return Fail(err, "cannot create the working folder " + folder);
    setenv("PAGELARK_WORKDIR", folder.c_str(), 1);

    OleScope ole;

    // 2. The browser window on the address. Declared before the engine so
    // that the engine lets go of the browser before the window closes.
    HostBrowser browser;
    std::string error;
    err << "pagelark-host: opening " << options.url << "\n";
    if (!browser.Open(options.url, kPageLoadTimeoutMs, error)) {
        return Fail(err, options.url + ": " + error);
    }

    // 3. The input file: the page as the clipboard gives it.
    const std::string inputPath = folder + "/" + kInputFileName;
    const std::string page = browser.ClipboardHtml();
    if (page.empty() || !WriteFileWhole(inputPath, page)) {
        return Fail(err, "cannot save the page to " + inputPath);
    }

    // 4. The engine library and its ordinals.
    EngineLibrary engine;
    const std::string library = enginePath.empty() ? EnginePathBesideProgram() : enginePath;
    if (!engine.Load(library, error)) return Fail(err, error);

    GlobalBrowserCookie cookie;
    if (options.cookie && !cookie.Register(browser.Browser(), error)) return Fail(err, error);

    char result[kResultBufferSize];
    std::memset(result, 0, sizeof result);

    // 5a. A test navigation: five pages in a row, no files.
    if (options.test) {
        err << "pagelark-host: test navigation from " << browser.Address() << "\n";
        int r = options.cookie ? engine.testByCookie(inputPath.c_str(), cookie.cookie(), result)
                               : engine.testRun(inputPath.c_str(), browser.Window(), result);
        out << "test navigation " << (r == 1 ? "passed" : "failed") << "\n";
        out.flush();
        return r == 1 ? kExitDone : kExitFailure;
    }

    // 5b. A run: initialise, then one step per page until there is no next
    // page or the count asked for is reached. Later steps name the previous
    // new page, as the host does.
    engine.init();
    std::string stepInput = inputPath;
    int count = 0;
    while (options.pages <= 0 || count < options.pages) {
        std::memset(result, 0, sizeof result);
        int r = options.cookie ? engine.nextByCookie(stepInput.c_str(), cookie.cookie(), result)
                               : engine.nextPage(stepInput.c_str(), browser.Window(), result);
        if (r != 1) break;
        ++count;
        result[kResultBufferSize - 1] = '\0';
        const std::string markupPath = result;
        std::string markup;
        ReadFileWhole(markupPath, markup);
        // A page written without its "SourceURL:" line is named by the
        // address the browser shows.
        std::string address = SourceUrlOf(markup);
        if (address.empty()) address = browser.Address();
        out << count << "\t" << address << "\t" << markupPath << "\t" << TextFileOf(markupPath)
            << "\n";
        out.flush();
        err << "pagelark-host: page " << count << ": " << address << "\n";
        if (!markupPath.empty()) stepInput = markupPath;
    }
    err << "pagelark-host: " << count << (count == 1 ? " page" : " pages") << " captured in "
        << folder << "/PLNAVFILES\n";
    return kExitDone;
}

}  // namespace pagelark::host
