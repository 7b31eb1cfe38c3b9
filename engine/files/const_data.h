// Constants that may be replaced at start-up by text files written like C
// declarations ("int Game::Mode = 3;"). The owner registers what may be
// replaced; scalars are written in place, tables get a private copy that
// their users read instead of the constant (see FindConstOverride).
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/files/paths.h"

enum ConstTypeCode : int32_t {
  CONST_INT = 1,          // 32-bit
  CONST_UINT64 = 2,       // 64-bit, zero-extended
  CONST_INT64 = 3,        // 64-bit; 32-bit hex values sign-extend
  CONST_CHAR = 4,         // 8-bit, 0..255
  CONST_BOOL = 5,         // one byte, 0 or 1
  CONST_PICK_RESULT = 6,  // 32-bit fields, replaced by copy
  CONST_RAND_RESULT = 7,  // 32-bit fields, replaced by copy
};

struct ConstType {
  const char* keyword;  // null ends the table
  uint32_t size;
  int32_t code;
};
// "int", "UINT64", "INT64", "char", "bool", "PICK_RESULT_STRUCT",
// "RAND_RESULT_STRUCT", then the null row.
extern const ConstType ConstTypes[];

struct ConstRegistry {
  const char* name;  // case-sensitive; null ends the registry
  void* address;     // must be writable (not a C++ const object)
  uint32_t elementSize;
  uint32_t valuesPerElement;
  uint32_t elementCount;
};

struct ConstOverride {
  ConstOverride* next;
  ConstOverride* previous;
  char name[kMaxPath];
  const void* original;  // the replaced constant
  void* copy;            // elementSize x elementCount bytes, started from the constant
  int32_t id;
};

// Newest first; empty until a table is overridden.
extern ConstOverride* ConstOverrideList;

// The parser's state for one declaration; it carries over from line to line.
struct ConstDeclaration {
  int state = 0;  // 0 type keyword, 1 name, 2 values
  int32_t typeCode = 0;
  char name[kMaxPath] = {};
  size_t nameLength = 0;
  int depth = 0;
  bool bracket = false;
  bool equalsSeen = false;
  uint32_t elementIndex = 0;
  uint8_t* target = nullptr;
  const ConstRegistry* row = nullptr;
  char value[32] = {};
  size_t valueLength = 0;
  bool valueTooLong = false;
};

// Parses every "*.h" file in "System" (in name order) and applies it.
// Missing folder: nothing is read. The working directory is not changed.
void LoadConstOverrides(const ConstRegistry* registry);
// Parses one open text file.
void ParseConstFile(FILE* file, const ConstRegistry* registry);
// Converts and stores one value of a declaration at its element index; a
// value that does not fit the type or lies past the constant is skipped.
void ParseConstValue(ConstDeclaration& declaration, const char* text);
// Copies `byteCount` bytes of the constant into a new node at the head of
// the list; returns its id (from 1), or 0 with no node when memory is short.
int32_t AddConstOverride(const void* address, uint32_t byteCount, const char* name);

// The lookup for a table's users: the private copy of the newest override of
// the constant at `address`, or null when it is not overridden. Cheap when
// nothing is overridden (one test of the list head).
const void* FindConstOverride(const void* address);

// Frees every node and its copy; the engine's shutdown calls it.
void FreeConstOverrides();
