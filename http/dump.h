#pragma once
// Readable dumps of HTTP messages for the debug log, with secrets masked.

#include <string>

#include "http/message.h"

namespace http {

// The mask that replaces secret values in dumps.
inline constexpr const char* kSecretMask = "********";

// The request as it goes on the wire: request line, Host, headers, blank line, body.
Result<std::string> DumpRequest(const HttpRequest& req);
// The response as received: status line, headers, blank line, body.
Result<std::string> DumpResponse(const HttpResponse& resp);
// Re-indents JSON (one blank per level) and masks the values of secret members
// (password, privateKey, secretAccessKey, secret, serviceAccountKey, in any letter case) at
// any depth. A body that is one JSON value is handled whole; otherwise each line that is JSON
// on its own, and in the other lines every `"<secret>": <value>` is masked where it stands.
std::string PrettyPrintMasked(const std::string& text);

}  // namespace http
