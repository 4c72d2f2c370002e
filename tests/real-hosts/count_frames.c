// Counts the frames shown in plug-in editor windows as the X server sees them, for editor-frames.sh and the bench/
// scripts that set an editor against another.
//   count_frames SECONDS WINDOW...
// For each top-level window it watches the largest window without children inside it (the editor's own GL window,
// not the host's frame around it) with a Damage object. A poll every 5 ms that finds new damage reads the window's
// pixels and counts a frame only when they differ from the last ones it read: a host or toolkit that redraws the
// same picture (or damages without drawing) shows no new frame.
// Prints one line per window: "<window id> <distinct frames> <polls with damage>" (-1 -1 for a window not found).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static Window Largest(Display* d, Window w, long* area)
{
  Window root, parent, *children = NULL, best = 0;
  unsigned n = 0;
  *area = -1;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  if (n == 0) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
      *area = (long)a.width * a.height;
      best = w;
    }
  }
  for (unsigned i = 0; i < n; ++i) {
    long childArea;
    const Window c = Largest(d, children[i], &childArea);
    if (childArea > *area) {
      *area = childArea;
      best = c;
    }
  }
  if (children) XFree(children);
  return best;
}

static double Now(void)
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// One watched window: its pixels are read into a shared-memory image when the server offers one (no copy through
// the socket), else with XGetImage.
typedef struct {
  Window window;
  Damage damage;
  XImage* image;
  XShmSegmentInfo shm;
  int width, height;
  uint64_t lastHash;
  int frames, damaged;
} View;

static int gXError = 0;
static int IgnoreXError(Display* d, XErrorEvent* e)
{
  (void)d;
  (void)e;
  gXError = 1;
  return 0;
}

static void Attach(Display* d, View* v, int useShm)
{
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, v->window, &a)) return;
  v->width = a.width;
  v->height = a.height;
  if (!useShm) return;
  v->image = XShmCreateImage(d, a.visual, (unsigned)a.depth, ZPixmap, NULL, &v->shm, (unsigned)a.width,
                             (unsigned)a.height);
  if (!v->image) return;
  v->shm.shmid = shmget(IPC_PRIVATE, (size_t)v->image->bytes_per_line * (size_t)v->image->height, IPC_CREAT | 0600);
  if (v->shm.shmid < 0) {
    XDestroyImage(v->image);
    v->image = NULL;
    return;
  }
  v->shm.shmaddr = v->image->data = shmat(v->shm.shmid, NULL, 0);
  v->shm.readOnly = False;
  XShmAttach(d, &v->shm);
  XSync(d, False);
  shmctl(v->shm.shmid, IPC_RMID, NULL);  // freed once both sides detach
}

static uint64_t Hash(const unsigned char* p, size_t n)
{
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The hash of the window's pixels now, or 0 when they cannot be read (the window went away or was resized).
static uint64_t Contents(Display* d, View* v)
{
  uint64_t h = 0;
  gXError = 0;
  if (v->image) {
    if (XShmGetImage(d, v->window, v->image, 0, 0, AllPlanes) && !gXError)
      h = Hash((unsigned char*)v->image->data, (size_t)v->image->bytes_per_line * (size_t)v->image->height);
  } else if (v->width > 0) {
    XImage* image = XGetImage(d, v->window, 0, 0, (unsigned)v->width, (unsigned)v->height, AllPlanes, ZPixmap);
    if (image) {
      h = Hash((unsigned char*)image->data, (size_t)image->bytes_per_line * (size_t)image->height);
      XDestroyImage(image);
    }
  }
  return h;
}

int main(int argc, char** argv)
{
  if (argc < 3) {
    fprintf(stderr, "usage: count_frames SECONDS WINDOW...\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  int eventBase, errorBase;
  if (!d || !XDamageQueryExtension(d, &eventBase, &errorBase)) {
    fprintf(stderr, "count_frames: no X server with the Damage extension\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  const int useShm = XShmQueryExtension(d);
  const int count = argc - 2;
  View* views = calloc((size_t)count, sizeof(View));
  for (int i = 0; i < count; ++i) {
    long area;
    views[i].window = Largest(d, (Window)strtoul(argv[i + 2], NULL, 0), &area);
    if (!views[i].window) continue;
    views[i].damage = XDamageCreate(d, views[i].window, XDamageReportNonEmpty);
    Attach(d, &views[i], useShm);
  }
  for (int i = 0; i < count; ++i)
    if (views[i].damage) views[i].lastHash = Contents(d, &views[i]);
  // The damage so far is dropped with its events; subtracted after them, so that the next drawing reports anew (a
  // Damage object reports only when its region turns from empty to non-empty).
  XSync(d, False);
  XEvent e;
  while (XPending(d)) XNextEvent(d, &e);
  for (int i = 0; i < count; ++i)
    if (views[i].damage) XDamageSubtract(d, views[i].damage, None, None);
  XSync(d, False);

  int* drawn = calloc((size_t)count, sizeof(int));
  for (const double end = Now() + atof(argv[1]); Now() < end;) {
    usleep(5000);
    memset(drawn, 0, (size_t)count * sizeof(int));
    while (XPending(d)) {
      XNextEvent(d, &e);
      if (e.type != eventBase + XDamageNotify) continue;
      const XDamageNotifyEvent* n = (const XDamageNotifyEvent*)&e;
      for (int i = 0; i < count; ++i)
        if (views[i].damage == n->damage) drawn[i] = 1;
    }
    for (int i = 0; i < count; ++i) {
      if (!drawn[i]) continue;
      View* v = &views[i];
      ++v->damaged;
      // Subtracted before reading, so drawing that lands while the pixels are read shows as new damage.
      XDamageSubtract(d, v->damage, None, None);
      const uint64_t h = Contents(d, v);
      if (h != 0 && h != v->lastHash) {
        ++v->frames;
        v->lastHash = h;
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    if (views[i].window) printf("%s %d %d\n", argv[i + 2], views[i].frames, views[i].damaged);
    else printf("%s -1 -1\n", argv[i + 2]);
  }
  return 0;
}
