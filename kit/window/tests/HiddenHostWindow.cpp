#include "HiddenHostWindow.h"

#include <poll.h>

#include <chrono>
#include <thread>

#include "ClientRequests.h"
#include "DrawnFrames.h"

namespace kvtest {

void CheckHiddenHostWindow(X11TestDisplay& x, const EmbeddedEditor& editor)
{
  DrawnFrames drawn(x.Display(), editor.child);
  ClientRequests requests(editor.child);
  ASSERT_TRUE(drawn.Valid()) << "the X server has no Damage extension";
  ASSERT_TRUE(requests.Valid()) << "the X server has no RECORD extension";
  ASSERT_TRUE(X11TestDisplay::Until([&] { return drawn.TakeDrawn(); }, editor.turn)) << "the first frame";
  // The first frame is slow (shaders are built), and the editor pauses as long after it; the next is not.
  editor.change();
  ASSERT_TRUE(X11TestDisplay::Until([&] { return drawn.TakeDrawn(); }, editor.turn)) << "a change";
  editor.change();
  ASSERT_TRUE(X11TestDisplay::Until([&] { return drawn.TakeDrawn(); }, editor.turn)) << "a change back";
  // A host's loop turns every few milliseconds, so the pause the editor keeps after a frame ends meanwhile.
  constexpr int kTurns = 30;
  const auto pacedTurn = [&] {
    editor.turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };

  // Shown, nothing new: the ticks read the connection and leave the server alone, but for a map-state query a second
  // (one request; a loaded machine may stretch the turns over a few of them). A round trip per tick would be 30.
  ASSERT_GE(requests.Take(), 0) << "the recording lost track";
  for (int i = 0; i < kTurns; ++i) pacedTurn();
  EXPECT_FALSE(drawn.TakeDrawn()) << "shown, nothing new";
  const int settled = requests.Take();
  EXPECT_GE(settled, 0);
  EXPECT_LE(settled, 4) << "shown, nothing new: requests in " << kTurns << " ticks";

  // Hidden with the editor's window still mapped inside: the editor hears nothing of it from the server. At most
  // one map-state query finds it out, and a check now and then may come on top.
  x.SetMapped(editor.parent, false);
  for (int i = 0; i < kTurns; ++i) {
    editor.change();
    pacedTurn();
  }
  EXPECT_FALSE(drawn.TakeDrawn()) << "hidden";
  const int hidden = requests.Take();
  EXPECT_GE(hidden, 0);
  EXPECT_LE(hidden, 8) << "hidden, something new on every tick: requests in " << kTurns << " ticks";

  // Shown again: the server's notice reaches the connection, and the next turn draws what was missed.
  x.SetMapped(editor.parent, true);
  pollfd p{editor.fd, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 5000), 0) << "no notice of the window shown again";
  editor.turn();
  EXPECT_TRUE(drawn.TakeDrawn()) << "the first tick after the host showed its window";
}

}  // namespace kvtest
