#pragma once

// Shared pieces of the tests: temporary folders, files, the SoftHSM token of
// tests/fixtures/make_softhsm_token.sh and scenarios of the fault-injecting module.

#include <string>
#include <vector>

namespace vexo::test {

inline const std::string kFixtureDir = VEXO_TEST_FIXTURE_DIR;
inline const std::string kFakeModule = kFixtureDir + "/libfake_cryptoki.so";
inline const std::string kNoFunctionListModule = kFixtureDir + "/libprobe_driver.so";
inline const std::string kSoftHsmModule = VEXO_SOFTHSM_MODULE;

// A fresh folder of its own, removed with everything in it when the holder goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadFile(const std::string& path);

// The SoftHSM token made by make_softhsm_token.sh, with SOFTHSM2_CONF pointing at it.
class SoftHsmToken {
public:
    static constexpr const char* kLabel = "VEXO Test Token";
    static constexpr const char* kUserPin = "123456";

    SoftHsmToken();
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    TempFolder folder_;
};

// A scenario for the fault-injecting module, with its call log; both live in a folder of their
// own, which the environment variables of the module point at.
class FakeScenario {
public:
    explicit FakeScenario(const std::string& text);
    std::string file(const std::string& name) const { return folder_.file(name); }
    // The calls the module received so far, one line each.
    std::vector<std::string> calls() const;
    // How many calls start with the given name.
    int count(const std::string& call) const;
    void clearCalls() const;

private:
    TempFolder folder_;
};

}  // namespace vexo::test
