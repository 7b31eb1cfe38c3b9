// The operator's settings from "GameConfig.xml" and the game index files
// "System\Game1.idx" to "System\Game3.idx", both read at game open, and the
// two rules of the game flow that follow the settings: the collect offer and
// autoplay.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t { AUTOPLAY_UNLIMITED = 0, AUTOPLAY_COUNTER = 1 };

// The settings, with their values before the file is read.
extern int32_t AutoplayMode;   // AUTOPLAY_COUNTER
extern bool ShowCollectFlag;   // true: the collect offer may be made
extern bool JurisdictionCap;   // false: the win show ends at the maximum prize when set
extern bool CompMode;          // false: compensated play keeps its file when set
extern int32_t MaxStakeShown;  // 100 pence, reset by every read

// Reads "GameConfig.xml" from the data folder. A missing, malformed or odd
// file leaves the settings as they were (MaxStakeShown 100) with a log line.
void ReadGameConfig();
// Reads the document from memory, as ReadGameConfig does from the file.
void ApplyGameConfig(const char* text, size_t length);
// "UNLIMITED" or "COUNTER", without regard to case; other text changes nothing.
void SetAutoplayMode(const char* text);

// A win above the category's collect threshold, with the offer shown and
// the cabinet in bank play, may be offered for collect.
bool ShouldOfferCollect(int32_t win);
// Autoplay counts its games in bank play with AUTOPLAY_COUNTER.
bool AutoplayUsesCounter();

// One game index file: number 1 to 3, value from bytes 0-3 (little-endian).
class GameIndexFile {
 public:
  explicit GameIndexFile(int32_t number) : number_(number) {}
  // "System\Game%d.idx" with the record's number.
  void Path(char* out, size_t size) const;
  // Reads the value; a missing file or one shorter than 4 bytes gives 0.
  int32_t Read();
  int32_t Number() const { return number_; }
  int32_t Value() const { return value_; }

 private:
  int32_t number_;
  int32_t value_ = 0;
};

// Category C only, once: creates and reads the three records.
void OpenGameIndexFiles();
void CloseGameIndexFiles();
// The value of the record of the stake index in force; 0 without records.
int32_t GetGameIndexValue();
