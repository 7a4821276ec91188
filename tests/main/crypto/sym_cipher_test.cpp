#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "main/crypto/cbc_blocks.hpp"
#include "state/status_codes.hpp"
#include "support/checked_byte_source.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"
#include "support/text_lines.hpp"
#include "util/base64.hpp"
#include "util/base64_text_reader.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

namespace fs = std::filesystem;

const unsigned char kKey[] = "0123456789abcdefghijklmn";  // 24 bytes and a zero

std::vector<unsigned char> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(DecodeBase64Text(text.data(), text.size(), bytes));
    return bytes;
}

std::string ToBase64(const std::vector<unsigned char>& bytes) {
    std::string text;
    EXPECT_TRUE(EncodeBase64Text(bytes.data(), bytes.size(), text));
    return text;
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

// Runs the cipher as its natives do: with the crypto library's readiness and the kept storage; the
// text written is kept in result on success only.
class SymCipherTest : public ::testing::Test {
protected:
    // A sink that checks how it is used: opened once, with the length of the whole text, before
    // anything is written; a Java array of that length is what the native writes into.
    class CheckedSink final : public TextSink {
    public:
        explicit CheckedSink(std::string& out) : out_(out) {}
        bool Open(std::size_t length) override {
            EXPECT_FALSE(opened_) << "opened twice";
            opened_ = true;
            length_ = length;
            return StringSink(out_).Open(length);
        }
        void Write(const char* text, std::size_t count) override {
            EXPECT_TRUE(opened_) << "written before it was opened";
            EXPECT_LE(out_.size() + count, length_) << "written past its length";
            out_.append(text, count);
        }
        bool whole() const { return opened_ && out_.size() == length_; }

    private:
        std::string& out_;
        bool opened_ = false;
        std::size_t length_ = 0;
    };

    template <typename Run>
    static test::StepReport KeepOnSuccess(std::string& result, Run&& run) {
        std::string written;
        CheckedSink sink(written);
        return test::RunStep([&](Operation& op) {
            const int status = run(op, sink);
            if (status == status::ok) {
                EXPECT_TRUE(sink.whole()) << "a success left a text shorter than the length it opened";
                result = std::move(written);
            }
            return status;
        });
    }
    test::StepReport Encrypt(const unsigned char* key, std::size_t keyLength, const ByteSource& data,
                             std::string& result) {
        return KeepOnSuccess(result, [&](Operation& op, TextSink& out) {
            return SymEncrypt(op, cryptoReady_, key, keyLength, data, out);
        });
    }
    test::StepReport Encrypt(const unsigned char* key, std::size_t keyLength, const unsigned char* data,
                             std::int64_t length, std::string& result) {
        return KeepOnSuccess(result, [&](Operation& op, TextSink& out) {
            return SymEncrypt(op, cryptoReady_, key, keyLength, data, length, out);
        });
    }
    test::StepReport Decrypt(const unsigned char* key, std::size_t keyLength, const char* text, std::string& result) {
        return KeepOnSuccess(result, [&](Operation& op, TextSink& out) {
            return SymDecrypt(op, cryptoReady_, key, keyLength, text, out);
        });
    }

    test::StepReport Decrypt(const unsigned char* key, std::size_t keyLength, const ByteSource& text,
                             std::string& result) {
        return KeepOnSuccess(result, [&](Operation& op, TextSink& out) {
            return SymDecrypt(op, cryptoReady_, key, keyLength, text, out);
        });
    }

    bool cryptoReady_ = true;
};

TEST_F(SymCipherTest, RefusesBeforeCryptoIsReady) {
    cryptoReady_ = false;
    std::string out = "kept";
    const test::StepReport encrypted = Encrypt(kKey, 24, kKey, 3, out);
    EXPECT_EQ(status::notReady, encrypted.status);
    EXPECT_EQ("No init crypto!!", encrypted.message);
    const test::StepReport decrypted = Decrypt(kKey, 24, "AAAAAAAAAAA=", out);
    EXPECT_EQ(status::notReady, decrypted.status);
    EXPECT_EQ("No init crypto!!", decrypted.message);
    EXPECT_EQ("kept", out);
}

TEST_F(SymCipherTest, DataWhoseTextCouldNotReachJavaIsRefusedUnread) {
    // The text of 1,610,612,720 bytes and more (padded to the next 8) is longer than 2^31 - 9, the
    // largest Java array: refused before the cipher runs, not made and then never handed over.
    for (const std::size_t size : {std::size_t{1610612720}, std::size_t{1} << 30 | std::size_t{1} << 29,
                                   std::size_t{2147483639}, std::size_t{4} << 30}) {
        std::string out = "kept";
        const test::StepReport refused = Encrypt(kKey, 24, test::UnreadByteSource(size), out);
        EXPECT_EQ(status::tooLarge, refused.status) << size;
        EXPECT_EQ("encryptdata too large!!", refused.message) << size;
        EXPECT_EQ("kept", out) << size;
    }
}

TEST_F(SymCipherTest, CiphertextLengthFollowsThePadding) {
    const struct {
        std::size_t plain;
        std::size_t cipher;
    } cases[] = {{1, 8}, {7, 8}, {8, 16}, {9, 16}, {15, 16}, {16, 24}, {1000, 1008}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> data(c.plain, 0);
        std::string text;
        ASSERT_EQ(0, Encrypt(kKey, 24, data.data(), static_cast<std::int64_t>(data.size()), text).status);
        EXPECT_EQ(c.cipher, FromBase64(text).size()) << c.plain;
        EXPECT_EQ(4 * ((c.cipher + 2) / 3), text.size());

        std::string back;
        ASSERT_EQ(0, Decrypt(kKey, 24, text.c_str(), back).status);
        EXPECT_EQ(data, FromBase64(back));
    }
}

TEST_F(SymCipherTest, SameDataSameKeySameText) {
    std::string first, second;
    const auto data = Bytes("attack at dawn");
    ASSERT_EQ(0, Encrypt(kKey, 24, data.data(), 14, first).status);
    ASSERT_EQ(0, Encrypt(kKey, 30, data.data(), 14, second).status);  // bytes past the 24th are not used
    EXPECT_EQ(first, second);
}

TEST_F(SymCipherTest, ShortKeyIsCompletedWithZeros) {
    const unsigned char shortKey[] = "abc";
    unsigned char padded[24] = {'a', 'b', 'c'};
    std::string fromShort, fromPadded;
    const auto data = Bytes("data");
    ASSERT_EQ(0, Encrypt(shortKey, 3, data.data(), 4, fromShort).status);
    ASSERT_EQ(0, Encrypt(padded, 24, data.data(), 4, fromPadded).status);
    EXPECT_EQ(fromPadded, fromShort);
}

TEST_F(SymCipherTest, InputErrors) {
    const struct {
        const char* what;
        std::function<test::StepReport(std::string&)> step;
        int status;
        const char* message;
    } cases[] = {
        {"no data", [&](std::string& out) { return Encrypt(kKey, 24, nullptr, 3, out); }, status::missingInput,
         "no encrypt data!!"},
        {"no bytes of data", [&](std::string& out) { return Encrypt(kKey, 24, kKey, 0, out); }, status::missingInput,
         "no encrypt data!!"},
        {"no text", [&](std::string& out) { return Decrypt(kKey, 24, nullptr, out); }, status::missingInput,
         "no decrypt data!!"},
        // Text that is not base64 is reported as such rather than decrypted as zero bytes.
        {"not base64", [&](std::string& out) { return Decrypt(kKey, 24, "not base64!", out); }, status::missingInput,
         "input base64 decrypt data error!!"},
        {"empty text", [&](std::string& out) { return Decrypt(kKey, 24, "", out); }, status::symDecryptFailed,
         "openssl EVP_DecryptFinal_ex error!!"},
        {"3 bytes: not a block", [&](std::string& out) { return Decrypt(kKey, 24, "QUJD", out); },
         status::symDecryptFailed, "openssl EVP_DecryptFinal_ex error!!"},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        const test::StepReport report = c.step(out);
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message) << c.what;
        EXPECT_EQ("kept", out) << c.what;
    }
}

TEST_F(SymCipherTest, WrongKeyFailsAtThePadding) {
    std::string text, out;
    const auto data = Bytes("some secret text");
    ASSERT_EQ(0, Encrypt(kKey, 24, data.data(), 16, text).status);
    const unsigned char otherKey[] = "ZZZZZZZZZZZZZZZZZZZZZZZZ";
    const test::StepReport report = Decrypt(otherKey, 24, text.c_str(), out);
    EXPECT_EQ(status::symDecryptFailed, report.status);
    EXPECT_EQ("openssl EVP_DecryptFinal_ex error!!", report.message);
}

// The openssl command, keyed with the same key and IV, is the peer for both directions.
class SymCipherInteropTest : public SymCipherTest {
protected:
    std::string OpenSsl(const std::string& direction, const std::vector<unsigned char>& input) {
        const fs::path in = dir_ / "in", out = dir_ / "out";
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        const std::string command = "openssl enc -des-ede3-cbc " + direction + " -K " + HexOf(kKey, 24) + " -iv " +
                                    HexOf(kSymIv, 8) + " -in " + in.string() + " -out " + out.string() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "<openssl failed>";
        std::ifstream result(out, std::ios::binary);
        return {std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>()};
    }

    test::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

// The plaintext's length is read from its last block before the text is written: every padding
// the openssl command accepts gives its plaintext, and every other one fails as its final step
// fails, at one block and at many.
TEST_F(SymCipherInteropTest, LastBlockPaddingIsJudgedAsOpenSslJudgesIt) {
    const struct {
        const char* what;
        std::vector<unsigned char> lastBlock;
    } cases[] = {
        {"one byte of padding", {9, 9, 9, 9, 9, 9, 9, 1}},    {"eight bytes of padding", {8, 8, 8, 8, 8, 8, 8, 8}},
        {"three bytes of padding", {0, 0, 0, 0, 0, 3, 3, 3}}, {"a zero byte last", {1, 1, 1, 1, 1, 1, 1, 0}},
        {"nine claimed", {9, 9, 9, 9, 9, 9, 9, 9}},           {"padding bytes that differ", {0, 0, 0, 0, 0, 2, 3, 3}},
    };
    for (std::size_t blocksBefore : {0u, 1u, 6145u}) {
        for (const auto& c : cases) {
            std::vector<unsigned char> padded(blocksBefore * 8, 0x5a);
            padded.insert(padded.end(), c.lastBlock.begin(), c.lastBlock.end());
            const std::string cipher = OpenSsl("-e -nopad", padded);
            const std::string peer = OpenSsl("-d", std::vector<unsigned char>(cipher.begin(), cipher.end()));
            const std::string cipherText = ToBase64(std::vector<unsigned char>(cipher.begin(), cipher.end()));
            std::string ours = "kept";
            const test::StepReport report = Decrypt(kKey, 24, cipherText.c_str(), ours);
            if (peer == "<openssl failed>") {
                EXPECT_EQ(status::symDecryptFailed, report.status) << c.what << " after " << blocksBefore;
                EXPECT_EQ("openssl EVP_DecryptFinal_ex error!!", report.message) << c.what;
                EXPECT_EQ("kept", ours) << c.what;
            } else {
                ASSERT_EQ(0, report.status) << c.what << " after " << blocksBefore;
                EXPECT_EQ(std::vector<unsigned char>(peer.begin(), peer.end()), FromBase64(ours)) << c.what;
            }
        }
    }
}

TEST_F(SymCipherInteropTest, OpenSslDecryptsOurCiphertext) {
    const std::string plain("zero\0bytes\0inside, and more than one block", 43);
    std::string text;
    ASSERT_EQ(0, Encrypt(kKey, 24, Bytes(plain).data(), static_cast<std::int64_t>(plain.size()), text).status);
    EXPECT_EQ(plain, OpenSsl("-d", FromBase64(text)));
}

TEST_F(SymCipherInteropTest, DataOfManyPiecesBothWays) {
    // Lengths around the pieces the cipher takes its input in.
    for (const std::size_t length : {std::size_t{49151}, std::size_t{49152}, std::size_t{3 * 49152 + 5}}) {
        std::string plain(length, '\0');
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 13 + i / 509);
        std::string text;
        ASSERT_EQ(0, Encrypt(kKey, 24, Bytes(plain).data(), static_cast<std::int64_t>(length), text).status);
        EXPECT_EQ(plain, OpenSsl("-d", FromBase64(text))) << length;

        const std::string cipher = OpenSsl("-e", Bytes(plain));
        std::string cipherText, back;
        ASSERT_TRUE(EncodeBase64Text(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), cipherText));
        ASSERT_EQ(0, Decrypt(kKey, 24, cipherText.c_str(), back).status) << length;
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
        ASSERT_EQ(0, Encrypt(kKey, 24, source, text).status) << length;
        EXPECT_TRUE(source.readWhole()) << length;
        const auto cipher = FromBase64(text);
        EXPECT_EQ(OpenSsl("-e", plain), std::string(cipher.begin(), cipher.end())) << length;
        ASSERT_EQ(0, Encrypt(kKey, 24, plain.data(), static_cast<std::int64_t>(length), fromPointer).status);
        EXPECT_EQ(fromPointer, text) << length;
    }
    const test::CheckedByteSource empty({});
    std::string out = "kept";
    EXPECT_EQ(status::missingInput, Encrypt(kKey, 24, empty, out).status);
    EXPECT_EQ("kept", out);
}

TEST_F(SymCipherInteropTest, WeDecryptOpenSslCiphertext) {
    const std::string plain("made by the openssl command\n\0!", 30);
    const std::string cipher = OpenSsl("-e", Bytes(plain));
    std::string cipherText, back;
    ASSERT_TRUE(EncodeBase64Text(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), cipherText));
    ASSERT_EQ(0, Decrypt(kKey, 24, cipherText.c_str(), back).status);
    const auto bytes = FromBase64(back);
    EXPECT_EQ(plain, std::string(bytes.begin(), bytes.end()));
}

// The ciphertext of plain under the key and the fixed IV, made by the crypto library in one call.
std::vector<unsigned char> EncipherAtOnce(const std::vector<unsigned char>& plain) {
    std::vector<unsigned char> cipher(plain.size() + 8);
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, kKey, kSymIv));
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), cipher.data(), &written, plain.data(), static_cast<int>(plain.size())));
    EXPECT_EQ(1, EVP_EncryptFinal_ex(ctx.get(), cipher.data() + written, &last));
    cipher.resize(static_cast<std::size_t>(written + last));
    return cipher;
}

struct Outcome {
    int status;
    std::string message;
    std::string text;
};

// What decryption answers for a text decoded whole up to its first zero byte and deciphered whole
// by the crypto library: the reference for texts that fail somewhere.
Outcome DecryptedAtOnce(const std::string& text) {
    std::vector<unsigned char> cipher;
    if (!DecodeBase64Text(text.data(), std::strlen(text.c_str()), cipher))
        return {status::missingInput, "input base64 decrypt data error!!", "kept"};
    std::vector<unsigned char> plain(cipher.size() + 8);
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, kKey, kSymIv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &written, cipher.data(), static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        return {status::symDecryptFailed, "openssl EVP_DecryptFinal_ex error!!", "kept"};
    plain.resize(static_cast<std::size_t>(written + last));
    return {status::ok, "", ToBase64(plain)};
}

// Decryption reads its text in pieces and deciphers in slabs, on one thread for small texts and on
// several for large ones: at every ciphertext length around the thread threshold, the text's
// pieces and the slabs, with and without line breaks, it gives the plaintext whole; and the texts
// that fail (a bad character or a '=' far into the text, a zero byte that ends it early, a last
// block whose padding is wrong) fail with the status and message of the text decoded whole.
TEST_F(SymCipherTest, TextsOfManyPiecesAndSlabsDecryptAsAWhole) {
    // The bytes of one piece of a text in one line.
    constexpr std::size_t kPieceBytes = Base64TextReader::kPieceLength / 4 * 3;
    const std::size_t slab = CipherThreadsFor(std::size_t{64} << 20) * std::size_t{512 * 1024};
    const std::size_t cipherLengths[] = {8,
                                         16,
                                         128 * 1024 - 8,
                                         128 * 1024,
                                         128 * 1024 + 8,
                                         kPieceBytes - 8,
                                         kPieceBytes,
                                         kPieceBytes + 8,
                                         slab - 8,
                                         slab,
                                         slab + 8,
                                         2 * slab + kPieceBytes + 8};
    for (const std::size_t cipherLength : cipherLengths) {
        const std::size_t plainLength = cipherLength - 1 - cipherLength / 8 % 8;
        std::vector<unsigned char> plain(plainLength);
        for (std::size_t i = 0; i < plainLength; ++i) plain[i] = static_cast<unsigned char>(i * 29 + i / 1031);
        const std::vector<unsigned char> cipher = EncipherAtOnce(plain);
        ASSERT_EQ(cipherLength, cipher.size());
        const std::string text = ToBase64(cipher);
        const std::string expected = ToBase64(plain);
        const struct {
            const char* form;
            std::string text;
        } forms[] = {{"one line", text},
                     {"lines of 64 and LF", test::WithLineBreaks(text, 64, "\n")},
                     {"lines of 76 and CR LF", test::WithLineBreaks(text, 76, "\r\n")}};
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(form.form) + ", ciphertext of " + std::to_string(cipherLength) + " bytes on " +
                         std::to_string(CipherThreadsFor(cipherLength)) + " threads");
            std::string out;
            const test::StepReport report = Decrypt(kKey, 24, form.text.c_str(), out);
            ASSERT_EQ(status::ok, report.status) << report.message;
            EXPECT_EQ(expected, out);
        }
    }

    // The faults, far into a text of several slabs.
    std::vector<unsigned char> plain(2 * slab + kPieceBytes);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 13 + i / 4099);
    std::vector<unsigned char> cipher = EncipherAtOnce(plain);
    const std::string text = ToBase64(cipher);
    const std::size_t late = text.size() - 1024 * 1024 / 3 * 4;  // between groups, in the last slab
    cipher[cipher.size() - 9] ^= 0x01;                           // the padding block deciphers to other bytes
    const struct {
        const char* fault;
        std::string text;
    } faults[] = {
        {"a character outside the alphabet", std::string(text).replace(late + 1, 1, "*")},
        {"a '=' in the middle", std::string(text).replace(late, 4, "QQ==")},
        {"a zero byte between groups", std::string(text).replace(late, 1, 1, '\0')},
        {"a zero byte inside a group", std::string(text).replace(late + 2, 1, 1, '\0')},
        {"a last block of wrong padding", ToBase64(cipher)},
        {"a line break that is a lone CR", std::string(text).insert(late, "\r")},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.fault);
        const Outcome reference = DecryptedAtOnce(f.text);
        std::string out = "kept";
        const MemoryByteSource source(reinterpret_cast<const unsigned char*>(f.text.data()), f.text.size());
        const test::StepReport report = Decrypt(kKey, 24, source, out);
        EXPECT_EQ(reference.status, report.status);
        EXPECT_EQ(reference.message, report.message);
        EXPECT_EQ(reference.text.size(), out.size());
        EXPECT_TRUE(reference.text == out);
    }
}

// A text whose array another thread rewrites while it is deciphered: the first read of it from its
// start on gives one text, every later one another.
class RewrittenText final : public ByteSource {
public:
    RewrittenText(std::string first, std::string then) : first_(std::move(first)), then_(std::move(then)) {}
    std::size_t size() const override { return first_.size(); }
    void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const override {
        if (offset == 0) ++passes_;
        const std::string& text = passes_ > 1 ? then_ : first_;
        std::memcpy(out, text.data() + offset, n);
    }

private:
    std::string first_, then_;
    mutable int passes_ = 0;
};

// Decryption reads its text twice; a text that reads otherwise the second time fails the cipher
// rather than giving a plaintext whose length the first reading set: a last block of other padding,
// blocks cut short by a zero byte, a character outside the alphabet. Plaintext blocks that change
// before the last are the caller's own race, as they were when the text was read once.
TEST_F(SymCipherTest, ATextRewrittenBetweenItsTwoReadingsFailsTheCipher) {
    std::vector<unsigned char> plain(300000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 11 + i / 97);
    const std::string text = ToBase64(EncipherAtOnce(plain));
    std::vector<unsigned char> otherPadding = EncipherAtOnce(plain);
    otherPadding[otherPadding.size() - 9] ^= 0x10;
    std::vector<unsigned char> lastBlockChanged = EncipherAtOnce(plain);
    lastBlockChanged.back() ^= 0x01;
    const struct {
        const char* change;
        std::string then;
        int status;
        const char* message;
    } cases[] = {
        {"none", text, status::ok, ""},
        {"the block before the last", ToBase64(otherPadding), status::symDecryptFailed,
         "openssl EVP_DecryptUpdate error!!"},
        {"the last block", ToBase64(lastBlockChanged), status::symDecryptFailed, "openssl EVP_DecryptUpdate error!!"},
        {"a zero byte", std::string(text).replace(text.size() - 100, 1, 1, '\0'), status::symDecryptFailed,
         "openssl EVP_DecryptUpdate error!!"},
        {"a character outside the alphabet", std::string(text).replace(1000, 1, "*"), status::symDecryptFailed,
         "openssl EVP_DecryptUpdate error!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const RewrittenText source(text, c.then);
        std::string out = "kept";
        const test::StepReport report = Decrypt(kKey, 24, source, out);
        EXPECT_EQ(c.status, report.status);
        EXPECT_EQ(c.message, report.message);
        EXPECT_EQ(c.status == status::ok ? ToBase64(plain) : "kept", out);
    }
}

}  // namespace
}  // namespace vexo
