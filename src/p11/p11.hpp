#pragma once

// The token access layer: a Cryptoki client over one loaded driver module. Every operation
// returns 0 for success and -1 for failure (record-returning ones return the record or none) and
// leaves the detail of a failure on the crypto library's error queue under library 128, with the
// operation's name recorded as the error's function.

#include "p11/p11_attr.hpp"
#include "p11/p11_cert.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_key.hpp"
#include "p11/p11_load.hpp"
#include "p11/p11_misc.hpp"
#include "p11/p11_ops.hpp"
#include "p11/p11_records.hpp"
#include "p11/p11_rsa.hpp"
#include "p11/p11_slot.hpp"
