#include "CNumbers.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace kelvara::ui {
namespace {

// Made once; (locale_t)0 when the C library cannot make it, and then the process locale has to do.
locale_t CLocale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// The calling thread uses the C locale for the life of the scope; other threads keep theirs.
class CLocaleScope {
public:
  CLocaleScope() : previous(CLocale() ? uselocale(CLocale()) : locale_t(0)) {}
  ~CLocaleScope()
  {
    if (previous) uselocale(previous);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  locale_t previous;
};

}  // namespace

std::string FormatCV(const char* format, va_list args)
{
  char buffer[256];
  const CLocaleScope c;
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  return n < 0 ? std::string() : std::string(buffer);
}

std::string FormatC(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = FormatCV(format, args);
  va_end(args);
  return text;
}

double ParseLeadingNumberC(const char* text, const char** end)
{
  char* stop = const_cast<char*>(text);
  double value = 0.0;
  if (text) value = CLocale() ? strtod_l(text, &stop, CLocale()) : std::strtod(text, &stop);
  if (end) *end = stop;
  return value;
}

}  // namespace kelvara::ui
