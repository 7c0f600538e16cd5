// A stand-in for the import and export library, loaded by sessions under the library's own name. What it does is
// set by the test through the environment:
//   KV_STANDIN_IMPORT  the survey file the import writes (unset or empty: the user cancels);
//   KV_STANDIN_EXPORT  "xyz" writes <base>.xyz, "kvt" writes <base>_copy.kvt as a survey file, anything else
//                      cancels.
// Built with KV_STANDIN_NO_ENTRIES it loads but has neither entry point.
#include <cstdlib>
#include <fstream>
#include <string>

#include "kv/core/KVFileUtil.h"
#include "kv/export.h"

#ifdef KV_STANDIN_NO_ENTRIES

KV_EXPORT_C int Standin_Version()
{
    return 1;
}

#else

namespace {
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

KV_EXPORT_C int Import_Data_File(CKVFileUtil* fileAccess, std::string* path, HWND)
{
    const std::string target = env("KV_STANDIN_IMPORT");
    if (target.empty()) return 0;
    // One line of three locations and one double channel, written through the lent object, which keeps the new
    // file as its own.
    if (!fileAccess->SetFileName(target, SVY_CREATE, nullptr)) return 0;
    fileAccess->AddProfileToStructure("L1", 3);
    fileAccess->AddChannelToStructure("X", "m", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_FIXED, 2, -1);
    fileAccess->SaveProfileStructure();
    fileAccess->SaveChannelStructure();
    fileAccess->StartWriteData();
    for (double v : {1.5, 2.5, 3.5}) fileAccess->SaveData(DT_DOUBLE, &v);
    fileAccess->EndWriteData();
    *path = target;
    return 1;
}

KV_EXPORT_C int Export_Data_File(CKVFileUtil* fileAccess, std::string baseName, std::string* lastSaveAsName, HWND owner)
{
    const std::string format = env("KV_STANDIN_EXPORT");
    if (format == "xyz") {
        lastSaveAsName->clear();
        std::ofstream out(baseName + ".xyz");
        long n = 0;
        double* values = nullptr;
        fileAccess->FillDblArrTotalChanData(0, n, values, 1, -1);
        for (long k = 0; k < n; ++k) out << values[k] << "\n";
        delete[] values;
        return out ? 1 : 0;
    }
    if (format == "kvt") {
        lastSaveAsName->clear();
        const std::string target = baseName + "_copy.kvt";
        if (!fileAccess->SaveFile(target, owner)) return 0;
        *lastSaveAsName = target;
        return 1;
    }
    return 0;
}

#endif
