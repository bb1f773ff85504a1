// The faults a host can be told to produce, so that every error path of the
// module is reachable from a test. Not locked: the host holds its lock
// around every use.
#pragma once

#include <set>
#include <string>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {

struct Faults {
    std::set<std::string> missingSuites; // AcquireSuite fails, pointer null
    std::set<std::string> nullSuites; // AcquireSuite reports success, pointer null
    int addParamFailAt = 0; // 1-based call from when it was set; 0 = never
    PF_Err addParamError = PF_Err_NONE;
    std::set<int> refusedCheckouts; // indices; -1 refuses all
    PF_Err checkoutError = PF_Err_BAD_CALLBACK_PARAM;
    int handleFailAt = 0; // n-th host_new_handle returns null; 0 = never
    PF_Err iterateError = PF_Err_NONE; // iterate returns this without walking
    // Services that throw std::runtime_error into the caller, as a faulty host
    // might: "add_param", "checkout_param", "PF_UpdateParamUI".
    std::set<std::string> throwIn;
};

// The faults set, with the counts of the calls that "the n-th" ones need.
class FaultInjector {
public:
    Faults& faults() { return mFaults; }
    const Faults& faults() const { return mFaults; }

    // Each starts its count again.
    void failAddParamAt(int n, PF_Err code);
    void failHandleAllocationAt(int n);

    // Counts an add_param call; true and `err` set when this one fails.
    bool addParamFails(PF_Err& err);
    // Counts a handle allocation; true when this one fails.
    bool handleAllocationFails();
    // True and `err` set when checkouts of `index` are refused.
    bool checkoutRefused(int index, PF_Err& err) const;
    // Throws std::runtime_error when the service is told to.
    void throwIfAsked(const char* service) const;

private:
    Faults mFaults;
    int mAddParamCalls = 0;
    int mHandleAllocations = 0;
};

} // namespace Tavrolin::Fill
