// The game's one way to the cabinet: the money, the cabinet's lamps and
// buttons, the prize limit, the currency and the idle time-out. The game and
// the game mathematics call only this; the host client behind it lives in
// hostlink/hw_interface.h. Header-only, so the mathematics need not link the
// host client.
#pragma once

#include <cstdint>
#include <string>

// Money is whole pence throughout. The virtual operations keep one fixed order
// that every implementation follows; the reserved ones belong to the interface
// although nothing calls them.
class CabinetInterface {
 public:
  virtual ~CabinetInterface() = default;

  // Reports the play that just settled. The host link reports its own pending
  // win, not the argument. False when the report could not be made. A machine
  // category the host sent during the play comes into force here.
  virtual bool EndPlay(int32_t win) = 0;
  // True once the cabinet has asked the game to end.
  virtual bool IsExitRequested() { return false; }
  virtual int32_t ReservedA() { return 0; }
  // The balance in use (bank in bank-play, else credit) covers the stake;
  // compares the last known copy without asking the host.
  virtual bool CanAffordStake() = 0;
  // Refreshes and returns the balance in use.
  virtual int32_t GetBalance() = 0;
  // Takes the stake: 0 or less means taken; above 0 means not taken (the
  // shortfall when the balance is short; 1 also for a stake the machine
  // category does not admit). A taken stake holds the category until EndPlay.
  virtual int32_t TakeStake(int32_t amount) = 0;
  // Adds the amount as a win; returns the credit copy.
  virtual int32_t AddCredit(int32_t amount) {
    (void)amount;
    return 0;
  }
  virtual int32_t ReservedB() { return 10000; }
  virtual bool IsBankPlay() = 0;
  // Adds to the win of the game in progress; returns the bank including it.
  virtual int32_t AddWin(int32_t amount) = 0;
  // Refreshes and returns the bank including the win not yet reported.
  virtual int32_t GetBank() = 0;
  // Moves what the host allows from bank to credit; returns the amount moved.
  virtual int32_t TransferBankToCredit() = 0;
  // The part of the last added win that fitted under the host's win limit.
  virtual int32_t GetWinUnderLimit() = 0;
  virtual void ResetGameWin() = 0;
  // Asks the host to pay out the bank; the argument is not used.
  virtual int32_t Collect(int32_t amount) = 0;
  // The current stake in pence; -1 until the first SetStake.
  virtual int32_t GetStake() = 0;
  virtual void SetStake(int32_t amount) = 0;
  // The largest prize in pence the machine's category allows.
  virtual int32_t GetMaxPrize() { return 10000; }
  virtual const char* GetCurrencyCode() { return "GBP"; }
  // Seconds of idling before the game ends.
  virtual int32_t GetIdleTimeout(bool canAfford) = 0;
  virtual int32_t ReservedC() { return 30; }
  virtual bool CanTransfer() = 0;
  virtual bool CanCollect() { return GetBank() > 0; }
  // True while a collect is being paid out.
  virtual bool IsPaying() { return false; }
  // The closed state of a cabinet button (input number from 0).
  virtual bool ReadInput(int32_t input) {
    (void)input;
    return false;
  }
  // Cabinet lamps 0 to 7; a request reaches the cabinet only on a change.
  virtual void LampOn(int32_t lamp) = 0;
  virtual void LampOff(int32_t lamp) = 0;
  // phase: the screen button's blink phase 0 to 4.
  virtual void LampFlash(int32_t lamp, int32_t phase) = 0;
  virtual void InitLamps() = 0;
  virtual bool IsTestMode() = 0;
  virtual int32_t GetRtpPercent() { return 90; }
  virtual int32_t GetReservedValue() = 0;
  virtual void SetReservedValue(int32_t value) = 0;
  // "C", "B4" or "B3".
  virtual const char* GetCategoryName() = 0;
  virtual void ReservedD() = 0;
  // The host's folder for variable data, ending in a backslash; empty when
  // the host named none.
  virtual std::string GetVarsRoot() { return {}; }
  // The game's win of the play in progress, once decided and before it is
  // counted up and added with AddWin: kept with the open play, so a run that
  // ends before the play settles still reports it. Changes no balance.
  virtual void NoteDecidedWin(int32_t) {}
  // The id the host gave the play in progress; -1 when none is open.
  virtual int32_t OpenPlayId() { return -1; }
  // A play the last run left open that this run has not reported yet: its
  // id, the win kept with it and its stake in pence. False when none.
  virtual bool KeptOpenPlay(int32_t& playId, int32_t& win, int32_t& stakeAmount) {
    (void)playId, (void)win, (void)stakeAmount;
    return false;
  }
  // Reports the plays the last run left open. The game calls it once its
  // balances are loaded, so that a reported win is drained before it is
  // booked; the first stake reports them too.
  virtual void SettleKeptPlays() {}

  int32_t stake = -1;
};

// The interface in force; null until the game opens and installs one. Used
// from the main thread only.
inline constinit CabinetInterface* CabinetInterfacePtr = nullptr;

inline CabinetInterface* GetCabinetInterface() { return CabinetInterfacePtr; }
inline void SetCabinetInterface(CabinetInterface* cabinet) { CabinetInterfacePtr = cabinet; }
