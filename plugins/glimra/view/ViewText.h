#pragma once
// Texts of the editor that are more than a literal: the status line, the loudness target, typed values, and
// cutting names to a width or a byte count without splitting a UTF-8 character.
#include <functional>
#include <optional>
#include <string>

#include "ViewState.h"

// Upper-cases a..z only: other bytes, UTF-8 sequences included, stay as they are.
std::string ToUpperCopy(const std::string& text);
double TargetLufs(const ViewState& state);
// The header's status text and whether it is an error (red) or a warning (amber).
struct StatusText {
  std::string text;
  int severity = 0;  // 0 informative, 1 warning, 2 error
};
StatusText MakeStatusText(const ViewState& state);
// A typed number: a decimal comma counts as a point, read with the C rules; nothing when unreadable or not finite.
std::optional<double> ParseTypedValue(const std::string& text);
// The longest prefix of whole UTF-8 characters within maxBytes.
std::string CutUtf8(const std::string& text, size_t maxBytes);
// Shortens a text with "…" (or another ellipsis) until width(text) fits, cutting whole characters.
std::string FitWithEllipsis(const std::string& text, float maxWidth, const std::function<float(const std::string&)>& width,
                            const std::string& ellipsis = "\xE2\x80\xA6");
