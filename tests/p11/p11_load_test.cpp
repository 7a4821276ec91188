// Driver module loading, the library context and the layer's error texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/p11_test_support.hpp"

namespace vexo::test {
namespace {

// Loads and unloads PKCS#11 driver modules through a library context and checks what a caller
// sees: the returned code, the earliest queued OpenSSL error, the context's fields and whether the
// module is still loaded. The tests use the SoftHSM module and a fake module whose answers come
// from a scenario, which is set up before the load and whose call log is read afterwards. A load
// first obtains the module's function list and then initialises it, and the two stages leave
// different state behind when they fail. The fixture empties the error queue first, because the
// assertions read the earliest entry.
class ContextLoad : public ::testing::Test {
protected:
    void SetUp() override { ERR_clear_error(); }
};

TEST_F(ContextLoad, LayerErrorsNameTheLibraryTheFunctionAndTheReason) {
    PKCS11_load_error_strings();
    PKCS11_load_error_strings();  // the second call changes nothing

    // The printed code packs the library number from bit 23 upwards and the reason below it:
    // 0x400000A0 is library 128 with reason 0xA0, the value of CKR_PIN_INCORRECT.
    PKCS11_put_error(P11Function::login, CKR_PIN_INCORRECT);
    EXPECT_EQ("error:400000A0:PKCS11 library:PKCS11_login:PIN incorrect", ReportedErrorText());

    // Function 50 has no text of its own; vendor codes keep their low 12 bits.
    PKCS11_put_error(P11Function::findTokenSlot, kReasonNoTokenAvailable);
    EXPECT_EQ("error:40000407:PKCS11 library:func(50):no token available", ReportedErrorText());
    // 0x80000101 & 0xFFF is 0x101, so the vendor code borrows the text of the standard
    // CKR_USER_NOT_LOGGED_IN.
    PKCS11_put_error(P11Function::rsaSign, 0x80000101UL);
    EXPECT_EQ("error:40000101:PKCS11 library:PKCS11_rsa_sign:User not logged in", ReportedErrorText());
    PKCS11_put_error(P11Function::getAttribute, CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ("error:40000150:PKCS11 library:PKCS11_get_attribute:Buffer too small", ReportedErrorText());
    // Reading an error's text takes it off the queue, so four errors put and four read leave
    // nothing.
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(ContextLoad, SoftHsmLoadsAndNamesItself) {
    SoftHsmToken token;
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    ASSERT_TRUE(ctx);
    EXPECT_FALSE(ctx->manufacturer);
    ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kSoftHsmModule.c_str()));
    // SoftHSM queues errors of its own while it initialises; none of them is left behind.
    EXPECT_EQ(0UL, ERR_peek_error());
    EXPECT_STREQ("SoftHSM", ctx->manufacturer.get());
    EXPECT_STREQ("Implementation of PKCS11", ctx->description.get());
    EXPECT_NE(nullptr, ctx->priv->functionList);
    PKCS11_CTX_unload(ctx.get());
    EXPECT_FALSE(ctx->priv->module);
    // Asks by path, independently of the context's own record, so a handle dropped without closing
    // the library would show here.
    EXPECT_FALSE(ModuleIsLoaded(kSoftHsmModule));
    PKCS11_CTX_unload(ctx.get());  // nothing left to unload
}

TEST_F(ContextLoad, ModulesThatCannotServeFailWithoutStayingLoaded) {
    FakeScenario refusing("answer C_GetFunctionList CKR_GENERAL_ERROR\n");
    const std::string missing = std::string(VEXO_TEST_WORK_DIR) + "/no-such-module.so";
    // A file that exists but holds text, so opening it as a shared library fails.
    const std::string notAModule = refusing.file("scenario.txt");
    for (const std::string& name : {missing, notAModule, kNoFunctionListModule, kFakeModule}) {
        SCOPED_TRACE(name);
        Pkcs11CtxPtr ctx = PKCS11_CTX_new();
        // The four causes share one reason, and the context ends without a module, so there is
        // nothing to unload afterwards.
        EXPECT_EQ(kReasonUnableToLoadModule, PKCS11_CTX_load(ctx.get(), name.c_str()));
        QueuedError error = EarliestError();
        EXPECT_EQ(PKCS11_ERR_LIB, error.library());
        EXPECT_EQ(0x401, error.reason());  // not 0x403, even for a missing symbol
        EXPECT_EQ("PKCS11_CTX_load", error.function);
        EXPECT_FALSE(ctx->priv->module);
        EXPECT_FALSE(ModuleIsLoaded(name));
        ERR_clear_error();
    }
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    EXPECT_EQ(kReasonUnableToLoadModule, PKCS11_CTX_load(ctx.get(), nullptr));
    EXPECT_EQ(0x401, EarliestError().reason());
}

TEST_F(ContextLoad, RefusedInitialisationKeepsTheModuleUntilUnload) {
    struct Case {
        const char* scenario;
        CK_RV result;
        int reason;  // of the queued error
    };
    // These three fail after the function list was obtained, which is why the module stays with
    // the context, unlike in the test above. In the last case 0x80001005 & 0xFFF is 0x005.
    const Case cases[] = {
        {"answer C_Initialize CKR_CRYPTOKI_ALREADY_INITIALIZED\n", CKR_CRYPTOKI_ALREADY_INITIALIZED, 0x191},
        {"answer C_GetInfo CKR_GENERAL_ERROR\n", CKR_GENERAL_ERROR, 0x5},
        // A vendor code is returned whole; the queued error keeps its low 12 bits.
        {"answer C_Initialize 0x80001005\n", 0x80001005UL, 0x5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        FakeScenario scenario(c.scenario);
        Pkcs11CtxPtr ctx = PKCS11_CTX_new();
        EXPECT_EQ(c.result, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
        EXPECT_EQ(c.reason, EarliestError().reason());
        EXPECT_EQ("PKCS11_CTX_load", EarliestError().function);
        EXPECT_TRUE(ctx->priv->module);
        EXPECT_TRUE(ModuleIsLoaded(kFakeModule));
        EXPECT_FALSE(ctx->manufacturer);
        PKCS11_CTX_unload(ctx.get());
        ctx.reset();
        EXPECT_FALSE(ModuleIsLoaded(kFakeModule));
        ERR_clear_error();
    }

    // After that a fresh context loads a module again.
    SoftHsmToken token;
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    EXPECT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kSoftHsmModule.c_str()));
    PKCS11_CTX_unload(ctx.get());
}

TEST_F(ContextLoad, SecondLoadIsRefusedAndLeavesTheFirstModule) {
    FakeScenario scenario("library manufacturer=\"First Vendor\"\n");
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
    CK_FUNCTION_LIST_PTR functions = ctx->priv->functionList;

    // A refused load must not touch the working one, so the function list and the manufacturer are
    // compared with those of the first load, and the log must show a single C_Initialize.
    EXPECT_EQ(kReasonAlreadyLoaded, PKCS11_CTX_load(ctx.get(), kSoftHsmModule.c_str()));
    EXPECT_EQ(0x402, EarliestError().reason());
    EXPECT_EQ("error:40000402:PKCS11 library:PKCS11_CTX_load:Already loaded module for PKCS11 context",
              ReportedErrorText());
    EXPECT_EQ(functions, ctx->priv->functionList);
    EXPECT_STREQ("First Vendor", ctx->manufacturer.get());
    EXPECT_FALSE(ModuleIsLoaded(kSoftHsmModule));
    EXPECT_EQ(1, scenario.count("C_Initialize"));
    PKCS11_CTX_unload(ctx.get());
    EXPECT_EQ(1, scenario.count("C_Finalize"));
}

TEST_F(ContextLoad, ModuleTextsLoseOnlyTheirTrailingBlanks) {
    struct Case {
        const char* manufacturer;
        const char* expected;
    };
    // PKCS#11 pads this 32-byte field with blanks and adds no terminator. The second text fills it
    // exactly, so its copy needs a 33rd byte for the zero.
    const Case cases[] = {
        {"\"\"", ""},  // 32 blanks
        {"\"Thirty-two characters fill it up\"", "Thirty-two characters fill it up"},
        {"\"  Leading blanks stay\"", "  Leading blanks stay"},
        {"\"Inner  blanks stay  \"", "Inner  blanks stay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manufacturer);
        FakeScenario scenario(std::string("library manufacturer=") + c.manufacturer + " description=Plain\n");
        Pkcs11CtxPtr ctx = PKCS11_CTX_new();
        ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
        EXPECT_STREQ(c.expected, ctx->manufacturer.get());
        EXPECT_STREQ("Plain", ctx->description.get());
        PKCS11_CTX_unload(ctx.get());
    }

    // Only blanks are dropped: a zero byte before them stays in the copy.
    const unsigned char field[8] = {'A', 'B', 0, ' ', 'C', ' ', ' ', ' '};
    CryptoText text = PKCS11_dup_trimmed(field, sizeof field);
    ASSERT_TRUE(text);
    // Five of the eight bytes remain, and the sixth one compared is the terminator. A string
    // comparison would stop at the zero after AB and miss the rest.
    EXPECT_EQ(0, std::memcmp("AB\0 C", text.get(), 6));
}

TEST_F(ContextLoad, FreeingALoadedContextFinalisesAndUnloads) {
    FakeScenario scenario("");
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
    // No unload call precedes this: the context's deleter has to do both steps.
    ctx.reset();
    EXPECT_EQ(1, scenario.count("C_Finalize"));
    EXPECT_FALSE(ModuleIsLoaded(kFakeModule));
}

TEST_F(ContextLoad, ModuleRecordsAndAllocationHelpers) {
    EXPECT_EQ(CKR_ARGUMENTS_BAD, PKCS11_unload_module(nullptr));
    PKCS11_MODULE notLoaded;  // no magic value: left alone
    EXPECT_EQ(CKR_ARGUMENTS_BAD, PKCS11_unload_module(&notLoaded));

    FakeScenario scenario("");
    CK_FUNCTION_LIST_PTR functions = nullptr;
    Pkcs11ModulePtr module = PKCS11_load_module(kFakeModule.c_str(), &functions);
    ASSERT_TRUE(module);
    EXPECT_EQ(kModuleMagic, module->magic);
    EXPECT_NE(nullptr, functions);
    // release() hands the record over to the unload, so the smart pointer does not dispose of it a
    // second time.
    EXPECT_EQ(CKR_OK, PKCS11_unload_module(module.release()));
    EXPECT_FALSE(ModuleIsLoaded(kFakeModule));
    EXPECT_FALSE(PKCS11_load_module(nullptr, &functions));

    // A request for zero bytes yields null, not an empty block, so null here does not mean that
    // memory ran out.
    EXPECT_FALSE(PKCS11_alloc_zeroed(0));
    CryptoBytes bytes = PKCS11_alloc_zeroed(64);
    ASSERT_TRUE(bytes);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0, bytes.get()[i]);
}

}  // namespace
}  // namespace vexo::test
