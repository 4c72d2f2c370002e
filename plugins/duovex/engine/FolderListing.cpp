/*
 * Collects the audio files of one folder and sorts them by name, with runs of digits compared by
 * value. Both public listings run the same List template and differ in the name filter they pass
 * and in whether a folder that cannot be opened is reported. The ordering itself is a pure
 * function of two byte strings, which the filter preset list also uses.
 */
#include "FolderListing.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "AudioDecoder.h"

namespace kelvara {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

template <typename Keep>
std::vector<std::filesystem::path> List(const std::filesystem::path& folder, bool& listed, Keep keep)
{
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  listed = !ec;
  if (ec) return found;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // listed was settled when the folder opened, so an error here still returns the files found so
    // far as a good listing.
    if (ec) break;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || typeEc) continue;
    const std::string name = it->path().filename().string();
    if (!name.empty() && IsSupportedAudioFile(it->path()) && keep(name)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(), FileNameNaturalLess);
  return found;
}

}  // namespace

bool NaturalLess(std::string_view x, std::string_view y)
{
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (IsDigit(x[i]) && IsDigit(y[j])) {
      size_t ei = i, ej = j;
      while (ei < x.size() && IsDigit(x[ei])) ++ei;
      while (ej < y.size() && IsDigit(y[ej])) ++ej;
      // Leading zeros are skipped but one digit is kept, so "000" counts as "0". With equal zeros
      // gone, the longer run is the larger number: "10" beats "9" by length, and no conversion can
      // overflow.
      size_t si = i, sj = j;
      while (si + 1 < ei && x[si] == '0') ++si;
      while (sj + 1 < ej && y[sj] == '0') ++sj;
      const size_t ni = ei - si, nj = ej - sj;
      if (ni != nj) return ni < nj;
      for (size_t k = 0; k < ni; ++k)
        if (x[si + k] != y[sj + k]) return x[si + k] < y[sj + k];
      i = ei;
      j = ej;
      continue;
    }
    // Signed bytes: the lead bytes of UTF-8 letters sort before all ASCII.
    const auto a = static_cast<signed char>(Lower(x[i]));
    const auto b = static_cast<signed char>(Lower(y[j]));
    if (a != b) return a < b;
    ++i;
    ++j;
  }
  const size_t leftX = x.size() - i, leftY = y.size() - j;
  // Both names ran out together, so they differ at most in case or leading zeros. "Mix 02" comes
  // before "Mix 2" because '0' is less than '2'.
  if (leftX == leftY) return x < y;  // std::string_view compares as unsigned bytes
  return leftX < leftY;
}

bool FileNameNaturalLess(const std::filesystem::path& a, const std::filesystem::path& b)
{
  return NaturalLess(a.filename().string(), b.filename().string());
}

std::vector<std::filesystem::path> ListAudioFiles(const std::filesystem::path& folder)
{
  bool listed = false;
  return List(folder, listed, [](const std::string& name) { return name.rfind("._", 0) != 0; });
}

bool ScanFolderRows(const std::filesystem::path& folder, std::vector<std::filesystem::path>& rows)
{
  bool listed = false;
  // List calls keep only with a non-empty name, so name[0] exists.
  auto found = List(folder, listed, [](const std::string& name) { return name[0] != '.'; });
  // rows is replaced only after a successful listing; on failure the caller keeps the old rows.
  if (!listed) return false;
  rows = std::move(found);
  return true;
}

}  // namespace kelvara
