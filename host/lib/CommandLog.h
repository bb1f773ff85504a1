// What the module asked of the host: a record per command, one for the calls
// made outside any command, and the suites held over the host's whole life.
// Not locked: the host holds its lock around every use.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sdk/AEGPSuites.h"
#include "sdk/PFRecords.h"

namespace Tavrolin::Fill {

struct SuiteCall {
    std::string name;
    int version = 0;
    bool acquire = true; // false: release
    bool granted = false; // acquire: a non-null suite came back
};

struct StreamFlagWrite {
    int index = 0;
    AEGP_DynStreamFlags flag = 0;
    bool undoable = false;
    bool set = false;
};

struct ParamUIUpdate {
    int index = 0;
    const PF_ParamDef* def = nullptr;
    bool defIsCommandEntry = false; // def is params[index] of the command
};

struct Checkout {
    int index = 0;
    A_long time = 0;
    A_long timeStep = 0;
    A_u_long timeScale = 0;
    bool granted = false;
};

// What one command (or the calls made outside any command) asked of the host.
struct CommandRecord {
    PF_Cmd cmd = -1; // -1: calls outside a command
    PF_Err result = PF_Err_NONE;
    std::vector<SuiteCall> suiteCalls;
    std::vector<StreamFlagWrite> flagWrites;
    std::vector<ParamUIUpdate> uiUpdates;
    std::vector<Checkout> checkouts;
    int checkins = 0;
    int addParamCalls = 0;
    int effectsObtained = 0, effectsDisposed = 0;
    int streamsObtained = 0, streamsDisposed = 0;
    void* contextBefore = nullptr; // eglGetCurrentContext() around the command
    void* contextAfter = nullptr;
    std::string returnMsg; // out_data->return_msg after the command

    // Acquisitions granted minus releases, per suite name; all zero when balanced.
    std::map<std::string, int> suiteBalance() const;
    bool suitesBalanced() const;
};

class CommandLog {
public:
    // The record calls go to now: the command's while one runs, else the
    // record of calls outside any command.
    CommandRecord& now() { return mRunning.empty() ? mDirect : mRunning.back(); }

    // A command starts: calls go to its own record until finish(). A command
    // sent from inside another gets a record of its own too.
    CommandRecord& start(PF_Cmd cmd);
    // The innermost command's record becomes the last one.
    void finish();
    bool inCommand() const { return !mRunning.empty(); }

    const CommandRecord& last() const { return mLast; }
    const CommandRecord& direct() const { return mDirect; }
    void clearDirect() { mDirect = CommandRecord{}; }

    // Suites over the host's whole life: a granted acquisition holds one, a
    // release gives one back. Both are logged in now().
    void acquired(const std::string& name, int version, bool granted);
    // False when nothing of that name was held (the release is logged anyway).
    bool released(const std::string& name, int version);
    int outstandingSuites() const;

private:
    std::vector<CommandRecord> mRunning;
    CommandRecord mLast, mDirect;
    std::map<std::string, int> mHeld;
};

} // namespace Tavrolin::Fill
