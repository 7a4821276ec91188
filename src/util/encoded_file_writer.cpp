/*
 * DER bytes go to the output file as they are, while PEM bytes pass through one OpenSSL encoding
 * context kept from open to commit, so that writes of any length join into one base64 text. The
 * calls run open, write as often as needed, then commit. A failed write is kept in failed_, and
 * later writes and the commit then return false.
 */
#include "util/encoded_file_writer.hpp"

namespace vexo {
namespace {

// Base64 is written a piece at a time, so that its text stays small whatever the encoding's size.
constexpr std::size_t kPiece = 48 * 1024;

}  // namespace

EncodedFileWriter::~EncodedFileWriter() {
    if (encoder_) EVP_ENCODE_CTX_free(encoder_);
}

bool EncodedFileWriter::open(const char* path) {
    if (!file_.open(path)) return false;
    if (form_ == FileForm::pem) {
        encoder_ = EVP_ENCODE_CTX_new();
        if (!encoder_) return false;
        EVP_EncodeInit(encoder_);
        const std::string begin = "-----BEGIN " + label_ + "-----\n";
        failed_ = !file_.write(begin.data(), begin.size());
    }
    return !failed_;
}

bool EncodedFileWriter::write(const unsigned char* bytes, std::size_t count) {
    if (failed_) return false;
    if (form_ == FileForm::der) {
        failed_ = !file_.write(bytes, count);
        return !failed_;
    }
    while (count > 0 && !failed_) {
        const std::size_t n = count < kPiece ? count : kPiece;
        // 64 characters and a line end per 48 bytes, and the held-back bytes of the last call.
        text_.resize(n / 48 * 65 + 130);
        // For n = 100 the room is 2 * 65 + 130 = 260; with 47 bytes held back, three lines come
        // out, 195 characters and a zero.
        int length = 0;
        if (EVP_EncodeUpdate(encoder_, reinterpret_cast<unsigned char*>(text_.data()), &length, bytes,
                             static_cast<int>(n)) != 1)
            failed_ = true;
        else
            failed_ = !file_.write(text_.data(), static_cast<std::size_t>(length));
        bytes += n;
        count -= n;
    }
    return !failed_;
}

bool EncodedFileWriter::commit() {
    if (failed_) return false;
    if (form_ == FileForm::pem) {
        // At most 47 bytes are still held back: one line of up to 64 characters, its line end and
        // a zero.
        text_.resize(130);
        int length = 0;
        EVP_EncodeFinal(encoder_, reinterpret_cast<unsigned char*>(text_.data()), &length);
        const std::string end = "-----END " + label_ + "-----\n";
        if (!file_.write(text_.data(), static_cast<std::size_t>(length)) || !file_.write(end.data(), end.size()))
            return false;
    }
    return file_.commit();
}

}  // namespace vexo
