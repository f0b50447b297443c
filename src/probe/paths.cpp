// The function-paths: each of the library's 28 functions on each
// coprocessor path, over a fixed argument set: the points its behaviour is
// specified at, then the row's own argument rule with a fixed seed and
// samples of the row's hard regions, both as the row catalogue has them.
#include <cmath>
#include <cstring>

#include "catalogue/draw.h"
#include "catalogue/rows.h"
#include "kestral/kestral.h"
#include "probe/tables.h"

namespace probe {

namespace {

using catalogue::kPolyDegree;
using Args = catalogue::Arguments;

// Both counts shape the argument sets, so changing either changes SetsFingerprint, and
// ParseRecording then refuses the recordings made before.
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
// The coefficients are fixed, so the specified points of POLY differ in x alone.
Args Poly(double x) {
  Args a;
  a.x = x;
  a.c = {1, 2, 3, 4, 5, 6, 7};
  return a;
}

// The points each function's behaviour is specified at (exact values,
// signed zeros, the ends of the domains), in the rows' order.
std::vector<std::vector<Args>> MakePoints() {
  const std::vector<Args> angles = {
      X(0), X(-0.0), X(0.7853981633974483), X(1.5707963267948966), X(3.141592653589793), X(1e6), X(-1e6), X(1e30)};
  const std::vector<Args> hyper = {X(0), X(1), X(-1), X(10), X(-10), X(1e-10), X(20)};
  // The position is the only link between a list and its function: list i goes with kRows[i] and
  // with case i + 1 of Call. A new row has to be inserted at the same place in all three.
  return {
      {X(1), X(2), X(0.5), X(10), X(0), X(-1)},                                                 // LN
      {X(1), X(10), X(100), X(0.1), X(0), X(-1)},                                               // LOG
      {X(0), X(1), X(-1), X(10), X(-0.5), X(0.5), X(100), X(-100)},                             // Two2TheX
      {X(0), X(1), X(-1), X(0.5), X(-0.5), X(100), X(-100)},                                    // EXP
      {X(0), X(1), X(-1), X(2), X(-0.5), X(10), X(-10)},                                        // Ten2TheX
      {XY(0, 0), XY(0, 3), XY(0, -3), XY(2, 3), XY(10, -1), XY(2, 0.5), XY(5, 0), XY(NAN, 2)},  // Expo
      angles,                                                                                   // TAN
      angles,                                                                                   // SIN
      angles,                                                                                   // COS
      angles,                                                                                   // SINCOS
      {X(0), X(-0.0), X(1), X(-1), X(1e10), X(-100), X(100)},                                   // ARCTAN
      {XY(1, 0), XY(0, 1), XY(-1, 0), XY(0, -1), XY(1, 1), XY(-1, -1), XY(100, -100)},          // ArcTangent
      {X(0), X(-0.0), X(1), X(-1), X(0.5), X(-0.5), X(2)},                                      // ARCSIN
      {X(0), X(-0.0), X(1), X(-1), X(0.5), X(-0.5), X(2)},                                      // ARCCOS
      {X(0), X(-0.0), X(0.5), X(-0.5), X(2.5), X(-2.5), X(1e300), X(-1e-300)},                  // CEIL
      {X(0), X(-0.0), X(0.5), X(-0.5), X(2.5), X(-2.5), X(1e300), X(-1e-300)},                  // FLOOR
      {XY(5, 3), XY(-5, 3), XY(5, -3), XY(0, 1), XY(1e20, 3)},                                  // FMOD
      {X(0), X(1), X(-1), X(0.5), X(1e-310), X(1e300)},                                         // FREXP
      {XY(3, 4), XY(0, 0), XY(-3, 4), XY(1e300, 1e300), XY(1e-300, 1e-300)},                    // HYPOT
      {XE(1, 10), XE(1.5, -3), XE(1, 1000), XE(1, -1075), XE(0, 5)},                            // LDEXP
      {X(0), X(-0.0), X(2.5), X(-2.5), X(1e20), X(-1e-5)},                                      // MODF
      {Poly(0), Poly(1), Poly(-1), Poly(2)},                                                    // POLY
      hyper,                                                                                    // COSH
      hyper,                                                                                    // SINH
      hyper,                                                                                    // TANH
      {X(1), X(2), X(20), X(1 + 1e-10), X(0.5)},                                                // ACOSH
      {X(0), X(1), X(-1), X(-1e10), X(1e-10)},                                                  // ASINH
      {X(0), X(0.5), X(-0.5), X(1e-10), X(0.999), X(1)},                                        // ATANH
  };
}

// Built on the first call and kept for the life of the program, so the digests, the counts and the
// fingerprint all see the same arguments. A set holds the row's points, then 48 rule draws, then
// 16 draws per hard region: 6 points and two regions would give 6 + 48 + 32 = 86.
const std::vector<std::vector<Args>>& ArgumentSets() {
  static const std::vector<std::vector<Args>> sets = [] {
    std::vector<std::vector<Args>> all;
    const std::vector<std::vector<Args>> points = MakePoints();
    for (std::size_t i = 0; i < catalogue::kRowCount; ++i) {
      const catalogue::Row& row = catalogue::kRows[i];
      // at() throws if the catalogue has more rows than MakePoints has lists.
      std::vector<Args> set = points.at(i);
      // Each row seeds its own generator from its number (row 1 gets 0x4B530001), so a change to
      // one row's draws leaves the other rows' arguments as they were.
      Lcg r(0x4B530000u + static_cast<std::uint32_t>(i + 1));
      for (int k = 0; k < kRuleDraws; ++k) set.push_back(catalogue::DrawRule(*row.rule, r));
      // The regions are drawn after the rule, from the same generator. The order is part of the
      // result, since both the digest and the fingerprint fold the arguments in sequence.
      for (std::size_t g = 0; g < row.HardCount(); ++g)
        for (int k = 0; k < kHardDraws; ++k) set.push_back(catalogue::DrawRegion(*row.hard[g], r));
      all.push_back(set);
    }
    return all;
  }();
  return sets;
}

// Folds one result into the digest: the 80 bits of an extended value, the
// 64 of a double, the 16 of an exponent.
struct Digest {
  // The running state: each fold passes it to Fnv1a and stores what comes back, so the same
  // results in another order give another digest.
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Folds the significand and the sign-exponent word separately, 10 bytes in all. A long double
  // takes more storage than that, and its padding bytes could differ between two equal values.
  void Ext(long double v) {
    const Bits80 b = ToBits(v);
    h = Fnv1a(&b.m, 8, h);
    h = Fnv1a(&b.se, 2, h);
  }
  // Folds the bits and not the value, so 0.0 and -0.0 give different digests although they compare
  // equal.
  void Dbl(double v) { h = Fnv1a(&v, 8, h); }
  void Int(std::int16_t v) { h = Fnv1a(&v, 2, h); }
};

// Runs one function on one argument and folds all it returns. Rows count from 1; a number without
// a case folds nothing and leaves the digest as it was.
void Call(int row, const Args& a, Digest& d) {
  namespace k = kestral;
  // These take the second results of SINCOS, FREXP and MODF, which come back through reference
  // parameters.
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
      // The two results are doubles and are folded as 64 bits, where SIN and COS above are folded
      // as 80.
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
      // The call stands in its own statement before Int(e), because e has its value only once
      // FREXP has returned.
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

// Row 1 is index 0. A row of 0 or less turns into a huge index in the cast, so at() throws for it
// just as for a row past the end.
std::size_t PathArgumentCount(int row) { return ArgumentSets().at(static_cast<std::size_t>(row - 1)).size(); }

// Does not choose the coprocessor path itself: the functions run under whatever
// kestral::CoprocessorType holds, which RunProbe sets through PathScope beforehand. Both paths of
// a row get the same arguments, so their digests can be set side by side.
std::uint64_t PathDigest(int row) {
  Digest d;
  for (const Args& a : ArgumentSets().at(static_cast<std::size_t>(row - 1))) Call(row, a, d);
  return d.h;
}

// Two entries per row, the 80387 one first, 56 in all. The names are the keys by which Compare and
// Recording::Find match a path with its recorded digest, so they have to stay unique and stable.
const std::vector<FunctionPath>& FunctionPaths() {
  static const std::vector<FunctionPath> paths = [] {
    std::vector<FunctionPath> all;
    // The 28 has to equal kRowCount: with fewer rows PathArgumentCount throws here, and with more
    // ArgumentSets throws while it is being built.
    for (int row = 1; row <= 28; ++row) {
      // The type is stored in the entry as well as in the name's suffix; it is the value RunProbe
      // puts into the library's global.
      for (const std::int16_t type : {std::int16_t{3}, std::int16_t{2}}) {
        all.push_back(
            {std::string(catalogue::kRows[static_cast<std::size_t>(row - 1)].name) + (type == 3 ? "/80387" : "/80287"),
             row, type, PathArgumentCount(row), PathDigest});
      }
    }
    return all;
  }();
  return paths;
}

// Hashes what the outcomes depend on besides the processor and the code: table names, control
// words, status masks, operands, behaviour names and path arguments. ParseRecording compares it
// with the recording's, so that outcomes are matched by position only when both builds used the
// same inputs in the same order.
std::uint64_t SetsFingerprint() {
  static const std::uint64_t fingerprint = [] {
    // 20 is the length of the text without its terminator and has to follow any change to it.
    std::uint64_t h = Fnv1a("kestral-probe sets 1", 20);
    for (const InstructionTable& t : Instructions()) {
      h = Fnv1a(t.name.data(), t.name.size(), h);
      h = Fnv1a(&t.cw, sizeof t.cw, h);
      h = Fnv1a(&t.swMask, sizeof t.swMask, h);
      for (const auto& op : t.operands) {
        for (const Bits80& b : op) {
          // Hashed member by member, 8 and 2 bytes, so that padding in the struct cannot enter.
          h = Fnv1a(&b.m, 8, h);
          h = Fnv1a(&b.se, 2, h);
        }
      }
    }
    // Only the name of a behaviour enters; a change to its steps under the same name leaves the
    // fingerprint as it is.
    for (const Behaviour& b : Behaviours()) h = Fnv1a(b.name.data(), b.name.size(), h);
    for (std::size_t row = 0; row < ArgumentSets().size(); ++row) {
      const char* name = catalogue::kRows[row].name;
      h = Fnv1a(name, std::strlen(name), h);
      // All four fields are hashed even where the function reads only x, so the defaults of the
      // unused ones count too.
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
