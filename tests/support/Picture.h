#pragma once
// A PNG as the tests read it back: RGBA rows, top row first.
#include <cstddef>
#include <string>
#include <vector>

namespace kelvara::test {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  bool Loaded() const { return !rgba.empty(); }
  // The pixel's r, g, b, a.
  const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The picture in the PNG file, or an empty one (0 x 0) when the file is missing or not a picture.
Picture LoadPicture(const std::string& path);

// The largest of the red, green and blue differences between two pictures' pixels at (x, y).
int ChannelDifference(const Picture& a, const Picture& b, int x, int y);
// The largest channel difference over two pictures of the same size.
int WorstChannelDifference(const Picture& a, const Picture& b);

}  // namespace kelvara::test
