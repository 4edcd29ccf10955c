#pragma once

#include "settings/general_options_model.hpp"

namespace ks {

// The options' windows.
class OptionsWindows {
 public:
  virtual ~OptionsWindows() = default;
  // The "General options" dialog over `model` (built on first use); true
  // when it was closed with OK.
  virtual bool RunGeneralOptions(GeneralOptionsModel& model,
                                 const GeneralOptionsContext& context) = 0;
};

}  // namespace ks
