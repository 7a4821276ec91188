#pragma once

#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "util/openssl_holders.hpp"

namespace vexo {

// Certificates parsed lately, kept by their DER encoding: the same signer or recipient comes back
// call after call, and parsing one (its public key above all) costs far more than comparing its
// bytes. At most kCapacity are kept; the one used longest ago makes room for a new one. A
// certificate longer than kLongestKept is not kept, so that what the cache holds between calls stays
// small whatever certificates signed data carries.
class CertCache {
public:
    static constexpr std::size_t kCapacity = 8;
    static constexpr std::size_t kLongestKept = 64 * 1024;

    // The certificate parsed from exactly der[0..length), up-referenced for the caller; none when it
    // is not kept.
    Owned<X509> Find(const unsigned char* der, std::size_t length) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = entries_[i];
            if (entry.der.size() != length || !std::equal(entry.der.begin(), entry.der.end(), der)) continue;
            entry.lastUse = ++uses_;
            return UpRef(entry.cert.get());
        }
        return nullptr;
    }

    // Keeps cert as the certificate of der[0..length), taking a reference of its own, unless it is
    // longer than kLongestKept.
    void Keep(const unsigned char* der, std::size_t length, X509* cert) {
        if (length > kLongestKept) return;
        Owned<X509> held = UpRef(cert);
        if (!held) return;
        Entry entry{std::vector<unsigned char>(der, der + length), std::move(held), ++uses_};
        if (entries_.size() < kCapacity) {
            entries_.push_back(std::move(entry));
            return;
        }
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < entries_.size(); ++i)
            if (entries_[i].lastUse < entries_[oldest].lastUse) oldest = i;
        entries_[oldest] = std::move(entry);
    }

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::vector<unsigned char> der;
        Owned<X509> cert;
        unsigned long long lastUse = 0;
    };
    std::vector<Entry> entries_;
    unsigned long long uses_ = 0;
};

}  // namespace vexo
