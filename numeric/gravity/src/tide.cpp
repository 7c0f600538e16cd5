// The earth tide after Longman (1959): vertical tidal accelerations of the moon and the sun, scaled by the
// gravimetric factor. Most astronomical constants are single-precision literals widened to double.
#include <cmath>

#include "common.h"
#include "constants.h"
#include "tide.h"

namespace kvgrav {
namespace {

// Days before each month of a common year, indexed by month - 1, so the month must already lie in
// 1 to 12; the leap day is counted separately.
constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The result keeps the sign of v, so it lies between -twoPi and twoPi. Callers use it only inside
// sines and cosines, where a negative angle does no harm.
double Mod2Pi(double v, double twoPi)
{
    return std::fmod(v, twoPi);
}

// Floor division and the non-negative remainder.
int FloorDiv(int a, int b)
{
    int q = a / b;
    // C++ division truncates toward zero, so an inexact quotient with unlike signs is lowered by
    // one: -1 / 24 gives 0, then -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// Time becomes centuries T, T gives the mean angles of moon and sun, and these give each body's
// zenith angle and inverse distance, from which the vertical pulls follow. Lengths are in
// centimetres inside; elevation comes in metres, longitude is positive east and the hour is
// Greenwich time.
double EarthTide(int year, int month, int day, int hour, int minute, double latitude, double longitude,
                 double elevation)
{
    const double pi = kvnum::kPiFloat;
    const double twoPi = 2.0 * pi;
    const double rad = pi / 180.0;

    const double mu = kGravitationalConstantCgs;
    const double M = 7.3537e25;
    const double S = 1.993e33;
    const double m = Widen(0.074804f);
    const double e = Widen(0.0549f);
    const double c1 = 1.495e13;
    const double c = 3.84402e10;
    const double a = 6.37827e8;
    const double aPrime = 2.60930776041512e-11;
    const double F = Widen(1.165f);

    // Whole days in the hour go into the day number and only the rest into the time of day, and months
    // outside 1 to 12 carry into the year, so that any date and time counts each day once.
    const int extraDays = FloorDiv(hour, 24);
    hour -= 24 * extraDays;
    const int extraYears = FloorDiv(month - 1, 12);
    year += extraYears;
    // Month 0 gives extraYears -1 and becomes month 12 of the previous year; month 14 becomes
    // month 2 of the next.
    month -= 12 * extraYears;

    const double L = -longitude;
    const double Hc = 100.0 * elevation;
    const double t0 = hour + minute / 60.0;
    const int dayNumber = day + extraDays;
    int leap = (year - 1900) / 4;
    // The leap day of a leap year counts only from March on. One leap year in four matches the
    // calendar from March 1900 to February 2100.
    if (year % 4 == 0 && month < 3) leap -= 1;
    // Days since noon on 31 December 1899. For 1 January 2000 at 12:00 this is 36500 + 0 + 24 +
    // 0.5 + 0 + 0.5 = 36525, so T is exactly 1.
    const double days = 365.0 * (year - 1900) + kMonthStart[month - 1] + leap + 0.5 + (dayNumber - 1) + t0 / 24.0;
    const double T = days / 36525.0;
    const double T2 = T * T;
    const double T3 = T2 * T;

    const double N = Mod2Pi(Widen(4.5235887f) - Widen(33.757153f) * T + 3.67488770281028e-05 * T2 +
                                3.87850944887629e-08 * T3,
                            twoPi);
    const double s =
        Mod2Pi(Widen(4.7200236f) + Widen(8399.709f) * T + 4.40695636128568e-05 * T2 + 3.29673303154484e-08 * T3, twoPi);
    const double p = Mod2Pi(Widen(5.8351245f) + Widen(71.01801f) * T - Widen(0.00018054461f) * T2 -
                                2.18166156499291e-07 * T3,
                            twoPi);
    const double h = Mod2Pi(Widen(4.881628f) + Widen(628.332f) * T + 5.27962098728285e-06 * T2, twoPi);
    const double p1 = Mod2Pi(Widen(4.9082294f) + Widen(0.030005265f) * T + 7.90246300208544e-06 * T2 +
                                 5.81776417331443e-08 * T3,
                             twoPi);
    const double e1 = Widen(0.01675104f) - Widen(4.18e-5f) * T - Widen(1.26e-7f) * T2;

    const double I = std::acos(Widen(0.9136976f) - Widen(0.035689536f) * std::cos(N));
    const double nu = std::asin(Widen(0.08967656f) * std::sin(N) / std::sin(I));

    // Hour angle at 15 degrees per hour, zero at noon on the Greenwich meridian; 15 degrees of
    // east longitude add as much as one hour.
    const double t = ((t0 - 12.0) * 15.0 - L) * rad;
    const double chi = t + h - nu;
    const double chi1 = t + h;
    const double ls = h + 2.0 * e1 * std::sin(h - p1);

    const double cosAlpha = std::cos(N) * std::cos(nu) + Widen(0.9173938f) * std::sin(N) * std::sin(nu);
    const double sinAlpha = Widen(0.39798066f) * std::sin(N) / std::sin(I);
    // The half-angle form takes both sine and cosine, so alpha lands in the right quadrant, which
    // an arcsine alone could not settle.
    const double alpha = 2.0 * std::atan(sinAlpha / (1.0 + cosAlpha));
    const double xi = N - alpha;
    const double sigma = s - xi;
    const double l = sigma + Widen(0.1098f) * std::sin(s - p) + Widen(0.0037675125f) * std::sin(2.0 * (s - p)) +
                     Widen(0.015400274f) * std::sin(s - 2.0 * h + p) + Widen(0.0076940027f) * std::sin(2.0 * (s - h));

    const double phi = latitude * rad;
    const double cosI2 = std::cos(I / 2.0) * std::cos(I / 2.0);
    const double sinI2 = std::sin(I / 2.0) * std::sin(I / 2.0);
    const double cosTheta = std::sin(phi) * std::sin(I) * std::sin(l) +
                            std::cos(phi) * (cosI2 * std::cos(l - chi) + sinI2 * std::cos(l + chi));
    const double cosPsi = std::cos(phi) *
                              (Widen(0.9586969f) * std::cos(ls - chi1) + Widen(0.041303094f) * std::cos(ls + chi1)) +
                          Widen(0.39798066f) * std::sin(phi) * std::sin(ls);

    const double r = a / std::sqrt(1.0 + Widen(0.006738f) * std::sin(phi) * std::sin(phi)) + Hc;
    // Inverse distance is summed directly because the attraction needs its powers; aPrime equals 1
    // / (c * (1 - e * e)).
    const double invD = 1.0 / c + aPrime * e * std::cos(s - p) + aPrime * e * e * std::cos(2.0 * (s - p)) +
                        1.875 * aPrime * m * e * std::cos(s - 2.0 * h + p) + aPrime * m * m * std::cos(2.0 * (s - h));
    const double invDs = 1.0 / c1 + e1 * std::cos(h - p1) / (c1 * (1.0 - e1 * e1));

    // The second term, in the fourth power of invD, matters for the moon because r is about a
    // sixtieth of its distance; for the sun that ratio is near 0.00004, so gs omits it.
    const double gm = mu * M * r * invD * invD * invD * (3.0 * cosTheta * cosTheta - 1.0) +
                      1.5 * mu * M * r * r * invD * invD * invD * invD *
                          (5.0 * cosTheta * cosTheta * cosTheta - 3.0 * cosTheta);
    const double gs = mu * S * r * invDs * invDs * invDs * (3.0 * cosPsi * cosPsi - 1.0);
    // A body overhead makes its bracket 3 - 1 = 2 and lowers gravity, hence the minus sign; on the
    // horizon the bracket is -1. The factor 1000 turns gal into milligal.
    return -(gm + gs) * F * 1000.0;
}

}  // namespace kvgrav
