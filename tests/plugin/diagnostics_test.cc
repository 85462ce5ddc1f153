// Diagnostics carry only valid UTF-8, whatever bytes the host sent.
#include "plugin/diagnostics.h"

#include <gtest/gtest.h>

#include "plugin/grpc_provider.h"
#include "plugin/type.h"

namespace plugin {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(ValidUtf8Test, KeepsValidTextAndReplacesEachInvalidByte) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + kFFFD + "b"},
      {"\xC3", kFFFD},                                      // cut short at the end
      {"\xC3(", kFFFD + "("},                               // a continuation byte missing
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong "/"
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong, three bytes
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // beyond U+10FFFF
      {"\x80x", kFFFD + "x"},                               // a lone continuation byte
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(ValidUtf8Test, AnAnswerAboutABadMapKeyStillParsesAtTheHost) {
  auto r = std::make_shared<Resource>();
  r->schema["name"] = {.type = Kind::String, .optional = true, .description = "A name."};
  auto p = std::make_shared<Provider>();
  p->resources["fx"] = r;
  GrpcProviderServer server(p);

  // {"na\xFFme": "x"}: a msgpack map whose key is not valid UTF-8.
  tfplugin5::ValidateResourceTypeConfig::Request req;
  tfplugin5::ValidateResourceTypeConfig::Response resp;
  req.set_type_name("fx");
  req.mutable_config()->set_msgpack(std::string("\x81\xA5na\xFFme\xA1x", 9));
  server.ValidateResourceTypeConfig(nullptr, &req, &resp);
  ASSERT_EQ(resp.diagnostics_size(), 1);
  EXPECT_NE(resp.diagnostics(0).detail().find("na" + kFFFD + "me"), std::string::npos)
      << resp.diagnostics(0).detail();

  // The host parses the answer with UTF-8 checks on every string field.
  tfplugin5::ValidateResourceTypeConfig::Response parsed;
  EXPECT_TRUE(parsed.ParseFromString(resp.SerializeAsString()));

  Diagnostics d;
  AddError(&d, "bad \xC3", "detail \xFF", {{"attr\xFE"}});
  EXPECT_EQ(d[0].summary(), "bad " + kFFFD);
  EXPECT_EQ(d[0].detail(), "detail " + kFFFD);
  EXPECT_EQ(d[0].attribute().steps(0).attribute_name(), "attr" + kFFFD);
}

}  // namespace
}  // namespace plugin
