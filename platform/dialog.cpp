// Modal dialogs: the backend's window, or the presenter a test installed.
#include "platform/dialog.h"

#include <algorithm>

#include "platform/backend.h"

namespace plat {

namespace {
// Built at first use and returned by reference so that SetDialogPresenter can replace it. Empty
// means the backend shows the dialog.
DialogPresenter& Presenter() {
  static DialogPresenter presenter;
  return presenter;
}
}  // namespace

DialogControl* Dialog::Find(int id) {
  for (auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

void Dialog::Select(int id, int selection) {
  DialogControl* c = Find(id);
  if (!c || c->kind != DialogControlKind::List) return;
  // An empty list gives last = 0, which keeps the clamp's bounds in order. With three entries,
  // selection 7 becomes 2.
  const int last = std::max(0, static_cast<int>(c->items.size()) - 1);
  c->selection = std::clamp(selection, 0, last);
  if (on_change) on_change(*this, id);
}

void SetDialogPresenter(DialogPresenter presenter) { Presenter() = std::move(presenter); }

int RunDialog(Window owner, Dialog& dialog) {
  if (Presenter()) return Presenter()(dialog);
  const int answer = detail::CurrentWindowBackend()->ShowDialog(detail::NativeOf(owner), dialog);
  // A backend answer that is no button's id becomes the default. A presenter's answer is returned
  // as it is.
  for (const auto& c : dialog.controls)
    if (c.kind == DialogControlKind::Button && c.id == answer) return answer;
  return dialog.default_id;
}

}  // namespace plat
