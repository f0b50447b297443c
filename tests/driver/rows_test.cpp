// The row table: order and labels, the draws each loop makes, the arguments
// the rules form, and the calibration each row takes off.
#include "driver/rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/figures.h"
#include "driver/globals.h"
#include "driver/loops.h"
#include "driver/passes.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "platform/real48.h"
#include "platform/textfile.h"
#include "timer/timer.h"

namespace {

using driver::Calibration;
using driver::Rows;

// The generator's step, to count and to force draws through RandSeed.
constexpr std::uint32_t kLcgMultiplier = 134775813u;
// One step of the generator. Unsigned arithmetic wraps at 2^32, which is the reduction the
// generator needs, so no mask is applied.
std::uint32_t Next(std::uint32_t s) { return s * kLcgMultiplier + 1u; }
std::uint32_t Previous(std::uint32_t s) {
  std::uint32_t inverse = kLcgMultiplier;  // Newton's iteration for the inverse mod 2^32
  // The multiplier is odd, and an odd number squared is 1 mod 8, so it is its own inverse to 3
  // bits. Each round doubles the correct bits: 6, 12, 24, 48. Four rounds therefore cover all 32
  // bits and the fifth is spare.
  for (int i = 0; i < 5; ++i) inverse *= 2u - kLcgMultiplier * inverse;
  // The increment comes off before the multiplier is undone, the reverse of the order in Next.
  return (s - 1u) * inverse;
}
// Reads the state as a signed number and shifts it into [0, 1): 0x80000000 gives 0, 0 gives 0.5,
// and 0x7FFFFFFF gives the largest draw, 1 - 2^-32.
long double DrawOf(std::uint32_t seed) {
  return (static_cast<long double>(static_cast<std::int32_t>(seed)) + 2147483648.0L) / 4294967296.0L;
}

// Draws made since RandSeed was `from`.
int DrawsSince(std::uint32_t from) {
  // Steps forward from the old state until it meets the present one, so an untouched RandSeed
  // counts as 0 draws. The generator does not repeat a state within 2^32 steps, which makes the
  // first match the true count.
  for (int n = 0; n < 100000; ++n, from = Next(from))
    if (from == platform::RandSeed) return n;
  // No match within 100000 steps, which also happens when RandSeed was set to something unrelated.
  // No expected count is negative, so the caller's comparison fails.
  return -1;
}

constexpr std::uint32_t kSeed = 0x2468ACE1u;

// What a row must be, written out here rather than taken from driver::Rows, so that a change to
// the table shows up as a failure.
struct RowSpec {
  const char* label;
  int draws;  // per trial
  Calibration calibration;
};
// Indexed from 0 like Rows, so the order is part of the expectation. POLY's 15 draws are two for
// each of seven coefficients and one for X. If kRowCount grows, add an entry here, or the last
// label is null.
const RowSpec kSpecs[driver::kRowCount] = {
    {"LN:         ", 1, Calibration::Base},       {"LOG:        ", 1, Calibration::Base},
    {"Two2TheX:   ", 1, Calibration::Base},       {"EXP:        ", 1, Calibration::Base},
    {"Ten2TheX:   ", 1, Calibration::Base},       {"Expo:       ", 2, Calibration::TwiceBase},
    {"TAN:        ", 1, Calibration::Base},       {"SIN:        ", 1, Calibration::Base},
    {"COS:        ", 1, Calibration::Base},       {"SINCOS:     ", 1, Calibration::Base},
    {"ARCTAN:     ", 1, Calibration::Base},       {"ArcTangent: ", 2, Calibration::TwiceBase},
    {"ARCSIN:     ", 1, Calibration::Base},       {"ARCCOS:     ", 1, Calibration::Base},
    {"CEIL:       ", 1, Calibration::Own},        {"FLOOR:      ", 1, Calibration::Own},
    {"FMOD:       ", 2, Calibration::Own},        {"FREXP:      ", 1, Calibration::Own},
    {"HYPOT:      ", 2, Calibration::Own},        {"LDEXP:      ", 2, Calibration::Own},
    {"MODF:       ", 1, Calibration::Own},        {"POLY:       ", 15, Calibration::Own},
    {"COSH:       ", 1, Calibration::Hyperbolic}, {"SINH:       ", 1, Calibration::Hyperbolic},
    {"TANH:       ", 1, Calibration::Hyperbolic}, {"ACOSH:      ", 1, Calibration::Hyperbolic},
    {"ASINH:      ", 1, Calibration::Hyperbolic}, {"ATANH:      ", 1, Calibration::Hyperbolic},
};

TEST(RowTable, LabelsInRunOrder) {
  for (std::size_t i = 0; i < driver::kRowCount; ++i) {
    EXPECT_EQ(std::string(Rows[i].label), kSpecs[i].label) << "row " << i + 1;
    EXPECT_EQ(std::string(Rows[i].label).size(), 12u) << "row " << i + 1;
  }
}

// Every loop of a row draws the same arguments per trial: the library loop,
// the reference loop and the calibration loop alike.
TEST(RowTable, DrawsPerTrialInEveryLoop) {
  std::printf("seed %08X\n", kSeed);
  for (std::size_t i = 0; i < driver::kRowCount; ++i) {
    const driver::Row& row = Rows[i];
    const struct {
      const char* name;
      void (*loop)();
    } loops[] = {{"library", row.libraryLoop}, {"reference", row.referenceLoop}, {"calibration", row.calibrationLoop}};
    for (const auto& loop : loops) {
      // TrialCount is the last trial's index, not the number of trials: -1 runs none, 0 runs one
      // and 2 runs three. With 2, each POLY loop must make 45 draws.
      for (std::int32_t count : {-1, 0, 2}) {
        platform::RandSeed = kSeed;
        driver::TrialCount = count;
        loop.loop();
        const int trials = count < 0 ? 0 : count + 1;
        EXPECT_EQ(DrawsSince(kSeed), trials * kSpecs[i].draws)
            << row.label << " " << loop.name << " loop, TrialCount=" << count;
      }
    }
  }
}

// One argument of a rule: X, Y, or element k of Coef.
enum class Arg { X, Y };
// The argument is draw * scale + offset. Scale 200 and offset -100 thus span -100 up to, but not
// including, 100 before rounding to double.
struct ArgRule {
  Arg arg;
  float scale, offset;
};
struct RuleSpec {
  std::size_t row;            // 1-based
  std::vector<ArgRule> args;  // in draw order
};

// Rows 20 (LDEXP) and 22 (POLY) are not in the list, since their arguments are not plain X and Y
// rules; each has a test of its own below.
TEST(RowTable, RulesFormArgumentsInDrawOrder) {
  const ArgRule hundred{Arg::X, 200, -100};
  // clang-format off
  const RuleSpec specs[] = {
      {1, {{Arg::X, 1000000, 0}}},  {2, {{Arg::X, 1000000, 0}}}, {3, {hundred}},
      {4, {hundred}},               {5, {{Arg::X, 20, -10}}},    {6, {{Arg::X, 10, 0}, {Arg::Y, 20, -10}}},
      {7, {{Arg::X, 2000000, -1000000}}}, {8, {{Arg::X, 2000000, -1000000}}}, {9, {{Arg::X, 2000000, -1000000}}},
      {10, {{Arg::X, 2000000, -1000000}}}, {11, {hundred}}, {12, {hundred, {Arg::Y, 200, -100}}},
      {13, {{Arg::X, 2, -1}}},      {14, {{Arg::X, 2, -1}}},     {15, {hundred}},
      {16, {hundred}},              {17, {hundred, {Arg::Y, 200, -100}}}, {18, {hundred}},
      {19, {hundred, {Arg::Y, 200, -100}}}, {21, {hundred}},      {23, {{Arg::X, 20, -10}}},
      {24, {{Arg::X, 20, -10}}},    {25, {{Arg::X, 20, -10}}},   {26, {{Arg::X, 19, 1}}},
      {27, {{Arg::X, 20, -10}}},    {28, {{Arg::X, 1, 0}}},
  };
  // clang-format on
  for (const RuleSpec& rule : specs) {
    // Stepping back once from a wanted state makes it the first draw. The last two seeds so force
    // 0 and the largest draw; for row 26 these give X = 1 and just under 20.
    for (std::uint32_t seed : {kSeed, Previous(0x80000000u), Previous(0x7FFFFFFFu)}) {
      platform::RandSeed = seed;
      Rows[rule.row - 1].draw();
      std::uint32_t s = seed;
      for (const ArgRule& a : rule.args) {
        s = Next(s);
        // The sum is formed in long double and rounded to double once. The comparison is exact, so
        // rounding the product first could make it fail.
        const double want = static_cast<double>(DrawOf(s) * a.scale + a.offset);
        const double got = a.arg == Arg::X ? driver::X : driver::Y;
        EXPECT_EQ(got, want) << "row " << rule.row << std::hexfloat << " x=" << DrawOf(s) << " want=" << want
                             << " got=" << got;
      }
    }
  }
}

TEST(RowTable, LdexpExponentIsTruncatedAndSpansMinus100To99) {
  const driver::Row& ldexp = Rows[19];
  // The exponent is the second draw: force it to 0 and to the largest draw.
  platform::RandSeed = Previous(Previous(0x80000000u));
  // X takes the first draw, hence the two steps back. A second draw of 0 gives -100; the largest
  // gives about 99.99999995, which truncates to 99.
  ldexp.draw();
  EXPECT_EQ(driver::Exponent, -100);
  platform::RandSeed = Previous(Previous(0x7FFFFFFFu));
  ldexp.draw();
  EXPECT_EQ(driver::Exponent, 99);

  platform::RandSeed = kSeed;
  for (int trial = 0; trial < 5000; ++trial) {
    const std::uint32_t before = platform::RandSeed;
    ldexp.draw();
    const long double r = DrawOf(Next(Next(before)));
    // Truncation goes toward zero, unlike floor: a draw of 0.4975 gives -0.5 and so exponent 0,
    // not -1.
    const auto want = static_cast<std::int16_t>(std::trunc(r * 200 - 100));
    ASSERT_EQ(driver::Exponent, want) << std::hexfloat << "x=" << r;
    ASSERT_GE(driver::Exponent, -100);
    ASSERT_LE(driver::Exponent, 99);
  }
}

// Coef[k] = R * 0.2 + R * 2k, the 0.2 the extended value nearest 0.2, both
// draws made for k = 0 too; X is drawn last.
TEST(RowTable, PolyCoefficientsDrawnInPairsThenX) {
  const driver::Row& poly = Rows[21];
  platform::RandSeed = kSeed;
  for (int trial = 0; trial < 500; ++trial) {
    // The seed is not set again, so each trial continues from the state the last one left.
    std::uint32_t s = platform::RandSeed;
    poly.draw();
    for (int k = 0; k <= 6; ++k) {
      const long double a = DrawOf(s = Next(s)) * 0.2L;
      // For k = 0 the product is 0, but the state must still advance or every later coefficient
      // would be compared with the wrong draw.
      const long double c = DrawOf(s = Next(s)) * (2 * k);
      const double want = static_cast<double>(a + c);
      ASSERT_EQ(driver::Coef[k], want) << "k=" << k << std::hexfloat << " want=" << want << " got=" << driver::Coef[k];
      ASSERT_GE(driver::Coef[k], 0.0);
      ASSERT_LT(driver::Coef[k], 0.2 + 2 * k);
    }
    // After the fourteen coefficient draws, X is the fifteenth.
    ASSERT_EQ(driver::X, static_cast<double>(DrawOf(Next(s)) * 200.0f + -100.0f));
  }
}

// With the clock standing still and no overhead, every interval is 0 and a
// row's times are minus the calibration it takes off.
TEST(RowTable, EachRowTakesOffItsCalibration) {
  platform::FakeClock clock(0);
  platform::Pc pc(clock);
  platform::SetMachine(&pc);
  timer::StartTimer();
  timer::TimerOverhead = 0;

  const std::string path = ::testing::TempDir() + "rows_calibration.dat";
  platform::Assign(driver::ReportFile, path.c_str());
  platform::Rewrite(driver::ReportFile);
  ASSERT_EQ(platform::IOResult(), 0);

  // No trial runs in any loop, so only the timing and the subtraction are exercised.
  driver::TrialCount = -1;
  std::string want;
  for (std::size_t i = 0; i < driver::kRowCount; ++i) {
    // The shared calibrations as given, the row's own intervals timed, then
    // its figures set and written.
    driver::PrepareSamples(1);
    // 1.5, its double 3 and 0.25 are exact in binary and differ from each other, so a row that
    // takes off the wrong calibration cannot pass.
    driver::Samples.base.Add({1.5L, 0});
    driver::Samples.hyperbolic.Add({0.25L, 0});
    using driver::IntervalKind;
    if (Rows[i].calibration == Calibration::Own) driver::MeasureInterval({IntervalKind::OwnCalibration, i});
    driver::MeasureInterval({IntervalKind::Library, i});
    driver::MeasureInterval({IntervalKind::Reference, i});
    const driver::RowFigures f = driver::FiguresOf(driver::Samples, i);
    driver::WriteRow(i, f);
    long double c = 0;
    const char* fields = "";
    switch (kSpecs[i].calibration) {
      // Both times are 0 - 1.5, so their ratio is 1.00. A row with its own calibration has 0 over
      // 0 instead, hence NAN.
      case Calibration::Base: c = 1.5L, fields = " -1.50 -1.50  1.00"; break;
      case Calibration::TwiceBase: c = 3.0L, fields = " -3.00 -3.00  1.00"; break;
      case Calibration::Own: c = 0.0L, fields = "  0.00  0.00   NAN"; break;  // measured anew: 0
      case Calibration::Hyperbolic: c = 0.25L, fields = " -0.25 -0.25  1.00"; break;
    }
    EXPECT_EQ(platform::Real48ToExtended(driver::LibTime), -c) << Rows[i].label;
    EXPECT_EQ(platform::Real48ToExtended(driver::SysTime), -c) << Rows[i].label;
    want += std::string(Rows[i].label) + fields + "\r\n";
  }
  // Closed before it is read back, so that the rows written are in the file.
  platform::Close(driver::ReportFile);
  ASSERT_EQ(platform::IOResult(), 0);
  // The machine and its clock are locals of this test, so the global pointer must be dropped
  // before they go out of scope.
  platform::SetMachine(nullptr);
  driver::PrepareSamples(1);

  // Binary mode keeps the line ends as written, since the expected text has "\r\n".
  std::ifstream in(path, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
}

// The loop reads its bound once, and runs no pass for a negative bound.
int passes = 0;
void CountPass() { ++passes; }
// Raises the bound from inside the loop. Starting at 3, a loop that read TrialCount again on each
// pass would not stop at 4 passes.
void GrowBound() {
  ++passes;
  driver::TrialCount += 10;
}

TEST(TrialLoop, BoundReadOnceAndNegativeRunsNothing) {
  const struct {
    std::int32_t count;
    void (*step)();
    int want;
  } cases[] = {{-5, CountPass, 0}, {-1, CountPass, 0}, {0, CountPass, 1}, {3, CountPass, 4}, {3, GrowBound, 4}};
  for (const auto& c : cases) {
    passes = 0;
    // Set for each case, because GrowBound leaves TrialCount changed.
    driver::TrialCount = c.count;
    // The step is a template argument and must be known at compile time, so the pointer in the
    // table can only choose between the two instantiations. A new step function needs its own
    // branch here.
    if (c.step == CountPass) driver::TrialLoop<CountPass>();
    else driver::TrialLoop<GrowBound>();
    EXPECT_EQ(passes, c.want) << "TrialCount=" << c.count;
  }
}

}  // namespace
