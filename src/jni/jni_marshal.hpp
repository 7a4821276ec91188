#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/result_storage.hpp"
#include "util/byte_source.hpp"

namespace vexo::jni {

// A byte-array argument copied into a native buffer of n + 1 bytes whose last byte is zero, so
// that text operations see a zero-terminated text and data operations see all n bytes. A length
// below 0 counts as 0 and one beyond the array as the array's length. A null array gives no buffer
// at all; a copy that cannot be allocated throws, and the native reports it.
class ArgumentBuffer {
public:
    ArgumentBuffer(JNIEnv* env, jbyteArray array, jint length);
    ~ArgumentBuffer();
    ArgumentBuffer(const ArgumentBuffer&) = delete;
    ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;

    const unsigned char* bytes() const { return bytes_.get(); }
    const char* text() const { return reinterpret_cast<const char*>(bytes()); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

// Read-only access to the first n bytes of a byte array in place, for operations that only read
// their data: the same bytes an ArgumentBuffer would hold, without copying them. The array stays
// pinned, and the collector held off for every Java thread, until the view is released: fit for
// one short pass (a digest), not for the cipher. No other JNI call may be made meanwhile.
class ArrayView {
public:
    ArrayView(JNIEnv* env, jbyteArray array, jint length);
    ~ArrayView();
    ArrayView(const ArrayView&) = delete;
    ArrayView& operator=(const ArrayView&) = delete;

    // Null for a null array; a pointer to a zero byte for an empty one.
    const unsigned char* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }
    // Lets go of the array at once, once its bytes are no longer read; they are gone then.
    void Release();

private:
    JNIEnv* env_;
    jbyteArray array_;
    void* elements_ = nullptr;
    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// The first n bytes of a byte array (counted as for an ArgumentBuffer; a null array has none), read
// piece by piece as an operation asks for them: the array is neither copied whole nor pinned.
class JavaArraySource final : public ByteSource {
public:
    JavaArraySource(JNIEnv* env, jbyteArray array, jint length);
    std::size_t size() const override { return size_; }
    bool present() const override { return array_ != nullptr; }
    void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const override;

private:
    JNIEnv* env_;
    jbyteArray array_;
    std::size_t size_ = 0;
};

// A new Java byte array holding the text up to its first zero byte; empty for an empty text and
// for a text no Java array can hold.
jbyteArray TextToJava(JNIEnv* env, std::string_view text);
jbyteArray TextToJava(JNIEnv* env, const char* text);
// A new Java byte array holding the bytes as they are, zero bytes included.
jbyteArray BytesToJava(JNIEnv* env, const std::vector<unsigned char>& bytes);
// Hands bytes over whole: the field is emptied (and its memory let go, wiped first for a
// plaintext) once Java holds its copy.
jbyteArray HandOverToJava(JNIEnv* env, std::vector<unsigned char>& field, TextKind kind);

}  // namespace vexo::jni
