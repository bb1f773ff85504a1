#include "host/lib/ParamRecords.h"

#include <cstring>

namespace Tavrolin::Fill {

std::string ParamName(const PF_ParamDef& def) { return std::string(def.name, strnlen(def.name, sizeof def.name)); }

bool IsGroup(const PF_ParamDef& def) {
    return def.param_type == PF_Param_GROUP_START || def.param_type == PF_Param_GROUP_END;
}

int FindParam(const ParamRecords& records, const std::string& name) {
    // A name as long as the field cannot be one the module gave.
    if (name.size() >= sizeof PF_ParamDef::name) return -1;
    int group = -1;
    for (int i = 0; i < records.paramCount(); ++i) {
        const PF_ParamDef& d = records.registered(i);
        if (ParamName(d) != name) continue;
        if (!IsGroup(d)) return i;
        if (group < 0) group = i;
    }
    return group;
}

} // namespace Tavrolin::Fill
