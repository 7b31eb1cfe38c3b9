// The game program. It runs with the data folder as its working directory.
// The data folder is taken first, before anything in it is read or written:
// a second program on the same folder would rewrite this one's play record.
// The cabinet interface comes next: connecting to the host, the start-up
// exchange and the version gate are done before the engine opens a window.
#include <cstdio>
#include <string>

#include "app/entry.h"
#include "app/game_identity.h"
#include "engine/files/folder_lock.h"
#include "hostlink/cabinet_interface.h"
#include "hostlink/hw_interface.h"

int main() {
  std::string why;
  if (!LockDataFolder(&why)) {
    std::fprintf(stderr, "velmorant: %s; not starting\n", why.c_str());
    return 1;
  }
  InitGlobalHWInterface(kApplicationId, kGameVersion);
  // Without the host there is no game to run: the failure is the exit
  // status, so that whoever restarts the cabinet's game does not read it as
  // a normal end.
  if (GlobalHWInterface->StartFailed()) return 1;
  SetCabinetInterface(GlobalHWInterface);
  return WinMain();
}
