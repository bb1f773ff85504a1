// The headless host: plays the host's part for the effect module, or for
// engine code called directly with the host's records.
//
//   HeadlessHost host(TQ_MODULE_PATH);            // dlopen + EntryPointFunc
//   host.setLayer(64, 32);                         // input and output worlds
//   host.globalSetup(); host.paramsSetup();        // 67 parameters now
//   host.setValue("Fill Type", ParamValue::scalar(2));
//   host.setKeyframe(5, 0.0, ParamValue::scalar(100));   // linear between keys
//   host.setKeyframe(5, 1.0, ParamValue::scalar(300));
//   host.setTime(15, 1, 30);                       // current_time/time_step/time_scale
//   PF_Err err = host.render();                    // output() holds the frame
//   host.lastCommand().suitesBalanced();           // what the command asked of us
//
// Without a module: HeadlessHost host; then inData() is a complete PF_InData
// (callbacks, utils, basic suite with every suite) for calling engine code;
// addParam() registers parameters the readers can check out.
//
// Faults: faults() (a suite missing or null, add_param failing at the n-th
// call, checkouts refused, the n-th handle allocation failing, iterate
// failing). Counters of "n-th" start when the fault is set.
//
// Threads: commands may come from any thread; they run one at a time, also
// across hosts over the same module (a command holds the module's lock, then
// the host's). Callbacks from the command's thread re-enter.
//
// The pieces behind it: LoadedModule (loading, the per-module lock),
// ParamStore (records, values, keyframes, stream flags), ObjectRegistry
// (handles, memory, effects, streams, drawing objects), HostServices (the
// suites' C functions and tables), CommandLog (what each command asked),
// FaultInjector (the faults).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/lib/CommandLog.h"
#include "host/lib/Faults.h"
#include "host/lib/HostTypes.h"
#include "host/lib/ParamRecords.h"
#include "host/lib/ParamStore.h"
#include "host/lib/World.h"
#include "sdk/HostSDK.h"

namespace Tavrolin::Fill {

class HeadlessHost : public ParamRecords {
public:
    // No module: the records and suites for direct calls.
    HeadlessHost();
    // Loads the module (RTLD_NOW | RTLD_NODELETE) and finds EntryPointFunc;
    // throws HostError with the loader's message when either fails.
    explicit HeadlessHost(const std::string& modulePath);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    bool hasModule() const;

    // ---- commands (each returns the module's result) ----
    PF_Err send(PF_Cmd cmd, void* extra = nullptr);
    PF_Err about() { return send(PF_Cmd_ABOUT); }
    PF_Err globalSetup() { return send(PF_Cmd_GLOBAL_SETUP); }
    PF_Err globalSetdown() { return send(PF_Cmd_GLOBAL_SETDOWN); }
    PF_Err paramsSetup() { return send(PF_Cmd_PARAMS_SETUP); }
    PF_Err render() { return send(PF_Cmd_RENDER); }
    PF_Err userChangedParam(int index);
    PF_Err updateParamsUI() { return send(PF_Cmd_UPDATE_PARAMS_UI); }

    const CommandRecord& lastCommand() const;
    // Calls made outside any command since the last clearDirect().
    const CommandRecord& direct() const;
    void clearDirect();

    // ---- records ----
    PF_InData* inData();
    PF_OutData* outData();
    void resetOutData(); // all zero (the state at construction)
    SPBasicSuite* basicSuite();
    // The parameter array of the last (or current) command; valid until the next one.
    PF_ParamDef** commandParams();
    // Rebuilds the parameter array at the current time, as a command would.
    PF_ParamDef** buildParams();

    // ---- time and scale ----
    void setTime(A_long currentTime, A_long timeStep, A_u_long timeScale);
    void setDownsample(A_long numX, A_u_long denX, A_long numY, A_u_long denY);

    // ---- layer and worlds ----
    // New input and output worlds (8-bit, zero pixels); rowbytes 0 = packed.
    // Point parameters without a value of their own follow the new size.
    void setLayer(int width, int height, int inputRowbytes = 0, int outputRowbytes = 0);
    void setInput(const World& world); // keeps the output as it is
    void setOutput(const World& world);
    // The worlds of the last setLayer/setInput/setOutput; HostError before any.
    World& input();
    World& output();
    // Parameter 0 carries no pixels (no layer chosen) while this is true.
    void setLayerParamEmpty(bool empty);

    // ---- parameters ----
    int paramCount() const override; // the layer at 0 included
    // The record as the module added it (point defaults in percent).
    const PF_ParamDef& registered(int index) const override;
    // Appends a record as add_param does (no fault applies); returns its index.
    int addParam(const PF_ParamDef& def);
    // The value-holding parameter with this name (a group start shares its
    // name with the colour after it; the colour wins); -1 when none.
    int indexOf(const std::string& name) const;
    // A constant value (drops keyframes). Throws HostError, changing nothing,
    // for a value the record cannot hold: a point, angle or fixed slider
    // outside 16.16, an integer field outside 32 bits, NaN or infinity in any
    // of those or in a colour. Finite colour channels are clamped to 0..255.
    void setValue(int index, const ParamValue& value);
    void setValue(const std::string& name, const ParamValue& value);
    // Keyframes in seconds; linear between keys, held before the first and
    // after the last; pop-ups and checkboxes hold the earlier key. The same
    // checks as setValue, and the time must be finite.
    void setKeyframe(int index, double seconds, const ParamValue& value);
    void setKeyframe(const std::string& name, double seconds, const ParamValue& value);
    // The record the module sees at a time (in time_scale units).
    PF_ParamDef valueAt(int index, A_long time, A_u_long timeScale) const;
    // A layer parameter (other than 0) showing this world; null for no layer.
    void setLayerWorld(int index, PF_LayerDef* world);

    // ---- streams ----
    AEGP_DynStreamFlags streamFlags(int index) const;
    bool isHidden(int index) const;
    void setStreamFlags(int index, AEGP_DynStreamFlags flags); // not logged

    // ---- services ----
    void setScriptEvaluator(std::function<ScriptResult(const std::string&)> evaluator);
    Faults& faults();
    // Sets the counting start for addParamFailAt / handleFailAt.
    void failAddParamAt(int n, PF_Err code);
    void failHandleAllocationAt(int n);

    // Outstanding host objects (all zero when the module cleaned up after itself).
    int liveHandles() const; // PF Handle suite
    int liveMemHandles() const; // AEGP Memory suite
    int liveEffects() const;
    int liveStreams() const;
    // Suites acquired and not released, over the host's whole life.
    int outstandingSuites() const;

    // A drawing reference for the DRAWBOT suites.
    DRAWBOT_DrawRef drawRef();
    int drawbotFills() const;

private:
    struct Impl; // the loaded module, the host's state and its services
    std::unique_ptr<Impl> mImpl;
};

} // namespace Tavrolin::Fill
