#include "paths/rooted_path.h"

#include "paths/path_forms.h"

namespace quorvex::paths {

RootedPath RootedPath::from_text(std::string_view text) {
  return RootedPath(rooted_path_form_merging_slash_pairs(text));
}

}  // namespace quorvex::paths
