// The game program. It runs with the data folder as its working directory.
// The cabinet interface comes first: connecting to the host, the start-up
// exchange and the version gate are done before the engine opens a window.
#include "app/entry.h"
#include "app/game_identity.h"
#include "hostlink/cabinet_interface.h"
#include "hostlink/hw_interface.h"

int main() {
  InitGlobalHWInterface(kApplicationId, kGameVersion);
  SetCabinetInterface(GlobalHWInterface);
  return WinMain();
}
