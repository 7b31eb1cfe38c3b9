// The game's client of the cabinet host: one TCP connection on the loopback,
// an I/O thread that receives, parses and sends, the framing with request ids,
// the hand-over of one request at a time with its two bounded waits, and the
// wallet, input and host values the answers fill. The cabinet interface
// (hostlink/hw_interface.h) is its only user.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hostlink/host_socket.h"

enum CabLinkMode : int32_t {
  LINK_LOOPBACK = 0,  // no socket could be made; requests go nowhere
  LINK_CONNECTED = 1,
  LINK_FAILED = 2,  // refused, or lost later; requests are dropped
};

// The "state=" of an output request.
enum OutputState : int32_t {
  OUTPUT_OFF = 0,
  OUTPUT_ON = 3,
  OUTPUT_FLASH1 = 5,
  OUTPUT_FLASH2 = 1,
};

// What a reply callback is told: 0 when its request is registered, 1 when the
// answer carrying the request's id arrives, REPLY_REFUSED when that answer is
// a "fail". Called with -1 it reports whether an accepted answer came.
using ReplyCallback = bool (*)(int32_t);
using ErrorCallback = void (*)();
// Told of an end-of-play report the game will not get booked now (the host
// refused it, or the play's stake was never answered), before the error
// callback runs.
using RefusalCallback = void (*)(int32_t playId, int32_t win);
constexpr int32_t REPLY_REFUSED = -2;

bool NewPlayAnswered(int32_t value);
bool TransferAnswered(int32_t value);

// Limits of the link. The defaults are the production values; tests shorten
// them.
struct CabClientTimeouts {
  int handOverMs = 8000;  // until the I/O thread has sent a request
  int answerMs = 8000;    // until the answer with the request's id arrives
  int sendMs = 1000;      // for all of one frame to leave the socket
  int payingMs = 120000;  // a pay-out the host never ends stops counting
};

// A deadline on a monotonic millisecond clock.
class QueryTimer {
 public:
  // A negative time means 999999.9 s.
  void Arm(float seconds, int32_t repeats, bool enabled);
  void Start(float seconds) { Arm(seconds, 0, true); }
  bool Expired();
  int64_t Deadline() const { return deadline_; }
  static int64_t NowMs();

 private:
  int64_t deadline_ = 0;
  int64_t start_ = 0;
  int32_t repeats_ = 0;
  float period_ = 0;
  bool disabled_ = true;
};

class CabClient {
 public:
  static constexpr int32_t kMaxIo = 32;
  static constexpr size_t kMaxMessage = 1024;  // STX and ETX included
  static constexpr int32_t kMaxPairs = 256;
  static constexpr int32_t kWaitListCapacity = 256;
  static constexpr int32_t kMaxMoney = 1000000000;

  // Connects once (mode LINK_CONNECTED) and starts the I/O thread.
  CabClient(CabLinkMode mode, int32_t inputCount, int32_t outputCount, const char* host, uint16_t port,
            CabClientTimeouts timeouts = {});
  // Stops the I/O thread and closes the socket, so nothing is written after
  // the objects the bindings point at are gone.
  ~CabClient();
  CabClient(const CabClient&) = delete;
  CabClient& operator=(const CabClient&) = delete;

  // What an answer said about the request it answers.
  struct Answer {
    int32_t outcome = 0;  // 0 none (time-out or lost link), 1 accepted, REPLY_REFUSED
    bool sawPlayId = false;
    bool sawSpendable = false;
    int32_t playId = -1;  // the "pId=" of this answer, when it had one
  };
  struct QueryResult {
    int32_t id = -1;  // -1 when not handed over
    Answer answer;
  };

  // Frames a request, hands it to the I/O thread and waits until it is sent
  // and, with waitReply, answered. Returns the id, or -1 when the text is
  // null, another request is waiting, or the request never left.
  int32_t Query(const char* text, bool waitReply, ReplyCallback callback, bool noId);
  // keepIfLate: a request sent but not answered in time is remembered, so an
  // answer that comes after all is recognised (see the late plays below).
  // endOnQuit: the wait for the answer ends once the host has said "term".
  QueryResult QueryWithAnswer(const char* text, bool waitReply, ReplyCallback callback, bool noId,
                              bool keepIfLate = false, bool endOnQuit = false);

  // Requests.
  bool Initialise(int32_t count, const char* const* parameters);
  // Sends "newp" and returns true only once the host has accepted it with a
  // play id. Plays left open from before are reported first, and no stake is
  // taken while one of them is not booked or too many stake answers are
  // outstanding.
  bool SendNewPlay(int32_t spend);
  // Reports the open play's win, then every late play; true once the host has
  // accepted them all, or when none is open. Each stays kept until booked.
  bool SendEndPlay();
  void SendCollect();
  void SendTransfer();
  bool Output(int32_t state, int32_t count, const int32_t* outputs);
  bool OutputArray(int32_t state, int32_t count, const int32_t* outputs, bool force);

  // The plays the host has opened and not yet booked: the one being played,
  // with its win so far, and late plays, whose stake answer came after the
  // wait for it had ended; the game never played them, so they end with no
  // win. At most kMaxLatePlays stake answers are outstanding at once.
  static constexpr int32_t kMaxLatePlays = 8;
  struct OpenPlayRecord {
    bool open = false;  // a play is being played
    int32_t playId = -1;
    int32_t win = 0;
    int32_t lateCount = 0;
    int32_t late[kMaxLatePlays] = {};
    int32_t stake = 0;  // the open play's stake in pence
  };
  // Kept across restarts by whoever installs the hook. It is called on every
  // change, from the main thread or, when a late answer arrives, from the I/O
  // thread, never from both at once.
  using PlayRecordHook = void (*)(void* context, const OpenPlayRecord& record);
  void SetPlayRecordHook(PlayRecordHook hook, void* context);
  void RestoreOpenPlay(const OpenPlayRecord& record);
  // The play being played, or a late one, is not booked yet.
  bool HasOpenPlay() const;
  // The play being played (open false when none), as its record keeps it.
  OpenPlayRecord OpenPlay() const;
  int32_t LatePlayCount() const;
  // Reports the open play and the late plays to the host now; true when none
  // is left open.
  bool SettleOpenPlay();

  // Wallet. AddWin adds to the open play's win (negative amounts and wins
  // outside a play are refused) and returns bank + pending win.
  int32_t AddWin(int32_t amount);
  // The open play's win once the game has decided it, before it is counted
  // up and added: kept in the open-play record only (not in the pending win
  // or the bank), so a run that ends before AddWin still reports it at the
  // next start. AddWin and the end of the play clear it.
  void NoteDecidedWin(int32_t amount);
  int32_t ComputeWinUnderLimit(int32_t amount);
  int32_t GetWinUnderLimit() const { return winUnderLimit_; }
  int32_t GetBankWithWin() const;
  int32_t GetBank() const { return bank_; }
  int32_t GetPendingWin() const { return pendingWin_; }
  int32_t GetSpendable() const { return spendable_; }
  int32_t GetCredit() const { return credit_; }
  int32_t GetCollectable() const { return collectable_; }
  int32_t GetTransferable() const { return transferable_; }
  // Nonzero while a pay-out runs; 0 once the link is gone, the host asked the
  // game to end, or the pay-out outlasted its time-out.
  int32_t IsPaying() const;
  int32_t GetRtp() const { return rtp_; }
  int32_t GetPlayId() const { return playId_; }
  std::string GetVarsRoot() const;
  std::string GetMode() const;
  std::string GetPlatformId() const;
  std::string GetAction() const;
  std::string GetReason() const;
  // The letters are empty unless the whole version was read; the text is
  // the "ver=" value as it came (control characters as '?').
  std::string GetHostVersionLetters() const;
  std::string GetHostVersionText() const;
  int32_t GetHostVersionNumber() const { return hostVersionNumber_; }
  int32_t GetCategory() const { return category_; }
  bool IsCursorShown() const { return cursorShown_; }
  bool GetBorder() const { return border_; }
  int32_t GetGameSounds() const { return gameSounds_; }

  // input: 0 .. input count - 1. value -1 reads (a set latch first), anything
  // else sets the latch.
  bool ReadInput(int32_t input, int32_t value);
  int32_t GetOutputState(int32_t output) const;

  void SetErrorCallback(ErrorCallback callback) { errorCallback_ = callback; }
  void SetRefusalCallback(RefusalCallback callback) { refusalCallback_ = callback; }
  // Where the host's category and return-to-player setting go (I/O thread).
  void SetCategoryHandler(void (*handler)(int32_t)) { categoryHandler_ = handler; }
  void SetRtpHandler(void (*handler)(int32_t)) { rtpHandler_ = handler; }
  // Where the host's "cursor=" goes (I/O thread): whether to show the cursor.
  void SetCursorHandler(void (*handler)(bool)) { cursorHandler_ = handler; }
  void BindBank(std::atomic<int32_t>* binding);
  void BindSpendable(std::atomic<int32_t>* binding);
  void BindCredit(std::atomic<int32_t>* binding);

  bool IsHostIncompatible(const char* letters, int32_t minimum) const;

  CabLinkMode GetLinkMode() const { return mode_; }
  bool IsTerminated() const { return terminate_; }
  bool IsFailFlagSet() const { return fail_; }
  bool IsLinkLost() const { return linkLost_; }
  int32_t GetLastAnsweredId() const { return lastAnsweredId_; }
  int32_t GetNextId() const { return nextId_; }
  int32_t WaitListCount() const;
  // Messages dropped by the stream parser (too long); for tests and the trace.
  int32_t DroppedMessages() const { return dropped_; }

  // Parses one message body (the bytes between STX and ETX) and returns its
  // id (-1 without one). Runs on the I/O thread; public for the fuzz target.
  int32_t ProcessResponse(std::string_view body);
  // Feeds received bytes to the stream parser, which parses each complete
  // message. Junk outside STX ... ETX is dropped, split and merged messages
  // are reassembled, an over-long message is skipped to the next STX.
  void ReceiveBytes(const char* data, size_t length);

 private:
  struct WaitEntry {
    int32_t requestId;
    ReplyCallback callback;
    bool waiter;        // a query is waiting for it and removes it
    int64_t expiresMs;  // unanswered entries without a waiter go after this
    uint64_t serial;
    Answer answer;
  };

  void IoThread();
  void Poll();
  void SendPendingRequest();
  void LinkLost();
  void RaiseError();
  // The report of the play is refused: the game is to end.
  void RaiseRefusal(int32_t playId, int32_t win);
  void SaveOpenPlay();
  void SaveOpenPlayLocked();
  void NoteLateStakeAnswer(const Answer& answer);
  bool EndOnePlay(int32_t playId, int32_t win);
  void WriteBinding(const std::atomic<std::atomic<int32_t>*>& binding, int32_t value);

  // Parser helpers.
  void ParsePair(std::string_view pair, Answer& answer);
  void KeepText(std::string& field, std::string text);  // under the text lock
  void ReadCategory(std::string_view value);
  void ReadHostVersion(std::string_view value);
  // Hands the answer to its waiting request; true when it answers a stake
  // request given up on earlier (a late answer).
  bool DeliverAnswer(int32_t id, const Answer& answer);

  CabClientTimeouts timeouts_;
  std::thread thread_;
  std::atomic<bool> running_{true};
  std::atomic<bool> alive_{false};
  std::atomic<CabLinkMode> mode_{LINK_LOOPBACK};
  hostnet::Fd socket_;
  hostnet::WakeEvent wake_;

  // Stream parser state (I/O thread only).
  std::string partial_;
  bool inMessage_ = false;
  std::atomic<int32_t> dropped_{0};

  std::atomic<int32_t> nextId_{1};
  std::atomic<int32_t> lastAnsweredId_{-1};

  // The hand-over slot and the wait list.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> slot_;
  uint64_t slotSerial_ = 0;  // serial of the frame in the slot
  uint64_t doneSerial_ = 0;  // last serial the I/O thread finished with
  bool doneSent_ = false;    // whether that frame left the socket
  uint64_t entrySerial_ = 0;
  std::vector<WaitEntry> waitList_;
  // Stake requests sent whose answer the wait gave up on; their answer may
  // still come.
  std::vector<int32_t> abandonedStakes_;

  int32_t inputCount_;
  int32_t outputCount_;
  std::atomic<uint8_t> inputs_[kMaxIo] = {};
  std::atomic<uint8_t> latches_[kMaxIo] = {};
  int32_t outputs_[kMaxIo] = {};

  // Wallet, platform and host values.
  int32_t sap_[4] = {};
  std::atomic<int32_t> bank_{0};
  std::atomic<std::atomic<int32_t>*> bankBinding_{nullptr};
  std::atomic<int32_t> pendingWin_{0};
  int32_t decidedWin_ = 0;  // playMutex_; see NoteDecidedWin
  int32_t openStake_ = 0;   // playMutex_; the open play's stake
  std::atomic<int32_t> winUnderLimit_{0};
  std::atomic<int32_t> credit_{0};
  std::atomic<int32_t> winLimit_{-1};
  std::atomic<std::atomic<int32_t>*> creditBinding_{nullptr};
  std::atomic<std::atomic<int32_t>*> spendableBinding_{nullptr};
  std::atomic<int32_t> spendable_{0};
  int32_t clientRect_[4] = {};
  std::atomic<bool> border_{false};
  std::atomic<int32_t> playId_{-1};
  std::atomic<int32_t> gameSounds_{100};
  std::atomic<int32_t> transferable_{0};
  std::atomic<int32_t> collectable_{0};
  std::atomic<int32_t> paying_{0};
  std::atomic<int64_t> payingSinceMs_{0};
  std::atomic<bool> terminate_{false};
  std::atomic<bool> fail_{false};
  std::atomic<bool> linkLost_{false};
  // Taken by the first to find the link lost, before linkLost_ is published.
  std::atomic<bool> linkLosing_{false};
  std::atomic<ErrorCallback> errorCallback_{nullptr};
  std::atomic<RefusalCallback> refusalCallback_{nullptr};
  std::atomic<void (*)(int32_t)> categoryHandler_{nullptr};
  std::atomic<void (*)(int32_t)> rtpHandler_{nullptr};
  std::atomic<void (*)(bool)> cursorHandler_{nullptr};
  std::atomic<bool> cursorShown_{false};
  std::atomic<int32_t> rtp_{80};
  std::atomic<int32_t> category_{0};
  std::atomic<int32_t> hostVersionNumber_{0};
  mutable std::mutex textMutex_;
  std::string varsRoot_, modeText_, platformId_, action_, reason_, hostVersionLetters_, hostVersionText_;

  // The open plays. Changed by the main thread, and by the I/O thread when a
  // late answer adds a late play; the record hook runs under the same lock.
  mutable std::mutex playMutex_;
  bool playOpen_ = false;
  int32_t openPlayId_ = -1;
  std::vector<int32_t> latePlays_;
  PlayRecordHook playHook_ = nullptr;
  void* playHookContext_ = nullptr;
};
