/*
 * Serves the reader listing through WinSCard, turning its status codes into an empty optional or
 * false.
 */
#include "platform/smart_card_readers_os.hpp"

#include <windows.h>
#include <winscard.h>

namespace vexo::platform::os {

std::optional<CardContextHandle> EstablishUserCardContext() {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return std::nullopt;
    return static_cast<CardContextHandle>(context);
}

void ReleaseCardContext(CardContextHandle context) {
    SCardReleaseContext(static_cast<SCARDCONTEXT>(context));
}

bool ListCardReaders(CardContextHandle context, char* buffer, std::size_t capacity) {
    // Goes in as the room in buffer and comes back as the length of the list, which is not passed
    // on: the closing empty name marks the end.
    DWORD length = static_cast<DWORD>(capacity);
    return SCardListReadersA(static_cast<SCARDCONTEXT>(context), nullptr, buffer, &length) == SCARD_S_SUCCESS;
}

}  // namespace vexo::platform::os
