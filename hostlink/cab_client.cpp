// Connection, I/O thread, framing and the request hand-over.
#include "hostlink/cab_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/files/trace.h"

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;

}  // namespace

void QueryTimer::Arm(float seconds, int32_t repeats, bool enabled) {
  if (seconds < 0) seconds = 999999.9f;
  start_ = NowMs();
  period_ = seconds;
  repeats_ = repeats;
  deadline_ = start_ + static_cast<int64_t>(static_cast<double>(seconds) * 1000.0);
  disabled_ = !enabled;
}

bool QueryTimer::Expired() {
  if (disabled_) return false;
  int64_t now = NowMs();
  if (now <= deadline_) return false;
  if (repeats_ > 0) {
    deadline_ = now + static_cast<int64_t>(static_cast<double>(period_) * 1000.0);
    --repeats_;
  }
  return true;
}

int64_t QueryTimer::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CabClient::CabClient(CabLinkMode mode, int32_t inputCount, int32_t outputCount, const char* host,
                     uint16_t port, CabClientTimeouts timeouts)
    : timeouts_(timeouts),
      inputCount_(std::clamp(inputCount, 0, kMaxIo)),
      outputCount_(std::clamp(outputCount, 0, kMaxIo)) {
  mode_ = LINK_LOOPBACK;
  if (mode == LINK_CONNECTED) {
    switch (hostnet::ConnectTcp(host, port, socket_)) {
      case hostnet::ConnectResult::Connected:
        mode_ = LINK_CONNECTED;
        break;
      case hostnet::ConnectResult::Refused:
        mode_ = LINK_FAILED;
        break;
      case hostnet::ConnectResult::NoSocket:
        break;
    }
  }
  // The reply callbacks keep their values per process; a new link starts
  // with nothing answered.
  NewPlayAnswered(0);
  TransferAnswered(0);
  thread_ = std::thread([this] { IoThread(); });
}

CabClient::~CabClient() {
  running_ = false;
  wake_.Signal();
  if (thread_.joinable()) thread_.join();
}

void CabClient::IoThread() {
  alive_ = true;
  while (running_) Poll();
  alive_ = false;
}

void CabClient::Poll() {
  const bool connected = mode_ == LINK_CONNECTED && socket_.Valid();
  // Sleeps in poll on the socket and the wake-up, so a handed-over request
  // leaves at once and an answer is parsed as soon as it lands.
  int ready = hostnet::WaitReadable(connected ? socket_.Get() : -1, wake_.Get(), 10);
  if (ready & 2) wake_.Drain();
  if ((ready & 1) && connected) {
    char chunk[2048];
    long n = hostnet::ReceiveSome(socket_, chunk, sizeof chunk);
    if (n > 0)
      ReceiveBytes(chunk, static_cast<size_t>(n));
    else if (n == 0 || n == -1)
      LinkLost();
  }
  SendPendingRequest();
}

void CabClient::SendPendingRequest() {
  std::string frame;
  uint64_t serial;
  {
    std::lock_guard lock(mutex_);
    if (!slot_) return;
    // The I/O thread takes its own copy, so a query that gives up waiting can
    // never leave it sending freed memory.
    frame = std::move(*slot_);
    slot_.reset();
    serial = slotSerial_;
  }
  bool sent = false;
  if (mode_ == LINK_CONNECTED && socket_.Valid()) {
    sent = hostnet::SendAll(socket_, frame.data(), frame.size(), timeouts_.sendMs);
    if (!sent) LinkLost();
  }
  {
    std::lock_guard lock(mutex_);
    doneSerial_ = serial;
    doneSent_ = sent;
  }
  changed_.notify_all();
}

void CabClient::LinkLost() {
  if (linkLosing_.exchange(true)) return;
  TraceLog("Cabinet host link lost\n");
  mode_ = LINK_FAILED;
  socket_.Close();
  // Buttons held when the link died must not stay pressed for ever. They are
  // let go before the loss is published, so that whoever sees the link lost
  // also sees them released.
  for (int32_t i = 0; i < kMaxIo; ++i) {
    inputs_[i] = 0;
    latches_[i] = 0;
  }
  linkLost_ = true;
  changed_.notify_all();
  RaiseError();
}

void CabClient::RaiseError() {
  if (ErrorCallback callback = errorCallback_.load()) callback();
}

void CabClient::RaiseRefusal(int32_t playId, int32_t win) {
  terminate_ = true;
  if (RefusalCallback callback = refusalCallback_.load()) callback(playId, win);
  RaiseError();
}

int32_t CabClient::Query(const char* text, bool waitReply, ReplyCallback callback, bool noId) {
  return QueryWithAnswer(text, waitReply, callback, noId).id;
}

CabClient::QueryResult CabClient::QueryWithAnswer(const char* text, bool waitReply, ReplyCallback callback,
                                                  bool noId, bool keepIfLate, bool endOnQuit) {
  QueryResult result;
  if (text == nullptr) return result;
  using Clock = std::chrono::steady_clock;
  const int32_t id = nextId_;
  char header[16];
  std::snprintf(header, sizeof header, "%c%d/", STX, noId ? 0 : id);

  std::unique_lock lock(mutex_);
  if (slot_) return result;
  uint64_t entry = 0;
  if (callback != nullptr || waitReply) {
    if (callback != nullptr) callback(0);
    // Unanswered entries nobody waits for any more are dropped, so a host
    // that ignores some requests cannot fill the list.
    const int64_t now = QueryTimer::NowMs();
    // An older unanswered request of the same kind is superseded by this one.
    std::erase_if(waitList_, [now, callback](const WaitEntry& e) {
      return !e.waiter && (e.expiresMs < now || (callback != nullptr && e.callback == callback));
    });
    if (static_cast<int32_t>(waitList_.size()) < kWaitListCapacity) {
      entry = ++entrySerial_;
      waitList_.push_back(
          {id, callback, waitReply, now + timeouts_.answerMs + timeouts_.handOverMs, entry, Answer{}});
    }
  }
  std::string frame = header;
  frame += text;
  frame += ETX;
  slot_ = std::move(frame);
  const uint64_t serial = ++slotSerial_;
  wake_.Signal();

  // Stage 1: until the I/O thread has finished with the frame.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.handOverMs);
  bool done = changed_.wait_until(lock, deadline, [&] { return doneSerial_ >= serial; });
  bool sent = done && doneSerial_ == serial && doneSent_;
  if (!done && slot_ && slotSerial_ == serial) {
    // "Querry timeout stage#1": withdrawn, so it is not sent behind our back.
    slot_.reset();
  } else if (!done) {
    // The I/O thread holds it; its send is bounded, so wait for the outcome.
    changed_.wait(lock, [&] { return doneSerial_ >= serial; });
    sent = doneSent_;
  }

  auto findEntry = [&]() -> WaitEntry* {
    for (WaitEntry& e : waitList_)
      if (e.serial == entry) return &e;
    return nullptr;
  };
  if (sent && waitReply && entry != 0) {
    // Stage 2: until this request's own answer, so a message that follows
    // the answer in the same receive cannot hide it. No answer can come
    // over a lost link, so the wait ends then; a caller that can leave the
    // request unanswered stops waiting once the host says "term".
    deadline = Clock::now() + std::chrono::milliseconds(timeouts_.answerMs);
    changed_.wait_until(lock, deadline, [&] {
      WaitEntry* e = findEntry();
      return e == nullptr || e->answer.outcome != 0 || linkLost_ || (endOnQuit && terminate_);
    });
  }
  if (entry != 0) {
    if (WaitEntry* e = findEntry()) {
      result.answer = e->answer;
      // Under the same lock as the delivery of answers, so an answer cannot
      // slip in between giving up and remembering the request.
      if (keepIfLate && sent && e->answer.outcome == 0) abandonedStakes_.push_back(id);
      if (e->waiter) std::erase_if(waitList_, [&](const WaitEntry& w) { return w.serial == entry; });
    }
  }
  lock.unlock();

  int32_t expected = id;
  nextId_.compare_exchange_strong(expected, id + 1);
  if (sent) result.id = id;
  return result;
}

int32_t CabClient::WaitListCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(waitList_.size());
}

bool CabClient::DeliverAnswer(int32_t id, const Answer& answer) {
  if (id < 0) return false;
  bool late = false;
  {
    std::lock_guard lock(mutex_);
    late = std::erase(abandonedStakes_, id) > 0;
    for (auto it = waitList_.begin(); it != waitList_.end(); ++it) {
      if (it->requestId != id || it->answer.outcome != 0) continue;
      it->answer = answer;
      if (it->callback != nullptr) it->callback(answer.outcome);
      if (!it->waiter) waitList_.erase(it);
      break;
    }
  }
  changed_.notify_all();
  return late;
}

void CabClient::ReceiveBytes(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = data[i];
    if (c == STX) {
      // A new STX starts a new message, whatever was open.
      inMessage_ = true;
      partial_.clear();
      continue;
    }
    if (!inMessage_) continue;
    if (c == ETX) {
      inMessage_ = false;
      ProcessResponse(partial_);
      partial_.clear();
      continue;
    }
    if (partial_.size() + 2 >= kMaxMessage) {
      // Too long to be a message of this protocol: skip to the next STX.
      inMessage_ = false;
      partial_.clear();
      ++dropped_;
      continue;
    }
    partial_.push_back(c);
  }
}
