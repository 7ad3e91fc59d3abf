#include "tools/datamaker/Placeholders.h"

#include <cstdlib>

namespace datawriter {

bool MakesPlaceholders(const ManifestEntry& entry, bool with_rendered_packs) {
  const std::string& kind = entry.kind;
  if (kind == "uap" || kind == "bmp" || kind == "gpic" || kind == "gtxr" || kind == "wave") return true;
  if (kind == "hmd") return entry.parameters.empty();
  if (kind == "rendered") return !with_rendered_packs;
  return false;
}

namespace {

std::string Where(const ManifestEntry& e, const std::string& what) {
  return "line " + std::to_string(e.line) + ": " + what;
}

// The picture a chunky entry's show=ID names, or 0.
std::uint32_t ShownBy(const ManifestEntry& e) {
  if (e.kind != "chunky") return 0;
  // The first show= wins; base 0 lets its ID be written in hex with 0x or in decimal.
  for (const std::string& p : e.parameters)
    if (p.rfind("show=", 0) == 0) return static_cast<std::uint32_t>(std::strtoul(p.c_str() + 5, nullptr, 0));
  return 0;
}

}  // namespace

bool CheckPlaceholders(const std::vector<ManifestEntry>& entries, bool with_rendered_packs, std::string* error) {
  for (const ManifestEntry& e : entries) {
    const bool placeholder = MakesPlaceholders(e, with_rendered_packs);
    // Equal values mean a mismatch: true and true is a placeholder without a reason, false and
    // false is real content carrying one.
    if (placeholder == e.unshown.empty()) {
      *error = Where(e, placeholder ? "a placeholder (" + e.kind +
                                          ") that a screen may show: make its content, or "
                                          "say why it is never shown (unshown=REASON)"
                                    : "unshown marks a placeholder only, and " + e.kind + " makes real content");
      return false;
    }
    if (e.unshown.empty()) continue;
    // The whole list is searched, since the sequence may stand before or after the entry.
    for (const ManifestEntry& sequence : entries) {
      const std::uint32_t shown = ShownBy(sequence);
      // Both ends count: for 0x50226-0x50228, show=0x50228 is refused.
      if (shown >= e.id && shown <= e.last_id) {
        *error = Where(e, "marked unshown, but the sequence of line " + std::to_string(sequence.line) + " shows it");
        return false;
      }
    }
  }
  return true;
}

}  // namespace datawriter
