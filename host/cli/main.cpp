// tqfill: drives the effect module through the headless host.
#include <exception>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "host/cli/Commands.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Cli {

CommandList MakeCommands(CLI::App& app) {
    CommandList commands;
    commands.push_back(MakeAboutCommand(app));
    commands.push_back(MakeParamsCommand(app));
    commands.push_back(MakeRenderCommand(app));
    commands.push_back(MakeSequenceCommand(app));
    commands.push_back(MakeGalleryCommand(app));
    return commands;
}

namespace {

const char* const kDescription =
    "Renders a fill effect module through a headless host: one frame, a keyframed sequence or a gallery of every "
    "fill type and blend mode, over a PNG or a built-in picture; lists its parameters; prints its about text.";

// "tqfill" or "tqfill COMMAND", as messages begin.
std::string prefix(const Command* command) { return command ? "tqfill " + command->name() : "tqfill"; }

int usageError(const Command* command, const std::string& message) {
    // What the module printed belongs to the effect; a wrong argument is the
    // user's, and the banner would bury its message.
    ModuleOutput::discard();
    std::cerr << prefix(command) << ": " << message << "\n"
              << "Run '" << prefix(command) << " --help' for usage.\n";
    return kExitUsage;
}

// A leftover argument in the words a user expects.
std::string leftoverMessage(const std::string& argument, bool isCommand) {
    if (argument.size() > 1 && argument[0] == '-') return "unknown option " + argument.substr(0, argument.find('='));
    return isCommand ? "unknown command \"" + argument + "\"" : "unexpected argument \"" + argument + "\"";
}

// The message for a mistake that CLI11 found.
std::string parseMessage(const CLI::ParseError& e, const Command* command) {
    const std::string what = e.what();
    if (dynamic_cast<const CLI::RequiredError*>(&e) && command)
        for (const CLI::Option* o : command->app().get_options())
            if (o->get_required() && o->count() == 0) return command->missingMessage(o);
    // "--stops: 1 required TEXT missing"
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.find("missing") != std::string::npos)
        return what.substr(0, what.find(':')) + " needs a value";
    return what;
}

// tqfill's own version, then the module's name and version as its about text
// gives them.
int printVersion(std::ostream& out) {
    out << "tqfill " << TQ_VERSION << "\n";
    std::string about;
    {
        ModuleOutput quiet;
        const auto host = LoadModule(DefaultModulePath());
        if (const PF_Err e = host->about())
            throw EffectError("the effect answered about with error " + std::to_string(e));
        about = host->lastCommand().returnMsg;
    }
    // "NAME vX.Y\rDESCRIPTION": the first line.
    out << about.substr(0, about.find_first_of("\r\n")) << "\n";
    return kExitDone;
}

int runTool(int argc, char** argv) {
    CLI::App app(kDescription, "tqfill");
    // As getopt does, a later value of an option replaces an earlier one.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.allow_extras();
    app.set_help_flag("-h,--help", "this text");
    bool version = false;
    app.add_flag("--version", version, "print tqfill's version and the effect module's name and version");
    const CommandList commands = MakeCommands(app);
    UseHelpLayout(app, commands);

    const auto selected = [&]() -> Command* {
        for (const auto& c : commands)
            if (c->app().parsed()) return c.get();
        return nullptr;
    };
    std::ostringstream out;
    Command* command = nullptr;
    int status = kExitDone;
    try {
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            command = selected();
            WriteStandardOutput(app.help());
            return kExitDone;
        } catch (const CLI::ParseError& e) {
            return usageError(selected(), parseMessage(e, selected()));
        } catch (const UsageError& e) {
            // A value that an option's own reading refused.
            return usageError(selected(), e.what());
        }
        command = selected();
        std::vector<std::string> leftover = command ? command->app().remaining() : std::vector<std::string>{};
        for (const std::string& a : app.remaining()) leftover.push_back(a);
        if (!leftover.empty()) return usageError(command, leftoverMessage(leftover[0], !command));
        if (version && !command) {
            status = printVersion(out);
        } else if (!command) {
            std::cerr << app.help();
            return kExitUsage;
        } else {
            status = command->run(out, std::cerr);
        }
        WriteStandardOutput(out.str());
    } catch (const UsageError& e) {
        return usageError(command, e.what());
    } catch (const FileError& e) {
        ModuleOutput::discard();
        std::cerr << prefix(command) << ": " << e.what() << "\n";
        return kExitUsage;
    } catch (const EffectError& e) {
        std::cerr << prefix(command) << ": " << e.what() << "\n";
        ModuleOutput::show(e.what());
        return kExitEffectFailed;
    } catch (const std::exception& e) {
        std::cerr << prefix(command) << ": " << e.what() << "\n";
        ModuleOutput::show();
        return kExitUsage;
    }
    if (status == kExitDone)
        ModuleOutput::discard();
    else
        ModuleOutput::show();
    return status;
}

} // namespace

} // namespace Tavrolin::Fill::Cli

int main(int argc, char** argv) { return Tavrolin::Fill::Cli::runTool(argc, argv); }
