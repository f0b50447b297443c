// The first processor's fields of /proc/cpuinfo text.
#include "platform/cpuinfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CpuInfo, FirstProcessorOfCpuInfo) {
  const struct {
    const char* name;
    const char* text;
    std::optional<std::string> model, microcode;
  } cases[] = {
      {"two processors",
       "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13\nmicrocode\t: 0xa0011d1\n"
       "flags\t\t: fpu vme\n\nprocessor\t: 1\nmodel name\t: Other\nmicrocode\t: 0x1\n",
       "AMD EPYC 7B13", "0xa0011d1"},
      {"no microcode line", "processor\t: 0\nmodel name\t:  Some CPU @ 2.00GHz \n\nprocessor\t: 1\nmicrocode\t: 0x9\n",
       "Some CPU @ 2.00GHz", std::nullopt},
      {"empty value", "processor : 0\nmodel name : \nmicrocode : 0x2\n", "", "0x2"},
      {"nothing", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const platform::CpuInfo info = platform::ParseCpuInfo(c.text);
    EXPECT_EQ(info.model, c.model) << c.name;
    EXPECT_EQ(info.microcode, c.microcode) << c.name;
  }
}

}  // namespace
