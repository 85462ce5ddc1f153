#pragma once
// A link of the service's answers.

#include <string>
#include <tuple>

#include "client/korvaneombrix/json_record.h"

namespace korvaneombrix {

// One link: relation and target.
struct Link {
  std::string rel;
  std::string href;
};

template <>
struct JsonRecord<Link> {
  static constexpr const char* name = "Link";
  static constexpr auto fields =
      std::make_tuple(Field{"rel", &Link::rel, kOmitEmpty}, Field{"href", &Link::href, kOmitEmpty});
};

}  // namespace korvaneombrix
