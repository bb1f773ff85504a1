// The parameters as the host keeps them: each record as the module added it,
// the value set on it (constant or keyframed in seconds) and its stream flags.
// Not locked: the host holds its lock around every use.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/lib/ParamRecords.h"
#include "host/lib/ParamValue.h"
#include "sdk/AEGPSuites.h"
#include "sdk/PFRecords.h"

namespace Tavrolin::Fill {

class ParamStore final : public ParamRecords {
public:
    // Parameter 0, the input layer, is there from the start.
    ParamStore();

    int count() const { return int(mParams.size()); }
    int paramCount() const override { return count(); }
    // Appends a record as add_param does; returns its index.
    int add(const PF_ParamDef& def);
    // The record as added (point defaults in percent). Throws HostError for
    // an index that names no parameter.
    const PF_ParamDef& registered(int index) const override;
    // The value-holding parameter with this name (a group start shares its
    // name with the colour after it; the colour wins); -1 when none.
    int indexOf(const std::string& name) const;

    // A constant value (drops keyframes). Throws HostError when the record
    // cannot hold the value: a point, angle or fixed slider outside 16.16, an
    // integer field outside 32 bits, NaN or infinity in any of those or in a
    // colour. Nothing changes then.
    void setValue(int index, const ParamValue& value);
    // A key at `seconds` (finite); the same checks as setValue.
    void setKeyframe(int index, double seconds, const ParamValue& value);

    // The record the module sees at `time` (in `timeScale` units; 0 counts
    // as 1). `input` is the input layer: parameter 0 shows it unless
    // `inputShown` is false, and point defaults are percent of its size.
    PF_ParamDef valueAt(int index, A_long time, A_u_long timeScale, const PF_LayerDef* input, bool inputShown) const;

    // A layer parameter (other than 0) showing this world; null for no layer.
    void setLayerWorld(int index, PF_LayerDef* world);

    AEGP_DynStreamFlags streamFlags(int index) const;
    void setStreamFlags(int index, AEGP_DynStreamFlags flags);

private:
    struct Param {
        PF_ParamDef def{}; // as registered
        bool hasValue = false; // a value set by setValue
        ParamValue value;
        std::map<double, ParamValue> keys;
        AEGP_DynStreamFlags streamFlags = 0;
        PF_LayerDef* layer = nullptr; // layer parameters other than 0
    };

    Param& at(int index);
    const Param& at(int index) const;
    void check(int index, const ParamValue& value) const;

    std::vector<Param> mParams;
};

} // namespace Tavrolin::Fill
