// tqfill params: the parameters as the host holds them after set-up, and
// which of them the effect shows for a fill type and a number of stops.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "host/cli/Commands.h"
#include "host/cli/ParamValues.h"
#include "host/frei0r/Frei0rParams.h"
#include "host/lib/HeadlessHost.h"

namespace Tavrolin::Fill::Cli {

namespace {

// 16.16 fixed point: 0x8000 gives "0.5", 0x10000 gives "1".
std::string Fixed(PF_Fixed v) { return FormatNumber(v / 65536.0); }

std::string Hex(PF_Pixel8 p) {
    char buffer[16];
    // Alpha first, in upper-case hex: the #AARRGGBB form ParseColor reads back.
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", p.alpha, p.red, p.green, p.blue);
    return buffer;
}

// As Fixed, but as a number for the JSON.
double FixedValue(PF_Fixed v) { return v / 65536.0; }

// What a parameter's definition says, in the listing's words and as the
// JSON record's members.
struct Described {
    // "-" marks a cell the type has nothing for; the describe functions overwrite what they know.
    std::string dflt = "-", range = "-";
    // "default" as -s takes it back (a pop-up's choice text, a colour's
    // #AARRGGBB, a point's "X%,Y%"), the range and the choices.
    nlohmann::json fields = nlohmann::json::object();
};

// A slider's default and range in both forms; `text` writes a number as the
// listing shows it, `unit` follows the default and the valid range, `more`
// ends the slider's range.
template <class T, class Text>
void DescribeSlider(Described& out, T dflt, T min, T max, T sliderMin, T sliderMax, Text text,
                    const std::string& unit = "", const std::string& more = "") {
    // The unit follows the default and both valid ends, not the slider ends.
    out.dflt = text(dflt) + unit;
    out.range =
        text(min) + " to " + text(max) + unit + " (slider " + text(sliderMin) + " to " + text(sliderMax) + more + ")";
    // The JSON gets the raw values, without unit or text formatting.
    out.fields = {{"default", dflt}, {"min", min}, {"max", max}, {"sliderMin", sliderMin}, {"sliderMax", sliderMax}};
}

// Plain sliders hold whole A_long values, written without a decimal point.
std::string Decimal(A_long v) { return std::to_string(v); }

// One row per parameter type: its name, and what of a definition both the
// listing and the JSON show (nothing beyond the name where `describe` is
// null).
struct ParamKind {
    PF_ParamType type;
    const char* name;
    void (*describe)(const PF_ParamDef& d, Described& out);
};

// KindOf scans this linearly; a type missing from it lists as "unknown" with no default or range.
const ParamKind kParamKinds[] = {
    {PF_Param_LAYER, "layer", nullptr},
    {PF_Param_SLIDER, "slider",
     [](const PF_ParamDef& d, Described& out) {
         const auto& s = d.u.sd;
         DescribeSlider(out, s.dephault, s.valid_min, s.valid_max, s.slider_min, s.slider_max, Decimal);
     }},
    {PF_Param_FIX_SLIDER, "fixed slider",
     [](const PF_ParamDef& d, Described& out) {
         const auto& s = d.u.fd;
         DescribeSlider(out, FixedValue(s.dephault), FixedValue(s.valid_min), FixedValue(s.valid_max),
                        FixedValue(s.slider_min), FixedValue(s.slider_max), FormatNumber);
     }},
    {PF_Param_ANGLE, "angle",
     [](const PF_ParamDef& d, Described& out) {
         const auto& a = d.u.ad;
         out.dflt = Fixed(a.dephault) + " deg";
         out.fields["default"] = FixedValue(a.dephault);
         // Both ends zero is taken as no range, leaving "-" and no min or max fields.
         if (a.valid_min == 0 && a.valid_max == 0) return;
         out.range = Fixed(a.valid_min) + " to " + Fixed(a.valid_max) + " deg";
         out.fields["min"] = FixedValue(a.valid_min);
         out.fields["max"] = FixedValue(a.valid_max);
     }},
    {PF_Param_CHECKBOX, "checkbox",
     [](const PF_ParamDef& d, Described& out) {
         out.dflt = d.u.bd.dephault ? "on" : "off";
         out.fields["default"] = d.u.bd.dephault != 0;
     }},
    {PF_Param_COLOR, "color",
     [](const PF_ParamDef& d, Described& out) {
         out.dflt = Hex(d.u.cd.dephault);
         out.fields["default"] = out.dflt;
     }},
    {PF_Param_POINT, "point",
     [](const PF_ParamDef& d, Described& out) {
         const auto& t = d.u.td;
         out.dflt = Fixed(t.x_dephault) + "%, " + Fixed(t.y_dephault) + "%";
         out.range = t.restrict_bounds ? "within the layer" : "unbounded";
         // The JSON form has no blank after the comma, unlike the listing.
         out.fields["default"] = Fixed(t.x_dephault) + "%," + Fixed(t.y_dephault) + "%";
         out.fields["restrictBounds"] = t.restrict_bounds != 0;
     }},
    {PF_Param_POPUP, "popup",
     [](const PF_ParamDef& d, Described& out) {
         const std::vector<std::string> choices = SplitChoices(d.u.pd.namesptr);
         const int k = d.u.pd.dephault;
         out.dflt = std::to_string(k);
         out.range = std::to_string(d.u.pd.num_choices) + " choices: " + (d.u.pd.namesptr ? d.u.pd.namesptr : "");
         out.fields["choices"] = choices;
         // A default outside the choices keeps only its number in the listing and leaves out the
         // JSON "default".
         if (k < 1 || size_t(k) > choices.size()) return;
         out.dflt += " (" + choices[size_t(k) - 1] + ")";
         out.fields["default"] = choices[size_t(k) - 1];
     }},
    {PF_Param_FLOAT_SLIDER, "float slider",
     [](const PF_ParamDef& d, Described& out) {
         const auto& s = d.u.fs_d;
         const bool percent = (s.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
         DescribeSlider(out, s.dephault, s.valid_min, s.valid_max, s.slider_min, s.slider_max, FormatNumber,
                        percent ? "%" : "",
                        ", " + std::to_string(s.precision) + (s.precision == 1 ? " decimal" : " decimals"));
         out.fields["precision"] = s.precision;
         out.fields["percent"] = percent;
     }},
    {PF_Param_GROUP_START, "group start", nullptr},
    {PF_Param_GROUP_END, "group end", nullptr},
    {PF_Param_POINT_3D, "3D point",
     [](const PF_ParamDef& d, Described& out) {
         const auto& p = d.u.point3d_d;
         out.dflt = FormatNumber(p.x_dephault) + ", " + FormatNumber(p.y_dephault) + ", " + FormatNumber(p.z_dephault);
         out.fields["default"] = {p.x_dephault, p.y_dephault, p.z_dephault};
     }},
};

// Returned by KindOf for any type not in kParamKinds.
const ParamKind kUnknownKind = {static_cast<PF_ParamType>(-1), "unknown", nullptr};

const ParamKind& KindOf(PF_ParamType type) {
    for (const ParamKind& kind : kParamKinds)
        if (kind.type == type) return kind;
    return kUnknownKind;
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Rows may differ in length; a column's width is added when a row first reaches it.
            if (width.size() <= c) width.push_back(0);
            width[c] = std::max(width[c], row[c].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Two spaces between columns; the last cell is not padded, so lines end without
            // blanks.
            if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

// The frei0r parameters that set effect parameter `index`: a colour on its
// own has two (the colour and its alpha), a point two (X and Y).
std::vector<const Frei0r::Param*> Frei0rTwins(const std::vector<Frei0r::Param>& all, int index) {
    // Pointers into `all`, so they are valid only while that vector lives unchanged.
    std::vector<const Frei0r::Param*> twins;
    for (const Frei0r::Param& p : all)
        if (p.effectIndex == index) twins.push_back(&p);
    return twins;
}

void Check(PF_Err err, const char* what) {
    // Any nonzero PF_Err throws, with its numeric code in the message.
    if (err) throw EffectError(std::string("the effect's ") + what + " failed with error " + std::to_string(err));
}

int Require(const HeadlessHost& host, const char* name) {
    const int index = host.indexOf(name);
    if (index < 0) throw EffectError(std::string("the effect has no \"") + name + "\" parameter");
    return index;
}

class ParamsCommand : public Command {
public:
    explicit ParamsCommand(CLI::App& parent)
        : Command(parent, "params", "list the parameters and which are shown",
                  "Lists every parameter: index, name, type, default, range, whether the effect shows it for the "
                  "given fill type and number of colour stops, and the frei0r parameters that set it in the frei0r "
                  "filter tqfill.so (name, type, and what their values mean).") {
        // The option is kept so run() can tell an absent --fill-type from one given.
        mFillOption =
            app()
                .add_option(
                    "--fill-type", mFillText,
                    "a \"Fill Type\" choice by its text (or the start of it), in any case, or its number 1 to 4 "
                    "(default: Solid Color)")
                ->type_name("CHOICE");
        app()
            .add_option_function<std::string>(
                "--stops", [this](const std::string& text) { mStops = ParseInt(text, 2, 11, "--stops"); },
                "colour stops, 2 to 11 (default: 2)")
            ->type_name("N");
        app().add_flag("--json", mJson,
                       "the table as JSON for scripts: an object with \"fillType\", \"stops\" and \"parameters\", "
                       "one record per parameter with its index, name, type, shown, its default as -s takes "
                       "it back, range and choices where it has them, and \"frei0r\": the frei0r parameters "
                       "that set it, each with its name, type and mapping");
    }

    int run(std::ostream& out, std::ostream&) override {
        std::vector<std::vector<std::string>> rows = {
            {"index", "name", "type", "default", "range", "frei0r", "frei0r mapping", "shown"}};
        nlohmann::json records = nlohmann::json::array();
        std::string fillName;
        {
            // The block bounds quiet and the loaded module; the table or JSON is written only
            // after both end.
            ModuleOutput quiet;
            const auto loaded = LoadModule(mModule);
            HeadlessHost& host = *loaded;
            // Global set-up, then parameter set-up, must both succeed before any parameter can be
            // looked up.
            Check(host.globalSetup(), "global set-up");
            Check(host.paramsSetup(), "parameter set-up");
            const int fillIndex = Require(host, "Fill Type");
            const int stopsIndex = Require(host, "Color Stop Amount");
            const std::vector<std::string> fills = SplitChoices(host.registered(fillIndex).u.pd.namesptr);
            int fill = 1;
            // Without --fill-type the first choice is used.
            if (mFillOption->count() > 0) {
                // Prefixes are allowed here, so a unique start of a choice is enough.
                fill = MatchChoice(fills, mFillText, true);
                if (fill == 0) {
                    std::string list;
                    for (const std::string& c : fills) list += (list.empty() ? "" : ", ") + c;
                    throw UsageError("--fill-type \"" + mFillText + "\" is none of: " + list);
                }
            }
            // fill lies between 1 and the choice count here, so at() stays in range.
            fillName = fills.at(size_t(fill) - 1);
            host.setValue(fillIndex, ParamValue::scalar(fill));
            // Worked: --stops 5 sets choice 4.
            host.setValue(stopsIndex, ParamValue::scalar(mStops - 1)); // choice 1 is two stops
            // Run after both values are set, so isHidden below reflects this fill type and stop
            // count.
            Check(host.updateParamsUI(), "parameter UI update");
            // Mapped after the UI update, from the host in that state.
            const std::vector<Frei0r::Param> frei0r = Frei0r::MapParams(host);
            for (int i = 0; i < host.paramCount(); ++i) {
                const PF_ParamDef& d = host.registered(i);
                const ParamKind& kind = KindOf(d.param_type);
                Described described;
                if (kind.describe) kind.describe(d, described);
                // A module may fill all 32 bytes of the name: read no further.
                const std::string name(d.name, strnlen(d.name, sizeof d.name));
                std::string frei0rNames, frei0rMappings;
                nlohmann::json twins = nlohmann::json::array();
                for (const Frei0r::Param* p : Frei0rTwins(frei0r, i)) {
                    frei0rNames += (frei0rNames.empty() ? "" : ", ") + p->name + " (" + Frei0r::TypeName(p->type) + ")";
                    frei0rMappings += (frei0rMappings.empty() ? "" : "; ") + p->mapping;
                    twins.push_back({{"name", p->name}, {"type", Frei0r::TypeName(p->type)}, {"mapping", p->mapping}});
                }
                // An empty name shows as "-" in the listing but stays "" in the JSON.
                rows.push_back({std::to_string(i), name.empty() ? "-" : name, kind.name, described.dflt,
                                described.range, frei0rNames.empty() ? "-" : frei0rNames,
                                frei0rMappings.empty() ? "-" : frei0rMappings, host.isHidden(i) ? "no" : "yes"});
                // Starts from the describe fields, so default, range and choices sit beside index,
                // name, type and shown.
                nlohmann::json record = described.fields;
                record["index"] = i;
                record["name"] = name;
                record["type"] = kind.name;
                record["shown"] = !host.isHidden(i);
                record["frei0r"] = twins;
                records.push_back(record);
            }
            Check(host.globalSetdown(), "global set-down");
        }
        // Both forms come from the same loop, so they list the same parameters in the same order.
        if (mJson)
            out << nlohmann::json{{"fillType", fillName}, {"stops", mStops}, {"parameters", records}}.dump(2) << "\n";
        else
            PrintTable(out, rows);
        return kExitDone;
    }

private:
    // An empty value given is a mistake, not the default.
    std::string mFillText;
    CLI::Option* mFillOption = nullptr;
    // Two stops unless --stops is given.
    int mStops = 2;
    bool mJson = false;
};

} // namespace

std::unique_ptr<Command> MakeParamsCommand(CLI::App& app) { return std::make_unique<ParamsCommand>(app); }

} // namespace Tavrolin::Fill::Cli
