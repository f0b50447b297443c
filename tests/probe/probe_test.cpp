// The probe's recording, comparison, scoring and report: a run against the
// built-in recording, a recording edited in one bit, malformed and foreign
// recordings, the x87 verdict, and the exact conversions the tables are
// built with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "probe/compare.h"
#include "probe/recording.h"
#include "probe/report.h"
#include "probe/score.h"
#include "probe/x87_verdict.h"

namespace {

using probe::Bits80;
using probe::LineKind;
using probe::Verdict;

// One run of every line, shared by the cases.
const std::vector<probe::LineOutcome>& ProbeRun() {
  // The function-local static runs the probe on the first call only; later calls return a
  // reference to the same vector. A case must therefore treat the run as read-only and bring about
  // differences by editing the recording instead.
  static const std::vector<probe::LineOutcome> run = probe::RunProbe(true);
  return run;
}

// The checks here are EXPECT rather than ASSERT because ASSERT leaves a function with a bare
// return, which does not compile where a value is returned. After a failed parse the caller still
// gets a recording, holding whatever the parser left in it.
probe::Recording Builtin() {
  probe::Recording r;
  std::string error;
  EXPECT_TRUE(probe::ParseRecording(probe::BuiltinRecordingText(), r, error)) << error;
  return r;
}

// The recording text with the `k`-th outcome of line `name` changed by
// `edit`.
std::string Edited(const std::string& text, const std::string& name, std::size_t k,
                   std::string (*edit)(const std::string&)) {
  const std::size_t header = text.find(" " + name + "\n");
  EXPECT_NE(header, std::string::npos) << name;
  // Outcomes follow their header one to a line and `k` counts from 0. With k = 3, `start` first
  // stands at outcome 0 and then moves past three newlines to the fourth outcome.
  std::size_t start = text.find('\n', header) + 1;
  for (std::size_t i = 0; i < k; ++i) start = text.find('\n', start) + 1;
  // `end` is the newline itself, so `edit` gets the outcome without it, and the tail put back in
  // the return still begins with it.
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + edit(text.substr(start, end - start)) + text.substr(end);
}

// The lowest bit of the first result's significand flipped.
std::string FlipLastBit(const std::string& outcome) {
  std::string s = outcome;
  // An outcome such as "3ffd.f57743a2582f7f44 sw=0000" has four exponent digits, the dot at index
  // 4 and sixteen significand digits at 5 to 20, so index 20 is the lowest hex digit.
  char& digit = s[20];
  // XOR with 1 keeps a hex digit within 0 to 15, so the lookup below stays in its table and the
  // edited text still parses: 4 becomes 5, and f becomes e.
  const int v = std::stoi(std::string(1, digit), nullptr, 16) ^ 1;
  digit = "0123456789abcdef"[v];
  return s;
}

TEST(Probe, NativeRunAgreesWithTheBuiltInRecording) {
  const std::vector<probe::LineVerdict> verdicts = probe::Compare(ProbeRun(), Builtin());
  // The 56 is the number of kPath lines, counted on its own in the next case. The sum, 77, is also
  // the total that the report test expects, so adding a line to the probe means changing these
  // places together.
  ASSERT_EQ(verdicts.size(), 17u + 4u + 56u);
  for (const probe::LineVerdict& v : verdicts) EXPECT_EQ(v.verdict, Verdict::kSame) << v.name << ": " << v.obtained;
  EXPECT_TRUE(probe::AllSame(verdicts));
}

TEST(Probe, EveryFunctionOnBothPathsIsALine) {
  std::size_t paths = 0;
  for (const probe::LineOutcome& line : ProbeRun()) paths += line.kind == LineKind::kPath;
  EXPECT_EQ(paths, 56u);
  // The order matters as well as the names: the case of a missing line cuts the recording at
  // ATANH/80287 and counts on nothing following it.
  EXPECT_EQ(probe::FunctionPaths().front().name, "LN/80387");
  EXPECT_EQ(probe::FunctionPaths().back().name, "ATANH/80287");
}

// One bit of one operand's recorded result: that line alone differs, at
// that operand, with both results shown and scored against the exact value.
TEST(Probe, ARecordingEditedInOneBitDiffersAtThatOperandOnly) {
  // Only the recording is edited, so the obtained result keeps its last digit 4 while the recorded
  // one reads 5.
  const std::string text = Edited(probe::BuiltinRecordingText(), "FSIN", 3, FlipLastBit);
  probe::Recording r;
  std::string error;
  ASSERT_TRUE(probe::ParseRecording(text, r, error)) << error;
  const std::vector<probe::LineVerdict> verdicts = probe::Compare(ProbeRun(), r, probe::ScoreDifference);
  for (const probe::LineVerdict& v : verdicts) {
    if (v.name != "FSIN") {
      EXPECT_EQ(v.verdict, Verdict::kSame) << v.name;
      continue;
    }
    EXPECT_EQ(v.verdict, Verdict::kDiffers);
    EXPECT_EQ(v.differing, 1u);
    EXPECT_EQ(v.first, 3u);
    EXPECT_EQ(v.operand, "0x1p-1");  // the table's fourth operand, 0.5
    EXPECT_EQ(v.obtained, "3ffd.f57743a2582f7f44 sw=0000");
    EXPECT_EQ(v.recorded, "3ffd.f57743a2582f7f45 sw=0000");
#ifdef PROBE_MPFR
    ASSERT_TRUE(v.obtainedExtUlps && v.recordedExtUlps);
    // An error under half an ulp means that the obtained result is the extended value nearest to
    // the exact one.
    EXPECT_LT(*v.obtainedExtUlps, 0.5);
    // One ulp away from the obtained result, on either side of the exact value.
    const double obtained = *v.obtainedExtUlps;
    const double recorded = *v.recordedExtUlps;
    // The two results are neighbours. If the obtained one were 0.3 ulp off, the recorded one would
    // be 1.3 off when it lies further out on the same side, or 0.7 off when the exact value lies
    // between them. The tolerance absorbs rounding in the scores.
    EXPECT_TRUE(std::fabs(recorded - (1 + obtained)) < 1e-6 || std::fabs(recorded - (1 - obtained)) < 1e-6)
        << obtained << " " << recorded;
#endif
  }
  EXPECT_FALSE(probe::AllSame(verdicts));
  const std::string report = probe::TextReport(verdicts, r, "edited");
  EXPECT_NE(report.find("differs at 1 of 50"), std::string::npos) << report;
  // From 0, as the JSON's "index" counts.
  EXPECT_NE(report.find("first at operand index 3: 0x1p-1"), std::string::npos) << report;
  // The newline straight after FSIN checks that no second name follows it in the list.
  EXPECT_NE(report.find("1 of 77 lines differ: FSIN\n"), std::string::npos) << report;
}

// Without a scorer (the x87 verdict of a result file) a difference is its
// bits alone: nothing is scored.
TEST(Probe, WithoutAScorerADifferenceIsItsBitsAlone) {
  probe::Recording r;
  std::string error;
  ASSERT_TRUE(probe::ParseRecording(Edited(probe::BuiltinRecordingText(), "FSIN", 3, FlipLastBit), r, error)) << error;
  for (const probe::LineVerdict& v : probe::Compare(ProbeRun(), r)) {
    if (v.name != "FSIN") continue;
    EXPECT_EQ(v.verdict, Verdict::kDiffers);
    EXPECT_EQ(v.obtained, "3ffd.f57743a2582f7f44 sw=0000");
    EXPECT_FALSE(v.obtainedExtUlps || v.recordedExtUlps || v.largestObtainedExt || v.largestRecordedExt);
  }
}

// Two operands edited: the first difference is the earlier one's, and the
// largest errors are the larger of each operand's own, every differing
// operand scored.
TEST(Probe, TwoEditedOperandsScoreTheFirstAndTheLargest) {
  // Returns the FSIN verdict by value, because the vector that Compare returns is gone once the
  // loop is left. The fallback at the end returns the same type, as the deduced return type
  // requires, and records a failure first.
  const auto fsin = [](const std::string& text) {
    probe::Recording r;
    std::string error;
    EXPECT_TRUE(probe::ParseRecording(text, r, error)) << error;
    for (const probe::LineVerdict& v : probe::Compare(ProbeRun(), r, probe::ScoreDifference)) {
      if (v.name == "FSIN") return v;
    }
    ADD_FAILURE() << "no FSIN line";
    return probe::LineVerdict{};
  };
  const std::string builtin = probe::BuiltinRecordingText();
  // Each edit replaces one digit in place, so the inner edit at operand 3 does not move operand 20
  // for the outer one.
  const probe::LineVerdict both = fsin(Edited(Edited(builtin, "FSIN", 3, FlipLastBit), "FSIN", 20, FlipLastBit));
  EXPECT_EQ(both.verdict, Verdict::kDiffers);
  EXPECT_EQ(both.differing, 2u);
  EXPECT_EQ(both.first, 3u);
#ifdef PROBE_MPFR
  // Each edit is also scored alone, which gives the expected values for the combined verdict
  // without writing any error figures into the test.
  const probe::LineVerdict early = fsin(Edited(builtin, "FSIN", 3, FlipLastBit));
  const probe::LineVerdict late = fsin(Edited(builtin, "FSIN", 20, FlipLastBit));
  ASSERT_TRUE(early.obtainedExtUlps && late.obtainedExtUlps && early.recordedExtUlps && late.recordedExtUlps);
  // The plain score fields describe the first differing operand, so with both edits present they
  // must equal those of the edit at operand 3 alone.
  EXPECT_EQ(both.obtainedExtUlps, early.obtainedExtUlps);
  EXPECT_EQ(both.recordedDoubleUlps, early.recordedDoubleUlps);
  // Each of the four maxima is taken separately, so they need not come from the same operand: the
  // largest obtained error may be at operand 3 and the largest recorded one at operand 20.
  EXPECT_EQ(both.largestObtainedExt, std::max(*early.obtainedExtUlps, *late.obtainedExtUlps));
  EXPECT_EQ(both.largestObtainedDouble, std::max(*early.obtainedDoubleUlps, *late.obtainedDoubleUlps));
  EXPECT_EQ(both.largestRecordedExt, std::max(*early.recordedExtUlps, *late.recordedExtUlps));
  EXPECT_EQ(both.largestRecordedDouble, std::max(*early.recordedDoubleUlps, *late.recordedDoubleUlps));
#endif
}

TEST(Probe, AnEditedDigestMakesItsPathDiffer) {
  // A path line holds a digest as its outcome 0, not a result with a status word. The edit turns
  // '0' into '1' and any other character into '0', so the digest always changes yet still parses,
  // and the mismatch is left for Compare to find.
  const std::string text = Edited(probe::BuiltinRecordingText(), "SIN/80287", 0, [](const std::string& d) {
    std::string s = d;
    s[15] = s[15] == '0' ? '1' : '0';
    return s;
  });
  probe::Recording r;
  std::string error;
  ASSERT_TRUE(probe::ParseRecording(text, r, error)) << error;
  std::vector<std::string> differing;
  for (const probe::LineVerdict& v : probe::Compare(ProbeRun(), r)) {
    if (v.verdict != Verdict::kSame) differing.push_back(v.name);
  }
  EXPECT_EQ(differing, std::vector<std::string>{"SIN/80287"});
}

TEST(Probe, ARecordingWrittenNowComparesTheSame) {
  probe::Recording r;
  std::string error;
  // The processor name contains a space, which checks that the entry is read whole and not just to
  // its first word. The architecture is not passed in, yet must come back as this build's own,
  // since the parser refuses any other.
  ASSERT_TRUE(probe::ParseRecording(probe::WriteRecording(ProbeRun(), "a cpu", "0x1"), r, error)) << error;
  EXPECT_EQ(r.cpu, "a cpu");
  EXPECT_EQ(r.microcode, "0x1");
  EXPECT_EQ(r.arch, probe::ArchName());
  EXPECT_TRUE(probe::AllSame(probe::Compare(ProbeRun(), r)));
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Only the first occurrence is replaced, and text without `from` comes back unchanged. In the
  // table of refused recordings such a stale pattern shows up, because the untouched recording
  // parses and the case fails.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The recording with the first outcome of line `name` replaced by `outcome`.
std::string WithFirstOutcome(const std::string& recording, const std::string& name, const std::string& outcome) {
  // Uses the same anchoring as Edited, then replaces everything up to the next newline, so the new
  // outcome may have any length or form.
  const std::size_t head = recording.find(" " + name + "\n");
  if (head == std::string::npos) return recording;
  const std::size_t start = recording.find('\n', head) + 1;
  return recording.substr(0, start) + outcome + recording.substr(recording.find('\n', start));
}

TEST(Probe, MalformedAndForeignRecordingsAreRefused) {
  const std::string good = probe::BuiltinRecordingText();
  // Picks an architecture that differs from this build's, so the foreign case works on either one.
  const std::string other = std::string(probe::ArchName()) == "i386" ? "x86-64" : "i386";
  // `text` is a whole recording with one thing wrong, and `error` is a fragment that the message
  // must contain, not the full message. The 14 in the FYL2X case is the length of its header with
  // the newline, so the cut leaves the header with none of its 40 outcomes.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "line 1: not a kestral-probe recording"},
      {Replace(good, "recording 1", "recording 2"), "line 1: not a kestral-probe recording"},
      {good.substr(0, good.find("line 40 FYL2X\n") + 14), "the recording is cut short: FYL2X has 0 of its 40 outcomes"},
      {good.substr(0, good.rfind("end\n")), "the recording is cut short"},
      {Replace(good, "line 50 FSIN", "line 5x FSIN"), "bad count \"5x\""},
      {Replace(good, "line 50 FSIN", "line 50"), "a line needs a count and a name"},
      {Replace(good, "\ncpu ", "\nprocessor "), "unknown entry \"processor\""},
      {Replace(good, "line 1 LN/80387", "line 2 LN/80387"), "LN/80387 ends before its 2 outcomes"},
      {Replace(good, std::string("arch ") + probe::ArchName(), "arch " + other),
       "recorded by a build for " + other + ", this build is for " + probe::ArchName()},
      {Replace(good, "sets " + probe::SetsText(), "sets 0123456789abcdef"),
       "recorded by another build (tables and argument sets 0123456789abcdef"},
      // An outcome this build could never have written is a malformed
      // recording, not a difference: for each kind of line, and for the
      // right form on the wrong kind.
      {WithFirstOutcome(good, "FSIN", "zzzz"), "FSIN: \"zzzz\" is not an outcome"},
      {WithFirstOutcome(good, "FSIN", "0000.0000000000000000"), "FSIN: \"0000.0000000000000000\" is not an outcome"},
      {WithFirstOutcome(good, "FSINCOS", "0000.0000000000000000 sw=0000"),
       "FSINCOS: \"0000.0000000000000000 sw=0000\""},
      {WithFirstOutcome(good, "stack overflow, unmasked", "zzzz"), "stack overflow, unmasked: \"zzzz\""},
      {WithFirstOutcome(good, "LN/80387", "zzzz"), "LN/80387: \"zzzz\" is not an outcome"},
      {WithFirstOutcome(good, "LN/80387", "0000.0000000000000000 sw=0000"), "LN/80387: \"0000.0000000000000000"},
  };
  for (const Case& c : cases) {
    probe::Recording r;
    std::string error;
    EXPECT_FALSE(probe::ParseRecording(c.text, r, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << "want \"" << c.error << "\" in \"" << error << "\"";
  }
}

// A line the recording lacks is not taken for the same bits.
TEST(Probe, ALineMissingFromTheRecordingIsNotTheSame) {
  // The count becomes 0 so that the header agrees with having no outcomes; a count of 1 would have
  // the parser refuse the recording before Compare saw it.
  const std::string text = Replace(probe::BuiltinRecordingText(), "line 1 ATANH/80287\n", "line 0 ATANH/80287\n");
  // 19 is the length of the new header with its newline. Cutting there drops the old digest and
  // the closing "end", which is added again below because a recording without it is refused as cut
  // short.
  const std::size_t at = text.find("line 0 ATANH/80287\n") + 19;
  probe::Recording r;
  std::string error;
  ASSERT_TRUE(probe::ParseRecording(text.substr(0, at) + "end\n", r, error)) << error;
  const std::vector<probe::LineVerdict> verdicts = probe::Compare(ProbeRun(), r);
  // The verdicts follow the run and not the recording, so the line still gets an entry, and
  // AllSame must count that entry against the recording.
  EXPECT_EQ(verdicts.back().name, "ATANH/80287");
  EXPECT_EQ(verdicts.back().verdict, Verdict::kNotRecorded);
  EXPECT_FALSE(probe::AllSame(verdicts));
}

TEST(Probe, DoublesWidenExactlyWithoutTheCoprocessor) {
  // The values include both zeros, both infinities, the smallest normal double and two subnormal
  // ones. Subnormal doubles are the hard case, since they become normal in the wider exponent
  // range and their significand has to be shifted up.
  for (const double d : {0.0, -0.0, 1.0, -2.5, 0.1, 1e300, 4.9e-324, -2.2250738585072014e-308, 1e-310,
                         static_cast<double>(INFINITY), -static_cast<double>(INFINITY)}) {
    // The compiler's own widening is the reference. For 4.9e-324, which is 2^-1074, the biased
    // exponent is 16383 - 1074 = 15309, or 0x3bcd, with only the top significand bit set.
    EXPECT_EQ(probe::DoubleBits(d), probe::ToBits(static_cast<long double>(d))) << d;
  }
  // A NaN keeps its payload, shifted into the extended significand.
  EXPECT_EQ(probe::DoubleBits(std::nan("")), (Bits80{0x7fff, 0xc000000000000000}));
}

TEST(Probe, ExtendedValuesPrintAsHexFloatsAndRoundTripAsBits) {
  // The extended format stores its integer bit, so the hex fraction is the significand shifted
  // left by one: c90fdaa22168c235 gives 1 and 921fb54442d1846a. With a zero exponent field and
  // that bit clear, 12345 prints as a fraction ending in 2468a, at the fixed exponent -16382.
  const struct {
    Bits80 bits;
    const char* hex;
  } cases[] = {
      {{0x3fff, 0x8000000000000000}, "0x1p+0"},
      {{0xbffe, 0xc000000000000000}, "-0x1.8p-1"},
      {{0x3ffe, 0xc90fdaa22168c235}, "0x1.921fb54442d1846ap-1"},
      {{0x0000, 0x0000000000012345}, "0x0.000000000002468ap-16382"},
      {{0x8000, 0}, "-0"},
      {{0xffff, 0x8000000000000000}, "-inf"},
      {{0x7fff, 0xc000000000000000}, "nan(c000000000000000)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probe::HexFloat(c.bits), c.hex);
    Bits80 back;
    // The round trip goes through the form used in recordings, not the hex float, which is only
    // checked as printed text.
    ASSERT_TRUE(probe::ParseBits(probe::FormatBits(c.bits), back)) << probe::FormatBits(c.bits);
    EXPECT_EQ(back, c.bits);
  }
  Bits80 b;
  // In turn: nothing at all, the right length without the dot, a character that is not a hex
  // digit, and a significand one digit short.
  for (const char* bad : {"", "3fff8000000000000000x", "3fff.80000000000000g0", "3fff.800000000000000"})
    EXPECT_FALSE(probe::ParseBits(bad, b)) << bad;
}

TEST(Probe, X87VerdictOfThisProcessorIsTheSameBits) {
  const probe::X87Verdict q = probe::QuickCheck();
  EXPECT_EQ(q.verdict, "same bits");
  // A verdict of the same bits must come with no lines listed as differing.
  EXPECT_TRUE(q.lines.empty());
}

}  // namespace
