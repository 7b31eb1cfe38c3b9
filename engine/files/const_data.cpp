// The override parser. It reads declarations the way a C compiler would not:
// a small state machine over tokens that carries across lines, so that a
// declaration may be split over several lines. Everything it does is traced.
#include "engine/files/const_data.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "engine/files/file_system.h"
#include "engine/files/trace.h"

// The row with a null keyword ends every walk over the table. The size is checked against the
// registered element size; both structs count as runs of 4-byte values, so 12 bytes take 3 values
// and 8 bytes take 2.
const ConstType ConstTypes[] = {
    {"int", 4, CONST_INT},
    {"UINT64", 8, CONST_UINT64},
    {"INT64", 8, CONST_INT64},
    {"char", 1, CONST_CHAR},
    {"bool", 1, CONST_BOOL},
    {"PICK_RESULT_STRUCT", 12, CONST_PICK_RESULT},
    {"RAND_RESULT_STRUCT", 8, CONST_RAND_RESULT},
    {nullptr, 0, 0},
};

// Head of a doubly linked list, newest first. The nodes and their copies belong to this list until
// FreeConstOverrides.
ConstOverride* ConstOverrideList = nullptr;

namespace {

constexpr const char* kOverrideFolder = "System";
constexpr const char* kOverridePattern = "*.h";
int32_t overrideCounter = 0;

const ConstType* FindType(std::string_view keyword) {
  for (const ConstType* t = ConstTypes; t->keyword; ++t)
    if (keyword == t->keyword) return t;
  return nullptr;
}

const ConstRegistry* FindRow(const ConstRegistry* registry, const char* name) {
  for (const ConstRegistry* r = registry; r && r->name; ++r)
    if (std::strcmp(r->name, name) == 0) return r;
  return nullptr;
}

// The struct types take the default of 4 because their fields are stored one by one, never as a
// whole 12 or 8 bytes.
uint32_t StoreWidth(int32_t code) {
  switch (code) {
    case CONST_UINT64:
    case CONST_INT64:
      return 8;
    case CONST_CHAR:
    case CONST_BOOL:
      return 1;
    default:
      return 4;
  }
}

// Counts single values, not elements: ten PICK_RESULT_STRUCT elements of 3 values make 30. It is 0
// before a row is found, so nothing can be stored then.
uint64_t ValueLimit(const ConstDeclaration& d) {
  if (!d.row) return 0;
  return static_cast<uint64_t>(d.row->valuesPerElement) * d.row->elementCount;
}

// A declaration may only write what the registered constant holds: its type
// must have the constant's width, and the constant must be in one piece.
bool TypeFits(int32_t code, const ConstRegistry& row) {
  if (!row.address || row.elementCount == 0 || row.valuesPerElement == 0) return false;
  const ConstType* type = nullptr;
  for (const ConstType* t = ConstTypes; t->keyword; ++t)
    if (t->code == code) type = t;
  if (!type || type->size != row.elementSize) return false;
  if (code == CONST_PICK_RESULT || code == CONST_RAND_RESULT)
    return uint64_t{4} * row.valuesPerElement == row.elementSize;
  return row.valuesPerElement == 1;
}

// The element's current value, read with its own width (for the skip trace).
long long CurrentValue(const ConstDeclaration& d, uint8_t* at) {
  switch (StoreWidth(d.typeCode)) {
    case 8: {
      int64_t v;
      std::memcpy(&v, at, 8);
      return v;
    }
    case 1:
      return *at;
    default: {
      int32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
  }
}

// The index moves on even though nothing is written, so later values keep their places: a refused
// second value in 1, x, 3 leaves element 1 as it was and 3 goes to element 2.
void SkipValue(ConstDeclaration& d, const char* text) {
  const uint64_t i = d.elementIndex;
  if (d.target && i < ValueLimit(d)) {
    uint8_t* at = d.target + i * StoreWidth(d.typeCode);
    TraceLog("%p >[ %s ] (Skipped %lld)", static_cast<void*>(at), text, CurrentValue(d, at));
  }
  d.elementIndex += 1;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

// Parses digits into 64 bits; false on overflow.
bool ParseUnsigned(std::string_view digits, unsigned base, uint64_t& out) {
  uint64_t v = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else {
      d = static_cast<unsigned>(c - 'A' + 10);
    }
    // Tests v * base + d against the maximum without computing it. In decimal, 1844674407370955161
    // may still take a final 5, which gives the largest 64-bit value, but not a 6.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / base) return false;
    v = v * base + d;
  }
  out = v;
  return true;
}

void EndDeclaration(ConstDeclaration& d) {
  d.state = 0;
  d.valueLength = 0;
  d.valueTooLong = false;
  d.value[0] = '\0';
}

// Hands the collected value text over and empties it. True when the
// declaration is complete (every value the constant holds was given).
bool FlushValue(ConstDeclaration& d) {
  // Empty text is no value, so doubled commas or a brace after a finished value do not use up an
  // element.
  if (d.valueLength > 0) {
    d.value[d.valueLength] = '\0';
    if (d.valueTooLong) {
      SkipValue(d, d.value);
    } else {
      ParseConstValue(d, d.value);
    }
    d.valueLength = 0;
    d.valueTooLong = false;
    d.value[0] = '\0';
  }
  return d.elementIndex >= ValueLimit(d);
}

// Looks the collected name up once an "=" or "[" ends it. False ends the
// line.
bool StartValues(ConstDeclaration& d, const ConstRegistry* registry) {
  d.name[d.nameLength] = '\0';
  const ConstRegistry* row = FindRow(registry, d.name);
  if (!row) {
    d.state = 0;
    return false;
  }
  if (!TypeFits(d.typeCode, *row)) {
    TraceLog("Type does not match <%s>\n", d.name);
    d.state = 0;
    return false;
  }
  d.row = row;
  d.elementIndex = 0;
  d.target = nullptr;
  // Struct constants are edited in a copy that starts from the registered data, and readers reach
  // it through FindConstOverride; the other types are written in place. A second override of the
  // same struct starts from the registered data again, not from the earlier copy.
  if (d.typeCode == CONST_PICK_RESULT || d.typeCode == CONST_RAND_RESULT) {
    const uint64_t bytes = static_cast<uint64_t>(row->elementSize) * row->elementCount;
    if (bytes > std::numeric_limits<uint32_t>::max() ||
        AddConstOverride(row->address, static_cast<uint32_t>(bytes), d.name) == 0) {
      TraceLog("No memory for a copy of <%s>\n", d.name);
      d.state = 0;
      return false;
    }
    d.target = static_cast<uint8_t*>(ConstOverrideList->copy);
  } else {
    d.target = static_cast<uint8_t*>(row->address);
  }
  TraceLog("Valid Name <%s>\n", d.name);
  d.state = 2;
  d.valueLength = 0;
  d.valueTooLong = false;
  return true;
}

// One token; false when the rest of the line is to be ignored.
bool ParseToken(std::string_view tok, ConstDeclaration& d, const ConstRegistry* registry) {
  if (d.state == 0) {
    const ConstType* type = FindType(tok);
    // The first word of a line must be a known type here; a line that opens with const, for
    // example, is ignored whole.
    if (!type) return false;
    d.typeCode = type->code;
    d.nameLength = 0;
    d.name[0] = '\0';
    d.depth = 0;
    d.bracket = false;
    d.equalsSeen = false;
    d.row = nullptr;
    d.target = nullptr;
    d.state = 1;
    return true;
  }

  // Only blanks and commas split tokens, so X[3]={1 arrives as one piece and has to be taken apart
  // by character.
  for (size_t k = 0; k < tok.size(); ++k) {
    const char c = tok[k];
    if (d.state == 1) {
      if (c == '\r') break;
      if (c == '=' || c == '[') {
        if (c == '=') {
          d.equalsSeen = true;
        } else {
          d.bracket = true;
        }
        // The opening bracket ends the name just as the equals sign does, so X[3] is looked up as
        // X.
        if (!StartValues(d, registry)) return false;
      } else if (c == ']') {
        d.bracket = false;
      } else if (c == '{') {
        d.depth += 1;
      } else if (!d.equalsSeen && !d.bracket && d.nameLength < kMaxPath - 1) {
        d.name[d.nameLength++] = c;
      }
      continue;
    }
    // state 2: values
    if (c == ' ' || c == '\t') continue;
    if (c == '\r' || c == ';') break;
    switch (c) {
      case '=':
        d.equalsSeen = true;
        break;
      case '[':
        d.bracket = true;
        break;
      case ']':
        d.bracket = false;
        break;
      case '{':
        d.depth += 1;
        break;
      case '}': {
        // The last value may touch the brace, as in 3}, so it is stored before the depth drops. In
        // {{1,2,3},{4,5,6}} the first inner closing brace takes the depth from 2 to 1 and parsing
        // goes on; the second completes a six-value constant and ends it before the outer brace.
        const bool full = FlushValue(d);
        d.depth -= 1;
        // A stray closing brace ends the declaration too, so nothing can be
        // written past the constant.
        if (full || d.depth <= 0) {
          EndDeclaration(d);
          return false;
        }
        break;
      }
      default:
        // Text before the equals sign is the array size, such as the 3 in X[3], and is dropped.
        // After it, a value needs an open brace unless the constant has one element, as in int X =
        // 5.
        if (d.equalsSeen && (d.depth > 0 || (d.row && d.row->elementCount == 1))) {
          if (d.valueLength < sizeof d.value - 1) {
            d.value[d.valueLength++] = c;
          } else {
            d.valueTooLong = true;
          }
        }
        break;
    }
  }
  // The end of a token ends a value too. A full constant closes the declaration here, and a
  // closing brace on a later line is then no type keyword and is ignored.
  if (d.state == 2 && FlushValue(d)) {
    EndDeclaration(d);
    return false;
  }
  return true;
}

void ParseLine(std::string_view text, ConstDeclaration& d, bool& inComment, const ConstRegistry* registry) {
  for (;;) {
    if (text.empty()) return;
    if (inComment) {
      const size_t end = text.find("*/");
      if (end == std::string_view::npos) return;
      TraceLog("End of Comment Found\n");
      text.remove_prefix(end + 2);
      inComment = false;
      continue;
    }
    // Line comments are cut first, so a block comment opener behind two slashes opens nothing.
    const size_t slashes = text.find("//");
    if (slashes != std::string_view::npos) text = text.substr(0, slashes);
    const size_t open = text.find("/*");
    if (open == std::string_view::npos) break;
    TraceLog("Comment Found\n");
    text.remove_prefix(open + 2);
    inComment = true;
  }

  constexpr std::string_view kSeparators = " ,\t\n";
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(kSeparators, pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = text.size();
    if (!ParseToken(text.substr(start, end - start), d, registry)) break;
    pos = end;
  }
}

// A whole line, however long, so that the tail of a long line can never be
// read as a line of its own. Without the line feed and one carriage return.
bool ReadLine(FILE* file, std::string& line) {
  line.clear();
  char chunk[256];
  bool any = false;
  // fgets returns at most 255 characters a call, so pieces are joined until a line feed or the end
  // of the file; a last line without one still counts.
  while (std::fgets(chunk, sizeof chunk, file)) {
    any = true;
    line += chunk;
    if (!line.empty() && line.back() == '\n') break;
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void DumpOverrides() {
  TraceLog("\nOverloaded Const data\n");
  int n = 1;
  for (const ConstOverride* o = ConstOverrideList; o; o = o->next, ++n)
    TraceLog("%d) Original %p\tNew %p\t-%s\n", n, o->original, o->copy, o->name);
}

}  // namespace

// Takes hex, true, false or plain decimal digits. A sign or suffix makes the text unreadable, so
// -5 is skipped; a negative int is given as hex, 0xFFFFFFFF for -1. A stored and a refused value
// alike use up one position.
void ParseConstValue(ConstDeclaration& d, const char* text) {
  if (!text) return;
  // Nothing is ever stored past the constant or through a missing copy.
  if (!d.target || d.elementIndex >= ValueLimit(d)) return;
  const std::string_view s(text);
  uint64_t v = 0;
  bool ok = false;
  bool hex = false;
  size_t hexDigits = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && AllOf(s.substr(2), IsHex)) {
    hex = true;
    hexDigits = s.size() - 2;
    ok = ParseUnsigned(s.substr(2), 16, v);
  } else if (s == "true") {
    v = 1;
    ok = true;
  } else if (s == "false") {
    v = 0;
    ok = true;
  } else if (AllOf(s, IsDecimal)) {
    ok = ParseUnsigned(s, 10, v);
  }

  // Values the type cannot hold are refused rather than cut.
  if (ok) {
    switch (d.typeCode) {
      case CONST_CHAR:
        ok = v <= 0xFF;
        break;
      case CONST_BOOL:
      case CONST_UINT64:
        break;
      case CONST_INT64:
        ok = hex || v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        // Up to 8 hex digits are read as a signed 32-bit pattern and widened: 0xFFFFFFFF becomes
        // -1, while 0x0FFFFFFFF with 9 digits is 4294967295.
        if (hex && hexDigits <= 8) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
        break;
      default:  // 32-bit: any bit pattern in hex, non-negative in decimal
        ok = hex ? v <= 0xFFFFFFFFu : v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        break;
    }
  }
  if (!ok) {
    SkipValue(d, text);
    return;
  }

  // elementIndex counts single values: in an array of 12-byte structs, value 4 lies at byte 16,
  // the second field of the second struct.
  uint8_t* at = d.target + static_cast<uint64_t>(d.elementIndex) * StoreWidth(d.typeCode);
  switch (d.typeCode) {
    case CONST_UINT64:
    case CONST_INT64: {
      std::memcpy(at, &v, 8);
      TraceLog("%p >[ %lld ] ", static_cast<void*>(at), static_cast<long long>(v));
      break;
    }
    case CONST_CHAR: {
      const uint8_t b = static_cast<uint8_t>(v);
      *at = b;
      TraceLog("%p >[ %d ] ", static_cast<void*>(at), b);
      break;
    }
    case CONST_BOOL:
      *at = v != 0 ? 1 : 0;
      TraceLog("%p >[ %s ] ", static_cast<void*>(at), v != 0 ? "true" : "false");
      break;
    default: {
      const uint32_t w = static_cast<uint32_t>(v);
      std::memcpy(at, &w, 4);
      TraceLog("%p >[ %d ]\n", static_cast<void*>(at), static_cast<int32_t>(w));
      break;
    }
  }
  d.elementIndex += 1;
}

void ParseConstFile(FILE* file, const ConstRegistry* registry) {
  if (!file) return;
  // The declaration and the comment flag live as long as this call, so both may run over several
  // lines but never into the next file. The caller closes the file.
  ConstDeclaration d;
  bool inComment = false;
  std::string line;
  while (ReadLine(file, line)) ParseLine(line, d, inComment, registry);
}

void LoadConstOverrides(const ConstRegistry* registry) {
  // Only the "System" folder: a missing one means no overrides, never the
  // data folder's own files. The working directory stays as it is.
  if (!IsDirectory(kOverrideFolder)) {
    TraceLog("No \"%s\" folder: no const data overrides\n", kOverrideFolder);
    return;
  }
  // Later files win: they overwrite in-place values and put their copies ahead in the list.
  for (const DirEntry& e : ListDirectory(kOverrideFolder, kOverridePattern)) {
    if (e.isDirectory) continue;
    TraceLog("Processing \"%s\"\n", e.name.c_str());
    const std::string path = std::string(kOverrideFolder) + "\\" + e.name;
    if (FILE* f = OpenFile(path.c_str(), "r")) {
      ParseConstFile(f, registry);
      std::fclose(f);
    }
    DumpOverrides();
  }
}

int32_t AddConstOverride(const void* address, uint32_t byteCount, const char* name) {
  auto* node = new (std::nothrow) ConstOverride{};
  if (!node) return 0;
  // malloc(0) may return null, which would look like a failure here.
  node->copy = std::malloc(byteCount ? byteCount : 1);
  if (!node->copy) {
    delete node;
    return 0;
  }
  if (address && byteCount) std::memcpy(node->copy, address, byteCount);
  if (name) {
    std::strncpy(node->name, name, kMaxPath - 1);
    node->name[kMaxPath - 1] = '\0';
  }
  node->original = address;
  node->id = ++overrideCounter;
  node->next = ConstOverrideList;
  node->previous = nullptr;
  if (ConstOverrideList) ConstOverrideList->previous = node;
  ConstOverrideList = node;
  return node->id;
}

// The newest copy is found first, so it hides older ones of the same address. Null means there is
// no copy, and a returned pointer is valid until FreeConstOverrides.
const void* FindConstOverride(const void* address) {
  for (const ConstOverride* o = ConstOverrideList; o; o = o->next)
    if (o->original == address) return o->copy;
  return nullptr;
}

// Pointers handed out by FindConstOverride become invalid. Constants written in place keep their
// new values, and the id counter runs on.
void FreeConstOverrides() {
  ConstOverride* o = ConstOverrideList;
  ConstOverrideList = nullptr;
  while (o) {
    ConstOverride* next = o->next;
    std::free(o->copy);
    delete o;
    o = next;
  }
}
