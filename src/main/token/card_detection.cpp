#include "main/token/card_detection.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/token/driver_session.hpp"
#include "main/token/name_list.hpp"
#include "main/token/reader_check.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

constexpr unsigned int kLabelListCapacity = 4096;

}  // namespace

int CardTypeOfDriver(const char* moduleName) {
    const std::string_view name(moduleName ? moduleName : "");
    if (name.find("VEXOPKCS11") != std::string_view::npos) return 2;
    if (name.find("VEXODaVARPKCS11") != std::string_view::npos) return 1;
    if (name.find("dkck232.dll") != std::string_view::npos) return 4;
    return 3;
}

int DetectCard() {
    LibraryState& s = State();
    if (s.tokenType == 1) return 2;

    int result = 1;
    std::string chosenDriver;
    char labels[kLabelListCapacity];
    for (const std::string& name : SplitNameList(s.driverList.view(), kDriverListWorkLength)) {
        if (!IsReaderPresent()) {
            result = 2;
            break;
        }
        if (LoadDriver(name.c_str()) != 0) continue;
        std::memset(labels, 0, sizeof labels);
        if (ListTokens(labels, sizeof labels) != 0) continue;
        chosenDriver = name;
        break;
    }

    if (result != 2 && !chosenDriver.empty()) {
        s.cardType = CardTypeOfDriver(chosenDriver.c_str());
        const std::vector<std::string> names = SplitNameList(labels, sizeof labels - 1);
        if (!names.empty() && SelectToken(names.front().c_str()) == 0) result = 0;
    }
    if (result == 1) s.message.assign(msg::noToken);
    s.selected = std::make_unique<SelectedCert>();
    return result;
}

}  // namespace vexo
