// Modal message boxes: the plain box with standard buttons, and a box with
// buttons of the caller's own (the engine's error box). Tests install a
// scripted presenter that answers in place of the user.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

// Plain box flags and answers (Windows values).
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_ICONERROR = 0x10;
constexpr std::uint32_t MB_ICONWARNING = 0x30;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct BoxButton {
  int id = 0;
  std::string text;  // may hold several lines
};

struct BoxRequest {
  std::string title;
  std::string text;
  std::vector<BoxButton> buttons;
  int default_id = 0;
};

using BoxPresenter = std::function<int(const BoxRequest&)>;

// Replaces the backend's box by a presenter (null restores the backend).
void SetBoxPresenter(BoxPresenter presenter);

// Shows a modal box with the given buttons; returns the id of the button
// pressed, or the default id when no box can be shown.
int ShowButtonBox(Window owner, const BoxRequest& request);
// A plain box; returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(Window owner, const std::string& text, const std::string& caption, std::uint32_t flags);
// The default beep.
void MessageBeep();

}  // namespace plat
