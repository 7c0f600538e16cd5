#pragma once
// The product libraries in the order the program loads them, for the checks that load them all into one process.

namespace {

struct Library {
    const char* name;
    const char* path;
    bool global;  // linked by the program or a view; otherwise a plug-in's
};

// In the order of loading: the program (core and UI layer), its views' libraries, then the plug-ins' in the
// order of their commands (filters, magnetics, gravity), the import and export library that the core loads for
// one call, and the line and file operations.
const Library kLibraries[] = {
    {"kvmsg", KV_LIB_kvmsg, true},
    {"kvsys", KV_LIB_kvsys, true},
    {"kvui", KV_LIB_kvui, true},
    {"KVUtil", KV_LIB_KVUtil, true},
    {"KVSpreadSheet", KV_LIB_KVSpreadSheet, true},
    {"KVPlotter", KV_LIB_KVPlotter, true},
    {"LsqLine", KV_LIB_LsqLine, true},
    {"GridLayout", KV_LIB_GridLayout, true},
    {"ScatterFit", KV_LIB_ScatterFit, true},
    {"MapProj", KV_LIB_MapProj, true},
    {"ColorScale", KV_LIB_ColorScale, true},
    {"zqimage", KV_LIB_zqimage, true},
    {"EqSolve", KV_LIB_EqSolve, false},
    {"SvdSolve", KV_LIB_SvdSolve, false},
    {"Zuduzuvado", KV_LIB_Zuduzuvado, false},
    {"ProfileInterp", KV_LIB_ProfileInterp, false},
    {"WaveDeriv", KV_LIB_WaveDeriv, false},
    {"MagCorrect", KV_LIB_MagCorrect, false},
    {"FieldModel", KV_LIB_FieldModel, false},
    {"GravReduce", KV_LIB_GravReduce, false},
    {"kv_razidi", KV_LIB_kv_razidi, false},
    {"LineOps", KV_LIB_LineOps, false},
};

}  // namespace
