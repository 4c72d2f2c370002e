// Products' tests of the texts a host shows for their parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvhost/PluginLoader.h"

namespace kvhost {

struct HostTextCase {
  int index;
  double value;        // plain, as the host sets it
  const char* number;  // the text the host shows for it
  const char* unit;    // the parameter's unit, "" for none
};

// Sets each value as a host does; the plug-in holds it as sent and its text names it: the number alone in VST3
// (hosts show the unit beside it), followed by the unit in CLAP.
inline void ExpectHostTexts(ThrowingPlugin& plugin, bool vst3, const std::vector<HostTextCase>& cases)
{
  for (const HostTextCase& c : cases) {
    plugin.ApplyChanges({{0, c.index, c.value, false}});
    const ParamInfo param = plugin.Params().at(size_t(c.index));
    const std::string unit = c.unit;
    EXPECT_NEAR(param.value, c.value, 1e-9) << param.name << " " << c.value;
    EXPECT_EQ(param.display, vst3 || unit.empty() ? std::string(c.number) : std::string(c.number) + " " + unit)
        << param.name << " " << c.value;
  }
}

}  // namespace kvhost
