#pragma once

// The library DLL loaded as a Windows JVM loads it (LoadLibrary), with its natives looked up by
// their exported names (GetProcAddress) and called through the test JNI environment.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "jni_environment.hpp"

namespace vexo::wintest {

class NativeLibrary {
public:
    explicit NativeLibrary(const std::wstring& path);
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The names in the DLL's export table, read from the loaded image.
    std::vector<std::string> ExportedNames() const;

    JniEnvironment& jni() { return jni_; }

    // Calls the native of the Java method `method` with the JNI environment, a null class and the
    // given Java arguments (jint and jbyteArray), checking the environment's rules afterwards.
    template <typename Result, typename... Args>
    Result Call(const std::string& method, Args... args) {
        using Native = Result(JNICALL*)(JNIEnv*, jclass, Args...);
        const std::string name = "Java_com_zelk_pkcs11_intf_jni_lib_" + method;
        auto native = reinterpret_cast<Native>(reinterpret_cast<void*>(GetProcAddress(module_, name.c_str())));
        if (!native) {
            std::fprintf(stderr, "FATAL: %s is not exported\n", name.c_str());
            std::exit(2);
        }
        std::vector<jbyteArray> arrays;
        (CollectArray(arrays, args), ...);
        jni_.BeforeCall(arrays);
        Result result = native(jni_.env(), nullptr, args...);
        jni_.AfterCall(method);
        return result;
    }

    // Shorthands for the two kinds of natives.
    jint Status(const std::string& method) { return Call<jint>(method); }
    std::string Text(const std::string& method) { return JniEnvironment::Bytes(Call<jbyteArray>(method)); }
    jbyteArray Array(const std::string& bytes) { return jni_.NewArray(bytes); }

private:
    template <typename T>
    static void CollectArray(std::vector<jbyteArray>& arrays, T value) {
        if constexpr (std::is_same_v<T, jbyteArray>) arrays.push_back(value);
    }

    HMODULE module_ = nullptr;
    JniEnvironment jni_;
};

}  // namespace vexo::wintest
