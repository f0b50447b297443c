// The library's start-up: the coprocessor probe on this machine's x87, the
// detection override, and the identification box.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kestral/kestral.h"
#include "kestral/startup.h"
#include "support/x87_state.h"

namespace {

using namespace kestral;

class Detection : public ::testing::Test {
 protected:
  void TearDown() override {
    SetDetectionOverride(-1);
    x87::Init();
  }

  // A caller's state that the probe must not leave behind: rounding toward
  // zero, invalid and zero divide unmasked, two registers occupied, a sticky
  // flag.
  static void DisturbCoprocessor() {
    x87::SetControlWord(0x0F72);
    asm volatile("fld1\n\tfldz" ::: "memory");
    x87::RaiseFlags(x87::kInvalid);
  }

  static void ExpectInitialised() {
    EXPECT_EQ(x87::ControlWord(), x87::kDefaultCW);
    EXPECT_EQ(x87::OccupiedRegisters(), 0);
    EXPECT_EQ(x87::StatusWord() & x87::kExceptionFlags, 0);
  }
};

// Every x86-64 x87 ignores FDISI and closes the reals affinely.
TEST_F(Detection, ThisMachineIsAn80387OrLater) {
  DisturbCoprocessor();
  EXPECT_EQ(DetectCoprocessor(), 3);
  ExpectInitialised();
}

TEST_F(Detection, OverrideAnswersAsSetAndTheProbeStillInitialises) {
  for (std::int16_t type : {0, 1, 2, 3}) {
    SetDetectionOverride(type);
    DisturbCoprocessor();
    EXPECT_EQ(DetectCoprocessor(), type);
    ExpectInitialised();
  }
  SetDetectionOverride(-1);
  EXPECT_EQ(DetectCoprocessor(), 3);
}

// --- The identification box ----------------------------------------------------

std::string BoxText(const BoxLine& line) { return std::string(line.data(), line.size()); }

// A frame corner or side, `middle` centred between runs of `fill`, and the other.
std::string Framed(char left, char fill, std::string_view middle, char right) {
  std::string line(1, left);
  std::size_t side = (kBoxWidth - 2 - middle.size()) / 2;
  line.append(side, fill).append(middle).append(side, fill).push_back(right);
  return line;
}

TEST(CoprocessorBox, LinesAreTheCodePage437FrameByteForByte) {
  const std::string top = Framed('\xC9', '\xCD', " COPROCESSOR IDENTIFICATION ", '\xBB');
  const std::string blank = Framed('\xBA', ' ', "", '\xBA');
  const std::string bottom = Framed('\xC8', '\xCD', "", '\xBC');
  struct Case {
    std::int16_t type;
    std::string_view middle;  // between the two verticals
  };
  const Case cases[] = {
      {0, "      KESTRAL has identified no avail coprocessor.    "},
      {1, "      KESTRAL has identified an 8087  coprocessor.    "},  // the word ends in a blank
      {2, "      KESTRAL has identified an 80287 coprocessor.    "},
      {3, "      KESTRAL has identified an 80387 coprocessor.    "},
  };
  for (const auto& c : cases) {
    auto lines = CoprocessorBoxLines(c.type);
    const std::string want[] = {top, blank, Framed('\xBA', ' ', c.middle, '\xBA'), blank, bottom};
    for (std::size_t i = 0; i < kBoxLines; ++i) {
      ASSERT_EQ(want[i].size(), kBoxWidth);
      EXPECT_EQ(BoxText(lines[i]), want[i]) << "type " << c.type << " line " << i;
    }
  }
}

}  // namespace
