#pragma once
// The browser's plug-in categories: the fixed vocabulary, the classification from VST3 sub-categories or name
// keywords, and the rule that files the maker's own products.
#include <array>
#include <string>

#include "HostedPlugin.h"

namespace pc {

// In the order the browser lists them, "Other" last.
extern const std::array<const char*, 14> kCategories;

// Only the ASCII letters change; other bytes, UTF-8 ones included, stay.
std::string ToLower(const std::string& text);
// A category from the sub-category text ("Fx|Reverb"), else from keywords in the name, else "Other".
std::string Classify(const std::string& subCategories, const std::string& name);
// The maker's own products get the maker's vendor name, lose the "KV " prefix and are filed by the product table.
void ApplyMakerRule(PluginRef& ref);

}  // namespace pc
