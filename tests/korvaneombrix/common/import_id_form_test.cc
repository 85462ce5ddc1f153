// Form checks of import identifier parts.
#include "korvaneombrix/common/import_id_form.h"

#include <gtest/gtest.h>

namespace korvaneombrix {
namespace {

TEST(ImportIdFormTest, NamesThePartNotOfItsForm) {
  const std::string format = "{project_id}-{cluster_name}";
  struct Case {
    std::vector<ImportPart> parts;
    std::string want;  // "" for no error
  };
  // The flag in a part asks for 24 hexadecimal digits, in upper or lower case. A single g at the
  // end is enough to fail it, while "orders" passes as a part without the flag.
  const Case cases[] = {
      {{{"project_id", "5a0a1e7e0f2912c554080adc", true}, {"cluster_name", "orders", false}}, ""},
      {{{"project_id", "5A0A1E7E0F2912C554080ADC", true}}, ""},
      {{{"project_id", "orders", true}, {"cluster_name", "main", false}},
       "import format error: to import a cluster, use the format {project_id}-{cluster_name}; "
       "project_id \"orders\" is not 24 hexadecimal digits"},
      {{{"project_id", "5a0a1e7e0f2912c554080adg", true}}, "not 24 hexadecimal digits"},
      {{{"project_id", "5a0a1e7e0f2912c554080adc", true}, {"cluster_name", "", false}},
       "(cluster_name is empty)"},
  };
  for (const Case& c : cases) {
    base::Error e = CheckImportParts("a cluster", format, c.parts);
    if (c.want.empty()) {
      EXPECT_FALSE(e) << e.message();
    } else {
      // The wanted text is searched for inside the message, so a case may give the whole message,
      // as the third does, or just the fragment that matters.
      EXPECT_NE(e.message().find(c.want), std::string::npos) << e.message();
    }
  }
}

}  // namespace
}  // namespace korvaneombrix
