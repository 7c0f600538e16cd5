#pragma once
// Limits the address space of the calling process (a forked child, as a rule: the limit cannot be raised again)
// to what it holds now and extra bytes more, so that a larger allocation fails as it does on a machine without
// the memory. Under AddressSanitizer the shadow memory takes the address space such a limit counts.
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace kvtest {

inline void LimitAddressSpaceToMore(rlim_t extra)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t size = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) size = rlim_t(std::stoull(line.substr(7))) * 1024;
    const rlimit limit{size + extra, size + extra};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace kvtest
