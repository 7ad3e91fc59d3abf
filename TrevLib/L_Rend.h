// REND: the renderer interface that every output back end of the sequencer
// implements, and the registry of renderers 0-4.
#pragma once
#include <cstdint>

#include "TrevLib/L_Math.h"
#include "platform/display.h"
#include "platform/region.h"
#include "platform/types.h"

struct LE_SEQNCR_ElementRecord;

constexpr std::uint8_t LE_REND_RENDERER_COUNT = 5;
constexpr std::uint8_t LE_REND_RENDERER_NONE = 5;  // the number of an unregistered renderer
constexpr std::uint8_t LE_REND_ALL_RENDERERS = 255;

// The render target a renderer draws into.
using LE_REND_Surface = plat::FrameBuffer;
// Two surface objects name the same render target.
bool LE_REND_SameSurface(const LE_REND_Surface* a, const LE_REND_Surface* b);

class LI_REND_RendererClass {
 public:
  LI_REND_RendererClass() = default;
  // Leaves the registry when still registered.
  virtual ~LI_REND_RendererClass();
  LI_REND_RendererClass(const LI_REND_RendererClass&) = delete;
  LI_REND_RendererClass& operator=(const LI_REND_RendererClass&) = delete;

  // Bit 0 of the flags deletes the object (which must then come from new)
  // and returns null; otherwise the object stays and is returned.
  virtual LI_REND_RendererClass* Destroy(std::uint32_t flags);
  // 0 makes the sequencer abandon the new element.
  virtual int AddElement(LE_SEQNCR_ElementRecord* element);
  virtual void RemoveElement(LE_SEQNCR_ElementRecord* element);
  // Called after the element's world matrix was recomputed; non-zero while
  // the element is visible in this renderer.
  virtual int ChangeElement(LE_SEQNCR_ElementRecord* element);
  virtual int CanRender(std::uint8_t element_type, std::uint8_t dimension);
  virtual void PrepareFrame(LE_SEQNCR_ElementRecord* root);
  virtual void DrawFrame(LE_SEQNCR_ElementRecord* root);
  // Region in virtual-screen coordinates; a renderer takes it into its
  // invalid area when the surface is null or is the one it draws to.
  virtual void InvalidateRegion(const plat::Region* region, const LE_REND_Surface* surface);
  // A new region (the caller owns it) covering the element's subtree, or null.
  virtual plat::Region* GetSubtreeRegion(LE_SEQNCR_ElementRecord* element, const LE_REND_Surface* surface);
  virtual int IsElementInsideRect(LE_SEQNCR_ElementRecord* element, const plat::Rect* rect);
  virtual int GetElementBounds(LE_SEQNCR_ElementRecord* element, plat::Rect* out);
  // Maps both screen points back through the view and gives b - a (z = 0).
  virtual int MapPoints(std::uint32_t reserved, const plat::Point* a, const plat::Point* b, LE_MATH_Vector3D* out);
  virtual std::uint8_t GetCameraMode();
  virtual LE_REND_Surface* GetSurface();
  virtual int SetViewport(const plat::Rect* rect);
  virtual int SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target,
                        const LE_MATH_Vector3D* up, std::uint32_t value1, std::uint32_t value2, std::uint32_t value3);
  // Derived renderers release their own resources, then run the base body
  // (LE_REND_UnregisterRenderer). 0 when not registered.
  virtual int Unregister();

  std::uint8_t number = LE_REND_RENDERER_NONE;
  std::uint8_t mask = 0;
};

extern LI_REND_RendererClass* rend_registry[LE_REND_RENDERER_COUNT];

// 1 when registered under the number; 0 when the number is 5 or more or taken.
int LE_REND_RegisterRenderer(LI_REND_RendererClass* renderer, std::uint8_t number);
// The base body of Unregister: detaches the renderer's elements from the tree
// and frees its registry slot.
int LE_REND_UnregisterRenderer(LI_REND_RendererClass* renderer);
// Unregisters whatever renderer holds the number.
void LE_REND_RemoveRenderer(std::uint8_t number);
// The registered renderer under a number, or null.
LI_REND_RendererClass* LE_REND_GetRenderer(std::uint8_t number);

// Renderers that draw into one screen share their invalid areas: the one that
// invalidated a region hands it, with its present surface, to each registered
// renderer whose bit is in its notify mask (never itself); each takes it in
// InvalidateRegion when the surface names its own present surface. See
// L_Rend2D.h for the whole protocol.
void LE_REND_NotifyRegion(std::uint8_t notify_mask, const plat::Region& region, const LE_REND_Surface* surface);
