// A cabinet interface that hands every operation to another one, for test
// cabinets that change a few answers and pass the rest through (derive and
// override those few). The reserved slots and the decided-win note keep the
// interface's own defaults.
#pragma once

#include <cstdint>
#include <string>

#include "hostlink/cabinet_interface.h"

namespace gametest {

// Decorates one cabinet with another: each method shown makes a single call to its namesake on the
// wrapped cabinet and hands back the answer unchanged, so the wrapper holds no state but the
// pointer. A derived class changes only what callers of the wrapper see. Calls the wrapped cabinet
// makes on itself stay with its own methods and do not come back through the override.
class ForwardingCabinet : public CabinetInterface {
 public:
  // Stores the pointer without checking or owning it: the wrapped cabinet must be non-null and
  // outlive the last call made here.
  explicit ForwardingCabinet(CabinetInterface* to) : inner(to) {}
  // Public, so an override can still ask for the real answer; pointing it elsewhere redirects the
  // next call.
  CabinetInterface* inner;

  bool EndPlay(int32_t win) override { return inner->EndPlay(win); }
  bool IsExitRequested() override { return inner->IsExitRequested(); }
  bool CanAffordStake() override { return inner->CanAffordStake(); }
  int32_t GetBalance() override { return inner->GetBalance(); }
  // An override that returns 0 here without calling inner takes nothing from the wrapped cabinet,
  // and GetBalance still reports that cabinet's own figure.
  int32_t TakeStake(int32_t amount) override { return inner->TakeStake(amount); }
  int32_t AddCredit(int32_t amount) override { return inner->AddCredit(amount); }
  bool IsBankPlay() override { return inner->IsBankPlay(); }
  int32_t AddWin(int32_t amount) override { return inner->AddWin(amount); }
  int32_t GetBank() override { return inner->GetBank(); }
  int32_t TransferBankToCredit() override { return inner->TransferBankToCredit(); }
  int32_t GetWinUnderLimit() override { return inner->GetWinUnderLimit(); }
  void ResetGameWin() override { inner->ResetGameWin(); }
  int32_t Collect(int32_t amount) override { return inner->Collect(amount); }
  int32_t GetStake() override { return inner->GetStake(); }
  void SetStake(int32_t amount) override { inner->SetStake(amount); }
  int32_t GetMaxPrize() override { return inner->GetMaxPrize(); }
  // The wrapped cabinet's pointer itself, not a copy, so its text lasts only as long as that
  // cabinet keeps it.
  const char* GetCurrencyCode() override { return inner->GetCurrencyCode(); }
  int32_t GetIdleTimeout(bool canAfford) override { return inner->GetIdleTimeout(canAfford); }
  bool CanTransfer() override { return inner->CanTransfer(); }
  bool CanCollect() override { return inner->CanCollect(); }
  bool IsPaying() override { return inner->IsPaying(); }
  bool ReadInput(int32_t input) override { return inner->ReadInput(input); }
  void LampOn(int32_t lamp) override { inner->LampOn(lamp); }
  void LampOff(int32_t lamp) override { inner->LampOff(lamp); }
  void LampFlash(int32_t lamp, int32_t phase) override { inner->LampFlash(lamp, phase); }
  void InitLamps() override { inner->InitLamps(); }
  bool IsTestMode() override { return inner->IsTestMode(); }
  int32_t GetRtpPercent() override { return inner->GetRtpPercent(); }
  int32_t GetReservedValue() override { return inner->GetReservedValue(); }
  void SetReservedValue(int32_t value) override { inner->SetReservedValue(value); }
  const char* GetCategoryName() override { return inner->GetCategoryName(); }
  void ReservedD() override { inner->ReservedD(); }
  std::string GetVarsRoot() override { return inner->GetVarsRoot(); }
};

}  // namespace gametest
