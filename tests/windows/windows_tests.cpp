// Runs the library DLL in a Windows process (under Wine on the build machine): the DLL is loaded
// with LoadLibrary, its natives are found by their exported names and called through the test JNI
// environment over real byte arrays. Inputs come from a folder the driver script fills with the
// openssl command; outputs that a peer must read (enveloped and signed data) are written to its
// "out" folder for the script to check with the openssl command.
//
//   windows_tests.exe LIBRARY.dll WORK_DIR DRIVERS_DIR SCENARIOS_DIR [CASE...]
//
// One line per case, "ok NAME", "skip NAME: why" or "FAIL NAME" with what failed; the exit code
// is 1 when a case failed.

#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "native_library.hpp"

namespace vexo::wintest {
namespace {

std::wstring workDir, driversDir, scenariosDir;
NativeLibrary* library = nullptr;
std::vector<std::string> failures;
std::string skipReason;  // set by a case that cannot run in this build

void Expect(bool condition, const std::string& what) {
    if (!condition) failures.push_back(what);
}

template <typename A, typename B>
void ExpectEqual(const A& actual, const B& expected, const std::string& what) {
    std::ostringstream text;
    text << what << ": got \"" << actual << "\", expected \"" << expected << "\"";
    Expect(actual == expected, text.str());
}

std::wstring Widen(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return wide;
}

std::wstring In(const std::wstring& relative) {
    return workDir + L"\\" + relative;
}
std::wstring In(const std::string& relative) {
    return In(Widen(relative));
}
std::wstring In(const char* relative) {
    return In(Widen(relative));
}

std::string ReadWhole(const std::wstring& path) {
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    } else {
        failures.push_back("cannot read an input file");
    }
    return bytes;
}

// An input text file without its final line break.
std::string ReadText(const std::string& relative) {
    std::string text = ReadWhole(In(relative));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void WriteWhole(const std::string& relative, const std::string& bytes) {
    FILE* f = _wfopen(In(relative).c_str(), L"wb");
    Expect(f != nullptr, "cannot write " + relative);
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A UTF-16 path in the ANSI code page, as a Java runtime on Windows hands file names to natives.
std::string AnsiPath(const std::wstring& path) {
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, bytes.data(), n, nullptr, &lossy);
    Expect(!lossy && n > 0, "the path cannot be written in the ANSI code page");
    bytes.pop_back();
    return bytes;
}

// Calls an operation native whose arguments are (array, length) pairs of the given byte texts.
jint Operation(const std::string& method, const std::string& a) {
    return library->Call<jint>(method, library->Array(a), static_cast<jint>(a.size()));
}
jint Operation(const std::string& method, const std::string& a, const std::string& b) {
    return library->Call<jint>(method, library->Array(a), static_cast<jint>(a.size()), library->Array(b),
                               static_cast<jint>(b.size()));
}

void ExpectReport(jint result, jint status, const std::string& message, const std::string& what) {
    ExpectEqual(result, status, what + " result");
    ExpectEqual(library->Status("jniGetErrorCode"), status, what + " jniGetErrorCode");
    ExpectEqual(library->Text("jniGetErrorMsg"), message, what + " jniGetErrorMsg");
}

// ---- cases ----

// The natives the DLL must export: those of the Java class but for the ones still to come.
std::set<std::string> ExpectedExports() {
    std::set<std::string> expected;
    std::istringstream lines(ReadText("expected-exports.txt"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) expected.insert(line);
    return expected;
}

void ExportTable() {
    const std::set<std::string> expected = ExpectedExports();
    Expect(!expected.empty(), "no expected exports");
    const std::vector<std::string> names = library->ExportedNames();
    const std::set<std::string> exported(names.begin(), names.end());
    ExpectEqual(names.size(), exported.size(), "export names are unique");
    for (const std::string& name : expected) Expect(exported.count(name) == 1, "not exported: " + name);
    for (const std::string& name : exported)
        Expect(expected.count(name) == 1, "exported but not a native, or still listed as to come: " + name);
    std::printf("  %u names exported\n", static_cast<unsigned>(exported.size()));
}

void HashOfData() {
    struct Case {
        const char* file;
        jint status;
        const char* message;
    };
    const Case cases[] = {
        {"abc", 0, ""},
        {"zeros", 0, ""},  // zero bytes inside reach the digest whole
        {"large", 0, ""},  // 1 MiB
        {"empty", 36900, "no hash data Size!!"},
    };
    for (const Case& c : cases) {
        const std::string data = ReadWhole(In(std::string("hash\\") + c.file + ".bin"));
        for (jint unused : {0, 7})
            ExpectReport(library->Call<jint>("jniHash", library->Array(data), static_cast<jint>(data.size()), unused),
                         c.status, c.message, std::string("jniHash ") + c.file);
        if (c.status == 0) {
            ExpectEqual(library->Text("jniGetHashedData"), ReadText(std::string("hash\\") + c.file + ".sha1"),
                        std::string("digest of ") + c.file);
            ExpectEqual(library->Text("jniGetHashedData"), "", "digest handed over once");
        }
    }
}

const wchar_t* const kHangulDataFile = L"hash\\\uc11c\uba85 \ub370\uc774\ud130.bin";
const wchar_t* const kHangulP12Name = L"\uc778\uc99d\uc11c.p12";

// Files with non-ASCII names are made here, under their UTF-16 names, whatever the code page in
// which Wine shows the host's file names: a copy of abc.bin with a Hangul name, one named with
// the replacement character (what a lossy conversion of a path would give), and a PKCS#12 file.
void MakeNonAsciiFiles() {
    Expect(CopyFileW(In("hash\\abc.bin").c_str(), In(kHangulDataFile).c_str(), FALSE), "copy to a Hangul name");
    Expect(CopyFileW(In("hash\\abc.bin").c_str(), In(L"hash\\bad\ufffd.bin").c_str(), FALSE),
           "copy to a name with U+FFFD");
    Expect(CopyFileW(In("p12\\modern.p12").c_str(), (In(L"p12\\") + kHangulP12Name).c_str(), FALSE),
           "copy to a Hangul name");
}

const char* const kSilentPipe = "\\\\.\\pipe\\vexo-silent-pipe";

DWORD WINAPI ServeThreeBytes(void* pipe) {
    ConnectNamedPipe(static_cast<HANDLE>(pipe), nullptr);
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(pipe), "abc", 3, &written, nullptr);
    return 0;
}

void HashOfFile() {
    const std::string named = AnsiPath(In(kHangulDataFile));
    struct Case {
        std::string path;
        jint status;
        const char* message;
        const char* what;
    };
    const Case cases[] = {
        {AnsiPath(In("hash\\abc.bin")), 0, "", "ASCII name"},
        {named, 0, "", "non-ASCII name"},
        {AnsiPath(In("hash\\missing.bin")), 8002, "No File Err!", "missing file"},
        {AnsiPath(In("hash\\empty.bin")), 8002, "No File Err!", "empty file"},
        // A lead byte of code page 949 followed by no valid trail byte: no file is opened.
        {AnsiPath(In("hash\\bad")) + "\x81.bin", 8002, "No File Err!", "bytes that are no text in the code page"},
        // Only files on a disk are read: a pipe whose server never writes would hold the call for
        // ever, and a device is no file.
        {kSilentPipe, 8002, "No File Err!", "a pipe"},
        {"NUL", 8002, "No File Err!", "the NUL device"},
    };
    // The pipe's server: it takes a client, writes a few bytes and then nothing more, without
    // closing, so a reader that waits for the end waits for ever.
    const HANDLE pipe =
        CreateNamedPipeA(kSilentPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    Expect(pipe != INVALID_HANDLE_VALUE, "a named pipe");
    const HANDLE server = CreateThread(nullptr, 0, ServeThreeBytes, pipe, 0, nullptr);
    for (const Case& c : cases) {
        ExpectReport(
            library->Call<jint>("jniHashFile", library->Array(c.path), static_cast<jint>(c.path.size()), jint{0}),
            c.status, c.message, std::string("jniHashFile ") + c.what);
        const std::string digest = library->Text("jniGetHashedData");
        if (c.status == 0) ExpectEqual(digest, ReadText("hash\\abc.sha1"), std::string("file digest, ") + c.what);
    }
    // Unblocks a server still waiting for a client, then lets it go.
    HANDLE client = CreateFileA(kSilentPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    WaitForSingleObject(server, 5000);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    CloseHandle(server);
    CloseHandle(pipe);
}

void SoftTokenLogin() {
    struct Case {
        const wchar_t* file;
        const char* password;
        jint status;
        const char* message;
    };
    const Case cases[] = {
        {L"modern.p12", "modern-pass", 0, ""},  // AES-256, PBKDF2, SHA-256 MAC
        {L"legacy.p12", "legacy-pass", 0, ""},  // RC2-40 and triple DES, SHA-1 MAC: the legacy provider
        {L"des.p12", "des-pass", 0, ""},
        {kHangulP12Name, "modern-pass", 0, ""},  // a Hangul file name
        {L"modern.p12", "wrong-pass", 32871, "PKCS12 PINCode Error!"},
        {L"missing.p12", "modern-pass", 32868, "PKCS12 File Path Error!"},
    };
    // The driver probe that comes with it finds no driver here; the software token needs none.
    library->Call<jint>("jniSetTokenType", jint{1});
    for (const Case& c : cases) {
        const std::string path = AnsiPath(In("p12\\") + c.file);
        ExpectReport(Operation("jniLogin", c.password, path), c.status, c.message,
                     std::string("login with ") + c.password);
        ExpectEqual(library->Status("jniLogout"), 0, "jniLogout");
    }
}

void TripleDes() {
    const std::string key = ReadWhole(In("cipher\\key.bin"));
    const std::string plain = ReadWhole(In("cipher\\plain.bin"));
    const std::string expected = ReadText("cipher\\cipher.b64");
    ExpectReport(Operation("jniSymEncrypt", key, plain), 0, "", "jniSymEncrypt");
    ExpectEqual(library->Text("jniGetSymEncryptedData"), expected, "ciphertext equals the openssl command's");
    ExpectReport(Operation("jniSymDecrypt", key, expected), 0, "", "jniSymDecrypt");
    ExpectEqual(library->Text("jniGetSymDecryptedData"), ReadText("cipher\\plain.b64"), "decrypted text");
}

void Verification() {
    ExpectReport(Operation("jniVerifyPKCS7", ReadText("verify\\p7_attached.b64")), 0, "", "jniVerifyPKCS7");
    ExpectEqual(library->Text("jniGetVerifiedContent"), ReadText("verify\\content.b64"), "verified content");
    ExpectEqual(library->Text("jniGetVerifiedCertB64"), ReadText("verify\\signer.b64"), "signer certificate");
    const std::pair<const char*, const char*> texts[] = {
        {"jniGetVerifiedCertSerial", "8F0102"},
        {"jniGetVerifiedCertSubject", "C=XX,O=Example Org,CN=Test"},
        {"jniGetVerifiedCertIssuer", "C=XX,O=Example Org,CN=Test CA"},
        {"jniGetVerifiedCertNotBefore", "20110301200000"},
        {"jniGetVerifiedCertNotAfter", "20510101080000"},  // past 2038: 64-bit times
    };
    for (const auto& [getter, expected] : texts) ExpectEqual(library->Text(getter), expected, getter);
}

void Enveloping() {
    const std::string content = ReadWhole(In("verify\\content.bin"));
    ExpectReport(Operation("jniCertEncrypt", ReadText("verify\\signer.b64"), content), 0, "", "jniCertEncrypt");
    const std::string enveloped = library->Text("jniGetCertEncryptedData");
    Expect(!enveloped.empty(), "enveloped data");
    WriteWhole("out\\enveloped.b64", enveloped);
}

const wchar_t* const kDriverNames[] = {L"VEXOPKCS11V3.dll", L"VEXODaVARPKCS11V3.dll"};
const wchar_t* const kCardLibraryName = L"ICCDFCDLL.dll";

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length);
}

// Puts a module of a driver folder into the system folder, where an installation puts the
// vendor's drivers and the card library, or takes it out. A module still loaded stays as it is.
void PlaceInSystemFolder(const wchar_t* folder, const wchar_t* name, bool present) {
    const std::wstring source = driversDir + L"\\" + folder + L"\\" + name;
    const std::wstring target = SystemFolder() + L"\\" + name;
    const bool placed = present ? CopyFileW(source.c_str(), target.c_str(), FALSE) != 0
                                : DeleteFileW(target.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
    Expect(placed || GetModuleHandleW(name) != nullptr,
           std::string(present ? "cannot install " : "cannot remove ") + std::string(name, name + wcslen(name)));
}

// The system folder holds exactly the drivers that the driver folder holds.
void InstallDrivers(const wchar_t* folder) {
    for (const wchar_t* name : kDriverNames) {
        const bool present =
            GetFileAttributesW((driversDir + L"\\" + folder + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
        PlaceInSystemFolder(folder, name, present);
    }
}

std::string Narrow(const wchar_t* text) {
    return std::string(text, text + wcslen(text));
}

void DriverProbe() {
    struct Case {
        const wchar_t* installed;  // the drivers in the system folder, as in this driver folder
        const wchar_t* current;    // the current folder: modules of the drivers' names planted there
        jint status;
        const char* message;
    };
    const Case cases[] = {
        {L"both", L"none", 0, ""},
        {L"second-only", L"none", 8001, "No VEXOPKCS11V3.dll Pkcs11 driver!"},
        {L"first-only", L"none", 8001, "No VEXODaVARPKCS11V3.dll Pkcs11 driver!"},
        {L"none", L"none", 8001, "No VEXOPKCS11V3.dll Pkcs11 driver!"},
        // Modules of the drivers' names in the current folder are not loaded.
        {L"none", L"both", 8001, "No VEXOPKCS11V3.dll Pkcs11 driver!"},
        {L"second-only", L"first-only", 8001, "No VEXOPKCS11V3.dll Pkcs11 driver!"},
    };
    for (const Case& c : cases) {
        const std::string what = "probe with " + Narrow(c.installed) + " installed, " + Narrow(c.current) + " planted";
        InstallDrivers(c.installed);
        SetCurrentDirectoryW((driversDir + L"\\" + c.current).c_str());
        const jint result = library->Call<jint>("jniSetTokenType", jint{2});
        ExpectEqual(result, c.status, what);
        if (c.status != 0) ExpectEqual(library->Text("jniGetErrorMsg"), c.message, "message of " + what);
        for (const wchar_t* name : kDriverNames)
            Expect(GetModuleHandleW(name) == nullptr, what + ": a driver stayed loaded after the probe");
    }
    SetCurrentDirectoryW(workDir.c_str());
}

void UseScenario(const char* scenario, const char* readers) {
    std::string path;
    for (wchar_t c : scenariosDir) path += static_cast<char>(c == L'\\' ? '/' : c);
    _putenv(("VEXO_FAKE_P11_SCENARIO=" + path + "/" + scenario).c_str());
    // Read by the stand-in PC/SC service: reader names separated by '|'; none when empty.
    _putenv((std::string("VEXO_FAKE_READERS=") + readers).c_str());
}

void CardDetection() {
    struct Case {
        const char* scenario;
        const char* readers;
        jint cardStatus;
        jint cardType;  // -1: not looked at
        const char* pin;
        jint loginStatus;  // -1: no login
        const char* loginMessage;
    };
    const Case cases[] = {
        {"no-token.p11", "", 2, -1, nullptr, -1, ""},
        {"no-token.p11", "R", 2, -1, nullptr, -1, ""},  // a one-character name counts as no reader
        {"no-token.p11", "Virtual PCD 00 00", 1, -1, nullptr, -1, ""},
        {"second-driver.p11", "Virtual PCD 00 00", 0, 1, "1234", 0, ""},
        {"second-driver.p11", "Virtual PCD 00 00", 0, 1, "4321", 36897, "PINCode Error!!"},
        {"pin-locked.p11", "Virtual PCD 00 00", 0, 2, "1234", 36896, "PINCode Lock!!"},
    };
    InstallDrivers(L"both");
    ExpectEqual(library->Call<jint>("jniSetTokenType", jint{2}), 0, "jniSetTokenType(2)");
    for (const Case& c : cases) {
        const std::string what = std::string(c.scenario) + " with readers \"" + c.readers + "\"";
        UseScenario(c.scenario, c.readers);
        ExpectEqual(library->Status("jniGetCardStatus"), c.cardStatus, "jniGetCardStatus, " + what);
        if (c.cardStatus == 1) ExpectEqual(library->Text("jniGetErrorMsg"), "No Token!", "message, " + what);
        if (c.cardType >= 0) ExpectEqual(library->Status("jniGetCardType"), c.cardType, "jniGetCardType, " + what);
        if (c.loginStatus >= 0) {
            ExpectReport(Operation("jniLogin", c.pin, ""), c.loginStatus, c.loginMessage, "jniLogin, " + what);
            library->Status("jniLogout");
        }
    }
}

void GpkiCard() {
    // The DaVAR driver shows the card (card type 1).
    InstallDrivers(L"both");
    library->Call<jint>("jniSetTokenType", jint{2});
    UseScenario("second-driver.p11", "Virtual PCD 00 00");
    std::string answer;
    for (wchar_t c : In("gpki-answer.txt")) answer += static_cast<char>(c == L'\\' ? '/' : c);
    _putenv(("VEXO_FAKE_CARD_ANSWER=" + answer).c_str());
    ExpectEqual(library->Status("jniGetCardStatus"), 0, "jniGetCardStatus");
    ExpectEqual(library->Status("jniGetCardType"), 1, "jniGetCardType");
    ExpectEqual(library->Text("jniGetGPKICardNo"), "0000000000000001", "jniGetGPKICardNo");
    // A card library planted in the current folder is not loaded; the installed one is.
    PlaceInSystemFolder(L"both", kCardLibraryName, false);
    SetCurrentDirectoryW((driversDir + L"\\both").c_str());
    ExpectReport(Operation("jnireadGPKIUserData", "first text", "second text"), 36916,
                 "readUserData no ICCDFCDLL.dll!!", "jnireadGPKIUserData with the card library planted only");
    Expect(GetModuleHandleW(kCardLibraryName) == nullptr, "the planted card library was loaded");
    SetCurrentDirectoryW(workDir.c_str());
    PlaceInSystemFolder(L"both", kCardLibraryName, true);
    ExpectEqual(Operation("jnireadGPKIUserData", "first text", "second text"), 0, "jnireadGPKIUserData");
    // Three bytes, then 0xFF fill that is cut off.
    ExpectEqual(library->Text("jnigetGPKIUserData"), "CgsM", "jnigetGPKIUserData");
    library->Status("jniLogout");
}

void SigningOnSoftToken() {
    if (!ExpectedExports().count("Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7")) {
        skipReason = "no signing natives in this build yet";
        return;
    }
    library->Call<jint>("jniSetTokenType", jint{1});
    ExpectReport(Operation("jniLogin", "modern-pass", AnsiPath(In(L"p12\\modern.p12"))), 0, "", "login");
    ExpectReport(library->Call<jint>("jniSelectCert", jint{1}), 0, "", "jniSelectCert(1)");
    ExpectEqual(library->Text("jniGetSelectedCertB64"), ReadText("p12\\signer.b64"), "selected certificate");
    const std::string data = ReadWhole(In("verify\\content.bin"));
    ExpectReport(Operation("jniSignPKCS7", data), 0, "", "jniSignPKCS7");
    const std::string signedData = library->Text("jniGetPKCS7Data");
    Expect(!signedData.empty(), "signed data");
    WriteWhole("out\\signed.b64", signedData);
    const std::string path = AnsiPath(In(kHangulDataFile));
    ExpectReport(Operation("jniSignPKCS7ByFile", path), 0, "", "jniSignPKCS7ByFile");
    WriteWhole("out\\signed-file.b64", library->Text("jniGetPKCS7Data"));
    // A file of 4 GiB and 3 bytes (sparse) is refused before it is read: its size is taken in 64
    // bits, so it is not mistaken for a file of 3 bytes.
    ExpectReport(Operation("jniSignPKCS7ByFile", AnsiPath(In("hash\\huge.bin"))), 36930, "File too large Err!",
                 "jniSignPKCS7ByFile of a file over 4 GiB");
    library->Status("jniLogout");
}

// Run by the script in a process of its own, with an openssl.cnf planted in the crypto library's
// built-in folder and in the current folder that allows no algorithm: it is not read unless
// OPENSSL_CONF names it (VEXO_EXPECT_CONFIGURATION: "ignored" or "read").
void CryptoConfiguration() {
    const char* expected = std::getenv("VEXO_EXPECT_CONFIGURATION");
    if (!expected) {
        skipReason = "run by the script with a planted configuration";
        return;
    }
    const bool read = std::string(expected) == "read";
    Expect(read || std::string(expected) == "ignored", std::string("VEXO_EXPECT_CONFIGURATION=") + expected);
    const std::string data = ReadWhole(In("hash\\abc.bin"));
    for (const char* when : {"first call", "after a software-token login"}) {
        const jint status =
            library->Call<jint>("jniHash", library->Array(data), static_cast<jint>(data.size()), jint{0});
        if (read) {
            ExpectEqual(status, 36929, std::string(when) + ": the named configuration allows no digest");
        } else {
            ExpectEqual(status, 0, when);
            ExpectEqual(library->Text("jniGetHashedData"), ReadText("hash\\abc.sha1"), when);
        }
        library->Call<jint>("jniSetTokenType", jint{1});
        Operation("jniLogin", "modern-pass", AnsiPath(In(L"p12\\modern.p12")));
        library->Status("jniLogout");
    }
}

struct NamedCase {
    const char* name;
    std::function<void()> run;
};

}  // namespace
}  // namespace vexo::wintest

int main() {
    using namespace vexo::wintest;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 5) {
        std::fprintf(stderr, "usage: windows_tests LIBRARY.dll WORK_DIR DRIVERS_DIR SCENARIOS_DIR [CASE...]\n");
        return 2;
    }
    workDir = argv[2];
    driversDir = argv[3];
    scenariosDir = argv[4];
    std::set<std::string> selected;
    for (int i = 5; i < argc; ++i) {
        std::wstring name = argv[i];
        selected.insert(std::string(name.begin(), name.end()));
    }

    MakeNonAsciiFiles();
    if (!failures.empty()) {
        std::fprintf(stderr, "FATAL: %s\n", failures.front().c_str());
        return 2;
    }
    NativeLibrary dll(argv[1]);
    library = &dll;
    // In this order: the software-token login initialises the crypto library that the triple-DES,
    // verification and enveloping cases need.
    const NamedCase cases[] = {
        {"export_table", ExportTable},
        {"sha1_of_data", HashOfData},
        {"sha1_of_file", HashOfFile},
        {"soft_token_login", SoftTokenLogin},
        {"triple_des", TripleDes},
        {"verification", Verification},
        {"enveloping", Enveloping},
        {"driver_probe", DriverProbe},
        {"card_detection", CardDetection},
        {"gpki_card", GpkiCard},
        {"signing_soft_token", SigningOnSoftToken},
        {"crypto_configuration", CryptoConfiguration},
    };
    int failed = 0;
    for (const NamedCase& c : cases) {
        if (!selected.empty() && !selected.count(c.name)) continue;
        failures.clear();
        skipReason.clear();
        c.run();
        for (std::string& fault : dll.jni().TakeFaults()) failures.push_back("JNI rule broken: " + fault);
        dll.jni().Reset();
        if (failures.empty() && !skipReason.empty()) {
            std::printf("skip %s: %s\n", c.name, skipReason.c_str());
        } else if (failures.empty()) {
            std::printf("ok %s\n", c.name);
        } else {
            ++failed;
            std::printf("FAIL %s\n", c.name);
            for (const std::string& f : failures) std::printf("    %s\n", f.c_str());
        }
        std::fflush(stdout);
    }
    LocalFree(argv);
    return failed == 0 ? 0 : 1;
}
