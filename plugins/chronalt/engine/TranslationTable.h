#pragma once
// The text table: one row per English text (the key, which may start with "context@@"), then German, Spanish,
// French and Italian. An empty text falls back to English.
#include <cstddef>

namespace chronalt {

struct TranslationRow {
  const char* texts[5];
};

extern const TranslationRow kTranslationRows[];
extern const size_t kTranslationRowCount;

}  // namespace chronalt
