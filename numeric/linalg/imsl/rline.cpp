// Straight-line regression of y on x.
#include <cmath>

#include "kv/imsl/imsl.h"

namespace kvimsl {

Outcome RLINE(int n, const float* x, const float* y, float& b0, float& b1, float* stat)
{
    if (n < 1) return Outcome::Fail("RLINE: the number of observations is less than one.");
    // Two passes in double precision: the means, then the centred sums.
    long valid = 0;
    // Float inputs are summed in double to limit rounding; the results are narrowed only when
    // stored.
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) continue;
        ++valid;
        sx += x[i];
        sy += y[i];
    }
    if (valid == 0) return Outcome::Fail("RLINE: every observation contains a NaN.");
    const double cnt = static_cast<double>(valid);
    const double mx = sx / cnt, my = sy / cnt;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        // Must match the test of the first pass, or the sums would cover other pairs than the
        // means and cnt.
        if (std::isnan(x[i]) || std::isnan(y[i])) continue;
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // Every x the same: the line is horizontal through the mean of y.
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    // Puts the line through (mx, my). For (1, 2), (2, 4), (3, 6): sxx = 2, sxy = 4, slope 2,
    // intercept 4 − 2·2 = 0.
    const double intercept = my - slope * mx;
    b0 = static_cast<float>(intercept);
    b1 = static_cast<float>(slope);
    // stat may be null when only the line is wanted.
    if (stat) {
        const double ssr = sxx > 0.0 ? slope * sxy : 0.0;
        // Rounding can push the difference slightly below zero on a near-perfect fit, which would
        // make the square roots below NaN.
        const double sse = std::fmax(syy - ssr, 0.0);
        // Two pairs or fewer leave no error degrees of freedom, so s2 and both standard errors
        // become 0.
        const double dfe = cnt - 2.0;
        const double s2 = dfe > 0.0 ? sse / dfe : 0.0;
        const double values[12] = {
            mx,
            my,
            valid > 1 ? sxx / (cnt - 1.0) : 0.0,
            valid > 1 ? syy / (cnt - 1.0) : 0.0,
            (sxx > 0.0 && syy > 0.0) ? sxy / std::sqrt(sxx * syy) : 0.0,
            (sxx > 0.0 && dfe > 0.0) ? std::sqrt(s2 * (1.0 / cnt + mx * mx / sxx)) : 0.0,
            (sxx > 0.0 && dfe > 0.0) ? std::sqrt(s2 / sxx) : 0.0,
            1.0,
            ssr,
            dfe > 0.0 ? dfe : 0.0,
            sse,
            static_cast<double>(n - valid),
        };
        for (int k = 0; k < 12; ++k) stat[k] = static_cast<float>(values[k]);
    }
    return Outcome::Good();
}

}  // namespace kvimsl
