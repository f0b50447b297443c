#include "accuracy/reduction.h"

#include "accuracy/wide_int.h"

#include <cstdint>
// mpfr.h declares its intmax_t functions only after <stdint.h>.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace accuracy {

namespace {

// Fractional bits kept of alpha mod 2: m * alpha for m < 2^63 is then good
// to 2^-330, far below any distance a binade's nearest number can have
// (about 2^-2p).
constexpr mpfr_prec_t kFractionBits = 400;

void SetInteger(mpfr_ptr r, i128 v) {
  const bool negative = v < 0;
  u128 u = negative ? -static_cast<u128>(v) : static_cast<u128>(v);
  mpfr_set_ui(r, 0, MPFR_RNDN);
  for (int shift = 96; shift >= 0; shift -= 32) {
    mpfr_mul_2ui(r, r, 32, MPFR_RNDN);
    mpfr_add_ui(r, r, static_cast<unsigned long>((u >> shift) & 0xFFFFFFFFu), MPFR_RNDN);
  }
  if (negative) mpfr_neg(r, r, MPFR_RNDN);
}

// alpha mod 2 for a query, and the distance of m * alpha to an integer.
class Alpha {
 public:
  explicit Alpha(const MultipleQuery& q) {
    const long scale = static_cast<long>(q.e) - q.p + 1 + q.j;
    const mpfr_prec_t prec = std::max(scale, 0L) + kFractionBits + 8;
    mpfr_inits2(prec, wide_, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(kFractionBits + 130, gamma_, t_, u_, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(wide_, MPFR_RNDN);
    mpfr_ui_div(wide_, 1, wide_, MPFR_RNDN);
    mpfr_mul_2si(wide_, wide_, scale - 1, MPFR_RNDN);  // alpha / 2
    mpfr_frac(wide_, wide_, MPFR_RNDN);
    mpfr_mul_2ui(wide_, wide_, 1, MPFR_RNDN);  // alpha mod 2
    mpfr_set(gamma_, wide_, MPFR_RNDN);
  }
  ~Alpha() { mpfr_clears(wide_, gamma_, t_, u_, static_cast<mpfr_ptr>(nullptr)); }
  Alpha(const Alpha&) = delete;
  Alpha& operator=(const Alpha&) = delete;

  mpfr_srcptr gamma() const { return gamma_; }

  NearMultiple Of(std::uint64_t m) {
    SetInteger(t_, static_cast<i128>(m));
    mpfr_mul(t_, t_, gamma_, MPFR_RNDN);
    mpfr_div_2ui(t_, t_, 1, MPFR_RNDN);
    mpfr_frac(t_, t_, MPFR_RNDN);
    mpfr_mul_2ui(t_, t_, 1, MPFR_RNDN);  // m * alpha mod 2, in [0, 2)
    mpfr_round(u_, t_);                  // the nearest k: 0, 1 or 2
    NearMultiple r;
    r.m = m;
    r.odd = mpfr_cmp_ui(u_, 1) == 0;
    mpfr_sub(t_, t_, u_, MPFR_RNDN);
    r.distance = fabsl(mpfr_get_ld(t_, MPFR_RNDN));
    return r;
  }

  // (m * alpha - k), for the lattice's basis vectors.
  long double Offset(i128 m, i128 k) {
    SetInteger(t_, m);
    mpfr_mul(t_, t_, gamma_, MPFR_RNDN);
    SetInteger(u_, k);
    mpfr_sub(t_, t_, u_, MPFR_RNDN);
    return mpfr_get_ld(t_, MPFR_RNDN);
  }

 private:
  mpfr_t wide_, gamma_, t_, u_;
};

void Check(const MultipleQuery& q) {
  if (q.e < 0 || q.p < 2 || q.p > 63 || q.j < 1 || q.j > 4 || !(q.bound > 0) || q.bound >= 0.5L)
    throw std::invalid_argument("bad near-multiple query");
}

void SortAndKeep(std::vector<NearMultiple>& v, const MultipleQuery& q) {
  v.erase(std::remove_if(v.begin(), v.end(), [&](const NearMultiple& n) { return !(n.distance < q.bound); }), v.end());
  std::sort(v.begin(), v.end(), [](const NearMultiple& a, const NearMultiple& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.m < b.m;
  });
  v.erase(std::unique(v.begin(), v.end(), [](auto& a, auto& b) { return a.m == b.m; }), v.end());
}

}  // namespace

namespace {

// The walk over the Ostrowski digits. `leaf` sees every m of the binade
// within the limit and returns the limit from then on (the bound, or a
// smaller one for a branch-and-bound search of the nearest).
void WalkDigits(const MultipleQuery& q, const std::function<long double(const NearMultiple&)>& leaf) {
  Alpha alpha(q);
  const std::uint64_t lo = 1ull << (q.p - 1), hi = (1ull << q.p) - 1;  // m in [lo, hi]

  // The continued fraction of a = alpha mod 1: partial quotients a_i,
  // denominators q_i (q_0 = 1) and the signed remainders
  // theta_i = q_i * a - p_i, which alternate in sign and shrink. Kept up to
  // the last q_J <= hi, with a_(J+1) (capped) bounding its digit.
  std::vector<std::uint64_t> part{0};  // part[i] = a_i; a_0 = 0
  std::vector<u128> den{1};            // den[i] = q_i
  std::vector<u128> num{0};            // num[i] = p_i
  std::vector<long double> theta;
  mpfr_t a, t, w;
  mpfr_inits2(kFractionBits + 130, a, t, w, static_cast<mpfr_ptr>(nullptr));
  mpfr_frac(a, alpha.gamma(), MPFR_RNDN);
  mpfr_set(t, a, MPFR_RNDN);
  u128 q_prev = 0, p_prev = 1;  // q_-1, p_-1
  constexpr std::uint64_t kCap = 1ull << 63;
  while (true) {
    if (mpfr_zero_p(t)) break;  // a rational: no further denominators
    mpfr_ui_div(t, 1, t, MPFR_RNDN);
    mpfr_floor(w, t);
    mpfr_sub(t, t, w, MPFR_RNDN);
    const std::uint64_t ai = mpfr_cmp_d(w, 0x1p62) >= 0 ? kCap : mpfr_get_uj(w, MPFR_RNDN);
    part.push_back(ai);
    const u128 qn = static_cast<u128>(ai) * den.back() + q_prev;
    const u128 pn = static_cast<u128>(ai) * num.back() + p_prev;
    if (qn > hi) break;
    q_prev = den.back();
    p_prev = num.back();
    den.push_back(qn);
    num.push_back(pn);
  }
  const int top = static_cast<int>(den.size()) - 1;  // J
  for (int i = 0; i <= top; ++i) {
    SetInteger(w, static_cast<i128>(den[i]));
    mpfr_mul(w, w, a, MPFR_RNDN);
    SetInteger(t, static_cast<i128>(num[i]));
    mpfr_sub(w, w, t, MPFR_RNDN);
    theta.push_back(mpfr_get_ld(w, MPFR_RNDN));
  }
  mpfr_clears(a, t, w, static_cast<mpfr_ptr>(nullptr));

  // The largest digit of level i: a_1 - 1 at level 0, a_(i+1) above, and
  // a_(i+1) - 1 where the digit below is not zero.
  auto most = [&](int i, bool below_nonzero) -> std::uint64_t {
    return i == 0 ? part[1] - 1 : part[i + 1] - (below_nonzero ? 1 : 0);
  };
  // high[i][f]: the range of sum_(l>=i) b_l theta_l over valid digits from
  // level i up, f = the digit below level i is not zero. It is small (about
  // |theta_(i-1)|), so the digits below must already bring the sum near an
  // integer: the walk goes up from the lowest digit.
  std::vector<std::array<long double, 2>> high_lo(top + 2), high_hi(top + 2);
  high_lo[top + 1] = high_hi[top + 1] = {0, 0};
  for (int i = top; i >= 0; --i) {
    for (int f = 0; f < 2; ++f) {
      const std::uint64_t bmax = most(i, f);
      long double low = high_lo[i + 1][0], hi_v = high_hi[i + 1][0];  // b = 0
      for (std::uint64_t b : {std::uint64_t{1}, bmax}) {
        if (b < 1 || b > bmax) continue;
        const long double v = static_cast<long double>(b) * theta[i];
        low = std::min(low, v + high_lo[i + 1][1]);
        hi_v = std::max(hi_v, v + high_hi[i + 1][1]);
      }
      high_lo[i][f] = low;
      high_hi[i][f] = hi_v;
    }
  }

  // Digits from the lowest; s is the sum of b_l theta_l below, n the sum of
  // b_l q_l. The slack covers the long double sums; the candidates are
  // confirmed with MPFR.
  long double limit = q.bound;
  std::function<void(int, long double, u128, bool)> walk = [&](int level, long double s, u128 n, bool nonzero) {
    if (level > top) {
      if (n >= lo && n <= hi) limit = leaf(alpha.Of(static_cast<std::uint64_t>(n)));
      return;
    }
    const std::uint64_t bmax = most(level, nonzero);
    const long double th = theta[level];
    // s + b theta + high[level + 1] within the limit of an integer z.
    auto near = [&](long double v, int f) {
      const long double slack = limit / 16 + 0x1p-58L;
      for (int z = -2; z <= 2; ++z)
        if (v + high_hi[level + 1][f] > z - limit - slack && v + high_lo[level + 1][f] < z + limit + slack) return true;
      return false;
    };
    // m <= hi, and at the top level m >= lo.
    u128 b_lo = 0, b_hi = bmax;
    if (n > hi) return;
    b_hi = std::min<u128>(b_hi, (hi - n) / den[level]);
    if (level == top && n < lo) b_lo = (lo - n + den[level] - 1) / den[level];
    if (b_lo > b_hi) return;
    std::set<u128> seen;
    auto visit = [&](u128 b) {
      if (!seen.insert(b).second) return;
      walk(level + 1, s + static_cast<long double>(b) * th, n + b * den[level], b != 0);
    };
    if (b_lo == 0 && near(s, 0)) visit(0);
    const u128 from = std::max<u128>(b_lo, 1);
    if (from > b_hi || th == 0) return;
    // Every b >= 1 whose sum can still reach the limit lies in a window
    // around (z - s) / theta for some z; each window is walked from its
    // centre outwards, as long as the (shrinking) limit lets it.
    for (int z = -2; z <= 2; ++z) {
      const long double centre = (z - s - (high_lo[level + 1][1] + high_hi[level + 1][1]) / 2) / th;
      const long double clamped = std::min(std::max(centre, static_cast<long double>(from)),
                                           static_cast<long double>(b_hi));
      const u128 start = static_cast<u128>(roundl(clamped));
      for (u128 b = start; b <= b_hi && near(s + static_cast<long double>(b) * th, 1); ++b) visit(b);
      for (u128 b = start; b-- > from && near(s + static_cast<long double>(b) * th, 1);) visit(b);
    }
  };
  walk(0, 0, 0, false);
}

}  // namespace

std::vector<NearMultiple> NearMultiplesByFraction(const MultipleQuery& q) {
  Check(q);
  std::vector<NearMultiple> out;
  WalkDigits(q, [&](const NearMultiple& n) {
    out.push_back(n);
    return q.bound;
  });
  SortAndKeep(out, q);
  return out;
}

std::vector<NearMultiple> NearMultiplesByLattice(const MultipleQuery& q) {
  Check(q);
  Alpha alpha(q);
  const std::uint64_t lo = 1ull << (q.p - 1), hi = (1ull << q.p) - 1;
  const long double n_scale = static_cast<long double>(lo);
  // A lattice vector (m, k) and its image (m / 2^(p-1), (m alpha - k) / bound):
  // the box of the binade and the bound is [1, 2) x (-1, 1).
  struct Vec {
    i128 m, k;
    long double x, y;
  };
  auto make = [&](i128 m, i128 k) {
    return Vec{m, k, static_cast<long double>(m) / n_scale, alpha.Offset(m, k) / q.bound};
  };
  auto dot = [](const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y; };
  Vec u = make(0, 1), v = make(1, 0);
  // Lagrange-Gauss reduction.
  for (int step = 0; step < 10000; ++step) {
    if (dot(u, u) > dot(v, v)) std::swap(u, v);
    const long double mu = roundl(dot(u, v) / dot(u, u));
    if (mu == 0) break;
    const i128 c = static_cast<i128>(mu);
    v = make(v.m - c * u.m, v.k - c * u.k);
  }
  // Points c1 u + c2 v in the box: the corners bound c1; each c1 bounds c2.
  const long double det = u.x * v.y - u.y * v.x;
  long double c1_lo = 1e30L, c1_hi = -1e30L;
  for (long double X : {1.0L, 2.0L})
    for (long double Y : {-1.0L, 1.0L}) {
      const long double c1 = (X * v.y - Y * v.x) / det;
      c1_lo = std::min(c1_lo, c1);
      c1_hi = std::max(c1_hi, c1);
    }
  std::vector<NearMultiple> out;
  for (i128 c1 = static_cast<i128>(floorl(c1_lo)) - 1; c1 <= static_cast<i128>(ceill(c1_hi)) + 1; ++c1) {
    const long double cx = static_cast<long double>(c1) * u.x, cy = static_cast<long double>(c1) * u.y;
    long double from = -1e30L, to = 1e30L;
    auto within = [&](long double base, long double step, long double a, long double b) {
      if (step == 0) {
        if (base < a - 1e-9L || base > b + 1e-9L) to = from - 1;
        return;
      }
      long double t0 = (a - base) / step, t1 = (b - base) / step;
      if (t0 > t1) std::swap(t0, t1);
      from = std::max(from, t0);
      to = std::min(to, t1);
    };
    within(cx, v.x, 1.0L, 2.0L);
    within(cy, v.y, -1.0L, 1.0L);
    if (from > to) continue;
    for (i128 c2 = static_cast<i128>(floorl(from)) - 1; c2 <= static_cast<i128>(ceill(to)) + 1; ++c2) {
      const i128 m = c1 * u.m + c2 * v.m;
      if (m < static_cast<i128>(lo) || m > static_cast<i128>(hi)) continue;
      out.push_back(alpha.Of(static_cast<std::uint64_t>(m)));
    }
  }
  SortAndKeep(out, q);
  return out;
}

std::vector<NearMultiple> NearMultiplesByScan(const MultipleQuery& q) {
  Check(q);
  if (q.p > 30) throw std::invalid_argument("a scan of more than 2^29 numbers");
  Alpha alpha(q);
  // alpha mod 2 as a 127-bit fixed-point number, 2^126 = 1: m * g mod 2^127
  // is m * alpha mod 2 to within m * 2^-126.
  mpfr_t t;
  mpfr_init2(t, kFractionBits);
  mpfr_mul_2ui(t, alpha.gamma(), 62, MPFR_RNDN);
  mpfr_floor(t, t);
  const std::uint64_t g_hi = mpfr_get_uj(t, MPFR_RNDN);
  mpfr_mul_2ui(t, alpha.gamma(), 126, MPFR_RNDN);
  mpfr_floor(t, t);
  mpfr_div_2ui(t, t, 64, MPFR_RNDN);
  mpfr_frac(t, t, MPFR_RNDN);
  mpfr_mul_2ui(t, t, 64, MPFR_RNDN);
  const std::uint64_t g_lo = mpfr_get_uj(t, MPFR_RNDN);
  mpfr_clear(t);
  const u128 g = (static_cast<u128>(g_hi) << 64) | g_lo, one = static_cast<u128>(1) << 126,
             mask = (static_cast<u128>(1) << 127) - 1;
  // A little above the bound: the MPFR distance decides.
  const u128 limit = static_cast<u128>(static_cast<std::uint64_t>(ldexpl(q.bound * (1 + 0x1p-20L), 63))) << 63;
  std::vector<NearMultiple> out;
  for (std::uint64_t m = 1ull << (q.p - 1); m < (1ull << q.p); ++m) {
    const u128 r = (static_cast<u128>(m) * g) & mask;
    const u128 d = std::min({r, r > one ? r - one : one - r, (mask + 1) - r});
    if (d < limit) out.push_back(alpha.Of(m));
  }
  SortAndKeep(out, q);
  return out;
}

namespace {

// Binades up to 2^8 hold a few hundred multiples of pi/2^j at most: near
// the lowest ones no double comes close, and the digit walk, which prunes
// by distance, would visit most of the binade.
constexpr int kFewMultiples = 8;

// The near multiples of one class, at least `least` of them and every one
// within `spread` times the nearest's distance: the digit walk with its
// limit shrinking to what that still needs.
std::vector<NearMultiple> NearestOfClass(int e, int j, bool odd, std::size_t least, long double spread) {
  MultipleQuery q;
  q.e = e;
  q.j = j;
  q.bound = 0.49L;
  std::vector<NearMultiple> mine;
  if (e <= kFewMultiples) {
    // A few hundred multiples k pi/2^j at most: the doubles nearest each
    // (clamped to the binade), four on either side, hold every double
    // within four times the nearest's distance, which is half an ulp of k at
    // most.
    Alpha alpha(q);
    const std::uint64_t lo = 1ull << 52, hi = (1ull << 53) - 1;
    const double unit = std::ldexp(M_PI, -j);
    for (long k = 0; k <= static_cast<long>(std::ldexp(2.0, e) / unit) + 1; ++k) {
      if ((k % 2 == 1) != odd) continue;
      const double at = std::ldexp(static_cast<double>(k) * unit, 52 - e);  // k pi / 2^j as an m
      const double centre = std::min(std::max(std::round(at), static_cast<double>(lo)), static_cast<double>(hi));
      for (int d = -4; d <= 4; ++d) {
        const double m = centre + d;
        if (m < lo || m > hi) continue;
        NearMultiple n = alpha.Of(static_cast<std::uint64_t>(m));
        if (n.odd == odd) mine.push_back(n);
      }
    }
    std::sort(mine.begin(), mine.end(), [](const NearMultiple& a, const NearMultiple& b) {
      return a.distance != b.distance ? a.distance < b.distance : a.m < b.m;
    });
    mine.erase(std::unique(mine.begin(), mine.end(), [](auto& a, auto& b) { return a.m == b.m; }), mine.end());
    std::vector<NearMultiple> keep;
    for (std::size_t i = 0; i < mine.size(); ++i)
      if (i < least || mine[i].distance <= mine[0].distance * spread) keep.push_back(mine[i]);
    return keep;
  }
  auto need = [&] {
    if (mine.empty()) return q.bound;
    long double l = mine[0].distance * spread;
    if (mine.size() < least) return q.bound;
    // The least-th nearest, by an ordered copy of the few kept.
    std::vector<long double> d;
    for (const NearMultiple& n : mine) d.push_back(n.distance);
    std::nth_element(d.begin(), d.begin() + static_cast<long>(least - 1), d.end());
    return std::max(l, d[least - 1]) * (1 + 0x1p-40L);
  };
  WalkDigits(q, [&](const NearMultiple& n) {
    if (n.odd == odd && n.distance < need()) {
      mine.push_back(n);
      const long double l = need();
      mine.erase(std::remove_if(mine.begin(), mine.end(), [&](const NearMultiple& x) { return !(x.distance < l); }),
                 mine.end());
    }
    return need();
  });
  std::sort(mine.begin(), mine.end(), [](const NearMultiple& a, const NearMultiple& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.m < b.m;
  });
  mine.erase(std::unique(mine.begin(), mine.end(), [](auto& a, auto& b) { return a.m == b.m; }), mine.end());
  return mine;
}

void AddWithNeighbours(std::vector<double>& out, std::uint64_t m, int e) {
  const double x = std::ldexp(static_cast<double>(m), e - 52);
  out.push_back(std::nextafter(x, 0.0));
  out.push_back(x);
  out.push_back(std::nextafter(x, INFINITY));
}

}  // namespace

std::vector<double> ReductionArguments(int e) {
  std::vector<double> out;
  for (bool odd : {false, true})
    for (const NearMultiple& n : NearestOfClass(e, 1, odd, 3, 4)) AddWithNeighbours(out, n.m, e);
  for (const NearMultiple& n : NearestOfClass(e, 2, true, 3, 1)) AddWithNeighbours(out, n.m, e);
  return out;
}

NearestInBinade NearestHalfPiMultiples(int e) {
  NearestInBinade r;
  for (bool odd : {false, true}) {
    const std::vector<NearMultiple> v = NearestOfClass(e, 1, odd, 1, 1);
    if (v.empty()) {  // [1, 2) holds no even multiple of pi/2
      r.distance[odd] = INFINITY;
      continue;
    }
    const NearMultiple& n = v.front();
    r.x[odd] = std::ldexp(static_cast<double>(n.m), e - 52);
    r.distance[odd] = n.distance;
  }
  return r;
}

}  // namespace accuracy
