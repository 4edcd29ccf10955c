/*
 * Filters Qt's log: the platform plugins' "does not support" warnings are dropped, and every other
 * message goes to the previously installed handler, or to stderr when there was none.
 */
#include "shell/ui/platform_notices.hpp"

#include <cstdio>

namespace ks::ui {
namespace {

QtMessageHandler g_next = nullptr;

void FilterPlatformNotices(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (IsPlatformNotice(type, message)) return;
  if (g_next != nullptr) {
    g_next(type, context, message);
    return;
  }
  const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
  std::fprintf(stderr, "%s\n", text.constData());
}

}  // namespace

bool IsPlatformNotice(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support "));
}

void InstallPlatformNoticeFilter() {
  const QtMessageHandler previous = qInstallMessageHandler(&FilterPlatformNotices);
  // A second install must not make the filter its own next handler, which would recurse.
  if (previous != &FilterPlatformNotices) g_next = previous;
}

}  // namespace ks::ui
