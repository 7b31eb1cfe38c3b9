/*
 * Turns the operator's XML document into global settings and keeps the values of the index files
 * in memory. ReadGameConfig loads the file and hands its bytes to ApplyGameConfig, which looks up
 * each element and passes the longer texts on to SetAutoplayMode and ApplyStakes. The index
 * records live apart from this: they are read once by OpenGameIndexFiles and answer from memory
 * until closed. The last two functions combine the settings with the state of the cabinet.
 */
#include "gamemath/game_config.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/files/file_system.h"
#include "engine/files/log_file.h"
#include "engine/files/memory_file.h"
#include "gamemath/category.h"
#include "hostlink/cabinet_interface.h"

int32_t AutoplayMode = AUTOPLAY_COUNTER;
bool ShowCollectFlag = true;
bool JurisdictionCap = false;
bool CompMode = false;
int32_t MaxStakeShown = 100;

namespace {

constexpr char kConfigFile[] = "GameConfig.xml";
constexpr char kStakeSeparators[] = "| ,\t";
constexpr int32_t kLeastStakeShown = 100;
// The stakes text is read into a path-sized buffer; longer text is cut.
constexpr size_t kStakesBuffer = 260;

// The whole text is compared, so " true" or "COUNTERS" does not match.
bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// An element that holds no text reads as empty text.
const char* ElementText(const tinyxml2::XMLElement* e) {
  const char* text = e->GetText();
  return text ? text : "";
}

// Raises MaxStakeShown to the largest number in the text: "25|50,100 200" gives 200. It never
// lowers it, so the caller has to reset the value first. The text is copied because strtok_r
// writes into what it splits.
void ApplyStakes(const char* text) {
  char buffer[kStakesBuffer];
  const size_t length = std::strlen(text);
  // One byte goes to the closing zero, so 259 characters fit. A cut can fall inside a number: 257
  // spaces and "500" leave 50, which is below the floor of 100.
  if (length >= kStakesBuffer)
    GameLog.Printf("GAME CONFIG - STAKES TEXT CUT AT %zu CHARACTERS\n", kStakesBuffer - 1);
  std::snprintf(buffer, sizeof buffer, "%s", text);
  char* save = nullptr;
  for (char* piece = strtok_r(buffer, kStakeSeparators, &save); piece;
       piece = strtok_r(nullptr, kStakeSeparators, &save)) {
    // The decimal conversion of the leading digits (0 when there are none),
    // with numbers beyond int32 ignored rather than left to undefined
    // behaviour.
    errno = 0;
    const long value = std::strtol(piece, nullptr, 10);
    // Where long has 64 bits, a number just beyond int32 converts without ERANGE, so the range is
    // tested as well. strtol leaves errno alone on success, hence the clearing before it.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
      GameLog.Printf("GAME CONFIG - STAKE %s OUT OF RANGE, IGNORED\n", piece);
      continue;
    }
    if (value > MaxStakeShown) MaxStakeShown = static_cast<int32_t>(value);
  }
}

struct IndexFiles {
  // Optional because a record cannot be made without its number. The records hold a value only
  // while open is true.
  std::optional<GameIndexFile> records[3];
  bool open = false;
};
IndexFiles indexFiles;

}  // namespace

void SetAutoplayMode(const char* text) {
  if (SameText(text, "UNLIMITED")) {
    AutoplayMode = AUTOPLAY_UNLIMITED;
  } else if (SameText(text, "COUNTER")) {
    AutoplayMode = AUTOPLAY_COUNTER;
  } else {
    GameLog.Printf("GAME CONFIG - UNKNOWN AUTOPLAY MODE \"%s\", MODE %d KEPT\n", text, AutoplayMode);
  }
}

void ApplyGameConfig(const char* text, size_t length) {
  // Reset before parsing, so each early return below leaves 100, while the other settings keep
  // what they had.
  MaxStakeShown = kLeastStakeShown;
  // Entities are decoded and white space is kept, so blanks around a word count in the
  // comparisons.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
    GameLog.Printf("GAME CONFIG - \"%s\" IS NOT WELL-FORMED (%s), DEFAULTS KEPT\n", kConfigFile,
                   doc.ErrorStr());
    return;
  }
  const tinyxml2::XMLElement* root = doc.FirstChildElement("GameConfig");
  if (!root) {
    GameLog.Printf("GAME CONFIG - NO GameConfig ELEMENT, DEFAULTS KEPT\n");
    return;
  }
  if (const tinyxml2::XMLElement* e = root->FirstChildElement("Autoplay")) SetAutoplayMode(ElementText(e));
  if (const tinyxml2::XMLElement* e = root->FirstChildElement("ShowCollectWinnings")) {
    // A missing element leaves the flag as it is, but one with any text other than "true" turns it
    // off.
    ShowCollectFlag = SameText(ElementText(e), "true");
  }
  if (const tinyxml2::XMLElement* e = root->FirstChildElement("Jurisdiction")) {
    const char* code = ElementText(e);
    if (SameText(code, "IRE") || SameText(code, "IRL")) JurisdictionCap = true;
  }
  if (const tinyxml2::XMLElement* e = root->FirstChildElement("Comp"))
    CompMode = SameText(ElementText(e), "true");
  if (const tinyxml2::XMLElement* prizes = root->FirstChildElement("StakesPrizes")) {
    if (const tinyxml2::XMLElement* stakes = prizes->FirstChildElement("Stakes"))
      ApplyStakes(ElementText(stakes));
  }
}

void ReadGameConfig() {
  MemoryFile file;
  if (!file.Open(kConfigFile)) {
    // ApplyGameConfig is not reached on this path, so its reset is repeated here.
    MaxStakeShown = kLeastStakeShown;
    GameLog.Printf("GAME CONFIG - CANNOT READ \"%s\", DEFAULTS KEPT\n", kConfigFile);
    return;
  }
  ApplyGameConfig(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size));
}

void GameIndexFile::Path(char* out, size_t size) const {
  std::snprintf(out, size, "System\\Game%d.%s", number_, "idx");
}

int32_t GameIndexFile::Read() {
  char path[kMaxPath];
  Path(path, sizeof path);
  // Cleared first, so a failed read gives 0 and not the value of an earlier read.
  value_ = 0;
  if (FILE* f = OpenFile(path, "rb")) {
    unsigned char bytes[4];
    // A file shorter than the value counts as damaged and gives the default.
    if (std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes) {
      // Put together byte by byte, so the result does not depend on the machine's byte order: 04
      // 03 02 01 gives 0x01020304. The bytes are widened to unsigned first, because shifting a
      // high byte by 24 could overflow a signed int.
      value_ =
          static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    }
    std::fclose(f);
  }
  return value_;
}

void OpenGameIndexFiles() {
  // A call in another category leaves open false, so a later call in category C can still read the
  // files.
  if (GetMachineCategory() != CATEGORY_C || indexFiles.open) return;
  for (int32_t i = 0; i < 3; ++i) {
    indexFiles.records[i].emplace(i + 1);
    indexFiles.records[i]->Read();
  }
  indexFiles.open = true;
}

void CloseGameIndexFiles() {
  for (auto& record : indexFiles.records) record.reset();
  indexFiles.open = false;
}

int32_t GetGameIndexValue() {
  if (!indexFiles.open) return 0;
  const int32_t index = StakeIndexInForce();
  if (index < 0 || index >= 3) return 0;
  return indexFiles.records[index]->Value();
}

bool ShouldOfferCollect(int32_t win) {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!ShowCollectFlag || !cabinet || !cabinet->IsBankPlay()) return false;
  // A win equal to the threshold is not offered.
  return win > CollectThresholds[CategoryTableRow(GetMachineCategory())];
}

bool AutoplayUsesCounter() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet && cabinet->IsBankPlay() && AutoplayMode == AUTOPLAY_COUNTER;
}
