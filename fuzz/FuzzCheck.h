#pragma once
// A property a fuzz target asserts: a plain trap, so libFuzzer records the input that broke it.
inline void Check(bool condition)
{
  if (!condition) __builtin_trap();
}
