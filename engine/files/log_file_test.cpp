/*
 * Checks where a LogFile's text ends up: in its own file, in the trace, in both or nowhere. The
 * trace switch is global state, so the fixture resets the trace before and after each test. The
 * files can be read back while the log object is still alive, because Printf opens and closes its
 * file on each call.
 */
#include "engine/files/log_file.h"

#include <gtest/gtest.h>

#include "engine/files/file_system.h"
#include "engine/files/test_support.h"
#include "engine/files/trace.h"

namespace fs = std::filesystem;

namespace {
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTraceRun(); }
  void TearDown() override {
    TraceFlags = 0;
    ResetTraceRun();
  }
  ScratchDir dir_;
};
}  // namespace

TEST_F(LogFileTest, WithoutFileOnlyEchoes) {
  // Echo is asked off here, but without a file the constructor turns it on, so the later line does
  // reach the trace.
  LogFile log(nullptr, false);
  EXPECT_FALSE(log.HasFile());
  log.Printf("START PRESSED\n");  // trace off: nothing anywhere
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  TraceFlags = TRACE_FILE;
  log.Printf("state %d\n", 4);
  log.Delete();  // touches no file
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "state 4\n");
  GameLog.Printf("game %s\n", "log");
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "state 4\ngame log\n");
}

TEST_F(LogFileTest, FirstLineReplacesThenAppendsAndEchoes) {
  ScratchDir::Write("Logs/Sub/run.txt", "old contents\n");
  // With the folders gone, their presence after construction shows that the constructor made them.
  fs::remove_all("Logs");
  LogFile log("Logs\\Sub\\run.txt", true);
  EXPECT_TRUE(fs::is_directory("Logs/Sub"));  // made at construction
  EXPECT_FALSE(fs::exists("Logs/Sub/run.txt"));
  // written_ is still false, so the first Printf opens with "w" and drops this text; the second
  // opens with "a".
  ScratchDir::Write("Logs/Sub/run.txt", "old contents\n");
  TraceFlags = TRACE_FILE;
  log.Printf("a=%d %s\n", 1, "x");
  log.Printf("b=%d\n", 2);
  EXPECT_EQ(ScratchDir::Read("Logs/Sub/run.txt"), "a=1 x\nb=2\n");
  // Both sinks got the same arguments.
  EXPECT_EQ(ScratchDir::Read("Trace.txt"), "a=1 x\nb=2\n");
  log.Delete();
  EXPECT_FALSE(fs::exists("Logs/Sub/run.txt"));
  EXPECT_TRUE(NoBackslashNames(dir_.path()));
}

TEST_F(LogFileTest, PlaceFixedAtConstruction) {
  LogFile log("out.txt", false);
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  log.Printf("x");
  fs::current_path("..");
  EXPECT_EQ(ScratchDir::Read("out.txt"), "x");
  EXPECT_FALSE(fs::exists("elsewhere/out.txt"));
}

TEST_F(LogFileTest, DriveFileGoesToTheDriveFolder) {
  // Set before the log is constructed, because the constructor resolves the path once and for all.
  SetDriveRoot((dir_.path() / "drives").c_str());
  LogFile log("C:\\OrchardglowStats\\Pairpeel Stats.txt", false);
  log.Printf("Number of games played:\t%d\n", 3);
  EXPECT_EQ(ScratchDir::Read(dir_.path() / "drives/c/OrchardglowStats/Pairpeel Stats.txt"),
            "Number of games played:\t3\n");
  SetDriveRoot(nullptr);
}
