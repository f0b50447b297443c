/*
 * Gives the benchmark's shared variables their single definition. TrialLoop counts in TrialIndex
 * up to a copy of TrialCount, so a step that wrote TrialIndex would change the number of passes.
 */
#include "driver/globals.h"

namespace driver {

double X = 0;
double Y = 0;
std::int16_t Exponent = 0;
double Coef[kCoefStorage] = {};

volatile double Result = 0;
double SineResult = 0;
double CosineResult = 0;
std::int16_t ExponentResult = 0;
double IntPartResult = 0;

timer::TimerValue StartTime = 0;
timer::TimerValue StopTime = 0;
platform::Real48 CalTime;
platform::Real48 RowCalTime;
platform::Real48 HypCalTime;
platform::Real48 LibTime;
platform::Real48 SysTime;

std::int32_t TrialIndex = 0;
std::int32_t CoefIndex = 0;
std::int32_t TrialCount = 0;

platform::TextFile ReportFile;

}  // namespace driver
