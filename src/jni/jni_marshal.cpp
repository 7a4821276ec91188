#include "jni/jni_marshal.hpp"

#include <openssl/crypto.h>
#include <cstring>
#include <optional>

namespace vexo::jni {
namespace {

jint UsableLength(JNIEnv* env, jbyteArray array, jint length) {
    if (!array || length <= 0) return 0;
    const jint arrayLength = env->GetArrayLength(array);
    return length < arrayLength ? length : arrayLength;
}

const unsigned char kEmpty[1] = {0};

// A Java array's length for n bytes; none when no Java array can be that long.
std::optional<jsize> JavaLength(std::size_t n) {
    if (n > kMaxJavaArrayLength) return std::nullopt;
    return static_cast<jsize>(n);
}

}  // namespace

ArgumentBuffer::ArgumentBuffer(JNIEnv* env, jbyteArray array, jint length) {
    if (!array) return;
    const jint n = UsableLength(env, array, length);
    bytes_.reset(new unsigned char[static_cast<std::size_t>(n) + 1]);
    if (n > 0) env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(bytes_.get()));
    bytes_[n] = 0;
    size_ = static_cast<std::size_t>(n);
}

ArgumentBuffer::~ArgumentBuffer() {
    // Arguments may be PINs or keys: nothing of them stays behind in freed memory.
    if (bytes_) OPENSSL_cleanse(bytes_.get(), size_ + 1);
}

ArrayView::ArrayView(JNIEnv* env, jbyteArray array, jint length) : env_(env), array_(array) {
    if (!array) return;
    const jint n = UsableLength(env, array, length);
    if (n == 0) {
        bytes_ = kEmpty;
        return;
    }
    elements_ = env->GetPrimitiveArrayCritical(array, nullptr);
    if (!elements_) return;
    bytes_ = static_cast<const unsigned char*>(elements_);
    size_ = static_cast<std::size_t>(n);
}

ArrayView::~ArrayView() {
    Release();
}

void ArrayView::Release() {
    // JNI_ABORT: the array was only read, nothing to copy back.
    if (elements_) env_->ReleasePrimitiveArrayCritical(array_, elements_, JNI_ABORT);
    elements_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
}

JavaArraySource::JavaArraySource(JNIEnv* env, jbyteArray array, jint length)
    : env_(env), array_(array), size_(static_cast<std::size_t>(UsableLength(env, array, length))) {}

void JavaArraySource::CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const {
    // Within the array's first size_ bytes, a count that came from a jint: both fit a jsize.
    if (n > 0)
        env_->GetByteArrayRegion(array_, static_cast<jsize>(offset), static_cast<jsize>(n),
                                 reinterpret_cast<jbyte*>(out));
}

jbyteArray TextToJava(JNIEnv* env, std::string_view text) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    // Texts no Java array can hold are none (getters never return null).
    const jsize n = JavaLength(text.size()).value_or(0);
    jbyteArray array = env->NewByteArray(n);
    if (array && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(text.data()));
    return array;
}

jbyteArray TextToJava(JNIEnv* env, const char* text) {
    return TextToJava(env, std::string_view(text ? text : ""));
}

jbyteArray BytesToJava(JNIEnv* env, const std::vector<unsigned char>& bytes) {
    // Bytes no Java array can hold are none (getters never return null).
    const jsize n = JavaLength(bytes.size()).value_or(0);
    jbyteArray array = env->NewByteArray(n);
    if (array && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

jbyteArray HandOverToJava(JNIEnv* env, std::vector<unsigned char>& field, TextKind kind) {
    jbyteArray array = BytesToJava(env, field);
    // Without an array (the VM is out of memory) the bytes stay for a later call.
    if (!array) return array;
    if (kind == TextKind::plaintext && !field.empty()) OPENSSL_cleanse(field.data(), field.size());
    std::vector<unsigned char>().swap(field);
    return array;
}

}  // namespace vexo::jni
