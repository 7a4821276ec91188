#include "main/cert/cert_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cert_fixtures.hpp"

namespace vexo {
namespace {

struct Entry {
    const char* type;
    int stringType;
    std::string value;
};

Owned<X509_NAME> MakeName(const std::vector<Entry>& entries) {
    Owned<X509_NAME> name(X509_NAME_new());
    for (const auto& e : entries) {
        X509_NAME_add_entry_by_txt(name.get(), e.type, e.stringType,
                                   reinterpret_cast<const unsigned char*>(e.value.data()),
                                   static_cast<int>(e.value.size()), -1, 0);
    }
    return name;
}

TEST(NameToText, EntriesInEncodedOrderWithRawValueBytes) {
    const Owned<X509> cert = test::LoadPemCert("names.pem");
    // The two-valued RDN holds OU before O in its encoding; the CN is two Chinese characters in
    // UTF-8; 1.2.3.4.5 has no short name.
    EXPECT_EQ(
        "C=XX,OU=Unit,O=Example Org,CN=\xE6\xB8\xAC\xE8\xA9\xA6,1.2.3.4.5=Odd type,"
        "emailAddress=a@example.org",
        NameText(X509_get_subject_name(cert.get())));
    EXPECT_EQ("C=XX,O=Example Org,CN=Test CA", NameText(X509_get_issuer_name(cert.get())));
}

TEST(NameToText, GeneralStringOfFourByteCharactersKeepsTheirLastBytes) {
    const struct {
        std::string value;
        std::string text;
    } cases[] = {
        {std::string("\0\0\0A\0\0\0B", 8), "CN=AB"},
        {"ABCD", "CN=ABCD"},                     // a non-zero byte at p mod 4 = 0
        {std::string("\0\0BA", 4), "CN="},       // at p mod 4 = 2: kept whole, the zero ends the text
        {std::string("\0\0\0A\0\0", 6), "CN="},  // length not a multiple of 4: kept whole
    };
    for (const auto& c : cases) {
        // The crypto library keeps no GeneralString in a name it encodes or parses, so the value
        // is made as another string and given the type afterwards.
        const Owned<X509_NAME> name = MakeName({{"CN", V_ASN1_T61STRING, c.value}});
        ASSERT_EQ(1, X509_NAME_entry_count(name.get()));
        X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name.get(), 0))->type = V_ASN1_GENERALSTRING;
        EXPECT_EQ(c.text, NameText(name.get()));
    }
}

TEST(NameToText, AZeroValueByteEndsTheText) {
    // A BMPString of a Latin letter starts with a zero byte.
    const Owned<X509_NAME> name =
        MakeName({{"C", MBSTRING_ASC, "XX"}, {"CN", V_ASN1_BMPSTRING, std::string("\0T", 2)}});
    EXPECT_EQ("C=XX,CN=", NameText(name.get()));
}

TEST(NameToText, EntriesThatDoNotFitAreLeftOut) {
    const Owned<X509_NAME> name =
        MakeName({{"C", MBSTRING_ASC, "XX"}, {"O", MBSTRING_ASC, "Example Org"}, {"CN", MBSTRING_ASC, "Test"}});
    const struct {
        std::size_t cap;
        std::string text;
    } cases[] = {
        {4096, "C=XX,O=Example Org,CN=Test"},
        {28, "C=XX,O=Example Org,CN=Test"},
        {27, "C=XX,O=Example Org"},
        {6, "C=XX"},
        {5, ""},
        {1, ""},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.cap + 1, '#');  // one guard byte behind the capacity
        EXPECT_EQ(buffer.data(), NameToText(name.get(), buffer.data(), c.cap));
        EXPECT_EQ(c.text, std::string(buffer.data())) << c.cap;
        EXPECT_EQ('#', buffer[c.cap]) << c.cap;
    }
}

TEST(NameToText, NoNameAndEmptyName) {
    EXPECT_EQ("NO X509_NAME", NameText(nullptr));
    char small[5] = {'#', '#', '#', '#', '#'};
    NameToText(nullptr, small, 4);
    EXPECT_EQ("NO ", std::string(small));
    EXPECT_EQ('#', small[4]);
    EXPECT_EQ("", NameText(MakeName({}).get()));
}

}  // namespace
}  // namespace vexo
