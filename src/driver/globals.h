// The benchmark's global variables. Every argument and every result of the
// timed calls passes through them.
//
// The times keep the benchmark's own names; the rest of the driver, the
// result file and the progress line name the same things this way:
//
//   CalTime     the base calibration        Calibration::Base (twice: TwiceBase),
//                                           IntervalKind::BaseCalibration,
//                                           SharedCalibrations::base, RunSamples::base, "base"
//   HypCalTime  the hyperbolic calibration  Calibration::Hyperbolic,
//                                           IntervalKind::HyperbolicCalibration,
//                                           SharedCalibrations::hyperbolic, RunSamples::hyperbolic,
//                                           "hyperbolic"
//   RowCalTime  a row's own calibration     Calibration::Own, IntervalKind::OwnCalibration,
//                                           RowFigures::own, RowSamples::own, "own"
//   LibTime     the library time            RowFigures::library, RowSamples::library, "library"
//   SysTime     the reference time          RowFigures::reference, RowSamples::reference, "reference"
//   C           the calibration taken off   RowFigures::calibration, "calibration"
//
// They are set from the figures (figures.h) where the plain run measures
// them: CalTime and HypCalTime after their calibration loops, RowCalTime
// and LibTime after a row's library loop, SysTime after its reference loop;
// a repeated run sets them the same way as it writes each row. A "run" is
// the program's one benchmark (MainBody); a "pass" one walk of the run order
// (schedule.h); Samples holds what the passes measured.
#pragma once

#include <cstdint>

#include "platform/real48.h"
#include "platform/textfile.h"
#include "timer/timer.h"

namespace driver {

// Arguments.
extern double X;
extern double Y;
extern std::int16_t Exponent;
inline constexpr int kCoefStorage = 6552;  // 52,416 bytes reserved; 0..6 used
extern double Coef[kCoefStorage];

// Results. A store to a volatile object is an observable side effect, so the
// compiler keeps every call of a timed loop and every store of its result even
// though nothing reads them; this is the loops' only optimisation barrier. The
// output parameters are plain: the callee is opaque to the caller.
extern volatile double Result;
extern double SineResult;
extern double CosineResult;
extern std::int16_t ExponentResult;
extern double IntPartResult;

// Time stamps and times (seconds).
extern timer::TimerValue StartTime;
extern timer::TimerValue StopTime;
extern platform::Real48 CalTime;     // base calibration, rows 1 to 14
extern platform::Real48 RowCalTime;  // own calibration of each of rows 15 to 22
extern platform::Real48 HypCalTime;  // calibration of rows 23 to 28
extern platform::Real48 LibTime;
extern platform::Real48 SysTime;

// Counters and the trial count.
extern std::int32_t TrialIndex;
extern std::int32_t CoefIndex;
extern std::int32_t TrialCount;

extern platform::TextFile ReportFile;

}  // namespace driver
