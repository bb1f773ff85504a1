/*
 * Shows and hides the effect's parameters in the host's panel according to the chosen fill type
 * and number of colour stops. There are two command entries: UserChangedParam handles one changed
 * pop-up, and UpdateParamsUI does a full refresh. Each gets the effect through an EffectHandle,
 * reads the 1-based pop-up choices from params, and turns them into lists of parameter indices
 * with a visibility for each. ChangeParamVisibility then flips the hidden flag on each parameter's
 * stream through the AEGP suites and asks the host to redraw that parameter's UI.
 */
#include "plugin/ParamVisibility.h"

#include <algorithm>

#include "plugin/ParamTable.h"
#include "plugin/ScopedSuite.h"
#include "sdk/PFSuites.h"

namespace Tavrolin::Fill {

// These parameters' visibility depends on the fill type; entry j is governed by bit j of a mask
// below.
const int kFillDependentParams[9] = {
    ParamIndex::kSolidColor,          ParamIndex::kGradientStart, ParamIndex::kGradientEnd,
    ParamIndex::kRadialRadius,        ParamIndex::kRadialCenter,  ParamIndex::kFocalOffsetAngle,
    ParamIndex::kFocalOffsetDistance, ParamIndex::kSweepCenter,   ParamIndex::kColorStopAmount};

// One mask per fill choice 1 to 4. Traced bit by bit: 0x001 shows only Solid Color. 0x106 (bits 1,
// 2 and 8) shows Gradient Start, Gradient End and Color Stop Amount. 0x178 (bits 3 to 6 and 8)
// shows the radius, the centre, both focal offsets and Color Stop Amount. 0x180 (bits 7 and 8)
// shows Sweep Center and Color Stop Amount.
const unsigned kFillVisibilityMasks[4] = {0x001, 0x106, 0x178, 0x180};

namespace ParamHelper {

void ChangeParamVisibility(PF_InData* in_data, AEGP_EffectRefH effect, PF_ParamDef* params[],
                           const std::vector<int>& indices, const std::vector<bool>& visible) {
    ScopedSuite<PF_ParamUtilsSuite3> paramUtils(in_data, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    ScopedSuite<AEGP_DynamicStreamSuite2> dynamicStreams(in_data, kAEGPDynamicStreamSuite,
                                                         kAEGPDynamicStreamSuiteVersion2);
    ScopedSuite<AEGP_StreamSuite7> streams(in_data, kAEGPStreamSuite, kAEGPStreamSuiteVersion7);

    // Host errors here are not fatal: the loop goes on with the next parameter.
    const size_t count = std::min(indices.size(), visible.size());
    // Only the first min(sizes) pairs are handled, so the extra entries of a longer list are
    // ignored.
    for (size_t j = 0; j < count; ++j) {
        const int index = indices[j];
        AEGP_StreamRefH stream = nullptr;
        streams->AEGP_GetNewEffectStreamByIndex(0, effect, index, &stream);
        AEGP_DynStreamFlags flags = 0;
        dynamicStreams->AEGP_GetDynamicStreamFlags(stream, &flags);
        // The flag is written only when it differs from the wanted state, so a parameter already
        // in that state costs no set call.
        const bool hidden = (flags & AEGP_DynStreamFlag_HIDDEN) != 0;
        // Not undoable: showing and hiding leave nothing in the undo history.
        if (visible[j] && hidden)
            dynamicStreams->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, false);
        else if (!visible[j] && !hidden)
            dynamicStreams->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, true);
        if (stream) streams->AEGP_DisposeStream(stream);
        // The UI is refreshed for every listed parameter, changed or not, so params must hold an
        // entry at each listed index.
        paramUtils->PF_UpdateParamUI(in_data->effect_ref, index, params[index]);
    }
}

void ChangeParamVisibility(PF_InData* in_data, AEGP_EffectRefH effect, PF_ParamDef* params[], int index, bool visible) {
    // The single-parameter form wraps the index and its visibility in one-element lists.
    ChangeParamVisibility(in_data, effect, params, std::vector<int>{index}, std::vector<bool>{visible});
}

} // namespace ParamHelper

namespace {

// The effect handle of one parameter-UI command, disposed on every way out
// (also when a suite is missing further in).
class EffectHandle {
public:
    EffectHandle(PF_InData* in_data, AEGP_PFInterfaceSuite1* pfInterface, AEGP_EffectSuite2* effects)
        : mEffects(effects) {
        pfInterface->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &mEffect); // result not examined
    }
    ~EffectHandle() {
        if (mEffect) mEffects->AEGP_DisposeEffect(mEffect);
    }
    EffectHandle(const EffectHandle&) = delete;
    EffectHandle& operator=(const EffectHandle&) = delete;
    AEGP_EffectRefH get() const { return mEffect; }

private:
    AEGP_EffectSuite2* mEffects;
    AEGP_EffectRefH mEffect = nullptr;
};

void ApplyFillType(PF_InData* in_data, AEGP_EffectRefH effect, PF_ParamDef* params[], int choice) {
    // choice is 1-based and callers check it with IsFillChoice, so fill choice 1 takes the first
    // mask.
    const unsigned mask = kFillVisibilityMasks[choice - 1];
    std::vector<int> indices(std::begin(kFillDependentParams), std::end(kFillDependentParams));
    std::vector<bool> visible(indices.size());
    // Bit j of the mask sets entry j: for radial (choice 3, mask 0x178), entries 3 to 6 and 8
    // become visible and the rest hidden.
    for (size_t j = 0; j < indices.size(); ++j) visible[j] = (mask >> j) & 1u;
    ParamHelper::ChangeParamVisibility(in_data, effect, params, indices, visible);
}

// Every one of the 55 stop rows is listed, group start and end included, so a whole group shows or
// hides together. Groups 1 to visibleStops are shown; a visibleStops of 0 hides them all.
void ApplyStopCount(PF_InData* in_data, AEGP_EffectRefH effect, PF_ParamDef* params[], int visibleStops) {
    std::vector<int> indices;
    std::vector<bool> visible;
    for (int n = 1; n <= ParamIndex::kStopGroupCount; ++n)
        for (int k = 0; k < ParamIndex::kStopGroupSize; ++k) {
            indices.push_back(ParamIndex::StopGroupStart(n) + k);
            // For visibleStops 4, groups 1 to 4 give 20 visible indices and groups 5 to 11 give 35
            // hidden ones.
            visible.push_back(n <= visibleStops);
        }
    ParamHelper::ChangeParamVisibility(in_data, effect, params, indices, visible);
}

// Guards the mask lookup, since kFillVisibilityMasks has exactly four entries.
bool IsFillChoice(int choice) { return choice >= 1 && choice <= 4; }

int Choice(PF_ParamDef* params[], int index) {
    // Missing params throw the error code instead of reading through null; the caller's
    // EffectHandle is still disposed as the exception leaves.
    if (!params || !params[index]) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    // Returns the pop-up's raw value, 1-based as the host stores it.
    return params[index]->u.pd.value;
}

} // namespace

PF_Err UserChangedParam(PF_InData* in_data, PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {
    ScopedSuite<AEGP_EffectSuite2> effects(in_data, kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    ScopedSuite<AEGP_PFInterfaceSuite1> pfInterface(in_data, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    EffectHandle effect(in_data, pfInterface.get(), effects.get());

    // Without extra, no parameter counts as changed and nothing is done.
    const int changed = extra ? extra->param_index : -1;
    if (changed == ParamIndex::kFillType) {
        const int choice = Choice(params, ParamIndex::kFillType);
        if (IsFillChoice(choice)) ApplyFillType(in_data, effect.get(), params, choice);
    } else if (changed == ParamIndex::kColorStopAmount) {
        // Choice k of Color Stop Amount reads "k+1" in colorSteps, so the choice plus one is the
        // number of stop groups to show: choice 1 shows 2 groups.
        ApplyStopCount(in_data, effect.get(), params, Choice(params, ParamIndex::kColorStopAmount) + 1);
    }
    return PF_Err_NONE;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_ParamDef* params[]) {
    ScopedSuite<AEGP_EffectSuite2> effects(in_data, kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    ScopedSuite<AEGP_PFInterfaceSuite1> pfInterface(in_data, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    EffectHandle effect(in_data, pfInterface.get(), effects.get());

    // A full refresh sets both dependent sets from the current values, whichever parameter changed
    // last.
    const int fill = Choice(params, ParamIndex::kFillType);
    if (IsFillChoice(fill)) ApplyFillType(in_data, effect.get(), params, fill);
    // A solid fill uses no stops.
    const int stops = fill == 1 ? 0 : Choice(params, ParamIndex::kColorStopAmount) + 1;
    // This runs even when the fill choice fails IsFillChoice. For example, fill 3 with stop choice
    // 5 shows 6 groups and hides the other 5.
    ApplyStopCount(in_data, effect.get(), params, stops);
    return PF_Err_NONE;
}

} // namespace Tavrolin::Fill
