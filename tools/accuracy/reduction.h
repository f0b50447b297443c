// The binary numbers of one binade nearest the multiples of pi/2^j: where
// the sine or cosine of x (j = 1) is nearest zero, and where the
// compatible path's octant turns (j = 2, the odd multiples of pi/4).
//
// A number of p significant bits in the binade of 2^e is x = m * 2^(e-p+1)
// with 2^(p-1) <= m < 2^p. It lies near k*pi/2^j where m * alpha is near
// the integer k, alpha = 2^(e-p+1) * 2^j / pi; its distance, in units of
// pi/2^j, is |m * alpha - k|. Only alpha mod 2 matters, and it keeps the
// parity of k.
//
// Two independent searches return every m of the binade within a bound:
// - NearMultiplesByFraction walks the Ostrowski digits of m over the
//   continued fraction of alpha mod 1, m = sum b_i q_i with 0 <= b_i <=
//   a_(i+1): the digits are the multipliers of the intermediate fractions
//   (p_(i-1) + b p_i) / (q_(i-1) + b q_i), the best approximations with a
//   bounded denominator. m * alpha is then an integer plus
//   sum b_i theta_i, theta_i = q_i * a - p_i, and the part of that sum from
//   a level up is at most about |theta_(i-1)|: digits are chosen from the
//   lowest, and one is kept only where the digits above can still bring
//   the sum within the bound of an integer.
// - NearMultiplesByLattice enumerates the points (m, m * alpha - k) of the
//   lattice they form that fall in the box of the binade and the bound,
//   from a Lagrange-Gauss reduced basis.
// Each candidate is confirmed with MPFR, so both lists are exact; they are
// compared over every binade in the tests, and against a scan of every m
// where the binade is small (p up to about 26).
#pragma once

#include <cstdint>
#include <vector>

namespace accuracy {

struct NearMultiple {
  std::uint64_t m = 0;
  bool odd = false;          // k odd
  long double distance = 0;  // |m * alpha - k|, in units of pi/2^j
  bool operator==(const NearMultiple&) const = default;
};

struct MultipleQuery {
  int e = 0;              // the binade 2^e, e >= 0
  int p = 53;             // significant bits, 2..63
  int j = 1;              // multiples of pi/2^j
  long double bound = 0;  // every m with |m * alpha - k| < bound
};

// Both sort by distance, then by m.
std::vector<NearMultiple> NearMultiplesByFraction(const MultipleQuery& q);
std::vector<NearMultiple> NearMultiplesByLattice(const MultipleQuery& q);
// Every m of the binade scanned (p <= 30), for the tests.
std::vector<NearMultiple> NearMultiplesByScan(const MultipleQuery& q);

// The doubles of the binade 2^e (e >= 0, positive) that the map scores for
// the trigonometric rows: of the even and of the odd multiples of pi/2,
// the three nearest and every double within four times the nearest's
// distance (where the error of a result that is the argument itself, or
// of a reduction off by k times a constant, is largest: see the page);
// the three nearest odd multiples of pi/4; each with its two neighbours.
std::vector<double> ReductionArguments(int e);

// The smallest distances (in units of pi/2) of a double of the binade to an
// even and to an odd multiple of pi/2, and the doubles at them.
struct NearestInBinade {
  double x[2] = {0, 0};              // even k, odd k
  long double distance[2] = {0, 0};  // infinite where the binade holds no such multiple
};
NearestInBinade NearestHalfPiMultiples(int e);

}  // namespace accuracy
