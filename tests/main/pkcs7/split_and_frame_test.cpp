// The two users of the signed-data layout, the content split of verification and the frame of
// signing, over the same encodings of real signed data: each in the forms it takes and refuses, and
// where both take one, each undoing the other.
#include <gtest/gtest.h>
#include <openssl/pkcs7.h>

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/pkcs7/content_split.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "support/cert_fixtures.hpp"
#include "support/test_files.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

using Bytes = std::vector<unsigned char>;
using Path = std::vector<std::size_t>;

// One element of a parsed encoding; constructed ones by their elements, primitive ones by content.
struct Node {
    unsigned char tag = 0;
    std::vector<Node> elements;
    Bytes content;
    // Bit 0x20 of the identifier octet marks a constructed encoding.
    bool constructed() const { return (tag & 0x20) != 0; }
};

// Reads one element at pos and leaves pos just behind it, which lets the recursive call walk
// through siblings. For 30 03 02 01 05 the end is 5, and the single child is an INTEGER with
// content 05. It understands one-octet tags and definite lengths, enough for DER fixtures; at()
// throws when the header runs past the buffer.
Node Parse(const Bytes& der, std::size_t& pos) {
    Node node;
    node.tag = der.at(pos++);
    std::size_t length = der.at(pos++);
    // Long form: the low seven bits count the length octets that follow, high octet first. 82 01
    // 0A gives count 2 and length 266.
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | der.at(pos++);
    }
    // Checked before the content is touched, because the iterators built from end would otherwise
    // leave the buffer.
    const std::size_t end = pos + length;
    if (end > der.size()) throw std::runtime_error("fixture is not DER");
    if (node.constructed()) {
        while (pos < end) node.elements.push_back(Parse(der, pos));
    } else {
        node.content.assign(der.begin() + pos, der.begin() + end);
        pos = end;
    }
    return node;
}

// Follows child indexes down from the root; an empty path gives the root itself. The reference
// points into the tree, so writing through it edits the tree, and a path that doesn't exist
// throws.
Node& At(Node& root, const Path& path) {
    Node* node = &root;
    for (std::size_t i : path) node = &node->elements.at(i);
    return *node;
}

// How one element is written: in DER, or in one of the forms DER forbids.
enum class Form {
    // Also what an element gets when no form is named for it.
    der,
    lengthIn1,  // the length in the long form with one octet, even where the short form would do
    lengthIn2,
    lengthIn4,
    lengthIn5,  // five length octets, the first ones zero
    highTag,    // the tag number in the high-tag form
    // Length octet 80, with two zero octets closing the content.
    indefinite,
    inPieces,  // a primitive string as a constructed one of two pieces
};

// Writes the length octets for a content of this size. 5 becomes 05 in DER and 84 00 00 00 05 with
// lengthIn4; 300 becomes 82 01 2C in DER. Forms that don't concern the length get the DER one.
void AppendLength(Bytes& out, std::size_t length, Form form) {
    // Counts the significant octets. Zero has none, which matters only for the long forms, where
    // the wanted count then takes over.
    std::size_t count = 0;
    for (std::size_t n = length; n > 0; n >>= 8) ++count;
    if (form == Form::lengthIn1 || form == Form::lengthIn2 || form == Form::lengthIn4 || form == Form::lengthIn5) {
        const std::size_t wanted = form == Form::lengthIn1   ? 1
                                   : form == Form::lengthIn2 ? 2
                                   : form == Form::lengthIn4 ? 4
                                                             : 5;
        // The wanted count is a minimum: 300 under lengthIn1 still takes two octets, since one
        // would lose the high part.
        count = std::max(count, wanted);
    } else if (length < 0x80) {
        out.push_back(static_cast<unsigned char>(length));
        return;
    }
    out.push_back(static_cast<unsigned char>(0x80 | count));
    // High octet first. Where size_t has four bytes, the first of five octets would need a shift
    // by 32, the full width of the type, which is undefined; the comparison writes a zero instead.
    while (count > 0)
        out.push_back(static_cast<unsigned char>(count > sizeof length ? 0 : length >> (8 * (count - 1)))), --count;
}

using Forms = std::map<Path, Form>;

// Encodes from the leaves upwards, since the length of an element is known only after its children
// are written. The path names the current element for the lookup in forms and is back to its old
// value on return.
Bytes Encode(const Node& node, const Forms& forms, Path& path) {
    const auto found = forms.find(path);
    const Form form = found == forms.end() ? Form::der : found->second;
    // A string 04 becomes a constructed 24 holding two 04 strings. Five bytes are divided into 2
    // and 3; an empty content gives two empty pieces.
    if (form == Form::inPieces && !node.constructed()) {
        Node pieces;
        pieces.tag = static_cast<unsigned char>(node.tag | 0x20);
        const std::size_t half = node.content.size() / 2;
        pieces.elements.resize(2);
        for (Node& piece : pieces.elements) piece.tag = node.tag;
        pieces.elements[0].content.assign(node.content.begin(), node.content.begin() + half);
        pieces.elements[1].content.assign(node.content.begin() + half, node.content.end());
        // No forms apply within the pieces, and a separate path leaves the caller's untouched.
        Forms plain;
        Path here;
        return Encode(pieces, plain, here);
    }
    // Parsed nodes have either content or elements, so this copy and the loop serve both kinds:
    // one of them adds nothing.
    Bytes content = node.content;
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
        path.push_back(i);
        const Bytes element = Encode(node.elements[i], forms, path);
        path.pop_back();
        content.insert(content.end(), element.begin(), element.end());
    }
    Bytes out;
    // Five set low bits announce that the tag number follows in its own octet, while the class and
    // constructed bits stay: 30 becomes 3F 10, and 02 becomes 1F 02. One octet suffices because
    // the numbers here are below 31.
    if (form == Form::highTag) {
        out = {static_cast<unsigned char>(node.tag | 0x1F), static_cast<unsigned char>(node.tag & 0x1F)};
    } else {
        out = {node.tag};
    }
    // BER allows this form for constructed elements only, and the cases below ask for it on such
    // elements alone.
    if (form == Form::indefinite) {
        out.push_back(0x80);
        out.insert(out.end(), content.begin(), content.end());
        out.insert(out.end(), {0x00, 0x00});
        return out;
    }
    AppendLength(out, content.size(), form);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Starts at the empty path, the one that kOuter names.
Bytes Encode(const Node& root, const Forms& forms) {
    Path path;
    return Encode(root, forms, path);
}

// Places in ContentInfo { type, [0] SignedData { version, digests, ContentInfo { type, [0] content } ... } }.
const Path kOuter = {};
const Path kOuterType = {0};
const Path kExplicitSigned = {1};
const Path kSignedData = {1, 0};
const Path kVersion = {1, 0, 0};
const Path kDigests = {1, 0, 1};
// Read as steps: element 1 of the outer ContentInfo, element 0 inside its [0], then element 2 of
// SignedData.
const Path kInner = {1, 0, 2};
const Path kInnerType = {1, 0, 2, 0};
// This element and kContent below it are missing from the detached tree, so forms set on them
// change the attached encoding alone.
const Path kExplicitContent = {1, 0, 2, 1};
const Path kContent = {1, 0, 2, 1, 0};
// Index 3 is right only while the optional certificates are present; without them a later field
// would move up to it.
const Path kCertificates = {1, 0, 3};

// The elements both users write anew rather than copy: in what they give back these are in DER.
bool WrittenAnew(const Path& path) {
    // Whole paths are compared, so kVersion counts as copied although it lies within kSignedData.
    for (const Path& p : {kOuter, kExplicitSigned, kSignedData, kInner, kExplicitContent, kContent})
        if (path == p) return true;
    return false;
}

// Gives the forms still visible in an expected output. A high-tag kVersion stays, while a longer
// length on kInner is dropped and so comes out in DER.
Forms CopiedForms(const Forms& forms) {
    Forms copied;
    for (const auto& [path, form] : forms)
        if (!WrittenAnew(path)) copied.emplace(path, form);
    return copied;
}

// d2i_PKCS7 moves p behind what it read, so the second condition refuses bytes left over after a
// valid structure.
bool ParsesAsPkcs7(const Bytes& der) {
    const unsigned char* p = der.data();
    const Owned<PKCS7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    return p7 && p == der.data() + der.size();
}

// Damage done to the finished bytes, which no form or tree edit can express.
enum class Tail { whole, truncated, trailing };

// The two expectations are independent, as the split and the frame are run on different encodings
// of the same tree and differ in what they accept.
struct LayoutCase {
    const char* what;
    Forms forms;
    bool split;  // whether the split takes the attached encoding
    bool frame;  // whether the frame takes the encoding without the content
    Tail tail = Tail::whole;
    // Edits the attached tree before the detached one is derived from it, so both carry the edit.
    std::function<void(Node&)> change = nullptr;
};

// For each fixture and case, one tree is encoded with and without its content. The split runs on
// the first and the frame on the second, both are compared with encodings made here, and where
// both succeed their outputs are fed to each other.
TEST(SplitAndFrame, BothUsersOverTheSameEncodings) {
    // Forms on the content explain rows such as "content in pieces": the split refuses it, but the
    // frame never sees it. Edits of content.back() change the last arc of an object identifier, so
    // the type names another PKCS#7 content type.
    const LayoutCase cases[] = {
        {"DER", {}, true, true},
        {"outer length, four octets", {{kOuter, Form::lengthIn4}}, true, true},
        {"outer length, five octets", {{kOuter, Form::lengthIn5}}, true, false},
        {"outer, indefinite", {{kOuter, Form::indefinite}}, false, false},
        {"outer tag, high-tag form", {{kOuter, Form::highTag}}, true, false},
        {"outer type, four length octets", {{kOuterType, Form::lengthIn4}}, true, true},
        {"outer type, high-tag form", {{kOuterType, Form::highTag}}, true, false},
        {"explicit signed data, indefinite", {{kExplicitSigned, Form::indefinite}}, false, false},
        {"explicit signed data, high-tag form", {{kExplicitSigned, Form::highTag}}, true, false},
        {"signed data, two length octets", {{kSignedData, Form::lengthIn2}}, true, true},
        {"signed data, indefinite", {{kSignedData, Form::indefinite}}, false, false},
        {"version, one length octet", {{kVersion, Form::lengthIn1}}, true, true},
        {"version, five length octets", {{kVersion, Form::lengthIn5}}, true, false},
        {"version, high-tag form", {{kVersion, Form::highTag}}, true, true},
        {"digests, high-tag form", {{kDigests, Form::highTag}}, true, true},
        {"digests, indefinite", {{kDigests, Form::indefinite}}, false, false},
        {"inner content info, one length octet", {{kInner, Form::lengthIn1}}, true, true},
        {"inner content info, four length octets", {{kInner, Form::lengthIn4}}, true, true},
        {"inner content info, five length octets", {{kInner, Form::lengthIn5}}, true, false},
        {"inner content info, indefinite", {{kInner, Form::indefinite}}, false, false},
        {"inner content info, high-tag form", {{kInner, Form::highTag}}, true, false},
        {"inner type, one length octet", {{kInnerType, Form::lengthIn1}}, true, true},
        {"inner type, five length octets", {{kInnerType, Form::lengthIn5}}, true, false},
        {"inner type, high-tag form", {{kInnerType, Form::highTag}}, true, false},
        {"explicit content, two length octets", {{kExplicitContent, Form::lengthIn2}}, true, true},
        {"explicit content, indefinite", {{kExplicitContent, Form::indefinite}}, false, true},
        {"explicit content, high-tag form", {{kExplicitContent, Form::highTag}}, true, true},
        {"content, one length octet", {{kContent, Form::lengthIn1}}, true, true},
        {"content, five length octets", {{kContent, Form::lengthIn5}}, true, true},
        {"content, high-tag form", {{kContent, Form::highTag}}, true, true},
        {"content in pieces", {{kContent, Form::inPieces}}, false, true},
        {"certificates, indefinite", {{kCertificates, Form::indefinite}}, true, true},
        {"everything enclosing, one length octet more",
         {{kOuter, Form::lengthIn4},
          {kExplicitSigned, Form::lengthIn4},
          {kSignedData, Form::lengthIn4},
          {kInner, Form::lengthIn1},
          {kExplicitContent, Form::lengthIn1},
          {kContent, Form::lengthIn4}},
         true,
         true},
        {"truncated", {}, false, false, Tail::truncated},
        {"trailing bytes", {}, true, false, Tail::trailing},
        {"another outer type",
         {},
         false,
         true,
         Tail::whole,
         [](Node& root) { At(root, kOuterType).content.back() = 3; }},
        {"version not an INTEGER", {}, false, true, Tail::whole, [](Node& root) { At(root, kVersion).tag = 0x04; }},
        {"digests not a SET", {}, false, true, Tail::whole, [](Node& root) { At(root, kDigests).tag = 0x30; }},
        {"inner type not data",
         {},
         false,
         false,
         Tail::whole,
         [](Node& root) { At(root, kInnerType).content.back() = 2; }},
        {"content not an OCTET STRING",
         {},
         false,
         true,
         Tail::whole,
         [](Node& root) { At(root, kContent).tag = 0x0C; }},
    };
    // The second fixture has a content element of zero length, which takes the same cases through
    // the empty edge.
    for (const char* fixture : {"p7_attached.der", "p7_empty.der"}) {
        const Bytes fixtureDer = test::ReadFile(test::FixturePath(fixture));
        std::size_t pos = 0;
        const Node original = Parse(fixtureDer, pos);
        for (const auto& c : cases) {
            const std::string where = std::string(fixture) + ", " + c.what;
            // Nodes hold their children by value, so this is a deep copy and a change can't leak
            // into the next case.
            Node attached = original;
            if (c.change) c.change(attached);
            // Taken from the tree rather than the encoding, so it is the bare bytes whatever form
            // the case asks for.
            const Bytes content = At(attached, kContent).content;
            Node detached = attached;
            auto& innerElements = At(detached, kInner).elements;
            // Index 1 is the explicit [0] around the content; the type alone remains, which is how
            // detached signed data looks.
            innerElements.erase(innerElements.begin() + 1);

            Bytes attachedDer = Encode(attached, c.forms);
            Bytes detachedDer = Encode(detached, c.forms);
            for (Bytes* der : {&attachedDer, &detachedDer}) {
                if (c.tail == Tail::truncated) der->pop_back();
                if (c.tail == Tail::trailing) der->insert(der->end(), {0x30, 0x00, 0xFF});
            }
            // What each gives back: the copied elements as they came, the others in DER.
            const Bytes expectedWithout = Encode(detached, CopiedForms(c.forms));
            Node framedTree = attached;
            At(framedTree, kContent).tag = 0x04;  // the frame writes the content as an OCTET STRING
            // In the "everything enclosing" case all six forms belong to rewritten elements, so
            // the expectation is the plain DER of the fixture.
            const Bytes expectedAttached = Encode(framedTree, CopiedForms(c.forms));

            ContentSplit split;
            // Fatal on a mismatch, because the checks below read what a successful split has
            // filled in.
            ASSERT_EQ(c.split, SplitOutContent(attachedDer.data(), attachedDer.size(), split)) << where;
            if (c.split) {
                EXPECT_EQ(content, Bytes(split.content, split.content + split.contentLength)) << where;
                // The content has to be a view into the input and not a copy, so attachedDer must
                // outlive split.
                EXPECT_TRUE(split.content >= attachedDer.data() &&
                            split.content + split.contentLength <= attachedDer.data() + attachedDer.size())
                    << where;
                EXPECT_EQ(expectedWithout, split.withoutContent) << where;
                EXPECT_TRUE(ParsesAsPkcs7(split.withoutContent)) << where;
            }

            SignedDataFrame frame;
            // The frame gets the content's length and not its bytes: the lengths of the enclosing
            // elements depend on it, and the content goes in between prefix and suffix afterwards.
            ASSERT_EQ(c.frame, FrameSignedData(detachedDer.data(), detachedDer.size(), content.size(), frame)) << where;
            if (!c.frame) continue;
            Bytes framed = frame.prefix;
            framed.insert(framed.end(), content.begin(), content.end());
            framed.insert(framed.end(), frame.suffix.begin(), frame.suffix.end());
            // The announced total has to match the assembled bytes exactly, as it can be asked for
            // before the content is written.
            EXPECT_EQ(framed.size(), frame.totalLength(content.size())) << where;
            EXPECT_EQ(expectedAttached, framed) << where;
            // Without a successful split there is no withoutContent to compare or to frame again.
            if (!c.split) continue;

            // Each undoes the other.
            ContentSplit again;
            // Splitting the framed bytes must lead to the same detached form as splitting the
            // original encoding, since copied elements keep their form through both.
            ASSERT_TRUE(SplitOutContent(framed.data(), framed.size(), again)) << where;
            EXPECT_EQ(split.withoutContent, again.withoutContent) << where;
            EXPECT_EQ(content, Bytes(again.content, again.content + again.contentLength)) << where;
            SignedDataFrame reframed;
            // Starts from the split's output instead of detachedDer; equal prefixes and suffixes
            // show that the form of the rewritten elements in the input leaves no trace.
            ASSERT_TRUE(
                FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), content.size(), reframed))
                << where;
            EXPECT_EQ(frame.prefix, reframed.prefix) << where;
            EXPECT_EQ(frame.suffix, reframed.suffix) << where;
        }
    }
}

// The plain DER of the fixtures passes through both unchanged.
TEST(SplitAndFrame, FixturesComeBackByteForByte) {
    // Byte equality can be asked for here because the fixtures are DER already, so rewriting the
    // enclosing elements changes nothing.
    for (const char* fixture : {"p7_attached.der", "p7_noattr.der", "p7_empty.der", "p7_big_signer.der"}) {
        const Bytes der = test::ReadFile(test::FixturePath(fixture));
        ContentSplit split;
        ASSERT_TRUE(SplitOutContent(der.data(), der.size(), split)) << fixture;
        SignedDataFrame frame;
        ASSERT_TRUE(
            FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), split.contentLength, frame))
            << fixture;
        Bytes framed = frame.prefix;
        framed.insert(framed.end(), split.content, split.content + split.contentLength);
        framed.insert(framed.end(), frame.suffix.begin(), frame.suffix.end());
        EXPECT_EQ(der, framed) << fixture;
    }
    // Signed data with its content outside is already the split's form and not the split's to take.
    const Bytes detached = test::ReadFile(test::FixturePath("p7_detached.der"));
    ContentSplit split;
    EXPECT_FALSE(SplitOutContent(detached.data(), detached.size(), split));
    SignedDataFrame frame;
    // Just a length is passed, so a frame can be made with no content at hand.
    EXPECT_TRUE(FrameSignedData(detached.data(), detached.size(), 10, frame));
}

}  // namespace
}  // namespace vexo
