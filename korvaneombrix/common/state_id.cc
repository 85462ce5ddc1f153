// Composite identifiers in standard base64 (OpenSSL's block codec).
#include "korvaneombrix/common/state_id.h"

#include <cctype>
#include <string_view>

#include <openssl/evp.h>

#include "base/log.h"

namespace korvaneombrix {
namespace {

std::string Encode(std::string_view in) {
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

struct Decoded {
  std::string text;   // the bytes of the complete, valid groups in front of any fault
  std::string error;  // "" when the whole input was valid
};

std::string IllegalAt(size_t pos) {
  return "illegal base64 data at input byte " + std::to_string(pos);
}

bool InAlphabet(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x80 && std::isalnum(u)) || c == '+' || c == '/';
}

// Decodes standard padded base64 one four-character group at a time, so that a
// fault keeps the bytes of the groups before it. A short group is reported at
// its start, a bad character where it stands, and data after a padded group
// just behind that group (whose bytes are kept).
Decoded Decode(std::string_view in) {
  Decoded d;
  for (size_t at = 0; at < in.size(); at += 4) {
    size_t pad = 0;
    for (size_t i = 0; i < 4 && pad == 0; ++i) {
      if (at + i == in.size()) {
        d.error = IllegalAt(at);
        return d;
      }
      const char c = in[at + i];
      if (c == '=') {
        // Padding may only be "xx==" or "xxx=".
        if (i < 2) {
          d.error = IllegalAt(at + i);
          return d;
        }
        if (i == 2 && at + 3 == in.size()) {
          d.error = IllegalAt(in.size());
          return d;
        }
        if (i == 2 && in[at + 3] != '=') {
          d.error = IllegalAt(at + 2);
          return d;
        }
        pad = 4 - i;
      } else if (!InAlphabet(c)) {
        d.error = IllegalAt(at + i);
        return d;
      }
    }
    unsigned char buf[4];
    if (EVP_DecodeBlock(buf, reinterpret_cast<const unsigned char*>(in.data() + at), 4) != 3) {
      d.error = IllegalAt(at);
      return d;
    }
    d.text.append(reinterpret_cast<const char*>(buf), 3 - pad);
    if (pad > 0 && at + 4 < in.size()) {
      d.error = IllegalAt(at + 4);
      return d;
    }
  }
  return d;
}

std::string DecodePart(std::string_view part) {
  Decoded d = Decode(part);
  if (!d.error.empty()) base::Log("WARN", "error decoding state ID: " + d.error);
  return d.text;
}

// True when every "-"-separated piece is "name:value" in the base64 alphabet, as EncodeStateID
// writes them; a user's "{project_id}-{name}" text never is (it holds no ":").
bool LooksComposite(std::string_view id) {
  if (id.empty()) return false;
  while (true) {
    const size_t dash = id.find('-');
    const std::string_view piece = id.substr(0, dash);
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < piece.size(); ++i)
      if (i != colon && !InAlphabet(piece[i]) && piece[i] != '=') return false;
    if (dash == std::string_view::npos) return true;
    id.remove_prefix(dash + 1);
  }
}

}  // namespace

std::string EncodeStateID(const StateIDValues& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    if (!out.empty()) out += '-';
    out += Encode(name) + ":" + Encode(value);
  }
  return out;
}

StateIDValues DecodeStateID(const std::string& state_id) {
  StateIDValues out;
  std::string_view rest = state_id;
  while (!rest.empty()) {
    size_t dash = rest.find('-');
    std::string_view piece = rest.substr(0, dash);
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;  // not a name:value piece
    std::string_view value = piece.substr(colon + 1);
    value = value.substr(0, value.find(':'));
    out[DecodePart(piece.substr(0, colon))] = DecodePart(value);
  }
  return out;
}

std::optional<StateIDValues> ParseImportID(const std::string& id,
                                           const std::vector<std::string>& names, size_t free) {
  if (LooksComposite(id)) {
    StateIDValues all = DecodeStateID(id), out;
    for (const std::string& n : names) {
      auto it = all.find(n);
      if (it == all.end() || it->second.empty()) return std::nullopt;
      out[n] = it->second;
    }
    return out;
  }
  std::vector<std::string> parts(names.size());
  std::string_view rest = id;
  for (size_t i = 0; i < free && i < names.size(); ++i) {
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    parts[i] = rest.substr(0, dash);
    rest.remove_prefix(dash + 1);
  }
  for (size_t i = names.size(); i > free + 1; --i) {
    const size_t dash = rest.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    parts[i - 1] = rest.substr(dash + 1);
    rest.remove_suffix(rest.size() - dash);
  }
  if (free < names.size()) parts[free] = rest;
  StateIDValues out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (parts[i].empty()) return std::nullopt;
    out[names[i]] = parts[i];
  }
  return out;
}

}  // namespace korvaneombrix
