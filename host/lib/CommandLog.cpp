/*
 * Keeps a stack of command records so that nested commands log separately, moves each finished
 * record into the last one, and counts the suites held over the host's life apart from any record.
 * acquired and released both log into now() and adjust that lifetime count.
 */
#include "host/lib/CommandLog.h"

#include <utility>

namespace Tavrolin::Fill {

std::map<std::string, int> CommandRecord::suiteBalance() const {
    std::map<std::string, int> balance;
    for (const SuiteCall& c : suiteCalls) {
        // A refused acquisition is logged but not counted. A release always subtracts, so
        // releasing a suite that was never granted leaves -1 for that name.
        if (c.acquire && c.granted) ++balance[c.name];
        if (!c.acquire) --balance[c.name];
    }
    return balance;
}

bool CommandRecord::suitesBalanced() const {
    for (auto& [name, n] : suiteBalance())
        if (n != 0) return false;
    return true;
}

CommandRecord& CommandLog::start(PF_Cmd cmd) {
    mRunning.emplace_back();
    mRunning.back().cmd = cmd;
    return mRunning.back();
}

void CommandLog::finish() {
    if (mRunning.empty()) return;
    mLast = std::move(mRunning.back());
    mRunning.pop_back();
}

void CommandLog::acquired(const std::string& name, int version, bool granted) {
    if (granted) ++mHeld[name];
    now().suiteCalls.push_back({name, version, true, granted});
}

bool CommandLog::released(const std::string& name, int version) {
    now().suiteCalls.push_back({name, version, false, false});
    auto it = mHeld.find(name);
    if (it == mHeld.end() || it->second == 0) return false;
    --it->second;
    return true;
}

int CommandLog::outstandingSuites() const {
    int n = 0;
    for (auto& [name, count] : mHeld) n += count;
    return n;
}

} // namespace Tavrolin::Fill
