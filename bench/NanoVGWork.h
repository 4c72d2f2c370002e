#pragma once
// What a NanoVG context hands its GL renderer, counted on the way for the editor benchmarks: draw calls and the
// pixels their triangles cover (a fill's stencil fan and cover quad, a stroke's strip three times for its stencil
// passes, text quads). On a software renderer these, not the vector maths, are the cost of a frame.
#include <benchmark/benchmark.h>
#include <nanovg.h>

#include <cmath>

namespace kv_bench {

class NanoVGWork {
public:
  // Counts from now on what `vg` draws; one context at a time.
  void Watch(NVGcontext* vg)
  {
    NVGparams* p = nvgInternalParams(vg);
    Current() = this;
    original = *p;
    p->renderFill = Fill;
    p->renderStroke = Stroke;
    p->renderTriangles = Triangles;
  }
  void Restart() { pixels = calls = 0; }
  // Per iteration of the benchmark.
  void Report(benchmark::State& state) const
  {
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["draws"] = calls / n;
    state.counters["kpx"] = pixels / 1000 / n;
  }

private:
  static NanoVGWork*& Current()
  {
    static NanoVGWork* current = nullptr;
    return current;
  }
  static double Area(const NVGvertex& a, const NVGvertex& b, const NVGvertex& c)
  {
    return 0.5 * std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y));
  }
  static double Fan(const NVGvertex* v, int n)
  {
    double s = 0;
    for (int i = 2; i < n; ++i) s += Area(v[0], v[i - 1], v[i]);
    return s;
  }
  static double Strip(const NVGvertex* v, int n)
  {
    double s = 0;
    for (int i = 2; i < n; ++i) s += Area(v[i - 2], v[i - 1], v[i]);
    return s;
  }
  static void Fill(void* u, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* sc, float fringe,
                   const float* b, const NVGpath* paths, int n)
  {
    NanoVGWork& w = *Current();
    const bool convex = n == 1 && paths[0].convex;
    for (int i = 0; i < n; ++i) w.pixels += Fan(paths[i].fill, paths[i].nfill) + Strip(paths[i].stroke, paths[i].nstroke);
    if (!convex) w.pixels += double(b[2] - b[0]) * double(b[3] - b[1]);
    w.calls += convex ? 2 : 3;
    w.original.renderFill(u, paint, op, sc, fringe, b, paths, n);
  }
  static void Stroke(void* u, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* sc, float fringe,
                     float width, const NVGpath* paths, int n)
  {
    NanoVGWork& w = *Current();
    for (int i = 0; i < n; ++i) w.pixels += 3 * Strip(paths[i].stroke, paths[i].nstroke);
    w.calls += 3;
    w.original.renderStroke(u, paint, op, sc, fringe, width, paths, n);
  }
  static void Triangles(void* u, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* sc, const NVGvertex* v,
                        int n, float fringe)
  {
    NanoVGWork& w = *Current();
    for (int i = 2; i < n; i += 3) w.pixels += Area(v[i - 2], v[i - 1], v[i]);
    w.calls += 1;
    w.original.renderTriangles(u, paint, op, sc, v, n, fringe);
  }

  NVGparams original{};
  double pixels = 0, calls = 0;
};

}  // namespace kv_bench
