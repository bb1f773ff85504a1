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

std::string Number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string Fixed(PF_Fixed v) { return Number(v / 65536.0); }

const char* TypeName(PF_ParamType type) {
    switch (type) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_SLIDER: return "slider";
    case PF_Param_FIX_SLIDER: return "fixed slider";
    case PF_Param_ANGLE: return "angle";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "color";
    case PF_Param_POINT: return "point";
    case PF_Param_POPUP: return "popup";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_GROUP_START: return "group start";
    case PF_Param_GROUP_END: return "group end";
    case PF_Param_POINT_3D: return "3D point";
    default: return "unknown";
    }
}

std::string Hex(PF_Pixel8 p) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", p.alpha, p.red, p.green, p.blue);
    return buffer;
}

void Describe(const PF_ParamDef& d, std::string& dflt, std::string& range) {
    dflt = range = "-";
    switch (d.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> choices = SplitChoices(d.u.pd.namesptr);
        const int k = d.u.pd.dephault;
        dflt = std::to_string(k);
        if (k >= 1 && size_t(k) <= choices.size()) dflt += " (" + choices[size_t(k) - 1] + ")";
        range = std::to_string(d.u.pd.num_choices) + " choices: " + (d.u.pd.namesptr ? d.u.pd.namesptr : "");
        break;
    }
    case PF_Param_COLOR: dflt = Hex(d.u.cd.dephault); break;
    case PF_Param_POINT:
        dflt = Fixed(d.u.td.x_dephault) + "%, " + Fixed(d.u.td.y_dephault) + "%";
        range = d.u.td.restrict_bounds ? "within the layer" : "unbounded";
        break;
    case PF_Param_POINT_3D:
        dflt = Number(d.u.point3d_d.x_dephault) + ", " + Number(d.u.point3d_d.y_dephault) + ", " +
               Number(d.u.point3d_d.z_dephault);
        break;
    case PF_Param_ANGLE:
        dflt = Fixed(d.u.ad.dephault) + " deg";
        if (d.u.ad.valid_min != 0 || d.u.ad.valid_max != 0)
            range = Fixed(d.u.ad.valid_min) + " to " + Fixed(d.u.ad.valid_max) + " deg";
        break;
    case PF_Param_CHECKBOX: dflt = d.u.bd.dephault ? "on" : "off"; break;
    case PF_Param_SLIDER:
        dflt = std::to_string(d.u.sd.dephault);
        range = std::to_string(d.u.sd.valid_min) + " to " + std::to_string(d.u.sd.valid_max) + " (slider " +
                std::to_string(d.u.sd.slider_min) + " to " + std::to_string(d.u.sd.slider_max) + ")";
        break;
    case PF_Param_FIX_SLIDER:
        dflt = Fixed(d.u.fd.dephault);
        range = Fixed(d.u.fd.valid_min) + " to " + Fixed(d.u.fd.valid_max) + " (slider " + Fixed(d.u.fd.slider_min) +
                " to " + Fixed(d.u.fd.slider_max) + ")";
        break;
    case PF_Param_FLOAT_SLIDER: {
        const bool percent = (d.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        const std::string unit = percent ? "%" : "";
        dflt = Number(d.u.fs_d.dephault) + unit;
        range = Number(d.u.fs_d.valid_min) + " to " + Number(d.u.fs_d.valid_max) + unit + " (slider " +
                Number(d.u.fs_d.slider_min) + " to " + Number(d.u.fs_d.slider_max) + ", " +
                std::to_string(d.u.fs_d.precision) + (d.u.fs_d.precision == 1 ? " decimal)" : " decimals)");
        break;
    }
    default: break;
    }
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (width.size() <= c) width.push_back(0);
            width[c] = std::max(width[c], row[c].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

double FixedValue(PF_Fixed v) { return v / 65536.0; }

// One parameter for scripts. "default" is given as `-s NAME=VALUE` takes it
// back: a pop-up's choice text, a colour's #AARRGGBB, a point's "X%,Y%".
nlohmann::json Record(const PF_ParamDef& d, int index, const std::string& name, bool shown) {
    nlohmann::json r = {{"index", index}, {"name", name}, {"type", TypeName(d.param_type)}, {"shown", shown}};
    switch (d.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> choices = SplitChoices(d.u.pd.namesptr);
        r["choices"] = choices;
        const int k = d.u.pd.dephault;
        if (k >= 1 && size_t(k) <= choices.size()) r["default"] = choices[size_t(k) - 1];
        break;
    }
    case PF_Param_COLOR: r["default"] = Hex(d.u.cd.dephault); break;
    case PF_Param_POINT:
        r["default"] = Fixed(d.u.td.x_dephault) + "%," + Fixed(d.u.td.y_dephault) + "%";
        r["restrictBounds"] = d.u.td.restrict_bounds != 0;
        break;
    case PF_Param_POINT_3D:
        r["default"] = {d.u.point3d_d.x_dephault, d.u.point3d_d.y_dephault, d.u.point3d_d.z_dephault};
        break;
    case PF_Param_ANGLE:
        r["default"] = FixedValue(d.u.ad.dephault);
        if (d.u.ad.valid_min != 0 || d.u.ad.valid_max != 0) {
            r["min"] = FixedValue(d.u.ad.valid_min);
            r["max"] = FixedValue(d.u.ad.valid_max);
        }
        break;
    case PF_Param_CHECKBOX: r["default"] = d.u.bd.dephault != 0; break;
    case PF_Param_SLIDER:
        r["default"] = d.u.sd.dephault;
        r["min"] = d.u.sd.valid_min;
        r["max"] = d.u.sd.valid_max;
        r["sliderMin"] = d.u.sd.slider_min;
        r["sliderMax"] = d.u.sd.slider_max;
        break;
    case PF_Param_FIX_SLIDER:
        r["default"] = FixedValue(d.u.fd.dephault);
        r["min"] = FixedValue(d.u.fd.valid_min);
        r["max"] = FixedValue(d.u.fd.valid_max);
        r["sliderMin"] = FixedValue(d.u.fd.slider_min);
        r["sliderMax"] = FixedValue(d.u.fd.slider_max);
        break;
    case PF_Param_FLOAT_SLIDER:
        r["default"] = d.u.fs_d.dephault;
        r["min"] = d.u.fs_d.valid_min;
        r["max"] = d.u.fs_d.valid_max;
        r["sliderMin"] = d.u.fs_d.slider_min;
        r["sliderMax"] = d.u.fs_d.slider_max;
        r["precision"] = d.u.fs_d.precision;
        r["percent"] = (d.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        break;
    default: break;
    }
    return r;
}

// The frei0r parameters that set effect parameter `index`: a colour on its
// own has two (the colour and its alpha), a point two (X and Y).
std::vector<const Frei0r::Param*> Frei0rTwins(const std::vector<Frei0r::Param>& all, int index) {
    std::vector<const Frei0r::Param*> twins;
    for (const Frei0r::Param& p : all)
        if (p.effectIndex == index) twins.push_back(&p);
    return twins;
}

void Check(PF_Err err, const char* what) {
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
            ModuleOutput quiet;
            const auto loaded = LoadModule(mModule);
            HeadlessHost& host = *loaded;
            Check(host.globalSetup(), "global set-up");
            Check(host.paramsSetup(), "parameter set-up");
            const int fillIndex = Require(host, "Fill Type");
            const int stopsIndex = Require(host, "Color Stop Amount");
            const std::vector<std::string> fills = SplitChoices(host.registered(fillIndex).u.pd.namesptr);
            int fill = 1;
            if (mFillOption->count() > 0) {
                fill = MatchChoice(fills, mFillText, true);
                if (fill == 0) {
                    std::string list;
                    for (const std::string& c : fills) list += (list.empty() ? "" : ", ") + c;
                    throw UsageError("--fill-type \"" + mFillText + "\" is none of: " + list);
                }
            }
            fillName = fills.at(size_t(fill) - 1);
            host.setValue(fillIndex, ParamValue::scalar(fill));
            host.setValue(stopsIndex, ParamValue::scalar(mStops - 1)); // choice 1 is two stops
            Check(host.updateParamsUI(), "parameter UI update");
            const std::vector<Frei0r::Param> frei0r = Frei0r::MapParams(host);
            for (int i = 0; i < host.paramCount(); ++i) {
                const PF_ParamDef& d = host.registered(i);
                std::string dflt, range;
                Describe(d, dflt, range);
                // A module may fill all 32 bytes of the name: read no further.
                const std::string name(d.name, strnlen(d.name, sizeof d.name));
                std::string frei0rNames, frei0rMappings;
                nlohmann::json twins = nlohmann::json::array();
                for (const Frei0r::Param* p : Frei0rTwins(frei0r, i)) {
                    frei0rNames += (frei0rNames.empty() ? "" : ", ") + p->name + " (" + Frei0r::TypeName(p->type) + ")";
                    frei0rMappings += (frei0rMappings.empty() ? "" : "; ") + p->mapping;
                    twins.push_back({{"name", p->name}, {"type", Frei0r::TypeName(p->type)}, {"mapping", p->mapping}});
                }
                rows.push_back({std::to_string(i), name.empty() ? "-" : name, TypeName(d.param_type), dflt, range,
                                frei0rNames.empty() ? "-" : frei0rNames, frei0rMappings.empty() ? "-" : frei0rMappings,
                                host.isHidden(i) ? "no" : "yes"});
                nlohmann::json record = Record(d, i, name, !host.isHidden(i));
                record["frei0r"] = twins;
                records.push_back(record);
            }
            Check(host.globalSetdown(), "global set-down");
        }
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
    int mStops = 2;
    bool mJson = false;
};

} // namespace

std::unique_ptr<Command> MakeParamsCommand(CLI::App& app) { return std::make_unique<ParamsCommand>(app); }

} // namespace Tavrolin::Fill::Cli
