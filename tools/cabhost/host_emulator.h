// A stand-in for the cabinet host that owns the money: a TCP server on the
// loopback that answers the game's requests as the host does, keeps a wallet
// with an accounting check, pushes credit, buttons, settings and "term", and
// can be scripted to refuse, delay, drop the connection or send junk. Strict
// about what the game sends, so a game that sends what it must not is caught.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/host_socket.h"

namespace cabhost {

constexpr uint16_t kDefaultPort = 6669;

enum class RequestKind { Ini, NewPlay, EndPlay, Collect, Transfer, Sops, Count };

enum class Reply {
  AtOnce,   // the normal answer
  Never,    // no answer, and the request has no effect
  Fail,     // "fail" with the request's id, no effect
  WrongId,  // the normal answer with an id nobody waits for
  Custom,   // the text given, framed with the request's id
};

struct ReplyPolicy {
  Reply reply = Reply::AtOnce;
  int delayMs = 0;              // the answer leaves this much later
  int splitInto = 1;            // the answer's bytes in this many writes...
  int splitGapMs = 20;          // ...this far apart
  bool coalesce = false;        // held back and sent in one write with the next message
  bool termAfter = false;       // a "term" follows the answer
  bool closeOnReceive = false;  // the connection is closed instead of answering
  bool resetOnReceive = false;  // the connection is reset instead of answering
  std::string custom;
};

// One play the host opened, as its ledger keeps it.
struct PlayEntry {
  int32_t id = -1;
  int32_t stake = 0;
  int32_t ends = 0;     // end-of-play reports booked for it
  int32_t win = 0;      // what they booked
  bool voided = false;  // opened on an earlier connection that the game never learnt of; stake returned
};

// One frame the game sent.
struct Frame {
  int64_t timeMs = 0;
  std::string raw;  // STX ... ETX as received
  int32_t id = -1;
  std::string text;
};

class HostEmulator {
 public:
  // Listens on 127.0.0.1:port; port 0 takes any free port (see Port()).
  explicit HostEmulator(uint16_t port = kDefaultPort);
  ~HostEmulator();
  HostEmulator(const HostEmulator&) = delete;
  HostEmulator& operator=(const HostEmulator&) = delete;

  bool Listening() const { return listener_.Valid(); }
  uint16_t Port() const { return port_; }

  // Settings that the start-up answer reports. An empty version sends no
  // "ver=" at all.
  void SetVersion(const std::string& version);
  void SetCategory(const std::string& category);
  void SetRtp(int32_t rtp);
  int32_t Rtp() const;                         // the return to player the start-up answer reports
  void SetIniExtra(const std::string& pairs);  // more pairs for the start-up answer
  void SetPolicy(RequestKind kind, const ReplyPolicy& policy);
  void SetPayTime(int ms);
  void SetStrict(bool strict);

  // Money. Start values before the game connects; AddCredit at any time
  // (pushed as a wallet message when a game is connected).
  void SetStartWallet(int32_t credit, int32_t bank);
  void AddCredit(int32_t pence);
  // The id the next play opens under (1000 at first), as a host that numbers
  // its plays again after its own reset: an earlier play's id may come
  // again. A report names the latest play opened under its id.
  void SetNextPlayId(int32_t id);

  // Buttons: the full mask every time.
  void SetInputs(uint32_t mask);
  void SetInput(int input, bool closed);  // one button, held until set again
  void Press(int input, int holdMs = 200);

  // Unsolicited messages, id 0.
  void PushWallet();
  void PushSettings(const std::string& pairs);  // "0/wallet?<pairs>"
  void Term();
  // Sends bytes exactly as given (junk, split or merged frames).
  void SendRaw(const std::string& bytes);
  // Sends each piece in its own write, gapMs apart.
  void SendPieces(const std::vector<std::string>& pieces, int gapMs);
  void Close();
  void Reset();
  // Sends the first `count` answers still held back by their delay now, in
  // order, so a test decides where a late answer lands among the game's
  // requests. Returns how many went.
  int DeliverDelayedNow(int count = INT32_MAX);

  // A check the waits below make as they wait, for a game that can no
  // longer give what is waited for: it returns why (the game has ended, or
  // has shown no sign of progress for too long), empty while the game may
  // still give it. A wait it stops returns at once as if its time were up;
  // StopReason() then tells why. No check (the default): the waits wait
  // their time.
  void SetWatch(std::function<std::string()> watch);
  // Why the watch last stopped a wait; empty when it never did.
  std::string StopReason() const;
  // Runs the watch now: empty while the game may go on.
  std::string Watch() const;

  // What the game did.
  std::vector<Frame> Frames() const;
  std::vector<Frame> FramesWith(const std::string& prefix) const;
  // Waits for a frame (counting from index `from`) whose text starts with
  // prefix; returns its index or -1.
  int WaitFrame(const std::string& prefix, int timeoutMs, size_t from = 0) const;
  bool WaitConnected(int timeoutMs) const;
  // Not stopped by the watch: a game that has ended is disconnected.
  bool WaitDisconnected(int timeoutMs) const;
  int32_t Connections() const;
  uint32_t LampState(int lamp) const;
  std::vector<std::string> ProtocolErrors() const;

  int32_t Credit() const;
  int32_t Bank() const;
  int32_t PaidOut() const;
  int32_t OpenPlayId() const;  // the oldest open play; -1 when none is open
  int32_t BookedWins() const;
  // Every play opened so far, in order.
  std::vector<PlayEntry> Plays() const;
  // Every play opened was ended exactly once.
  bool EveryPlayEndedOnce(std::string* why = nullptr) const;
  // initial credit + bank + inserted = credit + bank + paid out + stakes - wins
  bool AccountsBalance(std::string* why = nullptr) const;

  // Every figure of the accounting check, read at one moment.
  struct Ledger {
    int32_t startCredit = 0, startBank = 0, inserted = 0;
    int32_t credit = 0, bank = 0, paidOut = 0;
    int64_t stakes = 0, wins = 0;
    int32_t openPlay = -1;        // the oldest open play
    int32_t bookedPlays = 0;      // plays whose end was booked
    int32_t repeatedReports = 0;  // end-of-play reports of a play booked already, confirmed and not booked
    int32_t voidedPlays = 0;      // plays of an earlier connection the game never knew of, stakes returned
  };
  Ledger GetLedger() const;

  // Frames a message with an id: STX id "/" text ETX.
  static std::string Framed(int32_t id, const std::string& text);
  // The category a name given to SetCategory stands for (C for any other),
  // and the largest stake it offers.
  static int32_t CategoryNamed(const std::string& name);
  static int32_t HighestStake(const std::string& category);

  // Keeps the emulator's I/O thread busy for `ms` from its next turn, so
  // that a test can have several events wait for one wake-up.
  void HoldIoFor(int ms);

 private:
  void SendInputsLocked();  // the whole input mask, as an unsolicited message
  struct Scheduled {
    int64_t dueMs;
    std::function<void()> action;
    bool delayedAnswer = false;
  };
  struct Play {
    PlayEntry entry;
    bool announced = false;  // its answer has gone to the game
    int32_t connection = 0;  // the connection that asked for it
  };

  // Waits until `done` holds (checked with the lock held) or timeoutMs
  // pass, running the watch between its looks.
  bool WaitWatched(int timeoutMs, const std::function<bool()>& done) const;
  void Run();
  // One read of the open connection: its bytes handled, or its end taken.
  // True when bytes came.
  bool ReadConnection();
  void OnBytes(const char* data, size_t length);
  void OnFrame(const std::string& raw, const std::string& body);
  // Each request the game makes, checked, answered and booked.
  void OnStartUp(int32_t id, const std::string& text, const std::string& version, const std::string& appId);
  void OnNewPlay(int32_t id, int32_t stake);
  void OnEndPlay(int32_t id, int32_t play, int32_t win);
  void OnCollect(int32_t id);
  void OnTransfer(int32_t id);
  void OnOutputs(int32_t id, int32_t mask, int32_t state);
  // onSent runs when the normal answer leaves (after any delay).
  void Answer(RequestKind kind, int32_t id, const std::string& normal, const std::function<void()>& effect,
              const std::function<void()>& onSent = nullptr);
  void Schedule(int delayMs, std::function<void()> action);
  void Send(const std::string& bytes);  // on the server thread, lock held
  void SendNow(const std::string& bytes);
  void Error(const std::string& what);
  std::string WalletPairs() const;
  // The category sent, as the game numbers it: C unless it is B4 or B3.
  int32_t CategoryIndex() const;
  int32_t MaxPrize() const;
  bool StakeAllowed(int32_t stake) const;
  void DropConnection(bool reset);

  uint16_t port_ = 0;
  hostnet::Fd listener_;
  hostnet::Fd conn_;
  hostnet::WakeEvent wake_;
  std::atomic<bool> running_{true};
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Scheduled> scheduled_;
  std::string held_;  // a coalesced answer waiting for the next message
  std::string inbox_;
  bool inFrame_ = false;
  std::vector<Frame> frames_;
  std::vector<std::string> errors_;
  int32_t expectedId_ = 1;
  int32_t connections_ = 0;
  bool connected_ = false;

  std::string version_ = "QVX.5";
  std::string category_ = "C";
  int32_t rtp_ = 85;
  std::string iniExtra_;
  ReplyPolicy policies_[static_cast<int>(RequestKind::Count)];
  int payMs_ = 300;
  bool strict_ = true;

  int32_t credit_ = 0, bank_ = 0, paying_ = 0;
  int32_t initialCredit_ = 0, initialBank_ = 0, inserted_ = 0, paidOut_ = 0;
  int64_t stakes_ = 0, wins_ = 0;
  std::vector<Play> plays_;
  int32_t repeatedReports_ = 0, voidedPlays_ = 0;
  int32_t nextPlayId_ = 1000;
  uint32_t inputs_ = 0;
  uint32_t lamps_[32] = {};
  std::function<std::string()> watch_;
  mutable std::string stopReason_;
};

}  // namespace cabhost
