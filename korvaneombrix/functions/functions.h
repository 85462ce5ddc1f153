#pragma once
// The provider functions: pure computations on their arguments, callable without configuration.

#include <map>
#include <memory>
#include <string>

#include "plugin/function.h"

namespace korvaneombrix {

// connection_string(address, username, password): the address with the login inserted as
// percent-encoded user information.
std::shared_ptr<plugin::Function> ConnectionStringFunction();
// region(provider_name, name): the service's spelling of a region of that cloud.
std::shared_ptr<plugin::Function> RegionFunction();

// Adds every provider function, keyed by its name.
void RegisterFunctions(std::map<std::string, std::shared_ptr<plugin::Function>>& f);

}  // namespace korvaneombrix
