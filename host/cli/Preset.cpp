/*
 * Reads a preset file into a Look and turns a Look back into preset text. ReadPreset loads the
 * whole file, parses it as JSON and accepts only an object whose members are "values" and "keys".
 * It then turns each value and each key's value into command-line text through valueText. Each
 * entry also gets a "where" string that names the file and the member, for later messages.
 * PresetText writes an ordered JSON object, so values and key lists come out in the order the Look
 * holds them, every value as a string.
 */
#include "host/cli/Preset.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/cli/CliErrors.h"

namespace Tavrolin::Fill::Cli {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A value as the command line would take it: text as it is, a number as
// JSON writes it, a boolean as on/off.
bool valueText(const Json& value, std::string& text) {
    if (value.is_string()) {
        text = value.get<std::string>();
        return true;
    }
    if (value.is_number()) {
        // A number keeps JSON's own spelling: 10 gives "10", 2.5 gives "2.5".
        text = value.dump();
        return true;
    }
    if (value.is_boolean()) {
        text = value.get<bool>() ? "on" : "off";
        return true;
    }
    // Null, arrays and objects give false, so the caller can quote the JSON it rejected.
    return false;
}

// The JSON library's message without its "[json.exception...] " tag.
std::string plain(const std::string& what) {
    const size_t tag = what.find("] ");
    // The tag is stripped only when the message starts with "[json.exception" and holds "] ":
    // "[json.exception.parse_error.101] parse error at …" becomes "parse error at …". Any other
    // text passes through unchanged.
    return what.rfind("[json.exception", 0) == 0 && tag != std::string::npos ? what.substr(tag + 2) : what;
}

} // namespace

Look ReadPreset(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("cannot read the preset " + path + ": " + std::strerror(errno));
    std::stringstream bytes;
    bytes << in.rdbuf();
    // bad() reports a failed read, as opposed to the plain end of the file.
    if (in.bad()) throw FileError("cannot read the preset " + path + ": " + std::strerror(errno));

    // Builds, but does not throw, a UsageError that names the file; each check below throws it.
    const auto wrong = [&](const std::string& what) { return UsageError("preset " + path + ": " + what); };
    Json root;
    try {
        root = Json::parse(bytes.str());
    } catch (const Json::parse_error& e) {
        throw wrong("not JSON: " + plain(e.what()));
    }
    if (!root.is_object()) throw wrong("expected an object with \"values\" and \"keys\"");
    // Any other top-level member is an error, so a misspelt member is reported rather than quietly
    // ignored.
    for (const auto& [member, unused] : root.items())
        if (member != "values" && member != "keys")
            throw wrong("unknown member \"" + member + "\": a preset has \"values\" and \"keys\"");

    Look look;
    // Both members are optional: {} gives an empty Look.
    if (root.contains("values")) {
        const Json& values = root["values"];
        if (!values.is_object()) throw wrong("\"values\" must be an object of NAME: VALUE");
        for (const auto& [name, value] : values.items()) {
            Look::Value v{name, "", "preset " + path + ": values: \"" + name + "\""};
            if (!valueText(value, v.text))
                throw wrong("values: \"" + name + "\": " + value.dump() +
                            " is no value: give it as text, as on the command line");
            look.values.push_back(v);
        }
    }
    if (root.contains("keys")) {
        const Json& keys = root["keys"];
        if (!keys.is_object())
            throw wrong("\"keys\" must be an object of NAME: [{\"time\": SECONDS, \"value\": VALUE}]");
        for (const auto& [name, list] : keys.items()) {
            const std::string where = "keys: \"" + name + "\"";
            // A name with an empty list is rejected, as is one whose list is not an array.
            if (!list.is_array() || list.empty())
                throw wrong(where + ": expected a list of {\"time\": SECONDS, \"value\": VALUE}");
            for (const Json& key : list) {
                // A key needs exactly the two members: extra members are refused, not ignored.
                if (!key.is_object() || key.size() != 2 || !key.contains("time") || !key.contains("value"))
                    throw wrong(where + ": " + key.dump() +
                                " is no key: expected {\"time\": SECONDS, \"value\": VALUE}");
                const Json& time = key["time"];
                Look::Key k{name, 0, "", ""};
                // k.seconds is assigned inside the condition, after is_number has passed, so
                // get<double> only ever sees a number. The accepted range is 0 to 1e6 seconds, as
                // for --time.
                if (!time.is_number() || !std::isfinite(k.seconds = time.get<double>()) || k.seconds < 0 ||
                    k.seconds > 1e6)
                    throw wrong(where + ": time " + time.dump() + ": expected seconds, 0 or more");
                if (!valueText(key["value"], k.text))
                    throw wrong(where + " at " + time.dump() + " s: " + key["value"].dump() +
                                " is no value: give it as text, as on the command line");
                // time.dump() quotes the time as the file wrote it, so a message reads "… at 2 s".
                k.where = "preset " + path + ": " + where + " at " + time.dump() + " s";
                look.keys.push_back(k);
            }
        }
    }
    return look;
}

std::string PresetText(const Look& look) {
    OrderedJson root;
    // Both members are written even when empty.
    root["values"] = OrderedJson::object();
    for (const Look::Value& v : look.values) root["values"][v.name] = v.text;
    root["keys"] = OrderedJson::object();
    for (const Look::Key& k : look.keys) {
        OrderedJson key;
        key["time"] = k.seconds;
        key["value"] = k.text;
        // push_back on a missing name first makes its list. All keys of one name gather under it,
        // and the names appear in the order each was first met.
        root["keys"][k.name].push_back(key);
    }
    // Indented by two spaces and ended with a newline.
    return root.dump(2) + "\n";
}

} // namespace Tavrolin::Fill::Cli
