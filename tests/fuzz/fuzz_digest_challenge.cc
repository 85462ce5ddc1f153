// The service's digest challenge header, parsed and answered.
#include <cstdint>
#include <string>

#include "client/korvaneombrix/digest_transport.h"

// Reads the raw input as a challenge header and, if it parses, computes the authorization for a
// fixed request and credentials, so only the challenge varies between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header(reinterpret_cast<const char*>(data), size);
  auto c = korvaneombrix::ParseDigestChallenge(header);
  if (!c.ok()) return 0;
  (void)korvaneombrix::DigestAuthorization(c.value, "public", "private", "GET",
                                           "/api/ombrix/v1.0/groups?pageNum=1", "0123456789abcdef");
  return 0;
}
