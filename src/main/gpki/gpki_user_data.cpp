#include "main/gpki/gpki_user_data.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/card_library.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"

namespace vexo {
namespace {

// The card found through VEXODaVARPKCS11V3.dll, the one card whose user data can be read.
constexpr CardType kCardWithUserData = CardType::daVar;

// The byte the card library fills the rest of the delivered data with.
constexpr unsigned char kFillByte = 0xFF;

}  // namespace

std::optional<int> ReadGPKIUserData(Operation& op, CardType cardType, const char* first, const char* second,
                                    GpkiUserData& data) {
    if (cardType != kCardWithUserData) return std::nullopt;
    data = GpkiUserData{};  // zero-filled, nothing delivered

    const platform::ReadUserDataFunction readUserData = platform::CardLibraryReadUserData();
    if (!readUserData) return op.Fail(status::gpkiCardLibraryMissing, msg::gpkiNoCardLibrary);

    const char* firstText = first ? first : "";
    const char* secondText = second ? second : "";
    const auto firstLength = static_cast<std::int32_t>(std::strlen(firstText));
    std::int32_t count = static_cast<std::int32_t>(GpkiUserData::kCapacity);
    const std::int32_t result = readUserData(0, firstText, firstLength, secondText, data.bytes, &count);

    // A count beyond the buffer counts as the whole buffer and a negative one as nothing, so that
    // no byte past the buffer is ever read.
    data.length = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), GpkiUserData::kCapacity);
    if (result != 0) {
        // A failed read keeps what the card library left; it counts only when it reported a length.
        data.delivered = data.length < GpkiUserData::kCapacity;
        return op.Fail(result, "");  // the card library's own code, without a text of ours
    }
    // The trailing fill goes; the first two bytes always stay, and data without fill keeps its
    // delivered length.
    while (data.length > 2 && data.bytes[data.length - 1] == kFillByte) --data.length;
    data.delivered = true;
    return op.Ok();
}

std::string GPKIUserDataText(CardType cardType, const GpkiUserData& data) {
    std::string text;
    if (cardType != kCardWithUserData || !data.delivered || data.length == 0 || data.bytes[0] == 0) return text;
    EncodeBase64Text(data.bytes, data.length, text);  // 4096 bytes always fit a base64 text
    return text;
}

}  // namespace vexo
