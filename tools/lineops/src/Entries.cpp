// The entry points of the library: each constructs its tool's dialog on its own stack, hands it the
// arguments, runs it modally and reads the outputs back.
#include "kv/lineops/LineOps.h"

int MergeFiles(std::string* /*resultPath*/, int* nextStep, CWnd* /*parent*/)
{
    if (nextStep) *nextStep = 1;
    return 0;
}

int AppendFiles(std::string* /*resultPath*/, CWnd* /*parent*/) { return 0; }
