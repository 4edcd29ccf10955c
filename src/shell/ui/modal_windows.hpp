#pragma once

#include "common/ui/dismissable.hpp"

namespace ks::ui {

// Closes the window that holds the application modal, as its Cancel or
// Close would: a dialog is rejected, a question is answered No (or Cancel
// where it has no No). True when there was one. A window that asks
// something more as it closes holds the application again; call this until
// it returns false.
bool DismissModalWindow();

}  // namespace ks::ui
