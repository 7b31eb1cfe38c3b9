// Critical memory: the files that hold money (the compensation balances, the
// play the host has not booked). A cabinet whose critical memory cannot be
// written or read stops play: once a save of such a file has failed, or the
// file was found and could not be read, the game stops where it is, shows
// and reports nothing more, takes no new stake, and the program ends with a
// failure; what the files hold is what the next start goes on from. Damage
// found when a checksummed file is read is told, not hidden.
#pragma once

#include <string>

// Records the first failed save of a file that holds money (after its
// retry): one line naming the file and the error (errno) on standard error
// and in the game log. Later faults are only logged. Any thread.
void ReportCriticalMemoryFault(const std::string& path, int error);
// The same for a file that holds money, exists, and could not be opened or
// read ("cannot read <file>: <error>").
void ReportCriticalMemoryReadFault(const std::string& path, int error);
// The same for a file that holds money, exists, and holds no sound copy
// ("no sound copy in <file>: <what was found>").
void ReportCriticalMemoryDamageFault(const std::string& path, const std::string& found);
// True once a fault was reported; the game then takes no new stake.
bool CriticalMemoryFailed();
// What the first fault was ("cannot save <file>: <error>", or "cannot read
// ..."); empty while none.
std::string CriticalMemoryFaultText();
// Forgets a reported fault (tests that run the game again in one process).
void ClearCriticalMemoryFault();

// One line on standard error and in the game log, for damage a checksummed
// file showed at load and what was done about it.
void ReportDataFileNotice(const std::string& text);
