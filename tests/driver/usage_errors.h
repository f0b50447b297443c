// The refused command lines, each with the option its usage error names:
// parsed in-process (args_test.cpp) and given to the real program
// (options_test.cpp). A bad value stops the parse wherever it stands.
#pragma once

#include <string>
#include <vector>

namespace usage_errors {

struct UsageError {
  std::vector<std::string> args;
  const char* named;  // the option the first line of the error names
};

inline const std::vector<UsageError> kUsageErrors = {
    {{"--repeat=0"}, "--repeat"},
    {{"--repeat=1001"}, "--repeat"},
    {{"--repeat=-1"}, "--repeat"},
    {{"--repeat=x"}, "--repeat"},
    {{"--repeat=5x"}, "--repeat"},
    {{"--repeat="}, "--repeat"},
    {{"--repeat"}, "--repeat"},
    {{"--repeat=3", "--repeat=3"}, "--repeat"},
    {{"--clock=gpu"}, "--clock"},
    {{"--clock=CPU"}, "--clock"},
    {{"--clock="}, "--clock"},
    {{"--clock=cpu", "--clock=wall"}, "--clock"},
    {{"--trials=12x"}, "--trials"},
    {{"--trials=2147483648"}, "--trials"},
    {{"--trials=-2147483649"}, "--trials"},
    {{"--trials=-5"}, "--trials"},
    {{"--trials=-2147483648"}, "--trials"},
    {{"--trials="}, "--trials"},
    {{"--trials= 5"}, "--trials"},
    {{"--trials=1.5"}, "--trials"},
    {{"--trials=5", "--trials=5"}, "--trials"},
    {{"--json="}, "--json"},
    {{"--json=a", "--json=b"}, "--json"},
    {{"--repeat=3", "--clock=gpu", "--trials=7"}, "--clock"},
    {{"--estimate=mean"}, "--estimate"},
    {{"--estimate="}, "--estimate"},
    {{"--estimate=MIN"}, "--estimate"},
    {{"--estimate"}, "--estimate"},
    {{"--estimate=min", "--estimate=median"}, "--estimate"},
    {{"--unstable=1"}, "--unstable"},
    {{"--unstable=1.0"}, "--unstable"},
    {{"--unstable=0.9"}, "--unstable"},
    {{"--unstable=-2"}, "--unstable"},
    {{"--unstable=x"}, "--unstable"},
    {{"--unstable="}, "--unstable"},
    {{"--unstable=1.1x"}, "--unstable"},
    {{"--unstable= 1.1"}, "--unstable"},
    {{"--unstable=inf"}, "--unstable"},
    {{"--unstable=nan"}, "--unstable"},
    {{"--unstable"}, "--unstable"},
    {{"--unstable=1.2", "--unstable=1.2"}, "--unstable"},
    {{"--repeat=2", "--repeat=2"}, "--repeat"},
    {{"--clock=cpu", "--clock=cpu"}, "--clock"},
    {{"--trials=1", "--trials=2"}, "--trials"},
    {{"--json=a.json", "--json=b.json"}, "--json"},
    {{"--estimate=min", "--estimate=min"}, "--estimate"},
    {{"--unstable=2", "--unstable=3"}, "--unstable"},
    {{"--repeat=3", "--trials=5", "--estimate=mean", "--json=r.json"}, "--estimate"},
    // The bad option comes first: a build without JSON support refuses
    // --json itself.
    {{"--repeat=0", "--trials=5", "--json=r.json"}, "--repeat"},
    {{"--clock=gpu", "--trials=1", "--json=r.json"}, "--clock"},
    {{"--repeat", "x"}, "--repeat"},
    {{"--rep=3", "--repeat", "3"}, "--repeat"},
    {{"--json"}, "--json"},
    {{"--c=8087"}, "--c"},
    {{"--bogus"}, "--bogus"},
    {{"--help=x"}, "--help=x"},
    {{"-x"}, "-x"},
    {{"extra"}, "'extra'"},
};

}  // namespace usage_errors
