#include "jni/java_text_sink.hpp"

#include <memory>
#include <new>

namespace vexo::jni {
namespace {

// A Java array kept between the operation that wrote it and the getter that hands it over. It is
// let go of on the thread of whichever native drops it, so it keeps the VM rather than an env.
class JavaArrayText final : public HeldText {
public:
    JavaArrayText(JNIEnv* env, jbyteArray array) : array_(static_cast<jbyteArray>(env->NewGlobalRef(array))) {
        if (env->GetJavaVM(&vm_) != JNI_OK) vm_ = nullptr;
    }
    ~JavaArrayText() override {
        JNIEnv* env = nullptr;
        if (array_ && vm_ && vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK)
            env->DeleteGlobalRef(array_);
    }
    JavaArrayText(const JavaArrayText&) = delete;
    JavaArrayText& operator=(const JavaArrayText&) = delete;

    bool valid() const { return array_ && vm_; }
    // A local reference for the native returning it.
    jbyteArray NewLocal(JNIEnv* env) const { return static_cast<jbyteArray>(env->NewLocalRef(array_)); }

private:
    JavaVM* vm_ = nullptr;
    jbyteArray array_;
};

}  // namespace

JavaTextSink::~JavaTextSink() {
    if (!array_) return;
    // A text not taken belongs to a failed operation: what was written of it may be a plaintext,
    // so it is zeroed before the array is let go of.
    static const jbyte kZeros[64 * 1024] = {};
    for (std::size_t at = 0; at < written_ && !env_->ExceptionCheck(); at += sizeof kZeros) {
        const std::size_t n = written_ - at < sizeof kZeros ? written_ - at : sizeof kZeros;
        env_->SetByteArrayRegion(array_, static_cast<jsize>(at), static_cast<jsize>(n), kZeros);
    }
    env_->DeleteLocalRef(array_);
}

bool JavaTextSink::Open(std::size_t length) {
    if (length > kMaxJavaArrayLength) return false;
    if (array_) env_->DeleteLocalRef(array_);
    written_ = 0;
    length_ = length;
    array_ = env_->NewByteArray(static_cast<jsize>(length));
    if (!array_) {
        // The JVM is out of memory: the native answers with its status instead of an exception.
        env_->ExceptionClear();
        throw std::bad_alloc();
    }
    return true;
}

void JavaTextSink::Write(const char* text, std::size_t count) {
    // A text never grows past the length it was opened with.
    if (!array_ || count == 0 || count > length_ - written_) return;
    env_->SetByteArrayRegion(array_, static_cast<jsize>(written_), static_cast<jsize>(count),
                             reinterpret_cast<const jbyte*>(text));
    written_ += count;
}

HandedText JavaTextSink::Take() {
    if (!array_) return HandedText();
    auto held = std::make_unique<JavaArrayText>(env_, array_);
    if (!held->valid()) throw std::bad_alloc();
    env_->DeleteLocalRef(array_);
    array_ = nullptr;
    return HandedText(std::move(held));
}

jbyteArray HandOverToJava(JNIEnv* env, ResultStorage& storage, HandedText& field) {
    if (const auto* held = dynamic_cast<const JavaArrayText*>(field.held.get())) {
        jbyteArray array = held->NewLocal(env);
        // Without a reference (the VM is out of memory) the text stays for a later call.
        if (array) field.held.reset();
        return array;
    }
    // A native text is base64 the library made, whole and without zero bytes: it goes as it is,
    // without a search for a terminator.
    if (field.text.size() > kMaxJavaArrayLength) {
        // The operations refuse results this long; one that got here anyway can never be taken,
        // and is none (getters never return null).
        storage.KeepAsSpare(field.text);
    }
    const auto n = static_cast<jsize>(field.text.size());
    jbyteArray array = env->NewByteArray(n);
    if (array && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(field.text.data()));
    // Without an array the text stays for a later call; otherwise its storage may serve the next
    // native text.
    if (array) storage.KeepAsSpare(field.text);
    return array;
}

}  // namespace vexo::jni
