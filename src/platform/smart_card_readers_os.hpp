#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The PC/SC calls behind ListSmartCardReaders; each system has its own file
// (smart_card_readers_pcsclite.cpp, smart_card_readers_windows.cpp).
namespace vexo::platform::os {

// A PC/SC context, wide enough for the handle type of every system's PC/SC client.
using CardContextHandle = std::uintptr_t;

// Establishes a context with the PC/SC service in user scope; none when there is no service.
std::optional<CardContextHandle> EstablishUserCardContext();

void ReleaseCardContext(CardContextHandle context);

// Lists the readers of all groups into buffer, announcing capacity bytes; true on success.
bool ListCardReaders(CardContextHandle context, char* buffer, std::size_t capacity);

}  // namespace vexo::platform::os
