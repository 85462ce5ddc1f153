// Version negotiation, the handshake line and Go-style quoting.
#include "plugin/serve/serve_handshake.h"
#include "base/quote.h"

#include <gtest/gtest.h>

namespace plugin {
namespace {

// Each row expects version 5, whatever the order of the host's list. Warnings come one per entry
// that does not parse, in list order: "+-5,99999999999" gives two, while "+5" parses and gives
// none.
TEST(NegotiateProtocolVersionTest, PicksFiveAndReportsEntriesThatAreNotNumbers) {
  const struct {
    std::string host;
    int version;
    std::vector<std::string> warnings;
  } cases[] = {
      {"5,6", 5, {}},
      {"6,5", 5, {}},
      {"4,5", 5, {}},
      {"3", 5, {}},  // nothing in common: the lowest offered version
      {"", 5, {}},
      {"3,x", 5, {"server sent invalid plugin version \"x\""}},
      {"5,,6", 5, {"server sent invalid plugin version \"\""}},
      {" 5", 5, {"server sent invalid plugin version \" 5\""}},
      {"+5", 5, {}},
      {"+-5,99999999999",
       5,
       {"server sent invalid plugin version \"+-5\"",
        "server sent invalid plugin version \"99999999999\""}},
  };
  for (const auto& c : cases) {
    VersionChoice v = NegotiateProtocolVersion(c.host);
    EXPECT_EQ(v.version, c.version) << c.host;
    EXPECT_EQ(v.warnings, c.warnings) << c.host;
  }
}

// Without a certificate the last separator is still written, so splitting the line on '|' gives
// six fields with an empty sixth one.
TEST(HandshakeLineTest, HasSixFieldsAndEndsWithANewline) {
  EXPECT_EQ(HandshakeLine(5, "/tmp/plugin1", ""), "1|5|unix|/tmp/plugin1|grpc|\n");
  EXPECT_EQ(HandshakeLine(5, "/tmp/plugin1", "MIIB"), "1|5|unix|/tmp/plugin1|grpc|MIIB\n");
}

TEST(GoQuoteTest, EscapesLikeGo) {
  // The row with control bytes passes its length, 3, because a std::string built from the bare
  // literal would stop at the leading NUL and be empty.
  const std::pair<std::string, std::string> cases[] = {
      {"x", "\"x\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {std::string("\0\x01\x7f", 3), "\"\\x00\\x01\\x7f\""},
      {"h\xc3\xa9", "\"h\xc3\xa9\""},  // valid UTF-8 stays
      {"\xff", "\"\\xff\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base::QuoteString(in), out);
}

}  // namespace
}  // namespace plugin
