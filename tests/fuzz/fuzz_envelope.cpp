// Enveloping for any bytes as the recipient's certificate text: the first byte splits the input
// into the certificate's DER (sent as base64, or as the raw text when the second bit is set) and
// the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/pkcs7/envelope.hpp"
#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "util/base64.hpp"

namespace {

// One cache for the whole run, as the natives keep one: a recipient parsed before is taken from it.
vexo::CertCache certs;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t split = 1 + (size - 1) * data[0] / 255;  // 1 to size
    std::string certText;
    if (data[0] & 1) {
        certText.assign(reinterpret_cast<const char*>(data + 1), split - 1);
    } else if (!vexo::EncodeBase64Text(data + 1, split - 1, certText)) {
        return 0;
    }
    vexo::Operation op;
    std::string result;
    vexo::StringSink sink(result);
    vexo::CertEncrypt(op, certs, certText.c_str(), data + split, size - split, sink);
    return 0;
}
