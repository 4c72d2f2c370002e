#pragma once
// Every text the tracker shows passes through Tr: English in the code, shown in the process-wide language choice.
#include <string>

namespace chronalt {

// 0 System, 1 English, 2 German, 3 Spanish, 4 French, 5 Italian.
enum Language { kLanguageSystem, kLanguageEnglish, kLanguageGerman, kLanguageSpanish, kLanguageFrench, kLanguageItalian };

// The text in the chosen language; a text without a translation comes back in English, its "context@@" cut off.
// The result points into a static table or into the argument.
const char* Tr(const char* text);
const char* StripTextContext(const char* text);

int LanguageChoice();
// The settings folder's "language.txt"; empty without a settings folder.
std::string LanguageFilePath();
void LoadLanguageSetting(const std::string& path);
bool SaveLanguageSetting(int choice, const std::string& path);
// Column of the user's UI language (LC_ALL, LC_MESSAGES, LANG): 1 German, 2 Spanish, 3 French, 4 Italian, else 0.
int SystemLanguage();
// Computes the column afresh from the environment (SystemLanguage keeps the first answer for the process).
int LanguageColumnFromEnvironment();
std::string LanguageName(int choice);

}  // namespace chronalt
