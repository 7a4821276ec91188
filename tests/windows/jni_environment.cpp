/*
 * Gives native code a JNIEnv without a JVM and records how it misuses it. The constructor fills a
 * function table whose functions work on byte arrays held in one process-wide Tracking object; a
 * jbyteArray is simply a pointer to such a ByteArray. BeforeCall and AfterCall bracket a native:
 * the first copies its arguments, the second reports open regions and changed arguments. Breaches
 * of the rules become texts that TakeFaults hands out, while a call to a function not offered ends
 * the process. Reset drops the arrays that no global reference holds.
 */
#include "jni_environment.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace vexo::wintest {
namespace {

struct ByteArray {
    std::vector<jbyte> bytes;
};

// What the environment tracks between natives; there is one environment per process.
struct Tracking {
    // Owns the arrays; live, the region maps and globals only point to them.
    std::vector<std::unique_ptr<ByteArray>> arrays;
    std::set<const ByteArray*> live;
    std::map<void*, const ByteArray*> criticalRegions;  // open GetPrimitiveArrayCritical regions
    std::map<void*, const ByteArray*> elementRegions;   // open GetByteArrayElements regions
    std::vector<std::pair<const ByteArray*, std::vector<jbyte>>> argumentCopies;
    std::vector<std::string> faults;
    std::multiset<const ByteArray*> globals;  // arrays held by global references
    JNIEnv* env = nullptr;
};

// Null unless an environment exists. The functions below use it unchecked, so none may run before
// the constructor or after the destructor.
std::unique_ptr<Tracking> tracking;

void Fault(const std::string& text) {
    tracking->faults.push_back(text);
}

// Every JNI function but the release of a critical region must run outside critical regions.
void Entering(const char* function) {
    if (!tracking->criticalRegions.empty()) Fault(std::string(function) + " called inside a critical region");
}

ByteArray* Array(jarray array, const char* function) {
    auto* bytes = reinterpret_cast<ByteArray*>(array);
    // The pointer is looked up by address before anything follows it, so an unknown one is
    // recorded as a fault and not dereferenced.
    if (!bytes || !tracking->live.count(bytes)) {
        Fault(std::string(function) + " given no live byte array");
        return nullptr;
    }
    return bytes;
}

bool InBounds(const ByteArray& array, jsize start, jsize length) {
    // Both values are known to be non-negative when they are widened and added, so the sum cannot
    // overflow. For 4 bytes, start 4 with length 0 passes, while start 3 with length 2 gives 5 and
    // fails.
    return start >= 0 && length >= 0 &&
           static_cast<std::size_t>(start) + static_cast<std::size_t>(length) <= array.bytes.size();
}

jbyteArray NewTrackedArray(const jbyte* bytes, std::size_t length) {
    auto array = std::make_unique<ByteArray>();
    array->bytes.assign(bytes, bytes + length);
    ByteArray* raw = array.get();
    tracking->arrays.push_back(std::move(array));
    tracking->live.insert(raw);
    return reinterpret_cast<jbyteArray>(raw);
}

jsize JNICALL GetArrayLength(JNIEnv*, jarray array) {
    Entering("GetArrayLength");
    ByteArray* bytes = Array(array, "GetArrayLength");
    return bytes ? static_cast<jsize>(bytes->bytes.size()) : 0;
}

jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length) {
    Entering("NewByteArray");
    if (length < 0) {
        Fault("NewByteArray with a negative length");
        return nullptr;
    }
    std::vector<jbyte> zeros(static_cast<std::size_t>(length));
    return NewTrackedArray(zeros.data(), zeros.size());
}

void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, jbyte* buffer) {
    Entering("GetByteArrayRegion");
    ByteArray* bytes = Array(array, "GetByteArrayRegion");
    if (!bytes) return;
    if (!InBounds(*bytes, start, length)) return Fault("GetByteArrayRegion outside the array");
    std::memcpy(buffer, bytes->bytes.data() + start, static_cast<std::size_t>(length));
}

void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, const jbyte* buffer) {
    Entering("SetByteArrayRegion");
    ByteArray* bytes = Array(array, "SetByteArrayRegion");
    if (!bytes) return;
    if (!InBounds(*bytes, start, length)) return Fault("SetByteArrayRegion outside the array");
    std::memcpy(bytes->bytes.data() + start, buffer, static_cast<std::size_t>(length));
}

// Regions are handed out as copies, as a JVM may do; a copy-back happens only for mode 0 or
// JNI_COMMIT, so a native that writes into a region it then aborts is caught by the argument
// check, not hidden.
void* TakeRegion(ByteArray& array, jboolean* isCopy) {
    if (isCopy) *isCopy = JNI_TRUE;
    // The extra byte keeps the request above zero, since malloc(0) may return null, and the
    // address serves as the region's key in the maps.
    auto* copy = static_cast<jbyte*>(std::malloc(array.bytes.size() + 1));
    if (!array.bytes.empty()) std::memcpy(copy, array.bytes.data(), array.bytes.size());
    return copy;
}

void GiveBackRegion(std::map<void*, const ByteArray*>& regions, jarray array, void* region, jint mode,
                    const char* function) {
    auto open = regions.find(region);
    // The region must be open and belong to this very array; a second release, after the first has
    // erased the entry, also ends here.
    if (open == regions.end() || open->second != reinterpret_cast<const ByteArray*>(array))
        return Fault(std::string(function) + " given a region that is not open");
    auto* bytes = const_cast<ByteArray*>(open->second);
    // Mode 0 copies back and closes, JNI_COMMIT copies back and leaves the region open for a later
    // release, and JNI_ABORT closes without copying.
    if (mode == 0 || mode == JNI_COMMIT) std::memcpy(bytes->bytes.data(), region, bytes->bytes.size());
    if (mode == JNI_COMMIT) return;
    std::free(region);
    regions.erase(open);
}

void* JNICALL GetPrimitiveArrayCritical(JNIEnv*, jarray array, jboolean* isCopy) {
    // Nested critical regions are allowed; only other JNI functions are not.
    ByteArray* bytes = Array(array, "GetPrimitiveArrayCritical");
    if (!bytes) return nullptr;
    void* region = TakeRegion(*bytes, isCopy);
    tracking->criticalRegions[region] = bytes;
    return region;
}

void JNICALL ReleasePrimitiveArrayCritical(JNIEnv*, jarray array, void* region, jint mode) {
    GiveBackRegion(tracking->criticalRegions, array, region, mode, "ReleasePrimitiveArrayCritical");
}

jbyte* JNICALL GetByteArrayElements(JNIEnv*, jbyteArray array, jboolean* isCopy) {
    Entering("GetByteArrayElements");
    ByteArray* bytes = Array(array, "GetByteArrayElements");
    if (!bytes) return nullptr;
    void* region = TakeRegion(*bytes, isCopy);
    tracking->elementRegions[region] = bytes;
    return static_cast<jbyte*>(region);
}

void JNICALL ReleaseByteArrayElements(JNIEnv*, jbyteArray array, jbyte* region, jint mode) {
    Entering("ReleaseByteArrayElements");
    GiveBackRegion(tracking->elementRegions, array, region, mode, "ReleaseByteArrayElements");
}

jboolean JNICALL ExceptionCheck(JNIEnv*) {
    Entering("ExceptionCheck");
    // No function here raises a Java exception, so none is ever pending.
    return JNI_FALSE;
}

void JNICALL DeleteLocalRef(JNIEnv*, jobject) {
    Entering("DeleteLocalRef");
}

// A global reference keeps its array beyond Reset, as results kept between natives are.
jobject JNICALL NewGlobalRef(JNIEnv*, jobject object) {
    Entering("NewGlobalRef");
    const ByteArray* bytes = Array(static_cast<jarray>(object), "NewGlobalRef");
    if (bytes) tracking->globals.insert(bytes);
    return object;
}

void JNICALL DeleteGlobalRef(JNIEnv*, jobject object) {
    Entering("DeleteGlobalRef");
    const auto held = tracking->globals.find(reinterpret_cast<const ByteArray*>(object));
    if (held == tracking->globals.end()) return Fault("DeleteGlobalRef given no global reference");
    // Erasing through the iterator removes one reference, not all those to this array. The array
    // itself stays until the next Reset or the destructor.
    tracking->globals.erase(held);
}

jobject JNICALL NewLocalRef(JNIEnv*, jobject object) {
    Entering("NewLocalRef");
    return Array(static_cast<jarray>(object), "NewLocalRef") ? object : nullptr;
}

void JNICALL ExceptionClear(JNIEnv*) {
    Entering("ExceptionClear");
}

jint JNICALL GetEnv(JavaVM*, void** env, jint) {
    *env = tracking->env;
    return JNI_OK;
}

JNIInvokeInterface_ vmTable{};
JavaVM vm{};

jint JNICALL GetJavaVM(JNIEnv*, JavaVM** out) {
    Entering("GetJavaVM");
    // The other slots of vmTable stay null, so GetEnv is all that natives may call through this
    // JavaVM.
    vmTable.GetEnv = &GetEnv;
    vm.functions = &vmTable;
    *out = &vm;
    return JNI_OK;
}

// Stands in every other slot of the function table. It never returns, so the calling convention
// of the slot it stands in does not matter.
void JNICALL NotOffered() {
    std::fprintf(stderr, "FATAL: a native called a JNI function this environment does not offer\n");
    // _Exit need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::_Exit(3);
}

}  // namespace

JniEnvironment::JniEnvironment() {
    // Tracking is shared by the whole process, so a second environment would replace the first
    // one's records.
    if (tracking) {
        std::fprintf(stderr, "FATAL: one JNI environment per process\n");
        std::_Exit(3);
    }
    tracking = std::make_unique<Tracking>();
    void** slots = reinterpret_cast<void**>(&table_);
    // The whole table is filled first and the offered slots are overwritten afterwards; in the
    // other order the fill would wipe them out.
    for (std::size_t i = 0; i < sizeof table_ / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&NotOffered);
    table_.reserved0 = table_.reserved1 = table_.reserved2 = table_.reserved3 = nullptr;
    table_.GetArrayLength = &GetArrayLength;
    table_.NewByteArray = &NewByteArray;
    table_.GetByteArrayRegion = &GetByteArrayRegion;
    table_.SetByteArrayRegion = &SetByteArrayRegion;
    table_.GetPrimitiveArrayCritical = &GetPrimitiveArrayCritical;
    table_.ReleasePrimitiveArrayCritical = &ReleasePrimitiveArrayCritical;
    table_.GetByteArrayElements = &GetByteArrayElements;
    table_.ReleaseByteArrayElements = &ReleaseByteArrayElements;
    table_.ExceptionCheck = &ExceptionCheck;
    table_.DeleteLocalRef = &DeleteLocalRef;
    table_.NewGlobalRef = &NewGlobalRef;
    table_.DeleteGlobalRef = &DeleteGlobalRef;
    table_.NewLocalRef = &NewLocalRef;
    table_.ExceptionClear = &ExceptionClear;
    table_.GetJavaVM = &GetJavaVM;
    env_.functions = &table_;
    // GetEnv hands out this address and env_ points at table_, so the object must stay in place
    // while natives use it.
    tracking->env = &env_;
}

JniEnvironment::~JniEnvironment() {
    // Frees the arrays, those under global references too, and allows a new environment to be
    // constructed.
    tracking.reset();
}

jbyteArray JniEnvironment::NewArray(const std::string& bytes) {
    return NewTrackedArray(reinterpret_cast<const jbyte*>(bytes.data()), bytes.size());
}

std::string JniEnvironment::Bytes(jbyteArray array) {
    // Null and an empty array both give an empty string. The handle is not looked up in live, so
    // the array must still exist.
    if (!array) return std::string();
    const auto* bytes = reinterpret_cast<const ByteArray*>(array);
    return std::string(reinterpret_cast<const char*>(bytes->bytes.data()), bytes->bytes.size());
}

void JniEnvironment::BeforeCall(const std::vector<jbyteArray>& arguments) {
    tracking->argumentCopies.clear();
    for (jbyteArray argument : arguments) {
        if (!argument) continue;
        const auto* bytes = reinterpret_cast<const ByteArray*>(argument);
        // Keeps the address and a full copy of the content. AfterCall follows that address, so
        // Reset must wait until after it.
        tracking->argumentCopies.emplace_back(bytes, bytes->bytes);
    }
}

void JniEnvironment::AfterCall(const std::string& native) {
    if (!tracking->criticalRegions.empty())
        Fault(native + " returned with " + std::to_string(tracking->criticalRegions.size()) +
              " critical region(s) not released");
    if (!tracking->elementRegions.empty())
        Fault(native + " returned with " + std::to_string(tracking->elementRegions.size()) +
              " array element region(s) not released");
    for (auto& [array, before] : tracking->argumentCopies)
        if (array->bytes != before) Fault(native + " wrote into an argument array");
    // Regions left open are freed without copying back, so the next native starts with none open
    // and Entering does not blame it for them.
    for (auto& [region, array] : tracking->criticalRegions) std::free(region);
    for (auto& [region, array] : tracking->elementRegions) std::free(region);
    tracking->criticalRegions.clear();
    tracking->elementRegions.clear();
    tracking->argumentCopies.clear();
}

std::vector<std::string> JniEnvironment::TakeFaults() {
    std::vector<std::string> faults;
    // The swap empties the list, so each fault is handed out once; Reset does not clear it.
    faults.swap(tracking->faults);
    return faults;
}

void JniEnvironment::Reset() {
    std::vector<std::unique_ptr<ByteArray>> held;
    // Moves the arrays with a global reference aside; the assignment below then destroys the rest,
    // and live is rebuilt from the survivors alone.
    for (auto& array : tracking->arrays)
        if (tracking->globals.count(array.get())) held.push_back(std::move(array));
    tracking->live.clear();
    tracking->arrays = std::move(held);
    for (auto& array : tracking->arrays) tracking->live.insert(array.get());
}

}  // namespace vexo::wintest
