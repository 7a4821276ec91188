#include "main/token/card_detection.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/token/driver_session.hpp"
#include "main/token/name_list.hpp"
#include "main/token/reader_check.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

constexpr unsigned int kLabelListCapacity = 4096;

}  // namespace

CardType CardTypeOfDriver(const char* moduleName) {
    const std::string_view name(moduleName ? moduleName : "");
    if (name.find("VEXOPKCS11") != std::string_view::npos) return CardType::vexo;
    if (name.find("VEXODaVARPKCS11") != std::string_view::npos) return CardType::daVar;
    if (name.find("dkck232.dll") != std::string_view::npos) return CardType::dkck232;
    return CardType::other;
}

CardStatus DetectCard(Operation& op, const TokenSettings& settings, bool& cryptoReady, CardSession& card,
                      Selection& selection) {
    if (settings.tokenType == TokenType::software) return CardStatus::noReaderOrSoftToken;

    CardStatus result = CardStatus::noToken;
    std::string chosenDriver;
    char labels[kLabelListCapacity];
    for (const std::string& name : SplitNameList(settings.driverList.view(), kDriverListWorkLength)) {
        if (!IsReaderPresent()) {
            result = CardStatus::noReaderOrSoftToken;
            break;
        }
        // A driver that does not load or shows no token is passed over for the next one.
        if (LoadDriver(op, cryptoReady, card, name.c_str()) != status::ok) {
            op.ForgetFailure();
            continue;
        }
        std::memset(labels, 0, sizeof labels);
        if (ListTokens(op, card, labels, sizeof labels) != status::ok) {
            op.ForgetFailure();
            continue;
        }
        chosenDriver = name;
        break;
    }
    if (result != CardStatus::noReaderOrSoftToken && !chosenDriver.empty()) {
        card.cardType = CardTypeOfDriver(chosenDriver.c_str());
        // The first label is the one asked for; SelectToken then takes the last slot that carries
        // it, so of several tokens with one label the last listed is used.
        const std::vector<std::string> names = SplitNameList(labels, sizeof labels - 1);
        if (!names.empty() && SelectToken(op, card, names.front().c_str()) == status::ok)
            result = CardStatus::tokenSelected;
        op.ForgetFailure();
    }
    selection.selected = std::make_unique<SelectedCert>();
    // Only "no token" reaches Java's message; the other answers leave it as it was.
    if (result == CardStatus::noToken) op.Fail(static_cast<int>(result), msg::noToken);
    return result;
}

}  // namespace vexo
