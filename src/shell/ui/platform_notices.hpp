#pragma once

#include <QString>
#include <QtGlobal>

namespace ks::ui {

// The offscreen and minimal platform plugins say on every window operation
// they cannot carry out ("This plugin does not support raise()",
// "... propagateSizeHints()"). They are not the program's messages and
// nothing can be done about them.
bool IsPlatformNotice(QtMsgType type, const QString& message);

// Installs a Qt message handler that drops those notices and hands every
// other message to the handler that was installed before it.
void InstallPlatformNoticeFilter();

}  // namespace ks::ui
