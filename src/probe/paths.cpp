// The function-paths: each of the library's 28 functions on each
// coprocessor path, over a fixed argument set: the row's own argument rule
// with a fixed seed, the points its behaviour is specified at, and samples
// of the regions where the results are hardest to get right.
#include <cmath>
#include <cstring>

#include "kestral/kestral.h"
#include "probe/tables.h"

namespace probe {

namespace {

constexpr int kPolyDegree = 6;

struct Args {
  double x = 0;
  double y = 0;
  std::int16_t e = 0;
  std::array<double, kPolyDegree + 1> c{};
};

// Argument rules of the benchmark's rows: draw times scale plus offset. The
// rows compute it in extended precision and round it to double; the draw's
// 32 bits times a scale of at most 21 bits is exact in a double, and so is
// the sum in 64 bits, so one rounding in double arithmetic gives the same
// double. The sets are computed without the x87, so that they come out the
// same under an emulator whose x87 differs.
double Rule(Lcg& r, double scale, double offset) { return r.Next() * scale + offset; }

enum class Rule1 { kMillion, kHundred, kTen, kAngle, kUnit, kAcosh, kBare, kExpo, kPair, kLdexp, kPoly };

Args Draw(Rule1 rule, Lcg& r) {
  Args a;
  switch (rule) {
    case Rule1::kMillion: a.x = Rule(r, 1000000.0, 0); break;
    case Rule1::kHundred: a.x = Rule(r, 200.0, -100.0); break;
    case Rule1::kTen: a.x = Rule(r, 20.0, -10.0); break;
    case Rule1::kAngle: a.x = Rule(r, 2000000.0, -1000000.0); break;
    case Rule1::kUnit: a.x = Rule(r, 2.0, -1.0); break;
    case Rule1::kAcosh: a.x = Rule(r, 19.0, 1.0); break;
    case Rule1::kBare: a.x = static_cast<double>(r.Next()); break;
    case Rule1::kExpo:
      a.x = Rule(r, 10.0, 0);
      a.y = Rule(r, 20.0, -10.0);
      break;
    case Rule1::kPair:
      a.x = Rule(r, 200.0, -100.0);
      a.y = Rule(r, 200.0, -100.0);
      break;
    case Rule1::kLdexp:
      a.x = Rule(r, 200.0, -100.0);
      a.e = static_cast<std::int16_t>(static_cast<std::int32_t>(r.Next() * 200.0 + -100.0));
      break;
    case Rule1::kPoly:
      // The row's 0.2 is the extended one; here a double's, with the draws
      // in the row's order.
      for (int k = 0; k <= kPolyDegree; ++k) {
        const double lo = r.Next() * 0.2;
        const double hi = r.Next() * static_cast<double>(2 * k);
        a.c[k] = lo + hi;
      }
      a.x = Rule(r, 200.0, -100.0);
      break;
  }
  return a;
}

double Sign(Lcg& r, double v) { return r.Next() < 0.5 ? -v : v; }

// 2^e for a normal double's exponent, from its bits.
double Pow2(int e) {
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// (1 + R) * 2^e with e drawn from `low` to `low + binades - 1`: log-uniform
// over whole binades.
double Binade(Lcg& r, int low, int binades) {
  const int e = low + static_cast<int>(r.Next() * binades);
  return (1 + r.Next()) * Pow2(e);
}

// Hard regions, as the accuracy report samples them.
enum class Region { kNearHalfPi, kLarge, kNearUnit, kNearOne, kSmall, kNegative, kWideQuotient };

Args Hard(Region region, Lcg& r) {
  Args a;
  switch (region) {
    case Region::kNearHalfPi: {  // the double next to k*pi/2, k up to 2^30, moved by up to 3 ulps
      const double k =
          static_cast<double>(static_cast<std::int64_t>(Pow2(static_cast<int>(r.Next() * 30)) * (1 + r.Next())));
      double x = k * 1.5707963267948966;
      for (int steps = static_cast<int>(r.Next() * 7) - 3; steps != 0; steps += steps > 0 ? -1 : 1)
        x = std::nextafter(x, steps > 0 ? INFINITY : -INFINITY);
      a.x = Sign(r, x);
      break;
    }
    case Region::kLarge: a.x = Sign(r, Binade(r, 20, 42)); break;  // 2^20 to 2^62, inside the 80387's reduction range
    case Region::kNearUnit: a.x = Sign(r, 1 - Binade(r, -53, 52)); break;
    case Region::kNearOne: a.x = 1 + Binade(r, -53, 53); break;
    case Region::kSmall: a.x = Sign(r, Binade(r, -60, 59)); break;
    case Region::kNegative: a.x = -Binade(r, 0, 40); break;
    case Region::kWideQuotient:  // x/y from 2^50 to 2^90: FPREM's partial remainder
      a.y = Sign(r, 1 + r.Next());
      a.x = Sign(r, Binade(r, 50, 40));
      break;
  }
  return a;
}

constexpr int kRuleDraws = 48;
constexpr int kHardDraws = 16;

Args X(double x) {
  Args a;
  a.x = x;
  return a;
}
Args XY(double x, double y) {
  Args a;
  a.x = x;
  a.y = y;
  return a;
}
Args XE(double x, std::int16_t e) {
  Args a;
  a.x = x;
  a.e = e;
  return a;
}
Args Poly(double x) {
  Args a;
  a.x = x;
  a.c = {1, 2, 3, 4, 5, 6, 7};
  return a;
}

struct RowSet {
  Rule1 rule;
  std::vector<Region> hard;
  std::vector<Args> points;
};

// The points each function's behaviour is specified at (exact values,
// signed zeros, the ends of the domains), then its row's rule and regions.
std::vector<RowSet> MakeRowSets() {
  using R = Rule1;
  using G = Region;
  const std::vector<Args> angles = {
      X(0), X(-0.0), X(0.7853981633974483), X(1.5707963267948966), X(3.141592653589793), X(1e6), X(-1e6), X(1e30)};
  const std::vector<Region> trig = {G::kNearHalfPi, G::kLarge};
  const std::vector<Args> hyper = {X(0), X(1), X(-1), X(10), X(-10), X(1e-10), X(20)};
  return {
      {R::kMillion, {}, {X(1), X(2), X(0.5), X(10), X(0), X(-1)}},                      // LN
      {R::kMillion, {}, {X(1), X(10), X(100), X(0.1), X(0), X(-1)}},                    // LOG
      {R::kHundred, {}, {X(0), X(1), X(-1), X(10), X(-0.5), X(0.5), X(100), X(-100)}},  // Two2TheX
      {R::kHundred, {}, {X(0), X(1), X(-1), X(0.5), X(-0.5), X(100), X(-100)}},         // EXP
      {R::kTen, {}, {X(0), X(1), X(-1), X(2), X(-0.5), X(10), X(-10)}},                 // Ten2TheX
      {R::kExpo, {}, {XY(0, 0), XY(0, 3), XY(0, -3), XY(2, 3), XY(10, -1), XY(2, 0.5), XY(5, 0), XY(NAN, 2)}},
      {R::kAngle, trig, angles},                                                  // TAN
      {R::kAngle, trig, angles},                                                  // SIN
      {R::kAngle, trig, angles},                                                  // COS
      {R::kAngle, trig, angles},                                                  // SINCOS
      {R::kHundred, {}, {X(0), X(-0.0), X(1), X(-1), X(1e10), X(-100), X(100)}},  // ARCTAN
      {R::kPair, {}, {XY(1, 0), XY(0, 1), XY(-1, 0), XY(0, -1), XY(1, 1), XY(-1, -1), XY(100, -100)}},
      {R::kUnit, {G::kNearUnit}, {X(0), X(-0.0), X(1), X(-1), X(0.5), X(-0.5), X(2)}},             // ARCSIN
      {R::kUnit, {G::kNearUnit}, {X(0), X(-0.0), X(1), X(-1), X(0.5), X(-0.5), X(2)}},             // ARCCOS
      {R::kHundred, {}, {X(0), X(-0.0), X(0.5), X(-0.5), X(2.5), X(-2.5), X(1e300), X(-1e-300)}},  // CEIL
      {R::kHundred, {}, {X(0), X(-0.0), X(0.5), X(-0.5), X(2.5), X(-2.5), X(1e300), X(-1e-300)}},  // FLOOR
      {R::kPair, {G::kWideQuotient}, {XY(5, 3), XY(-5, 3), XY(5, -3), XY(0, 1), XY(1e20, 3)}},     // FMOD
      {R::kHundred, {}, {X(0), X(1), X(-1), X(0.5), X(1e-310), X(1e300)}},                         // FREXP
      {R::kPair, {}, {XY(3, 4), XY(0, 0), XY(-3, 4), XY(1e300, 1e300), XY(1e-300, 1e-300)}},       // HYPOT
      {R::kLdexp, {}, {XE(1, 10), XE(1.5, -3), XE(1, 1000), XE(1, -1075), XE(0, 5)}},              // LDEXP
      {R::kHundred, {}, {X(0), X(-0.0), X(2.5), X(-2.5), X(1e20), X(-1e-5)}},                      // MODF
      {R::kPoly, {}, {Poly(0), Poly(1), Poly(-1), Poly(2)}},                                       // POLY
      {R::kTen, {}, hyper},                                                                        // COSH
      {R::kTen, {G::kSmall}, hyper},                                                               // SINH
      {R::kTen, {G::kSmall}, hyper},                                                               // TANH
      {R::kAcosh, {G::kNearOne}, {X(1), X(2), X(20), X(1 + 1e-10), X(0.5)}},                       // ACOSH
      {R::kTen, {G::kNegative, G::kSmall}, {X(0), X(1), X(-1), X(-1e10), X(1e-10)}},               // ASINH
      {R::kBare, {G::kNearUnit, G::kSmall}, {X(0), X(0.5), X(-0.5), X(1e-10), X(0.999), X(1)}},    // ATANH
  };
}

const char* const kNames[28] = {"LN",   "LOG",   "Two2TheX", "EXP",    "Ten2TheX",   "Expo",   "TAN",
                                "SIN",  "COS",   "SINCOS",   "ARCTAN", "ArcTangent", "ARCSIN", "ARCCOS",
                                "CEIL", "FLOOR", "FMOD",     "FREXP",  "HYPOT",      "LDEXP",  "MODF",
                                "POLY", "COSH",  "SINH",     "TANH",   "ACOSH",      "ASINH",  "ATANH"};

const std::vector<std::vector<Args>>& ArgumentSets() {
  static const std::vector<std::vector<Args>> sets = [] {
    std::vector<std::vector<Args>> all;
    const std::vector<RowSet> rows = MakeRowSets();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<Args> set = rows[i].points;
      Lcg r(0x4B530000u + static_cast<std::uint32_t>(i + 1));
      for (int k = 0; k < kRuleDraws; ++k) set.push_back(Draw(rows[i].rule, r));
      for (Region g : rows[i].hard)
        for (int k = 0; k < kHardDraws; ++k) set.push_back(Hard(g, r));
      all.push_back(set);
    }
    return all;
  }();
  return sets;
}

// Folds one result into the digest: the 80 bits of an extended value, the
// 64 of a double, the 16 of an exponent.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void Ext(long double v) {
    const Bits80 b = ToBits(v);
    h = Fnv1a(&b.m, 8, h);
    h = Fnv1a(&b.se, 2, h);
  }
  void Dbl(double v) { h = Fnv1a(&v, 8, h); }
  void Int(std::int16_t v) { h = Fnv1a(&v, 2, h); }
};

void Call(int row, const Args& a, Digest& d) {
  namespace k = kestral;
  double s = 0;
  double c = 0;
  std::int16_t e = 0;
  switch (row) {
    case 1: d.Ext(k::LN(a.x)); break;
    case 2: d.Ext(k::LOG(a.x)); break;
    case 3: d.Ext(k::Two2TheX(a.x)); break;
    case 4: d.Ext(k::EXP(a.x)); break;
    case 5: d.Ext(k::Ten2TheX(a.x)); break;
    case 6: d.Ext(k::Expo(a.x, a.y)); break;
    case 7: d.Ext(k::TAN(a.x)); break;
    case 8: d.Ext(k::SIN(a.x)); break;
    case 9: d.Ext(k::COS(a.x)); break;
    case 10:
      k::SINCOS(a.x, s, c);
      d.Dbl(s);
      d.Dbl(c);
      break;
    case 11: d.Ext(k::ARCTAN(a.x)); break;
    case 12: d.Ext(k::ArcTangent(a.x, a.y)); break;
    case 13: d.Ext(k::ARCSIN(a.x)); break;
    case 14: d.Ext(k::ARCCOS(a.x)); break;
    case 15: d.Ext(k::CEIL(a.x)); break;
    case 16: d.Ext(k::FLOOR(a.x)); break;
    case 17: d.Ext(k::FMOD(a.x, a.y)); break;
    case 18:
      d.Ext(k::FREXP(a.x, e));
      d.Int(e);
      break;
    case 19: d.Ext(k::HYPOT(a.x, a.y)); break;
    case 20: d.Ext(k::LDEXP(a.x, a.e)); break;
    case 21:
      d.Ext(k::MODF(a.x, s));
      d.Dbl(s);
      break;
    case 22: d.Ext(k::POLY(a.x, kPolyDegree, a.c.data())); break;
    case 23: d.Ext(k::COSH(a.x)); break;
    case 24: d.Ext(k::SINH(a.x)); break;
    case 25: d.Ext(k::TANH(a.x)); break;
    case 26: d.Ext(k::ACOSH(a.x)); break;
    case 27: d.Ext(k::ASINH(a.x)); break;
    case 28: d.Ext(k::ATANH(a.x)); break;
    default: break;
  }
}

}  // namespace

std::size_t PathArgumentCount(int row) { return ArgumentSets().at(static_cast<std::size_t>(row - 1)).size(); }

std::uint64_t PathDigest(int row) {
  Digest d;
  for (const Args& a : ArgumentSets().at(static_cast<std::size_t>(row - 1))) Call(row, a, d);
  return d.h;
}

const std::vector<FunctionPath>& FunctionPaths() {
  static const std::vector<FunctionPath> paths = [] {
    std::vector<FunctionPath> all;
    for (int row = 1; row <= 28; ++row) {
      for (const std::int16_t type : {std::int16_t{3}, std::int16_t{2}}) {
        all.push_back({std::string(kNames[row - 1]) + (type == 3 ? "/80387" : "/80287"), row, type,
                       PathArgumentCount(row), PathDigest});
      }
    }
    return all;
  }();
  return paths;
}

std::uint64_t SetsFingerprint() {
  static const std::uint64_t fingerprint = [] {
    std::uint64_t h = Fnv1a("kestral-probe sets 1", 20);
    for (const InstructionTable& t : Instructions()) {
      h = Fnv1a(t.name.data(), t.name.size(), h);
      h = Fnv1a(&t.cw, sizeof t.cw, h);
      h = Fnv1a(&t.swMask, sizeof t.swMask, h);
      for (const auto& op : t.operands) {
        for (const Bits80& b : op) {
          h = Fnv1a(&b.m, 8, h);
          h = Fnv1a(&b.se, 2, h);
        }
      }
    }
    for (const Behaviour& b : Behaviours()) h = Fnv1a(b.name.data(), b.name.size(), h);
    for (std::size_t row = 0; row < ArgumentSets().size(); ++row) {
      h = Fnv1a(kNames[row], std::strlen(kNames[row]), h);
      for (const Args& a : ArgumentSets()[row]) {
        h = Fnv1a(&a.x, sizeof a.x, h);
        h = Fnv1a(&a.y, sizeof a.y, h);
        h = Fnv1a(&a.e, sizeof a.e, h);
        h = Fnv1a(a.c.data(), sizeof(double) * a.c.size(), h);
      }
    }
    return h;
  }();
  return fingerprint;
}

}  // namespace probe
