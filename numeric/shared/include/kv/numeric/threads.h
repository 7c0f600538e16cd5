#pragma once
// The number of threads the numeric libraries start by default: the processors this process may run on (its
// affinity, which a container, taskset or a batch system narrows), not every processor of the machine.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kvnum {

inline int AvailableProcessors()
{
    // A set sized for the largest machines: the fixed cpu_set_t stops at 1024 processors.
    for (int size = 1024; size <= (1 << 16); size *= 4) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool known = sched_getaffinity(0, bytes, set) == 0;
        const int count = known ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (known) return std::max(count, 1);
        if (errno != EINVAL) break;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kvnum
