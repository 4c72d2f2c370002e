/*
 * Holds the constant tables for the host parameters and the kinds of track, with two lookups that
 * accept numbers out of range. Rows are addressed by position: ParamIndex counts the parameter
 * rows, while the saved state and TrackNames.cpp use source numbers directly, so moving a row
 * changes what those numbers mean. Source rows point into the group names, and the menu order and
 * microphone table point back to source rows.
 */
#include "Tables.h"

namespace levora {

// The steps of "Level Plane" and "DCA (all tracks)" are the float nearest to 0.1.
const ParamInfo kParamTable[kNumParams] = {
    {"Source", kList, 0, 42, 1, 0, 0, ""},
    {"Target LUFS", kValue, -50, -10, 0.5f, -30, 0, "LUFS"},
    {"Level Plane", kValue, -15, 15, 0.1f, 0, 0, "dB"},
    {"Peak Ceiling", kValue, -24, 0, 0.5f, -1, 0, "dB"},
    {"Lock Applied Gain", kSwitch, 0, 1, 1, 0, 0, ""},
    {"Mute Group", kList, 0, 16, 1, 0, 0, ""},
    {"Mute", kSwitch, 0, 1, 1, 0, 0, ""},
    {"Master Mode", kSwitch, 0, 1, 1, 0, 0, ""},
    {"Pink Trim On", kSwitch, 0, 1, 1, 0, 0, ""},
    {"Pink Trim Amount", kValue, 0, 100, 1, 25, 0, "%"},
    {"Listen to Pink Noise", kSwitch, 0, 1, 1, 0, 0, ""},
    {"DCA (all tracks)", kValue, -20, 20, 0.1f, 0, 0, "dB"},
    {"Pink Mix", kValue, 0, 100, 1, 100, 0, "%"},
    {"Peak Mode", kSwitch, 0, 1, 1, 0, 0, ""},
    {"Target Peak", kValue, -40, 0, 0.5f, -20, 0, "dB"},
    {"Bypass Gain Staging", kSwitch, 0, 1, 1, 0, 0, ""},
    {"LUFS Match", kSwitch, 0, 1, 1, 1, 0, ""},
    {"Track Colour Tint", kValue, 0, 100, 1, 50, 0, "%"},
    {"Solo", kSwitch, 0, 1, 1, 0, 0, ""},
    {"LUFS Match Original", kSwitch, 0, 1, 1, 1, 0, ""},
};

// Columns are name, target LUFS, target peak in dB, group and a reserved 0. The keyword table in
// TrackNames.cpp finds rows by exact name, so a renamed row must be renamed there too.
const SourceInfo kSourceTable[kNumSources] = {
    {"Select Source...", -30, -20, 0, 0},
    {"Generic Instrument", -30, -20, 0, 0},
    {"Kick", -25, -5, 0, 0},
    {"Snare", -27, -5, 0, 0},
    {"Toms", -27, -5, 0, 0},
    {"Hi-Hat", -37, -20, 0, 0},
    {"Overheads", -37, -20, 0, 0},
    {"Room Mics", -44, -30, 0, 0},
    {"Percussion", -42, -25, 0, 0},
    {"Bass Sum", -23, -4, 0, 0},
    {"Electric Guitar", -30, -20, 1, 0},
    {"Acoustic Guitar", -33, -20, 1, 0},
    {"Piano / Keys", -33, -20, 2, 0},
    {"Synth Pad", -29, -20, 2, 0},
    {"Synth Lead", -25, -15, 0, 0},
    {"Strings", -30, -20, 6, 0},
    {"Brass", -27, -15, 4, 0},
    {"Lead Vocal", -21, -10, 0, 0},
    {"Doubled Lead Vocal", -26, -15, 0, 0},
    {"Background Vocal", -28, -15, 3, 0},
    {"Reverb / Delay Return", -35, -25, 0, 0},
    {"Drum Bus", -23, -4, 0, 0},
    {"Instrument Bus", -18, -8, 0, 0},
    {"Vocal Bus", -19, -8, 0, 0},
    {"Master Bus", -14, -3, 0, 0},
    {"Claps", -34, -15, 5, 0},
    {"Low Percussion", -37, -20, 0, 0},
    {"Lead Vocal Rock/Dance", -26, -15, 0, 0},
    {"Bass Heavy Low End", -34, -15, 0, 0},
    {"Solo Up Front", -21, -10, 0, 0},
    {"Solo", -25, -15, 0, 0},
    {"Guitar Bus", -25, -15, 0, 0},
    {"Keys Bus", -33, -20, 0, 0},
    {"Background Vocal Bus", -26, -15, 0, 0},
    {"Brass Bus", -22, -10, 0, 0},
    {"Guitar Solo", -25, -15, 0, 0},
    {"Acoustic Guitar Bus", -27, -17, 0, 0},
    {"Bass DI", -28, -9, 0, 0},
    {"Bass Amp", -28, -9, 0, 0},
    {"Kick In", -30, -10, 0, 0},
    {"Kick Out", -30, -10, 0, 0},
    {"Snare Top", -29, -7, 0, 0},
    {"Snare Bottom", -36, -14, 0, 0},
};

// Indexed by the group column of kSourceTable; 0 means no group. Electric Guitar has 1 and so
// belongs to "Guitars".
const char* const kGroupNames[7] = {"", "Guitars", "Keys", "Background Vocals", "Horns", "Claps", "Strings"};

// Each of the 43 sources appears once, and nine separators make up the 52 entries. A new source
// needs its own entry and a larger array size here and in the header.
const int32_t kSourceMenuOrder[52] = {0,  1,  -1, 2,  39, 40, 3,  41, 42, 4,  5,  6,  7,  21, -1, 8,  26, 25,
                                      -1, 9,  37, 38, 28, -1, 10, 11, 35, 31, 36, -1, 12, 13, 14, 32, -1, 15,
                                      16, 34, -1, 30, 29, -1, 17, 27, 18, 19, 33, 23, -1, 22, 20, 24};

// Row {2, 39, 40} reads: Kick is the sum of Kick In and Kick Out.
const int32_t kMicPairs[3][3] = {{9, 37, 38}, {2, 39, 40}, {3, 41, 42}};

std::string SourceName(int source)
{
  // The range test comes first because unknown sources arrive as -1.
  return source >= 0 && source < kNumSources ? kSourceTable[source].name : "?";
}

// Out of range gives 0, the same answer as for a source without a group.
int32_t SourceGroup(int source) { return source >= 0 && source < kNumSources ? kSourceTable[source].group : 0; }

}  // namespace levora
