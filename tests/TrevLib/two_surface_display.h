// A display of two memory surfaces of one format, standing in for the 3D
// layer in the engine's drawing tests.
#pragma once
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "platform/display.h"

// A display of two memory surfaces of one format, standing in for the 3D layer.
struct TwoSurfaceDisplay {
  static int& Depth() {
    static int depth = 16;
    return depth;
  }
  static plat::DisplaySurface*& Primary() {
    static plat::DisplaySurface* s = nullptr;
    return s;
  }
  static plat::DisplaySurface*& Render() {
    static plat::DisplaySurface* s = nullptr;
    return s;
  }
  static plat::DisplayObject*& Object() {
    static plat::DisplayObject* o = nullptr;
    return o;
  }
  static int Initialise(plat::Window, int width, int height, int, int, int, int) {
    if (Object()) ShutDown();  // set up again
    Object() = plat::CreateDisplayObject();
    plat::SurfaceDesc d;
    d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.format = Depth() == 16 ? plat::FormatRGB565() : plat::FormatXRGB8888();
    d.caps = plat::CAPS_OFFSCREENPLAIN;
    return Object()->CreateSurface(d, &Primary()) == plat::DD_OK &&
           Object()->CreateSurface(d, &Render()) == plat::DD_OK;
  }
  static int ShutDown() {
    Primary()->Release();
    Render()->Release();
    Object()->Release();
    Primary() = Render() = nullptr;
    Object() = nullptr;
    return 1;
  }
  static void Install() {
    LE_GRAFIX_DisplayHooks hooks;
    hooks.initialise = Initialise;
    hooks.shut_down = ShutDown;
    hooks.primary_surface = [] { return Primary(); };
    hooks.render_surface = [] { return Render(); };
    hooks.direct_draw = [] { return Object(); };
    LE_GRAFIX_InstallDisplayHooks(hooks);
  }

  // Starts the graphics module on this display at a depth; 1 on success.
  static int Start(int depth, int width, int height) {
    Depth() = depth;
    Install();
    main_window = nullptr;
    grafix_window_rect = plat::Rect{0, 0, width, height};
    return LE_GRAFIX_InitSystem(width, height, 1, 0, 2, 28, 0, 0);
  }
  static void Stop() {
    LI_GRAFIX_RemoveSystem();
    LE_GRAFIX_InstallDisplayHooks(LE_GRAFIX_DisplayHooks{});
  }
};
