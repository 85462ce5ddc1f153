// Configure: the key pair in, the API client with its transport chain out.
#include "korvaneombrix/config.h"

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "http/curl_transport.h"
#include "http/logging_transport.h"
#include "http/retry_transport.h"
#include "korvaneombrix/common/operation.h"

namespace korvaneombrix {

base::Result<std::shared_ptr<Client>> Config::NewClient() const {
  return NewClient(http::DefaultTransport());
}

base::Result<std::shared_ptr<Client>> Config::NewClient(http::RoundTripperPtr inner) const {
  auto digest = std::make_shared<DigestTransport>(public_key, private_key, std::move(inner));
  if (base::Error err = digest->Check()) return err;
  // The logging transport sits outside digest: it sees requests before authentication and the
  // final answers after it. The retrying transport sits outermost, so that each try is logged
  // and authenticated anew.
  std::shared_ptr<Client> client = Client::NewClient(std::make_shared<http::RetryTransport>(
      http::NewLoggingHTTPTransport("Korvane Ombrix", digest)));
  if (!base_url.empty()) {
    if (base::Error err = client->SetBaseURL(base_url)) {
      return Prefixed("invalid base_url", err);
    }
  }
  return client;
}

namespace {

// One error naming each missing key with its attribute and environment variable, or none.
base::Error MissingKeys(const Config& c) {
  std::vector<std::pair<const char*, const char*>> missing;
  if (c.public_key.empty()) missing.emplace_back("public_key", "KORVANE_OMBRIX_PUBLIC_KEY");
  if (c.private_key.empty()) missing.emplace_back("private_key", "KORVANE_OMBRIX_PRIVATE_KEY");
  if (missing.empty()) return {};
  if (missing.size() == 1) {
    return base::Error(std::string("the provider has no API key: set ") + missing[0].first +
                       " in the provider block or the environment variable " + missing[0].second);
  }
  return base::Error(
      "the provider has no API key pair: set public_key and private_key in the provider block or "
      "the environment variables KORVANE_OMBRIX_PUBLIC_KEY and KORVANE_OMBRIX_PRIVATE_KEY");
}

}  // namespace

plugin::ConfigureResult ProviderConfigure(plugin::ResourceData& d, plugin::Clock* clock) {
  Config c;
  c.public_key = d.GetOk("public_key").first.as_string();
  c.private_key = d.GetOk("private_key").first.as_string();
  c.base_url = d.Get("base_url").as_string();
  if (base::Error e = MissingKeys(c)) return e;
  auto client = c.NewClient();
  if (client.err) return client.err;
  return plugin::Meta(std::make_shared<Configured>(
      Configured{std::move(client.value), clock != nullptr ? clock : plugin::Clock::Real()}));
}

}  // namespace korvaneombrix
