#pragma once

// Helpers of the certificate tests: fixture certificates, base64, a fixed time zone and running
// the openssl command.

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_files.hpp"
#include "util/base64.hpp"
#include "util/openssl_holders.hpp"

extern char** environ;

namespace vexo::test {

inline std::string FixturePath(const std::string& name) {
    return std::string(VEXO_TEST_FIXTURE_DIR) + "/certs/" + name;
}

inline std::string ToBase64(const std::vector<unsigned char>& bytes) {
    std::string text;
    EncodeBase64Text(bytes.data(), bytes.size(), text);
    return text;
}

inline std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> bytes;
    if (!DecodeBase64Text(text.data(), text.size(), bytes)) throw std::runtime_error("not base64");
    return bytes;
}

inline Owned<X509> LoadPemCert(const std::string& name) {
    const std::string path = FixturePath(name);
    Owned<BIO> file(BIO_new_file(path.c_str(), "r"));
    if (!file) throw std::runtime_error("cannot open " + path);
    Owned<X509> cert(PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("no certificate in " + path);
    return cert;
}

inline std::vector<unsigned char> CertDer(const X509* cert) {
    const int length = i2d_X509(cert, nullptr);
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* p = der.data();
    i2d_X509(cert, &p);
    return der;
}

// Base64 of the DER of a PEM fixture certificate.
inline std::string CertTextOf(const std::string& name) {
    return ToBase64(CertDer(LoadPemCert(name).get()));
}

// Base64 of a DER fixture file.
inline std::string FileTextOf(const std::string& name) {
    return ToBase64(ReadFile(FixturePath(name)));
}

// Sets the process time zone for the life of the scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Runs the openssl command with the arguments (no shell) and returns its exit status; its output
// goes to the log file.
inline int RunOpenssl(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vexo::test
