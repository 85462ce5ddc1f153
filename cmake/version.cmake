# The one version of the project, read from VERSION, exposed to code as
# korvaneombrix/version.h (generated) through the ko_version target.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION KO_VERSION LIMIT_COUNT 1)
string(STRIP "${KO_VERSION}" KO_VERSION)
if(NOT KO_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+(-[0-9A-Za-z.-]+)?$")
  message(FATAL_ERROR "VERSION holds '${KO_VERSION}', not a version such as 0.1.0")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in
  ${CMAKE_BINARY_DIR}/generated/korvaneombrix/version.h @ONLY)
add_library(ko_version INTERFACE)
target_include_directories(ko_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
