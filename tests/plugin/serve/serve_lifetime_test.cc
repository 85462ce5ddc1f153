// The stop's deadline: a stop that does not end still ends the process, after its last words.
#include "plugin/serve/serve_lifetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/log.h"

namespace plugin {
namespace {

TEST(ExitDeadlineTest, EndsTheProcessWhenTheStopHangsAndIsDisarmedWhenItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ExitDeadline deadline(std::chrono::milliseconds(10),
                              [] { base::LogLine("stop took too long"); });
        std::this_thread::sleep_for(std::chrono::seconds(60));  // a stop that never ends
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "stop took too long");
  // Destroyed in time, it joins its thread at once and the process goes on.
  {
    ExitDeadline deadline(std::chrono::minutes(10), [] { std::_Exit(4); });
  }
}

}  // namespace
}  // namespace plugin
