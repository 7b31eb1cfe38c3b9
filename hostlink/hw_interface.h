// The cabinet interface for the cabinet host: keeps the game's copies of the
// wallet values the dashboard reads every frame and hands every money
// movement and lamp change to the host client. One object, GlobalHWInterface,
// built by InitGlobalHWInterface at the very start of the program, before the
// engine starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "hostlink/cab_client.h"
#include "hostlink/cabinet_interface.h"

// Where the host is and how long to wait for it. The defaults are the
// cabinet's; tests give their own port, short waits and a private folder.
struct HostLinkSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 6669;
  CabClientTimeouts timeouts;
  // The game path of the file that keeps a play the host has not booked yet;
  // empty keeps nothing.
  std::string openPlayFile = "variable\\HostPlay.dat";

  // The defaults, with the port taken from CABHOST_PORT when it is set (so
  // whole-game tests can run side by side, each with its own emulator).
  static HostLinkSettings FromEnvironment();
};

class HWInterface : public CabinetInterface {
 public:
  static constexpr int32_t kLampCount = 8;
  static constexpr int32_t kInputCount = 24;
  static constexpr int32_t kOutputCount = 32;

  // Connects, runs the start-up exchange and the version gate. Every failure
  // on the way requests the game's quit.
  HWInterface(const char* appId, const char* version, const HostLinkSettings& settings = {});
  ~HWInterface() override;

  bool EndPlay(int32_t win) override;
  bool IsExitRequested() override;
  bool CanAffordStake() override;
  int32_t GetBalance() override;
  int32_t TakeStake(int32_t amount) override;
  int32_t AddCredit(int32_t amount) override;
  bool IsBankPlay() override;
  int32_t AddWin(int32_t amount) override;
  void NoteDecidedWin(int32_t win) override;
  int32_t GetBank() override;
  int32_t TransferBankToCredit() override;
  int32_t GetWinUnderLimit() override;
  void ResetGameWin() override;
  int32_t Collect(int32_t amount) override;
  int32_t GetStake() override;
  void SetStake(int32_t amount) override;
  int32_t GetMaxPrize() override;
  const char* GetCurrencyCode() override;
  int32_t GetIdleTimeout(bool canAfford) override;
  int32_t ReservedC() override;
  bool CanTransfer() override;
  bool CanCollect() override;
  bool IsPaying() override;
  bool ReadInput(int32_t input) override;
  void LampOn(int32_t lamp) override;
  void LampOff(int32_t lamp) override;
  void LampFlash(int32_t lamp, int32_t phase) override;
  void InitLamps() override;
  bool IsTestMode() override;
  int32_t GetRtpPercent() override;
  int32_t GetReservedValue() override;
  void SetReservedValue(int32_t value) override;
  const char* GetCategoryName() override;
  void ReservedD() override;
  std::string GetVarsRoot() override;
  int32_t OpenPlayId() override;
  bool KeptOpenPlay(int32_t& playId, int32_t& win, int32_t& stakeAmount) override;
  void SettleKeptPlays() override;

  // True when the link, the start-up exchange or the version gate failed:
  // the program must end with a failure, not run a game.
  bool StartFailed() const { return startFailed; }

  CabClient* Client() { return client.get(); }
  int32_t GameWin() const { return gameWin; }
  int32_t CreditCopy() const { return creditMirror; }
  int32_t BankCopy() const { return bankMirror; }

 private:
  struct PlayStore;

  bool bankPlay = false;  // set by nothing: the bank-play branches stay inert
  bool startFailed = false;
  bool keptFromLastRun = false;  // a restored play not yet reported
  // Written by the host link's I/O thread through the bindings.
  std::atomic<int32_t> creditMirror{0};
  std::atomic<int32_t> bankMirror{0};
  int32_t gameWin = 0;
  int32_t reservedValue = 100;
  std::unique_ptr<CabClient> client;
  int32_t lampCache[kLampCount] = {};
  std::unique_ptr<PlayStore> playStore;
};

// The one interface for the cabinet host; null until InitGlobalHWInterface.
extern constinit HWInterface* GlobalHWInterface;

// Builds GlobalHWInterface once (later calls do nothing) with the game's
// application id and version, and arranges for the host link to stop at
// exit. Called first thing by the program, before the engine starts.
void InitGlobalHWInterface(const char* appId, const char* version,
                           const HostLinkSettings& settings = HostLinkSettings::FromEnvironment());
// Stops the host link's thread and frees the interface.
void ShutdownGlobalHWInterface();
