// msgpack decode and encode of a 30-attribute object under its implied type.
#include <benchmark/benchmark.h>

#include "plugin/msgpack_codec.h"
#include "plugin/type.h"

namespace {

using plugin::Type;
using plugin::Value;

// Measures the msgpack codec in both directions on one shared sample. The constructor builds an
// object type and a matching value side by side, then encodes them once; decoding reads those
// bytes back and encoding starts again from the value. F hands the same constant sample to both
// benchmarks.
struct Fixture {
  Type type;
  Value value;
  std::string bytes;
  Fixture() {
    std::map<std::string, Type> attrs;
    plugin::ValueMap m;
    for (int i = 0; i < 30; ++i) {
      const std::string n = "attribute_" + std::to_string(i);
      // Thirty attributes over five cases give six of each; numbers come as whole values (1000 for
      // i = 1) and as multiples of a quarter (2.25 for i = 9).
      switch (i % 5) {
        case 0:
          attrs.emplace(n, Type::Prim(Type::K::String));
          m[n] = Value("value of " + n);
          break;
        case 1:
          attrs.emplace(n, Type::Prim(Type::K::Number));
          m[n] = Value(int64_t{1000} * i);
          break;
        case 2:
          attrs.emplace(n, Type::Prim(Type::K::Bool));
          m[n] = Value(i % 2 == 0);
          break;
        case 3:
          attrs.emplace(n, Type::Collection(Type::K::List, Type::Prim(Type::K::String)));
          m[n] = Value(plugin::ValueList{Value("a"), Value("b"), Value("c")});
          break;
        default:
          attrs.emplace(n, Type::Prim(Type::K::Number));
          m[n] = Value(0.25 * i);
      }
    }
    type = Type::Object(std::move(attrs));
    value = Value(std::move(m));
    bytes = plugin::MsgpackEncode(value, type).value;
  }
};

const Fixture& F() {
  // Built on the first call, which both benchmarks make before their timed loop.
  static const Fixture f;
  return f;
}

void BM_Decode30(benchmark::State& state) {
  const Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(plugin::MsgpackDecode(f.bytes, f.type));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_Decode30);

void BM_Encode30(benchmark::State& state) {
  const Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(plugin::MsgpackEncode(f.value, f.type));
  // The sample bytes encode this same value and type, so their size is also the output of one
  // iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_Encode30);

}  // namespace

BENCHMARK_MAIN();
