#include "platform/module_loader.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/test_files.hpp"

namespace vexo {
namespace {

// Whether the system loader still holds the module, asked without loading it.
bool StillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(LoadedModule, NamesThatLoadNothing) {
    const test::TempFolder dir;
    const std::string missing = dir.file("missing.so");
    const std::string notAModule = dir.file("text.so");
    test::WriteFile(notAModule, "not a shared object");
    // No module of that name lies on the tests' search path.
    for (const char* name :
         {static_cast<const char*>(nullptr), "", missing.c_str(), notAModule.c_str(), "ICCDFCDLL.dll"}) {
        const platform::LoadedModule module(name);
        EXPECT_FALSE(module) << (name ? name : "no name");
        EXPECT_EQ(module.symbol("C_GetFunctionList"), nullptr) << (name ? name : "no name");
    }
}

TEST(LoadedModule, FindsTheModuleByPathOrAlongTheSearchPath) {
    // The tests' search path holds the fault-injecting module under the driver names.
    for (const char* name : {test::kFakeModule.c_str(), "VEXOPKCS11V3.dll"}) {
        const platform::LoadedModule module(name);
        ASSERT_TRUE(module) << name;
        EXPECT_NE(module.symbol("C_GetFunctionList"), nullptr) << name;
        EXPECT_EQ(module.symbol("C_NoSuchFunction"), nullptr) << name;
    }
}

TEST(LoadedModule, UnloadsWhenTheLastHolderGoes) {
    const std::string& path = test::kFakeModule;
    ASSERT_FALSE(StillLoaded(path));
    {
        platform::LoadedModule first(path.c_str());
        ASSERT_TRUE(first);
        EXPECT_TRUE(StillLoaded(path));

        // A move hands the module over: the source is empty and the module stays loaded.
        platform::LoadedModule second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.symbol("C_GetFunctionList"), nullptr);
        ASSERT_TRUE(second);
        EXPECT_NE(second.symbol("C_GetFunctionList"), nullptr);
        EXPECT_TRUE(StillLoaded(path));

        // Taking another module unloads the one held before.
        second = platform::LoadedModule(test::kNoFunctionListModule.c_str());
        EXPECT_TRUE(second);
        EXPECT_FALSE(StillLoaded(path));

        first = platform::LoadedModule(path.c_str());
        EXPECT_TRUE(StillLoaded(path));
        first.reset();
        EXPECT_FALSE(first);
        EXPECT_FALSE(StillLoaded(path));

        first = platform::LoadedModule(path.c_str());
        EXPECT_TRUE(StillLoaded(path));
    }
    EXPECT_FALSE(StillLoaded(path));
}

}  // namespace
}  // namespace vexo
