// The game's reels in the whole game: spins that land on the decided grid
// (read back from the window by the generated symbols' colours), slam
// stops, the stored grid across restarts and damage, the query's answers,
// the wild animation, and the cosmetic draws that leave the game's sequence
// alone. Screens the tests reach are kept as PNG files under
// <build>/screenshots/game_reels/.
#include "game/reels/game_reels.h"

#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/screen_element.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/game_input.h"
#include "game/reels/grid_store.h"
#include "game/reels/reel_set.h"
#include "game/reels/reel_strip.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "gamemath/random.h"
#include "gamemath/reel_bands.h"
#include "gamemath/win_eval.h"

#ifndef GAME_SCREENSHOT_DIR
// Used when the build names no folder; the path is then relative to the working directory.
#define GAME_SCREENSHOT_DIR "screenshots"
#endif

namespace {

using gametest::GameTest;
using gametest::InState;

// Writes what screen 0 shows as an RGB PNG.
void SaveScreenshot(const std::string& name) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba = ReadScreen(0, w, h);
  // Without a screen to read there is no picture, and the test goes on: a screenshot that cannot
  // be made never fails a test here.
  if (w <= 0 || h <= 0) return;
  const std::filesystem::path dir = std::filesystem::path(GAME_SCREENSHOT_DIR) / "game_reels";
  std::error_code ec;
  // The error_code form does not throw; if the folder cannot be made, opening the file below fails
  // and the function returns.
  std::filesystem::create_directories(dir, ec);
  const std::string path = (dir / (name + ".png")).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so it has to be set before the first
  // write. The branch then frees the structures and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = &rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
    // Alpha is forced to 255, so the saved picture is opaque whatever alpha the screen held.
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 255;
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The inner colours of the generated symbol tiles, symbols 0 to 7.
constexpr std::array<std::array<int, 3>, 8> kSymbolColours = {{{200, 40, 40},
                                                               {40, 80, 210},
                                                               {40, 170, 60},
                                                               {30, 190, 220},
                                                               {190, 50, 190},
                                                               {240, 140, 20},
                                                               {230, 200, 40},
                                                               {245, 245, 245}}};

// The symbol a window cell shows: the colour near its tile's top-left
// corner, inside the tile's border and clear of its label.
int SymbolOnScreen(int cell) {
  const TestPixel p = ReadScreenPixel(0, CellCentres[cell][0] - 115, CellCentres[cell][1] - 82);
  int best = -1, bestDistance = 1 << 30;
  for (int s = 0; s < 8; ++s) {
    const int dr = p.r - kSymbolColours[s][0], dg = p.g - kSymbolColours[s][1],
              db = p.b - kSymbolColours[s][2];
    // Squared distance in RGB, which spares the root; the limit below is squared to match.
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  // Off by 20 in each channel gives 1200 and still counts, off by 24 gives 1728 and does not. The
  // -1 then equals no symbol, so a comparison with a decided grid fails instead of passing on a
  // guess.
  return bestDistance < 40 * 40 ? best : -1;
}

std::array<int32_t, 9> GridOnScreen() {
  std::array<int32_t, 9> g{};
  for (int c = 0; c < 9; ++c) g[c] = SymbolOnScreen(c);
  return g;
}

// Copies the nine cells into an array, so that grids compare by value and stay as they were when
// the game's buffer changes.
std::array<int32_t, 9> Grid(const int32_t* cells) {
  std::array<int32_t, 9> g{};
  for (int c = 0; c < 9; ++c) g[c] = cells[c];
  return g;
}

std::string Text(const std::array<int32_t, 9>& g) {
  std::string s;
  // Rows are parted by slashes, as in "0 1 2 / 3 4 5 / 6 7 0".
  for (int c = 0; c < 9; ++c) s += std::to_string(g[c]) + (c % 3 == 2 ? (c == 8 ? "" : " / ") : " ");
  return s;
}

const char* kStoredGrid = "System/Reels.dat";

// A missing file reads as empty, so a test sees a mismatch with the expected image.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stored grid file's image of a grid: both copies with their sums.
std::vector<std::uint8_t> StoredImage(const std::array<int32_t, 9>& g) {
  // Nine cells of four bytes, low byte first: symbol 7 becomes 7, 0, 0, 0. With the two sum bytes
  // a copy is 38 bytes long and the whole image 76.
  std::vector<std::uint8_t> copy(36);
  for (int c = 0; c < 9; ++c)
    for (int b = 0; b < 4; ++b)
      copy[4 * c + b] = static_cast<std::uint8_t>(static_cast<uint32_t>(g[c]) >> (8 * b));
  // The sum covers the 36 data bytes only; its complement follows it.
  const std::uint8_t sum = SafeChecksum(copy.data(), 36);
  copy.push_back(sum);
  copy.push_back(static_cast<std::uint8_t>(~sum));
  std::vector<std::uint8_t> image = copy;
  image.insert(image.end(), copy.begin(), copy.end());
  return image;
}

class GameReels : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Gives the host a wallet to start with, so that the spins below can be paid for.
    host().SetStartWallet(5000, 0);
  }

  bool OpenWaiting() {
    return Open() && FramesUntil([] { return InState(MG_WAITSTART); }, 20000);
  }

  // The game closed and started again on the same host and folder.
  bool Restart() {
    Close();
    // The flag is global to the process and would still be set after a quit; the new game would
    // then leave at the end of its first step. The old link must also be down before the same host
    // is used again.
    QuitRequested = false;
    return host().WaitDisconnected(5000) && OpenWaiting();
  }

  // One game from the cabinet's START: the frames of the spin are watched
  // (the order in which the reels come to rest; optionally a slam stop once
  // all three spin) and the game is left when its spin and wild animations
  // are over, with the screen showing its rest.
  struct Spin {
    // Stays false on an early return, so a spin that never started is reported as failed.
    bool ok = false;
    std::vector<int> restOrder;
    std::array<int32_t, 9> decided{};
    bool sawAllSpinning = false;
  };
  Spin PlaySpin(const std::string& shot, bool slam = false) {
    Spin spin;
    // START is held until the game has entered MG_SPIN and then let go, so one press gives one
    // game.
    host().SetInputs(kStartInput);
    if (!FramesUntil([] { return InState(MG_SPIN); }, 20000)) return spin;
    host().SetInputs(0);
    // Copied on entry to the spin, because the result grid is a live buffer that later play can
    // overwrite.
    spin.decided = Grid(GetResultGrid());
    ReelSet& set = GetReelSet(GetReelSetIndex());
    bool spinning[3] = {false, false, false};
    int framesSpinning = 0;
    bool slammed = false, shotTaken = false;
    const bool ended = FramesUntil(
        [&] {
          // Notes the change from spinning to resting, once for each time a reel stops. Reels that
          // come to rest within the same frame are listed from left to right.
          for (int k = 0; k < 3; ++k) {
            if (set.IsReelSpinning(k)) {
              spinning[k] = true;
            } else if (spinning[k]) {
              spinning[k] = false;
              spin.restOrder.push_back(k);
            }
          }
          if (set.CountSpinning() == 3) {
            spin.sawAllSpinning = true;
            ++framesSpinning;
            // A slam comes at frame 8, so a slammed spin may end before frame 20 and leave no
            // spinning picture.
            if (framesSpinning == 20 && !shotTaken) {
              SaveScreenshot(shot + "_spinning");
              shotTaken = true;
            }
            if (slam && framesSpinning == 8 && !slammed) {
              OnMainGameKey(KEY_SPACE);
              slammed = true;
            }
          }
          // Both conditions are needed: a wild on the last reel can still be playing when the
          // state has already moved on.
          return !InState(MG_SPIN) && GetExpandingReels() == 0;
        },
        30000);
    // One more frame, so that the screen read next shows the cells at rest.
    Frames(1);
    SaveScreenshot(shot + "_at_rest");
    // Either waiting state will do, since the stake may have used up the credit.
    FramesUntil([] { return InState(MG_WAITSTART) || InState(MG_WAITCREDIT); }, 20000);
    // START has to be unlatched before the next spin presses it again.
    FramesUntil([] { return !IsCabinetKeyLatched(BTN_START); });
    // A slam that was asked for but never sent counts as a failure, or the test would pass on an
    // ordinary spin.
    spin.ok = ended && (!slam || slammed);
    return spin;
  }
};

// Compares three views of each result with the decided grid: the shown grid in memory, the colours
// on the screen and the symbols at the band views' stops. An error in one of them shows up against
// the others.
TEST_F(GameReels, SpinsLandOnTheDecidedGridAndStopLeftToRight) {
  ASSERT_TRUE(OpenWaiting());
  SaveScreenshot("open");
  EXPECT_EQ(GridOnScreen(), Grid(GetShownGrid())) << "the window shows the stored grid at open";
  struct Row {
    const char* name;
    uint32_t seed;
    bool slam;
  } rows[] = {
      {"seed_11", 11, false}, {"seed_29", 29, false}, {"seed_31_slam", 31, true}, {"seed_47_slam", 47, true}};
  for (const Row& row : rows) {
    // Seeded just before the spin, so each row starts from its own fixed generator state whatever
    // was played earlier.
    SeedState(row.seed);
    const Spin spin = PlaySpin(row.name, row.slam);
    ASSERT_TRUE(spin.ok) << row.name;
    EXPECT_TRUE(spin.sawAllSpinning) << row.name;
    EXPECT_EQ(Grid(GetShownGrid()), spin.decided) << row.name << ": shown grid is the decided one";
    EXPECT_EQ(GridOnScreen(), spin.decided)
        << row.name << ": window " << Text(GridOnScreen()) << ", decided " << Text(spin.decided);
    if (!row.slam) {
      EXPECT_EQ(spin.restOrder, (std::vector<int>{0, 1, 2})) << row.name << ": stops left to right";
    } else {
      // A slam can bring reels to rest together, so only the number of stops is checked, not their
      // order.
      EXPECT_EQ(spin.restOrder.size(), 3u) << row.name;
    }
    int32_t read[9];
    ReadGrid(read, GetReelSetIndex());
    EXPECT_EQ(Grid(read), spin.decided) << row.name << ": the band views' stops show it too";
  }
}

// The stages build on each other: each restart reads the file that the stage before it left or put
// in its place, so their order matters.
TEST_F(GameReels, StoredGridHoldsTheLastSpinSurvivesRestartsAndDamage) {
  std::error_code ec;
  // The error_code form lets the test begin whether or not an earlier run left a file.
  std::filesystem::remove(kStoredGrid, ec);
  ASSERT_TRUE(OpenWaiting());
  {
    const auto fresh = Grid(GetShownGrid());
    // An evaluation of 0 is what makes the grid a losing one.
    EXPECT_EQ(gametest::EvaluateGrid(fresh.data(), GlobalHWInterface->GetMaxPrize()), 0)
        << "a missing file gives a losing grid " << Text(fresh);
    EXPECT_EQ(ReadFile(kStoredGrid), StoredImage(fresh)) << "and writes it";
  }
  SeedState(5);
  const Spin spin = PlaySpin("stored_grid_spin");
  ASSERT_TRUE(spin.ok);
  EXPECT_EQ(ReadFile(kStoredGrid), StoredImage(spin.decided)) << "the spin's grid in both copies";
  ASSERT_TRUE(Restart());
  SaveScreenshot("restart_shows_stored_grid");
  EXPECT_EQ(Grid(GetShownGrid()), spin.decided) << "a restart shows the last spin";
  EXPECT_EQ(GridOnScreen(), spin.decided) << "window " << Text(GridOnScreen());

  // Copy 1 damaged: copy 2 is shown and copy 1 mended.
  std::vector<std::uint8_t> damaged = StoredImage(spin.decided);
  // Byte 8 is the low byte of cell 2 (2 x 4) in the first copy; the second copy begins at byte 38
  // and stays whole.
  damaged[8] ^= 0x5a;
  WriteFile(kStoredGrid, damaged);
  ASSERT_TRUE(Restart());
  EXPECT_EQ(Grid(GetShownGrid()), spin.decided) << "recovered from the second copy";
  EXPECT_EQ(ReadFile(kStoredGrid), StoredImage(spin.decided)) << "and the first copy written again";

  // An edited grid whose sums match but which holds a 9.
  std::array<int32_t, 9> edited = spin.decided;
  // StoredImage works out matching sums for the changed grid, so the sums cannot reveal it; only
  // the check of the symbol range, 0 to 7, can turn it down.
  edited[4] = 9;
  WriteFile(kStoredGrid, StoredImage(edited));
  ASSERT_TRUE(Restart());
  SaveScreenshot("edited_file_losing_grid");
  const auto shown = Grid(GetShownGrid());
  for (int c = 0; c < 9; ++c)
    EXPECT_TRUE(shown[c] >= 0 && shown[c] <= 7) << "cell " << c << " " << Text(shown);
  EXPECT_EQ(gametest::EvaluateGrid(shown.data(), GlobalHWInterface->GetMaxPrize()), 0)
      << "a losing grid in its place " << Text(shown);
  // The replacement must be in the file already, not only after the next spin.
  EXPECT_EQ(ReadFile(kStoredGrid), StoredImage(shown)) << "written at once";
  EXPECT_EQ(GridOnScreen(), shown) << "and shown";
}

TEST_F(GameReels, ShakeAndCosmeticDrawsLeaveTheGamesSequence) {
  ASSERT_TRUE(OpenWaiting());
  ReelSet& set = GetReelSet(GetReelSetIndex());
  // Plays one game from a fixed seed, with or without a shake before it, and returns the decided
  // grid and the generator's next word.
  auto game = [&](bool shake, const char* shot) {
    SeedState(2024);
    if (shake) {
      StartReelShake();
      bool moved = false;
      for (int i = 0; i < 60; ++i) {
        // Stepped by hand at 1/60 s, so the 60 rounds shake for one second.
        UpdateReelShake(1.0f / 60.0f);
        Frames(1);
        // Gathered over all rounds, since the offset may pass through zero in any single one.
        moved = moved || GetReelCells()[0].offsetX != 0.0f || GetReelCells()[0].offsetY != 0.0f;
        if (i == 30) SaveScreenshot(shot);
      }
      StopReelShake();
      EXPECT_TRUE(moved) << "the cells shook";
      EXPECT_EQ(GetReelCells()[4].offsetX, 0.0f) << "and are back";
    }
    const Spin spin = PlaySpin(shot);
    EXPECT_TRUE(spin.ok) << shot;
    // The next word is the stricter check: an extra draw could leave the grid unchanged but would
    // still shift the sequence.
    return std::pair<std::array<int32_t, 9>, uint32_t>(spin.decided, NextStateWord());
  };
  const auto plain = game(false, "without_shake");
  const auto shaken = game(true, "with_shake");
  EXPECT_EQ(shaken.first, plain.first) << "the same game is decided";
  EXPECT_EQ(shaken.second, plain.second) << "and the game's generator stands at the same place after it";
  EXPECT_FALSE(set.Shake(0)->enabled);
}

// The query's answers and the wild animation, on the game's reels without
// running the game.
TEST(GameReelsQuery, AnswersFromTheBandViewsAndTheResult) {
  // Does by hand the part of OpenReels the query depends on: the bands are loaded first, then the
  // views attached.
  LoadReelBandSet(0, true, 0);
  ReelStrip* strips = GetReelStrips();
  for (int r = 0; r < 3; ++r) strips[r].bandView.Attach(WorkingBands[r]);
  WeightedTable& view = strips[1].bandView;
  const int32_t count = view.Count();
  // Keeps 3 - 7 + count a valid position in the checks below: a band of 9 gives 5.
  ASSERT_GT(count, 8);
  view.SetPositions(0, 3);
  EXPECT_EQ(ReelSetQuery(0, RQ_STRIPSYMBOL, 1, 7, 9), view.ValueAt(3 - 7 + count)) << "stop - 7, wrapped";
  EXPECT_EQ(ReelSetQuery(0, RQ_STRIPSYMBOL, 1, 7, 0), view.ValueAt(2)) << "c = 0: stop - 1 whatever b is";
  EXPECT_EQ(ReelSetQuery(0, RQ_STRIPEXTRA, 1, 7, 9), view.ExtraAt(3 - 7 + count));
  EXPECT_EQ(ReelSetQuery(0, RQ_ROWS, 0, 0, 0), 3);
  // The symbol sprites begin at 12, so symbol 5 is 12 + 5 = 17.
  EXPECT_EQ(ReelSetQuery(0, RQ_SYMBOLSPRITE, 5, 0, 0), 17);
  EXPECT_EQ(ReelSetQuery(0, RQ_SYMBOLSPRITE, 9, 0, 0), 12) << "out of range: the first symbol's sprite";
  EXPECT_EQ(ReelSetQuery(0, RQ_NEXTSYMBOL, 0, 0, 3), -1);
  int32_t* result = GetResultGrid();
  // Cell c holds c up to cell 6, so row 1 of reel 2, which is cell 5, has a value its neighbours
  // lack.
  for (int c = 0; c < 9; ++c) result[c] = c % 7;
  EXPECT_EQ(ReelSetQuery(0, RQ_GRIDCELL, 2, 1, 0), result[5]);

  // ReadGrid wraps at the end of the band.
  view.SetPositions(0, count - 1);
  int32_t grid[9];
  ReadGrid(grid, 0);
  EXPECT_EQ(grid[1], view.ValueAt(count - 1));
  EXPECT_EQ(grid[4], view.ValueAt(0));
  EXPECT_EQ(grid[7], view.ValueAt(1));

  // ShowGrid leaves a cell with an out-of-range value as it was but keeps
  // the value in the shown grid.
  int32_t shown[9] = {0, 1, 2, 3, 4, 5, 6, 7, 0};
  // Gives the cells known symbols first, so that a cell left alone can be told from one that was
  // changed.
  ShowGrid(shown, 0);
  shown[3] = 12;
  ShowGrid(shown, 0);
  EXPECT_EQ(GetReelCells()[3].GetSymbol(), 3);
  EXPECT_EQ(GetShownGrid()[3], 12);
}

// The only wild is in cell 7, which is row 2 of reel 1 (2 x 3 + 1). Stopping reel 0 must therefore
// start nothing, and stopping reel 1 must animate that cell.
TEST(GameReelsQuery, WildInTheBottomRowOfReelTwoAnimatesThatCell) {
  int32_t* result = GetResultGrid();
  const int32_t grid[9] = {0, 1, 2, 3, 4, 5, 6, 7, 0};
  for (int c = 0; c < 9; ++c) result[c] = grid[c];
  // The bits are global and could still be set from an earlier test in the same process.
  GetExpandingReels() = 0;
  OnReelStopped(0);
  EXPECT_EQ(GetExpandingReels(), 0) << "no wild on reel 1";
  OnReelStopped(1);
  // Reel index 1 sets bit 1, which has the value 2.
  EXPECT_EQ(GetExpandingReels(), 2);
  EXPECT_NE(GetReelCells()[7].GetAttachment(), nullptr) << "cell 7 shows the animation";
  int frames = 0;
  // The limit of 100 ends the loop if the animation never reports its end.
  while (GetExpandingReels() != 0 && frames < 100) {
    UpdateWildExpand(0.04f);
    ++frames;
  }
  // Each round advances exactly one frame time, so 22 rounds mean the wild plays for 0.88 s.
  EXPECT_EQ(frames, 22) << "22 frames of 0.04 s";
}

}  // namespace
