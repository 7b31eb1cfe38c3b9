// The step registry and the path rule shared by every step.
#include <algorithm>
#include <vector>

#include "tools/datagen/datagen.h"

namespace datagen {

std::vector<Step>& Steps() {
  static std::vector<Step> steps;
  return steps;
}

int RegisterStep(const char* name, StepFn fn) {
  Steps().push_back({name, fn});
  return static_cast<int>(Steps().size());
}

std::filesystem::path DataPath(const std::filesystem::path& root, const std::string& gameName) {
  std::string rel = gameName;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return root / rel;
}

}  // namespace datagen
