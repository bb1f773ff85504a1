/*
 * Holds the configured faults and counts add_param calls and handle allocations, so that a fault
 * hits exactly the n-th call after it was set. The set methods restart their counter, and the
 * query methods are called by the services at each call.
 */
#include "host/lib/Faults.h"

#include <stdexcept>

namespace Tavrolin::Fill {

void FaultInjector::failAddParamAt(int n, PF_Err code) {
    mAddParamCalls = 0;
    mFaults.addParamFailAt = n;
    mFaults.addParamError = code;
}

void FaultInjector::failHandleAllocationAt(int n) {
    mHandleAllocations = 0;
    mFaults.handleFailAt = n;
}

bool FaultInjector::addParamFails(PF_Err& err) {
    ++mAddParamCalls;
    // The count runs on past the target and only equality fails: with n = 3, calls 1, 2 and 4
    // succeed and call 3 fails.
    if (mFaults.addParamFailAt <= 0 || mAddParamCalls != mFaults.addParamFailAt) return false;
    err = mFaults.addParamError;
    return true;
}

bool FaultInjector::handleAllocationFails() {
    ++mHandleAllocations;
    return mFaults.handleFailAt > 0 && mHandleAllocations == mFaults.handleFailAt;
}

bool FaultInjector::checkoutRefused(int index, PF_Err& err) const {
    if (!mFaults.refusedCheckouts.count(index) && !mFaults.refusedCheckouts.count(-1)) return false;
    err = mFaults.checkoutError;
    return true;
}

void FaultInjector::throwIfAsked(const char* service) const {
    // The message names the service, so a test can tell which one threw.
    if (mFaults.throwIn.count(service)) throw std::runtime_error(std::string("host fault in ") + service);
}

} // namespace Tavrolin::Fill
