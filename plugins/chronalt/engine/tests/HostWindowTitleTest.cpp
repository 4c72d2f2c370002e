/*
 * Opens X11 windows of known size, title and owning process, and checks which title the search for
 * the host's main window returns. Each test closes what it opened and then expects an empty title
 * again, because a window left behind could win a later search.
 */
#include <gtest/gtest.h>

#include "ProjectName.h"
#include "TitleWindows.h"

namespace {

using chronalt::test::MakeTitledWindow;

TEST(HostWindowTitle, TheLargestWindowOfThisProcessTheFirstOfEquals)
{
  KV_NEED_X_SERVER(x);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "");
  const unsigned long foreign = MakeTitledWindow(*x, 900, 700, "Other program", long(getpid()) + 1);
  const unsigned long untitled = MakeTitledWindow(*x, 800, 600, "");
  const unsigned long small = MakeTitledWindow(*x, 100, 100, "Small");
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "Small");
  // 400 x 300 and 300 x 400 both make 120000 pixels, so the tie goes to the window made first.
  const unsigned long first = MakeTitledWindow(*x, 400, 300, "Señal - Tëst.rpp");
  const unsigned long second = MakeTitledWindow(*x, 300, 400, "Legacy - Name", long(getpid()), true);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "Señal - Tëst.rpp");
  x->DestroyWindow(first);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "Legacy - Name");  // WM_NAME when there is no _NET_WM_NAME
  for (unsigned long w : {foreign, untitled, small, second}) x->DestroyWindow(w);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "");
}

TEST(HostWindowTitle, WindowsInsideAnotherProgramsFrameAndOldLatin1Titles)
{
  KV_NEED_X_SERVER(x);
  const unsigned long frame = MakeTitledWindow(*x, 1000, 800, "Frame", long(getpid()) + 1);
  const unsigned long framed = MakeTitledWindow(*x, 600, 500, "Session - Host", long(getpid()), false, frame);
  MakeTitledWindow(*x, 900, 700, "Another program's", long(getpid()) + 1, false, frame);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "Session - Host");
  // The literal is split because \xF1 would take the following "a" as one more hexadecimal digit.
  // At 700 x 600 this window beats the framed one of 600 x 500.
  const unsigned long latin1 = MakeTitledWindow(*x, 700, 600, "Se\xF1" "al - Old", long(getpid()), true);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "Se\xC3\xB1" "al - Old");
  for (unsigned long w : {latin1, framed, frame}) x->DestroyWindow(w);
  EXPECT_EQ(chronalt::GetHostMainWindowTitle(), "");
}

}  // namespace
