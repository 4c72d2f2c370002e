#include "Player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {
namespace {

bool On(double value) { return value != 0.0; }  // NaN counts as on

float SourceSample(const std::vector<float>& channel, int64_t index)
{
  return index >= 0 && uint64_t(index) < channel.size() ? channel[size_t(index)] : 0.0f;
}

// n samples of a source from index first on, times gain; silence outside it or without one.
void SourceSpan(const PreparedSource* source, int64_t first, float gain, int n, float* left, float* right)
{
  for (int j = 0; j < n; ++j) {
    left[j] = source ? gain * SourceSample(source->left, first + j) : 0.0f;
    right[j] = source ? gain * SourceSample(source->right, first + j) : 0.0f;
  }
}

int64_t Bounded(int64_t position) { return std::clamp(position, -Player::kMaxPosition, Player::kMaxPosition); }

float Finite(double value) { return kelvara::Finite(float(value)); }

}  // namespace

void Player::Init(double sampleRate, bool liveInput)
{
  mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
  mLiveInput = liveInput;
  mCrossfade = std::max<int32_t>(16, int32_t(std::lround(0.015 * mSampleRate)));
  // sin of the fade angle for every step of a crossfade; the fade-out's cos is the same table read backwards.
  mFadeTable.resize(size_t(mCrossfade) + 1);
  for (int32_t c = 0; c <= mCrossfade; ++c)
    mFadeTable[size_t(c)] = std::sin(float(c) / float(mCrossfade) * std::numbers::pi_v<float> * 0.5f);
  // A gain change in progress reads the table: it takes its end at once.
  for (Voice& v : mVoices)
    if (v.gainCounter >= 0) {
      v.gain = v.targetGain;
      v.gainCounter = -1;
    }
  mConvolver.Init(mSampleRate);
  mWetMix = 0.0f;
}

void Player::DrainCommands()
{
  while (const AudioCommand* c = mCommands.Peek()) {
    const AudioCommand copy = *c;
    if (!Execute(copy)) return;  // tried again next block, once the user-interface thread took our returns
    mCommands.Drop();
  }
}

bool Player::Execute(const AudioCommand& c)
{
  switch (CommandKind(c.kind)) {
    case CommandKind::SetSource: {
      const PreparedSource*& slot = c.side ? mSourceB : mSourceA;
      if (slot && !Retire(slot)) return false;
      // The same samples anew: the voices move over to them unheard.
      const bool same = On(c.value) && slot && c.source;
      if (same)
        for (Voice& v : mVoices)
          if (v.source == slot) v.source = c.source;
      slot = c.source;
      ReturnRetiredSources();
      if (!same && (c.side ? 1 : 0) == mSelected) RestartSelectedSide();
      return true;
    }
    case CommandKind::SetGain:
      if (!std::isfinite(c.value)) return true;
      (c.side ? mGainB : mGainA) = float(c.value);
      if ((c.side ? 1 : 0) == mSelected) RestartSelectedSide();
      return true;
    case CommandKind::SetOffset:
      mBOffset = Bounded(c.position);
      if (mSelected == 1 && mLocked) RestartSelectedSide();
      return true;
    case CommandKind::SetLock: {
      const bool on = On(c.value);
      if (mLocked && !on) {
        mFreeB = mBOffset + mTimeline;
        mLocked = false;
      } else if (!mLocked && on) {
        mLocked = true;
        if (mFreeB != mBOffset + mTimeline && mSelected == 1) RestartSelectedSide();
      }
      return true;
    }
    case CommandKind::SelectSide: {
      const uint8_t side = c.side ? 1 : 0;
      if (side == mSelected) return true;
      FadeOutSide(mSelected);
      mSelected = side;
      StartVoice(side);
      return true;
    }
    case CommandKind::SetPlaying: {
      const bool on = On(c.value);
      if (on == mPlaying) return true;
      mPlaying = on;
      if (on) {
        StartVoice(mSelected);
      } else {
        FadeOutSide(1);
        if (!mLiveInput) FadeOutSide(0);
      }
      return true;
    }
    case CommandKind::Seek: {
      if (mLiveInput) return true;
      const int64_t target = std::max<int64_t>(Bounded(c.position), 0);
      if (!mLocked) mFreeB += target - mTimeline;
      mTimeline = target;
      RestartSelectedSide();
      return true;
    }
    case CommandKind::SeekB:
      if (!mLiveInput && mLocked) {
        mTimeline = std::max<int64_t>(Bounded(c.position) - mBOffset, 0);
      } else {
        mLocked = false;
        mFreeB = std::max<int64_t>(Bounded(c.position), 0);
      }
      if (!(mLiveInput && mSelected == 0)) RestartSelectedSide();
      return true;
    case CommandKind::SetCue:
      mLoop = On(c.value) && Bounded(c.position2) > Bounded(c.position);
      mCueStart = std::max<int64_t>(Bounded(c.position), 0);
      mCueEnd = Bounded(c.position2);
      return true;
    case CommandKind::SetMono:
      mMono = On(c.value);
      return true;
    case CommandKind::SetKernel:
      // The displaced kernel must go back; with the return ring full the command waits.
      if (mPreviousKernel) {
        if (!mKernelReturns.TryPush(mPreviousKernel)) return false;
      }
      mPreviousKernel = mKernel;
      mKernel = c.kernel;
      mKernelCrossfadeBlocks = 1;
      return true;
  }
  return true;  // unknown kinds are consumed
}

bool Player::Retire(const PreparedSource* source)
{
  Retired* freeEntry = nullptr;
  for (Retired& r : mRetired) {
    if (r.source == source) {
      ++r.count;
      return true;
    }
    if (!r.source && !freeEntry) freeEntry = &r;
  }
  if (!freeEntry) return false;
  *freeEntry = {source, 1};
  return true;
}

void Player::ReturnRetiredSources()
{
  for (Retired& r : mRetired) {
    if (!r.source) continue;
    bool returnable = r.source == mSourceA || r.source == mSourceB;
    if (!returnable) {
      returnable = true;
      for (const Voice& v : mVoices)
        if (v.active && v.source == r.source) returnable = false;
    }
    if (!returnable) continue;
    while (r.count > 0 && mSourceReturns.TryPush(r.source)) --r.count;
    if (r.count == 0) r.source = nullptr;
  }
}

void Player::StartVoice(uint8_t side)
{
  bool live = false;
  const PreparedSource* source = nullptr;
  if (!mPlaying) {
    if (!(side == 0 && mLiveInput)) return;
    live = true;
  } else if (side == 0 && mLiveInput) {
    live = true;
  } else {
    source = side ? mSourceB : mSourceA;
    if (!source) return;
  }
  const int64_t position = side == 0 ? mTimeline : (mLocked ? mBOffset + mTimeline : mFreeB);
  const float gain = side ? mGainB : mGainA;

  // A voice of this side that plays the very samples the new one would carries on instead, at the new gain: two
  // copies of one signal crossfaded at equal power would sum to up to 3 dB above either. One fading out turns round
  // at the weight it has reached.
  auto samePlay = [&](const Voice& v) {
    return v.active && v.side == side && v.live == live && (live || (v.source == source && v.position == position));
  };
  Voice* same = nullptr;
  for (Voice& v : mVoices)
    if (samePlay(v) && (!same || (same->fadingOut && !v.fadingOut))) same = &v;
  if (same) {
    if (same->fadingOut) {
      same->fadingOut = false;
      same->fadeCounter = same->fadeLength - same->fadeCounter;
      if (same->fadeCounter >= same->fadeLength) same->fadeCounter = -1;
    }
    MoveGain(*same, gain);
    return;
  }

  Voice* slot = nullptr;
  for (Voice& v : mVoices)
    if (!v.active) {
      slot = &v;
      break;
    }
  if (!slot)
    for (Voice& v : mVoices)
      if (v.fadingOut) {
        slot = &v;
        break;
      }
  if (!slot) slot = &mVoices[0];

  Voice& v = *slot;
  v.active = true;
  v.live = live;
  v.advancing = !live;
  v.source = source;
  v.side = side;
  // Before the first frame nothing sounded to fade from: the host's mix passes unchanged from the start.
  v.fadeCounter = live && !mOutputStarted ? -1 : 0;
  v.fadingOut = false;
  v.fadeLength = mCrossfade;
  v.position = position;
  v.gain = gain;
  v.targetGain = gain;
  v.gainCounter = -1;
  ReturnRetiredSources();
}

void Player::MoveGain(Voice& v, float gain)
{
  if (gain == (v.gainCounter >= 0 ? v.targetGain : v.gain)) return;
  v.gainFrom = v.gain;
  v.targetGain = gain;
  v.gainCounter = 0;
}

void Player::FadeOutSide(uint8_t side)
{
  for (Voice& v : mVoices) {
    if (!v.active || v.fadingOut || v.side != side) continue;
    // A voice still fading in turns round at the weight it has reached.
    v.fadeCounter = v.fadeCounter >= 0 ? std::max(0, mCrossfade - v.fadeCounter) : 0;
    v.fadingOut = true;
    v.fadeLength = mCrossfade;
  }
}

void Player::RestartSelectedSide()
{
  FadeOutSide(mSelected);
  StartVoice(mSelected);
}

void Player::FilterSample(float& left, float& right)
{
  float filteredLeft = 0.0f, filteredRight = 0.0f;
  if (mConvolver.Process(left, right, mKernel, mPreviousKernel, mKernelCrossfadeBlocks > 0, filteredLeft,
                         filteredRight) &&
      mKernelCrossfadeBlocks > 0)
    --mKernelCrossfadeBlocks;
  const float step = 1.0f / float(kFilterBlock);
  mWetMix = std::clamp(mWetMix + (mKernel ? step : -step), 0.0f, 1.0f);
  if (mWetMix >= 1.0f) {
    left = filteredLeft;
    right = filteredRight;
  } else if (mWetMix > 0.0f) {
    // Equal power between two copies of the signal that are half a kernel apart.
    const float a = mWetMix * float(std::numbers::pi / 2);
    const float c = std::cos(a), s = std::sin(a);
    left = c * left + s * filteredLeft;
    right = c * right + s * filteredRight;
  }
}

void Player::ReturnKernelAtBlockEnd()
{
  if (mKernelCrossfadeBlocks != 0 || !mPreviousKernel) return;
  if (!mKernel && mWetMix > 0.0f) return;
  if (mKernelReturns.TryPush(mPreviousKernel)) mPreviousKernel = nullptr;
}

void Player::MixVoices(float liveL, float liveR, float& sumL, float& sumR)
{
  for (Voice& v : mVoices) {
    if (!v.active) continue;
    float l = 0.0f, r = 0.0f;
    if (v.live) {
      l = liveL;
      r = liveR;
    } else if (v.source) {
      l = SourceSample(v.source->left, v.position);
      r = SourceSample(v.source->right, v.position);
    }
    float w;
    if (v.fadeCounter >= 0 && v.fadeLength == mCrossfade) {
      w = mFadeTable[size_t(v.fadingOut ? mCrossfade - v.fadeCounter : v.fadeCounter)];
    } else if (v.fadeCounter >= 0) {  // a fade begun before the rate changed
      const float x = float(v.fadeCounter) / float(v.fadeLength) * std::numbers::pi_v<float> * 0.5f;
      w = v.fadingOut ? std::cos(x) : std::sin(x);
    } else {
      w = v.fadingOut ? 0.0f : 1.0f;
    }
    if (v.gainCounter >= 0) {
      // Along sin^2 of the fade angle: monotonic, so the level never passes the louder of the two gains.
      const float s = mFadeTable[size_t(std::min(v.gainCounter, mCrossfade))];
      v.gain = std::lerp(v.gainFrom, v.targetGain, s * s);
      if (++v.gainCounter > mCrossfade) {
        v.gain = v.targetGain;
        v.gainCounter = -1;
      }
    }
    if (v.advancing) ++v.position;
    if (v.fadeCounter >= 0 && ++v.fadeCounter >= v.fadeLength) v.fadeCounter = -1;
    if (v.fadingOut && v.fadeCounter < 0) {
      v.active = false;
      ReturnRetiredSources();
    }
    sumL += v.gain * l * w;
    sumR += v.gain * r * w;
  }
}

Player::Voice* Player::SteadyVoice()
{
  Voice* steady = nullptr;
  for (Voice& v : mVoices) {
    if (!v.active) continue;
    if (steady || v.fadeCounter >= 0 || v.fadingOut || v.gainCounter >= 0) return nullptr;
    steady = &v;
  }
  return steady;
}

void Player::Process(const double* const* inputs, int nInputs, double* const* outputs, int frames, bool running,
                     double hostPosition)
{
  DrainCommands();
  // Nobody reads the history while no editor is shown: it is not written then.
  const bool history = mHistory && mHistory->Wanted();
  if (history) mHistory->Announce(uint64_t(std::max(frames, 0)));
  const int n = inputs ? std::max(nInputs, 0) : 0;
  const double* inL = n > 0 ? inputs[0] : nullptr;
  const double* inR = n > 1 ? inputs[1] : inL;

  if (mLiveInput) {
    const double kLimit = double(kMaxPosition);
    const int64_t host = std::isfinite(hostPosition) ? int64_t(std::clamp(hostPosition, -kLimit, kLimit)) : 0;
    const int64_t h = std::max<int64_t>(host, 0);
    if (running != mPlaying) {
      mPlaying = running;
      if (running) {
        mTimeline = h;
        if (mSelected == 1) StartVoice(1);
      } else {
        FadeOutSide(1);
      }
    }
    if (mPlaying) {
      const int64_t d = host > mTimeline ? host - mTimeline : mTimeline - host;
      mTimeline = h;
      if (d > mCrossfade && mSelected == 1 && mLocked) RestartSelectedSide();  // the host jumped
    }
    if (mSelected == 0) {
      bool liveVoice = false;
      for (const Voice& v : mVoices)
        if (v.active && v.live && !v.fadingOut) liveVoice = true;
      if (!liveVoice) StartVoice(0);
    }
  }

  const int from = mBlockPaths ? PlaySteadily(inL, inR, outputs, std::max(frames, 0), history) : 0;

  // From here sample by sample. One voice playing with no fade or gain change running is mixed alone, and while
  // the filter has nothing to do the convolver only keeps the signal for a filter that may come.
  Voice* steady = SteadyVoice();
  const bool filterIdle = FilterIdle();

  for (int i = from; i < frames; ++i) {
    // A sample from the host that is not a number is heard as silence: it would linger in the listening filter.
    const float liveL = inL ? Finite(inL[i]) : 0.0f;
    const float liveR = inR ? Finite(inR[i]) : 0.0f;

    float sumL = 0.0f, sumR = 0.0f;
    if (steady) {
      float l = liveL, r = liveR;
      if (!steady->live) {
        l = steady->source ? SourceSample(steady->source->left, steady->position) : 0.0f;
        r = steady->source ? SourceSample(steady->source->right, steady->position) : 0.0f;
      }
      if (steady->advancing) ++steady->position;
      sumL += steady->gain * l;
      sumR += steady->gain * r;
    } else {
      MixVoices(liveL, liveR, sumL, sumR);
    }

    if (history) {
      float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
      int64_t framePosition = mTimeline;
      bool write = true;
      if (mLiveInput) {
        aL = liveL * mGainA;
        aR = liveR * mGainA;
        framePosition = mTimeline + i;
      } else if (mPlaying) {
        if (mSourceA) {
          aL = mGainA * SourceSample(mSourceA->left, mTimeline);
          aR = mGainA * SourceSample(mSourceA->right, mTimeline);
        }
      } else {
        write = false;
      }
      if (write) {
        if (mPlaying && mSourceB) {
          const int64_t index = mLocked ? mBOffset + framePosition : mFreeB;
          bL = mGainB * SourceSample(mSourceB->left, index);
          bR = mGainB * SourceSample(mSourceB->right, index);
        }
        mHistory->Write(aL, aR, bL, bR, framePosition);
      }
    }

    if (filterIdle)
      mConvolver.ProcessDry(sumL, sumR);
    else
      FilterSample(sumL, sumR);
    if (mMono) sumL = sumR = (sumL + sumR) * 0.5f;
    outputs[0][i] = sumL;
    outputs[1][i] = sumR;

    if (mPlaying && !mLiveInput) {
      ++mTimeline;
      if (!mLocked) ++mFreeB;
      if (mLoop && mTimeline >= mCueEnd) {
        mTimeline = mCueStart;
        if (!mLocked) mFreeB += mCueStart - mCueEnd;
        RestartSelectedSide();
        steady = nullptr;
      }
    } else if (mPlaying && !mLocked) {
      ++mFreeB;
    }
  }

  if (mLiveInput && mPlaying) mTimeline += frames;
  if (frames > 0) mOutputStarted = true;
  ReturnKernelAtBlockEnd();
  if (mHistory) mHistory->SetSideB(mPlaying && mSourceB);

  mPubTimeline.store(mTimeline, std::memory_order_relaxed);
  mPubB.store(mLocked ? mBOffset + mTimeline : mFreeB, std::memory_order_relaxed);
  mPubPlaying.store(mPlaying, std::memory_order_relaxed);
  mPubSide.store(mSelected, std::memory_order_relaxed);
}

bool Player::FilterIdle() const
{
  return !mKernel && !mPreviousKernel && mWetMix == 0.0f && mKernelCrossfadeBlocks == 0;
}

int Player::PlaySteadily(const double* inL, const double* inR, double* const* outputs, int frames, bool history)
{
  int i = 0;
  while (i < frames) {
    // Steady: at most one voice sounds, without a fade or a gain change, and the filter is not in use.
    Voice* steady = SteadyVoice();
    if (!FilterIdle()) return i;
    if (!steady)
      for (const Voice& v : mVoices)
        if (v.active) return i;
    const bool transport = mPlaying && !mLiveInput;
    int n = std::min(frames - i, kChunk);
    if (transport && mLoop) n = int(std::clamp<int64_t>(mCueEnd - mTimeline, 1, n));  // up to the loop's wrap
    PlayChunk(steady, inL, inR, outputs, i, n, history);
    i += n;
    if (transport && mLoop && mTimeline >= mCueEnd) {
      mTimeline = mCueStart;
      if (!mLocked) mFreeB += mCueStart - mCueEnd;
      RestartSelectedSide();
      return i;  // the wrap's crossfade goes sample by sample
    }
  }
  return i;
}

void Player::PlayChunk(Voice* steady, const double* inL, const double* inR, double* const* outputs, int at,
                       int n, bool history)
{
  float* sumL = mChunk[0];
  float* sumR = mChunk[1];
  if (!steady || (steady->live && !inL)) {
    std::fill(sumL, sumL + n, 0.0f);
    std::fill(sumR, sumR + n, 0.0f);
  } else if (steady->live) {
    // A sample from the host that is not a number is heard as silence: it would linger in the listening filter.
    for (int j = 0; j < n; ++j) {
      sumL[j] = steady->gain * Finite(inL[at + j]);
      sumR[j] = steady->gain * Finite(inR[at + j]);
    }
  } else {
    SourceSpan(steady->source, steady->position, steady->gain, n, sumL, sumR);
  }

  if (history && (mLiveInput || mPlaying)) {
    // Side A: the host's mix or source A at the timeline.
    float* aL = mChunk[2];
    float* aR = mChunk[3];
    const int64_t first = mLiveInput ? mTimeline + at : mTimeline;
    if (!mLiveInput) {
      SourceSpan(mSourceA, mTimeline, mGainA, n, aL, aR);
    } else if (inL) {
      for (int j = 0; j < n; ++j) {
        aL[j] = Finite(inL[at + j]) * mGainA;
        aR[j] = Finite(inR[at + j]) * mGainA;
      }
    } else {
      std::fill(aL, aL + n, 0.0f);
      std::fill(aR, aR + n, 0.0f);
    }
    float* bL = nullptr;
    float* bR = nullptr;
    if (mPlaying && mSourceB) {
      bL = mChunk[4];
      bR = mChunk[5];
      SourceSpan(mSourceB, mLocked ? mBOffset + first : mFreeB, mGainB, n, bL, bR);
    }
    mHistory->WriteBlock(aL, aR, bL, bR, first, n);
  }

  // Out, and into the convolver, which keeps the signal for a filter that may come.
  double* outL = outputs[0] + at;
  double* outR = outputs[1] + at;
  if (mMono) {
    for (int j = 0; j < n; ++j) outL[j] = outR[j] = (sumL[j] + sumR[j]) * 0.5f;
  } else {
    for (int j = 0; j < n; ++j) {
      outL[j] = sumL[j];
      outR[j] = sumR[j];
    }
  }
  mConvolver.ProcessDryBlock(sumL, sumR, n);

  if (steady && steady->advancing) steady->position += n;
  if (mPlaying && !mLiveInput) {
    mTimeline += n;
    if (!mLocked) mFreeB += n;
  } else if (mPlaying && !mLocked) {
    mFreeB += n;
  }
}

}  // namespace kelvara
