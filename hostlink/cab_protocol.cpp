// The host protocol: request texts, the answer parser with its keys, and the
// wallet and input operations over what the answers filled in.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/files/trace.h"
#include "hostlink/cab_client.h"

namespace {

std::atomic<int32_t> newPlayAnsweredValue{0};
std::atomic<int32_t> transferAnsweredValue{0};

bool KeepOrReport(std::atomic<int32_t>& stored, int32_t value) {
  if (value == -1) return stored > 0;
  stored = value;
  return false;
}

// Reads a decimal number the way "%d" does (leading white space, a sign,
// digits), but refuses a value outside int32 instead of overflowing.
// Advances pos past the digits on success.
bool ReadInt(std::string_view text, size_t& pos, int32_t& out) {
  size_t i = pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  size_t digits = i;
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
    ++i;
  }
  if (i == digits) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  pos = i;
  return true;
}

bool ReadInt(std::string_view text, int32_t& out) {
  size_t pos = 0;
  return ReadInt(text, pos, out);
}

// Reads numbers separated by the given characters, as a formatted scan of
// "%d<sep>%d..." does: stops at the first mismatch, leaving the rest as it was.
void ReadIntList(std::string_view text, const char* separators, int32_t* out, int count) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != separators[i - 1]) return;
      ++pos;
    }
    if (!ReadInt(text, pos, out[i])) return;
  }
}

bool IsMoney(int32_t value) { return value >= 0 && value <= CabClient::kMaxMoney; }

std::string Cut(std::string_view text, size_t room) { return std::string(text.substr(0, room)); }

// Text values go to logs and screens: no control characters.
std::string CutPrintable(std::string_view text, size_t room) {
  std::string out = Cut(text, room);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// The host's keys in matching order: the first key the pair begins with
// decides, so the order is part of the protocol.
enum class Key {
  Show,
  Closed,
  MId,
  Currency,
  Sap,
  Split,
  Pot,
  Transferable,
  Collectable,
  Paying,
  Spendable,
  Credit,
  Bank,
  Mode,
  PlatformId,
  PId,
  VarsRoot,
  Cursor,
  ASounds,
  GSounds,
  CRect,
  UserName,
  UserPwd,
  Rtm,
  Border,
  I,
  Action,
  Reason,
  Rtp,
  Category,
  Ver,
};

struct KeyName {
  std::string_view name;
  Key key;
};

constexpr KeyName kKeys[] = {
    {"show=", Key::Show},
    {"closed=", Key::Closed},
    {"mId=", Key::MId},
    {"currency=", Key::Currency},
    {"sap=", Key::Sap},
    {"split=", Key::Split},
    {"pot=", Key::Pot},
    {"transferable=", Key::Transferable},
    {"collectable=", Key::Collectable},
    {"paying=", Key::Paying},
    {"spendable=", Key::Spendable},
    {"credit=", Key::Credit},
    {"bank=", Key::Bank},
    {"mode=", Key::Mode},
    {"platformId=", Key::PlatformId},
    {"pId=", Key::PId},
    {"varsRoot=", Key::VarsRoot},
    {"cursor=", Key::Cursor},
    {"asounds=", Key::ASounds},
    {"gsounds=", Key::GSounds},
    {"crect=", Key::CRect},
    {"username=", Key::UserName},
    {"userpwd=", Key::UserPwd},
    {"rtm=", Key::Rtm},
    {"border=", Key::Border},
    {"i=", Key::I},
    {"action=", Key::Action},
    {"reason=", Key::Reason},
    {"rtp=", Key::Rtp},
    {"category=", Key::Category},
    {"ver=", Key::Ver},
};

// The first key, in the table's order, that the pair begins with.
const KeyName* FindKey(std::string_view pair) {
  for (const KeyName& k : kKeys) {
    if (pair.substr(0, k.name.size()) == k.name) return &k;
  }
  return nullptr;
}

// The host may hand out request ids, but not ones that collide with the
// id-less frames or run into overflow.
constexpr int32_t kMaxHostId = INT32_MAX - (1 << 20);

}  // namespace

bool NewPlayAnswered(int32_t value) { return KeepOrReport(newPlayAnsweredValue, value); }
bool TransferAnswered(int32_t value) { return KeepOrReport(transferAnsweredValue, value); }

int32_t CabClient::ProcessResponse(std::string_view body) {
  // Text after a NUL is not part of the message.
  body = body.substr(0, body.find('\0'));
  size_t pos = 0;
  auto skip = [&](std::string_view set) {
    while (pos < body.size() && set.find(body[pos]) != std::string_view::npos) ++pos;
  };
  skip(" ");
  int32_t id = -1;
  // The id stands before a slash in the head of the message; a slash inside a
  // value of an id-less message is not a header.
  const size_t question = body.find('?', pos);
  const size_t slash = body.find('/', pos);
  if (slash != std::string_view::npos && (question == std::string_view::npos || slash < question)) {
    int32_t value;
    size_t at = pos;
    if (pos != slash && ReadInt(body.substr(0, slash), at, value) && value >= 0) id = value;
    pos = slash + 1;
    skip(" ");
  }

  const size_t verbEnd = std::min(body.find('?', pos), body.size());
  const std::string_view verb = body.substr(pos, std::min<size_t>(verbEnd - pos, 1023));
  pos = verbEnd;
  skip("? ");

  Answer answer;
  answer.outcome = 1;
  if (verb == "fail") {
    fail_ = true;
    answer.outcome = REPLY_REFUSED;
  } else if (verb == "term") {
    terminate_ = true;
    {
      // Under the lock, so a query deciding to wait on cannot miss it.
      std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
    RaiseError();
  }

  int32_t pairs = 0;
  while (pos < body.size()) {
    // A message past the pair limit is cut there and does not count as an
    // answer.
    if (++pairs > kMaxPairs) return id;
    const size_t amp = body.find('&', pos);
    const size_t end = amp == std::string_view::npos ? body.size() : amp;
    ParsePair(body.substr(pos, end - pos), answer);
    pos = amp == std::string_view::npos ? body.size() : amp + 1;
  }
  if (DeliverAnswer(id, answer)) NoteLateStakeAnswer(answer);
  lastAnsweredId_ = id;
  return id;
}

void CabClient::WriteBinding(const std::atomic<std::atomic<int32_t>*>& binding, int32_t value) {
  if (std::atomic<int32_t>* target = binding.load()) *target = value;
}

void CabClient::ParsePair(std::string_view pair, Answer& answer) {
  const KeyName* found = FindKey(pair);
  if (found == nullptr) return;
  const std::string_view value = pair.substr(found->name.size());
  int32_t number = 0;
  const bool isNumber = ReadInt(value, number);
  auto money = [&](std::atomic<int32_t>& field) {
    if (!isNumber || !IsMoney(number)) return false;
    field = number;
    return true;
  };
  switch (found->key) {
    case Key::Show:
      // Only with a window handle, which the game never gives.
      break;
    case Key::Closed: {
      const uint32_t mask = isNumber ? static_cast<uint32_t>(number) : 0u;
      for (int32_t i = 0; i < inputCount_; ++i) inputs_[i] = static_cast<uint8_t>((mask >> i) & 1u);
      break;
    }
    case Key::MId:
      if (isNumber && number >= 1 && number < kMaxHostId) nextId_ = number;
      break;
    case Key::Sap: {
      int32_t values[4] = {};
      ReadIntList(value, ":|:", values, 4);
      std::copy(values, values + 4, sap_);
      break;
    }
    case Key::Transferable:
      money(transferable_);
      break;
    case Key::Collectable:
      money(collectable_);
      break;
    case Key::Paying:
      if (isNumber) {
        if (number != 0 && paying_ == 0) payingSinceMs_ = QueryTimer::NowMs();
        paying_ = number;
      }
      break;
    case Key::Spendable:
      if (money(spendable_)) {
        answer.sawSpendable = true;
        WriteBinding(spendableBinding_, number);
      }
      break;
    case Key::Credit:
      if (money(credit_)) WriteBinding(creditBinding_, number);
      break;
    case Key::Bank:
      if (money(bank_)) WriteBinding(bankBinding_, number);
      break;
    case Key::Mode:
      KeepText(modeText_, CutPrintable(value, 127));
      break;
    case Key::PlatformId: {
      std::string id = CutPrintable(value, 127);
      // The debugger's lines go to the trace, which is silent unless switched on.
      TraceLog("platformId: %s\n", id.c_str());
      TraceLog("configure Pellucor\n");
      KeepText(platformId_, std::move(id));
      break;
    }
    case Key::PId:
      if (isNumber && number >= 0) {
        playId_ = number;
        answer.playId = number;
        answer.sawPlayId = true;
      }
      break;
    case Key::VarsRoot: {
      // Cut first, so the added backslash still fits the 260-character field.
      std::string root = Cut(value, 258);
      if (root.empty() || root.back() != '\\') root += '\\';
      KeepText(varsRoot_, std::move(root));
      break;
    }
    case Key::Cursor:
      // The windows belong to the main thread: the handler only hands the
      // request over, and the game's frame shows or hides the cursor.
      cursorShown_ = isNumber && number > 0;
      if (auto handler = cursorHandler_.load()) handler(cursorShown_);
      break;
    case Key::GSounds:
      if (isNumber) gameSounds_ = number;
      break;
    case Key::CRect:
      ReadIntList(value, ",,,", clientRect_, 4);
      break;
    case Key::Border:
      border_ = isNumber && number > 0;
      break;
    case Key::Action:
      KeepText(action_, CutPrintable(value, 255));
      break;
    case Key::Reason:
      KeepText(reason_, CutPrintable(value, 255));
      break;
    case Key::Rtp:
      if (isNumber) {
        rtp_ = number;
        if (auto handler = rtpHandler_.load()) handler(number);
      }
      break;
    case Key::Category:
      ReadCategory(value);
      break;
    case Key::Ver:
      ReadHostVersion(value);
      break;
    default:
      // "currency=", "split=", "pot=", "asounds=", "username=", "userpwd=",
      // "rtm=", "i=": read past; the user's name and password are never kept.
      break;
  }
}

void CabClient::KeepText(std::string& field, std::string text) {
  std::lock_guard lock(textMutex_);
  field = std::move(text);
}

void CabClient::ReadCategory(std::string_view value) {
  int32_t category = 0;
  if (!value.empty() && (value[0] == 'B' || value[0] == 'b'))
    category = value.size() >= 2 && value[1] == '3' ? 2 : 1;
  category_ = category;
  if (auto handler = categoryHandler_.load()) handler(category);
}

void CabClient::ReadHostVersion(std::string_view value) {
  // Three letters, one separator, a number; a shorter value, or one without
  // a number, is no version. What came is kept as it came, for the line that
  // says why the game refuses it.
  std::string letters;
  int32_t version = 0;
  size_t at = 4;
  int32_t parsed;
  if (value.size() >= 5 && ReadInt(value, at, parsed)) {
    letters = std::string(value.substr(0, 3));
    version = parsed;
  }
  hostVersionNumber_ = version;
  std::lock_guard lock(textMutex_);
  hostVersionLetters_ = std::move(letters);
  hostVersionText_ = CutPrintable(value, 63);
}

bool CabClient::Initialise(int32_t count, const char* const* parameters) {
  std::string text = "ini?";
  for (int32_t i = 0; i < count; ++i) {
    if (parameters[i] == nullptr) continue;
    text += parameters[i];
    text += '&';
  }
  if (text.size() > 511) text.resize(511);
  return Query(text.c_str(), true, nullptr, false) >= 0;
}

void CabClient::SetPlayRecordHook(PlayRecordHook hook, void* context) {
  std::lock_guard lock(playMutex_);
  playHook_ = hook;
  playHookContext_ = context;
}

void CabClient::SaveOpenPlay() {
  std::lock_guard lock(playMutex_);
  SaveOpenPlayLocked();
}

void CabClient::SaveOpenPlayLocked() {
  if (playHook_ == nullptr) return;
  OpenPlayRecord record;
  record.open = playOpen_;
  record.playId = openPlayId_;
  // A decided win not yet added stands for the play's whole win.
  const int64_t decided = static_cast<int64_t>(pendingWin_) + decidedWin_;
  const int32_t limit = winLimit_;
  record.win = static_cast<int32_t>(
      std::min<int64_t>(limit > 0 ? std::min<int64_t>(decided, limit) : decided, kMaxMoney));
  record.lateCount = static_cast<int32_t>(std::min<size_t>(latePlays_.size(), kMaxLatePlays));
  std::copy_n(latePlays_.begin(), record.lateCount, record.late);
  record.stake = playOpen_ ? openStake_ : 0;
  playHook_(playHookContext_, record);
}

void CabClient::RestoreOpenPlay(const OpenPlayRecord& record) {
  std::lock_guard lock(playMutex_);
  playOpen_ = record.open;
  openPlayId_ = record.open ? record.playId : -1;
  pendingWin_ = record.open ? std::max(record.win, 0) : 0;
  openStake_ = record.open ? record.stake : 0;
  latePlays_.assign(record.late, record.late + std::clamp(record.lateCount, 0, kMaxLatePlays));
}

bool CabClient::HasOpenPlay() const {
  std::lock_guard lock(playMutex_);
  return playOpen_ || !latePlays_.empty();
}

CabClient::OpenPlayRecord CabClient::OpenPlay() const {
  std::lock_guard lock(playMutex_);
  OpenPlayRecord record;
  record.open = playOpen_;
  record.playId = playOpen_ ? openPlayId_ : -1;
  record.win = playOpen_ ? pendingWin_.load() : 0;
  record.stake = playOpen_ ? openStake_ : 0;
  return record;
}

int32_t CabClient::LatePlayCount() const {
  std::lock_guard lock(playMutex_);
  return static_cast<int32_t>(latePlays_.size());
}

// I/O thread. The host took the stake and opened a play for a request the
// game gave up on: the play is kept at once, in the record too, so that it is
// ended whatever comes next, the next stake's answer or the end of the run.
void CabClient::NoteLateStakeAnswer(const Answer& answer) {
  if (answer.outcome != 1 || !answer.sawPlayId) {
    TraceLog("Late stake answer without a play (%s)\n", answer.outcome == 1 ? "no play id" : "refused");
    return;
  }
  std::lock_guard lock(playMutex_);
  const bool known = (playOpen_ && openPlayId_ == answer.playId) ||
                     std::find(latePlays_.begin(), latePlays_.end(), answer.playId) != latePlays_.end();
  if (known) return;
  latePlays_.push_back(answer.playId);
  TraceLog("Play %d opened by a late stake answer; it is ended with no win\n", answer.playId);
  SaveOpenPlayLocked();
}

bool CabClient::EndOnePlay(int32_t playId, int32_t win) {
  char text[256];
  std::snprintf(text, sizeof text, "endp?pId=%d&win=%d", playId, win);
  // The play is in the open-play record, so the wait for the answer ends
  // when the game is told to quit: the next start reports it.
  const QueryResult result = QueryWithAnswer(text, true, nullptr, false, false, true);
  if (result.id >= 0 && result.answer.outcome == REPLY_REFUSED) {
    // A host that refuses the report will not book the play now: the game
    // quits, and the kept play is reported at the next start.
    TraceLog("End of play %d refused; the game quits\n", playId);
    RaiseRefusal(playId, win);
  }
  return result.id >= 0 && result.answer.outcome == 1;
}

bool CabClient::SettleOpenPlay() {
  // The play being played first, so its win is booked whatever the late
  // plays meet; each is dropped from the record only once the host booked it.
  bool open;
  int32_t playId;
  {
    std::lock_guard lock(playMutex_);
    open = playOpen_;
    playId = openPlayId_;
  }
  if (open) {
    if (!EndOnePlay(playId, pendingWin_)) return false;  // kept, with its win, until the host books it
    std::lock_guard lock(playMutex_);
    playOpen_ = false;
    pendingWin_ = 0;
    decidedWin_ = 0;
    SaveOpenPlayLocked();
  }
  for (;;) {
    int32_t late;
    {
      std::lock_guard lock(playMutex_);
      if (latePlays_.empty()) break;
      late = latePlays_.front();
    }
    if (!EndOnePlay(late, 0)) return false;
    std::lock_guard lock(playMutex_);
    std::erase(latePlays_, late);
    SaveOpenPlayLocked();
  }
  WriteBinding(bankBinding_, GetBankWithWin());
  return true;
}

bool CabClient::SendNewPlay(int32_t spend) {
  if (linkLost_ || terminate_ || mode_ != LINK_CONNECTED) return false;
  // Wins the host has not booked yet go first; no new play until they are.
  if (!SettleOpenPlay()) return false;
  if (spendable_ <= 0) return false;
  {
    std::scoped_lock lock(mutex_, playMutex_);
    if (abandonedStakes_.size() + latePlays_.size() >= static_cast<size_t>(kMaxLatePlays)) {
      TraceLog("No stake taken: %zu stake answers are still outstanding\n", abandonedStakes_.size());
      return false;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "newp?spend=%d", spend);
  QueryResult result = QueryWithAnswer(text, true, NewPlayAnswered, false, true);
  // The stake counts as taken only once the host has accepted it and named
  // the play it opened; a later answer is a late play.
  if (result.id < 0 || result.answer.outcome != 1 || !result.answer.sawPlayId) {
    NewPlayAnswered(REPLY_REFUSED);
    return false;
  }
  {
    // The play id of this answer itself: a late answer parsed meanwhile has
    // changed the host's last "pId=".
    std::lock_guard lock(playMutex_);
    playOpen_ = true;
    openPlayId_ = result.answer.playId;
    openStake_ = spend;
    pendingWin_ = 0;
    decidedWin_ = 0;
    SaveOpenPlayLocked();
  }
  return true;
}

bool CabClient::SendEndPlay() {
  if (!NewPlayAnswered(-1)) {
    // No report was sent: the stake was never answered, so there is no play
    // id to name.
    RaiseRefusal(-1, pendingWin_);
    return false;
  }
  return SettleOpenPlay();
}

void CabClient::SendCollect() {
  if (collectable_ != 0) Query("collect", false, nullptr, false);
}

void CabClient::SendTransfer() {
  if (transferable_ != 0) Query("transfer", false, TransferAnswered, false);
}

bool CabClient::Output(int32_t state, int32_t count, const int32_t* outputs) {
  return OutputArray(state, count, outputs, false);
}

bool CabClient::OutputArray(int32_t state, int32_t count, const int32_t* outputs, bool force) {
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t o = outputs[i];
    if (o < 0 || o >= outputCount_) continue;
    if (force || outputs_[o] != state) mask |= 1u << (o % 32);
  }
  if (mask == 0) return false;
  char text[64];
  std::snprintf(text, sizeof text, "sops?ops=%d&state=%d", static_cast<int32_t>(mask), state);
  if (Query(text, false, nullptr, true) < 0) return false;
  // Recorded only once sent, so a lost request is sent again on the next
  // report of the same state.
  for (int32_t o = 0; o < outputCount_; ++o)
    if (mask & (1u << o)) outputs_[o] = state;
  return true;
}

int32_t CabClient::GetOutputState(int32_t output) const {
  return output >= 0 && output < outputCount_ ? outputs_[output] : 0;
}

int32_t CabClient::ComputeWinUnderLimit(int32_t amount) {
  int32_t under = 0;
  const int32_t limit = winLimit_, pending = pendingWin_;
  if (limit > 0 && pending < limit) under = std::min(limit - pending, amount);
  winUnderLimit_ = under;
  return under;
}

int32_t CabClient::GetBankWithWin() const {
  const int64_t sum = static_cast<int64_t>(bank_) + pendingWin_;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t CabClient::AddWin(int32_t amount) {
  // Only a play the host opened can win, and a win is never negative.
  if (amount < 0 || !playOpen_) return GetBankWithWin();
  ComputeWinUnderLimit(amount);
  int64_t pending = static_cast<int64_t>(pendingWin_) + amount;
  const int32_t limit = winLimit_;
  if (limit > 0 && pending > limit) pending = limit;
  pendingWin_ = static_cast<int32_t>(std::min<int64_t>(pending, kMaxMoney));
  {
    std::lock_guard lock(playMutex_);
    decidedWin_ = 0;  // now in the pending win itself
  }
  SaveOpenPlay();
  WriteBinding(bankBinding_, GetBankWithWin());
  return GetBankWithWin();
}

void CabClient::NoteDecidedWin(int32_t amount) {
  std::lock_guard lock(playMutex_);
  if (amount < 0 || !playOpen_) return;
  decidedWin_ = std::min(amount, kMaxMoney);
  SaveOpenPlayLocked();
}

int32_t CabClient::IsPaying() const {
  if (linkLost_ || terminate_) return 0;
  const int32_t paying = paying_;
  if (paying != 0 && QueryTimer::NowMs() - payingSinceMs_ > timeouts_.payingMs) return 0;
  return paying;
}

bool CabClient::ReadInput(int32_t input, int32_t value) {
  if (input < 0 || input >= inputCount_) return false;
  if (value != -1) {
    latches_[input] = value != 0;
    return false;
  }
  if (latches_[input].exchange(0) != 0) return true;
  return inputs_[input] != 0;
}

void CabClient::BindBank(std::atomic<int32_t>* binding) {
  bankBinding_ = binding;
  if (binding != nullptr) *binding = GetBankWithWin();
}

void CabClient::BindSpendable(std::atomic<int32_t>* binding) {
  spendableBinding_ = binding;
  if (binding != nullptr) *binding = spendable_.load();
}

void CabClient::BindCredit(std::atomic<int32_t>* binding) {
  creditBinding_ = binding;
  if (binding != nullptr) *binding = credit_.load();
}

bool CabClient::IsHostIncompatible(const char* letters, int32_t minimum) const {
  if (GetHostVersionLetters() != (letters ? letters : "")) return true;
  return minimum >= 0 && hostVersionNumber_ < minimum;
}

std::string CabClient::GetVarsRoot() const {
  std::lock_guard lock(textMutex_);
  return varsRoot_;
}
std::string CabClient::GetMode() const {
  std::lock_guard lock(textMutex_);
  return modeText_;
}
std::string CabClient::GetPlatformId() const {
  std::lock_guard lock(textMutex_);
  return platformId_;
}
std::string CabClient::GetAction() const {
  std::lock_guard lock(textMutex_);
  return action_;
}
std::string CabClient::GetReason() const {
  std::lock_guard lock(textMutex_);
  return reason_;
}
std::string CabClient::GetHostVersionLetters() const {
  std::lock_guard lock(textMutex_);
  return hostVersionLetters_;
}
std::string CabClient::GetHostVersionText() const {
  std::lock_guard lock(textMutex_);
  return hostVersionText_;
}
