/*
 * Keeps a fixed table of renderers and gives the renderer base class its default behaviour.
 * Registering puts a renderer in a free numbered slot and stores the number and a matching one-bit
 * mask in it; unregistering detaches it from the sequencer by that mask and frees the slot.
 * Changed regions are passed to the registered renderers picked by a mask of slots. The table
 * holds plain pointers: registering does not take ownership, and a renderer takes itself out when
 * destroyed.
 */
#include "TrevLib/L_Rend.h"

#include "TrevLib/L_Seqncr.h"

LI_REND_RendererClass* rend_registry[LE_REND_RENDERER_COUNT] = {};

// Two records also match if they share the same pixel memory. Two null pointers match, but
// distinct records without pixels do not.
bool LE_REND_SameSurface(const LE_REND_Surface* a, const LE_REND_Surface* b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && a->pixels != nullptr && a->pixels == b->pixels;
}

LI_REND_RendererClass::~LI_REND_RendererClass() {
  // A renderer that goes away while registered must not stay in the registry.
  if (number < LE_REND_RENDERER_COUNT && rend_registry[number] == this) LE_REND_UnregisterRenderer(this);
}

// Bit 0 of flags deletes the object, which must then come from new and not be used again; null is
// returned. Otherwise the object itself is returned.
LI_REND_RendererClass* LI_REND_RendererClass::Destroy(std::uint32_t flags) {
  if (flags & 1) {
    delete this;
    return nullptr;
  }
  return this;
}

// The base versions from here to SetCamera do nothing and answer 0 or null, so a renderer that
// lacks a feature reports failure or no result.
int LI_REND_RendererClass::AddElement(LE_SEQNCR_ElementRecord*) { return 0; }
void LI_REND_RendererClass::RemoveElement(LE_SEQNCR_ElementRecord*) {}
int LI_REND_RendererClass::ChangeElement(LE_SEQNCR_ElementRecord*) { return 0; }
int LI_REND_RendererClass::CanRender(std::uint8_t, std::uint8_t) { return 0; }
void LI_REND_RendererClass::PrepareFrame(LE_SEQNCR_ElementRecord*) {}
void LI_REND_RendererClass::DrawFrame(LE_SEQNCR_ElementRecord*) {}
void LI_REND_RendererClass::InvalidateRegion(const plat::Region*, const LE_REND_Surface*) {}
plat::Region* LI_REND_RendererClass::GetSubtreeRegion(LE_SEQNCR_ElementRecord*, const LE_REND_Surface*) {
  return nullptr;
}
int LI_REND_RendererClass::IsElementInsideRect(LE_SEQNCR_ElementRecord*, const plat::Rect*) { return 0; }
int LI_REND_RendererClass::GetElementBounds(LE_SEQNCR_ElementRecord*, plat::Rect*) { return 0; }
int LI_REND_RendererClass::MapPoints(std::uint32_t, const plat::Point*, const plat::Point*, LE_MATH_Vector3D*) {
  return 0;
}
std::uint8_t LI_REND_RendererClass::GetCameraMode() { return 0; }
LE_REND_Surface* LI_REND_RendererClass::GetSurface() { return nullptr; }
int LI_REND_RendererClass::SetViewport(const plat::Rect*) { return 0; }
int LI_REND_RendererClass::SetCamera(std::uint8_t, const LE_MATH_Vector3D*, const LE_MATH_Vector3D*,
                                     const LE_MATH_Vector3D*, std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;
}
int LI_REND_RendererClass::Unregister() { return LE_REND_UnregisterRenderer(this); }

// Refuses a slot already taken, so the old renderer must be unregistered first. Number 3 gives
// mask 1 << 3 = 8.
int LE_REND_RegisterRenderer(LI_REND_RendererClass* renderer, std::uint8_t number) {
  if (renderer == nullptr || number >= LE_REND_RENDERER_COUNT) return 0;
  if (rend_registry[number] != nullptr) return 0;
  renderer->number = number;
  renderer->mask = static_cast<std::uint8_t>(1u << number);
  rend_registry[number] = renderer;
  return 1;
}

int LE_REND_UnregisterRenderer(LI_REND_RendererClass* renderer) {
  if (renderer == nullptr) return 0;
  if (renderer->number >= LE_REND_RENDERER_COUNT) return 0;
  // The slot is cleared only if it holds this very renderer, so a stale number can't evict another
  // one.
  if (rend_registry[renderer->number] == renderer) {
    // Detaching needs the mask, so it comes before the mask is zeroed below.
    LE_SEQNCR_DetachRenderer(renderer->mask);
    rend_registry[renderer->number] = nullptr;
  }
  renderer->number = LE_REND_RENDERER_NONE;
  renderer->mask = 0;
  return 1;
}

void LE_REND_RemoveRenderer(std::uint8_t number) {
  if (number >= LE_REND_RENDERER_COUNT) return;
  // Goes through the renderer's own Unregister, not straight to the table.
  if (rend_registry[number] != nullptr) rend_registry[number]->Unregister();
}

LI_REND_RendererClass* LE_REND_GetRenderer(std::uint8_t number) {
  return number < LE_REND_RENDERER_COUNT ? rend_registry[number] : nullptr;
}

// Bit n of notify_mask stands for slot n: mask 5 reaches slots 0 and 2. Empty slots are passed
// over.
void LE_REND_NotifyRegion(std::uint8_t notify_mask, const plat::Region& region, const LE_REND_Surface* surface) {
  if (notify_mask == 0 || region.Empty()) return;
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n)
    if ((notify_mask & (1u << n)) && rend_registry[n]) rend_registry[n]->InvalidateRegion(&region, surface);
}
