#pragma once

#include <memory>
#include <string>

namespace vexo {

// A result text kept where its receiver takes it without a copy (a Java array the natives made and
// wrote once), known here only as something let go of with the result.
class HeldText {
public:
    virtual ~HeldText() = default;
};

// A result that is handed to Java once: a text held for Java, or one made in native memory (small
// results, and where no Java array was at hand). Neither stands for "none"; Java then gets an
// empty array.
struct HandedText {
    std::string text;
    std::unique_ptr<HeldText> held;

    HandedText() = default;
    explicit HandedText(std::string native) : text(std::move(native)) {}
    explicit HandedText(std::unique_ptr<HeldText> javaText) : held(std::move(javaText)) {}

    bool empty() const { return !held && text.empty(); }
};

}  // namespace vexo
