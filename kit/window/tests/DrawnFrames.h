#pragma once
// Counts what an editor draws as the X server sees it: a Damage object on a window and on every window inside it
// at the time it is made. Any drawing (a swapped GL frame included) marks it, whether or not the pixels changed.
#include <vector>

struct _XDisplay;

namespace kvtest {

class DrawnFrames {
public:
  // display is the test's own connection; window holds the editor. Valid() is false without the Damage extension.
  DrawnFrames(_XDisplay* display, unsigned long window);
  ~DrawnFrames();
  DrawnFrames(const DrawnFrames&) = delete;
  DrawnFrames& operator=(const DrawnFrames&) = delete;

  bool Valid() const { return !mDamages.empty(); }
  // True when anything was drawn into the windows since the last call; forgets it.
  bool TakeDrawn();

private:
  void Watch(unsigned long window);

  _XDisplay* mDisplay;
  int mEventBase = 0;
  std::vector<unsigned long> mDamages;
};

}  // namespace kvtest
