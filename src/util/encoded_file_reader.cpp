#include "util/encoded_file_reader.hpp"

#include <cstring>

namespace vexo {
namespace {

constexpr std::size_t kBlock = 128 * 1024;
constexpr char kPemBegin[] = "-----BEGIN";
constexpr std::size_t kPemBeginLength = sizeof kPemBegin - 1;

}  // namespace

EncodedFileReader::~EncodedFileReader() {
    if (decoder_) EVP_ENCODE_CTX_free(decoder_);
}

bool EncodedFileReader::open(const char* path) {
    if (!path || !file_.open(path)) return false;
    fileSize_ = file_.size();
    raw_.resize(kBlock);
    // A block of base64 decodes to fewer bytes than it has; the decoder holds back at most one
    // group, so a block and some room always suffice.
    buffer_.resize(kBlock + 80);
    // The first bytes tell the form.
    end_ = readFile(buffer_.data(), kPemBeginLength);
    next_ = 0;
    if (end_ == kPemBeginLength && std::memcmp(buffer_.data(), kPemBegin, kPemBeginLength) == 0) {
        pem_ = true;
        end_ = 0;
        // The rest of the BEGIN line.
        unsigned char c = 0;
        while (readFile(&c, 1) == 1 && c != '\n') {
        }
        decoder_ = EVP_ENCODE_CTX_new();
        if (!decoder_) return false;
        EVP_DecodeInit(decoder_);
    }
    return true;
}

std::size_t EncodedFileReader::readFile(unsigned char* out, std::size_t count) {
    const std::size_t got = file_.read(out, count);
    progress_.Add(got);
    if (got < count && file_.failed()) failed_ = true;
    return got;
}

bool EncodedFileReader::fill() {
    next_ = end_ = 0;
    if (failed_) return false;
    if (!pem_) {
        end_ = readFile(buffer_.data(), kBlock);
        return end_ > 0;
    }
    while (end_ == 0 && !pemEnded_) {
        const std::size_t got = readFile(raw_.data(), kBlock);
        if (failed_) return false;
        int decoded = 0;
        if (got == 0) {
            // The text ended without its END line: what was decoded still counts.
            if (EVP_DecodeFinal(decoder_, buffer_.data(), &decoded) < 0) failed_ = true;
            pemEnded_ = true;
        } else {
            const int more = EVP_DecodeUpdate(decoder_, buffer_.data(), &decoded, raw_.data(), static_cast<int>(got));
            if (more < 0) {
                failed_ = true;
                return false;
            }
            if (more == 0) {
                // The END line: the base64 is over.
                int last = 0;
                if (EVP_DecodeFinal(decoder_, buffer_.data() + decoded, &last) < 0) failed_ = true;
                decoded += last;
                pemEnded_ = true;
            }
        }
        end_ = static_cast<std::size_t>(decoded);
    }
    return end_ > 0 && !failed_;
}

std::size_t EncodedFileReader::readSome(unsigned char* out, std::size_t count) {
    if (next_ == end_ && !fill()) return 0;
    const std::size_t n = count < end_ - next_ ? count : end_ - next_;
    std::memcpy(out, buffer_.data() + next_, n);
    next_ += n;
    position_ += n;
    return n;
}

bool EncodedFileReader::read(unsigned char* out, std::size_t count) {
    while (count > 0) {
        const std::size_t got = readSome(out, count);
        if (got == 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

}  // namespace vexo
