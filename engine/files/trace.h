// The program-wide trace: printf-style messages to "Trace.txt", the console
// and/or the debugger output (standard error here), as the switch byte
// TraceFlags selects. Nothing sets the switches in the game, so the trace is
// silent; a switched-off call costs one flag test and formats nothing.
#pragma once

#include <cstdarg>
#include <cstdint>

enum TraceSwitch : uint8_t {
  TRACE_FILE = 0x01,       // output to "Trace.txt" unless TRACE_DEBUGGER
  TRACE_DEBUGGER = 0x02,   // output to the debugger instead of the file
  TRACE_CONSOLE = 0x04,    // also to standard output
  TRACE_TRUNCATE = 0x08,   // the first file write of the run empties the file
  TRACE_TIMESTAMP = 0x10,  // a UTC stamp before each message whose format has a line feed
};
constexpr uint8_t TRACE_ON = TRACE_FILE | TRACE_DEBUGGER | TRACE_CONSOLE;

// 0 at start.
extern uint8_t TraceFlags;

// True when a trace call would write anything; callers may test it before
// gathering costly arguments.
inline bool TraceOn() { return (TraceFlags & TRACE_ON) != 0; }

// Messages are cut at 4095 characters.
void TraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceLogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Moves the console window, when the process has one; there is none here.
void MoveConsoleWindow(int x, int y);

// "Trace.txt" is placed in the working directory of the first message that
// writes it and stays there. For tests: forget that place and the run-wide
// flags (first write, stamp pending), as at start-up.
void ResetTraceRun();
