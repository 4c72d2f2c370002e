#pragma once
// The document archive's words: 8-byte little-endian items (ints sign-extended, floats in the low four bytes) and
// strings as a count and raw bytes, unaligned. Writers and readers keep going after a failure and only count.
#include <cstdint>
#include <string>

#include "kit/ara/AraHost.h"

namespace brakkor {

constexpr uint64_t kArchiveMagic = 0x45564831;
constexpr uint64_t kArchiveVersion = 9;
constexpr uint64_t kArchiveOldestVersion = 3;
constexpr uint64_t kArchiveMaxString = 1048576;
constexpr uint64_t kArchiveMaxHits = 10000000;

class ArchiveWriter {
public:
  explicit ArchiveWriter(kvara::HostArchiveWriter& host) : mHost(host) {}
  void Word(uint64_t value);
  void Int(int32_t value) { Word(uint64_t(int64_t(value))); }
  void Int64(int64_t value) { Word(uint64_t(value)); }
  void Float(float value);
  void Bool(bool value) { Word(value ? 1 : 0); }
  void String(const std::string& text);
  bool Ok() const { return mOk; }

private:
  kvara::HostArchiveWriter& mHost;
  bool mOk = true;
  int64_t mPosition = 0;
};

class ArchiveReader {
public:
  explicit ArchiveReader(kvara::HostArchiveReader& host);
  uint64_t Word();
  int64_t Int() { return int64_t(Word()); }  // the whole word, for clamping
  int64_t Int64() { return int64_t(Word()); }
  float Float();
  bool Bool() { return Word() != 0; }
  std::string String();
  bool Ok() const { return mOk; }
  // Bytes left to read; what an item count can at most stand for.
  int64_t Remaining() const { return mOk ? mSize - mPosition : 0; }

private:
  kvara::HostArchiveReader& mHost;
  bool mOk = true;
  int64_t mPosition = 0;
  int64_t mSize = 0;
};

}  // namespace brakkor
