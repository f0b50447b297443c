/*
 * Turns measured results into a Markdown table, a CSV text and a list of the results that exceed
 * an error bound. Each of the three walks the results in the order given and keeps no state
 * between calls. The Markdown and the violation lines round errors through FormatUlps for reading,
 * while the CSV writes them through RoundTripDecimal. Arguments are printed by FormatArgs in all
 * three, according to the row's argument kind.
 */
#include "accuracy/report.h"

#include <cmath>

#include "accuracy/outputs.h"
#include "common/number_text.h"

namespace accuracy {

std::string FormatUlps(double v) {
  if (std::isinf(v)) return "inf";
  if (std::isnan(v)) return "nan";
  char buf[32];
  // Below 100 the value gets three decimals, so 0.5 gives "0.500"; from 100 up it gets three
  // significant digits, so 123456 gives "1.23e+05".
  std::snprintf(buf, sizeof buf, v < 100 ? "%.3f" : "%.3g", v);
  return buf;
}

namespace {

// A negative maximum is shown as "0.000", and the count of non-finite errors is appended only when
// there are some.
std::string Max(const Stat& s) {
  std::string m = FormatUlps(s.max < 0 ? 0 : s.max);
  if (s.nonfinite) m.append(" (").append(std::to_string(s.nonfinite)).append(" non-finite)");
  return m;
}

std::string Quoted(char quote, const std::string& s) {
  std::string q(1, quote);
  return q.append(s).append(1, quote);
}

// The cell stays blank unless the maximum is above zero, because without an error no argument is
// worst.
std::string Worst(const Result& r, const Stat& s) {
  return s.max > 0 ? Quoted('`', FormatArgs(r.row->kind, s.worst_at)) : "";
}

// Polynomial arguments list their coefficients with commas between them, so argument text can't go
// into a CSV line bare.
std::string CsvField(const std::string& s) { return CsvQuoted(s); }

}  // namespace

void WriteMarkdown(std::FILE* out, const Options& opt, const std::vector<Result>& results) {
  std::fprintf(out, "Errors against MPFR at %d bits, %ld samples per row and region, seed 0x%08X.\n\n",
               static_cast<int>(oracle::kPrecision), opt.count, opt.seed);
  std::fprintf(out,
               "| # | function | path | region | max ulp | mean ulp | worst argument "
               "| max ulp (ext) | mean ulp (ext) | worst argument (ext) |\n");
  std::fprintf(out, "|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Result& r : results) {
    std::string ext_max = "-", ext_mean = "-", ext_worst = "";
    if (r.has_extended) {
      ext_max = Max(r.ext);
      ext_mean = FormatUlps(r.ext.Mean());
      ext_worst = Worst(r, r.ext);
    }
    // The strings behind these c_str() calls are temporaries that live until the end of the full
    // expression, so the pointers hold throughout the fprintf.
    std::fprintf(out, "| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.row->number, r.function.c_str(),
                 PathName(r.path), r.region.c_str(), Max(r.dbl).c_str(), FormatUlps(r.dbl.Mean()).c_str(),
                 Worst(r, r.dbl).c_str(), ext_max.c_str(), ext_mean.c_str(), ext_worst.c_str());
  }
  bool noted = false;
  for (const Result& r : results) {
    if (!r.side_failures) continue;
    // One blank line, before the first note only, separates the list from the table.
    if (!noted) std::fprintf(out, "\n");
    noted = true;
    std::fprintf(out,
                 "- %s (%s, %s): %ld of %ld exponents differ from the exact decomposition's; "
                 "the table scores m * 2^(e - e0) against the exact significand.\n",
                 r.function.c_str(), PathName(r.path), r.region.c_str(), r.side_failures, r.count);
  }
}

std::string CsvText(const std::vector<Result>& results) {
  return TextOf([&](std::FILE* out) {
    std::fprintf(out,
                 "row,function,path,region,count,max_ulp,mean_ulp,nonfinite,worst_argument,"
                 "max_ulp_ext,mean_ulp_ext,nonfinite_ext,worst_argument_ext,side_failures\n");
    for (const Result& r : results) {
      // Three commas make four empty fields, keeping side_failures in its column when there is no
      // extended result.
      std::string ext = ",,,";
      if (r.has_extended) {
        ext = tools::RoundTripDecimal(r.ext.max);
        ext.append(",")
            .append(tools::RoundTripDecimal(r.ext.Mean()))
            .append(",")
            .append(std::to_string(r.ext.nonfinite));
        ext.append(",").append(CsvField(FormatArgs(r.row->kind, r.ext.worst_at)));
      }
      std::fprintf(out, "%d,%s,%s,%s,%ld,%s,%s,%ld,%s,%s,%ld\n", r.row->number, CsvField(r.function).c_str(),
                   PathName(r.path), CsvField(r.region).c_str(), r.count, tools::RoundTripDecimal(r.dbl.max).c_str(),
                   tools::RoundTripDecimal(r.dbl.Mean()).c_str(), r.dbl.nonfinite,
                   CsvField(FormatArgs(r.row->kind, r.dbl.worst_at)).c_str(), ext.c_str(), r.side_failures);
    }
  });
}

std::vector<std::string> BoundViolations(const std::vector<Result>& results, double bound) {
  std::vector<std::string> out;
  for (const Result& r : results) {
    // An error equal to the bound passes; an infinite one exceeds every finite bound.
    if (!(r.dbl.max > bound)) continue;
    char line[640];
    std::snprintf(line, sizeof line, "%s (%s, %s): max %s ulp > %s at %s", r.function.c_str(), PathName(r.path),
                  r.region.c_str(), FormatUlps(r.dbl.max).c_str(), FormatUlps(bound).c_str(),
                  FormatArgs(r.row->kind, r.dbl.worst_at).c_str());
    out.push_back(line);
  }
  return out;
}

}  // namespace accuracy
