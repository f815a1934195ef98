// An independent double-precision evaluation of a coefficient file's model,
// for measuring the library's rounding and checking quantities derived from it.
#ifndef BOUSSA_TESTS_REFERENCE_FIELD_H
#define BOUSSA_TESTS_REFERENCE_FIELD_H

#include <string>

namespace boussa::test {

inline constexpr int kReferenceMaxDegree = 12;

// Schmidt quasi-normalised Gauss coefficients and their yearly rates, indexed
// [n][m], in the unit of the file (nT).
struct ReferenceModel {
  double epoch = 0;
  double g[kReferenceMaxDegree + 1][kReferenceMaxDegree + 1] = {};
  double h[kReferenceMaxDegree + 1][kReferenceMaxDegree + 1] = {};
  double gRate[kReferenceMaxDegree + 1][kReferenceMaxDegree + 1] = {};
  double hRate[kReferenceMaxDegree + 1][kReferenceMaxDegree + 1] = {};
};

// readReferenceModel - the model of a coefficient file's text.
//
// Given:   text  a header line starting with the epoch, then lines
//                "n m g h g' h'", ended by a line starting with 9999
// Returned: the model; records with n outside 1..12, m outside 0..n or fewer
//           than six numbers are passed over, as the library passes them over
// Notes:   throws std::runtime_error when the header has no epoch.
ReferenceModel readReferenceModel(const std::string &text);
ReferenceModel readReferenceModelFile(const std::string &path);

// The field in the local geodetic frame, and its elements.
struct ReferenceField {
  double north;           // X
  double east;            // Y
  double down;            // Z
  double horizontal;      // H
  double total;           // F
  double declinationDeg;  // atan2(Y, X), degrees
  double inclinationDeg;  // atan2(Z, H), degrees
};

// referenceField - the model's field at a place and time.
//
// Given:   model      coefficients
//          altKm      height above the WGS 84 ellipsoid, km
//          latDeg     geodetic latitude, degrees
//          lonDeg     longitude, degrees east
//          timeYears  decimal year; the coefficients are g + (t - epoch) g'
// Returned: the field
// Notes:
//  1. Method: the gradient of the potential
//        V = a sum_n (a/r)^(n+1) sum_m (g cos m phi + h sin m phi) P_n^m(cos theta)
//     with a = 6371.2 km, the Schmidt quasi-normalised associated Legendre
//     functions P_n^m = S_nm sin^m(theta) d^m P_n / dx^m taken from the
//     recurrence on degree at fixed order, and
//        dP_n^m/dtheta = ((n+m)(n-m+1) P_n^(m-1) - P_n^(m+1)) / 2
//     for the unnormalised functions, S_nm = sqrt(2 (n-m)!/(n+m)!) for m > 0.
//     The geodetic position goes to geocentric by the WGS 84 ellipsoid
//     (a = 6378.137 km, b = 6356.7523142 km); the geocentric north and down
//     components are turned by the difference of geodetic and geocentric
//     latitude.
//  2. Everything in binary64, with no caching; relative accuracy about 1e-13.
//     At latitude +-90 the geocentric colatitude is tiny but not zero in
//     binary64, which is enough for the division by sin(theta).
ReferenceField referenceField(const ReferenceModel &model, double altKm, double latDeg,
                              double lonDeg, double timeYears);

}  // namespace boussa::test

#endif
