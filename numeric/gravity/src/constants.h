#pragma once
// The physical constants of the gravity library, each with its unit and where its value comes from. They are
// the values the library has always computed with: corrections stored in survey files depend on them.
#include "common.h"

namespace kvgrav {

// ---- free air ----
// The simple free-air correction's vertical gradient of normal gravity, mGal per metre: the first-order
// free-air gradient, 0.3086 mGal/m (Heiskanen and Moritz, Physical Geodesy, 1967, section 2-14), to six places.
inline constexpr double kFreeAirGradient = 0.308596;
// The full free-air correction, -0.1 h (a - b sin^2(latitude) - c h) mGal for a height h in metres: the
// gradient with its dependence on the latitude, and a term of second order in the height.
inline constexpr double kFreeAirFirstOrder = 3.08768;  // a, 0.1 mGal per metre
inline constexpr double kFreeAirLatitudeTerm = 0.0044;  // b, 0.1 mGal per metre
inline constexpr double kFreeAirSecondOrder = 0.000001442;  // c, 0.1 mGal per square metre

// ---- Bouguer ----
// The Bouguer slab 2 pi G rho h: mGal per metre of slab of density 1 g/cm3, with G = 6.67e-11 m3/(kg s2)
// (2 pi x 6.67e-3 to six figures).
inline constexpr double kBouguerFactor = 0.0419088;

// ---- Eötvös ----
// The Eötvös correction of a moving gravimeter, 2 Omega V cos(latitude) sin(heading) + V^2 / R, for a speed V
// in km/h: the earth's rotation Omega = 7.292e-5 /s gives about 4.05 mGal per km/h for the first term, the
// earth's radius R about 0.00121 mGal per (km/h)^2 for the second; the first is taken as 4.04 as it always was.
inline constexpr double kEotvosRotationTerm = 4.04;  // mGal per km/h
inline constexpr double kEotvosCurvatureTerm = 0.00121;  // mGal per (km/h)^2

// ---- atmosphere ----
// The attraction of the atmosphere added to the normal gravity of the 1984 formula: 0.87 mGal at sea level
// (the atmospheric correction of the Geodetic Reference System 1980, Moritz 1980), falling off exponentially
// with the height.
inline constexpr double kAtmosphereAtSeaLevel = 0.87;  // mGal
inline constexpr double kAtmosphereDecay = 0.000123546;  // per metre of height

// ---- the gravitational constant, G = 6.67e-11 m3/(kg s2), in each unit system in use ----
// cm3/(g s2): the earth tide (Longman 1959 works in cgs units).
inline constexpr double kGravitationalConstantCgs = 6.67e-8;
// mGal per (kg/m3 x m), the single-precision figure widened: the closed-form attraction of faced bodies, with
// densities in kg/m3 and lengths in metres.
inline const double kGravitationalConstantMgalKgm3M = Widen(6.67e-6f);
// mGal per (g/cm3 x m), single precision: the prisms and ring sectors of the zone terrain corrections.
inline constexpr float kGravitationalConstantMgalGcm3M = 0.00667f;
// mGal per (g/cm3 x km), single precision: the vertical line masses of the zone terrain corrections, whose
// lengths are in kilometres.
inline constexpr float kGravitationalConstantMgalGcm3Km = 6.67f;

}  // namespace kvgrav
