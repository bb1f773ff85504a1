// tqfill about: the text the effect gives for its about box.
#include <iostream>

#include <CLI/CLI.hpp>

#include "host/cli/Commands.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Cli {

// Loads the module, asks its about entry and returns the message left in the last command's
// returnMsg. A nonzero answer becomes an EffectError carrying the code.
std::string AboutText(const std::string& modulePath) {
    // Lives for the whole function, so that whatever the module prints while loading or answering
    // is kept aside rather than written to standard output.
    ModuleOutput quiet;
    const auto host = LoadModule(modulePath);
    if (const PF_Err e = host->about()) throw EffectError("the effect answered about with error " + std::to_string(e));
    return host->lastCommand().returnMsg;
}

namespace {

class AboutCommand : public Command {
public:
    explicit AboutCommand(CLI::App& parent)
        : Command(parent, "about", "print the effect's about text",
                  "Prints the effect's about text, its line break shown as a new line.") {}

    int run(std::ostream& out, std::ostream&) override {
        std::string text = AboutText(mModule);
        // Each carriage return becomes a new line, so a terminal shows the name line and the
        // description line instead of writing the second over the first.
        for (char& c : text)
            if (c == '\r') c = '\n';
        out << text << "\n";
        return kExitDone;
    }
};

} // namespace

std::unique_ptr<Command> MakeAboutCommand(CLI::App& app) { return std::make_unique<AboutCommand>(app); }

} // namespace Tavrolin::Fill::Cli
