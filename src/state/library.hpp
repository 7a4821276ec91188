#pragma once

#include "state/cert_cache.hpp"
#include "state/report.hpp"
#include "state/results.hpp"
#include "state/token_session.hpp"

namespace vexo {

// Everything that lives from one native call to the next. The natives own the one instance and
// hand each operation the parts it works on.
struct Library {
    // Whether the crypto library's tables and error texts are loaded (by the first driver load or
    // software-token login).
    bool cryptoReady = false;
    TokenSession token;
    // Certificates parsed by earlier calls (signers, recipients), kept for the next ones.
    CertCache certs;
    Results results;
    Report report;
};

}  // namespace vexo
