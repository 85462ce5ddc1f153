// The service's answers: JSON records of every family, list answers with their paging
// links, and error bodies. Decoding never crashes; a decoded record encodes.
#include <cstdint>
#include <string>

#include "client/korvaneombrix/all.h"

namespace ko = korvaneombrix;

namespace {

template <class T>
void Decode(const nlohmann::json& j) {
  T rec{};
  if (!ko::FromJson(j, rec)) (void)ko::EncodeBody(ko::ToJson(rec));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

  // An answer with an error status: its body is the error record, or taken as text.
  auto http = std::make_shared<http::HttpResponse>();
  http->status_code = 400 + data[0] % 200;
  http->body = body;
  auto req = std::make_shared<http::HttpRequest>();
  req->url = "https://cloud.example/api/ombrix/v1.0/groups";
  http->request = req;
  base::Error err = ko::CheckResponse(http);
  if (!err) abort();  // an error status is always an error

  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return 0;
  switch (data[0] % 12) {
    case 0:
      Decode<ko::Project>(j);
      break;
    case 1:
      Decode<ko::Projects>(j);
      break;
    case 2:
      Decode<ko::Cluster>(j);
      break;
    case 3:
      Decode<ko::DatabaseUser>(j);
      break;
    case 4:
      Decode<std::vector<ko::ProjectIPWhitelist>>(j);
      break;
    case 5:
      Decode<ko::Container>(j);
      break;
    case 6:
      Decode<ko::Peer>(j);
      break;
    case 7:
      Decode<ko::EncryptionAtRest>(j);
      break;
    case 8:
      Decode<ko::CloudProviderSnapshots>(j);
      break;
    case 9:
      Decode<ko::CloudProviderSnapshotRestoreJob>(j);
      break;
    case 10:
      Decode<ko::APIKey>(j);
      break;
    default: {
      // Paging of a list answer: its links.
      ko::Response resp(http);
      if (ko::FromJson(j, resp.links)) break;
      (void)resp.CurrentPage();
      (void)resp.IsLastPage();
    }
  }
  return 0;
}
