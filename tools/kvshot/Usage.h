#pragma once
// kvshot's usage, which the driver and each product's program answer --help with.

namespace kvshot {

inline constexpr char kUsage[] =
  "usage: kvshot <product> -o FILE.png [--rate HZ] [--size WxH] [--scale S] [--param P=V]... [--params FILE]\n"
  "              [--state FILE] [--program] [--script 'cmd; cmd'] [--script-file FILE] [--signal SPEC [--seconds S]]\n"
  "              [--track NAME] [--instance NAME[=STATEFILE]]... [--format VST3|CLAP]\n"
  "  --state and --instance take a state file kvhost saved or the product's bare state chunk.\n"
  "  --size is held within the sizes the editor takes (a fixed editor keeps its own), said on stderr.\n"
  "  A product is named as the README writes it (Ferrowin, Brakkor), in any case.\n";

}  // namespace kvshot
