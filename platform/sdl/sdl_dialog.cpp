// The dialog window: Dear ImGui over an SDL window and renderer of its own
// (the renderer draws ImGui's triangle lists),
// run modally until a button is pressed or the window is closed.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"

namespace plat {

namespace {

// Draws ImGui's lists with the SDL renderer's geometry call.
class Painter {
 public:
  // The renderer is borrowed and must outlive the painter, whose destructor frees a texture made
  // with it.
  explicit Painter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~Painter() {
    if (font_) SDL_DestroyTexture(font_);
  }
  // Builds the font atlas of the current ImGui context and uploads it. It has to succeed before
  // the first NewFrame, which needs a built atlas.
  bool Start() {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
    // R, G, B, A, the order ImGui delivers. At 4 bytes a pixel, a row of 512 pixels has a pitch of
    // 2048.
    font_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!font_) return false;
    SDL_UpdateTexture(font_, nullptr, pixels, 4 * w);
    SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    // ImGui hands this id back in the draw commands that use the atlas, and Paint casts it to a
    // texture again.
    ImGui::GetIO().Fonts->SetTexID(static_cast<ImTextureID>(font_));
    return true;
  }
  void Paint(const ImDrawData* data) {
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      const ImDrawVert* v = list->VtxBuffer.Data;
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) continue;
        // ImGui gives the right and bottom edges, SDL wants a size: (10, 20, 110, 70) becomes a
        // rectangle at 10, 20 of 100 by 50.
        const SDL_Rect clip{static_cast<int>(cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.y),
                            static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x),
                            static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
        SDL_RenderSetClipRect(renderer_, &clip);
        // Indices count from the command's own VtxOffset, so the three attribute pointers start at
        // base and the vertex count is what remains: 300 for 500 vertices and an offset of 200.
        // Position, colour and uv lie interleaved, hence the same stride for each.
        const ImDrawVert* base = v + cmd.VtxOffset;
        SDL_RenderGeometryRaw(renderer_, static_cast<SDL_Texture*>(cmd.GetTexID()), &base->pos.x, sizeof(ImDrawVert),
                              reinterpret_cast<const SDL_Color*>(&base->col), sizeof(ImDrawVert), &base->uv.x,
                              sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                              list->IdxBuffer.Data + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    // The clip is renderer state and would otherwise stay at the last command's rectangle.
    SDL_RenderSetClipRect(renderer_, nullptr);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* font_ = nullptr;
};

// Owns what a dialog creates, so an early return from SdlRunDialog frees just the parts that exist
// by then.
struct DialogWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ImGuiContext* context = nullptr;
  bool platform_ready = false;
  Painter* painter = nullptr;
  ImGuiContext* previous = nullptr;

  ~DialogWindow() {
    // The platform shutdown works on the current context, so the dialog's own is selected first.
    // The painter goes while its renderer still exists, and the renderer before its window.
    if (context) ImGui::SetCurrentContext(context);
    delete painter;
    if (platform_ready) ImGui_ImplSDL2_Shutdown();
    if (context) ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
};

// One frame of the dialog; the id of a button pressed in it, or 0.
int DrawControls(Dialog& dialog, std::vector<std::vector<char>>& text_buffers) {
  int pressed = 0;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    DialogControl& c = dialog.controls[i];
    // The index keeps controls with equal labels apart: every list is called "##list", and two
    // buttons may share a text.
    ImGui::PushID(static_cast<int>(i));
    switch (c.kind) {
      case DialogControlKind::Label:
        // Wrapped at the window's edge, so a long text is read whole.
        ImGui::TextWrapped("%s", c.text.c_str());
        break;
      case DialogControlKind::List: {
        const char* shown = c.items.empty() ? "" : c.items[static_cast<std::size_t>(c.selection)].c_str();
        ImGui::SetNextItemWidth(-1);
        if (ImGui::BeginCombo("##list", shown)) {
          for (std::size_t n = 0; n < c.items.size(); ++n) {
            if (ImGui::Selectable(c.items[n].c_str(), static_cast<int>(n) == c.selection)) {
              dialog.Select(c.id, static_cast<int>(n));
            }
          }
          ImGui::EndCombo();
        }
        break;
      }
      case DialogControlKind::Check:
        // ImGui has already written the new state to c.checked when on_change runs.
        if (ImGui::Checkbox(c.text.c_str(), &c.checked) && dialog.on_change) dialog.on_change(dialog, c.id);
        break;
      case DialogControlKind::Text: {
        std::vector<char>& buffer = text_buffers[i];
        // True only in a frame in which the text was edited; the value then takes the buffer up to
        // its terminating zero.
        if (ImGui::InputText(c.text.c_str(), buffer.data(), buffer.size())) {
          c.value = buffer.data();
          if (dialog.on_change) dialog.on_change(dialog, c.id);
        }
        break;
      }
      case DialogControlKind::Button:
        // As wide as its text needs, and never narrower than 80.
        if (ImGui::Button(c.text.c_str(), ImVec2(std::max(80.0f, ImGui::CalcTextSize(c.text.c_str()).x + 16.0f), 0)))
          pressed = c.id;
        // Puts the next control beside this one, so consecutive buttons form a row.
        ImGui::SameLine();
        break;
    }
    ImGui::PopID();
  }
  ImGui::End();
  return pressed;
}

}  // namespace

// Each round of the loop takes the waiting events, builds one ImGui frame and paints it, until a
// button's id or the closing of the window gives a non-zero answer. Failures during setup return
// the default id.
int detail::SdlRunDialog(Dialog& dialog) {
  // Without a screen nobody could answer: the dialog answers its default.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The driver is null while SDL's video part is not initialised.
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return dialog.default_id;
  DialogWindow w;
  w.window = SDL_CreateWindow(dialog.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, dialog.width,
                              dialog.height, SDL_WINDOW_SHOWN);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) {
    LOG_Warning("%s: no dialog window: %s", dialog.title.c_str(), SDL_GetError());
    return dialog.default_id;
  }
  w.previous = ImGui::GetCurrentContext();
  w.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(w.context);
  // Keeps ImGui from writing a settings file for the dialog.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsLight();
  w.platform_ready = ImGui_ImplSDL2_InitForSDLRenderer(w.window);
  if (w.platform_ready) {
    w.painter = new Painter(w.renderer);
    if (!w.painter->Start()) return dialog.default_id;
  } else {
    return dialog.default_id;
  }

  std::vector<std::vector<char>> text_buffers(dialog.controls.size());
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    // InputText edits a fixed buffer: 255 bytes and the terminating zero. Of a 300-byte value the
    // first 255 are shown, and the control's value keeps all 300 unless the user edits it.
    text_buffers[i].assign(256, '\0');
    const std::string& v = dialog.controls[i].value;
    v.copy(text_buffers[i].data(), text_buffers[i].size() - 1);
  }
  const Uint32 own_id = SDL_GetWindowID(w.window);
  bool quit_seen = false;
  int answer = 0;
  while (answer == 0) {
    SDL_Event e;
    // With a null event SDL waits without taking anything from the queue, so the loop below still
    // gets the event. The 50 ms limit keeps frames coming for things that change without input,
    // such as the caret.
    SDL_WaitEventTimeout(nullptr, 50);
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        // Only noted here: pushed back at once, it would be polled again and this inner loop would
        // not end.
        quit_seen = true;
        continue;
      }
      if (e.type == SDL_WINDOWEVENT && e.window.windowID == own_id && e.window.event == SDL_WINDOWEVENT_CLOSE)
        answer = dialog.default_id;
      // Events of the other windows wait: the dialog is modal.
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    if (answer) break;
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    answer = DrawControls(dialog, text_buffers);
    ImGui::Render();
    SDL_SetRenderDrawColor(w.renderer, 240, 240, 240, 255);
    SDL_RenderClear(w.renderer);
    w.painter->Paint(ImGui::GetDrawData());
    SDL_RenderPresent(w.renderer);
  }
  // Quitting belongs to the program's main loop, so the event is put back once the dialog has been
  // answered. Several quit events become one.
  if (quit_seen) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  return answer;
}

}  // namespace plat
