// The functions under test, grouped by benchmark row: each row's name,
// argument rule and hard regions are the row catalogue's
// (catalogue/rows.h); here are the exact value(s) MPFR computes for an
// argument, and the implementations measured against them (the library on
// both coprocessor paths, the row's reference function, the runtime's own
// function for rows 1, 4, 8, 9 and 11).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/draw.h"
#include "catalogue/generator.h"
#include "oracle/oracle.h"

namespace accuracy {

// The runtime's generator, a stream of its own for every row and region.
using Lcg = catalogue::Generator;

using catalogue::kPolyDegree;

// One call's arguments. Which fields a row uses depends on its ArgKind.
using Args = catalogue::Arguments;

enum class ArgKind { kX, kXY, kXE, kPoly };

// One call's results: up to two values (SINCOS: sine and cosine; MODF:
// fraction and integer part) and FREXP's exponent.
struct Outputs {
  std::array<long double, 2> v{};
  std::int16_t e = 0;
};

enum class ImplKind {
  kLibrary,    // KESTRAL: run once per coprocessor path, result unrounded
  kReference,  // the row's Sys function: result already a double
  kRuntime,    // the runtime's elementary function: result unrounded
};

struct Impl {
  const char* name;
  ImplKind kind;
  void (*call)(const Args&, Outputs&);
};

struct Region {
  const char* name;
  void (*draw)(Lcg&, Args&);
};

struct Row {
  int number;  // 1 to 28, the benchmark's order
  const char* name;
  ArgKind kind;
  int outputs;                              // 1 or 2
  std::array<const char*, 2> output_names;  // "" for a single output
  // Whether output k is an unrounded extended result when the implementation
  // delivers one (MODF's integer part is stored as a double; SINCOS's
  // doubles are scored with the extended values they round, see rows.cpp).
  std::array<bool, 2> extended_output;
  void (*exact)(const Args&, std::array<oracle::Exact, 2>&);
  // Brings an implementation's outputs to the scale of the exact ones and
  // says whether a side condition failed (FREXP: an exponent other than the
  // exact one). Null for the other rows.
  bool (*normalise)(const Args&, Outputs&);
  std::vector<Region> regions;  // regions[0] is the row's own argument rule
  std::vector<Impl> impls;
};

const std::vector<Row>& Rows();

// The argument(s) as hex floats, enough to reproduce the call.
std::string FormatArgs(ArgKind kind, const Args& a);

}  // namespace accuracy
