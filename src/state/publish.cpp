#include "state/publish.hpp"

#include <string_view>

namespace vexo {
namespace {

// Assigning writes the whole field; a text that is there already (most often none, after a
// success) is left as it is.
template <std::size_t Capacity>
void SetText(FixedText<Capacity>& field, std::string_view text) {
    if (field.view() != text) field.assign(text);
}

}  // namespace

void PublishResult(Report& report, Publish mode, int result, const OperationMessage& message) {
    report.opStatus = result;
    SetText(report.opMessage, message.view());
    if (mode != Publish::messageOnly) report.status = result;
    if (mode == Publish::statusAndMessage || !report.opMessage.empty())
        SetText(report.message, report.opMessage.view());
}

}  // namespace vexo
