#include "state/publish.hpp"

namespace vexo {

void PublishResult(Report& report, Publish mode, int result, const OperationMessage& message) {
    report.opStatus = result;
    report.opMessage.assign(message.view());
    if (mode != Publish::messageOnly) report.status = result;
    if (mode == Publish::statusAndMessage || !report.opMessage.empty()) report.message.assign(report.opMessage.view());
}

}  // namespace vexo
