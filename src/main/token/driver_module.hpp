#pragma once

#include <memory>
#include <string_view>

#include "state/cert_records.hpp"
#include "state/operation.hpp"
#include "state/token_settings.hpp"

namespace vexo {

// jniSetTokenType(2) with one driver module named by the caller (a path, or a name the system
// loader looks up) in place of the built-in list: the same settings, the same probe and the same
// answer, driverProbeFailed "No NAME Pkcs11 driver!" when it does not load. A name the driver list
// cannot carry (empty, a ',' in it, or longer than the list's 255 characters) is refused the same
// way before anything is recorded.
int UseDriverModule(Operation& op, std::string_view module, TokenSettings& settings,
                    std::unique_ptr<SdaFields>& sdaFields);

}  // namespace vexo
