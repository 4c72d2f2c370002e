#pragma once
// All ten modules in three rows at their usual weights: the layout the whole-editor pictures, tests and benchmarks
// draw (the modules' largest set on one 1100 x 640 window).
inline constexpr char kTenModuleLayout[] =
    "T:V(H(0@0.4,1@0.3,2@0.3)@0.4,H(3@0.1,4@0.2,5@0.2,6@0.25,7@0.25)@0.3,H(8@0.5,9@0.5)@0.3);max=-1";
