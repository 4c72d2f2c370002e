#include "NanoVGBackend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

// NanoVG's flush switches GL's scissor off before it draws; a frame drawn over the last one keeps it on, so only the
// changed part of the window is rasterised. It also uploads all of the frame's vertices at every flush; a frame
// drawn rectangle by rectangle flushes once per rectangle, and after the first the buffer holds them already (held
// only from there to the end of that frame's flush).
namespace {
thread_local bool tKeepScissor = false;
thread_local bool tVerticesHeld = false;
void DisableUnlessScissorKept(GLenum cap)
{
  if (cap != GL_SCISSOR_TEST || !tKeepScissor) glDisable(cap);
}
void BufferDataUnlessHeld(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
  if (target != GL_ARRAY_BUFFER || !tVerticesHeld) glBufferData(target, size, data, usage);
}
}  // namespace
#define glDisable DisableUnlessScissorKept
#define glBufferData BufferDataUnlessHeld
#define NANOVG_GL2_IMPLEMENTATION 1
#include <nanovg_gl.h>
#undef glDisable
#undef glBufferData

#include "DrawnCalls.h"
#include "TextRuns.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace iplug::igraphics {

namespace {

// NanoVG's GL 2 renderer's own calls (the same for every context), which the recording calls pass on to.
decltype(NVGparams::renderFill) gRenderFill = nullptr;
decltype(NVGparams::renderStroke) gRenderStroke = nullptr;
decltype(NVGparams::renderTriangles) gRenderTriangles = nullptr;
decltype(NVGparams::renderUpdateTexture) gRenderUpdateTexture = nullptr;
decltype(NVGparams::renderFlush) gRenderFlush = nullptr;

// What one context drew in its last frame, and what its next frame asks.
struct ContextFrames {
  std::vector<DrawnCall> last, now;
  bool lastValid = false;
  int lastWidth = 0, lastHeight = 0;
  IColor lastBackground;
  std::vector<RetainedPicture*> lastBackdrops;
  std::vector<int> changedImages;  // updated since the last frame
  bool callsLost = false;          // a call the renderer did not take: its calls and ours no longer pair up
  const FrameUpdate* update = nullptr;
  TileRegion drawn;
  DrawnCallDiff diff;
  std::vector<GLNVGcall> subset;
  // A picture of the frame's first calls (the panels and labels under what moves) kept while they stay as they
  // are, so that a frame copies it in instead of rasterising them again under every change.
  RetainedPicture ground;
  std::vector<uint64_t> groundKeys;
  IColor groundBackground;
  int stillFrames = 0, stillCalls = 0;  // frames in a row whose first stillCalls calls stayed as they were
};

std::mutex gContextsMutex;
std::map<const void*, std::unique_ptr<ContextFrames>> gContexts;

// The context whose frame is being recorded on this thread.
thread_local const void* tFrameContext = nullptr;
thread_local ContextFrames* tFrame = nullptr;

ContextFrames* Recording(void* uptr) { return uptr == tFrameContext ? tFrame : nullptr; }

// A call's box in the frame's pixels, its scissor applied, rounded out with two pixels of slack for the antialiased
// edges; empty when the scissor leaves nothing.
void Box(const NVGscissor* scissor, float x0, float y0, float x1, float y1, DrawnCall& call)
{
  call.x0 = call.y0 = call.x1 = call.y1 = 0;
  if (!(x1 >= x0 && y1 >= y0)) return;
  if (scissor && scissor->extent[0] >= 0) {
    // The scissor is a rectangle of half sizes `extent` placed by its transform.
    const float* t = scissor->xform;
    const float ex = std::abs(t[0]) * scissor->extent[0] + std::abs(t[2]) * scissor->extent[1];
    const float ey = std::abs(t[1]) * scissor->extent[0] + std::abs(t[3]) * scissor->extent[1];
    x0 = std::max(x0, t[4] - ex);
    y0 = std::max(y0, t[5] - ey);
    x1 = std::min(x1, t[4] + ex);
    y1 = std::min(y1, t[5] + ey);
    if (!(x1 >= x0 && y1 >= y0)) return;
  }
  const float limit = float(1 << 24);
  call.x0 = int(std::floor(std::clamp(x0 - 2.f, -limit, limit)));
  call.y0 = int(std::floor(std::clamp(y0 - 2.f, -limit, limit)));
  call.x1 = int(std::ceil(std::clamp(x1 + 2.f, -limit, limit)));
  call.y1 = int(std::ceil(std::clamp(y1 + 2.f, -limit, limit)));
}

void Extend(const NVGvertex* verts, int count, float& x0, float& y0, float& x1, float& y1)
{
  for (int i = 0; i < count; ++i) {
    x0 = std::min(x0, verts[i].x);
    y0 = std::min(y0, verts[i].y);
    x1 = std::max(x1, verts[i].x);
    y1 = std::max(y1, verts[i].y);
  }
}

uint64_t HashCommon(uint64_t kind, const NVGpaint* paint, const NVGcompositeOperationState& op,
                    const NVGscissor* scissor, float fringe)
{
  uint64_t h = HashBytes(paint, sizeof(NVGpaint), kind);
  h = HashBytes(&op, sizeof(op), h);
  h = HashBytes(scissor, sizeof(NVGscissor), h);
  return HashBytes(&fringe, sizeof(fringe), h);
}

uint64_t HashPaths(const NVGpath* paths, int npaths, bool fills, uint64_t h)
{
  for (int i = 0; i < npaths; ++i) {
    const int flags[4] = {fills ? paths[i].nfill : 0, paths[i].nstroke, paths[i].convex, paths[i].closed};
    h = HashBytes(flags, sizeof(flags), h);
    if (fills) h = HashBytes(paths[i].fill, size_t(paths[i].nfill) * sizeof(NVGvertex), h);
    h = HashBytes(paths[i].stroke, size_t(paths[i].nstroke) * sizeof(NVGvertex), h);
  }
  return h;
}

// Keeps the call's record when the renderer took the call.
void Record(ContextFrames& f, GLNVGcontext* gl, int callsBefore, DrawnCall&& call)
{
  if (gl->ncalls != callsBefore + 1) {
    f.callsLost = true;
    return;
  }
  f.now.push_back(call);
}

void RecordingFill(void* uptr, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe,
                   const float* bounds, const NVGpath* paths, int npaths)
{
  ContextFrames* f = Recording(uptr);
  auto* gl = static_cast<GLNVGcontext*>(uptr);
  const int callsBefore = gl->ncalls;
  gRenderFill(uptr, paint, op, scissor, fringe, bounds, paths, npaths);
  if (!f) return;
  DrawnCall call;
  call.key = HashPaths(paths, npaths, true, HashBytes(bounds, 4 * sizeof(float), HashCommon(1, paint, op, scissor, fringe)));
  call.image = paint->image;
  // The bounds are the path's; its antialiased fringe lies in the stroke vertices.
  float x0 = bounds[0], y0 = bounds[1], x1 = bounds[2], y1 = bounds[3];
  for (int i = 0; i < npaths; ++i) Extend(paths[i].stroke, paths[i].nstroke, x0, y0, x1, y1);
  Box(scissor, x0, y0, x1, y1, call);
  Record(*f, gl, callsBefore, std::move(call));
}

void RecordingStroke(void* uptr, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe,
                     float strokeWidth, const NVGpath* paths, int npaths)
{
  ContextFrames* f = Recording(uptr);
  auto* gl = static_cast<GLNVGcontext*>(uptr);
  const int callsBefore = gl->ncalls;
  gRenderStroke(uptr, paint, op, scissor, fringe, strokeWidth, paths, npaths);
  if (!f) return;
  DrawnCall call;
  call.key = HashPaths(paths, npaths, false,
                       HashBytes(&strokeWidth, sizeof(strokeWidth), HashCommon(2, paint, op, scissor, fringe)));
  call.image = paint->image;
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  for (int i = 0; i < npaths; ++i) Extend(paths[i].stroke, paths[i].nstroke, x0, y0, x1, y1);
  Box(scissor, x0, y0, x1, y1, call);
  Record(*f, gl, callsBefore, std::move(call));
}

void RecordingTriangles(void* uptr, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor,
                        const NVGvertex* verts, int nverts, float fringe)
{
  ContextFrames* f = Recording(uptr);
  auto* gl = static_cast<GLNVGcontext*>(uptr);
  const int callsBefore = gl->ncalls;
  gRenderTriangles(uptr, paint, op, scissor, verts, nverts, fringe);
  if (!f) return;
  DrawnCall call;
  call.key = HashBytes(verts, size_t(std::max(nverts, 0)) * sizeof(NVGvertex), HashCommon(3, paint, op, scissor, fringe));
  call.image = paint->image;
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  Extend(verts, nverts, x0, y0, x1, y1);
  Box(scissor, x0, y0, x1, y1, call);
  Record(*f, gl, callsBefore, std::move(call));
}

int RecordingUpdateTexture(void* uptr, int image, int x, int y, int w, int h, const unsigned char* data)
{
  {
    std::lock_guard<std::mutex> lock(gContextsMutex);
    const auto it = gContexts.find(uptr);
    if (it != gContexts.end()) {
      std::vector<int>& changed = it->second->changedImages;
      if (std::find(changed.begin(), changed.end(), image) == changed.end()) changed.push_back(image);
    }
  }
  return gRenderUpdateTexture(uptr, image, x, y, w, h, data);
}

// Draws the calls [first, last) (those that meet `within` only, clipped to it by GL's scissor, when given: pixels
// from the top-left corner), and keeps the frame's calls for another pass.
void FlushCalls(GLNVGcontext* gl, ContextFrames& f, int first, int last, const TileRegion::Rect* within,
                int frameHeight)
{
  f.subset.clear();
  for (int i = first; i < std::min(last, gl->ncalls); ++i) {
    const DrawnCall& c = f.now[size_t(i)];
    if (!within || (c.x1 > within->x && c.x0 < within->x + within->width && c.y1 > within->y &&
                    c.y0 < within->y + within->height))
      f.subset.push_back(gl->calls[i]);
  }
  if (f.subset.empty()) return;
  GLNVGcall* calls = gl->calls;
  const int ncalls = gl->ncalls, nverts = gl->nverts, npaths = gl->npaths, nuniforms = gl->nuniforms;
  gl->calls = f.subset.data();
  gl->ncalls = int(f.subset.size());
  if (within) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(within->x, frameHeight - within->y - within->height, within->width, within->height);
    tKeepScissor = true;
  }
  gRenderFlush(gl);
  tVerticesHeld = true;
  if (within) {
    tKeepScissor = false;
    glDisable(GL_SCISSOR_TEST);
  }
  gl->calls = calls;
  gl->ncalls = ncalls;
  gl->nverts = nverts;
  gl->npaths = npaths;
  gl->nuniforms = nuniforms;
}

// How many of the frame's first calls draw what they drew in the last frame.
int StillCalls(const ContextFrames& f)
{
  const size_t n = std::min(f.now.size(), f.last.size());
  size_t i = 0;
  while (i < n && f.now[i].key == f.last[i].key && !ShowsChangedImage(f.now[i], f.changedImages)) ++i;
  return int(i);
}

// The kept ground holds the frame's first calls as they are now, at its size and on its background.
bool GroundHolds(const ContextFrames& f, const FrameUpdate& u)
{
  if (!f.ground.Valid() || f.groundKeys.empty() || f.groundKeys.size() > f.now.size() || !u.backdrops.empty() ||
      f.ground.Width() != u.width || f.ground.Height() != u.height || !(f.groundBackground == u.background))
    return false;
  for (size_t i = 0; i < f.groundKeys.size(); ++i)
    if (f.now[i].key != f.groundKeys[i] || ShowsChangedImage(f.now[i], f.changedImages)) return false;
  return true;
}

void ClearWithin(const std::vector<TileRegion::Rect>& rects, int frameHeight, const IColor& color, bool colour)
{
  glEnable(GL_SCISSOR_TEST);
  glClearColor(float(color.R) / 255.f, float(color.G) / 255.f, float(color.B) / 255.f, float(color.A) / 255.f);
  glClearStencil(0);
  glClearDepth(1);
  for (const TileRegion::Rect& r : rects) {
    glScissor(r.x, frameHeight - r.y - r.height, r.width, r.height);
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

void RecordingFlush(void* uptr)
{
  ContextFrames* f = Recording(uptr);
  if (!f || !f->update) {
    gRenderFlush(uptr);
    return;
  }
  auto* gl = static_cast<GLNVGcontext*>(uptr);
  const FrameUpdate& u = *f->update;
  const int w = u.width, h = u.height;
  const bool over = u.overLastFrame && f->lastValid && !f->callsLost && f->lastWidth == w && f->lastHeight == h &&
                    f->lastBackground == u.background && f->lastBackdrops == u.backdrops;
  f->drawn.Reset(w, h);
  if (over) {
    f->diff.MarkChanged(f->last, f->now, f->changedImages, f->drawn);
    for (RetainedPicture* backdrop : u.backdrops) f->drawn.Add(backdrop->Changed());
  } else {
    f->drawn.AddAll();
  }
  // The ground: for a frame without backdrops (which keep their own) whose first calls (an eighth of them or more)
  // have stayed as they were for a few frames, the first calls that stayed are drawn once into a picture, which then stands for them while they
  // stay. A frame that changes one of them lets it go.
  const int still = over && u.backdrops.empty() && !f->callsLost ? StillCalls(*f) : 0;
  const bool enoughStill = still >= std::max(8, int(f->now.size()) / 8);
  f->stillCalls = enoughStill ? (f->stillFrames > 0 ? std::min(f->stillCalls, still) : still) : 0;
  f->stillFrames = enoughStill ? f->stillFrames + 1 : 0;
  int groundCalls = GroundHolds(*f, u) ? int(f->groundKeys.size()) : 0;
  if (groundCalls == 0) f->groundKeys.clear();
  constexpr int kStillFramesForGround = 4;
  if (groundCalls == 0 && f->stillFrames >= kStillFramesForGround && f->ground.BeginDrawing(w, h, u.background)) {
    glViewport(0, 0, w, h);
    FlushCalls(gl, *f, 0, f->stillCalls, nullptr, h);
    f->ground.EndDrawing(false);
    f->ground.ForgetChanged();
    f->groundBackground = u.background;
    for (int i = 0; i < f->stillCalls; ++i) f->groundKeys.push_back(f->now[size_t(i)].key);
    groundCalls = f->stillCalls;
  }
  glViewport(0, 0, w, h);
  if (!over) {
    // A software renderer finishes what it holds of a frame before a copy between framebuffers, and a clear before
    // it would cost a pass of its own: the window's colour is cleared only when no backdrop covers it, after them.
    for (RetainedPicture* backdrop : u.backdrops) backdrop->CopyToFramebuffer();
    if (groundCalls > 0) f->ground.CopyToFramebuffer();
    ClearFramebuffer(w, h, u.background, u.backdrops.empty() && groundCalls == 0, true);
    FlushCalls(gl, *f, groundCalls, gl->ncalls, nullptr, h);
  } else if (!f->drawn.Empty()) {
    const std::vector<TileRegion::Rect> rects = f->drawn.Rects();
    for (RetainedPicture* backdrop : u.backdrops) backdrop->CopyToFramebuffer(rects);
    if (groundCalls > 0) f->ground.CopyToFramebuffer(rects);
    ClearWithin(rects, h, u.background, u.backdrops.empty() && groundCalls == 0);
    glViewport(0, 0, w, h);
    for (const TileRegion::Rect& r : rects) FlushCalls(gl, *f, groundCalls, gl->ncalls, &r, h);
  }
  for (RetainedPicture* backdrop : u.backdrops) backdrop->ForgetChanged();
  tVerticesHeld = false;
  gl->nverts = gl->npaths = gl->ncalls = gl->nuniforms = 0;
  f->last.swap(f->now);
  f->now.clear();
  f->lastValid = !f->callsLost;
  f->callsLost = false;
  f->lastWidth = w;
  f->lastHeight = h;
  f->lastBackground = u.background;
  f->lastBackdrops.assign(u.backdrops.begin(), u.backdrops.end());
  std::lock_guard<std::mutex> lock(gContextsMutex);
  f->changedImages.clear();
}

ContextFrames* FramesOf(NVGcontext* vg)
{
  std::lock_guard<std::mutex> lock(gContextsMutex);
  const auto it = gContexts.find(nvgInternalParams(vg)->userPtr);
  return it == gContexts.end() ? nullptr : it->second.get();
}

}  // namespace

NVGcontext* CreateNanoVGContext()
{
  NVGcontext* vg = nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
  if (!vg) return nullptr;
  NVGparams* params = nvgInternalParams(vg);
  gRenderFill = params->renderFill;
  gRenderStroke = params->renderStroke;
  gRenderTriangles = params->renderTriangles;
  gRenderUpdateTexture = params->renderUpdateTexture;
  gRenderFlush = params->renderFlush;
  params->renderFill = RecordingFill;
  params->renderStroke = RecordingStroke;
  params->renderTriangles = RecordingTriangles;
  params->renderUpdateTexture = RecordingUpdateTexture;
  params->renderFlush = RecordingFlush;
  std::lock_guard<std::mutex> lock(gContextsMutex);
  gContexts[params->userPtr] = std::make_unique<ContextFrames>();
  return vg;
}

void DeleteNanoVGContext(NVGcontext* vg)
{
  if (!vg) return;
  ForgetTextRuns(vg);
  const void* uptr = nvgInternalParams(vg)->userPtr;
  if (tFrameContext == uptr) {
    tFrameContext = nullptr;
    tFrame = nullptr;
  }
  std::unique_ptr<ContextFrames> frames;
  {
    std::lock_guard<std::mutex> lock(gContextsMutex);
    const auto it = gContexts.find(uptr);
    if (it != gContexts.end()) {
      frames = std::move(it->second);
      gContexts.erase(it);
    }
  }
  frames.reset();  // its ground's GL objects go while the context is still there
  nvgDeleteGL2(vg);
}

void BeginFrameUpdate(NVGcontext* vg, const FrameUpdate& update)
{
  tFrame = FramesOf(vg);
  tFrameContext = tFrame ? nvgInternalParams(vg)->userPtr : nullptr;
  if (!tFrame) return;
  tFrame->update = &update;
  tFrame->now.clear();
  tFrame->callsLost = false;
}

const TileRegion* EndFrameUpdate(NVGcontext* vg)
{
  ContextFrames* f = FramesOf(vg);
  if (tFrame == f) {
    tFrame = nullptr;
    tFrameContext = nullptr;
  }
  if (!f || !f->update) return nullptr;
  f->update = nullptr;
  return &f->drawn;
}

void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color, bool colour, bool stencil)
{
  glViewport(0, 0, pixelWidth, pixelHeight);
  glClearColor(float(color.R) / 255.f, float(color.G) / 255.f, float(color.B) / 255.f, float(color.A) / 255.f);
  glClearStencil(0);
  // The depth goes with the stencil, unused: the two share their pixels, and a software renderer clears both in one
  // fill where it clears the stencil alone by reading and writing back every pixel.
  glClearDepth(1);
  if (colour || stencil)
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | (stencil ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
}

RetainedPicture::~RetainedPicture() { Release(); }

void RetainedPicture::Release()
{
  if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
  if (mColour) glDeleteTextures(1, &mColour);
  if (mStencil) glDeleteRenderbuffers(1, &mStencil);
  if (mProgram) glDeleteProgram(mProgram);
  mFramebuffer = mColour = mStencil = mProgram = 0;
  mWidth = mHeight = 0;
}

bool RetainedPicture::Resize(int pixelWidth, int pixelHeight)
{
  if (pixelWidth <= 0 || pixelHeight <= 0) return false;
  if (mFramebuffer && pixelWidth == mWidth && pixelHeight == mHeight) return true;
  Release();
  GLint framebuffer = 0, texture = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGenTextures(1, &mColour);
  glBindTexture(GL_TEXTURE_2D, mColour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Cleared, as the shadow is.
  mShadow.assign(size_t(pixelWidth) * size_t(pixelHeight) * 4, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, mShadow.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glGenFramebuffers(1, &mFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColour, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
  if (!complete) {
    Release();
    return false;
  }
  mWidth = pixelWidth;
  mHeight = pixelHeight;
  mChanged.Reset(pixelWidth, pixelHeight);
  mChanged.AddAll();
  return true;
}

bool RetainedPicture::BeginDrawing(int pixelWidth, int pixelHeight, const IColor& clear)
{
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mPrevious);
  glGetIntegerv(GL_VIEWPORT, mPreviousViewport);
  if (!Resize(pixelWidth, pixelHeight)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glGenRenderbuffers(1, &mStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, mStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, pixelWidth, pixelHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    EndDrawing();
    return false;
  }
  ClearFramebuffer(pixelWidth, pixelHeight, clear);
  return true;
}

void RetainedPicture::EndDrawing(bool keepPixels)
{
  // The stencil serves the drawing only: it goes until the next.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &mStencil);
  mStencil = 0;
  // Drawn anew: all of it changed, and the shadow learns what it now holds.
  if (mFramebuffer && !keepPixels) {
    mShadow.clear();
    mShadow.shrink_to_fit();
    mChanged.AddAll();
  } else if (mFramebuffer) {
    mShadow.resize(size_t(mWidth) * size_t(mHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, mShadow.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    mChanged.AddAll();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(mPrevious));
  glViewport(mPreviousViewport[0], mPreviousViewport[1], mPreviousViewport[2], mPreviousViewport[3]);
}

namespace {

bool Inside(int x, int y, int w, int h, int width, int height)
{
  return w > 0 && h > 0 && x >= 0 && y >= 0 && x <= width - w && y <= height - h;
}

}  // namespace

bool RetainedPicture::Read(int x, int y, int w, int h, std::vector<unsigned char>& rgba) const
{
  if (!mFramebuffer || mShadow.empty() || !Inside(x, y, w, h, mWidth, mHeight)) return false;
  const size_t row = size_t(w) * 4;
  rgba.resize(row * size_t(h));
  for (int r = 0; r < h; ++r)
    std::copy_n(mShadow.begin() + std::ptrdiff_t((size_t(mHeight - 1 - y - r) * size_t(mWidth) + size_t(x)) * 4),
                row, rgba.begin() + std::ptrdiff_t(size_t(r) * row));
  return true;
}

bool RetainedPicture::Write(int x, int y, int w, int h, const unsigned char* rgba, int rowPixels)
{
  if (!mFramebuffer || mShadow.empty() || !rgba || !Inside(x, y, w, h, mWidth, mHeight) || rowPixels < 0 ||
      (rowPixels > 0 && rowPixels < w))
    return false;
  const size_t sourceRow = size_t(rowPixels > 0 ? rowPixels : w);
  GLint texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glBindTexture(GL_TEXTURE_2D, mColour);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const size_t stride = size_t(mWidth) * 4;
  const auto source = [&](int row, int column) { return rgba + (size_t(row - y) * sourceRow + size_t(column - x)) * 4; };
  const auto shadow = [&](int row, int column) {
    return mShadow.data() + size_t(mHeight - 1 - row) * stride + size_t(column) * 4;
  };
  // Columns [left, right) of rows [top, bottom) into the shadow, whose rows lie bottom up as GL's, and from there to
  // GL as one upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, mWidth);
  const auto take = [&](int left, int right, int top, int bottom) {
    for (int r = top; r < bottom; ++r) std::memcpy(shadow(r, left), source(r, left), size_t(right - left) * 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, mHeight - bottom, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                    shadow(bottom - 1, left));
    mChanged.Add(left, top, right - left, bottom - top);
  };
  // Band by band of tiles: the runs of tiles whose part of the write differs from the shadow.
  constexpr int T = TileRegion::kTile;
  for (int top = y; top < y + h;) {
    const int bottom = std::min(y + h, (top / T + 1) * T);
    int run = -1;
    for (int left = x; left < x + w;) {
      const int end = std::min(x + w, (left / T + 1) * T);
      bool differs = false;
      for (int r = top; r < bottom && !differs; ++r)
        differs = std::memcmp(shadow(r, left), source(r, left), size_t(end - left) * 4) != 0;
      if (differs && run < 0) run = left;
      if (!differs && run >= 0) {
        take(run, left, top, bottom);
        run = -1;
      }
      left = end;
    }
    if (run >= 0) take(run, x + w, top, bottom);
    top = bottom;
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  return true;
}

bool RetainedPicture::CopyToFramebuffer() const
{
  if (!mFramebuffer) return false;
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
  glBlitFramebuffer(0, 0, mWidth, mHeight, 0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  return true;
}

namespace {

GLuint CompileShader(GLenum type, const char* source)
{
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool RetainedPicture::CopyToFramebuffer(const std::vector<TileRegion::Rect>& rects)
{
  if (rects.empty()) return true;
  if (!mProgram) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, "attribute vec2 position;\n"
                                                          "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n");
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER,
                                          "uniform sampler2D picture;\n"
                                          "uniform vec2 size;\n"
                                          "void main() { gl_FragColor = texture2D(picture, gl_FragCoord.xy / size); }\n");
    GLint linked = 0;
    if (vertex && fragment) {
      mProgram = glCreateProgram();
      glAttachShader(mProgram, vertex);
      glAttachShader(mProgram, fragment);
      glBindAttribLocation(mProgram, 0, "position");
      glLinkProgram(mProgram);
      glGetProgramiv(mProgram, GL_LINK_STATUS, &linked);
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (!linked) {
      if (mProgram) glDeleteProgram(mProgram);
      mProgram = 0;
      return false;
    }
  }
  // Two triangles per rectangle, in clip space (y up).
  mVertices.clear();
  const float sx = 2.f / float(mWidth), sy = 2.f / float(mHeight);
  for (const TileRegion::Rect& r : rects) {
    const float x0 = float(r.x) * sx - 1.f, x1 = float(r.x + r.width) * sx - 1.f;
    const float y0 = 1.f - float(r.y) * sy, y1 = 1.f - float(r.y + r.height) * sy;
    mVertices.insert(mVertices.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  GLint texture = 0, buffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  // Drawn into the frame as it stands, so the renderer takes it with the frame's other drawing (a blit sets up a
  // framebuffer of its own each time). Opaque texels, no blending: the copy is exact.
  glViewport(0, 0, mWidth, mHeight);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(mProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, mColour);
  glUniform1i(glGetUniformLocation(mProgram, "picture"), 0);
  glUniform2f(glGetUniformLocation(mProgram, "size"), float(mWidth), float(mHeight));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, mVertices.data());
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(mVertices.size() / 2));
  glDisableVertexAttribArray(0);
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  return true;
}

bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height)
{
  if (!data || size == 0 || size > size_t(INT_MAX)) return false;
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace iplug::igraphics
