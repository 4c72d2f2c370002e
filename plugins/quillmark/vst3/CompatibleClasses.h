#pragma once
// The VST3 class this plug-in replaces in saved projects: "ABCDEF01" "9182FAEB", then the ASCII bytes of the former
// maker code and plug-in code in upper-case hexadecimal.
namespace kelvara {

inline constexpr const char* kReplacedVst3Class = "ABCDEF019182FAEB5672486C516C6D6B";

}  // namespace kelvara
