// Test hooks of the file layer; never used by the program.
#pragma once

namespace files_testing {
// From now on ReplaceFileContents writes only the first `bytes` bytes of its
// temporary file and then stops as if the process had died (no rename).
// -1 turns it off.
void SetWriteCrashAfter(long bytes);
}  // namespace files_testing
