/*
 * Turns one SharedObjectRepair record into a translated log line, choosing the message by the
 * repair's kind. kRecreated, and any kind the switch does not return for, falls through to the
 * "made afresh" text.
 */
#include "ipc/shared_object_repair.hpp"

#include "texts/text_service.hpp"

namespace ks {

std::string RepairText(const TextService& texts, const SharedObjectRepair& repair) {
  switch (repair.kind) {
    case SharedObjectRepair::Kind::kResized:
      // found_size is the size another process left, size the one restored; both go in as strings
      // because every placeholder is %s.
      return FormatText(texts.Translate("Shared object %s had been changed to %s bytes by another "
                                        "process; its %s bytes were restored."),
                        repair.object, std::to_string(repair.found_size),
                        std::to_string(repair.size));
    case SharedObjectRepair::Kind::kMutexReset:
      return FormatText(texts.Translate("The mutex in shared object %s had been overwritten by "
                                        "another process; it was set up afresh."),
                        repair.object);
    case SharedObjectRepair::Kind::kRecreated: break;
  }
  return FormatText(
      texts.Translate("Shared object %s was left behind unusable by an earlier run; made afresh."),
      repair.object);
}

}  // namespace ks
