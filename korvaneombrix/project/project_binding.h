#pragma once
// The attributes of a project, declared once for the resource and both data sources.

#include "client/korvaneombrix/projects.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The binding of korvaneombrix_project to the service's Project record.
const plugin::Binding<Project>& ProjectBinding();

}  // namespace korvaneombrix
