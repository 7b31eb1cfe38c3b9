#include "hostlink/hw_interface.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/files/critical_memory.h"
#include "engine/files/file_system.h"
#include "engine/files/safe_data_file.h"
#include "engine/files/trace.h"
#include "game/cursor_request.h"
#include "game/quit_request.h"
#include "gamemath/category.h"

namespace {

constexpr const char* kHostLetters = "QVX";
constexpr int32_t kHostMinimum = 5;
constexpr int32_t kLampOutputs = 28;

// The trace is off on a cabinet: whoever supervises the game reads this and
// the failure status the quit ends with.
void ReportRefused(int32_t playId, int32_t win) {
  if (playId < 0)
    std::fprintf(stderr,
                 "velmorant: the cabinet host never answered the stake of the game in progress (win %d), so "
                 "its end cannot be reported; ending\n",
                 win);
  else
    std::fprintf(
        stderr,
        "velmorant: the cabinet host refused the end-of-play report of play %d (win %d); the play is "
        "kept and reported again at the next start; ending\n",
        playId, win);
  std::fflush(stderr);
  RequestFaultQuit();
}

// A host of another kind, or of too old a version: said on standard error,
// as every fault the program ends for is.
void ReportVersionRefused(const CabClient& client) {
  const std::string text = client.GetHostVersionText();
  char came[128];
  if (text.empty())
    std::snprintf(came, sizeof came, " gave no version at start-up");
  else if (client.GetHostVersionLetters().empty())
    std::snprintf(came, sizeof came, "'s version \"%s\" cannot be read", text.c_str());
  else
    std::snprintf(came, sizeof came, "'s version %s is refused", text.c_str());
  std::fprintf(stderr,
               "velmorant: the cabinet host%s; this game accepts %s.%d or later (%s, one separator, a number "
               "of at least %d); ending\n",
               came, kHostLetters, kHostMinimum, kHostLetters, kHostMinimum);
  std::fflush(stderr);
}

}  // namespace

// The plays the host has opened and not yet booked, kept in a checksummed
// file from the moment the host opens one until it books it, so neither a
// refused report, a late stake answer nor an ended run loses one. An 8-bit
// sum passes many a damaged copy, so each copy also carries a CRC-32 of its
// own bytes. The record began as {open, play id, win, unused}; the unused
// field now numbers the layout. The second layout added the late plays, the
// third the play's stake and the CRC. A file of an earlier layout is read as
// such once and carried over.
struct HWInterface::PlayStore {
  static constexpr int32_t kLayout = 3;
  struct FirstRecord {
    int32_t open;
    int32_t playId;
    int32_t win;
    int32_t reserved;
  };
  struct SecondRecord {
    int32_t open;
    int32_t playId;
    int32_t win;
    int32_t layout;
    int32_t lateCount;
    int32_t late[CabClient::kMaxLatePlays];
  };
  // The second layout's fields (numbered 3), then the play's stake and the
  // CRC.
  struct Record {
    SecondRecord plays;
    int32_t stake;
    uint32_t crc;  // of the bytes before it
  };
  static_assert(sizeof(SecondRecord) == 20 + 4 * CabClient::kMaxLatePlays);
  static_assert(sizeof(Record) == sizeof(SecondRecord) + 8);

  explicit PlayStore(const std::string& name)
      : olderLayout(ReadOlderLayout(name)),
        file(name.c_str(), &record, sizeof record, FillCarried, Valid, olderLayout == 0,
             olderLayout != 0 && olderSound ? SafeFileRole::kCriticalReplacingLayout
                                            : SafeFileRole::kCritical) {}

  bool Load(CabClient::OpenPlayRecord& out) const {
    if (file.LastResult() != SAFE_LOAD_OK && !carried) return false;
    const SecondRecord& p = record.plays;
    out.open = p.open == 1;
    out.playId = p.playId;
    out.win = p.win;
    out.stake = record.stake;
    out.lateCount = p.lateCount;
    std::copy_n(p.late, CabClient::kMaxLatePlays, out.late);
    return out.open || out.lateCount > 0;
  }
  void Save(const CabClient::OpenPlayRecord& r) {
    record = {{r.open ? 1 : 0, r.playId, r.win, kLayout, r.lateCount, {}}, r.stake, 0};
    std::copy_n(r.late, CabClient::kMaxLatePlays, record.plays.late);
    record.crc = Crc(&record);
    // The host has booked or opened a play that only this file keeps: a
    // save that fails twice is a critical memory fault.
    if (!file.SaveWithRetry()) {
      TraceLog("Cannot keep the open play %d (win %d) and %d late plays in %s\n", r.playId, r.win,
               r.lateCount, file.Path().c_str());
      ReportCriticalMemoryFault(file.Path(), file.LastError());
    }
  }
  static uint32_t Crc(const Record* r) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(r), static_cast<uInt>(offsetof(Record, crc))));
  }
  // What real play leaves in a record, under the category in force (the
  // host's, from its start-up answer): a play the host opened has an id the
  // host link takes from a stake answer (0 up; a host may give one again)
  // and a win of 0 up to the maximum prize, and no win is kept without an
  // open play (what an earlier layout kept beside no open play is not read);
  // late plays have ids as open ones do.
  static bool PlaysValid(const SecondRecord& r, bool today) {
    const bool plays = r.open == 1 ? r.playId >= 0 && r.win >= 0 && r.win <= MaxPrizeInForce()
                                   : r.open == 0 && (!today || (r.playId >= -1 && r.win == 0));
    return plays && r.lateCount >= 0 && r.lateCount <= CabClient::kMaxLatePlays &&
           std::all_of(r.late, r.late + r.lateCount, [](int32_t id) { return id >= 0; });
  }
  static int32_t MaxPrizeInForce() { return CategoryThresholds[CategoryTableRow(GetMachineCategory())]; }
  // An open play's stake is one the category offers, or 0 for a play
  // carried from the second layout, which kept none; a record without an
  // open play keeps none. The late list holds nothing past its count.
  static bool StakeValid(const Record& r) {
    if (r.plays.open != 1) return r.stake == 0;
    const int32_t* stakes = GetStakeList();
    return r.stake == 0 || std::find(stakes, stakes + StakeCount(), r.stake) != stakes + StakeCount();
  }
  static bool Valid(const void* block, uint32_t length) {
    if (length != sizeof(Record)) return false;
    // The copy may sit at any byte offset of the file image.
    Record r;
    std::memcpy(&r, block, sizeof r);
    return r.plays.layout == kLayout && r.crc == Crc(&r) && PlaysValid(r.plays, true) && StakeValid(r) &&
           std::all_of(r.plays.late + std::clamp(r.plays.lateCount, 0, CabClient::kMaxLatePlays),
                       r.plays.late + CabClient::kMaxLatePlays, [](int32_t id) { return id == 0; });
  }
  static void Hook(void* context, const CabClient::OpenPlayRecord& r) {
    static_cast<PlayStore*>(context)->Save(r);
  }

  // A file exactly the size of an earlier layout's is read with it; its
  // plays become the defaults of the new layout, which are written over it
  // in one save, so no moment exists at which a play is in neither. Returns
  // the layout read (0: none); olderSound tells whether it had a sound copy
  // (one with none is a critical memory fault, and stays as it is).
  static int32_t ReadOlderLayout(const std::string& name) {
    carriedRecord = {{0, -1, 0, kLayout, 0, {}}, 0, 0};
    carried = false;
    olderSound = false;
    FILE* f = OpenFile(name.c_str(), "rb");
    if (f == nullptr) return 0;
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    SecondRecord& p = carriedRecord.plays;
    if (size == 2 * long{sizeof(FirstRecord)} + 4) {
      FirstRecord old = {};
      SafeDataFile first(name.c_str(), &old, sizeof old, nullptr, ValidFirst, true, SafeFileRole::kCritical);
      olderSound = first.LastResult() == SAFE_LOAD_OK;
      if (olderSound && old.open == 1) {
        p.open = 1;
        p.playId = old.playId;
        p.win = old.win;
        carried = true;
      }
      return 1;
    }
    if (size == 2 * long{sizeof(SecondRecord)} + 4) {
      SecondRecord old = {};
      SafeDataFile second(name.c_str(), &old, sizeof old, nullptr, ValidSecond, true,
                          SafeFileRole::kCritical);
      olderSound = second.LastResult() == SAFE_LOAD_OK;
      if (olderSound && (old.open == 1 || old.lateCount > 0)) {
        p = old;
        p.layout = kLayout;
        carried = true;
      }
      return 2;
    }
    return 0;
  }
  static bool ValidFirst(const void* block, uint32_t length) {
    if (length != sizeof(FirstRecord)) return false;
    FirstRecord r;
    std::memcpy(&r, block, sizeof r);
    return r.open == 0 || (r.open == 1 && r.playId >= 0 && r.win >= 0 && r.win <= MaxPrizeInForce());
  }
  static bool ValidSecond(const void* block, uint32_t length) {
    if (length != sizeof(SecondRecord)) return false;
    SecondRecord r;
    std::memcpy(&r, block, sizeof r);
    return r.layout == 2 && PlaysValid(r, false);
  }
  static void FillCarried(void* block, uint32_t length) {
    std::memset(block, 0, length);
    if (length != sizeof(Record)) return;
    carriedRecord.crc = Crc(&carriedRecord);
    std::memcpy(block, &carriedRecord, sizeof carriedRecord);
  }

  // Only the one store of the interface is ever being built at a time.
  static inline Record carriedRecord = {};
  static inline bool carried = false;
  static inline bool olderSound = false;
  int32_t olderLayout;
  Record record = {};
  SafeDataFile file;
};

HostLinkSettings HostLinkSettings::FromEnvironment() {
  HostLinkSettings settings;
  if (const char* port = std::getenv("CABHOST_PORT")) {
    char* end = nullptr;
    long value = std::strtol(port, &end, 10);
    if (end != port && *end == '\0' && value > 0 && value < 65536)
      settings.port = static_cast<uint16_t>(value);
  }
  return settings;
}

HWInterface::HWInterface(const char* appId, const char* version, const HostLinkSettings& settings) {
  stake = -1;
  char appIdPair[128];
  char versionPair[128];
  std::snprintf(appIdPair, sizeof appIdPair, "appId=%s", appId);
  std::snprintf(versionPair, sizeof versionPair, "ver=%s", version);

  client = std::make_unique<CabClient>(LINK_CONNECTED, kInputCount, kOutputCount, settings.host.c_str(),
                                       settings.port, settings.timeouts);
  // Installed before the start-up request, so a "term" in its answer is
  // obeyed, and a lost link too.
  client->SetErrorCallback(RequestQuit);
  client->SetRefusalCallback(ReportRefused);
  client->SetCategoryHandler(SetHostCategory);
  client->SetRtpHandler(SetHostRtp);
  client->SetCursorHandler(RequestHostCursor);
  if (client->GetLinkMode() == LINK_LOOPBACK) {
    std::fputs("Failed to create Cab interface\n", stdout);
    TraceLog("No link to the cabinet host at %s port %u\n", settings.host.c_str(), settings.port);
    startFailed = true;
    RequestQuit();
    return;
  }
  const char* parameters[] = {versionPair, appIdPair};
  if (!client->Initialise(2, parameters)) {
    // Without the start-up exchange nothing about the host is known: the
    // game must not run unchecked.
    std::fputs("Failed to initialise Cab interface\n", stdout);
    TraceLog("The cabinet host at %s port %u did not complete the start-up exchange\n", settings.host.c_str(),
             settings.port);
    startFailed = true;
    RequestQuit();
    return;
  }
  // The record is checked against the category the host's start-up answer
  // put in force (its maximum prize and stakes), so it is read only now; no
  // play can open or end before it.
  if (!settings.openPlayFile.empty()) {
    playStore = std::make_unique<PlayStore>(settings.openPlayFile);
    CabClient::OpenPlayRecord kept;
    if (playStore->Load(kept)) {
      client->RestoreOpenPlay(kept);
      keptFromLastRun = true;
    }
    client->SetPlayRecordHook(PlayStore::Hook, playStore.get());
  }
  InitLamps();
  client->BindBank(&bankMirror);
  client->BindSpendable(&creditMirror);
  if (client->IsHostIncompatible(kHostLetters, kHostMinimum)) {
    TraceLog("Cabinet host version %s.%d refused\n", client->GetHostVersionLetters().c_str(),
             client->GetHostVersionNumber());
    ReportVersionRefused(*client);
    startFailed = true;
    RequestQuit();
    return;
  }
  // A win kept from a run that ended before the host booked it, and plays a
  // late stake answer opened, are reported before any new play: by the game
  // once its balances are loaded (SettleKeptPlays), at the latest by the
  // first stake.
}

int32_t HWInterface::OpenPlayId() { return client->OpenPlay().playId; }

bool HWInterface::KeptOpenPlay(int32_t& playId, int32_t& win, int32_t& stakeAmount) {
  if (!keptFromLastRun) return false;
  const CabClient::OpenPlayRecord open = client->OpenPlay();
  if (!open.open) return false;
  playId = open.playId;
  win = open.win;
  stakeAmount = open.stake;
  return true;
}

void HWInterface::SettleKeptPlays() {
  // After a critical memory fault the files may not hold what memory does:
  // the next start reports what they kept.
  if (startFailed || CriticalMemoryFailed()) return;
  if (client->HasOpenPlay()) client->SettleOpenPlay();
  keptFromLastRun = false;
}

HWInterface::~HWInterface() = default;

bool HWInterface::EndPlay(int32_t) {
  if (CriticalMemoryFailed()) {
    // A win or a drain that could not be kept is never reported: the play
    // stays open with the host, and the next start reports it with the win
    // the open-play record kept.
    TraceLog("End of play not reported: critical memory cannot be written\n");
    ReleaseCategoryChanges();
    return false;
  }
  const bool reported = client->SendEndPlay();
  // The game is over whether or not the host took the report (a refusal
  // quits the game): a category the host sent meanwhile comes into force.
  ReleaseCategoryChanges();
  return reported;
}

bool HWInterface::IsExitRequested() { return client->IsTerminated() || client->IsLinkLost(); }

bool HWInterface::CanAffordStake() { return (bankPlay ? bankMirror.load() : creditMirror.load()) >= stake; }

int32_t HWInterface::GetBalance() {
  if (bankPlay) return bankMirror = client->GetBankWithWin();
  return creditMirror = client->GetSpendable();
}

int32_t HWInterface::TakeStake(int32_t amount) {
  gameWin = 0;
  keptFromLastRun = false;  // from here the host link reports them itself
  bankMirror = client->GetBankWithWin();
  creditMirror = client->GetSpendable();
  std::atomic<int32_t>& copy = bankPlay ? bankMirror : creditMirror;
  const int32_t balance = copy;
  if (balance < amount) return amount - balance;
  // Critical memory that cannot be written keeps no new play.
  if (CriticalMemoryFailed()) {
    TraceLog("Stake %d refused: critical memory cannot be written\n", amount);
    return 1;
  }
  // From here to the end of play the host's category waits, so the stake is
  // checked against the category the game will be decided and paid under. A
  // change that came in after the game's own stake check would otherwise take
  // a stake the game then refuses to play.
  HoldCategoryChanges();
  if (amount > HighestValidStake()) {
    TraceLog("Stake %d refused: category %d admits at most %d\n", amount, GetMachineCategory(),
             HighestValidStake());
    ReleaseCategoryChanges();
    return 1;
  }
  if (!client->SendNewPlay(amount)) {
    ReleaseCategoryChanges();
    return 1;
  }
  if (CriticalMemoryFailed()) {
    // The host opened a play that the open-play record could not keep: it
    // is not played, and stays with the host as one whose stake answer
    // never reached the game would.
    TraceLog("Play %d not played: critical memory cannot be written\n", OpenPlayId());
    ReleaseCategoryChanges();
    return 1;
  }
  // The host's answer normally brought the new credit already; take the
  // stake off locally only when it did not.
  if (!bankPlay) {
    const int32_t reported = client->GetSpendable();
    copy = reported != balance ? reported : balance - amount;
  } else {
    copy = balance - amount;
  }
  return 0;
}

int32_t HWInterface::AddCredit(int32_t amount) {
  AddWin(amount);
  return creditMirror;
}

bool HWInterface::IsBankPlay() { return bankPlay; }

int32_t HWInterface::AddWin(int32_t amount) {
  // Once a save of a money file has failed, nothing more is kept with the
  // open play: what the files hold is what the next start goes on from.
  if (CriticalMemoryFailed()) return bankMirror;
  // One play never reports more than the category's maximum prize.
  const int32_t before = client->GetPendingWin();
  const int32_t room = std::max(GetMaxPrize() - before, 0);
  client->AddWin(std::clamp(amount, 0, room));
  gameWin += client->GetPendingWin() - before;
  return bankMirror;
}

void HWInterface::NoteDecidedWin(int32_t win) {
  if (CriticalMemoryFailed()) return;  // as for AddWin
  // Bounded as AddWin bounds it, so the kept win is what settling would add.
  const int32_t room = std::max(GetMaxPrize() - client->GetPendingWin(), 0);
  client->NoteDecidedWin(std::clamp(win, 0, room));
}

int32_t HWInterface::GetBank() { return bankMirror = client->GetBankWithWin(); }

int32_t HWInterface::TransferBankToCredit() {
  if (bankPlay) return 0;
  // The copies move before the request goes, so the host's answer, which
  // may arrive before the send returns, has the last word.
  const int32_t amount = client->GetTransferable();
  bankMirror -= amount;
  creditMirror += amount;
  if (amount != 0) client->SendTransfer();
  return amount;
}

int32_t HWInterface::GetWinUnderLimit() { return client->GetWinUnderLimit(); }

void HWInterface::ResetGameWin() { gameWin = 0; }

int32_t HWInterface::Collect(int32_t) {
  const int32_t c = client->GetCollectable();
  if (c > 0) {
    // As for a transfer: the local move first, the host's answer after it.
    const int32_t bank = bankMirror -= c;
    client->SendCollect();
    return bank;
  }
  return c;
}

int32_t HWInterface::GetStake() { return stake; }

void HWInterface::SetStake(int32_t amount) { stake = amount; }

int32_t HWInterface::GetMaxPrize() {
  switch (GetMachineCategory()) {
    case CATEGORY_B4:
      return 40000;
    case CATEGORY_B3:
      return 50000;
    default:
      return 10000;
  }
}

const char* HWInterface::GetCurrencyCode() { return "GBP"; }

int32_t HWInterface::GetIdleTimeout(bool canAfford) { return canAfford ? 180 : 60; }

int32_t HWInterface::ReservedC() { return 180; }

bool HWInterface::CanTransfer() { return client->GetTransferable() > 0; }

bool HWInterface::CanCollect() { return client->GetCollectable() > 0; }

// Whoever waits on a pay-out stops waiting once the game is to quit.
bool HWInterface::IsPaying() { return !QuitRequested && client->IsPaying() != 0; }

bool HWInterface::ReadInput(int32_t input) { return client->ReadInput(input, -1); }

// The lamp cache follows what the host was actually sent, so a request that
// could not go out is tried again on the next report.
void HWInterface::LampOn(int32_t lamp) {
  if (lamp < 0 || lamp >= kLampCount || lampCache[lamp] == 1) return;
  client->Output(OUTPUT_ON, 1, &lamp);
  if (client->GetOutputState(lamp) == OUTPUT_ON) lampCache[lamp] = 1;
}

void HWInterface::LampOff(int32_t lamp) {
  if (lamp < 0 || lamp >= kLampCount || lampCache[lamp] == 0) return;
  client->Output(OUTPUT_OFF, 1, &lamp);
  if (client->GetOutputState(lamp) == OUTPUT_OFF) lampCache[lamp] = 0;
}

void HWInterface::LampFlash(int32_t lamp, int32_t phase) {
  if (lamp < 0 || lamp >= kLampCount) return;
  const int32_t state = phase == 0 || phase == 1 ? OUTPUT_FLASH1 : OUTPUT_FLASH2;
  if (lampCache[lamp] == 10 + state) return;
  client->Output(state, 1, &lamp);
  if (client->GetOutputState(lamp) == state) lampCache[lamp] = 10 + state;
}

void HWInterface::InitLamps() {
  int32_t outputs[kLampOutputs];
  for (int32_t i = 0; i < kLampOutputs; ++i) outputs[i] = i;
  client->OutputArray(OUTPUT_OFF, kLampOutputs, outputs, true);
  std::fill(std::begin(lampCache), std::end(lampCache), 0);
}

bool HWInterface::IsTestMode() { return false; }

int32_t HWInterface::GetRtpPercent() { return client->GetRtp(); }

int32_t HWInterface::GetReservedValue() { return reservedValue; }

void HWInterface::SetReservedValue(int32_t value) { reservedValue = value; }

const char* HWInterface::GetCategoryName() {
  switch (GetMachineCategory()) {
    case CATEGORY_B4:
      return "B4";
    case CATEGORY_B3:
      return "B3";
    default:
      return "C";
  }
}

void HWInterface::ReservedD() {}

std::string HWInterface::GetVarsRoot() { return client->GetVarsRoot(); }

constinit HWInterface* GlobalHWInterface = nullptr;

namespace {

std::mutex globalMutex;
std::unique_ptr<HWInterface> globalStorage;

}  // namespace

void InitGlobalHWInterface(const char* appId, const char* version, const HostLinkSettings& settings) {
  std::lock_guard lock(globalMutex);
  if (globalStorage) return;
  globalStorage = std::make_unique<HWInterface>(appId, version, settings);
  GlobalHWInterface = globalStorage.get();
  // Registered after every static object is built, so this runs before their
  // destructors: the I/O thread stops before anything it writes is gone.
  std::atexit(ShutdownGlobalHWInterface);
}

void ShutdownGlobalHWInterface() {
  std::lock_guard lock(globalMutex);
  if (GetCabinetInterface() == GlobalHWInterface) SetCabinetInterface(nullptr);
  GlobalHWInterface = nullptr;
  globalStorage.reset();
}
