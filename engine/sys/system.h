// Process services that need no window: the high-resolution clock, the
// millisecond tick count, sleeping, and the message box that only reports.
#pragma once

#include <cstddef>
#include <cstdint>

// Monotonic clock in ticks since an arbitrary origin; never goes backwards.
std::uint64_t QueryClockTicks();
// Ticks per second of QueryClockTicks (1,000,000,000).
std::uint64_t QueryClockFrequency();

// Milliseconds of the monotonic clock as a wrapping 32-bit count, the unit
// the random seeding and the fall-back frame clock work in.
std::uint32_t GetTickCountMs();

// Fills `out` with `length` bytes from the operating system's random source
// (getrandom). False, with the buffer zeroed, when the source failed.
bool ReadSystemEntropy(void* out, std::size_t length);

// Blocks the calling thread for at least `ms` milliseconds.
void SleepMs(std::uint32_t ms);
// Blocks until QueryClockTicks() reaches `ticks` (returns at once when past).
void SleepUntilTicks(std::uint64_t ticks);

// Tests replace the clock to drive frame times; null restores the real one.
// The replacement returns ticks at QueryClockFrequency() per second.
using ClockSourceFn = std::uint64_t (*)();
void SetClockSource(ClockSourceFn fn);

enum MessageBoxIcon : std::uint32_t {
  MB_ICONINFORMATION = 0x40,
  MB_ICONERROR = 0x10,
};

// A cabinet has nobody to press OK, so the box never waits: it writes
// "caption: text" to stderr and returns. `owner` is a window handle or 0 and
// only documents who raised it.
void ShowMessageBox(unsigned long owner, const char* text, const char* caption, std::uint32_t icon);

// The text of the last error the platform layer recorded (X protocol errors,
// failed system calls); empty when none.
const char* LastSystemErrorText();
// Records a failure text for LastSystemErrorText (the platform layer's
// error handlers call it).
void SetLastSystemErrorText(const char* text);
