#pragma once
// CIDR blocks: parsing, the canonical network text and the network CIDR validator.

#include <string>

#include "base/error.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// A parsed CIDR block.
struct CIDR {
  std::string address;  // the address written before "/", in canonical text form
  std::string network;  // the network: host bits cleared, "/", the prefix length
};

// Parses "address/prefix" (IPv4 or IPv6).
base::Result<CIDR> ParseCIDR(const std::string& text);

// Accepts a text that is a CIDR block written as its own canonical network.
plugin::ValidateFunc ValidateNetworkCIDR();

// Nothing when `text` is an IPv4 block in CIDR notation ("10.8.0.0/21"); else an error naming
// `attribute`, the value and the form expected.
base::Error CheckCIDRSyntax(const std::string& attribute, const std::string& text);
// A validator of an IPv4 CIDR block attribute (an empty text is a block left out).
plugin::ValidateFunc ValidateCIDRSyntax(std::string attribute);

// CheckCIDRSyntax, and the block written as its own network: "192.168.248.5/21" (host bits set)
// is refused naming "192.168.248.0/21", the block it denotes.
base::Error CheckNetworkCIDRBlock(const std::string& attribute, const std::string& text);
// A validator of an IPv4 network block attribute (CheckNetworkCIDRBlock).
plugin::ValidateFunc ValidateContainerCIDR(std::string attribute);

}  // namespace korvaneombrix
