// Generated configuration as HCL text. Values become tokens, and the tokens are laid out line by
// line as the hosts' formatter does it: two spaces of indent per open bracket level, the `=` of
// consecutive one-line assignments aligned, and trailing comments of consecutive lines aligned.
#include "tests/e2e/query_hcl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace query {
namespace {

using NestedBlock = tfplugin5::Schema::NestedBlock;

enum class Tok { kText, kEqual, kOpen, kClose, kComma, kComment, kNewline };

struct Token {
  Tok kind = Tok::kText;
  std::string text;
  int spaces = 0;  // spaces before the token
};

using Tokens = std::vector<Token>;

// The code point of the UTF-8 sequence at s[i] and its length; an invalid sequence reads as one
// byte of U+FFFD.
std::pair<uint32_t, size_t> DecodeUtf8(const std::string& s, size_t i) {
  constexpr std::pair<uint32_t, size_t> kInvalid{0xFFFD, 1};
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return kInvalid;
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (cc & 0x3F);
  }
  const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return {cp, n};
}

// A quoted HCL string: quotes, backslashes and line breaks escaped, template introducers
// doubled (`$${`, `%%{`), other control characters as \uNNNN.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const auto [cp, n] = DecodeUtf8(s, i);
    switch (cp) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '$':
      case '%':
        out += static_cast<char>(cp);
        if (i + 1 < s.size() && s[i + 1] == '{') out += static_cast<char>(cp);
        break;
      default:
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
          out += buf;
        } else if (cp == 0xFFFD && n == 1) {
          out += "\xEF\xBF\xBD";  // an invalid byte: the replacement character
        } else {
          out.append(s, i, n);
        }
    }
    i += n;
  }
  return out + "\"";
}

// An object key: bare when it is an identifier that cannot be read as a keyword, else quoted.
std::string Key(const std::string& k) {
  static const char* const kKeywords[] = {"null", "true", "false", "for", "in", "if"};
  bool bare = !k.empty() && (std::isalpha(static_cast<unsigned char>(k[0])) || k[0] == '_');
  for (char c : k)
    bare = bare && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
  for (const char* kw : kKeywords) bare = bare && k != kw;
  return bare ? k : Quote(k);
}

std::string NumberText(const Value& v) {
  if (v.kind() == Value::Kind::Int) return std::to_string(v.as_int());
  const double d = v.as_float();
  if (d == 0) return "0";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

void Add(Tokens& out, Tok kind, std::string text, int spaces) {
  out.push_back({kind, std::move(text), spaces});
}
void Newline(Tokens& out) { Add(out, Tok::kNewline, "", 0); }

void Expression(Tokens& out, const Value& v, int spaces) {
  using VK = Value::Kind;
  switch (v.kind()) {
    case VK::Null:
    case VK::Unknown:
      return Add(out, Tok::kText, "null", spaces);
    case VK::Bool:
      return Add(out, Tok::kText, v.as_bool() ? "true" : "false", spaces);
    case VK::Int:
    case VK::Float:
      return Add(out, Tok::kText, NumberText(v), spaces);
    case VK::String:
      return Add(out, Tok::kText, Quote(v.as_string()), spaces);
    case VK::List: {
      Add(out, Tok::kOpen, "[", spaces);
      bool first = true;
      for (const auto& e : v.as_list()) {
        if (!first) Add(out, Tok::kComma, ",", 0);
        Expression(out, e, first ? 0 : 1);
        first = false;
      }
      return Add(out, Tok::kClose, "]", 0);
    }
    case VK::Map: {
      Add(out, Tok::kOpen, "{", spaces);
      if (!v.as_map().empty()) Newline(out);
      for (const auto& [k, e] : v.as_map()) {
        Add(out, Tok::kText, Key(k), 0);
        Add(out, Tok::kEqual, "=", 1);
        Expression(out, e, 1);
        Newline(out);
      }
      return Add(out, Tok::kClose, "}", 0);
    }
  }
}

// `name = reference` (an address or a provider) on a line of its own.
void Reference(Tokens& out, const std::string& name, const std::string& ref) {
  Add(out, Tok::kText, name, 0);
  Add(out, Tok::kEqual, "=", 1);
  Add(out, Tok::kText, ref, 1);
  Newline(out);
}

// `name = expression` on a line of its own.
void Assignment(Tokens& out, const std::string& name, const Value& v) {
  Add(out, Tok::kText, name, 0);
  Add(out, Tok::kEqual, "=", 1);
  Expression(out, v, 1);
  Newline(out);
}

void Body(Tokens& out, const BlockSchema& schema, const Value& obj);

void Block(Tokens& out, const std::vector<std::string>& header, const BlockSchema& schema,
           const Value& obj) {
  for (size_t i = 0; i < header.size(); ++i) Add(out, Tok::kText, header[i], i == 0 ? 0 : 1);
  Add(out, Tok::kOpen, "{", 1);
  Newline(out);
  Body(out, schema, obj);
  Add(out, Tok::kClose, "}", 0);
  Newline(out);
}

void Body(Tokens& out, const BlockSchema& schema, const Value& obj) {
  for (const auto& a : schema.attributes) {
    // Computed-only attributes cannot be written, deprecated ones should not be.
    if (!(a.required || a.optional) || a.deprecated) continue;
    const Value& v = plugin::Field(obj, a.name);
    if (a.sensitive) {
      Add(out, Tok::kText, a.name, 0);
      Add(out, Tok::kEqual, "=", 1);
      Add(out, Tok::kText, "null", 1);
      Add(out, Tok::kComment, "# sensitive", 1);
      Newline(out);
    } else if (!v.is_null()) {
      Assignment(out, a.name, v);
    }
  }
  for (const auto& b : schema.blocks) {
    const Value& v = plugin::Field(obj, b.name);
    if (v.is_null() || v.is_unknown()) continue;
    switch (b.nesting) {
      case NestedBlock::LIST:
      case NestedBlock::SET:
        for (const auto& e : v.as_list()) Block(out, {b.name}, b.block, e);
        break;
      case NestedBlock::MAP:
        for (const auto& [k, e] : v.as_map()) Block(out, {b.name, Quote(k)}, b.block, e);
        break;
      default:
        Block(out, {b.name}, b.block, v);
    }
  }
}

int Columns(const Tokens& ts) {
  int n = 0;
  for (const auto& t : ts) {
    n += t.spaces;
    for (char c : t.text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  return n;
}

int BracketChange(Tokens::const_iterator b, Tokens::const_iterator e) {
  int n = 0;
  for (; b != e; ++b) n += b->kind == Tok::kOpen ? 1 : b->kind == Tok::kClose ? -1 : 0;
  return n;
}

// One line: what leads up to the `=`, the assignment (when it ends on the line) and a trailing
// comment.
struct Line {
  Tokens lead, assign, comment;
};

// Aligns the first token of `cell` over each run of consecutive lines that have one, one space
// past the widest `width`.
template <class Cell, class Width>
void Align(std::vector<Line>& lines, Cell cell, Width width) {
  size_t start = 0;
  bool open = false;
  int widest = 0;
  auto close = [&](size_t end) {
    for (size_t j = start; j < end; ++j)
      cell(lines[j]).front().spaces = widest - width(lines[j]) + 1;
    open = false;
    widest = 0;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (cell(lines[i]).empty()) {
      if (open) close(i);
      continue;
    }
    if (!open) start = i, open = true;
    widest = std::max(widest, width(lines[i]));
  }
  if (open) close(lines.size());
}

std::string Format(const Tokens& toks) {
  std::vector<Line> lines(1);
  for (const auto& t : toks) {
    if (t.kind == Tok::kNewline) {
      lines.emplace_back();
    } else {
      lines.back().lead.push_back(t);
    }
  }
  for (auto& l : lines) {
    if (l.lead.size() > 1 && l.lead.back().kind == Tok::kComment) {
      l.comment.push_back(l.lead.back());
      l.lead.pop_back();
    }
    // An assignment whose value opens a bracket it does not close is not aligned.
    for (size_t i = 1; i < l.lead.size(); ++i) {
      if (l.lead[i].kind != Tok::kEqual) continue;
      if (BracketChange(l.lead.begin() + i, l.lead.end()) == 0) {
        l.assign.assign(l.lead.begin() + i, l.lead.end());
        l.lead.resize(i);
      }
      break;
    }
  }
  // Each line that opens brackets indents the lines after it one level, until they close.
  std::vector<int> indents;
  for (auto& l : lines) {
    if (l.lead.empty()) continue;
    const int net = BracketChange(l.lead.begin(), l.lead.end()) +
                    BracketChange(l.assign.begin(), l.assign.end());
    if (net < 0) {
      int closed = -net;
      while (closed > 0 && !indents.empty()) {
        if (closed >= indents.back()) {
          closed -= indents.back();
          indents.pop_back();
        } else {
          indents.back() -= closed;
          closed = 0;
        }
      }
    }
    l.lead.front().spaces = 2 * static_cast<int>(indents.size());
    if (net > 0) indents.push_back(net);
  }
  Align(
      lines, [](Line& l) -> Tokens& { return l.assign; },
      [](const Line& l) { return Columns(l.lead); });
  Align(
      lines, [](Line& l) -> Tokens& { return l.comment; },
      [](const Line& l) { return Columns(l.lead) + Columns(l.assign); });
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const Tokens* part : {&lines[i].lead, &lines[i].assign, &lines[i].comment})
      for (const auto& t : *part) out += std::string(static_cast<size_t>(t.spaces), ' ') + t.text;
    if (i + 1 < lines.size()) out += "\n";
  }
  return out;
}

}  // namespace

std::string HclExpression(const Value& v) {
  Tokens toks;
  Expression(toks, v, 0);
  return Format(toks);
}

std::string ResourceBlock(const std::string& type, const std::string& name,
                          const std::string& provider, const BlockSchema& schema,
                          const Value& config) {
  Tokens toks;
  Add(toks, Tok::kText, "resource", 0);
  Add(toks, Tok::kText, Quote(type), 1);
  Add(toks, Tok::kText, Quote(name), 1);
  Add(toks, Tok::kOpen, "{", 1);
  Newline(toks);
  Reference(toks, "provider", provider);
  Body(toks, schema, config);
  Add(toks, Tok::kClose, "}", 0);
  Newline(toks);
  return Format(toks);
}

std::string ImportBlock(const std::string& address, const std::string& provider,
                        const BlockSchema& identity_schema, const Value& identity) {
  plugin::ValueMap given;
  for (const auto& a : identity_schema.attributes) {
    const Value& v = plugin::Field(identity, a.name);
    if (!v.is_null()) given[a.name] = v;
  }
  Tokens toks;
  Add(toks, Tok::kText, "import", 0);
  Add(toks, Tok::kOpen, "{", 1);
  Newline(toks);
  Reference(toks, "to", address);
  Reference(toks, "provider", provider);
  Assignment(toks, "identity", Value(std::move(given)));
  Add(toks, Tok::kClose, "}", 0);
  Newline(toks);
  return Format(toks);
}

}  // namespace query
