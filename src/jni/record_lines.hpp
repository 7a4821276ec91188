#pragma once

#include <string>
#include <string_view>

namespace vexo::jni {

// Listings handed to Java as text: one record a line, its fields separated by tabs, and a tab,
// line end or backslash inside a field escaped (\t, \n, \r, \\), so that any field value survives.
class RecordLines {
public:
    RecordLines& Field(std::string_view value);
    RecordLines& Field(bool value) { return Field(std::string_view(value ? "1" : "0")); }
    RecordLines& Field(unsigned long value) { return Field(std::string_view(std::to_string(value))); }
    void EndRecord();
    const std::string& text() const { return text_; }

private:
    std::string text_;
    bool lineStarted_ = false;
};

}  // namespace vexo::jni
