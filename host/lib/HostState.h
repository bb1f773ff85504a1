// Everything of one host that the services the module calls touch, guarded
// by one lock. Internal to the host: tests reach it through HeadlessHost.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/lib/CommandLog.h"
#include "host/lib/Faults.h"
#include "host/lib/HostTypes.h"
#include "host/lib/ObjectRegistry.h"
#include "host/lib/ParamStore.h"
#include "host/lib/World.h"
#include "sdk/HostSDK.h"

namespace Tavrolin::Fill {

// One host's own copies of the suite tables: a test may patch a function of
// its host without touching another's.
struct SuiteTables {
    SPBasicSuite basic{};
    PF_ANSICallbacksSuite1 ansi{};
    PF_ParamUtilsSuite3 paramUtils{};
    PF_iterateFloatSuite1 iterate{};
    PF_HandleSuite2 handle{};
    AEGP_PFInterfaceSuite1 pfInterface{};
    AEGP_EffectSuite2 effect{};
    AEGP_StreamSuite7 stream{};
    AEGP_DynamicStreamSuite2 dynStream{};
    AEGP_UtilitySuite11 utility{};
    AEGP_MemorySuite1 memory{};
    DRAWBOT_DrawbotSuite1 draw{};
    DRAWBOT_SupplierSuite1 supplier{};
    DRAWBOT_SurfaceSuite2 surface{};
    DRAWBOT_PathSuite1 path{};

    // The table of the suite of this name and version; null when there is none.
    void* find(const std::string& name, int version);
};

struct HostState {
    // Recursive: the module calls back into the host from inside a command.
    mutable std::recursive_mutex mutex;

    PF_InData inData{};
    PF_OutData outData{};
    PF_UtilCallbacks utils{};
    SuiteTables suites;

    ParamStore params;
    ObjectRegistry objects;
    CommandLog log;
    FaultInjector faults;
    std::function<ScriptResult(const std::string&)> script = [](const std::string&) { return ScriptResult{}; };

    std::unique_ptr<World> input, output;
    bool layerEmpty = false; // parameter 0 shows no layer
    // The parameter array of the last (or current) command.
    std::vector<PF_ParamDef> paramArray;
    std::vector<PF_ParamDef*> paramPtrs;

    HostObject* draw = nullptr; // with its supplier and surface, made on first use

    // The record of parameter `index` at `time` as the module sees it.
    PF_ParamDef valueAt(int index, A_long time, A_u_long timeScale) const {
        return params.valueAt(index, time, timeScale, input ? input->def() : nullptr, !layerEmpty);
    }
};

} // namespace Tavrolin::Fill
