// The desktop's scale from Xft.dpi: the value's text alone, and a display's resource database under a private Xvfb.
#include <gtest/gtest.h>

#include "X11TestDisplay.h"
#include "kit/window/DesktopScale.h"

namespace {

using iplug::window::DesktopScale;
using iplug::window::ScaleFromDpi;

TEST(DesktopScale, XftDpiOver96WithinTheScreenScales)
{
  // The number is divided by 96 and held between 1 and 4: 168 / 96 = 1.75, 1e6 ends at 4, and 72,
  // which would give 0.75, at 1. Leading blanks are skipped; text without a usable number gives 1.
  const struct {
    const char* dpi;
    double scale;
  } cases[] = {{"96", 1.0},  {"192", 2.0}, {"144", 1.5}, {" 120", 1.25}, {"\t168.0", 1.75}, {"72", 1.0},
               {"1e6", 4.0}, {"0", 1.0},   {"-192", 1.0}, {"", 1.0},     {"dpi", 1.0},     {"nan", 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ScaleFromDpi(c.dpi), c.scale) << "'" << c.dpi << "'";
}

TEST(DesktopScale, ReadFromTheDisplaysResourceDatabaseWithItsMatchingRules)
{
  KV_NEED_X_SERVER(x);
  EXPECT_DOUBLE_EQ(DesktopScale(), 1.0) << "a server without resources";
  // A wildcard such as *dpi matches as well, while a line that starts with ! is a comment and
  // leaves the scale at 1.
  const struct {
    const char* resources;
    double scale;
  } cases[] = {{"Xft.dpi:\t192\n", 2.0},
               {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
               {"*dpi:\t192\n", 2.0},
               {"! Xft.dpi: 192\nXcursor.size: 48\n", 1.0}};
  for (const auto& c : cases) {
    x->SetResources(c.resources);
    EXPECT_DOUBLE_EQ(DesktopScale(), c.scale) << c.resources;
  }
  x->SetResources("");
}

}  // namespace
