// A cabinet for the tests of the game mathematics and the game flow: it
// answers from fields the test sets and records the stakes it was given.
// Install it with SetCabinetInterface for the length of a test.
#pragma once

#include <vector>

#include "hostlink/cabinet_interface.h"

class TestCabinet : public CabinetInterface {
 public:
  TestCabinet() : previous_(GetCabinetInterface()) { SetCabinetInterface(this); }
  ~TestCabinet() override { SetCabinetInterface(previous_); }

  int32_t maxPrize = 10000;
  int32_t balance = 0;
  bool bankPlay = false;
  bool testMode = false;
  std::vector<int32_t> stakesSet;

  bool EndPlay(int32_t) override { return true; }
  bool CanAffordStake() override { return balance >= stake; }
  int32_t GetBalance() override { return balance; }
  int32_t TakeStake(int32_t) override { return 0; }
  bool IsBankPlay() override { return bankPlay; }
  int32_t AddWin(int32_t) override { return 0; }
  int32_t GetBank() override { return 0; }
  int32_t TransferBankToCredit() override { return 0; }
  int32_t GetWinUnderLimit() override { return 0; }
  void ResetGameWin() override {}
  int32_t Collect(int32_t) override { return 0; }
  int32_t GetStake() override { return stake; }
  void SetStake(int32_t amount) override {
    stake = amount;
    stakesSet.push_back(amount);
  }
  int32_t GetMaxPrize() override { return maxPrize; }
  int32_t GetIdleTimeout(bool) override { return 0; }
  bool CanTransfer() override { return false; }
  void LampOn(int32_t) override {}
  void LampOff(int32_t) override {}
  void LampFlash(int32_t, int32_t) override {}
  void InitLamps() override {}
  bool IsTestMode() override { return testMode; }
  int32_t GetReservedValue() override { return 0; }
  void SetReservedValue(int32_t) override {}
  const char* GetCategoryName() override { return "C"; }
  void ReservedD() override {}

 private:
  CabinetInterface* previous_ = nullptr;
};
