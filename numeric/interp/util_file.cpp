// Status texts and progress reports of the ScatterFit drivers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "inter3d.h"
#include "kv/numeric/status_channel.h"

namespace scatterfit {

void ShowText(const char* line)
{
    char text[258];
    std::memset(text, ' ', 257);
    const std::size_t len = std::min<std::size_t>(std::strlen(line), 256);
    std::memcpy(text, line, len);
    text[257] = '\0';
    kvstatus::Text(text);
}

void ReportPercent(long long current, long long total, int steps)
{
    for (int a = 1; a <= steps; ++a) {
        if (total * a / steps != current) continue;
        char line[32];
        std::snprintf(line, sizeof line, " %% completed%3d.", a * 100 / steps);
        ShowText(line);
    }
}

void AllocationError()
{
    kvstatus::Text("ALLOCATION ERROR");
}

}  // namespace scatterfit
