#pragma once
// The test surface the gridding benchmarks share.
#include <cmath>

namespace kvbench {

// Potential-field-like values on [0, size]^2: a few Gaussian bodies on a regional gradient.
inline double Field(double x, double y, double size)
{
    const double u = x / size, v = y / size;
    double f = 20.0 * u - 8.0 * v;
    const double bodies[4][4] = {{0.3, 0.4, 0.08, 60},
                                 {0.7, 0.6, 0.12, -40},
                                 {0.5, 0.2, 0.05, 30},
                                 {0.2, 0.8, 0.1, 25}};
    for (const auto& b : bodies) {
        const double dx = u - b[0], dy = v - b[1];
        f += b[3] * std::exp(-(dx * dx + dy * dy) / (2 * b[2] * b[2]));
    }
    return f;
}

}  // namespace kvbench
