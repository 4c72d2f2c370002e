#pragma once
// Counts the requests one X client sends, as the server sees them (the RECORD extension): what an editor's ticks
// cost its host in round trips and drawing, which the editor's own code cannot be asked about.
struct _XDisplay;

namespace kvtest {

class ClientRequests {
public:
  // client is any resource the client made (an editor's window). Valid() is false without the RECORD extension.
  explicit ClientRequests(unsigned long client);
  ~ClientRequests();
  ClientRequests(const ClientRequests&) = delete;
  ClientRequests& operator=(const ClientRequests&) = delete;

  bool Valid() const { return mContext != 0; }
  // The requests the client sent since the last call: a marker request of our own comes back through the recording
  // after everything the server had handled before it. -1 when the marker did not come back in a few seconds.
  int Take();

private:
  // Reads what is recorded until flag is set, up to a few seconds.
  bool WaitFor(const bool& flag);

  _XDisplay* mControl = nullptr;  // sets up the recording and sends the markers
  _XDisplay* mData = nullptr;     // receives what is recorded
  unsigned long mContext = 0;
  unsigned long mMarker = 0;  // a resource of the control connection, so that the recording includes it
  unsigned long mClientBase = 0, mControlBase = 0;
  int mCount = 0;
  bool mStarted = false;
  bool mMarkerSeen = false;
};

}  // namespace kvtest
