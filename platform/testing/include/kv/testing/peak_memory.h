#pragma once
// The peak of the process's resident memory while a piece of work runs, for the tests that bound it.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace kvtest {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when it is not there.
inline long ProcessStatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// How far, in kB, the resident memory rose above what it was when body started, at its highest while body ran.
template <class Body>
long PeakGrowthKb(Body&& body)
{
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    const long before = ProcessStatusKb("VmRSS:");
    body();
    return ProcessStatusKb("VmHWM:") - before;
}

}  // namespace kvtest
