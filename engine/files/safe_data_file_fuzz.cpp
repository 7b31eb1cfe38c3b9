// Checksummed files and the meters file come from the disk: damaged,
// short or oversized, they must load cleanly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files/meter_store.h"
#include "engine/files/safe_data_file.h"

namespace {

bool SymbolsInRange(const void* block, uint32_t length) {
  const auto* cells = static_cast<const int32_t*>(block);
  for (uint32_t i = 0; i < length / 4; ++i)
    if (cells[i] < 0 || cells[i] > 7) return false;
  return true;
}

void WriteFile(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::filesystem::path scratch;
std::filesystem::path home;

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "files-fuzz-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  home = std::filesystem::current_path();
  std::filesystem::create_directories(scratch / "System");
  std::atexit(RemoveScratch);
  SafeDataFile::SetSyncToDisk(false);
  return 0;
}

// The stored files live relative to the data folder: work in the scratch
// folder for each input and come back, so the fuzzer's own relative corpus
// paths stay valid.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (::chdir(scratch.c_str()) != 0) std::abort();
  WriteFile("System/Grid.dat", data, size);
  int32_t grid[9];
  std::memset(grid, 0xEE, sizeof grid);
  // Nearly every input is damage: its one-line notice is not what is tried.
  SafeDataFile file("Grid", grid, sizeof grid, nullptr, SymbolsInRange, false);
  const SafeLoadResult r = file.LastResult();
  if (r != SAFE_LOAD_OK && r != SAFE_LOAD_SHORT && r != SAFE_LOAD_DAMAGED) std::abort();
  if (!SymbolsInRange(grid, sizeof grid)) std::abort();  // defaults are zeros, always in range
  if (file.Load() != SAFE_LOAD_OK) std::abort();         // the load wrote a good file

  WriteFile("System/Game.mtr", data, size);
  {
    MeterStore meters(kGameMeterCount);
    meters.Load();
    if (size < 8 && meters.Get(0) != 0) std::abort();
  }  // saved here, still in the scratch folder
  if (::chdir(home.c_str()) != 0) std::abort();
  return 0;
}
