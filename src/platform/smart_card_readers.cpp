/*
 * Lists the card readers within a context that lives for one call: CardContext establishes it, the
 * listing borrows its handle, and the destructor releases it.
 */
#include "platform/smart_card_readers.hpp"

#include <optional>

#include "platform/smart_card_readers_os.hpp"

namespace vexo::platform {
namespace {

// A PC/SC context, released when the holder goes.
class CardContext {
public:
    CardContext() : context_(os::EstablishUserCardContext()) {}
    ~CardContext() {
        if (context_) os::ReleaseCardContext(*context_);
    }
    // A copy would release the same context twice.
    CardContext(const CardContext&) = delete;
    CardContext& operator=(const CardContext&) = delete;

    bool established() const { return context_.has_value(); }
    // Call only when established() is true, since an empty optional must not be dereferenced.
    os::CardContextHandle get() const { return *context_; }

private:
    std::optional<os::CardContextHandle> context_;
};

}  // namespace

bool ListSmartCardReaders(char* buffer, std::size_t capacity) {
    CardContext context;
    if (!context.established()) return false;
    return os::ListCardReaders(context.get(), buffer, capacity);
}

}  // namespace vexo::platform
