// The subcommands of tqfill. Each lives in its own file, registers its
// options on a CLI11 subcommand when it is made, and is listed once in
// MakeCommands (main.cpp).
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/CliErrors.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace Tavrolin::Fill {
class HeadlessHost;
}

namespace Tavrolin::Fill::Cli {

// TQFill.so beside the running executable, else in the installed layout's
// library folder when it is there.
std::string DefaultModulePath();
// The places DefaultModulePath looks, in its order.
std::vector<std::string> ModuleSearchPaths();

// The module at `path` loaded into a headless host; throws FileError saying
// why when it cannot be loaded.
std::unique_ptr<HeadlessHost> LoadModule(const std::string& path);

// The effect's about text ("NAME vX.Y\rDESCRIPTION"), asked of the module at
// `modulePath` with what it prints kept aside. Throws FileError when it
// cannot be loaded, EffectError when the effect refuses.
std::string AboutText(const std::string& modulePath);

// One subcommand: its options, bound to its members, and what it does with
// them once the command line has been read.
class Command {
public:
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    CLI::App& app() const { return *mApp; }
    const std::string& name() const { return mName; }
    // One line for `tqfill --help`.
    const std::string& summary() const { return mSummary; }

    // What the command does. Its output goes to `out`, which main writes to
    // standard output once the command is done; its messages to `err`.
    // Returns the exit status or throws one of the errors of CliErrors.h.
    virtual int run(std::ostream& out, std::ostream& err) = 0;

    // The message for a required option that was not given (the option's
    // own when it has one).
    std::string missingMessage(const CLI::Option* option) const;

protected:
    // Adds the subcommand to `parent` with -v/--verbose and --module PATH,
    // which every command takes. `description` and `footer` are paragraphs
    // of the command's --help, before and after the options.
    Command(CLI::App& parent, const char* name, const char* summary, const char* description,
            const char* footer = nullptr);

    // Marks `option` required, with the message given when it is missing.
    void require(CLI::Option* option, const std::string& whenMissing);

    std::string mModule = DefaultModulePath();

private:
    std::string mName, mSummary;
    CLI::App* mApp;
    std::map<const CLI::Option*, std::string> mMissing;
};

using CommandList = std::vector<std::unique_ptr<Command>>;

// Every subcommand, added to `app` in the order `tqfill --help` lists them.
CommandList MakeCommands(CLI::App& app);

std::unique_ptr<Command> MakeAboutCommand(CLI::App& app);
std::unique_ptr<Command> MakeParamsCommand(CLI::App& app);
std::unique_ptr<Command> MakeRenderFrameCommand(CLI::App& app);
std::unique_ptr<Command> MakeSequenceCommand(CLI::App& app);
std::unique_ptr<Command> MakeGalleryCommand(CLI::App& app);

// The help text's layout for tqfill and each of its commands: a usage line
// made from the options, the description, the options in two columns, the
// footer, the exit status.
void UseHelpLayout(CLI::App& app, const CommandList& commands);

// The exit status line every --help ends with.
extern const char* const kExitStatusHelp;

// What the module prints on standard output (its OpenGL banner, and why a
// frame or set-up failed) is kept aside in an unlinked temporary file while a
// ModuleOutput is alive, so that a command's own output stays clean and a
// command that works says nothing. main shows what was kept on standard error
// when the effect failed, and drops it otherwise. With -v/--verbose it goes
// to standard error as it comes. Instances may nest; the first restores
// standard output.
class ModuleOutput {
public:
    ModuleOutput();
    ~ModuleOutput();
    ModuleOutput(const ModuleOutput&) = delete;
    ModuleOutput& operator=(const ModuleOutput&) = delete;

    // From now on the module's output goes straight to standard error.
    static void setVerbose();
    // Was -v/--verbose given? Commands then say more of what they do.
    static bool verbose();
    // Writes all that was kept to standard error, and keeps nothing more of
    // it. Lines that `said` already holds (the reason the host was given,
    // quoted in the command's own message) are not written twice.
    static void show(const std::string& said = {});
    // Drops what was kept, unseen.
    static void discard();
    // What was kept so far, for tests of the keeping.
    static std::string kept();

private:
    int mSaved = -1;
};

// Writes all of `text` to standard output; throws FileError saying why when
// it cannot (a full disk, a closed pipe).
void WriteStandardOutput(const std::string& text);

} // namespace Tavrolin::Fill::Cli
