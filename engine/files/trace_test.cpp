/*
 * Drives the trace through TraceLog under different TraceFlags and compares what reaches
 * Trace.txt, standard output and standard error. The fixture supplies an empty working folder and
 * start-up state; a test then sets the switches, logs, and reads the file back by its relative
 * name. Stream captures have to begin before the message they check. Stamps change with the clock,
 * so two helpers recognise them by shape.
 */
#include "engine/files/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/files/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test starts a fresh run in its own folder and leaves the trace off.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTraceRun(); }
  void TearDown() override {
    TraceFlags = 0;
    // The remembered file path points into the folder that dir_ is about to delete, so it must not
    // reach the next test.
    ResetTraceRun();
  }
  // Built before SetUp and destroyed after TearDown, so the scratch folder exists for the whole
  // test body.
  ScratchDir dir_;
};

// The length of the time stamp ("16/12/2026 9:05.07.123 : ") that starts
// `text`, 0 when it does not start with one.
size_t StampAt(std::string_view text) {
  size_t at = 0;
  auto digits = [&](size_t least, size_t most) {
    // Takes digits greedily up to `most`. A failed match may already have moved `at`, which does
    // no harm because the && chain stops there and the result is 0.
    size_t n = 0;
    while (n < most && at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++n;
    return n >= least;
  };
  auto literal = [&](std::string_view s) {
    if (text.substr(at, s.size()) != s) return false;
    at += s.size();
    return true;
  };
  // Day, month and hour are printed without padding, so one or two digits match; the later fields
  // have fixed widths. The example above gives 25.
  const bool stamp = digits(1, 2) && literal("/") && digits(1, 2) && literal("/") && digits(4, 4) &&
                     literal(" ") && digits(1, 2) && literal(":") && digits(2, 2) && literal(".") &&
                     digits(2, 2) && literal(".") && digits(3, 3) && literal(" : ");
  return stamp ? at : 0;
}

// Where the first time stamp in `text` starts, npos when it holds none.
size_t FindStamp(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at)
    if (StampAt(text.substr(at)) > 0) return at;
  return std::string_view::npos;
}

}  // namespace

TEST_F(TraceTest, OffWritesNothing) {
  TraceFlags = TRACE_TRUNCATE | TRACE_TIMESTAMP;  // no output switch
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TraceLog("hello %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists("Trace.txt"));
}

TEST_F(TraceTest, StampOnlyBeforeMessagesWithLineFeed) {
  TraceFlags = TRACE_FILE | TRACE_TIMESTAMP;
  // "A" uses up the pending stamp while its text is still empty, so "B" follows bare. Only a line
  // feed in the format itself, as in "C\n", builds a stamp and makes it pending again.
  TraceLog("A");
  TraceLog("B%s", "\n");  // the argument's line feed does not count
  TraceLog("C\n");
  const std::string text = ScratchDir::Read("Trace.txt");
  // The first message of a run has no stamp text yet.
  ASSERT_EQ(text.substr(0, 3), "AB\n");
  const std::string rest = text.substr(3);
  const size_t stamp = StampAt(rest);
  ASSERT_GT(stamp, 0u) << "a stamp first: " << rest;
  EXPECT_EQ(rest.substr(stamp), "C\n");
}

TEST_F(TraceTest, TruncateFirstWriteThenAppend) {
  ScratchDir::Write("Trace.txt", "old\n");
  TraceFlags = TRACE_FILE;
  TraceLog("one\n");
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "old\none\n");
  ResetTraceRun();
  TraceFlags = TRACE_FILE | TRACE_TRUNCATE;
  // Opens with mode "w" and clears firstWrite, so "three" is appended.
  TraceLog("two\n");
  TraceLog("three\n");
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "two\nthree\n");
}

TEST_F(TraceTest, DebuggerReplacesFile) {
  TraceFlags = TRACE_DEBUGGER | TRACE_FILE;
  testing::internal::CaptureStderr();
  TraceLog("dbg %d\n", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dbg 7\n");
  EXPECT_FALSE(fs::exists("Trace.txt"));
}

TEST_F(TraceTest, ConsoleAlsoWritesFileAndTakesTheStamp) {
  // The console prints the stamp first and clears the pending flag, which leaves the bare message
  // for the file.
  TraceFlags = TRACE_CONSOLE | TRACE_TIMESTAMP;
  testing::internal::CaptureStdout();
  TraceLog("x\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(FindStamp(out), std::string_view::npos) << out;
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "x\n");
}

TEST_F(TraceTest, FilePlaceFixedOnFirstUse) {
  TraceFlags = TRACE_FILE;
  // This write fixes the path, so "b" lands in the same file despite the folder change.
  TraceLog("a");
  fs::create_directory("System");
  fs::current_path("System");
  TraceLog("b");
  fs::current_path("..");
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "ab");
  EXPECT_FALSE(fs::exists("System/Trace.txt"));
}

TEST_F(TraceTest, UnopenableFileGoesToDebugger) {
  fs::create_directory("Trace.txt");  // a folder cannot be opened as the file
  TraceFlags = TRACE_FILE;
  testing::internal::CaptureStderr();
  TraceLog("lost\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR - UNABLE TO OPEN TRACE FILE\nlost\n");
}

TEST_F(TraceTest, LongMessageIsCut) {
  TraceFlags = TRACE_FILE;
  const std::string big(10000, 'q');
  TraceLog("%s", big.c_str());
  // The 4096-byte message buffer keeps one byte for the terminating zero.
  EXPECT_EQ(ScratchDir::Read("Trace.txt").size(), 4095u);
}
