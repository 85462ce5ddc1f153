// The project an import names, looked up before the import is recorded.
#include "korvaneombrix/common/import_project.h"

#include "base/quote.h"
#include "client/korvaneombrix/projects.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/operation.h"

namespace korvaneombrix {

base::Error CheckImportedProject(const Context* ctx, Client& c, const std::string& what,
                                 const std::string& project_id) {
  if (base::Error e = CheckImportParts(
          what, "{project_id}", {{.name = "project_id", .value = project_id, .object_id = true}}))
    return e;
  auto got = c.projects->GetOneProject(ctx, project_id);
  if (IsNotFound(got.resp, got.err))
    return base::Error("couldn't import " + what + ": the service holds no project " +
                       base::QuoteString(project_id));
  if (got.err) return Prefixed("couldn't import " + what + " of project " + project_id, got.err);
  return {};
}

}  // namespace korvaneombrix
