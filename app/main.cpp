// The game program. It runs with the data folder as its working directory.
// The cabinet interface comes first: connecting to the host, the start-up
// exchange and the version gate are done before the engine opens a window.
#include "app/entry.h"
#include "app/game_identity.h"
#include "hostlink/cabinet_interface.h"
#include "hostlink/hw_interface.h"

int main() {
  InitGlobalHWInterface(kApplicationId, kGameVersion);
  // Without the host there is no game to run: the failure is the exit
  // status, so that whoever restarts the cabinet's game does not read it as
  // a normal end.
  if (GlobalHWInterface->StartFailed()) return 1;
  SetCabinetInterface(GlobalHWInterface);
  return WinMain();
}
