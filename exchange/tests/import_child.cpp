// One import in a process of its own (for the tests of imports that run at the same time): the settings as
// detected. Exit code 0 when the survey file was written.
#include <cstdlib>
#include <string>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/engine.h"
#include "kv/testing/responder.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kvtest::Responder responder;
    responder.ExpectSaveFile(argv[2]);
    responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
    CKVFileUtil file;
    CRazIdiEngine engine(&file);
    std::string chosen;
    return engine.RunImport(argv[1], IF_ASCII_XYZ, &chosen, nullptr) == 1 ? 0 : 1;
}
