#pragma once
// Helpers of the survey file benchmarks: survey files of double channels written straight, wall-clock times and
// medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kvbench {

inline double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A survey file of `channels` double channels over `lines` lines of `perLine` locations; value(c, k) gives the
// value of location k (counted over the file) of channel c.
inline void writeDoubleSurvey(const std::string& path, int channels, int lines, long perLine,
                              const std::function<double(int, long)>& value)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "PROFILES START\n");
    for (int l = 0; l < lines; ++l) std::fprintf(f, "Line%d,%ld\n", l + 1, perLine);
    std::fprintf(f, "PROFILES END\nCHANNELS START\n");
    for (int c = 0; c < channels; ++c) std::fprintf(f, "Ch%d,u,0,1,1,0,4,-1\n", c);
    std::fprintf(f, "CHANNELS END\nDATA START\n");
    std::vector<double> block(static_cast<std::size_t>(perLine));
    for (int c = 0; c < channels; ++c)
        for (int l = 0; l < lines; ++l) {
            for (long k = 0; k < perLine; ++k) block[k] = value(c, l * perLine + k);
            std::fwrite(block.data(), sizeof(double), block.size(), f);
        }
    std::fprintf(f, "DATA END\n");
    std::fclose(f);
}

inline int run(const std::string& command)
{
    return std::system(command.c_str());
}

}  // namespace kvbench
