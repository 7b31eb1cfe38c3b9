// Prints the stakes a machine category offers, in pence from the lowest, as
// the game's own table has them, for the scripts that run every stake:
//   category_stakes C|B4|B3   the category's stakes on one line
//   category_stakes           a line "<category> <stakes>" for each category
// An unknown category prints nothing and exits 2.
#include <cstdio>
#include <cstring>

#include "gamemath/category.h"

namespace {

constexpr const char* kCategoryNames[kCategoryCount] = {"C", "B4", "B3"};

void PrintStakes(int32_t category) {
  const CategoryStakes& stakes = StakesOffered(category);
  for (int32_t i = 0; i < stakes.count; ++i) std::printf(i == 0 ? "%d" : " %d", stakes.pence[i]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    for (int32_t c = 0; c < kCategoryCount; ++c) {
      std::printf("%s ", kCategoryNames[c]);
      PrintStakes(c);
    }
    return 0;
  }
  for (int32_t c = 0; argc == 2 && c < kCategoryCount; ++c) {
    if (std::strcmp(argv[1], kCategoryNames[c]) == 0) {
      PrintStakes(c);
      return 0;
    }
  }
  std::fprintf(stderr, "usage: category_stakes [C|B4|B3]\n");
  return 2;
}
