// The provider functions called over the protocol by a process that was never configured, as
// one host does: results, and errors that name the argument.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include "korvaneombrix/provider.h"
#include "plugin/grpc_provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

TEST(FunctionCallTest, WorksWithoutConfigure) {
  plugin::GrpcProviderServer service(Provider());
  grpc::ServerBuilder b;
  b.RegisterService(&service);
  auto server = b.BuildAndStart();
  auto stub = tfplugin5::Provider::NewStub(server->InProcessChannel(grpc::ChannelArguments()));
  const plugin::Type text = plugin::Type::Prim(plugin::Type::K::String);
  auto call = [&](const std::string& name, std::vector<std::string> args) {
    grpc::ClientContext ctx;
    tfplugin5::CallFunction::Request req;
    tfplugin5::CallFunction::Response resp;
    req.set_name(name);
    for (const auto& a : args)
      req.add_arguments()->set_msgpack(plugin::MsgpackEncode(a, text).value);
    EXPECT_TRUE(stub->CallFunction(&ctx, req, &resp).ok());
    return resp;
  };
  auto uri = call("connection_string", {"korvane+srv://c0.example.net/?w=1", "app", "p@ss"});
  ASSERT_FALSE(uri.has_error()) << uri.error().text();
  EXPECT_EQ(plugin::MsgpackDecode(uri.result().msgpack(), text).value,
            Value("korvane+srv://app:p%40ss@c0.example.net/?w=1"));
  auto region = call("region", {"GCP", "central-us"});
  ASSERT_FALSE(region.has_error()) << region.error().text();
  EXPECT_EQ(plugin::MsgpackDecode(region.result().msgpack(), text).value, Value("CENTRAL_US"));
  auto bad = call("region", {"GCP", "us-east-1"});
  ASSERT_TRUE(bad.has_error());
  EXPECT_EQ(bad.error().function_argument(), 1);
  server->Shutdown();
}

}  // namespace
}  // namespace korvaneombrix
