// The placeholders of a manifest: entries whose items stand in for content
// not made yet (a plain picture of one colour, a model's lone triangle,
// silence, board views without the view builder's packs). The data build
// refuses one unless its line says why no screen or scene ever shows it:
//   0x50226-0x50228<TAB>uap<TAB>220 62<TAB>front-end buttons<TAB>unshown=no screen names them
#pragma once
#include <string>
#include <vector>

#include "tools/datamaker/DataSet.h"

namespace datawriter {

// Whether the entry's items are placeholders; the rendered views are when
// the set is built without the packs.
bool MakesPlaceholders(const ManifestEntry& entry, bool with_rendered_packs);

// False with the line of the first placeholder entry not marked unshown, or
// of an unshown mark on an entry that makes real content.
[[nodiscard]] bool CheckPlaceholders(const std::vector<ManifestEntry>& entries, bool with_rendered_packs,
                                     std::string* error);

}  // namespace datawriter
