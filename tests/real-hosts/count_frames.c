// Counts the frames drawn into plug-in editor windows as the X server sees them, for editor-frames.sh.
//   count_frames SECONDS WINDOW...
// For each top-level window it watches the largest window without children inside it (the editor's own GL window,
// not the host's frame around it) with a Damage object; a poll every 5 ms that finds new damage counts one frame.
// Prints one line per window: "<window id> <frames>".
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <stdio.h>
#include <stdlib.h>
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
  const int count = argc - 2;
  Window* views = calloc((size_t)count, sizeof(Window));
  Damage* damages = calloc((size_t)count, sizeof(Damage));
  int* frames = calloc((size_t)count, sizeof(int));
  for (int i = 0; i < count; ++i) {
    long area;
    views[i] = Largest(d, (Window)strtoul(argv[i + 2], NULL, 0), &area);
    if (views[i]) damages[i] = XDamageCreate(d, views[i], XDamageReportNonEmpty);
  }
  XSync(d, False);
  for (int i = 0; i < count; ++i)
    if (damages[i]) XDamageSubtract(d, damages[i], None, None);
  XSync(d, False);
  XEvent e;
  while (XPending(d)) XNextEvent(d, &e);

  for (const double end = Now() + atof(argv[1]); Now() < end;) {
    usleep(5000);
    int* drawn = calloc((size_t)count, sizeof(int));
    while (XPending(d)) {
      XNextEvent(d, &e);
      if (e.type != eventBase + XDamageNotify) continue;
      const XDamageNotifyEvent* n = (const XDamageNotifyEvent*)&e;
      for (int i = 0; i < count; ++i)
        if (damages[i] == n->damage) drawn[i] = 1;
    }
    for (int i = 0; i < count; ++i)
      if (drawn[i]) {
        ++frames[i];
        XDamageSubtract(d, damages[i], None, None);
      }
    free(drawn);
  }
  for (int i = 0; i < count; ++i) printf("%s %d\n", argv[i + 2], views[i] ? frames[i] : -1);
  return 0;
}
