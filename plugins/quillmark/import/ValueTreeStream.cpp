/*
 * Reads JUCE's binary ValueTree format from bytes that may be cut off or malformed. One path
 * builds a whole tree recursively, keeping what was read before a failure; the other walks only
 * the root's properties and hands them out as views, without building a tree or copying values.
 * Both move through the input with one bounds-checked cursor, and counts and lengths are compared
 * with the bytes left before they are used. A value from the walk becomes a var only when
 * scalarValue is called on it.
 */
#include "ValueTreeStream.h"

#include <algorithm>
#include <cstring>

#include "Utf8Text.h"

namespace kelvara {

namespace {

// The byte in front of each value's data, which tells its type. The numbers are part of the stored
// format and must not change.
enum : uint8_t {
  kInt = 1,
  kBoolTrue = 2,
  kBoolFalse = 3,
  kDouble = 4,
  kString = 5,
  kInt64 = 6,
  kArray = 7,
  kBinary = 8,
  kUndefined = 9
};

// Keeps p and left in step: exactly left bytes may be read from p on. Each read checks before it
// moves, and the byte pointers handed out point into the caller's buffer, which must outlive their
// use.
class Cursor {
public:
  Cursor(const uint8_t* data, size_t size) : p(data), left(size) {}

  size_t Left() const { return left; }
  bool Byte(uint8_t& out)
  {
    if (left == 0) return false;
    out = *p++;
    --left;
    return true;
  }
  // JUCE's compressed integer: a count byte (bit 7 = negative) and up to four magnitude bytes.
  bool CompressedInt(int64_t& out)
  {
    uint8_t head = 0;
    if (!Byte(head)) return false;
    // The low seven bits give the number of magnitude bytes, lowest first: 02 2C 01 is 0x2C +
    // 0x100 = 300, and 82 2C 01 is -300. A count of zero gives 0.
    const int n = head & 0x7F;
    if (n > 4 || static_cast<size_t>(n) > left) return false;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    p += n;
    left -= static_cast<size_t>(n);
    out = (head & 0x80) ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
  }
  // A zero-terminated name inside the bytes left.
  bool Name(juce::String& out)
  {
    const char* raw = nullptr;
    size_t len = 0;
    if (!RawName(raw, len, left)) return false;
    out = textFromUtf8(raw, len);
    return true;
  }
  // Gives a view of the name without its zero and steps past both. A name longer than maxLength
  // fails without moving, and the search looks at no more than maxLength + 1 bytes, so a missing
  // zero cannot cost a scan of the whole input.
  bool RawName(const char*& out, size_t& len, size_t maxLength)
  {
    const void* zero = std::memchr(p, 0, std::min(left, maxLength + 1));
    if (!zero) return false;
    len = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p);
    out = reinterpret_cast<const char*>(p);
    p += len + 1;
    left -= len + 1;
    return true;
  }
  const uint8_t* Take(size_t n)
  {
    if (n > left) return nullptr;
    const uint8_t* at = p;
    p += n;
    left -= n;
    return at;
  }

private:
  const uint8_t* p;
  size_t left;
};

// The caller must have checked that sizeof(T) bytes are there. Going byte by byte needs no
// alignment, and the memcpy carries a double over as its bit pattern.
template <typename T>
T LoadLe(const uint8_t* b)
{
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  T out;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

// Declared ahead because arrays make ReadVar and ReadVarBody call each other.
bool ReadVar(Cursor& in, juce::var& out, int depth);

// The var's body: `n` bytes after its length, marker included.
bool ReadVarBody(const uint8_t* body, size_t n, juce::var& out, int depth)
{
  // n must be at least 1; ReadVar handles a zero length itself before it comes here.
  const uint8_t marker = body[0];
  const uint8_t* data = body + 1;
  const size_t size = n - 1;
  switch (marker) {
    case kInt:
      if (size < 4) return false;
      out = LoadLe<int32_t>(data);
      return true;
    case kBoolTrue: out = true; return true;
    case kBoolFalse: out = false; return true;
    case kDouble:
      if (size < 8) return false;
      out = LoadLe<double>(data);
      return true;
    case kInt64:
      if (size < 8) return false;
      out = static_cast<juce::int64>(LoadLe<int64_t>(data));
      return true;
    case kString: out = textFromUtf8(reinterpret_cast<const char*>(data), size); return true;
    case kBinary: out = juce::var(data, size); return true;
    case kArray: {
      // Arrays count on from the depth of the tree that holds them, so one limit bounds the
      // recursion through both.
      if (depth >= kMaxTreeDepth) return false;
      // The elements get a cursor of their own over this body, so a wrong length inside cannot
      // reach into the next property.
      Cursor inner(data, size);
      int64_t items = 0;
      // Every element needs at least one byte, so a count beyond the bytes left is a lie.
      if (!inner.CompressedInt(items) || items < 0 || static_cast<uint64_t>(items) > inner.Left()) return false;
      juce::Array<juce::var> array;
      for (int64_t i = 0; i < items; ++i) {
        juce::var element;
        if (!ReadVar(inner, element, depth + 1)) return false;
        array.add(element);
      }
      out = array;
      return true;
    }
    default: out = juce::var(); return true;  // undefined or unknown: JUCE reads these as void too
  }
}

bool ReadVar(Cursor& in, juce::var& out, int depth)
{
  int64_t n = 0;
  if (!in.CompressedInt(n) || n < 0 || static_cast<uint64_t>(n) > in.Left()) return false;
  if (n == 0) {
    out = juce::var();
    return true;
  }
  // The outer cursor passes the whole value at once, so bytes that the body's reader leaves unused
  // do not shift what follows.
  const uint8_t* body = in.Take(static_cast<size_t>(n));
  return body && ReadVarBody(body, static_cast<size_t>(n), out, depth);
}

// Reads a tree into `tree`; false when the bytes ended or lied. `tree` is made valid as soon as its type is read,
// and keeps every property read before a failure.
bool ReadTree(Cursor& in, juce::ValueTree& tree, int depth)
{
  juce::String type;
  if (!in.Name(type) || type.isEmpty()) return false;
  tree = juce::ValueTree(juce::Identifier(type));
  int64_t props = 0;
  // A property takes at least two bytes (an empty name's zero and a zero length).
  if (!in.CompressedInt(props) || props < 0 || static_cast<uint64_t>(props) > in.Left() / 2) return false;
  for (int64_t i = 0; i < props; ++i) {
    juce::String name;
    juce::var value;
    if (!in.Name(name) || !ReadVar(in, value, depth)) return false;
    // A value without a name has still been read, to keep the cursor in place, but it is not
    // stored, since an Identifier may not be empty.
    if (name.isNotEmpty()) tree.setProperty(juce::Identifier(name), value, nullptr);
  }
  int64_t children = 0;
  // A child takes at least three bytes: the zero of its name and one count byte each for its
  // properties and children.
  if (!in.CompressedInt(children) || children < 0 || static_cast<uint64_t>(children) > in.Left() / 3) return false;
  // The limit is checked before descending, so a tree at the deepest level keeps its own
  // properties though the read fails.
  if (children > 0 && depth + 1 >= kMaxTreeDepth) return false;
  for (int64_t i = 0; i < children; ++i) {
    juce::ValueTree child;
    const bool ok = ReadTree(in, child, depth + 1);
    // A child that failed partway is attached before the failure is passed up, so its properties
    // survive at every level above.
    if (child.isValid()) tree.appendChild(child, nullptr);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Calls property for each named root property in stored order and returns the root's type, or an
// empty view if no type could be read. A type alone does not mean that the properties were
// complete: the walk stops quietly at the first bad one, after earlier ones were already handed
// out. The type and the raw properties point into bytes.
std::string_view walkRootProperties(const uint8_t* bytes, size_t count, size_t maxProperties, size_t maxNameLength,
                                    const std::function<void(const RawProperty&)>& property)
{
  if (!bytes || count == 0) return {};
  Cursor in(bytes, count);
  const char* typeName = nullptr;
  size_t typeLength = 0;
  if (!in.RawName(typeName, typeLength, count) || typeLength == 0) return {};
  const std::string_view type(typeName, typeLength);
  int64_t props = 0;
  // A count above the caller's limit hands out no properties at all, not the first maxProperties
  // of them.
  if (!in.CompressedInt(props) || props < 0 || static_cast<uint64_t>(props) > in.Left() / 2 ||
      static_cast<uint64_t>(props) > maxProperties)
    return type;
  for (int64_t i = 0; i < props; ++i) {
    // Cleared for each property, so one with a zero length keeps marker 0 and scalarValue gives a
    // void var for it.
    RawProperty raw{};
    int64_t n = 0;
    if (!in.RawName(raw.name, raw.nameLength, maxNameLength) || !in.CompressedInt(n) || n < 0 ||
        static_cast<uint64_t>(n) > in.Left())
      break;
    if (n > 0) {
      const uint8_t* body = in.Take(static_cast<size_t>(n));
      raw.marker = body[0];
      raw.data = body + 1;
      raw.size = static_cast<size_t>(n) - 1;
      // The same checks as the full reader's, arrays aside: their elements are not walked.
      const bool shortNumber = (raw.marker == kInt && raw.size < 4) ||
                               ((raw.marker == kDouble || raw.marker == kInt64) && raw.size < 8);
      if (shortNumber) break;
    }
    if (raw.nameLength > 0) property(raw);
  }
  return type;
}

// Relies on the size checks made by walkRootProperties and does not repeat them for numbers.
// Arrays, binary data and unknown markers give a void var.
juce::var scalarValue(const RawProperty& property)
{
  switch (property.marker) {
    case kInt: return LoadLe<int32_t>(property.data);
    case kBoolTrue: return true;
    case kBoolFalse: return false;
    case kDouble: return LoadLe<double>(property.data);
    case kInt64: return static_cast<juce::int64>(LoadLe<int64_t>(property.data));
    case kString: return textFromUtf8(reinterpret_cast<const char*>(property.data), property.size);
    default: return {};
  }
}

StreamTree readValueTreeStream(const void* bytes, size_t count)
{
  StreamTree result;
  if (!bytes || count == 0) return result;
  Cursor in(static_cast<const uint8_t*>(bytes), count);
  juce::ValueTree tree;
  const bool complete = ReadTree(in, tree, 0);
  // Without a readable root type there is no tree to keep, so the result stays as it was
  // constructed; any later failure gives Truncated with the part that was read.
  if (!tree.isValid()) return result;
  result.tree = tree;
  result.outcome = complete ? StreamTree::Outcome::Complete : StreamTree::Outcome::Truncated;
  return result;
}

}  // namespace kelvara
