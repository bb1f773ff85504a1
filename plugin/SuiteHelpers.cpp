/*
 * Writes error text into the host's output record, and acquires or releases host suites through
 * the basic suite, turning a failure into a message the host shows. The drawing-suite functions
 * walk one fixed table of four names and versions, so acquisition and release cover the same
 * suites in the same order.
 */
#include "plugin/SuiteHelpers.h"

#include <cstdio>
#include <cstring>

namespace Tavrolin::Fill {

namespace {

struct DrawbotSuite {
    const char* name;
    int version;
};

// The order matches the record's four pointers and the indices 0 to 3 that AcquireDrawbotSuites
// uses.
constexpr DrawbotSuite kDrawbotSuites[4] = {
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};

} // namespace

void SetReturnMessage(PF_OutData* out_data, const char* text) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    // strnlen stops one byte short of the buffer, so a longer text is cut and the terminator
    // written at length still fits.
    const size_t length = strnlen(text, sizeof out_data->return_msg - 1);
    std::memcpy(out_data->return_msg, text, length);
    out_data->return_msg[length] = '\0';
}

PF_Err AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version, const char* message,
                    void** suite) {
    // Cleared first so a basic suite that fails without writing leaves no stale pointer.
    *suite = nullptr;
    // Without a basic suite nothing is asked of the host, and the failure message follows.
    if (in_data->pica_basicP) {
        in_data->pica_basicP->AcquireSuite(name, version, suite);
        if (*suite) return PF_Err_NONE; // only the pointer counts, not the result
    }
    char text[1024];
    // The precision keeps a long name inside the buffer.
    if (in_data->utils)
        in_data->utils->ansi.sprintf(text, "Not able to acquire AEFX Suite-%.960s-%d", name, version);
    else
        std::snprintf(text, sizeof text, "Not able to acquire AEFX Suite-%.960s-%d", name, version);
    SetReturnMessage(out_data, message ? message : text);
    return PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int version, const char* message) {
    // Only a missing basic suite counts as a failure here.
    if (in_data->pica_basicP) {
        in_data->pica_basicP->ReleaseSuite(name, version); // result ignored
        return PF_Err_NONE;
    }
    SetReturnMessage(out_data, message ? message : "Not able to release AEFX Suite.");
    return PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suites) {
    // A null record is refused before any suite is acquired, so nothing needs releasing.
    if (!suites) {
        SetReturnMessage(out_data, "NULL suite pointer passed to AEFX_AcquireDrawbotSuites");
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    // Each pointer is written with its own type (not through a void**), and
    // only once its suite came back.
    void* suite = nullptr;
    // Every call reuses `suite`; AcquireSuite nulls it first, so a failed index never leaves the
    // previous suite's pointer behind to be cast.
    const auto acquire = [&](int i) {
        return AcquireSuite(in_data, out_data, kDrawbotSuites[i].name, kDrawbotSuites[i].version, nullptr, &suite);
    };
    if (PF_Err err = acquire(0)) return err;
    suites->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(suite);
    if (PF_Err err = acquire(1)) return err;
    suites->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(suite);
    if (PF_Err err = acquire(2)) return err;
    suites->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite2*>(suite);
    if (PF_Err err = acquire(3)) return err;
    suites->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(suite);
    return PF_Err_NONE;
}

PF_Err ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data) {
    // Each release is attempted even where acquisition stopped early, and the per-suite results
    // are discarded.
    for (const DrawbotSuite& s : kDrawbotSuites) ReleaseSuite(in_data, out_data, s.name, s.version, nullptr);
    return PF_Err_NONE;
}

} // namespace Tavrolin::Fill
