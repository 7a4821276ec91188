/*
 * Checks how PublishResult moves an operation's result into a Report. It records the result and
 * text in opStatus and opMessage, then updates the status and message that Java reads as the
 * Publish rule says. The Report is a local object in each test, so nothing carries over between
 * them.
 */
#include "state/publish.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/operation.hpp"
#include "state/report.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

OperationMessage MessageOf(const std::string& text) {
    OperationMessage message;
    message.assign(text);
    return message;
}

TEST(PublishResult, OperationFailureReachesJavaThroughPublish) {
    Report report;
    Operation op;
    // Fail only returns the status and keeps the text in op; the report changes when both are
    // passed to PublishResult.
    const int result = op.Fail(status::missingInput, msg::noHashDataSize);
    // Java sees nothing until the native publishes the result.
    EXPECT_EQ(0, report.status);
    EXPECT_TRUE(report.message.empty());
    PublishResult(report, Publish::statusAndMessage, result, op.message());
    EXPECT_EQ(status::missingInput, report.opStatus);
    EXPECT_EQ("no hash data Size!!", report.opMessage.view());
    EXPECT_EQ(status::missingInput, report.status);
    EXPECT_EQ("no hash data Size!!", report.message.view());

    // A following success empties the message Java reads.
    const Operation next;
    PublishResult(report, Publish::statusAndMessage, next.Ok(), next.message());
    EXPECT_EQ(0, report.opStatus);
    EXPECT_TRUE(report.opMessage.empty());
    EXPECT_EQ(0, report.status);
    EXPECT_TRUE(report.message.empty());
}

TEST(PublishResult, EachRuleOverAnEarlierFailure) {
    // The rows start from status 9 and "earlier". The status changes except under messageOnly. A
    // failure replaces the message under all three rules, even statusOnly, while a success empties
    // it only under statusAndMessage: statusOnly with result 0 gives status 0 but still "earlier".
    const struct {
        const char* what;
        Publish mode;
        int result;
        const char* opMessage;
        int status;           // what Java reads afterwards
        const char* message;  // the same
    } cases[] = {
        {"status and message, success", Publish::statusAndMessage, 0, "", 0, ""},
        {"status and message, failure", Publish::statusAndMessage, 7, "now", 7, "now"},
        {"message only, success", Publish::messageOnly, 0, "", 9, "earlier"},
        {"message only, failure", Publish::messageOnly, 7, "now", 9, "now"},
        {"status only, success", Publish::statusOnly, 0, "", 0, "earlier"},
        {"status only, failure", Publish::statusOnly, 7, "now", 7, "now"},
    };
    for (const auto& c : cases) {
        Report report;
        // Gives both Java fields a value that no row publishes, so a field left alone can be told
        // from one that was written.
        PublishResult(report, Publish::statusAndMessage, 9, MessageOf("earlier"));
        PublishResult(report, c.mode, c.result, MessageOf(c.opMessage));
        // The operation's own report is recorded whatever the rule.
        EXPECT_EQ(c.result, report.opStatus) << c.what;
        EXPECT_EQ(c.opMessage, report.opMessage.view()) << c.what;
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message.view()) << c.what;
    }
}

TEST(PublishResult, LongOperationMessageIsCutToTheJavaField) {
    Report report;
    // The cut happens on the way to the Java field: opMessage keeps all 3000 characters and
    // message the first 1023.
    PublishResult(report, Publish::statusAndMessage, 1, MessageOf(std::string(3000, 'm')));
    EXPECT_EQ(3000u, report.opMessage.length());
    EXPECT_EQ(1023u, report.message.length());
    EXPECT_EQ(std::string(1023, 'm'), report.message.view());
}

}  // namespace
}  // namespace vexo
