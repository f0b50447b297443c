#include "driver/rows.h"

#include <cstdint>

#include "driver/globals.h"
#include "driver/loops.h"
#include "kestral/kestral.h"
#include "platform/elementary.h"
#include "platform/random.h"
#include "reference/reference.h"
#include "timer/timer.h"

namespace driver {

namespace {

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
IntervalReading TimeLoop() {
  StartTime = timer::ReadTimerAtLoopStart();
  Loop();
  StopTime = timer::ReadTimerAtLoopEnd();
  return {ElapsedSeconds(), StartTime, StopTime};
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
             &TimeLoop<&TrialLoop<Draw>>};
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
    MakeRow<DrawTwenty, One<k::COSH>, One<r::SysCosh>, C::Hyperbolic>("COSH:       "),
    MakeRow<DrawTwenty, One<k::SINH>, One<r::SysSinh>, C::Hyperbolic>("SINH:       "),
    MakeRow<DrawTwenty, One<k::TANH>, One<r::SysTanh>, C::Hyperbolic>("TANH:       "),
    MakeRow<DrawAcosh, One<k::ACOSH>, One<r::SysAcosh>, C::Hyperbolic>("ACOSH:      "),
    MakeRow<DrawTwenty, One<k::ASINH>, One<r::SysAsinh>, C::Hyperbolic>("ASINH:      "),
    MakeRow<DrawUnit, One<k::ATANH>, One<r::SysAtanh>, C::Hyperbolic>("ATANH:      "),
};

std::string RowName(std::size_t row) {
  const std::string label = Rows[row].label;
  return label.substr(0, label.find(':'));
}

IntervalReading TimeBaseCalibration() { return TimeLoop<&TrialLoop<DrawMillion>>(); }

IntervalReading TimeHyperbolicCalibration() { return TimeLoop<&TrialLoop<DrawTwenty>>(); }

}  // namespace driver
