/*
 * Appends records to one string, with lineStarted_ telling Field whether a separator is due.
 */
#include "jni/record_lines.hpp"

namespace vexo::jni {

RecordLines& RecordLines::Field(std::string_view value) {
    // A flag, not a look at text_: an empty first field followed by "a" must give a tab, then a.
    if (lineStarted_) text_ += '\t';
    lineStarted_ = true;
    for (const char c : value) {
        switch (c) {
            case '\t':
                text_ += "\\t";
                break;
            case '\n':
                text_ += "\\n";
                break;
            case '\r':
                text_ += "\\r";
                break;
            case '\\':
                text_ += "\\\\";
                break;
            default:
                text_ += c;
        }
    }
    return *this;
}

void RecordLines::EndRecord() {
    text_ += '\n';
    lineStarted_ = false;
}

}  // namespace vexo::jni
