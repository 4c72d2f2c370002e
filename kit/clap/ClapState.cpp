// State save and load on the main thread, through the framed stream of ClapStateStream.
#include "ClapInstance.h"
#include "ClapStateStream.h"

namespace iplug {

bool ClapInstance::SaveState(const clap_ostream_t& stream)
{
  if (!CheckMainThread("state.save")) return false;
  IByteChunk chunk;
  return mPlugin->GetStateChunk(chunk) && WriteClapState(stream, chunk);
}

// A stream or chunk that is refused leaves every value as it was.
bool ClapInstance::LoadState(const clap_istream_t& stream)
{
  if (!CheckMainThread("state.load")) return false;
  IByteChunk chunk;
  if (!ReadClapState(stream, chunk)) {
    Log(clapabi::kLogWarning, "state.load", "stream is cut short, too long or not this plug-in's state; ignored");
    return false;
  }
  if (!mPlugin->SetStateChunk(chunk)) {
    Log(clapabi::kLogWarning, "state.load", "the plug-in refused the state; ignored");
    return false;
  }
  // No rescan notice: the host loaded this state itself and reads the values back when it wants them. Hosts take
  // a rescan of values as a change the plug-in made, and would mark the freshly loaded project modified.
  return true;
}

}  // namespace iplug
