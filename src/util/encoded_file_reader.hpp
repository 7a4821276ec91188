#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_stream.hpp"
#include "util/progress_counter.hpp"

namespace vexo {

// Reads the bytes of an encoding from a file in blocks, whether the file holds them as they are
// (DER, BER) or as PEM (base64 between a "-----BEGIN" line and its "-----END" line): a file whose
// first bytes are "-----BEGIN" is PEM. Only one block of the file is held at a time.
class EncodedFileReader {
public:
    explicit EncodedFileReader(ProgressCounter& progress) : progress_(progress) {}
    ~EncodedFileReader();
    EncodedFileReader(const EncodedFileReader&) = delete;
    EncodedFileReader& operator=(const EncodedFileReader&) = delete;

    // False when the file cannot be opened.
    bool open(const char* path);
    // The file's size as it was opened (its encoded size for PEM); -1 when unknown.
    std::int64_t fileSize() const { return fileSize_; }
    // Exactly count bytes of the encoding; false when it ends first, a read fails or the PEM text
    // is not base64.
    bool read(unsigned char* out, std::size_t count);
    // Up to count bytes, as many as are there; 0 at the end (failed() tells a failure from it).
    std::size_t readSome(unsigned char* out, std::size_t count);
    // Bytes of the encoding read so far.
    std::uint64_t position() const { return position_; }
    // True once a read of the file failed or its PEM text was broken.
    bool failed() const { return failed_; }

private:
    bool fill();
    std::size_t readFile(unsigned char* out, std::size_t count);

    ProgressCounter& progress_;
    platform::FileStream file_;
    std::int64_t fileSize_ = -1;
    bool pem_ = false;
    bool pemEnded_ = false;
    bool failed_ = false;
    EVP_ENCODE_CTX* decoder_ = nullptr;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> buffer_;  // decoded bytes not handed out yet: [next_, end_)
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace vexo
