/*
 * Plays the cabinet host over a loopback TCP connection: it reads the game's framed requests,
 * answers them as a per-request policy says, and keeps the books of credit, bank, stakes, wins and
 * plays. One I/O thread accepts, reads and runs the timed actions, while test threads change
 * settings, push messages and wait for what arrives; mutex_ guards the state they share. Bytes go
 * from Run through ReadConnection and OnBytes to OnFrame, which picks a handler, and the handler
 * hands its answer text and its bookkeeping to Answer. Books, plays and recorded frames outlive a
 * connection, so a restarted game meets the same host.
 */
#include "tools/cabhost/host_emulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "gamemath/category.h"
#include "tools/cabhost/request_match.h"

namespace cabhost {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// Due times use the steady clock, so a change of the wall clock neither releases nor holds back a
// scheduled action.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Builds the form used in both directions: id 0 with "term" gives STX, "0/term", ETX. Messages the
// host sends unasked carry id 0; an answer normally repeats its request's id.
std::string HostEmulator::Framed(int32_t id, const std::string& text) {
  return std::string(1, STX) + std::to_string(id) + "/" + text + std::string(1, ETX);
}

// When listening fails no thread is started, so nothing scheduled ever runs and the destructor has
// nothing to join.
HostEmulator::HostEmulator(uint16_t port) {
  if (hostnet::ListenTcp("127.0.0.1", port, listener_, port_)) thread_ = std::thread([this] { Run(); });
}

// The flag is cleared before the signal so that the woken thread sees it and leaves its loop. The
// join has to come before the members are destroyed, as Run uses them until it returns.
HostEmulator::~HostEmulator() {
  running_ = false;
  wake_.Signal();
  if (thread_.joinable()) thread_.join();
}

// The I/O thread's loop. conn_ is replaced and closed on this thread alone, which is why it may be
// looked at here without the lock.
void HostEmulator::Run() {
  while (running_) {
    int64_t wait = 10;
    {
      std::lock_guard lock(mutex_);
      const int64_t now = NowMs();
      // The sleep lasts 10 ms at most and ends sooner for an earlier action: one due in 4 ms gives
      // 4, an overdue one gives 0.
      for (const Scheduled& s : scheduled_) wait = std::min(wait, std::max<int64_t>(0, s.dueMs - now));
    }
    int ready = hostnet::WaitReadable3(listener_.Get(), conn_.Valid() ? conn_.Get() : -1, wake_.Get(),
                                       static_cast<int>(wait));
    // The ready bits are 1 for the listener, 2 for the game's connection and 4 for the wake-up
    // that Schedule and others signal.
    if (ready & 4) wake_.Drain();
    if (ready & 1) {
      hostnet::Fd accepted = hostnet::AcceptTcp(listener_);
      if (accepted.Valid()) {
        // A game closes its connection before it opens the next, but a busy
        // machine can let both reach one wake-up: what the old one still
        // holds is read and its end taken before the new one is judged a
        // second connection, which would be dropped unanswered.
        while (conn_.Valid() && (hostnet::WaitReadable(conn_.Get(), -1, 0) & 1) && ReadConnection()) {
        }
        std::lock_guard lock(mutex_);
        if (conn_.Valid()) {
          Error("a second connection while one is open");
        } else {
          conn_ = std::move(accepted);
          connected_ = true;
          // The number marks which connection opened a play, and OnNewPlay uses it to find plays
          // left over from an earlier one. Only the framing and id state starts afresh here; the
          // wallet, plays, lamps and policies carry over.
          ++connections_;
          expectedId_ = 1;
          inbox_.clear();
          inFrame_ = false;
          held_.clear();
          // An answer held for a request of the connection that went away
          // has nowhere to go; sent on this one it would answer an id this
          // game never used.
          std::erase_if(scheduled_, [](const Scheduled& s) { return s.delayedAnswer; });
        }
        changed_.notify_all();
      }
    }
    if ((ready & 2) && conn_.Valid()) ReadConnection();
    // Run what is due, in the order it was scheduled.
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      const int64_t now = NowMs();
      // Actions not yet due stay in front and the due ones move to the tail, both in their old
      // order. Of two due together, the one scheduled first runs first, even if its due time is
      // the later.
      auto it = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                      [now](const Scheduled& s) { return s.dueMs > now; });
      for (auto i = it; i != scheduled_.end(); ++i) due.push_back(std::move(i->action));
      scheduled_.erase(it, scheduled_.end());
    }
    // The due actions were moved out first because an action may itself push to scheduled_, which
    // would upset a loop over that vector. The lock is taken anew for each, so a waiting test
    // thread can get in between two of them.
    for (auto& action : due) {
      std::lock_guard lock(mutex_);
      action();
    }
  }
}

// Returns true only when bytes were read, so the loop in Run that empties an old connection stops
// at its end or when nothing was received. Both 0 and -1 count as the end and wake the waiters.
bool HostEmulator::ReadConnection() {
  char buffer[4096];
  const long n = hostnet::ReceiveSome(conn_, buffer, sizeof buffer);
  std::lock_guard lock(mutex_);
  if (n > 0) {
    OnBytes(buffer, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || n == -1) {
    conn_.Close();
    connected_ = false;
    changed_.notify_all();
  }
  return false;
}

void HostEmulator::HoldIoFor(int ms) {
  // Run by the I/O thread under the lock, as every scheduled action is.
  Schedule(0, [ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

// Takes the lock itself, so it is for callers that do not hold it. Code already under the lock,
// such as the effects and the delivery in Answer, pushes to scheduled_ directly. The signal makes
// Run work out its sleep again.
void HostEmulator::Schedule(int delayMs, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  scheduled_.push_back({NowMs() + delayMs, std::move(action)});
  wake_.Signal();
}

// Call with the lock held. Bytes kept back by a coalescing answer go out in front of these in a
// single send. Without a connection the new bytes are dropped without an error.
void HostEmulator::Send(const std::string& bytes) {
  if (!conn_.Valid()) return;
  std::string out = held_ + bytes;
  held_.clear();
  if (!hostnet::SendAll(conn_, out.data(), out.size(), 2000)) Error("send to the game failed");
}

// Each error is kept for ProtocolErrors; strict_ decides only whether it is also printed.
void HostEmulator::Error(const std::string& what) {
  errors_.push_back(what);
  if (!strict_) std::fprintf(stderr, "cabhost: %s\n", what.c_str());
}

// inFrame_ and inbox_ last between calls, so a frame may arrive split over several reads, and one
// read may hold several frames. An STX inside a frame discards the partial frame and starts a new
// one. inbox_ keeps both markers as the raw text, and OnFrame gets the body without them.
void HostEmulator::OnBytes(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = data[i];
    if (c == STX) {
      if (inFrame_) Error("STX inside a frame");
      inFrame_ = true;
      inbox_.assign(1, c);
    } else if (!inFrame_) {
      Error("byte outside a frame");
    } else if (c == ETX) {
      inFrame_ = false;
      inbox_ += c;
      OnFrame(inbox_, inbox_.substr(1, inbox_.size() - 2));
      inbox_.clear();
    } else if (c == '\0') {
      Error("NUL inside a frame");
    } else {
      inbox_ += c;
    }
  }
}

std::string HostEmulator::WalletPairs() const {
  char text[256];
  std::snprintf(text, sizeof text, "spendable=%d&credit=%d&bank=%d&transferable=%d&collectable=%d&paying=%d",
                credit_, credit_, bank_, bank_, bank_, paying_);
  return text;
}

// Any name other than the four spellings tested here counts as category C.
int32_t HostEmulator::CategoryNamed(const std::string& name) {
  if (name == "B4" || name == "b4") return CATEGORY_B4;
  if (name == "B3" || name == "b3") return CATEGORY_B3;
  return CATEGORY_C;
}

// Takes the last entry of the table, so it relies on the stakes being in ascending order and on
// there being at least one.
int32_t HostEmulator::HighestStake(const std::string& category) {
  const CategoryStakes& stakes = StakesOffered(CategoryNamed(category));
  return stakes.pence[stakes.count - 1];
}

int32_t HostEmulator::CategoryIndex() const { return CategoryNamed(category_); }

int32_t HostEmulator::MaxPrize() const { return CategoryThresholds[CategoryIndex()]; }

bool HostEmulator::StakeAllowed(int32_t stake) const {
  // The stakes the game offers in the category are the ones a host admits.
  const CategoryStakes& stakes = StakesOffered(CategoryIndex());
  return std::find(stakes.pence, stakes.pence + stakes.count, stake) != stakes.pence + stakes.count;
}

// Run on the I/O thread under the lock: from Answer while a request is handled, or through the
// actions that Close and Reset schedule.
void HostEmulator::DropConnection(bool reset) {
  if (reset)
    hostnet::ResetAndClose(conn_);
  else
    conn_.Close();
  connected_ = false;
  changed_.notify_all();
}

// Applies the policy set for this kind of request. effect is the bookkeeping and runs as the
// request is handled, even if the answer is delayed; closing on receipt, Never and Fail skip it.
// onSent runs when the answer is delivered. The text in normal is built before effect runs, so
// callers must work out the wallet as it will be afterwards.
void HostEmulator::Answer(RequestKind kind, int32_t id, const std::string& normal,
                          const std::function<void()>& effect, const std::function<void()>& onSent) {
  const ReplyPolicy& p = policies_[static_cast<int>(kind)];
  if (p.closeOnReceive || p.resetOnReceive) {
    DropConnection(p.resetOnReceive);
    return;
  }
  std::string text;
  int32_t answerId = id;
  switch (p.reply) {
    case Reply::Never:
      return;
    case Reply::Fail:
      text = "fail";
      break;
    case Reply::WrongId:
      if (effect) effect();
      // Request 7 is answered as 5007, an id the game did not use, while the books change as for a
      // proper answer.
      answerId = id + 5000;
      text = normal;
      break;
    case Reply::Custom:
      if (effect) effect();
      text = p.custom;
      break;
    case Reply::AtOnce:
      if (effect) effect();
      text = normal;
      break;
  }
  // OnOutputs passes an empty text, so by default an output request gets no answer. An empty
  // custom reply is silent too, though its effect has already run.
  if (text.empty()) return;
  // The pairs are fixed when the request is handled; a delayed answer
  // reports the wallet of that moment.
  std::string bytes = Framed(answerId, text);
  if (p.termAfter) bytes += Framed(0, "term");
  const std::function<void()> sent = p.reply == Reply::AtOnce ? onSent : nullptr;
  // The policy is captured by value, so a later SetPolicy does not alter an answer that is already
  // waiting.
  auto deliver = [this, bytes, p, sent]() {
    if (sent) sent();
    if (p.coalesce) {
      held_ += bytes;
      return;
    }
    if (p.splitInto <= 1) {
      Send(bytes);
      return;
    }
    // The division rounds up: 5 bytes in 4 pieces gives a size of 2, so the pieces hold 2, 2, 1
    // and 0 bytes. The start of the last would be 6, past the end, where substr throws; the min
    // holds it at 5.
    const size_t piece = (bytes.size() + p.splitInto - 1) / p.splitInto;
    for (int i = 0; i < p.splitInto; ++i) {
      std::string part = bytes.substr(std::min(bytes.size(), i * piece), piece);
      if (i == 0)
        Send(part);
      else
        scheduled_.push_back(
            {NowMs() + static_cast<int64_t>(i) * p.splitGapMs, [this, part] { Send(part); }});
    }
  };
  // The flag marks this entry as a held answer: Run discards it when a new connection is accepted,
  // and DeliverDelayedNow can bring it forward.
  if (p.delayMs > 0)
    scheduled_.push_back({NowMs() + p.delayMs, deliver, true});
  else
    deliver();
}

// Records the frame before judging it, so waiting tests see malformed and unknown requests too. A
// bad id or length is only noted as an error; a frame whose id cannot be read goes no further and
// gets no answer.
void HostEmulator::OnFrame(const std::string& raw, const std::string& body) {
  Frame frame;
  frame.timeMs = NowMs();
  frame.raw = raw;
  const size_t slash = body.find('/');
  int32_t id = -1;
  if (slash == std::string::npos || !ToInt(body.substr(0, slash), id) || id < 0) {
    Error("frame without an id: " + body);
    frames_.push_back(frame);
    changed_.notify_all();
    return;
  }
  frame.id = id;
  frame.text = body.substr(slash + 1);
  frames_.push_back(frame);
  changed_.notify_all();

  // raw counts both markers, so 524 bytes still pass and 525 are an error.
  if (raw.size() > 511 + 13) Error("frame too long");
  if (id != 0 && id != expectedId_)
    Error("id " + std::to_string(id) + " where " + std::to_string(expectedId_) + " was due");
  // The count follows the id that came, so one jump gives one error: 7 where 5 was due makes 8 the
  // next. A request with id 0 uses up a number as well: after 1 and then 0, 3 is due.
  expectedId_ = (id != 0 ? id : expectedId_) + 1;

  const std::string& text = frame.text;
  std::vector<std::string> m;
  int32_t a = 0, b = 0;
  if (MatchRequest(text, "ini?ver=%s&appId=%s&", m)) {
    OnStartUp(id, text, m[0], m[1]);
  } else if (MatchRequest(text, "newp?spend=%d", m)) {
    ToInt(m[0], a);
    OnNewPlay(id, a);
  } else if (MatchRequest(text, "endp?pId=%d&win=%d", m)) {
    ToInt(m[0], a);
    ToInt(m[1], b);
    OnEndPlay(id, a, b);
  } else if (text == "collect") {
    OnCollect(id);
  } else if (text == "transfer") {
    OnTransfer(id);
  } else if (MatchRequest(text, "sops?ops=%d&state=%d", m)) {
    ToInt(m[0], a);
    ToInt(m[1], b);
    OnOutputs(id, a, b);
  } else {
    Error("unknown request: " + text);
  }
}

// An unexpected version or appId is noted but still answered. An empty version_ leaves the "ver"
// pair out altogether, and the extra pairs go last.
void HostEmulator::OnStartUp(int32_t id, const std::string& text, const std::string& version,
                             const std::string& appId) {
  if (version != "1.0.15" || appId != "Velmorant.?") Error("unexpected start-up request: " + text);
  std::string answer = "ini?";
  if (!version_.empty()) answer += "ver=" + version_ + "&";
  answer += "category=" + category_ + "&rtp=" + std::to_string(rtp_) + "&" + WalletPairs() +
            "&closed=" + std::to_string(inputs_);
  if (!iniExtra_.empty()) answer += "&" + iniExtra_;
  Answer(RequestKind::Ini, id, answer, nullptr);
}

// Settles what earlier connections left open, checks the request, then lets Answer take the stake
// and open the play.
void HostEmulator::OnNewPlay(int32_t id, int32_t stake) {
  const ReplyPolicy& p = policies_[static_cast<int>(RequestKind::NewPlay)];
  // A game reports a play it kept before it asks for a new one, so a play
  // still open from an earlier connection is one the game never learnt of
  // (it ended between the host's acceptance and its own record): the play
  // is void and its stake goes back to the credit.
  for (Play& open : plays_) {
    if (open.entry.ends == 0 && !open.entry.voided && open.connection != connections_) {
      // Voiding moves the stake back in both places, credit up and stakes_ down by the same sum,
      // which keeps AccountsBalance true.
      open.entry.voided = true;
      credit_ += open.entry.stake;
      stakes_ -= open.entry.stake;
      ++voidedPlays_;
    }
  }
  bool ok = true;
  // A play whose answer is still on its way is no fault of the game's: it
  // cannot end a play it has not heard of.
  for (const Play& open : plays_) {
    if (open.entry.ends == 0 && !open.entry.voided && open.announced) {
      Error("new play while play " + std::to_string(open.entry.id) + " is open");
      ok = false;
      break;
    }
  }
  if (!StakeAllowed(stake) || stake > credit_) {
    Error("stake " + std::to_string(stake) + " not allowed with credit " + std::to_string(credit_));
    ok = false;
  }
  // This refusal goes out straight away; the policy's delay and splitting apply only to answers
  // that pass through Answer.
  if (!ok && p.reply == Reply::AtOnce) {
    Send(Framed(id, "fail"));
    return;
  }
  // The id is read here but used up only in the effect, so a request that is refused or never
  // answered leaves it for the next play.
  const int32_t play = nextPlayId_;
  auto effect = [this, stake, play] {
    credit_ -= stake;
    stakes_ += stake;
    Play opened;
    opened.entry.id = play;
    opened.entry.stake = stake;
    opened.connection = connections_;
    plays_.push_back(opened);
    ++nextPlayId_;
  };
  // Runs when the answer is delivered, which for a delayed one is well after the play was opened.
  // The search starts at the newest play because SetNextPlayId can make ids repeat.
  auto announced = [this, play] {
    for (auto opened = plays_.rbegin(); opened != plays_.rend(); ++opened) {
      if (opened->entry.id == play) {
        opened->announced = true;
        break;
      }
    }
  };
  // The answer reports the wallet after the stake.
  char pairs[320];
  // The stake is subtracted here because the effect has not run yet: credit 500 and stake 100 are
  // reported as 400.
  std::snprintf(
      pairs, sizeof pairs,
      "newp?pId=%d&spendable=%d&credit=%d&bank=%d&transferable=%d&collectable=%d&paying=0&closed=%u", play,
      credit_ - stake, credit_ - stake, bank_, bank_, bank_, inputs_);
  Answer(RequestKind::NewPlay, id, pairs, effect, announced);
}

// Books a win once per play. An unknown or void play, a second report with another win, or a win
// outside 0 to MaxPrize gets "fail" and changes nothing in the wallet.
void HostEmulator::OnEndPlay(int32_t id, int32_t play, int32_t win) {
  bool ok = true;
  // The latest play of the id: a host's ids may come again.
  const auto latest =
      std::find_if(plays_.rbegin(), plays_.rend(), [play](const Play& p) { return p.entry.id == play; });
  // A reverse iterator's base() points one past its element, so prev brings it back to the play
  // that was found.
  const auto found = latest == plays_.rend() ? plays_.end() : std::prev(latest.base());
  if (found == plays_.end()) {
    Error("end of play " + std::to_string(play) + ", which was never opened");
    ok = false;
  } else if (found->entry.voided) {
    Error("end of play " + std::to_string(play) + ", which was void");
    ok = false;
  } else if (found->entry.ends != 0 && win == found->entry.win) {
    // A game that restarts before it learnt that its report was booked
    // sends the report again: the host confirms it and books nothing.
    ++repeatedReports_;
    char again[320];
    std::snprintf(again, sizeof again,
                  "endp?spendable=%d&credit=%d&bank=%d&transferable=%d&collectable=%d&paying=0&closed=%u",
                  credit_, credit_, bank_, bank_, bank_, inputs_);
    Answer(RequestKind::EndPlay, id, again, nullptr);
    return;
  } else if (found->entry.ends != 0) {
    Error("end of play " + std::to_string(play) + " again, with another win");
    ok = false;
  }
  if (win < 0 || win > MaxPrize()) {
    Error("win " + std::to_string(win) + " out of range");
    ok = false;
  }
  if (!ok) {
    Send(Framed(id, "fail"));
    return;
  }
  // An index stays good if plays_ grows and moves its elements, where an iterator would not.
  const size_t index = static_cast<size_t>(found - plays_.begin());
  auto effect = [this, win, index] {
    bank_ += win;
    wins_ += win;
    if (index < plays_.size()) {
      ++plays_[index].entry.ends;
      plays_[index].entry.win += win;
    }
  };
  char pairs[320];
  std::snprintf(pairs, sizeof pairs,
                "endp?spendable=%d&credit=%d&bank=%d&transferable=%d&collectable=%d&paying=0&closed=%u",
                credit_, credit_, bank_ + win, bank_ + win, bank_ + win, inputs_);
  // Under a Fail policy the effect does not run, so the play stays open and a later report of it
  // can still be booked.
  Answer(RequestKind::EndPlay, id, pairs, effect);
}

// Pays out the whole bank. With an empty bank the error is noted and the game gets no answer.
void HostEmulator::OnCollect(int32_t id) {
  if (bank_ <= 0) {
    Error("collect with nothing to collect");
    return;
  }
  const int32_t c = bank_;
  auto effect = [this, c] {
    bank_ -= c;
    paidOut_ += c;
    paying_ = 1;
    // The payout ends payMs_ later with a message of its own under id 0. It is pushed directly
    // because effects run with the lock held.
    scheduled_.push_back({NowMs() + payMs_, [this] {
                            paying_ = 0;
                            Send(Framed(0, "wallet?paying=0"));
                          }});
  };
  char pairs[320];
  std::snprintf(pairs, sizeof pairs,
                "wallet?paying=1&bank=%d&collectable=0&transferable=0&spendable=%d&credit=%d", bank_ - c,
                credit_, credit_);
  Answer(RequestKind::Collect, id, pairs, effect);
}

// Moves the whole bank into credit: bank 250 and credit 100 become 0 and 350. No money enters or
// leaves, so the ledger's totals are untouched.
void HostEmulator::OnTransfer(int32_t id) {
  if (bank_ <= 0) {
    Error("transfer with nothing to transfer");
    return;
  }
  const int32_t t = bank_;
  auto effect = [this, t] {
    bank_ -= t;
    credit_ += t;
  };
  char pairs[320];
  std::snprintf(pairs, sizeof pairs, "wallet?spendable=%d&credit=%d&bank=%d&transferable=0&collectable=0",
                credit_ + t, credit_ + t, bank_ - t);
  Answer(RequestKind::Transfer, id, pairs, effect);
}

void HostEmulator::OnOutputs(int32_t id, int32_t mask, int32_t state) {
  if (id != 0) Error("output request with an id");
  if (static_cast<uint32_t>(mask) & ~0x0FFFFFFFu) Error("output outside 0-27");
  if (state != 0 && state != 1 && state != 3 && state != 5)
    Error("unknown output state " + std::to_string(state));
  // The one state goes to each lamp in the mask, and the others keep theirs. The mask 268435455 is
  // bits 0 to 27, all 28 outputs.
  for (int i = 0; i < 32; ++i)
    if (static_cast<uint32_t>(mask) & (1u << i)) lamps_[i] = static_cast<uint32_t>(state);
  Answer(RequestKind::Sops, id, "", nullptr);
}

void HostEmulator::SetVersion(const std::string& version) {
  std::lock_guard lock(mutex_);
  version_ = version;
}
void HostEmulator::SetCategory(const std::string& category) {
  std::lock_guard lock(mutex_);
  category_ = category;
}
void HostEmulator::SetRtp(int32_t rtp) {
  std::lock_guard lock(mutex_);
  rtp_ = rtp;
}
int32_t HostEmulator::Rtp() const {
  std::lock_guard lock(mutex_);
  return rtp_;
}
void HostEmulator::SetIniExtra(const std::string& pairs) {
  std::lock_guard lock(mutex_);
  iniExtra_ = pairs;
}
// The policy holds for every later request of the kind until it is replaced; a default ReplyPolicy
// puts the normal answers back.
void HostEmulator::SetPolicy(RequestKind kind, const ReplyPolicy& policy) {
  std::lock_guard lock(mutex_);
  policies_[static_cast<int>(kind)] = policy;
}
void HostEmulator::SetPayTime(int ms) {
  std::lock_guard lock(mutex_);
  payMs_ = ms;
}
void HostEmulator::SetStrict(bool strict) {
  std::lock_guard lock(mutex_);
  strict_ = strict;
}

// Sets the opening balance together with the current one but leaves stakes, wins and inserted
// money alone, so call it before any are booked. Resetting to 300 after a stake of 100 would leave
// AccountsBalance with 300 in and 400 out.
void HostEmulator::SetStartWallet(int32_t credit, int32_t bank) {
  std::lock_guard lock(mutex_);
  credit_ = initialCredit_ = credit;
  bank_ = initialBank_ = bank;
}

void HostEmulator::SetNextPlayId(int32_t id) {
  std::lock_guard lock(mutex_);
  nextPlayId_ = id;
}

// The credit is booked even with no game connected; the message is then dropped, and the next
// start-up answer reports the new wallet.
void HostEmulator::AddCredit(int32_t pence) {
  std::lock_guard lock(mutex_);
  credit_ += pence;
  inserted_ += pence;
  Send(Framed(0, "wallet?" + WalletPairs()));
}

void HostEmulator::SendInputsLocked() { Send(Framed(0, "ips?closed=" + std::to_string(inputs_))); }

// Keeps the low 24 bits as the inputs. The game is sent the full mask each time, not just the
// change.
void HostEmulator::SetInputs(uint32_t mask) {
  std::lock_guard lock(mutex_);
  inputs_ = mask & 0xFFFFFFu;
  SendInputsLocked();
}

void HostEmulator::SetInput(int input, bool closed) {
  std::lock_guard lock(mutex_);
  if (closed)
    inputs_ |= 1u << input;
  else
    inputs_ &= ~(1u << input);
  SendInputsLocked();
}

// Returns at once, and the I/O thread releases the input after holdMs. SetInput and Schedule each
// take the lock, so it must not be held here.
void HostEmulator::Press(int input, int holdMs) {
  SetInput(input, true);
  // Scheduled actions run under the lock.
  Schedule(holdMs, [this, input] {
    inputs_ &= ~(1u << input);
    SendInputsLocked();
  });
}

void HostEmulator::PushWallet() {
  std::lock_guard lock(mutex_);
  Send(Framed(0, "wallet?" + WalletPairs()));
}

void HostEmulator::PushSettings(const std::string& pairs) {
  std::lock_guard lock(mutex_);
  // A host that hands out the next request id expects it.
  std::string digits;
  int32_t next;
  // A pair "mId=40" makes 40 the id due next, so a game that takes it up is not reported for a
  // jump.
  if (FindNumberPair(pairs, "mId", digits) && ToInt(digits, next)) expectedId_ = next;
  Send(Framed(0, "wallet?" + pairs));
}

void HostEmulator::Term() {
  std::lock_guard lock(mutex_);
  Send(Framed(0, "term"));
}

void HostEmulator::SendRaw(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  Send(bytes);
}

// All pieces are timed from one starting moment: a gap of 50 puts them at 0, 50 and 100 ms. Run
// sends them, so the call does not wait for them.
void HostEmulator::SendPieces(const std::vector<std::string>& pieces, int gapMs) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMs();
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = pieces[i];
    scheduled_.push_back({now + static_cast<int64_t>(i) * gapMs, [this, piece] { Send(piece); }});
  }
  wake_.Signal();
}

// The connection is only ever changed on the server thread.
void HostEmulator::Close() {
  Schedule(0, [this] { DropConnection(false); });
}

void HostEmulator::Reset() {
  Schedule(0, [this] { DropConnection(true); });
}

// Frames are only ever appended, so an index into this copy stays right for later copies and for
// WaitFrame's from.
std::vector<Frame> HostEmulator::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<Frame> HostEmulator::FramesWith(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<Frame> out;
  for (const Frame& f : frames_)
    if (f.text.rfind(prefix, 0) == 0) out.push_back(f);
  return out;
}

void HostEmulator::SetWatch(std::function<std::string()> watch) {
  std::lock_guard lock(mutex_);
  watch_ = std::move(watch);
}

std::string HostEmulator::StopReason() const {
  std::lock_guard lock(mutex_);
  return stopReason_;
}

// Asks the watch whether waiting still makes sense; an empty answer means go on. The last reason
// given is kept for StopReason, and a plain time-out does not change it.
std::string HostEmulator::Watch() const {
  std::function<std::string()> watch;
  {
    std::lock_guard lock(mutex_);
    watch = watch_;
  }
  // Outside the lock: the watch may ask the emulator what the game sent.
  std::string why = watch ? watch() : std::string();
  if (!why.empty()) {
    std::lock_guard lock(mutex_);
    stopReason_ = why;
  }
  return why;
}

// done runs under the lock, so it may read members but must not call a method that locks. It is
// tried before any sleep, so a timeout of 0 still looks once. Changes that notify nobody are seen
// at the next look, within about 100 ms.
bool HostEmulator::WaitWatched(int timeoutMs, const std::function<bool()>& done) const {
  // The watch is run between looks a tenth of a second apart, so that a
  // game that has ended ends the wait at once, however long it was to be.
  constexpr auto kLook = std::chrono::milliseconds(100);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kLook, until - now), done))
        return true;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    if (!Watch().empty()) {
      // What the game sent before it ended may have come since the last look.
      std::lock_guard lock(mutex_);
      return done();
    }
  }
}

// Gives the index in Frames(), or -1. Frames that have already arrived count, so pass the current
// size as from to wait for new ones only.
int HostEmulator::WaitFrame(const std::string& prefix, int timeoutMs, size_t from) const {
  int found = -1;
  WaitWatched(timeoutMs, [&] {
    for (size_t i = from; i < frames_.size(); ++i) {
      if (frames_[i].text.rfind(prefix, 0) == 0) {
        found = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  return found;
}

bool HostEmulator::WaitConnected(int timeoutMs) const {
  return WaitWatched(timeoutMs, [&] { return connected_; });
}

// Waits without the watch: a game that has ended is what this wait expects, not a reason to give
// up.
bool HostEmulator::WaitDisconnected(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !connected_; });
}

int32_t HostEmulator::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

uint32_t HostEmulator::LampState(int lamp) const {
  std::lock_guard lock(mutex_);
  return lamp >= 0 && lamp < 32 ? lamps_[lamp] : 0;
}

std::vector<std::string> HostEmulator::ProtocolErrors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

int32_t HostEmulator::Credit() const {
  std::lock_guard lock(mutex_);
  return credit_;
}
int32_t HostEmulator::Bank() const {
  std::lock_guard lock(mutex_);
  return bank_;
}
int32_t HostEmulator::PaidOut() const {
  std::lock_guard lock(mutex_);
  return paidOut_;
}
// The oldest play neither ended nor void, or -1. A play counts as open from the moment its stake
// is booked, even while the answer is held back.
int32_t HostEmulator::OpenPlayId() const {
  std::lock_guard lock(mutex_);
  for (const Play& p : plays_)
    if (p.entry.ends == 0 && !p.entry.voided) return p.entry.id;
  return -1;
}

std::vector<PlayEntry> HostEmulator::Plays() const {
  std::lock_guard lock(mutex_);
  std::vector<PlayEntry> out;
  for (const Play& p : plays_) out.push_back(p.entry);
  return out;
}

// Void plays are let off, since their stake was returned. why may be null and is written only on
// failure.
bool HostEmulator::EveryPlayEndedOnce(std::string* why) const {
  std::lock_guard lock(mutex_);
  for (const Play& p : plays_) {
    if (p.entry.ends != 1 && !p.entry.voided) {
      if (why != nullptr)
        *why = "play " + std::to_string(p.entry.id) + " ended " + std::to_string(p.entry.ends) + " times";
      return false;
    }
  }
  return true;
}

// Brings forward up to count held answers, the earliest scheduled first, and returns how many.
// They leave on the I/O thread, so they may not have been sent when this returns.
int HostEmulator::DeliverDelayedNow(int count) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMs();
  int released = 0;
  for (Scheduled& s : scheduled_) {
    if (released < count && s.delayedAnswer && s.dueMs > now) {
      s.dueMs = now;
      ++released;
    }
  }
  wake_.Signal();
  return released;
}
int32_t HostEmulator::BookedWins() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(wins_);
}

// Everything is copied under one lock, so the figures belong to the same moment.
HostEmulator::Ledger HostEmulator::GetLedger() const {
  std::lock_guard lock(mutex_);
  Ledger l;
  l.startCredit = initialCredit_;
  l.startBank = initialBank_;
  l.inserted = inserted_;
  l.credit = credit_;
  l.bank = bank_;
  l.paidOut = paidOut_;
  l.stakes = stakes_;
  l.wins = wins_;
  for (const Play& p : plays_) {
    if (p.entry.ends == 0 && !p.entry.voided && l.openPlay < 0) l.openPlay = p.entry.id;
    if (p.entry.ends > 0) ++l.bookedPlays;
  }
  l.repeatedReports = repeatedReports_;
  l.voidedPlays = voidedPlays_;
  return l;
}

// Money in must equal money out plus money still held. Start 300, insert 500, stake 100, win 40:
// 800 came in, and credit 700, bank 40 and stakes 100 less wins 40 also make 800.
bool HostEmulator::AccountsBalance(std::string* why) const {
  std::lock_guard lock(mutex_);
  const int64_t in = static_cast<int64_t>(initialCredit_) + initialBank_ + inserted_;
  const int64_t out = static_cast<int64_t>(credit_) + bank_ + paidOut_ + stakes_ - wins_;
  if (in != out && why != nullptr) *why = "in " + std::to_string(in) + " but out " + std::to_string(out);
  return in == out;
}

}  // namespace cabhost
