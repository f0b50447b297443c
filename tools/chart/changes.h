// Reading velkorin-compare's JSON document (velkorin-compare --format=json)
// as a chart of each row's change of the ratio, OTHER / BASE.
#pragma once

#include <string>
#include <string_view>

namespace chart {

struct ChangesResult {
  std::string svg;
  std::string error;  // empty on success
};

// One series per OTHER run, one bar per row: the change of its ratio from 1,
// the interval of the change as a whisker, hatched where velkorin flagged
// the row unstable in either run, pale where the test found no significant
// change or could not be made; a row without a factor is marked. The
// tooltip gives the three figures of both runs, their changes, p and the
// verdicts. A document that is not of format "velkorin-compare" version 1,
// or lacks a field the chart draws, is an error, returned as a message; so
// is any input when the chart was built without a JSON library.
ChangesResult RenderChanges(std::string_view text);

}  // namespace chart
