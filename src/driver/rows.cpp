#include "driver/rows.h"

#include <cstdint>

#include "catalogue/rows.h"
#include "driver/globals.h"
#include "driver/loops.h"
#include "kestral/kestral.h"
#include "platform/elementary.h"
#include "platform/random.h"
#include "reference/reference.h"
#include "timer/timer.h"

namespace driver {

namespace {

namespace cat = catalogue;

// Argument rules, the catalogue's (catalogue/rows.h). R is one draw; the
// arithmetic is extended, the scales and offsets are single-precision
// constants, and each argument is rounded to double (Exponent: 16 bits)
// when it is stored.
inline long double R() { return platform::Random(); }

// R * scale + offset, written as the row writes it: no addition for no
// offset, the draw itself for scale 1.
template <cat::Affine A>
inline long double Drawn() {
  if constexpr (A.offset != 0.0f) {
    return R() * A.scale + A.offset;
  } else if constexpr (A.scale != 1.0f) {
    return R() * A.scale;
  } else {
    return R();
  }
}

void DrawMillion() { X = Drawn<cat::kMillion.x>(); }
void DrawHundred() { X = Drawn<cat::kHundred.x>(); }
void DrawTwenty() { X = Drawn<cat::kTwenty.x>(); }
void DrawPower() {
  X = Drawn<cat::kPower.x>();
  Y = Drawn<cat::kPower.second>();
}
void DrawMillionSigned() { X = Drawn<cat::kMillionSigned.x>(); }
void DrawHundredPair() {
  X = Drawn<cat::kHundredPair.x>();
  Y = Drawn<cat::kHundredPair.second>();
}
void DrawUnitSigned() { X = Drawn<cat::kUnitSigned.x>(); }
void DrawLdexp() {
  X = Drawn<cat::kLdexp.x>();
  Exponent = static_cast<std::int16_t>(platform::Trunc(Drawn<cat::kLdexp.second>()));
}
// Coef[k] := R * 0.2 + R * 2k for k = 0..6 (both draws even for k = 0), then X.
void DrawPoly() {
  CoefIndex = 0;
  for (;;) {
    const long double a = R() * cat::kPolyLowScale;
    const long double b = 2 * CoefIndex;
    const long double c = R() * b;
    Coef[CoefIndex] = a + c;
    if (CoefIndex == cat::kPolyDegree) break;
    ++CoefIndex;
  }
  X = Drawn<cat::kPoly.x>();
}
void DrawAcosh() { X = Drawn<cat::kAcosh.x>(); }
void DrawUnit() { X = Drawn<cat::kUnit.x>(); }

// The draw of a catalogue rule.
constexpr void (*DrawOf(const cat::Rule* rule))() {
  constexpr struct {
    const cat::Rule* rule;
    void (*draw)();
  } kDraws[] = {{&cat::kMillion, DrawMillion},
                {&cat::kHundred, DrawHundred},
                {&cat::kTwenty, DrawTwenty},
                {&cat::kPower, DrawPower},
                {&cat::kMillionSigned, DrawMillionSigned},
                {&cat::kHundredPair, DrawHundredPair},
                {&cat::kUnitSigned, DrawUnitSigned},
                {&cat::kLdexp, DrawLdexp},
                {&cat::kPoly, DrawPoly},
                {&cat::kAcosh, DrawAcosh},
                {&cat::kUnit, DrawUnit}};
  // By the rules' contents, which tell every rule apart: addresses of two
  // objects are not always comparable at compile time (a sanitizer's build).
  const auto same = [](const cat::Rule& a, const cat::Rule& b) {
    return a.x.scale == b.x.scale && a.x.offset == b.x.offset && a.second.scale == b.second.scale &&
           a.second.offset == b.second.offset && a.secondIs == b.secondIs && a.coefficients == b.coefficients;
  };
  for (const auto& d : kDraws) {
    if (same(*d.rule, *rule)) return d.draw;
  }
  return nullptr;
}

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

// Row I of the catalogue: its label and argument rule, with the row's
// library and reference calls and its calibration.
template <std::size_t I, void (*Lib)(), void (*Sys)(), Calibration K>
constexpr Row MakeRow() {
  constexpr void (*Draw)() = DrawOf(cat::kRows[I].rule);
  static_assert(Draw != nullptr, "a rule of the catalogue without its draw");
  Row row{{},
          K,
          Draw,
          &TrialLoop<Draw, Lib>,
          &TrialLoop<Draw, Sys>,
          &TrialLoop<Draw>,
          &TimeLoop<&TrialLoop<Draw, Lib>>,
          &TimeLoop<&TrialLoop<Draw, Sys>>,
          &TimeLoop<&TrialLoop<Draw>>};
  std::size_t n = 0;
  for (const char* c = cat::kRows[I].name; *c != 0 && n < 11; ++c) row.label[n++] = *c;
  row.label[n++] = ':';
  while (n < 12) row.label[n++] = ' ';
  return row;
}

namespace k = kestral;
namespace r = reference;
namespace p = platform;
using C = Calibration;

}  // namespace

const Row Rows[kRowCount] = {
    MakeRow<0, One<k::LN>, One<p::Ln>, C::Base>(),
    MakeRow<1, One<k::LOG>, One<r::SysLog>, C::Base>(),
    MakeRow<2, One<k::Two2TheX>, One<r::SysTwo2TheX>, C::Base>(),
    MakeRow<3, One<k::EXP>, One<p::Exp>, C::Base>(),
    MakeRow<4, One<k::Ten2TheX>, One<r::SysTen2TheX>, C::Base>(),
    MakeRow<5, Two<k::Expo>, Two<r::SysPower>, C::TwiceBase>(),
    MakeRow<6, One<k::TAN>, One<r::SysTan>, C::Base>(),
    MakeRow<7, One<k::SIN>, One<p::Sin>, C::Base>(),
    MakeRow<8, One<k::COS>, One<p::Cos>, C::Base>(),
    MakeRow<9, SinCos<k::SINCOS>, SinCos<r::SysSinCos>, C::Base>(),
    MakeRow<10, One<k::ARCTAN>, One<p::ArcTan>, C::Base>(),
    MakeRow<11, Two<k::ArcTangent>, Two<r::SysArcTangent>, C::TwiceBase>(),
    MakeRow<12, One<k::ARCSIN>, One<r::SysArcSin>, C::Base>(),
    MakeRow<13, One<k::ARCCOS>, One<r::SysArcCos>, C::Base>(),
    MakeRow<14, One<k::CEIL>, One<r::SysCeil>, C::Own>(),
    MakeRow<15, One<k::FLOOR>, One<r::SysFloor>, C::Own>(),
    MakeRow<16, Two<k::FMOD>, Two<r::SysFmod>, C::Own>(),
    MakeRow<17, Frexp<k::FREXP>, Frexp<r::SysFrexp>, C::Own>(),
    MakeRow<18, Two<k::HYPOT>, Two<r::SysHypot>, C::Own>(),
    MakeRow<19, Ldexp<k::LDEXP>, Ldexp<r::SysLdexp>, C::Own>(),
    MakeRow<20, Modf<k::MODF>, Modf<r::SysModf>, C::Own>(),
    MakeRow<21, Poly<k::POLY>, Poly<r::SysPoly>, C::Own>(),
    MakeRow<22, One<k::COSH>, One<r::SysCosh>, C::Hyperbolic>(),
    MakeRow<23, One<k::SINH>, One<r::SysSinh>, C::Hyperbolic>(),
    MakeRow<24, One<k::TANH>, One<r::SysTanh>, C::Hyperbolic>(),
    MakeRow<25, One<k::ACOSH>, One<r::SysAcosh>, C::Hyperbolic>(),
    MakeRow<26, One<k::ASINH>, One<r::SysAsinh>, C::Hyperbolic>(),
    MakeRow<27, One<k::ATANH>, One<r::SysAtanh>, C::Hyperbolic>(),
};

std::string RowName(std::size_t row) {
  const std::string label = Rows[row].label;
  return label.substr(0, label.find(':'));
}

IntervalReading TimeBaseCalibration() { return TimeLoop<&TrialLoop<DrawMillion>>(); }

IntervalReading TimeHyperbolicCalibration() { return TimeLoop<&TrialLoop<DrawTwenty>>(); }

}  // namespace driver
