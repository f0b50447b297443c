#include "driver/rows.h"

#include <cstdint>

#include "driver/calibration_estimate.h"
#include "driver/globals.h"
#include "driver/loops.h"
#include "driver/run.h"
#include "driver/samples.h"
#include "kestral/kestral.h"
#include "platform/elementary.h"
#include "platform/random.h"
#include "reference/reference.h"
#include "timer/timer.h"

namespace driver {

namespace {

using platform::Real48FromExtended;
using platform::Real48ToExtended;

// Argument rules. R is one draw; the arithmetic is extended, the scales and
// offsets are single-precision constants, and each argument is rounded to
// double (Exponent: 16 bits) when it is stored.
inline long double R() { return platform::Random(); }

void DrawMillion() { X = R() * 1000000.0f; }
void DrawHundred() { X = R() * 200.0f + -100.0f; }
void DrawTwenty() { X = R() * 20.0f + -10.0f; }
void DrawPower() {
  X = R() * 10.0f;
  Y = R() * 20.0f + -10.0f;
}
void DrawMillionSigned() { X = R() * 2000000.0f + -1000000.0f; }
void DrawHundredPair() {
  X = R() * 200.0f + -100.0f;
  Y = R() * 200.0f + -100.0f;
}
void DrawUnitSigned() { X = R() * 2.0f + -1.0f; }
void DrawLdexp() {
  X = R() * 200.0f + -100.0f;
  Exponent = static_cast<std::int16_t>(platform::Trunc(R() * 200.0f + -100.0f));
}
// Coef[k] := R * 0.2 + R * 2k for k = 0..6 (both draws even for k = 0), then X.
void DrawPoly() {
  CoefIndex = 0;
  for (;;) {
    const long double a = R() * 0.2L;
    const long double b = 2 * CoefIndex;
    const long double c = R() * b;
    Coef[CoefIndex] = a + c;
    if (CoefIndex == 6) break;
    ++CoefIndex;
  }
  X = R() * 200.0f + -100.0f;
}
void DrawAcosh() { X = R() * 19.0f + 1.0f; }
void DrawUnit() { X = R(); }

// Shapes of call: every function result goes to Result, output parameters to
// their own result variables.
template <auto F>
void One() {
  Result = F(X);
}
template <auto F>
void Two() {
  Result = F(X, Y);
}
template <auto F>
void SinCos() {
  F(X, SineResult, CosineResult);
}
template <auto F>
void Frexp() {
  Result = F(X, ExponentResult);
}
template <auto F>
void Ldexp() {
  Result = F(X, Exponent);
}
template <auto F>
void Modf() {
  Result = F(X, IntPartResult);
}
template <auto F>
void Poly() {
  Result = F(X, 6, Coef);
}

// One timed interval. It holds only the loop: the draws, the call and the
// stores. The seconds are formed once StopTime has been read. Between the
// two reads a stop signal ends the run at once.
template <void (*Loop)()>
Timed TimeLoop() {
  StartTime = timer::ReadTimerAtLoopStart();
  Loop();
  StopTime = timer::ReadTimerAtLoopEnd();
  return {ElapsedSeconds(), StartTime, StopTime};
}

// The time a row's kind of calibration stands for: CalTime (which a two-draw
// row takes off twice), HypCalTime or RowCalTime.
platform::Real48 UnitCalibration(Calibration k) {
  switch (k) {
    case Calibration::Base:
    case Calibration::TwiceBase: return CalTime;
    case Calibration::Own: return RowCalTime;
    case Calibration::Hyp: return HypCalTime;
  }
  return CalTime;
}

// The first piece of the line: LibTime from the estimate of the library
// samples less the calibration `unit`. A two-draw row takes off 2 x unit at
// extended precision here.
void ReportLibrary(Calibration k, const char* label, const RowMeasurement& row, platform::Real48 unit) {
  const long double c = k == Calibration::TwiceBase ? Real48ToExtended(unit) * 2.0L : Real48ToExtended(unit);
  LibTime = Real48FromExtended(row.library.Estimated(Measured.estimate) - c);
  StartRowReport(label);
}

// The rest of the line: SysTime from the estimate of the reference samples,
// less C (2 x unit stored as a 6-byte real for a two-draw row).
void ReportReference(Calibration k, RowMeasurement& row, platform::Real48 unit) {
  row.subtracted = k == Calibration::TwiceBase ? Real48FromExtended(Real48ToExtended(unit) * 2.0L) : unit;
  SysTime = Real48FromExtended(row.reference.Estimated(Measured.estimate) - Real48ToExtended(row.subtracted));
  row.libTime = LibTime;
  row.sysTime = SysTime;
  FinishRowReport();
}

// The plain timed row: the label and LibTime are written between the
// library and the reference loop.
template <void (*Draw)(), void (*Lib)(), void (*Sys)(), Calibration K>
void RunRow(const char* label) {
  RowMeasurement& row = BeginRow();
  if constexpr (K == Calibration::Own) Measured.Record(row.calibration, TimeLoop<&TrialLoop<Draw>>());
  Measured.Record(row.library, TimeLoop<&TrialLoop<Draw, Lib>>());
  if constexpr (K == Calibration::Own) RowCalTime = Real48FromExtended(row.calibration.Estimated(Measured.estimate));
  ReportLibrary(K, label, row, UnitCalibration(K));
  Measured.Record(row.reference, TimeLoop<&TrialLoop<Draw, Sys>>());
  ReportReference(K, row, UnitCalibration(K));
}

template <void (*Draw)(), void (*Lib)(), void (*Sys)(), Calibration K>
constexpr Row MakeRow(const char* label) {
  return Row{label,
             K,
             Draw,
             &TrialLoop<Draw, Lib>,
             &TrialLoop<Draw, Sys>,
             &TrialLoop<Draw>,
             &TimeLoop<&TrialLoop<Draw, Lib>>,
             &TimeLoop<&TrialLoop<Draw, Sys>>,
             &TimeLoop<&TrialLoop<Draw>>,
             &RunRow<Draw, Lib, Sys, K>};
}

namespace k = kestral;
namespace r = reference;
namespace p = platform;
using C = Calibration;

}  // namespace

const Row Rows[kRowCount] = {
    MakeRow<DrawMillion, One<k::LN>, One<p::Ln>, C::Base>("LN:         "),
    MakeRow<DrawMillion, One<k::LOG>, One<r::SysLog>, C::Base>("LOG:        "),
    MakeRow<DrawHundred, One<k::Two2TheX>, One<r::SysTwo2TheX>, C::Base>("Two2TheX:   "),
    MakeRow<DrawHundred, One<k::EXP>, One<p::Exp>, C::Base>("EXP:        "),
    MakeRow<DrawTwenty, One<k::Ten2TheX>, One<r::SysTen2TheX>, C::Base>("Ten2TheX:   "),
    MakeRow<DrawPower, Two<k::Expo>, Two<r::SysPower>, C::TwiceBase>("Expo:       "),
    MakeRow<DrawMillionSigned, One<k::TAN>, One<r::SysTan>, C::Base>("TAN:        "),
    MakeRow<DrawMillionSigned, One<k::SIN>, One<p::Sin>, C::Base>("SIN:        "),
    MakeRow<DrawMillionSigned, One<k::COS>, One<p::Cos>, C::Base>("COS:        "),
    MakeRow<DrawMillionSigned, SinCos<k::SINCOS>, SinCos<r::SysSinCos>, C::Base>("SINCOS:     "),
    MakeRow<DrawHundred, One<k::ARCTAN>, One<p::ArcTan>, C::Base>("ARCTAN:     "),
    MakeRow<DrawHundredPair, Two<k::ArcTangent>, Two<r::SysArcTangent>, C::TwiceBase>("ArcTangent: "),
    MakeRow<DrawUnitSigned, One<k::ARCSIN>, One<r::SysArcSin>, C::Base>("ARCSIN:     "),
    MakeRow<DrawUnitSigned, One<k::ARCCOS>, One<r::SysArcCos>, C::Base>("ARCCOS:     "),
    MakeRow<DrawHundred, One<k::CEIL>, One<r::SysCeil>, C::Own>("CEIL:       "),
    MakeRow<DrawHundred, One<k::FLOOR>, One<r::SysFloor>, C::Own>("FLOOR:      "),
    MakeRow<DrawHundredPair, Two<k::FMOD>, Two<r::SysFmod>, C::Own>("FMOD:       "),
    MakeRow<DrawHundred, Frexp<k::FREXP>, Frexp<r::SysFrexp>, C::Own>("FREXP:      "),
    MakeRow<DrawHundredPair, Two<k::HYPOT>, Two<r::SysHypot>, C::Own>("HYPOT:      "),
    MakeRow<DrawLdexp, Ldexp<k::LDEXP>, Ldexp<r::SysLdexp>, C::Own>("LDEXP:      "),
    MakeRow<DrawHundred, Modf<k::MODF>, Modf<r::SysModf>, C::Own>("MODF:       "),
    MakeRow<DrawPoly, Poly<k::POLY>, Poly<r::SysPoly>, C::Own>("POLY:       "),
    MakeRow<DrawTwenty, One<k::COSH>, One<r::SysCosh>, C::Hyp>("COSH:       "),
    MakeRow<DrawTwenty, One<k::SINH>, One<r::SysSinh>, C::Hyp>("SINH:       "),
    MakeRow<DrawTwenty, One<k::TANH>, One<r::SysTanh>, C::Hyp>("TANH:       "),
    MakeRow<DrawAcosh, One<k::ACOSH>, One<r::SysAcosh>, C::Hyp>("ACOSH:      "),
    MakeRow<DrawTwenty, One<k::ASINH>, One<r::SysAsinh>, C::Hyp>("ASINH:      "),
    MakeRow<DrawUnit, One<k::ATANH>, One<r::SysAtanh>, C::Hyp>("ATANH:      "),
};

std::string RowName(std::size_t row) {
  const std::string label = Rows[row].label;
  return label.substr(0, label.find(':'));
}

namespace {

// A shared calibration measured once, its time that sample.
template <void (*Draw)()>
platform::Real48 MeasureCalibration(IntervalSamples& samples) {
  samples.Clear();
  Measured.Record(samples, TimeLoop<&TrialLoop<Draw>>());
  return Real48FromExtended(samples.Estimated(Measured.estimate));
}

}  // namespace

void MeasureBaseCalibration() { CalTime = MeasureCalibration<DrawMillion>(Measured.base); }

void MeasureHypCalibration() { HypCalTime = MeasureCalibration<DrawTwenty>(Measured.hyperbolic); }

void RunRows() {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    if (i == kFirstOwnCalibrationRow) MeasureHypCalibration();
    Measured.current = i;
    Rows[i].run(Rows[i].label);
  }
}

Timed TimeBaseCalibration() { return TimeLoop<&TrialLoop<DrawMillion>>(); }

Timed TimeHypCalibration() { return TimeLoop<&TrialLoop<DrawTwenty>>(); }

void SetSharedCalibrations() {
  CalTime = Real48FromExtended(Measured.base.Estimated(Measured.estimate));
  HypCalTime = Real48FromExtended(Measured.hyperbolic.Estimated(Measured.estimate));
}

void ReportRow(std::size_t r) {
  RowMeasurement& row = Measured.rows[r];
  const Calibration k = Rows[r].calibration;
  const platform::Real48 unit = Real48FromExtended(RowCalibrationEstimate(Measured, r));
  if (k == Calibration::Own) RowCalTime = unit;
  ReportLibrary(k, Rows[r].label, row, unit);
  ReportReference(k, row, unit);
}

}  // namespace driver
