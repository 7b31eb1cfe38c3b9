// The synthetic data-folder generator: every kind of asset registers its own
// step, and the generator runs them all in name order into one folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace datagen {

// A step writes its files below `root` and returns false (after printing why
// to stderr) when it could not.
using StepFn = bool (*)(const std::filesystem::path& root);

struct Step {
  const char* name;
  StepFn fn;
};

// Called from a static initialiser; use DATAGEN_STEP.
int RegisterStep(const char* name, StepFn fn);

// Every registered step, in registration order.
std::vector<Step>& Steps();

// The game names its files with backslashes relative to the data folder;
// this turns such a name into a path below `root`.
std::filesystem::path DataPath(const std::filesystem::path& root, const std::string& gameName);

}  // namespace datagen

#define DATAGEN_STEP(name, fn) static const int datagen_step_##fn = ::datagen::RegisterStep(name, fn)
