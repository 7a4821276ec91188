/*
 * Checks signed data held in a file in one forward pass, without keeping its content in memory.
 * CheckSignedDataFile drives ReadStreamed, which collects the parts around the content and hands
 * the content block by block to a callback feeding a chain of digests and, when asked, an output
 * file. Reassemble then joins the parts into DER without the content, and
 * CheckSignedDataOverDigests judges it with the digests gathered. The order matters: the digest
 * algorithms must be read before the first content block, and the output is committed only after
 * the check succeeds.
 */
#include "main/pkcs7/signed_data_stream.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "main/pkcs7/ber_stream.hpp"
#include "main/pkcs7/signed_data_check.hpp"
#include "main/pkcs7/signed_data_layout.hpp"
#include "state/status_codes.hpp"
#include "util/der_length.hpp"
#include "util/der_tags.hpp"
#include "util/encoded_file_reader.hpp"
#include "util/encoded_file_writer.hpp"
#include "util/file_pass.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

using der::kExplicit0;
using der::kInteger;
using der::kObjectId;
using der::kSequence;
using der::kSet;
// What the signed data holds besides its content (certificates, revocation lists, signers) is
// read into memory: bounded, so that memory stays small whatever the file.
constexpr std::size_t kMaxFrameBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxSmallElement = 64 * 1024;

// Frees the identifiers along with the stack; sk_X509_ALGOR_free would free the stack alone.
struct AlgorithmsRelease {
    void operator()(X509_ALGORS* algorithms) const { sk_X509_ALGOR_pop_free(algorithms, X509_ALGOR_free); }
};

// The parts of signed data read from the stream, the content aside.
struct StreamedSignedData {
    // The byte vectors hold whole elements, headers included, which is why Reassemble can join
    // them as they are.
    std::vector<unsigned char> version;
    std::vector<unsigned char> digestAlgorithms;
    std::vector<unsigned char> contentType;
    std::vector<unsigned char> rest;  // certificates, revocation lists, signer infos
    bool contentInside = false;
};

// A chain of digest filters, one for each digest algorithm the signed data lists and the crypto
// library knows, ending in a sink.
Owned<BIO> DigestChain(const std::vector<unsigned char>& digestAlgorithmSet) {
    // The sink accepts and discards what it is given, so writes through the filters above it
    // succeed in full. When no listed digest is known, the chain is this sink alone.
    Owned<BIO> chain(BIO_new(BIO_s_null()));
    if (!chain) throw std::bad_alloc();
    // The SET OF AlgorithmIdentifier read as the SEQUENCE OF the crypto library has a type for.
    std::vector<unsigned char> asSequence = digestAlgorithmSet;
    // Only the identifier octet differs, 0x31 for a SET and 0x30 for a SEQUENCE, so changing it is
    // enough. The vector must not be empty, which holds once ReadStreamed has read the set.
    asSequence[0] = kSequence;
    const unsigned char* cursor = asSequence.data();
    std::unique_ptr<X509_ALGORS, AlgorithmsRelease> algorithms(
        d2i_X509_ALGORS(nullptr, &cursor, static_cast<long>(asSequence.size())));
    if (!algorithms) return chain;
    std::vector<int> added;
    for (int i = 0; i < sk_X509_ALGOR_num(algorithms.get()); ++i) {
        const ASN1_OBJECT* oid = nullptr;
        X509_ALGOR_get0(&oid, nullptr, nullptr, sk_X509_ALGOR_value(algorithms.get(), i));
        const EVP_MD* digest = EVP_get_digestbyobj(oid);
        if (!digest) continue;
        const int nid = EVP_MD_get_type(digest);
        // A digest listed twice gets one filter: the second SHA-256 finds its nid in added and is
        // passed over, so the content is not hashed twice for it.
        bool known = false;
        for (int seen : added) known = known || seen == nid;
        if (known) continue;
        BIO* filter = BIO_new(BIO_f_md());
        if (!filter || BIO_set_md(filter, digest) <= 0) {
            BIO_free(filter);
            throw std::bad_alloc();
        }
        // BIO_push puts the new filter in front and returns it as the head: digests A then B give
        // the chain B, A, sink, and a block written to the head passes through both. The old head
        // is released so that reset does not free what the new chain still uses.
        chain.reset(BIO_push(filter, chain.release()));
        added.push_back(nid);
    }
    return chain;
}

// The signed data as DER without its content, for the crypto library's parser.
std::vector<unsigned char> Reassemble(const StreamedSignedData& parts) {
    // Built from the inside out, because each header needs the length of what it encloses. The
    // inner content info gets its type alone, so content that was inside the file is encoded here
    // as if detached.
    std::vector<unsigned char> inner;
    AppendDerHeader64(inner, kSequence, parts.contentType.size());
    inner.insert(inner.end(), parts.contentType.begin(), parts.contentType.end());
    const std::size_t signedLength =
        parts.version.size() + parts.digestAlgorithms.size() + inner.size() + parts.rest.size();
    std::vector<unsigned char> der;
    const std::size_t explicitLength = DerElementSize64(signedLength);
    // With signedLength 1000 its SEQUENCE header takes 4 octets, so explicitLength is 1004; the
    // [0] element then takes 1008, and the outer SEQUENCE holds 2 + 9 + 1008 = 1019 octets.
    AppendDerHeader64(der, kSequence, 2 + sizeof kSignedDataOid + DerElementSize64(explicitLength));
    der.push_back(kObjectId);
    der.push_back(sizeof kSignedDataOid);
    der.insert(der.end(), kSignedDataOid, kSignedDataOid + sizeof kSignedDataOid);
    AppendDerHeader64(der, kExplicit0, explicitLength);
    AppendDerHeader64(der, kSequence, signedLength);
    der.insert(der.end(), parts.version.begin(), parts.version.end());
    der.insert(der.end(), parts.digestAlgorithms.begin(), parts.digestAlgorithms.end());
    der.insert(der.end(), inner.begin(), inner.end());
    der.insert(der.end(), parts.rest.begin(), parts.rest.end());
    return der;
}

// On a tag mismatch the header has already been read from the stream, so the caller has to give up
// rather than try another tag.
bool ReadSmall(EncodedFileReader& in, unsigned char tag, std::vector<unsigned char>& out) {
    BerHeader header;
    return ReadBerHeader(in, header) && header.tag == tag && CopyBerElement(in, header, out, kMaxSmallElement);
}

// Whether the container whose header is given has more elements; when it has, header of the next
// is read into next.
bool NextInside(EncodedFileReader& in, const BerHeader& container, BerHeader& next, bool& more) {
    // A definite container ends at a known position. Standing exactly there means no more
    // elements; standing past it means an element inside overran its container, which fails.
    if (!container.indefinite && in.position() >= container.end()) {
        more = false;
        return in.position() == container.end();
    }
    if (!ReadBerHeader(in, next)) return false;
    // An indefinite container ends with an end-of-contents marker, consumed here. The same marker
    // inside a definite container is an error.
    more = !next.endOfContents();
    return more || container.indefinite;
}

// contentFailed also covers a consumer that stopped the reading; the caller tells the causes apart
// by its own flags and the reader's state.
enum class ReadEnd { read, notSignedData, contentFailed, tooLarge };

// Reads the signed data from the stream, handing its content (when inside) to consume.
ReadEnd ReadStreamed(EncodedFileReader& in, StreamedSignedData& parts,
                     const std::function<bool(const unsigned char*, std::size_t)>& consume) {
    BerHeader outer, explicitData, signedData, encap;
    std::vector<unsigned char> oid;
    if (!ReadBerHeader(in, outer) || outer.tag != kSequence || !ReadSmall(in, kObjectId, oid) ||
        oid.size() != 2 + sizeof kSignedDataOid || std::memcmp(oid.data() + 2, kSignedDataOid, sizeof kSignedDataOid))
        return ReadEnd::notSignedData;
    if (!ReadBerHeader(in, explicitData) || explicitData.tag != kExplicit0 || !ReadBerHeader(in, signedData) ||
        signedData.tag != kSequence || !ReadSmall(in, kInteger, parts.version) ||
        !ReadSmall(in, kSet, parts.digestAlgorithms) || !ReadBerHeader(in, encap) || encap.tag != kSequence)
        return ReadEnd::notSignedData;
    BerHeader contentTypeHeader;
    if (!ReadBerHeader(in, contentTypeHeader) || contentTypeHeader.tag != kObjectId ||
        !CopyBerElement(in, contentTypeHeader, parts.contentType, kMaxSmallElement))
        return ReadEnd::notSignedData;

    BerHeader next;
    bool more = false;
    if (!NextInside(in, encap, next, more)) return ReadEnd::notSignedData;
    if (more) {
        BerHeader octets;
        if (next.tag != kExplicit0 || !ReadBerHeader(in, octets)) return ReadEnd::notSignedData;
        // Set before streaming, so that an empty content, which may never reach consume, still
        // counts as inside.
        parts.contentInside = true;
        if (!StreamOctetString(in, octets, consume)) return ReadEnd::contentFailed;
        // With content present the ends of both containers are still unread, so they are closed
        // innermost first. Without it, NextInside has already met the end of encap.
        if (!CloseContainer(in, next) || !CloseContainer(in, encap)) return ReadEnd::notSignedData;
    }
    for (;;) {
        if (!NextInside(in, signedData, next, more)) return ReadEnd::notSignedData;
        if (!more) break;
        if (!CopyBerElement(in, next, parts.rest, kMaxFrameBytes))
            return in.failed() ? ReadEnd::contentFailed : ReadEnd::tooLarge;
    }
    // signedData needs no closing: the loop above stops only on meeting its end.
    if (!CloseContainer(in, explicitData) || !CloseContainer(in, outer)) return ReadEnd::notSignedData;
    return ReadEnd::read;
}

}  // namespace

int CheckSignedDataFile(Operation& op, bool cryptoReady, const char* signaturePath, const char* contentPath,
                        const char* detachedPath, ProgressCounter& progress, SignedDataReport& report) {
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    EncodedFileReader in(progress);
    if (!in.open(signaturePath)) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    const std::int64_t detachedSize = detachedPath ? SizeOfFile(detachedPath) : 0;
    if (detachedSize < 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    // A negative size counts as zero; cast to unsigned, -1 would become a huge total.
    progress.Start(static_cast<std::uint64_t>(in.fileSize() > 0 ? in.fileSize() : 0) +
                   static_cast<std::uint64_t>(detachedSize));

    // The digests are chosen before the content arrives: the algorithms come first.
    StreamedSignedData parts;
    // Stays null when there is neither content inside nor a detached file, and is passed on to the
    // check that way.
    Owned<BIO> digests;
    std::optional<EncodedFileWriter> content;
    bool digestFailed = false;
    bool writeFailed = false;
    std::uint64_t contentLength = 0;
    const auto consume = [&](const unsigned char* block, std::size_t n) {
        if (!digests) {
            digests = DigestChain(parts.digestAlgorithms);
            if (contentPath) {
                content.emplace(FileForm::der, "");
                writeFailed = !content->open(contentPath);
            }
        }
        contentLength += n;
        digestFailed = BIO_write(digests.get(), block, static_cast<int>(n)) != static_cast<int>(n);
        if (!digestFailed && content && !writeFailed) writeFailed = !content->write(block, n);
        return !digestFailed && !writeFailed;
    };
    const ReadEnd end = ReadStreamed(in, parts, consume);
    // The callback's flags are looked at first: a failed write or digest ends the stream too, and
    // would otherwise be reported as malformed signed data.
    if (end == ReadEnd::contentFailed || in.failed()) {
        if (writeFailed) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
        if (digestFailed) return op.FailWithCryptoError(status::verifyFailed);
        if (in.failed()) return op.Fail(status::fileStreamFailed, msg::fileReadFailed);
        return op.Fail(status::verifyFailed, msg::notSignedData);
    }
    if (end == ReadEnd::tooLarge) return op.Fail(status::verifyFailed, msg::signedDataTooLarge);
    if (end != ReadEnd::read) return op.Fail(status::verifyFailed, msg::notSignedData);
    if (parts.contentInside && !digests) {
        // An empty content: nothing passed through the digests yet.
        digests = DigestChain(parts.digestAlgorithms);
        // The output is opened even so, so that an empty content still yields a file when
        // committed.
        if (contentPath) {
            content.emplace(FileForm::der, "");
            if (!content->open(contentPath)) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
        }
    }
    // Known only now, since reading the file shows whether it holds content. An output already
    // opened is left uncommitted.
    if (parts.contentInside && detachedPath) return op.Fail(status::missingInput, msg::contentGivenTwice);

    if (!parts.contentInside && detachedPath) {
        digests = DigestChain(parts.digestAlgorithms);
        std::uint64_t size = 0;
        bool written = true;
        const FilePassEnd pass = PassOverFile(
            detachedPath,
            [&](const unsigned char* block, std::size_t n) {
                written = BIO_write(digests.get(), block, static_cast<int>(n)) == static_cast<int>(n);
                return written;
            },
            &size, progress);
        if (!written) return op.FailWithCryptoError(status::verifyFailed);
        if (pass == FilePassEnd::cannotOpen) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
        if (pass == FilePassEnd::readFailed) return op.Fail(status::fileStreamFailed, msg::fileReadFailed);
        // The size is compared with the one measured at the start as well, so a file that grew or
        // shrank before the pass began also fails.
        if (pass == FilePassEnd::changed || size != static_cast<std::uint64_t>(detachedSize))
            return op.Fail(status::fileStreamFailed, msg::fileChanged);
        contentLength = size;
    }

    const std::vector<unsigned char> der = Reassemble(parts);
    // Filled apart from the caller's report, which is replaced only when the check and the commit
    // have both succeeded.
    SignedDataReport checked;
    const int result = CheckSignedDataOverDigests(op, cryptoReady, der.data(), der.size(), digests.get(),
                                                  parts.contentInside, checked);
    if (result != status::ok) return result;
    if (content && !content->commit()) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    checked.fileContentLength = contentLength;
    report = std::move(checked);
    return op.Ok();
}

}  // namespace vexo
