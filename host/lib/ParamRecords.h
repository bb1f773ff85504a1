// The parameters' records by index and the lookup of one by its name. The
// host's store and the host itself give their records through this; the
// command line's grammar and its fuzzer read names against it with no
// module, no loader and no GL behind it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {

// Parameter records as the module added them, by index; 0 is the input layer.
class ParamRecords {
public:
    virtual ~ParamRecords() = default;
    virtual int paramCount() const = 0;
    virtual const PF_ParamDef& registered(int index) const = 0;
};

// Records made by hand (a fuzzer's, a test's).
class ParamList final : public ParamRecords {
public:
    explicit ParamList(std::vector<PF_ParamDef> records) : mRecords(std::move(records)) {}
    int paramCount() const override { return static_cast<int>(mRecords.size()); }
    const PF_ParamDef& registered(int index) const override { return mRecords.at(static_cast<size_t>(index)); }

private:
    std::vector<PF_ParamDef> mRecords;
};

// The record's name; the field need not end in a zero.
std::string ParamName(const PF_ParamDef& def);

// A group's start or end: a record that holds no value.
bool IsGroup(const PF_ParamDef& def);

// The value-holding parameter with exactly this name (a group start shares
// its name with the colour after it; the colour wins); -1 when none.
int FindParam(const ParamRecords& records, const std::string& name);

} // namespace Tavrolin::Fill
