#include "accuracy/domain.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "accuracy/reduction.h"

namespace accuracy {

namespace {

bool Named(const Row& row, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (!std::strcmp(row.name, n)) return true;
  return false;
}

void WithNeighbours(std::vector<double>& out, double x, int steps) {
  out.push_back(x);
  double up = x, down = x;
  for (int i = 0; i < steps; ++i) {
    up = std::nextafter(up, INFINITY);
    down = std::nextafter(down, -INFINITY);
    out.push_back(up);
    out.push_back(down);
  }
}

// k * c for the exponents where a result 2^k leaves a format: past the
// largest double and extended, the least normal and the least subnormal of
// each, as the double nearest; c is what one unit of k is in the argument
// (1 for 2^x, ln 2 for e^x, log10 2 for 10^x, divided by `per` for the
// hyperbolic functions' e^(2x)).
void Thresholds(std::vector<double>& out, int (*constant)(mpfr_ptr, mpfr_rnd_t), long per) {
  mpfr_t v;
  mpfr_init2(v, 128);
  for (long k : {1024L, 1025L, -1022L, -1074L, -1075L, 16384L, 16385L, -16382L, -16445L, -16446L}) {
    if (constant) constant(v, MPFR_RNDN);
    else mpfr_set_ui(v, 1, MPFR_RNDN);
    mpfr_mul_si(v, v, k, MPFR_RNDN);
    mpfr_div_si(v, v, per, MPFR_RNDN);
    WithNeighbours(out, mpfr_get_d(v, MPFR_RNDN), 2);
  }
  mpfr_clear(v);
}

int Log10Of2(mpfr_ptr v, mpfr_rnd_t r) {
  mpfr_t ten;
  mpfr_init2(ten, mpfr_get_prec(v));
  mpfr_set_ui(ten, 2, r);
  mpfr_log10(v, ten, r);
  mpfr_clear(ten);
  return 0;
}

// Dense scans on both sides of a special point p > 0: for k = 1 to 60,
// kDensePerStep doubles drawn uniformly from p * (1 - 2^-k) down to
// p * (1 - 2^-(k+1)), and as many from p * (1 + 2^-(k+1)) to p * (1 + 2^-k).
// Cancellation near p makes the errors grow as the argument nears it, and
// a binade's uniform draws all but never come that near (ARCCOS just above
// -1, ARCSIN just below 1). The stream is the run's seed's, so that a
// self-check with another seed scans other points.
constexpr int kDensePerStep = 64;

void DenseAround(std::vector<double>& out, double p, std::uint64_t stream) {
  std::uint64_t state = 0x243F6A8885A308D3ull ^ stream ^ std::bit_cast<std::uint64_t>(p);
  auto next = [&] {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  for (int k = 1; k <= 60; ++k)
    for (int side : {-1, 1}) {
      const double a = p * (1 + side * std::ldexp(1.0, -k)), b = p * (1 + side * std::ldexp(1.0, -k - 1));
      std::uint64_t ua = std::bit_cast<std::uint64_t>(std::min(a, b)),
                    ub = std::bit_cast<std::uint64_t>(std::max(a, b));
      if (ub <= ua) continue;
      for (int i = 0; i < kDensePerStep; ++i) out.push_back(std::bit_cast<double>(ua + next() % (ub - ua)));
    }
}

// The worst arguments of the accuracy table's regions (its default run,
// doc/accuracy.md), double and extended: one set of arguments has one
// figure, so the map scores them in their binades (the doc test checks that
// no table line's figure exceeds its binade's). Drawn 10^6 at a time from
// narrow regions, they reach errors a binade's draws seldom do.
const std::vector<double>& TableWorstArguments(const Row& row) {
  static const std::map<std::string, std::vector<double>> table = {
      {"LN", {0x1.51dd8f2688p+11, 0x1.87becdf11318p+19}},
      {"LOG", {0x1.18c30dec74p+13, 0x1.42657e595728p+19}},
      {"Two2TheX", {-0x1.c00430afp+4, 0x1.44277a5p+1, 0x1.61eecba6p+2, 0x1.ae01e0bep+5}},
      {"EXP", {-0x1.8c7c861b4p+6, -0x1.817f202ccp+6}},
      {"Ten2TheX", {-0x1.3e71fba58p+3, -0x1.3de6056e8p+3}},
      {"TAN", {-0x1.ef55a1aap+61, 0x1.9ba4cc6f51ep+18, 0x1.39c6fd67805a7p+20, 0x1.fbb63afdp+60}},
      {"SIN", {-0x1.aea7c8ep+61, -0x1.a7e970177caa3p+28, 0x1.9ba4cc6f51ep+19}},
      {"COS", {-0x1.1479cff1p+59, -0x1.3482761215p+18, 0x1.a4327087660e3p+21}},
      {"SINCOS",
       {-0x1.51577feep+59, -0x1.dd47a7ed94faap+23, -0x1.b06472442f4p+18, 0x1.2e8206aba8dp+19, 0x1.78586f10af37cp+30,
        0x1.155f3215p+61}},
      {"ARCTAN", {-0x1.09782f08p+0, -0x1.014ed7fp+0, 0x1.36d906cp+0, 0x1.8e39afe6p+2}},
      {"ARCSIN",
       {-0x1.fffffffe95fc1p-1, -0x1.ad3ea95p-1, 0x1.f7cf2a8p-3, 0x1.7e519f44p-1, 0x1.abdf08ecp-1,
        0x1.fffffffe95fbfp-1}},
      {"ARCCOS", {0x1.248b5acp-1, 0x1.67d3721cp-1, 0x1.f2d70394p-1, 0x1.f9c362e8p-1, 0x1.ffffffff00054p-1}},
      {"COSH", {-0x1.358adc94p+3, -0x1.1e92ad91p+3}},
      {"SINH", {-0x1.5d626ec3p-60, 0x1.c7fp-17}},
      {"TANH", {-0x1.89cp-19, -0x1.33d4b4a4p-60}},
      {"ACOSH", {0x1.00000000fffe7p+0, 0x1.00012a49p+0}},
      {"ASINH", {-0x1.fd74a874p+39, -0x1.7548p-15, 0x1.30006489p-60}},
      {"ATANH", {-0x1.821e1ec6p-1, 0x1.2fffeecdp-60, 0x1.cap-23, 0x1.46a455bdp-1}},
  };
  static const std::vector<double> none;
  auto it = table.find(row.name);
  return it == table.end() ? none : it->second;
}

}  // namespace

std::vector<double> SpecialArguments(const Row& row, std::uint32_t seed) {
  std::vector<double> pos;
  for (double x : TableWorstArguments(row)) WithNeighbours(pos, x, 1);
  const std::uint64_t stream = (static_cast<std::uint64_t>(seed) << 16) ^ static_cast<std::uint64_t>(row.number);
  DenseAround(pos, 1.0, stream);
  if (Named(row, {"ARCSIN", "ARCCOS", "ATANH"})) DenseAround(pos, 0.5, stream);
  for (double x : {0.5, 1.0, 2.0, 10.0}) WithNeighbours(pos, x, 1);
  for (int k = 1; k <= 64; ++k) {
    pos.push_back(1 - std::ldexp(1.0, -k));
    pos.push_back(1 + std::ldexp(1.0, -k));
  }
  if (Named(row, {"LN", "LOG"}))
    for (int k = -22; k <= 22; ++k) WithNeighbours(pos, std::pow(10.0, k), 1);
  if (Named(row, {"Two2TheX"})) Thresholds(pos, nullptr, 1);
  if (Named(row, {"EXP", "COSH", "SINH"})) Thresholds(pos, mpfr_const_log2, 1);
  if (Named(row, {"COSH", "SINH", "TANH"})) Thresholds(pos, mpfr_const_log2, 2);
  if (Named(row, {"Ten2TheX"})) Thresholds(pos, Log10Of2, 1);
  if (Named(row, {"SIN", "COS", "TAN", "SINCOS"})) {
    mpfr_t v;
    mpfr_init2(v, 128);
    for (int j = 1; j <= 8; ++j) {
      mpfr_const_pi(v, MPFR_RNDN);
      mpfr_mul_ui(v, v, static_cast<unsigned long>(j), MPFR_RNDN);
      mpfr_div_ui(v, v, 4, MPFR_RNDN);
      WithNeighbours(pos, mpfr_get_d(v, MPFR_RNDN), 2);
    }
    mpfr_clear(v);
    // The reduction range of the 80387's instructions ends at 2^63.
    WithNeighbours(pos, 0x1p63, 2);
    static const std::vector<double> near = [] {
      std::vector<double> v;
      for (int e = 0; e <= kMaxBinade; ++e)
        for (double x : ReductionArguments(e)) v.push_back(x);
      return v;
    }();
    pos.insert(pos.end(), near.begin(), near.end());
    // The double nearest a multiple of pi/2 over the whole range.
    WithNeighbours(pos, std::ldexp(6381956970095103.0, 797), 1);
  }
  std::vector<double> out;
  for (double x : pos)
    if (std::isfinite(x) && x != 0) {
      out.push_back(x);
      out.push_back(-x);
    }
  return out;
}

void ShardKeys(int shard, int shards, int& first, int& last) {
  first = static_cast<int>(static_cast<long>(kKeys) * shard / shards);
  last = static_cast<int>(static_cast<long>(kKeys) * (shard + 1) / shards);
}

std::function<bool(Job&)> DomainJobs(const std::vector<const Row*>& rows, const RunId& id, long& total) {
  struct State {
    std::vector<const Row*> rows;
    std::vector<std::map<int, std::vector<double>>> specials;  // [row][ordinal]
    std::size_t row = 0;
    int ordinal = 0, first = 0, last = 0;
    RunId id;
  };
  auto st = std::make_shared<State>();
  st->rows = rows;
  st->id = id;
  ShardKeys(id.shard, id.shards, st->first, st->last);
  st->ordinal = st->first;
  total = 0;
  // The trigonometric rows share their special points.
  std::map<std::string, std::vector<double>> cache;
  for (const Row* r : rows) {
    const bool trig = Named(*r, {"SIN", "COS", "TAN", "SINCOS"});
    const std::string name = trig ? "trig" : r->name;
    if (!cache.count(name)) cache[name] = SpecialArguments(*r, id.seed);
    std::map<int, std::vector<double>> by_key;
    for (double x : cache[name]) {
      auto& v = by_key[Ordinal(KeyOf(x))];
      if (std::find_if(v.begin(), v.end(), [&](double y) {
            return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
          }) == v.end())
        v.push_back(x);
    }
    for (int o = st->first; o < st->last; ++o) {
      const std::uint64_t n = DoublesIn(KeyAt(o));
      const std::size_t specials = by_key.count(o) ? by_key[o].size() : 0;
      total += n <= static_cast<std::uint64_t>(id.draws) + 4 + specials ? static_cast<long>(n)
                                                                        : 4 + static_cast<long>(specials) + id.draws;
    }
    st->specials.push_back(std::move(by_key));
  }
  return [st](Job& job) {
    if (st->ordinal >= st->last) {
      st->ordinal = st->first;
      ++st->row;
    }
    if (st->row >= st->rows.size()) return false;
    const int o = st->ordinal++;
    static const std::vector<double> none;
    auto it = st->specials[st->row].find(o);
    job.row = st->rows[st->row];
    job.ordinal = o;
    job.first = 0;
    const std::vector<double>& specials = it == st->specials[st->row].end() ? none : it->second;
    job.args = BinadeArguments(KeyAt(o), specials, st->id.draws,
                               (static_cast<std::uint64_t>(st->id.seed) << 32) ^ 0x5A5A5A5Aull);
    job.draws_from = DrawsFrom(KeyAt(o), specials.size(), st->id.draws);
    return true;
  };
}

std::function<bool(Job&)> FloatJobs(const std::vector<const Row*>& rows, const RunId& id, long& total) {
  const std::uint64_t span = id.hi - id.lo;
  const std::uint64_t from = id.lo +
                             span * static_cast<std::uint64_t>(id.shard) / static_cast<std::uint64_t>(id.shards);
  const std::uint64_t to = id.lo +
                           span * static_cast<std::uint64_t>(id.shard + 1) / static_cast<std::uint64_t>(id.shards);
  total = static_cast<long>((to - from) * rows.size());
  struct State {
    std::vector<const Row*> rows;
    std::size_t row = 0;
    std::uint64_t at, from, to;
  };
  auto st = std::make_shared<State>(State{rows, 0, from, from, to});
  return [st](Job& job) {
    constexpr std::size_t kMost = 1 << 16;
    if (st->at >= st->to) {
      st->at = st->from;
      ++st->row;
    }
    if (st->row >= st->rows.size()) return false;
    job.row = st->rows[st->row];
    job.args.clear();
    auto as_double = [](std::uint64_t u) {
      return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(u)));
    };
    job.ordinal = Ordinal(KeyOf(as_double(st->at)));
    job.first = st->at;
    while (st->at < st->to && job.args.size() < kMost) {
      const double x = as_double(st->at);
      if (Ordinal(KeyOf(x)) != job.ordinal) break;
      job.args.push_back(x);
      ++st->at;
    }
    return true;
  };
}

}  // namespace accuracy
