// Modal dialogs: a small window of its own holding labels, drop-down lists,
// check boxes, text fields and buttons, run until a button is pressed or the
// window is closed. Tests install a scripted presenter that answers in place
// of the user; without a display the dialog answers its default.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

enum class DialogControlKind { Label, List, Check, Text, Button };

struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::Label;
  std::string text;                // label, check box or button text
  std::vector<std::string> items;  // a list's entries
  int selection = 0;               // a list's chosen entry
  bool checked = false;
  std::string value;  // a text field's contents

  static DialogControl Of(int id, DialogControlKind kind, std::string text = {}) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    return c;
  }
};

struct Dialog {
  std::string title;
  int width = 320;  // pixels
  int height = 200;
  std::vector<DialogControl> controls;
  // The answer when the window is closed, or when no dialog can be shown.
  int default_id = 0;
  // Called after the user changed a control (its id), so lists can follow each other.
  std::function<void(Dialog&, int id)> on_change;

  DialogControl* Find(int id);
  // What a user's choice does: sets the list's selection (clamped) and tells on_change.
  void Select(int id, int selection);
};

using DialogPresenter = std::function<int(Dialog&)>;
// Replaces the backend's dialog by a presenter (null restores the backend).
void SetDialogPresenter(DialogPresenter presenter);
// Shows the dialog modally; returns the id of the button pressed (or default_id).
int RunDialog(Window owner, Dialog& dialog);

}  // namespace plat
