// pagelark-host: the host product's part in a capture, on the command line.
#include <iostream>

#include "host/host_engine.h"
#include "host/host_options.h"
#include "host/host_run.h"
#include "host/host_window.h"
#include "host/line_stream.h"
#include "win32/file_gate.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/terminal_text.h"

int main(int argc, char** argv) {
    const std::string program = "pagelark-host";
    // The libraries taken from the program folder as it started.
    if (!pagelark::module::ProgramLibrariesPass()) return pagelark::host::kExitFailure;
    pagelark::host::ParseResult parsed = pagelark::host::ParseCommandLine(argc, argv);
    if (!parsed.ok) {
        std::cerr << program << ": " << pagelark::text::ForTerminal(parsed.error) << "\n\n"
                  << pagelark::host::UsageText(program);
        return pagelark::host::kExitUsage;
    }
    if (parsed.options.help) {
        std::cout << pagelark::host::UsageText(program);
        return pagelark::host::kExitDone;
    }
    // The engine and the qorvik.dll it loads, judged as the gate will load
    // them: a refused one ends the run before anything is published or made.
    if (const std::string refused =
            pagelark::host::EngineModulesRefusal(pagelark::host::EnginePathBesideProgram());
        !refused.empty()) {
        std::cerr << program << ": " << pagelark::text::ForTerminal(refused) << "\n";
        return pagelark::host::kExitFailure;
    }
    // A registry store that another user could turn elsewhere stops the run
    // before the host window publishes anything in it.
    if (const std::string refused = pagelark::registry::StoreRefusal(); !refused.empty()) {
        pagelark::files::SayOnce(refused);
        return pagelark::host::kExitFailure;
    }
    // The host window receives the helper's capture requests. A store that
    // could not be used while it published (its lock held by another
    // process) stops the run as a refused one does.
    // Its requests are reported as they arrive, on a thread of its own, in
    // whole lines among those of the run, and none after the run's last two.
    pagelark::host::HostWindowScope hostWindow(std::cerr);
    if (const std::string refused = pagelark::registry::StoreRefusal(); !refused.empty()) {
        pagelark::files::SayOnce(refused);
        return pagelark::host::kExitFailure;
    }
    pagelark::host::LineStream errors(std::cerr);
    return pagelark::host::RunHost(parsed.options, std::cout, errors, "",
                                   [&hostWindow] { hostWindow.Close(); });
}
