// tqfill's --help texts, made from the options as CLI11 holds them, so that
// a command's help cannot drift from what it parses.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/cli/Commands.h"

namespace Tavrolin::Fill::Cli {

const char* const kExitStatusHelp =
    "Exit status: 0 done; 1 the effect could not be set up or render; 2 a wrong argument, name or value, an input "
    "that cannot be read or an output that cannot be written.";

namespace {

constexpr size_t kWidth = 80;
// The widest option column before descriptions move to a line of their own.
constexpr size_t kMaxNameColumn = 26;

// `text` word-wrapped to kWidth, starting at `firstColumn`, each line of the
// text a paragraph whose wrapped lines start at `indent` plus the
// paragraph's own leading blanks; a paragraph "label    text" hangs its
// wrapped lines under the text.
std::string wrap(const std::string& text, size_t firstColumn, size_t indent) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    bool firstLine = true;
    while (std::getline(lines, line)) {
        const size_t lead = std::min(line.find_first_not_of(' '), line.size());
        size_t hang = lead;
        const size_t gap = line.find("  ", lead);
        if (gap != std::string::npos && gap < lead + 12 && line.find_first_not_of(' ', gap) != std::string::npos)
            hang = line.find_first_not_of(' ', gap);
        size_t column = firstLine ? firstColumn : indent;
        if (!firstLine) out += std::string(indent, ' ');
        // The label and the blanks after it stay as they are.
        out += line.substr(0, hang);
        column += hang;
        const size_t start = column;
        std::istringstream words(line.substr(hang));
        std::string word;
        while (words >> word) {
            if (column > start && column + 1 + word.size() > kWidth) {
                out += "\n" + std::string(indent + hang, ' ');
                column = indent + hang;
            } else if (column > start) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
        }
        out += '\n';
        firstLine = false;
    }
    return out;
}

// The command's own options in the order given, then its output, then the
// options every command takes, then --help.
std::vector<const CLI::Option*> ordered(const CLI::App* app) {
    std::vector<const CLI::Option*> own, output, standard;
    const CLI::Option* help = app->get_help_ptr();
    for (const CLI::Option* o : app->get_options()) {
        if (o == help) continue;
        (o->get_group() == "output" ? output : o->get_group() == "standard" ? standard : own).push_back(o);
    }
    own.insert(own.end(), output.begin(), output.end());
    own.insert(own.end(), standard.begin(), standard.end());
    if (help) own.push_back(help);
    return own;
}

// " IN.png" for an option that takes a value; nothing for a flag.
std::string value(const CLI::Option* o) {
    return o->get_expected_max() == 0 || o->get_type_name().empty() ? "" : " " + o->get_type_name();
}

// "-i|--input IN.png" for the usage line.
std::string usageName(const CLI::Option* o) {
    std::string names;
    for (const std::string& s : o->get_snames()) names += (names.empty() ? "-" : "|-") + s;
    for (const std::string& l : o->get_lnames()) names += (names.empty() ? "--" : "|--") + l;
    return names + value(o);
}

// "-i, --input IN.png" or "    --size WxH" for the option list.
std::string listName(const CLI::Option* o) {
    std::string names;
    for (const std::string& s : o->get_snames()) names += (names.empty() ? "-" : ", -") + s;
    if (names.empty()) names = "    ";
    for (const std::string& l : o->get_lnames()) names += (names == "    " ? "--" : ", --") + l;
    return "  " + names + value(o);
}

std::string usage(const CLI::App* app) {
    const std::string head = "usage: tqfill " + app->get_name();
    std::vector<std::string> parts;
    const std::vector<const CLI::Option*> options = ordered(app);
    for (size_t i = 0; i < options.size(); ++i) {
        const CLI::Option* o = options[i];
        if (o == app->get_help_ptr()) continue;
        std::string part = usageName(o);
        // Options that exclude each other share one pair of brackets.
        while (i + 1 < options.size() && o->get_excludes().count(const_cast<CLI::Option*>(options[i + 1]))) {
            part += " | " + usageName(options[++i]);
            o = options[i];
        }
        if (!o->get_required()) part = "[" + part + "]";
        if (o->get_expected_max() > 1 || o->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll) part += "...";
        parts.push_back(part);
    }
    std::string out = head;
    size_t column = out.size();
    for (const std::string& part : parts) {
        if (column + 1 + part.size() > kWidth) {
            out += "\n" + std::string(head.size(), ' ');
            column = head.size();
        }
        out += " " + part;
        column += 1 + part.size();
    }
    return out + "\n";
}

std::string optionList(const std::vector<std::pair<std::string, std::string>>& rows) {
    size_t column = 0;
    for (const auto& [name, text] : rows)
        if (name.size() + 2 <= kMaxNameColumn) column = std::max(column, name.size() + 2);
    std::string out;
    for (const auto& [name, text] : rows) {
        out += name;
        if (name.size() + 2 <= column) {
            out += std::string(column - name.size(), ' ');
            out += wrap(text, column, column);
        } else {
            out += "\n" + std::string(column, ' ') + wrap(text, column, column);
        }
    }
    return out;
}

class HelpLayout : public CLI::FormatterBase {
public:
    explicit HelpLayout(std::vector<std::pair<std::string, std::string>> commands) : mCommands(std::move(commands)) {}

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        return app->get_parent() ? commandHelp(app) : toolHelp(app);
    }

private:
    static std::string commandHelp(const CLI::App* app) {
        std::string out = usage(app) + "\n" + wrap(app->get_description(), 0, 0) + "\n";
        std::vector<std::pair<std::string, std::string>> rows;
        for (const CLI::Option* o : ordered(app)) rows.emplace_back(listName(o), o->get_description());
        out += optionList(rows);
        if (!app->get_footer().empty()) out += "\n" + wrap(app->get_footer(), 0, 0);
        return out + "\n" + wrap(kExitStatusHelp, 0, 0);
    }

    std::string toolHelp(const CLI::App* app) const {
        std::string out = "usage: tqfill COMMAND [OPTIONS]\n       tqfill --version\n\n" +
                          wrap(app->get_description(), 0, 0) + "\ncommands:\n";
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& [name, summary] : mCommands) rows.emplace_back("  " + name, summary);
        out += optionList(rows) + "\n";
        rows.clear();
        for (const CLI::Option* o : ordered(app)) rows.emplace_back(listName(o), o->get_description());
        out += optionList(rows);
        return out + "\nRun 'tqfill COMMAND --help' for the options of a command.\n" + wrap(kExitStatusHelp, 0, 0);
    }

    // Each command's name and one-line summary.
    std::vector<std::pair<std::string, std::string>> mCommands;
};

} // namespace

void UseHelpLayout(CLI::App& app, const CommandList& commands) {
    std::vector<std::pair<std::string, std::string>> summaries;
    for (const auto& command : commands) summaries.emplace_back(command->name(), command->summary());
    const auto layout = std::make_shared<HelpLayout>(summaries);
    app.formatter(layout);
    for (const auto& command : commands) command->app().formatter(layout);
}

} // namespace Tavrolin::Fill::Cli
