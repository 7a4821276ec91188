#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <string>

#include "platform/output_file.hpp"

namespace vexo {

// The form a file of an encoding is written in.
enum class FileForm {
    der,
    pem,  // as openssl writes it: base64 in lines of 64 characters between the label's lines
};

// Writes an encoding to a file block by block, as it is or as PEM, under a temporary name until
// commit() puts it in place (platform::OutputFile).
class EncodedFileWriter {
public:
    EncodedFileWriter(FileForm form, const char* pemLabel) : form_(form), label_(pemLabel) {}
    ~EncodedFileWriter();
    EncodedFileWriter(const EncodedFileWriter&) = delete;
    EncodedFileWriter& operator=(const EncodedFileWriter&) = delete;

    bool open(const char* path);
    // False once a write failed.
    bool write(const unsigned char* bytes, std::size_t count);
    // Ends the PEM text and puts the file in place; false when anything failed (nothing is left).
    bool commit();

private:
    FileForm form_;
    std::string label_;
    platform::OutputFile file_;
    EVP_ENCODE_CTX* encoder_ = nullptr;
    std::string text_;
    bool failed_ = false;
};

}  // namespace vexo
