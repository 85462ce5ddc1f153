// Helpers shared by the resource definitions: objects found gone, answers that do not fit.
#include "korvaneombrix/resources.h"

#include "base/log.h"

namespace korvaneombrix {

// The warning is logged first because it reads d.Id(), which the last line clears.
void MarkGone(plugin::ResourceData& d, const std::string& what) {
  base::Log("WARN", what + " (" + d.Id() +
                        ") was not found at the service: removing it from the state so that it "
                        "is planned for creation again");
  d.SetId("");
}

base::Error AnswerMismatch(const std::string& what, const std::string& id,
                           const std::string& detail) {
  return base::Error("the service's answer for " + what + " (" + id +
                     ") did not describe it: " + detail);
}

// With kMaxListPages at 1000 the text ends in "after 1000 pages". ListPages does not call this; it
// reports its own shorter error when it reaches the same limit.
base::Error TooManyPages(const std::string& what) {
  return base::Error("error listing " + what + ": the service still had a next page after " +
                     std::to_string(kMaxListPages) + " pages");
}

}  // namespace korvaneombrix
