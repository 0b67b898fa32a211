#include "host/host_run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "com/com.h"
#include "host/host_engine.h"
#include "host/host_engine_log.h"
#include "host/host_limits.h"
#include "host/host_page.h"
#include "host/host_work_folder.h"
#include "ie/url.h"
#include "win32/file_gate.h"
#include "win32/step_record.h"
#include "win32/terminal_text.h"
#include "win32/windows.h"

namespace pagelark::host {
namespace {

constexpr unsigned kPageLoadTimeoutMs = 120000;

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

// What a line shows of outside text: an address as a browser writes it,
// anything else with its control characters escaped.
std::string Shown(const std::string& text) { return pagelark::text::ForTerminal(text); }
std::string ShownAddress(const std::string& address) {
    return Shown(pagelark::ie::EncodeAddress(address));
}

int Fail(std::ostream& err, const std::string& what) {
    err << "pagelark-host: " << Shown(what) << "\n";
    return kExitFailure;
}

// The highest page number a run can write: bounded by --pages and by the
// page limit, else a generous count; 0 for a test navigation (no files).
int LastPageOfRun(const HostOptions& options, const PageLimit& limit) {
    if (options.test) return 0;
    int last = limit.effective > 0 ? limit.NewPages() : kUnboundedPages;
    if (options.pages > 0 && options.pages < last) last = options.pages;
    return last > 0 ? last : 1;
}

// A page whose markup nested too deep was parsed without its deepest part.
void ReportNestingCut(std::ostream& err, const std::string& page, const std::string& address) {
    const std::optional<pagelark::step::NestingCut> cut = pagelark::step::FirstNestingCut();
    if (!cut) return;
    err << "pagelark-host: " << page << " (" << ShownAddress(address)
        << "): its markup nests too deep; what lies below depth " << cut->bound
        << " was left out\n";
}

// "1 was left blank", "6 were left blank".
std::string LeftBlank(int count) {
    return std::to_string(count) + (count == 1 ? " was" : " were") + " left blank";
}

// A page that holds frames past the browser's bounds was captured without
// what they would have shown.
void ReportFramesLeftBlank(std::ostream& err, const std::string& page, const std::string& address) {
    const std::optional<pagelark::step::FramesLeftBlank> blank =
        pagelark::step::LatestFramesLeftBlank();
    if (!blank) return;
    if (blank->count > 0) {
        err << "pagelark-host: " << page << " (" << ShownAddress(address)
            << "): it holds more frames than the browser loads (64, 6 deep); "
            << LeftBlank(blank->count) << "\n";
    }
    if (blank->pastBytes > 0) {
        err << "pagelark-host: " << page << " (" << ShownAddress(address)
            << "): its frames pass 64 MB in all; " << LeftBlank(blank->pastBytes) << "\n";
    }
}

// A frame of the page did not load: the page is as a browser shows it, the
// frame holding its error document, and the run goes on.
void ReportFailedFrames(std::ostream& err, const std::string& page, const std::string& address) {
    for (const pagelark::step::FailedFrame& frame : pagelark::step::LatestFailedFrames()) {
        err << "pagelark-host: " << page << " (" << ShownAddress(address) << "): its frame "
            << ShownAddress(frame.url) << " did not load: " << Shown(frame.cause) << "\n";
    }
}

// A page the engine fetched itself was taken only up to a NUL byte.
void ReportNulByteCut(std::ostream& err, const std::string& page, const std::string& address) {
    if (!pagelark::step::FirstNulByteCut()) return;
    err << "pagelark-host: " << page << " (" << ShownAddress(address)
        << "): its markup holds a NUL byte; what followed it was left out\n";
}

// The files the engine wrote for a page whose load failed: a failed load
// is no page of the capture, so nothing of it stays in the page folder.
// Only a name directly in the capture's page folder is removed.
void RemoveFailedPage(const std::string& folder, const std::string& markupPath) {
    const std::string pages = folder + "/" + kPageFolderName + "/";
    if (markupPath.size() <= pages.size() || markupPath.compare(0, pages.size(), pages) != 0 ||
        markupPath.find('/', pages.size()) != std::string::npos)
        return;
    (void)pagelark::files::RemoveFile(markupPath);
    (void)pagelark::files::RemoveFile(TextFileOf(markupPath));
}

// Why the run's page folder is no longer the folder it holds; empty while
// it is (or when the run holds none).
std::string PageFolderMoved(const std::string& folder) {
    pagelark::files::GateResult held;
    (void)pagelark::files::OpenHeldFolder(folder + "/" + kPageFolderName, held);
    return held.fault == pagelark::files::GateFault::kFolderMoved ? held.Reason() : "";
}

std::string FailureText(const pagelark::step::Failure& f) {
    if (f.kind == pagelark::step::FailureKind::kWrite)
        return "the engine cannot write " + f.target + ": " + f.cause;
    if (f.kind == pagelark::step::FailureKind::kRefused)
        return "the next page was refused: " + pagelark::ie::EncodeAddress(f.target) + " " +
               f.cause;
    return "the next page did not load: " + pagelark::ie::EncodeAddress(f.target) + ": " + f.cause;
}

}  // namespace

int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err,
            const std::string& enginePath, const std::function<void()>& beforeSummary) {
    // 0. The code the run will load: a module the gate would refuse ends the
    // run before anything of it is made.
    const std::string library = enginePath.empty() ? EnginePathBesideProgram() : enginePath;
    if (const std::string refused = EngineModulesRefusal(library); !refused.empty())
        return Fail(err, refused);

    // 1. The working folder, which the engine learns from qorvik.dll: paths
    // too long for the engine are refused before anything is made; then it
    // is made or checked, and held for the run.
    const std::string folder =
        WithoutTrailingSeparators(options.out.empty() ? DefaultWorkFolder() : options.out);
    const PageLimit limit = ReadPageLimit();
    if (auto tooLong = PathLengthRefusal(folder, LastPageOfRun(options, limit)))
        return Fail(err, *tooLong);
    WorkFolder work;
    std::string error;
    // A log the engine could only refuse (a device, say) is refused before
    // anything is made, in a folder that passes; a refused folder is said
    // as such by its opening.
    if (WorkFolderRefusal(folder).empty()) {
        if (error = EngineLogRefusal(folder); !error.empty()) return Fail(err, error);
    }
    if (!work.Open(folder, options.test ? PageFolder::kLeave : PageFolder::kMake, error))
        return Fail(err, error);
    setenv("PAGELARK_WORKDIR", folder.c_str(), 1);

    OleScope ole;

    // 2. The browser window on the address. Declared before the engine so
    // that the engine lets go of the browser before the window closes.
    HostBrowser browser;
    err << "pagelark-host: opening " << Shown(options.url) << "\n";
    if (!browser.Open(options.url, kPageLoadTimeoutMs, error)) {
        return Fail(err, options.url + ": " + error);
    }
    ReportNestingCut(err, "the first page", browser.Address());
    ReportFramesLeftBlank(err, "the first page", browser.Address());
    ReportFailedFrames(err, "the first page", browser.Address());

    // 3. The input file: the page as the clipboard gives it. The page's
    // text is the size of the page: it lives for the write only.
    const std::string inputPath = folder + "/" + kInputFileName;
    {
        const std::string page = browser.ClipboardHtml();
        std::string why = "the browser shows no page";
        if (page.empty() || !WriteFileWhole(inputPath, page, &why)) {
            return Fail(err, "cannot save the page to " + inputPath + ": " + why);
        }
    }

    // 4. The engine library and its ordinals.
    EngineLibrary engine;
    if (!engine.Load(library, error)) return Fail(err, error);
    ReportEngineLog(err, folder);

    GlobalBrowserCookie cookie;
    if (options.cookie && !cookie.Register(browser.Browser(), error)) return Fail(err, error);

    char result[kResultBufferSize];
    std::memset(result, 0, sizeof result);

    // 5a. A test navigation: five pages in a row, no files.
    if (options.test) {
        err << "pagelark-host: test navigation from " << ShownAddress(browser.Address()) << "\n";
        int r = options.cookie ? engine.testByCookie(inputPath.c_str(), cookie.cookie(), result)
                               : engine.testRun(inputPath.c_str(), browser.Window(), result);
        out << "test navigation " << (r == 1 ? "passed" : "failed") << "\n";
        out.flush();
        return r == 1 ? kExitDone : kExitFailure;
    }

    // 5b. A run: initialise, then one step per page until there is no next
    // page or the count asked for is reached. Later steps name the previous
    // new page, as the host does. The engine answers 0 for every stop; what
    // the layer noted during the step tells a failure from the listing's end.
    engine.init();
    std::string stepInput = inputPath;
    std::string lastAddress = pagelark::ie::EncodeAddress(browser.Address());
    std::string stop;
    int exitCode = kExitDone;
    int count = 0;
    while (options.pages <= 0 || count < options.pages) {
        std::memset(result, 0, sizeof result);
        pagelark::step::Clear();
        int r = options.cookie ? engine.nextByCookie(stepInput.c_str(), cookie.cookie(), result)
                               : engine.nextPage(stepInput.c_str(), browser.Window(), result);
        if (r != 1) {
            if (const auto failure = pagelark::step::StepFailure()) {
                stop = FailureText(*failure);
                exitCode = kExitFailure;
            } else if (const std::string moved = PageFolderMoved(folder); !moved.empty()) {
                // The engine could not read its input in the folder the
                // run checked: its next page has nowhere to go.
                stop = "the engine cannot write " + folder + "/" + kPageFolderName + "/Tempfile" +
                       std::to_string(count + 1) + ".html: " + moved;
                exitCode = kExitFailure;
            } else if (limit.effective > 0 && count >= limit.NewPages()) {
                stop = "stopped at the page limit: " + limit.Describe();
            } else {
                stop =
                    "the listing ended: " +
                    (count == 0 ? std::string("the first page") : "page " + std::to_string(count)) +
                    " (" + lastAddress + ") has no next page";
            }
            break;
        }
        result[kResultBufferSize - 1] = '\0';
        const std::string markupPath = result;
        // A page the engine took although its load failed (the server's own
        // page of an error status), or one of whose files could not be
        // written, is not captured: its files go, and the run ends as a
        // failure.
        const auto loaded = pagelark::step::BrowserLoadFailure();
        const auto written = pagelark::step::WriteFailure();
        if (loaded || written) {
            RemoveFailedPage(folder, markupPath);
            stop = written ? FailureText(*written)
                           : "page " + std::to_string(count + 1) +
                                 " did not load: " + pagelark::ie::EncodeAddress(loaded->target) +
                                 ": " + loaded->cause;
            exitCode = kExitFailure;
            break;
        }
        // A page folder that is no longer the one the run checked (renamed
        // away since the page was written, something else at its name)
        // holds the page no more where the line would name it.
        if (const std::string moved = PageFolderMoved(folder); !moved.empty()) {
            stop = "the engine cannot write " + markupPath + ": " + moved;
            exitCode = kExitFailure;
            break;
        }
        ++count;
        std::string markup;
        ReadFileWhole(markupPath, markup);
        // A page written without its "SourceURL:" line is named by the
        // address the browser shows.
        std::string address = SourceUrlOf(markup);
        if (address.empty()) address = browser.Address();
        address = pagelark::ie::EncodeAddress(address);
        // One line of four fields: none of them holds a tab or a line break.
        out << count << "\t" << ShownAddress(address) << "\t" << Shown(markupPath) << "\t"
            << Shown(TextFileOf(markupPath)) << "\n";
        out.flush();
        err << "pagelark-host: page " << count << ": " << ShownAddress(address) << "\n";
        ReportNestingCut(err, "page " + std::to_string(count), address);
        ReportNulByteCut(err, "page " + std::to_string(count), address);
        ReportFramesLeftBlank(err, "page " + std::to_string(count), address);
        ReportFailedFrames(err, "page " + std::to_string(count), address);
        lastAddress = address;
        if (!markupPath.empty()) stepInput = markupPath;
    }
    if (stop.empty()) stop = "stopped at the count asked for: --pages " + std::to_string(count);
    if (beforeSummary) beforeSummary();
    err << "pagelark-host: " << Shown(stop) << "\n";
    err << "pagelark-host: " << count << (count == 1 ? " page" : " pages") << " captured in "
        << Shown(folder + "/" + kPageFolderName) << "\n";
    return exitCode;
}

}  // namespace pagelark::host
