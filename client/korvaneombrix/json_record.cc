// The JSON text of request bodies.
#include "client/korvaneombrix/json_record.h"

namespace korvaneombrix {

std::string EncodeBody(const OrderedJson& body) {
  // Invalid UTF-8 becomes U+FFFD instead of failing the request.
  std::string text = body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  // In JSON text <, > and & (and U+2028, U+2029) can only stand inside strings, so
  // replacing them everywhere keeps the value and makes the text safe to embed in HTML.
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\n');
  return out;
}

}  // namespace korvaneombrix
