// The floor of each data path: its primitives alone, on one thread, into buffers made beforehand:
// OpenSSL's digests, ciphers and RSA, and the library's base64 codec (the fastest at hand, several
// times OpenSSL's block functions, so the floor is not made easy by a slow codec). bench.DataPaths runs it as one more
// side beside ours and the peer, speaking one line at a time on standard input and output:
//   load PATH WORK TAG   reads WORK/content-TAG.bin (and signed-TAG.b64, sym-TAG.b64, key.der)
//                        -> "ok", or "error WHY"
//   run N                runs the path N times -> milliseconds per run
//   quit
// The primitives per path:
//   sign          SHA-256 of the content, base64 of the content, one RSA-2048 signature
//   verify        base64 decoding of the signed text, SHA-256 and base64 of the content, one RSA
//                 verification
//   sym-encrypt   3DES-CBC encryption of the content, base64 of the ciphertext (also envelope's)
//   sym-decrypt   base64 decoding of the text, 3DES-CBC decryption
//   hash          SHA-1 of the content, the digest fetched once
// Built with the benchmarks (CMake target bench_floor).
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/base64.hpp"

namespace {

struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Md = std::unique_ptr<EVP_MD, MdFree>;
using Cipher = std::unique_ptr<EVP_CIPHER, CipherFree>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

using Bytes = std::vector<unsigned char>;

// The key and initialisation vector of bench.DataPaths.
const unsigned char kDesKey[24] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                   'c', 'd', 'e', 'f', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
const unsigned char kDesIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    Require(static_cast<bool>(in), "cannot read an input file");
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t EncodedLength(std::size_t n) {
    return (n + 2) / 3 * 4;
}

void Encode(Bytes& text, const unsigned char* data, std::size_t n) {
    vexo::EncodeBase64Into(reinterpret_cast<char*>(text.data()), data, n);
}

std::size_t Decode(Bytes& data, const Bytes& text) {
    std::size_t written = 0;
    Require(vexo::DecodeBase64Into(data.data(), &written, reinterpret_cast<const char*>(text.data()), text.size()),
            "base64 decoding failed");
    return written;
}

std::size_t Des(const EVP_CIPHER* cipher, bool encrypt, Bytes& out, const unsigned char* in, std::size_t n) {
    CipherContext context(EVP_CIPHER_CTX_new());
    Require(context != nullptr, "no cipher context");
    Require(EVP_CipherInit_ex2(context.get(), cipher, kDesKey, kDesIv, encrypt ? 1 : 0, nullptr) == 1,
            "cipher set-up failed");
    int written = 0;
    int last = 0;
    Require(EVP_CipherUpdate(context.get(), out.data(), &written, in, static_cast<int>(n)) == 1, "cipher failed");
    Require(EVP_CipherFinal_ex(context.get(), out.data() + written, &last) == 1, "cipher end failed");
    return static_cast<std::size_t>(written + last);
}

// One path's inputs and buffers, made by Load; Run is one timed call.
class Floor {
public:
    Floor()
        : sha1_(EVP_MD_fetch(nullptr, "SHA1", nullptr)),
          sha256_(EVP_MD_fetch(nullptr, "SHA256", nullptr)),
          des_(EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr)) {
        Require(sha1_ && sha256_ && des_, "algorithms not found");
    }

    void Load(const std::string& path, const std::string& work, const std::string& tag) {
        path_ = path;
        content_ = ReadFile(work + "/content-" + tag + ".bin");
        if (path == "sign" || path == "verify") LoadKey(work + "/key.der");
        if (path == "sign") {
            text_.assign(EncodedLength(content_.size()) + 1, 0);
            signature_.assign(EVP_PKEY_get_size(key_.get()), 0);
        } else if (path == "verify") {
            signedText_ = ReadFile(work + "/signed-" + tag + ".b64");
            decoded_.assign(signedText_.size() / 4 * 3 + 3, 0);
            const std::size_t n = Decode(decoded_, signedText_);
            // Where the content lies in the signed data, found once here.
            const auto at = std::search(decoded_.begin(), decoded_.begin() + n, content_.begin(), content_.end());
            Require(at != decoded_.begin() + n, "content not found in the signed data");
            contentAt_ = static_cast<std::size_t>(at - decoded_.begin());
            text_.assign(EncodedLength(content_.size()) + 1, 0);
            Digest(sha256_.get(), content_.data(), content_.size());
            signature_.assign(EVP_PKEY_get_size(key_.get()), 0);
            signature_.resize(Sign());
        } else if (path == "sym-encrypt" || path == "envelope") {
            cipherText_.assign(content_.size() + 8, 0);
            text_.assign(EncodedLength(cipherText_.size()) + 1, 0);
        } else if (path == "sym-decrypt") {
            signedText_ = ReadFile(work + "/sym-" + tag + ".b64");
            decoded_.assign(signedText_.size() / 4 * 3 + 3, 0);
            cipherText_.assign(decoded_.size() + 8, 0);
        } else {
            Require(path == "hash", "no floor for this path");
        }
        Run();  // faults every buffer in
    }

    void Run() {
        if (path_ == "hash") {
            Digest(sha1_.get(), content_.data(), content_.size());
        } else if (path_ == "sign") {
            Digest(sha256_.get(), content_.data(), content_.size());
            Encode(text_, content_.data(), content_.size());
            Sign();
        } else if (path_ == "verify") {
            Decode(decoded_, signedText_);
            const unsigned char* content = decoded_.data() + contentAt_;
            Digest(sha256_.get(), content, content_.size());
            Encode(text_, content, content_.size());
            Verify();
        } else if (path_ == "sym-encrypt" || path_ == "envelope") {
            const std::size_t n = Des(des_.get(), true, cipherText_, content_.data(), content_.size());
            Encode(text_, cipherText_.data(), n);
        } else {
            const std::size_t n = Decode(decoded_, signedText_);
            Des(des_.get(), false, cipherText_, decoded_.data(), n);
        }
    }

private:
    void LoadKey(const std::string& name) {
        const Bytes der = ReadFile(name);
        const unsigned char* p = der.data();
        key_.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
        Require(key_ != nullptr, "key not read");
    }

    void Digest(const EVP_MD* md, const unsigned char* data, std::size_t n) {
        unsigned int length = 0;
        Require(EVP_Digest(data, n, digest_, &length, md, nullptr) == 1, "digest failed");
        digestLength_ = length;
    }

    PkeyContext RsaContext(bool sign) {
        PkeyContext context(EVP_PKEY_CTX_new(key_.get(), nullptr));
        Require(context != nullptr, "no key context");
        Require((sign ? EVP_PKEY_sign_init(context.get()) : EVP_PKEY_verify_init(context.get())) == 1,
                "key set-up failed");
        Require(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1, "padding not set");
        Require(EVP_PKEY_CTX_set_signature_md(context.get(), sha256_.get()) == 1, "digest not set");
        return context;
    }

    std::size_t Sign() {
        PkeyContext context = RsaContext(true);
        std::size_t length = signature_.size();
        Require(EVP_PKEY_sign(context.get(), signature_.data(), &length, digest_, digestLength_) == 1,
                "signing failed");
        return length;
    }

    void Verify() {
        PkeyContext context = RsaContext(false);
        Require(EVP_PKEY_verify(context.get(), signature_.data(), signature_.size(), digest_, digestLength_) == 1,
                "verification failed");
    }

    Md sha1_;
    Md sha256_;
    Cipher des_;
    Pkey key_;
    std::string path_;
    Bytes content_;
    Bytes signedText_;
    Bytes decoded_;
    Bytes cipherText_;
    Bytes text_;
    Bytes signature_;
    std::size_t contentAt_ = 0;
    unsigned char digest_[EVP_MAX_MD_SIZE] = {};
    unsigned int digestLength_ = 0;
};

}  // namespace

int main() {
    Floor floor;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        try {
            if (command == "load") {
                std::string path, work, tag;
                words >> path >> work >> tag;
                floor.Load(path, work, tag);
                std::cout << "ok" << std::endl;
            } else if (command == "run") {
                long runs = 1;
                words >> runs;
                const auto start = std::chrono::steady_clock::now();
                for (long i = 0; i < runs; ++i) floor.Run();
                const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
                char out[64];
                std::snprintf(out, sizeof out, "%.6f", spent.count() / static_cast<double>(runs));
                std::cout << out << std::endl;
            } else if (command == "quit") {
                return 0;
            } else {
                std::cout << "error unknown command" << std::endl;
            }
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    return 0;
}
