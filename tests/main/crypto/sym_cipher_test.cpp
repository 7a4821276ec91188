#include "main/crypto/sym_cipher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "support/checked_byte_source.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

namespace fs = std::filesystem;

const unsigned char kKey[] = "0123456789abcdefghijklmn";  // 24 bytes and a zero

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(DecodeBase64Text(text.data(), text.size(), bytes));
    return bytes;
}

std::string HexOf(const unsigned char* p, std::size_t n) {
    std::string hex;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        hex += two;
    }
    return hex;
}

class SymCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        State() = LibraryState{};
        State().cryptoReady = true;
    }
};

TEST_F(SymCipherTest, RefusesBeforeCryptoIsReady) {
    State().cryptoReady = false;
    std::string out = "kept";
    EXPECT_EQ(status::notReady, SymEncrypt(kKey, 24, kKey, 3, out));
    EXPECT_EQ("No init crypto!!", State().opMessage.view());
    EXPECT_EQ(status::notReady, SymDecrypt(kKey, 24, "AAAAAAAAAAA=", out));
    EXPECT_EQ("kept", out);
}

TEST_F(SymCipherTest, CiphertextLengthFollowsThePadding) {
    const struct {
        std::size_t plain;
        std::size_t cipher;
    } cases[] = {{1, 8}, {7, 8}, {8, 16}, {9, 16}, {15, 16}, {16, 24}, {1000, 1008}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> data(c.plain, 0);
        std::string text;
        ASSERT_EQ(0, SymEncrypt(kKey, 24, data.data(), static_cast<std::int64_t>(data.size()), text));
        EXPECT_EQ(c.cipher, FromBase64(text).size()) << c.plain;
        EXPECT_EQ(4 * ((c.cipher + 2) / 3), text.size());

        std::string back;
        ASSERT_EQ(0, SymDecrypt(kKey, 24, text.c_str(), back));
        EXPECT_EQ(data, FromBase64(back));
    }
}

TEST_F(SymCipherTest, SameDataSameKeySameText) {
    std::string first, second;
    const auto data = Bytes("attack at dawn");
    ASSERT_EQ(0, SymEncrypt(kKey, 24, data.data(), 14, first));
    ASSERT_EQ(0, SymEncrypt(kKey, 30, data.data(), 14, second));  // bytes past the 24th are not used
    EXPECT_EQ(first, second);
}

TEST_F(SymCipherTest, ShortKeyIsCompletedWithZeros) {
    const unsigned char shortKey[] = "abc";
    unsigned char padded[24] = {'a', 'b', 'c'};
    std::string fromShort, fromPadded;
    const auto data = Bytes("data");
    ASSERT_EQ(0, SymEncrypt(shortKey, 3, data.data(), 4, fromShort));
    ASSERT_EQ(0, SymEncrypt(padded, 24, data.data(), 4, fromPadded));
    EXPECT_EQ(fromPadded, fromShort);
}

TEST_F(SymCipherTest, InputErrors) {
    std::string out = "kept";
    EXPECT_EQ(status::missingInput, SymEncrypt(kKey, 24, nullptr, 3, out));
    EXPECT_EQ("no encrypt data!!", State().opMessage.view());
    EXPECT_EQ(status::missingInput, SymEncrypt(kKey, 24, kKey, 0, out));
    EXPECT_EQ(status::missingInput, SymDecrypt(kKey, 24, nullptr, out));
    EXPECT_EQ("no decrypt data!!", State().opMessage.view());

    // Text that is not base64 is reported as such rather than decrypted as zero bytes.
    EXPECT_EQ(status::missingInput, SymDecrypt(kKey, 24, "not base64!", out));
    EXPECT_EQ("input base64 decrypt data error!!", State().opMessage.view());

    EXPECT_EQ(status::symDecryptFailed, SymDecrypt(kKey, 24, "", out));
    EXPECT_EQ("openssl EVP_DecryptFinal_ex error!!", State().opMessage.view());
    EXPECT_EQ(status::symDecryptFailed, SymDecrypt(kKey, 24, "QUJD", out));  // 3 bytes: not a block
    EXPECT_EQ("kept", out);
}

TEST_F(SymCipherTest, WrongKeyFailsAtThePadding) {
    std::string text, out;
    const auto data = Bytes("some secret text");
    ASSERT_EQ(0, SymEncrypt(kKey, 24, data.data(), 16, text));
    const unsigned char otherKey[] = "ZZZZZZZZZZZZZZZZZZZZZZZZ";
    EXPECT_EQ(status::symDecryptFailed, SymDecrypt(otherKey, 24, text.c_str(), out));
    EXPECT_EQ("openssl EVP_DecryptFinal_ex error!!", State().opMessage.view());
}

// The openssl command, keyed with the same key and IV, is the peer for both directions.
class SymCipherInteropTest : public SymCipherTest {
protected:

    std::string OpenSsl(const std::string& direction, const std::vector<unsigned char>& input) {
        const fs::path in = dir_ / "in", out = dir_ / "out";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                  static_cast<std::streamsize>(input.size()));
        const std::string command = "openssl enc -des-ede3-cbc " + direction + " -K " + HexOf(kKey, 24) +
                                    " -iv " + HexOf(kSymIv, 8) + " -in " + in.string() + " -out " +
                                    out.string() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "<openssl failed>";
        std::ifstream result(out, std::ios::binary);
        return {std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()};
    }

    test::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(SymCipherInteropTest, OpenSslDecryptsOurCiphertext) {
    const std::string plain("zero\0bytes\0inside, and more than one block", 43);
    std::string text;
    ASSERT_EQ(0, SymEncrypt(kKey, 24, Bytes(plain).data(), static_cast<std::int64_t>(plain.size()), text));
    EXPECT_EQ(plain, OpenSsl("-d", FromBase64(text)));
}

TEST_F(SymCipherInteropTest, DataOfManyPiecesBothWays) {
    // Lengths around the pieces the cipher takes its input in.
    for (const std::size_t length : {std::size_t{49151}, std::size_t{49152}, std::size_t{3 * 49152 + 5}}) {
        std::string plain(length, '\0');
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 13 + i / 509);
        std::string text;
        ASSERT_EQ(0, SymEncrypt(kKey, 24, Bytes(plain).data(), static_cast<std::int64_t>(length), text));
        EXPECT_EQ(plain, OpenSsl("-d", FromBase64(text))) << length;

        const std::string cipher = OpenSsl("-e", Bytes(plain));
        std::string cipherText, back;
        ASSERT_TRUE(EncodeBase64Text(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), cipherText));
        ASSERT_EQ(0, SymDecrypt(kKey, 24, cipherText.c_str(), back)) << length;
        const auto bytes = FromBase64(back);
        EXPECT_EQ(plain, std::string(bytes.begin(), bytes.end())) << length;
    }
}

TEST_F(SymCipherInteropTest, DataReadPieceByPieceGivesOpenSslsCiphertext) {
    constexpr std::size_t kPiece = 48 * 1024;
    for (const std::size_t length : {std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
        std::vector<unsigned char> plain(length);
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 7 + i / 251);
        const test::CheckedByteSource source(plain);
        std::string text, fromPointer;
        ASSERT_EQ(0, SymEncrypt(kKey, 24, source, text)) << length;
        EXPECT_TRUE(source.readWhole()) << length;
        const auto cipher = FromBase64(text);
        EXPECT_EQ(OpenSsl("-e", plain), std::string(cipher.begin(), cipher.end())) << length;
        ASSERT_EQ(0, SymEncrypt(kKey, 24, plain.data(), static_cast<std::int64_t>(length), fromPointer));
        EXPECT_EQ(fromPointer, text) << length;
    }
    const test::CheckedByteSource empty({});
    std::string out = "kept";
    EXPECT_EQ(status::missingInput, SymEncrypt(kKey, 24, empty, out));
    EXPECT_EQ("kept", out);
}

TEST_F(SymCipherInteropTest, WeDecryptOpenSslCiphertext) {
    const std::string plain("made by the openssl command\n\0!", 30);
    const std::string cipher = OpenSsl("-e", Bytes(plain));
    std::string cipherText, back;
    ASSERT_TRUE(EncodeBase64Text(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), cipherText));
    ASSERT_EQ(0, SymDecrypt(kKey, 24, cipherText.c_str(), back));
    const auto bytes = FromBase64(back);
    EXPECT_EQ(plain, std::string(bytes.begin(), bytes.end()));
}

}  // namespace
}  // namespace vexo
