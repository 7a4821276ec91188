#pragma once

#include <jni.h>

#include <cstddef>

#include "state/handed_text.hpp"
#include "state/result_storage.hpp"
#include "util/text_sink.hpp"

namespace vexo::jni {

// A text written once, piece by piece, into the Java array that its getter hands over: opening
// makes the array with the text's exact length (a text no array can hold is refused before
// anything is written; an array the JVM cannot make is a lack of memory, thrown as
// std::bad_alloc). Take gives the written text for keeping; a sink not taken zeroes what was
// written (it may be a plaintext) and lets its array go. No piece may be written while a critical
// region is open.
class JavaTextSink final : public TextSink {
public:
    explicit JavaTextSink(JNIEnv* env) : env_(env) {}
    ~JavaTextSink() override;
    JavaTextSink(const JavaTextSink&) = delete;
    JavaTextSink& operator=(const JavaTextSink&) = delete;

    bool Open(std::size_t length) override;
    void Write(const char* text, std::size_t count) override;

    // The text written, kept for its getter; empty when nothing was opened.
    HandedText Take();

private:
    JNIEnv* env_;
    jbyteArray array_ = nullptr;
    std::size_t length_ = 0;
    std::size_t written_ = 0;
};

// Hands a result over whole: a text held in a Java array is given as that array, a native text
// (it holds no zero byte) is copied into a new one. The field is emptied once Java holds its
// array; a native text's storage may serve the next native text.
jbyteArray HandOverToJava(JNIEnv* env, ResultStorage& storage, HandedText& field);

}  // namespace vexo::jni
