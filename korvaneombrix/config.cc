// Configure: the key pair in, the API client with its transport chain out.
#include "korvaneombrix/config.h"

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "http/curl_transport.h"
#include "http/logging_transport.h"

namespace korvaneombrix {

plugin::ConfigureResult Config::NewClient() const { return NewClient(http::DefaultTransport()); }

plugin::ConfigureResult Config::NewClient(http::RoundTripperPtr inner) const {
  auto digest = std::make_shared<DigestTransport>(PublicKey, PrivateKey, std::move(inner));
  if (base::Error err = digest->Check()) return {nullptr, err};
  // The logging transport sits outside: it sees requests before authentication and the
  // final answers after it.
  std::shared_ptr<Client> client =
      Client::NewClient(http::NewLoggingHTTPTransport("Korvane Ombrix", digest));
  if (!BaseURL.empty()) {
    if (base::Error err = client->SetBaseURL(BaseURL)) {
      return {nullptr, base::Error("invalid base_url: " + err.message())};
    }
  }
  return {client, {}};
}

plugin::ConfigureResult providerConfigure(plugin::ResourceData& d) {
  Config c;
  c.PublicKey = d.GetOk("public_key").first.as_string();
  c.PrivateKey = d.GetOk("private_key").first.as_string();
  c.BaseURL = d.Get("base_url").as_string();
  return c.NewClient();
}

}  // namespace korvaneombrix
