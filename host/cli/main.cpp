// tqfill: drives the effect module through the headless host.
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Commands.h"
#include "host/cli/ParamValues.h"

namespace Tavrolin::Fill::Cli {

CommandList MakeCommands(CLI::App& app) {
    CommandList commands;
    commands.push_back(MakeAboutCommand(app));
    commands.push_back(MakeParamsCommand(app));
    commands.push_back(MakeRenderFrameCommand(app));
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

// The names of the options `app` takes, for hints.
std::vector<std::string> optionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* o : app.get_options()) {
        for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        for (const std::string& n : o->get_snames()) names.push_back("-" + n);
    }
    return names;
}

// A leftover argument in the words a user expects, with the nearest valid
// option or command when one is close.
std::string leftoverMessage(const std::string& argument, const CLI::App& app, const CommandList& commands,
                            const Command* command) {
    if (argument.size() > 1 && argument[0] == '-') {
        const std::string name = argument.substr(0, argument.find('='));
        return "unknown option " + name + DidYouMean(optionNames(command ? command->app() : app), name);
    }
    if (command) return "unexpected argument \"" + argument + "\"";
    std::vector<std::string> names;
    for (const auto& c : commands) names.push_back(c->name());
    return "unknown command \"" + argument + "\"" + DidYouMean(names, argument);
}

// An option given in front of the command ("tqfill --size 10x10 render"):
// the command's options belong after its name. The message, or "".
std::string optionBeforeCommand(int argc, char** argv, const CommandList& commands) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        for (const auto& c : commands) {
            if (a != c->name()) continue;
            for (int j = 1; j < i; ++j) {
                const std::string o = argv[j];
                if (o.size() < 2 || o[0] != '-' || o == "-h" || o == "--help" || o == "--version") continue;
                // Each word as a shell reads it back: quoted when it holds
                // more than letters, digits and -_./%=,:@#
                const auto word = [](const std::string& w) {
                    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                          "0123456789-_./%=,:@#") == std::string::npos)
                        return " " + w;
                    std::string quoted = " '";
                    for (const char ch : w) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                    return quoted + "'";
                };
                std::string rest;
                for (int k = i + 1; k < argc; ++k) rest += word(argv[k]);
                std::string moved;
                for (int k = j; k < i; ++k) moved += word(argv[k]);
                return "the option " + o.substr(0, o.find('=')) +
                       " comes before the command; options go after it: " + "tqfill " + c->name() + moved + rest;
            }
            return "";
        }
    }
    return "";
}

// "-o given twice (a.png, b.png): it takes one value", for an option of
// `app` that takes one value and was given more than once; "" when none was.
std::string repeatedOption(const CLI::App& app) {
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_multi_option_policy() != CLI::MultiOptionPolicy::Throw || o->count() < 2) continue;
        std::string values;
        for (const std::string& v : o->results()) values += (values.empty() ? "" : ", ") + v;
        const std::string times = o->count() == 2 ? "twice" : std::to_string(o->count()) + " times";
        return o->get_name() + " given " + times + " (" + values + "): it takes one value; give it once";
    }
    return "";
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
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && command)
        if (std::string repeated = repeatedOption(command->app()); !repeated.empty()) return repeated;
    return what;
}

// tqfill's own version, then the module's name and version as its about text
// gives them, or where tqfill looked for the module and why it has none:
// the version is asked for most when something does not work.
int printVersion(std::ostream& out) {
    out << "tqfill " << TQ_VERSION << "\n";
    std::string about;
    try {
        about = AboutText(DefaultModulePath());
    } catch (const FileError& e) {
        std::string places;
        for (const std::string& p : ModuleSearchPaths()) places += (places.empty() ? "" : " or ") + p;
        out << "no effect module: looked for " << places << " (" << e.what() << ")\n";
        return kExitDone;
    }
    // "NAME vX.Y\rDESCRIPTION": the first line.
    out << about.substr(0, about.find_first_of("\r\n")) << "\n";
    return kExitDone;
}

// Reads the command line into `app`, `command` the one it names (null for
// none). The status to end with when that is all there is to do: help was
// asked for, or a mistake was found and said; none when a command (or
// --version) is to run.
std::optional<int> readCommandLine(CLI::App& app, int argc, char** argv, const CommandList& commands,
                                   Command*& command) {
    const auto selected = [&]() -> Command* {
        for (const auto& c : commands)
            if (c->app().parsed()) return c.get();
        return nullptr;
    };
    if (const std::string early = optionBeforeCommand(argc, argv, commands); !early.empty())
        return usageError(nullptr, early);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        command = selected(); // names the command should writing the help fail
        WriteStandardOutput(app.help());
        return kExitDone;
    } catch (const CLI::ParseError& e) {
        // A misspelt option explains a missing one better than its absence.
        if (const Command* c = selected(); c && dynamic_cast<const CLI::RequiredError*>(&e))
            for (const std::string& a : c->app().remaining())
                if (a.size() > 1 && a[0] == '-') return usageError(c, leftoverMessage(a, app, commands, c));
        return usageError(selected(), parseMessage(e, selected()));
    } catch (const UsageError& e) {
        // A value that an option's own reading refused.
        return usageError(selected(), e.what());
    }
    command = selected();
    std::vector<std::string> leftover = command ? command->app().remaining() : std::vector<std::string>{};
    for (const std::string& a : app.remaining()) leftover.push_back(a);
    if (!leftover.empty()) return usageError(command, leftoverMessage(leftover[0], app, commands, command));
    return std::nullopt;
}

int runTool(int argc, char** argv) {
    CLI::App app(kDescription, "tqfill");
    // An option that takes one value is refused when given twice: which of
    // "-o a.png -o b.png" was meant cannot be known, and taking the last
    // silently drops the other.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.allow_extras();
    app.set_help_flag("-h,--help", "this text");
    bool version = false;
    app.add_flag("--version", version, "print tqfill's version and the effect module's name and version");
    const CommandList commands = MakeCommands(app);
    UseHelpLayout(app, commands);

    Command* command = nullptr;
    try {
        if (const std::optional<int> ended = readCommandLine(app, argc, argv, commands, command)) return *ended;
        if (!command && !version) {
            std::cerr << app.help();
            return kExitUsage;
        }
        std::ostringstream out;
        const int status = command ? command->run(out, std::cerr) : printVersion(out);
        WriteStandardOutput(out.str());
        if (status == kExitDone)
            ModuleOutput::discard();
        else
            ModuleOutput::show();
        return status;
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
}

} // namespace

} // namespace Tavrolin::Fill::Cli

int main(int argc, char** argv) { return Tavrolin::Fill::Cli::runTool(argc, argv); }
