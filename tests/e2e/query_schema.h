#pragma once
// The schemas the query driver works with, read from the plugin's schema answers: a resource's
// block (attributes and nested blocks) and its identity, with their implied value types.

#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/type.h"
#include "proto/tfplugin5.pb.h"

namespace query {

using base::Error;
using base::Result;
using plugin::Type;

// One attribute of a block, with the flags the host reads.
struct AttributeSchema {
  std::string name;
  Type type;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool sensitive = false;
  bool deprecated = false;
};

struct NestedBlockSchema;

// A block: its attributes and nested block types, each sorted by name.
struct BlockSchema {
  std::vector<AttributeSchema> attributes;
  std::vector<NestedBlockSchema> blocks;
};

// A nested block type: its name, how its values nest and its body.
struct NestedBlockSchema {
  std::string name;
  tfplugin5::Schema::NestedBlock::NestingMode nesting = tfplugin5::Schema::NestedBlock::LIST;
  BlockSchema block;
};

// The block of a schema answer; an error names the attribute whose type is not readable.
Result<BlockSchema> BlockFromProto(const tfplugin5::Schema::Block& block);
// An identity schema as a block: required_for_import attributes required, the others optional.
Result<BlockSchema> IdentityFromProto(const tfplugin5::ResourceIdentitySchema& schema);

// The object type a block's values have on the wire.
Type ImpliedType(const BlockSchema& block);

}  // namespace query
