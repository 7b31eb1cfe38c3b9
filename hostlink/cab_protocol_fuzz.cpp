// Feeds arbitrary bytes from the host to the stream parser and the answer
// parser, as the I/O thread would.
#include <cstddef>
#include <cstdint>

#include "hostlink/cab_client.h"

namespace {

std::atomic<int32_t> sink{0};
void Take(int32_t value) { sink = value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CabClient* client = [] {
    auto* c = new CabClient(LINK_LOOPBACK, 24, 32, "127.0.0.1", 0);
    c->SetCategoryHandler(Take);
    c->SetRtpHandler(Take);
    std::atomic<int32_t>* copies = new std::atomic<int32_t>[3]();
    c->BindBank(&copies[0]);
    c->BindSpendable(&copies[1]);
    c->BindCredit(&copies[2]);
    return c;
  }();
  client->ReceiveBytes(reinterpret_cast<const char*>(data), size);
  client->ProcessResponse(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)client->GetBankWithWin();
  (void)client->GetVarsRoot();
  return 0;
}
