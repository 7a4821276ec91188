/*
 * Sets up the folders, files and environment variables that the tests run against. SoftHsmToken
 * and FakeScenario each fill a temporary folder of their own and then point environment variables
 * at files in it. Those variables belong to the whole process and are overwritten each time, so
 * the object made last decides which files are named.
 */
#include "support/test_files.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vexo::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // With an error_code a failed removal is dropped instead of thrown, and an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SoftHsmToken::SoftHsmToken() {
    std::string script = std::string(VEXO_TEST_SOURCE_DIR) + "/fixtures/make_softhsm_token.sh";
    std::string log = folder_.file("make-token.log");
    std::string command =
        "SOFTHSM2_MODULE='" + kSoftHsmModule + "' '" + script + "' '" + folder_.path() + "' >'" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        // The log lies in the temporary folder, which is removed when this constructor throws, so
        // its text has to travel in the exception.
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("make_softhsm_token.sh failed:\n" + text.str());
    }
    setenv("SOFTHSM2_CONF", folder_.file("softhsm2.conf").c_str(), 1);
}

FakeScenario::FakeScenario(const std::string& text) {
    WriteFile(file("scenario.txt"), text);
    WriteFile(file("calls.log"), "");
    setenv("VEXO_FAKE_P11_SCENARIO", file("scenario.txt").c_str(), 1);
    setenv("VEXO_FAKE_P11_LOG", file("calls.log").c_str(), 1);
}

std::vector<std::string> FakeScenario::calls() const {
    std::ifstream in(file("calls.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int FakeScenario::count(const std::string& call) const {
    int n = 0;
    // The name must be the whole line or be followed by a blank, so counting "C_Sign" leaves out
    // "C_SignInit".
    for (const std::string& line : calls())
        if (line == call || line.rfind(call + " ", 0) == 0) ++n;
    return n;
}

void FakeScenario::clearCalls() const {
    WriteFile(file("calls.log"), "");
}

}  // namespace vexo::test
