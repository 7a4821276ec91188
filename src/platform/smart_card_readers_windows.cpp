#include "platform/smart_card_readers.hpp"

#include <windows.h>
#include <winscard.h>

namespace vexo::platform {
namespace {

class CardContext {
public:
    CardContext() {
        established_ = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_) == SCARD_S_SUCCESS;
    }
    ~CardContext() {
        if (established_) SCardReleaseContext(context_);
    }
    CardContext(const CardContext&) = delete;
    CardContext& operator=(const CardContext&) = delete;

    bool established() const { return established_; }
    SCARDCONTEXT get() const { return context_; }

private:
    SCARDCONTEXT context_ = 0;
    bool established_ = false;
};

}  // namespace

bool ListSmartCardReaders(char* buffer, std::size_t capacity) {
    CardContext context;
    if (!context.established()) return false;
    DWORD length = static_cast<DWORD>(capacity);
    return SCardListReadersA(context.get(), nullptr, buffer, &length) == SCARD_S_SUCCESS;
}

}  // namespace vexo::platform
