// Slot and token listing, token selection by label, sessions, login and logout.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/p11_test_support.hpp"

namespace vexo::test {
namespace {

// Drives the PKCS11_* wrapper functions against a scripted fake driver, and in the last test
// against SoftHSM. A test writes a scenario text, loads the driver and then checks the results,
// the slot and token state, the queued OpenSSL errors and, in places, the calls the driver saw.
// The scenario has to exist before the driver is loaded, because loading already lists the slots.
// The OpenSSL error queue is shared by the tests that run in a thread, so it is emptied before a
// test and between table rows that may leave errors.
class Slots : public ::testing::Test {
protected:
    // An error left by an earlier test would otherwise be taken for the earliest one here, or
    // break the checks that the queue is empty.
    void SetUp() override { ERR_clear_error(); }
};

// Covers both what the driver states and what is left out: the second slot names no removable
// setting and comes back removable, and flags missing from a token line read as false.
TEST_F(Slots, EverySlotIsListedWithItsTokenTrimmed) {
    // A token line belongs to the slot line above it, so the first slot stays empty. Card A
    // carries the trailing blanks of a padded PKCS#11 label, while the last label starts with a
    // blank.
    FakeScenario scenario(R"(
slot description="Empty reader" manufacturer="Reader Maker" removable=no
slot description="Card reader"
token label="Card A                          " manufacturer="Card Maker" model="Model 7" serial=00AB flags=login-required,protected-auth-path,write-protected
slot
token label=" Second card" flags=token-initialized,user-pin-initialized
)");
    LoadedDriver driver(kFakeModule);
    ASSERT_EQ(3u, driver.slotCount);

    PKCS11_SLOT& empty = driver.slots[0];
    EXPECT_STREQ("Empty reader", empty.description.get());
    EXPECT_STREQ("Reader Maker", empty.manufacturer.get());
    EXPECT_FALSE(empty.removableDevice);
    EXPECT_FALSE(empty.token);
    // Slot ids start at 0 in the order of the slot lines, which is why other scenarios can aim an
    // answer at slot=0 or slot=1.
    EXPECT_EQ(0u, empty.priv->slotId);
    EXPECT_FALSE(empty.priv->sessionOpen);

    PKCS11_SLOT& cardSlot = driver.slots[1];
    EXPECT_TRUE(cardSlot.removableDevice);
    ASSERT_TRUE(cardSlot.token);
    const PKCS11_TOKEN& card = *cardSlot.token;
    EXPECT_STREQ("Card A", card.label.get());
    EXPECT_STREQ("Card Maker", card.manufacturer.get());
    EXPECT_STREQ("Model 7", card.model.get());
    EXPECT_STREQ("00AB", card.serialNumber.get());
    EXPECT_TRUE(card.loginRequired);
    EXPECT_TRUE(card.protectedAuthPath);
    EXPECT_TRUE(card.writeProtected);
    EXPECT_FALSE(card.tokenInitialized);
    EXPECT_FALSE(card.userPinInitialized);
    EXPECT_EQ(&cardSlot, card.priv->slot);
    // Listing the slots leaves both counts at -1, not 0, so a fresh token differs from one counted
    // and found to hold nothing.
    EXPECT_EQ(-1, card.priv->keyCount);
    EXPECT_EQ(-1, card.priv->certCount);

    // Trimming takes blanks from the end alone; the leading blank is part of the label and must
    // survive.
    const PKCS11_TOKEN& second = *driver.slots[2].token;
    EXPECT_STREQ(" Second card", second.label.get());
    EXPECT_TRUE(second.tokenInitialized);
    EXPECT_TRUE(second.userPinInitialized);
    EXPECT_FALSE(second.loginRequired);
}

// The fault module under two driver names, as card detection sees it: only the second shows a
// token.
TEST_F(Slots, ScenarioSectionsFollowTheDriverFileName) {
    TempFolder drivers;
    // Both links lead to the same library file, so a difference between the two loads can come
    // only from the name used to load it.
    for (const char* name : {"VEXOPKCS11V3.dll", "VEXODaVARPKCS11V3.dll"})
        ASSERT_EQ(0, symlink(kFakeModule.c_str(), drivers.file(name).c_str()));
    // The slot line stands before the module line and applies to both names. The token line
    // applies to the named driver alone, until "module *" lifts the restriction.
    FakeScenario scenario(R"(
slot description="Shared reader"
module VEXODaVARPKCS11V3.dll
token label="DaVAR card"
module *
)");
    {
        // The block ends this driver's life before the same library is loaded under its second
        // name.
        LoadedDriver first(drivers.file("VEXOPKCS11V3.dll"));
        ASSERT_EQ(1u, first.slotCount);
        EXPECT_FALSE(first.slots[0].token);
    }
    LoadedDriver second(drivers.file("VEXODaVARPKCS11V3.dll"));
    ASSERT_EQ(1u, second.slotCount);
    ASSERT_TRUE(second.slots[0].token);
    EXPECT_STREQ("DaVAR card", second.slots[0].token->label.get());
}

// This one answer counts as "no token here": the listing carries on to the next slot and queues
// nothing. Other C_GetTokenInfo failures, such as CKR_DEVICE_REMOVED in the next test, make the
// whole listing fail.
TEST_F(Slots, UnrecognisedTokenLeavesTheSlotEmpty) {
    FakeScenario scenario(R"(
slot
token label=Unknown
slot
token label=Known
answer C_GetTokenInfo CKR_TOKEN_NOT_RECOGNIZED slot=0
)");
    LoadedDriver driver(kFakeModule);
    ASSERT_EQ(2u, driver.slotCount);
    EXPECT_FALSE(driver.slots[0].token);
    ASSERT_TRUE(driver.slots[1].token);
    EXPECT_STREQ("Known", driver.slots[1].token->label.get());
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(Slots, RefusedListingFailsUnderItsFunction) {
    struct Case {
        const char* scenario;
        CK_RV result;
        const char* function;  // empty: nothing queued
        // The low 12 bits of the result where an error is queued: 0x80000123 is returned whole but
        // gives 0x123 here. It is 0 where nothing is queued.
        int reason;
    };
    // A failure may come from the slot list, from one slot's info or from one token's info, and
    // the last is queued under PKCS11_check_token. An empty list and the two oversized claimed
    // counts share one result and leave the queue empty.
    const Case cases[] = {
        {"slot\nanswer C_GetSlotList CKR_DEVICE_ERROR times=1\n", CKR_DEVICE_ERROR, "PKCS11_enum_slots", 0x30},
        {"slot\nanswer C_GetSlotList CKR_GENERAL_ERROR\n", CKR_GENERAL_ERROR, "PKCS11_enum_slots", 0x5},
        {"slot\nslot\nanswer C_GetSlotInfo CKR_SLOT_ID_INVALID slot=1\n", CKR_SLOT_ID_INVALID, "PKCS11_enum_slots",
         0x3},
        {"slot\ntoken\nanswer C_GetTokenInfo CKR_DEVICE_REMOVED\n", CKR_DEVICE_REMOVED, "PKCS11_check_token", 0x32},
        {"slot\ntoken\nanswer C_GetTokenInfo 0x80000123\n", 0x80000123UL, "PKCS11_check_token", 0x123},
        {"# no slots at all\n", kReasonNoEnumSlots, "", 0},
        {"slot\nclaim C_GetSlotList 65537\n", kReasonNoEnumSlots, "", 0},  // more than any has
        {"slot\nclaim C_GetSlotList 0x80000000\n", kReasonNoEnumSlots, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        FakeScenario scenario(c.scenario);
        Pkcs11CtxPtr ctx = PKCS11_CTX_new();
        ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
        Pkcs11SlotArray slots;
        // An arbitrary starting value, which shows that a failed listing leaves the caller's count
        // untouched rather than setting it to 0.
        unsigned int count = 77;
        EXPECT_EQ(c.result, PKCS11_enum_slots(ctx.get(), &slots, &count));
        EXPECT_FALSE(slots);
        EXPECT_EQ(77u, count);
        // EarliestError is read twice for one error, so it has to leave the entry in the queue;
        // the clearing at the end of the loop body keeps it out of the next row.
        EXPECT_EQ(c.function, EarliestError().function);
        EXPECT_EQ(c.reason, EarliestError().reason());
        PKCS11_CTX_unload(ctx.get());
        ERR_clear_error();
    }
}

// "Twin" sits in slots 1 and 3 and the search must give 3. Slot 2 has no token, so the search also
// has to step over an empty slot.
TEST_F(Slots, TokenIsFoundByItsExactLabelAndTheLastMatchWins) {
    FakeScenario scenario(R"(
slot
token label="Padded"
slot
token label="Twin"
slot
slot
token label="Twin"
slot
token label="Comma, inside"
)");
    LoadedDriver driver(kFakeModule);
    ASSERT_EQ(5u, driver.slotCount);
    struct Case {
        const char* label;
        int slotIndex;  // -1: none
    };
    const Case cases[] = {
        {"Padded", 0},
        {"Twin", 3},
        {"Comma, inside", 4},
        {"Padded                          ", -1},  // the given text is not trimmed
        {"twin", -1},
        {"Comma", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PKCS11_SLOT* found = PKCS11_find_token_slot(driver.slots.get(), driver.slotCount, c.label);
        if (c.slotIndex < 0) {
            EXPECT_EQ(nullptr, found);
            EXPECT_EQ("error:40000407:PKCS11 library:func(50):no token available", ReportedErrorText());
        } else {
            EXPECT_EQ(&driver.slots[c.slotIndex], found);
            EXPECT_EQ(0UL, ERR_peek_error());
        }
    }
    // A null array gives null whatever the count says and queues nothing, unlike a search through
    // real slots that finds no match.
    EXPECT_EQ(nullptr, PKCS11_find_token_slot(nullptr, 3, "Twin"));
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(Slots, LoginOpensOneReadWriteSessionAndLogsInAgainWhenAsked) {
    FakeScenario scenario("slot\ntoken label=Card pin=4321\n");
    LoadedDriver driver(kFakeModule);
    PKCS11_SLOT* slot = driver.slotWithToken("Card");
    ASSERT_NE(nullptr, slot);
    // Drops the calls made while loading and listing, so the exact comparison below starts at the
    // login.
    scenario.clearCalls();

    ASSERT_EQ(CKR_OK, PKCS11_login(slot, "4321"));
    EXPECT_TRUE(slot->priv->sessionOpen);
    EXPECT_TRUE(slot->priv->userLoggedIn);
    ASSERT_EQ(CKR_OK, PKCS11_login(slot, "4321"));  // logs out first
    EXPECT_TRUE(slot->priv->userLoggedIn);
    EXPECT_EQ(CKR_OK, PKCS11_open_session(slot));  // the session is kept: no second C_OpenSession
    // The comparison covers order as well as content. Flags 0x6 are CKF_RW_SESSION (2) plus
    // CKF_SERIAL_SESSION (4), and user=1 is CKU_USER.
    std::vector<std::string> expected = {"C_OpenSession slot=0 flags=0x6", "C_Login user=1 pin-length=4", "C_Logout",
                                         "C_Login user=1 pin-length=4"};
    EXPECT_EQ(expected, scenario.calls());

    // Logging out ends the login but keeps the session, so the next logout gets as far as the
    // driver instead of failing for want of a session.
    ASSERT_EQ(CKR_OK, PKCS11_logout(slot));
    EXPECT_FALSE(slot->priv->userLoggedIn);
    EXPECT_TRUE(slot->priv->sessionOpen);
    // Logged out with a session: the driver's own refusal is reported.
    EXPECT_EQ(CKR_USER_NOT_LOGGED_IN, PKCS11_logout(slot));
    EXPECT_EQ("error:40000101:PKCS11 library:PKCS11_logout:User not logged in", ReportedErrorText());
}

TEST_F(Slots, LoginAnswersOfTheDriver) {
    struct Case {
        const char* tokenSettings;
        const char* answers;
        const char* pin;
        CK_RV result;
        const char* message;    // empty on success
        const char* loginCall;  // the C_Login the driver saw, empty for none
    };
    // CKR_USER_ALREADY_LOGGED_IN counts as a successful login. An empty PIN is still passed to the
    // driver, which refuses it. When the session cannot be opened, the login stops before C_Login
    // and the error names PKCS11_open_session.
    const Case cases[] = {
        {"", "", "1234", CKR_OK, "", "C_Login user=1 pin-length=4"},
        {"", "answer C_Login CKR_USER_ALREADY_LOGGED_IN", "1234", CKR_OK, "", "C_Login user=1 pin-length=4"},
        {"", "", "9999", CKR_PIN_INCORRECT, "error:400000A0:PKCS11 library:PKCS11_login:PIN incorrect",
         "C_Login user=1 pin-length=4"},
        {"", "", "", CKR_PIN_INCORRECT, "error:400000A0:PKCS11 library:PKCS11_login:PIN incorrect",
         "C_Login user=1 pin-length=0"},
        {"pin-locked=yes", "", "1234", CKR_PIN_LOCKED, "error:400000A4:PKCS11 library:PKCS11_login:PIN locked",
         "C_Login user=1 pin-length=4"},
        // A vendor code comes back whole, though its queued text is that of its low 12 bits.
        {"", "answer C_Login 0x800000A4", "1234", 0x800000A4UL, "error:400000A4:PKCS11 library:PKCS11_login:PIN locked",
         "C_Login user=1 pin-length=4"},
        {"", "answer C_OpenSession CKR_SESSION_COUNT", "1234", CKR_SESSION_COUNT,
         "error:400000B1:PKCS11 library:PKCS11_open_session:Session count", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tokenSettings) + c.answers + " pin " + c.pin);
        // The token settings extend the token line, while the answers form a line of their own.
        // The locked row, for example, yields "token label=Card pin=1234 pin-locked=yes" followed
        // by an empty line.
        FakeScenario scenario(std::string("slot\ntoken label=Card pin=1234 ") + c.tokenSettings + "\n" + c.answers +
                              "\n");
        LoadedDriver driver(kFakeModule);
        PKCS11_SLOT* slot = &driver.slots[0];
        EXPECT_EQ(c.result, PKCS11_login(slot, c.pin));
        EXPECT_EQ(c.result == CKR_OK, slot->priv->userLoggedIn);
        if (c.result == CKR_OK)
            EXPECT_EQ(0UL, ERR_peek_error());
        else
            EXPECT_EQ(c.message, ReportedErrorText());
        // The bare name counts C_Login calls whatever their arguments; the full text below then
        // checks that the one call had the expected user and PIN length.
        EXPECT_EQ(*c.loginCall ? 1 : 0, scenario.count("C_Login"));
        if (*c.loginCall) {
            EXPECT_EQ(1, scenario.count(c.loginCall));
        }
        ERR_clear_error();
    }
}

// Driver answers above the 12 bits that a queued reason holds (vendor codes) come back to the
// caller as the driver gave them; the queue keeps its low 12 bits for the message text.
TEST_F(Slots, VendorCodesReachTheCallerWhole) {
    using Operation = std::function<CK_RV(PKCS11_SLOT*)>;
    // Named because two rows need it: one as the operation under test, the other as preparation
    // for reading an attribute.
    const Operation openSession = [](PKCS11_SLOT* slot) { return PKCS11_open_session(slot); };
    struct Case {
        std::string scenario;
        CK_RV vendorCode;
        Operation operation;
        const char* message;
    };
    // A code whose low 12 bits have no text shows them in decimal: 0x123 is 291, and 0xFFFFFFFF is
    // cut to 0xFFF, which is 4095. The after=1 lets the C_GetTokenInfo call made while listing
    // succeed, so that the vendor code meets the later call.
    const Case cases[] = {
        {"answer C_OpenSession 0x80000123", 0x80000123UL, openSession,
         "error:40000123:PKCS11 library:PKCS11_open_session:reason(291)"},
        // Not CKR_PIN_INCORRECT for the caller, though its text is that of the low 12 bits.
        {"answer C_Login 0x800000A0", 0x800000A0UL, [](PKCS11_SLOT* slot) { return PKCS11_login(slot, "1234"); },
         "error:400000A0:PKCS11 library:PKCS11_login:PIN incorrect"},
        {"answer C_Logout 0x80000123", 0x80000123UL,
         [](PKCS11_SLOT* slot) {
             // Without this login there would be no session, and the logout would be refused
             // before reaching C_Logout.
             EXPECT_EQ(CKR_OK, PKCS11_login(slot, "1234"));
             return PKCS11_logout(slot);
         },
         "error:40000123:PKCS11 library:PKCS11_logout:reason(291)"},
        {"answer C_GetTokenInfo 0xFFFFFFFF after=1", 0xFFFFFFFFUL,
         [](PKCS11_SLOT* slot) {
             CK_TOKEN_INFO info{};
             return PKCS11_get_token_info(slot, &info);
         },
         "error:40000FFF:PKCS11 library:PKCS11_check_token:reason(4095)"},
        {"answer C_FindObjectsInit 0x80000123", 0x80000123UL,
         [](PKCS11_SLOT* slot) {
             PKCS11_CERT* certs = nullptr;
             unsigned int count = 0;
             return PKCS11_enum_certs(slot->token.get(), &certs, &count);
         },
         "error:40000123:PKCS11 library:PKCS11_enum_certs:reason(291)"},
        {"object class=data private=no label=!0x80000150", 0x80000150UL,
         [openSession](PKCS11_SLOT* slot) {
             // The attribute is read through a session, so one is opened first; the vendor code
             // then comes from the label of object 1.
             EXPECT_EQ(CKR_OK, openSession(slot));
             unsigned char label[16];
             // Holds the buffer's size on entry. The "Buffer too small" text below stems from the
             // low bits 0x150, not from a label longer than 16 bytes.
             CK_ULONG length = sizeof label;
             return PKCS11_get_attribute(slot->token.get(), 1, CKA_LABEL, label, &length);
         },
         "error:40000150:PKCS11 library:PKCS11_get_attribute:Buffer too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        FakeScenario scenario("slot\ntoken label=Card pin=1234\n" + c.scenario + "\n");
        LoadedDriver driver(kFakeModule);
        ERR_clear_error();
        EXPECT_EQ(c.vendorCode, c.operation(&driver.slots[0]));
        EXPECT_EQ(c.message, ReportedErrorText());
        ERR_clear_error();
    }
}

// With no session the wrapper refuses by itself, with its own reason 0x405, and C_Logout is not
// called. Compare the logout with an open session, where the driver's answer is reported.
TEST_F(Slots, LogoutWithoutASessionIsRefused) {
    FakeScenario scenario("slot\ntoken label=Card\n");
    LoadedDriver driver(kFakeModule);
    EXPECT_EQ(kReasonNoSessionOpen, PKCS11_logout(&driver.slots[0]));
    EXPECT_EQ("error:40000405:PKCS11 library:PKCS11_logout:No session open", ReportedErrorText());
    EXPECT_EQ(0, scenario.count("C_Logout"));
}

TEST_F(Slots, ReleasingSlotsClosesTheirSessionsOnlyWhileTheDriverLives) {
    FakeScenario scenario("slot\ntoken label=A\nslot\ntoken label=B\n");
    {
        LoadedDriver driver(kFakeModule);
        // Opened on the second slot, so that the expected slot=1 shows the release closes the
        // sessions of the slot it was given.
        ASSERT_EQ(CKR_OK, PKCS11_open_session(&driver.slots[1]));
        PKCS11_release_slot(&driver.slots[1]);
        EXPECT_FALSE(driver.slots[1].priv);
        EXPECT_FALSE(driver.slots[1].token);
        EXPECT_FALSE(driver.slots[1].description);
        EXPECT_EQ(1, scenario.count("C_CloseAllSessions slot=1"));
    }
    // Slots that outlive their driver are released without calling into it.
    scenario.clearCalls();
    // The context and slots are held separately here, because the test has to unload the driver
    // while the slots still exist.
    Pkcs11CtxPtr ctx = PKCS11_CTX_new();
    ASSERT_EQ(CKR_OK, PKCS11_CTX_load(ctx.get(), kFakeModule.c_str()));
    Pkcs11SlotArray slots;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_slots(ctx.get(), &slots, &count));
    // Leaves the slot with an open session and marked as logged in, the state in which a release
    // or a new login would normally call the driver.
    ASSERT_EQ(CKR_OK, PKCS11_login(&slots[0], "1234"));
    PKCS11_CTX_unload(ctx.get());
    // Even the context object is gone from here on, so the login and the release below must cope
    // without it.
    ctx.reset();
    scenario.clearCalls();
    // A logged-in slot logs out before it logs in again, which fails without a driver.
    EXPECT_EQ(CKR_CRYPTOKI_NOT_INITIALIZED, PKCS11_login(&slots[0], "1234"));
    EXPECT_EQ("error:40000190:PKCS11 library:PKCS11_logout:Cryptoki not initialized", ReportedErrorText());
    // Releasing the slot with its session still marked open must not reach C_CloseAllSessions,
    // whose code is no longer loaded.
    slots.reset();
    EXPECT_TRUE(scenario.calls().empty());
}

TEST_F(Slots, SoftHsmTokenIsListedAndLogsIn) {
    // Declared before the driver, so the token exists when the module is loaded and is torn down
    // after the driver object.
    SoftHsmToken token;
    LoadedDriver driver(kSoftHsmModule);
    ASSERT_GE(driver.slotCount, 2u);  // SoftHSM adds a free slot after the initialised one
    PKCS11_SLOT* slot = driver.slotWithToken(SoftHsmToken::kLabel);
    ASSERT_NE(nullptr, slot);
    EXPECT_TRUE(slot->token->tokenInitialized);
    EXPECT_TRUE(slot->token->loginRequired);
    EXPECT_TRUE(slot->token->userPinInitialized);
    EXPECT_STREQ("SoftHSM project", slot->token->manufacturer.get());
    EXPECT_STREQ("SoftHSM v2", slot->token->model.get());

    // The refusal matches the one with the fake driver, since it is decided before the module is
    // asked.
    EXPECT_EQ(kReasonNoSessionOpen, PKCS11_logout(slot));
    EXPECT_EQ(0x405, EarliestError().reason());
    ERR_clear_error();

    // A wrong PIN leaves the slot logged out but usable: the correct PIN works straight
    // afterwards.
    EXPECT_EQ(CKR_PIN_INCORRECT, PKCS11_login(slot, "654321"));
    EXPECT_EQ("error:400000A0:PKCS11 library:PKCS11_login:PIN incorrect", ReportedErrorText());
    EXPECT_FALSE(slot->priv->userLoggedIn);
    EXPECT_EQ(CKR_OK, PKCS11_login(slot, SoftHsmToken::kUserPin));
    // Repeats the login while logged in, which takes the logout-then-login path against a real
    // module.
    EXPECT_EQ(CKR_OK, PKCS11_login(slot, SoftHsmToken::kUserPin));
    EXPECT_TRUE(slot->priv->userLoggedIn);
    EXPECT_EQ(CKR_OK, PKCS11_logout(slot));
    EXPECT_FALSE(slot->priv->userLoggedIn);
}

}  // namespace
}  // namespace vexo::test
