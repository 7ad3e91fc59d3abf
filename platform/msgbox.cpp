// Message boxes: the backend's modal box, or the presenter a test installed.
#include "platform/msgbox.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/log.h"

namespace plat {

namespace {
BoxPresenter& Presenter() {
  static BoxPresenter presenter;
  return presenter;
}
}  // namespace

void SetBoxPresenter(BoxPresenter presenter) { Presenter() = std::move(presenter); }

int ShowButtonBox(Window owner, const BoxRequest& request) {
  if (Presenter()) return Presenter()(request);
  // Also on the terminal, where a box may not be seen (no display).
  LOG_Info("%s: %s", request.title.c_str(), request.text.c_str());
  int answer = detail::CurrentWindowBackend()->ShowBox(detail::NativeOf(owner), request);
  for (const auto& b : request.buttons)
    if (b.id == answer) return answer;
  return request.default_id;
}

int MessageBox(Window owner, const std::string& text, const std::string& caption, std::uint32_t flags) {
  BoxRequest request;
  request.title = caption;
  request.text = text;
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      request.buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
      request.default_id = IDOK;
      break;
    case MB_YESNO:
      request.buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
      request.default_id = IDYES;
      break;
    default:
      request.buttons = {{IDOK, "OK"}};
      request.default_id = IDOK;
      break;
  }
  return ShowButtonBox(owner, request);
}

void MessageBeep() { detail::CurrentWindowBackend()->Beep(); }

}  // namespace plat
