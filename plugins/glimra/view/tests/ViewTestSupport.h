/*
 * Turns a layout text into a ViewState of a given size, with the parameters at their table
 * defaults, and compares rectangles to a thousandth for the layout tests.
 */
#pragma once
// View states for the layout and hit tests, built from layout texts.
#include <gtest/gtest.h>

#include <string>

#include "ViewLayout.h"

namespace glimra::test {

inline ModuleLayout LayoutFromText(const std::string& text)
{
  ModuleLayout l = ModuleLayout::Empty();
  // EXPECT and not ASSERT: the latter returns without a value, which cannot compile here. A bad
  // text marks the test as failed and the test runs on.
  EXPECT_TRUE(ModuleLayout::Parse(text, l)) << text;
  return l;
}

inline ViewState StateWith(const std::string& layoutText, float w = 1100, float h = 640)
{
  ViewState s;
  s.width = w;
  s.height = h;
  s.layout = LayoutFromText(layoutText);
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  return s;
}

inline void ExpectRect(const ViewRect& r, float x, float y, float w, float h, const char* what)
{
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.w, w, 1e-3) << what;
  EXPECT_NEAR(r.h, h, 1e-3) << what;
}

}  // namespace glimra::test
