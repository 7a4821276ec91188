#include "p11/p11_load.hpp"

#include "p11/p11_driver_call.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_misc.hpp"

namespace vexo {
namespace {

// The driver's answer to C_Finalize is not consulted: the module goes either way.
void FinalizeAndUnload(PKCS11_CTX_PRIV& priv) {
    if (!priv.module) return;
    priv.liveDriver.reset();
    PKCS11_call_driver(priv.functionList->C_Finalize, nullptr);
    priv.functionList = nullptr;
    priv.module.reset();
}

}  // namespace

PKCS11_CTX_PRIV::~PKCS11_CTX_PRIV() {
    FinalizeAndUnload(*this);
}

Pkcs11CtxPtr PKCS11_CTX_new() {
    PKCS11_load_error_strings();
    auto priv = std::make_unique<PKCS11_CTX_PRIV>();
    Pkcs11CtxPtr ctx(new PKCS11_CTX);
    ctx->priv = std::move(priv);
    return ctx;
}

CK_RV PKCS11_CTX_load(PKCS11_CTX* ctx, const char* fileName) {
    PKCS11_CTX_PRIV& priv = *ctx->priv;
    if (priv.module) {
        PKCS11_put_error(P11Function::ctxLoad, kReasonAlreadyLoaded);
        return kReasonAlreadyLoaded;
    }
    CK_FUNCTION_LIST_PTR functionList = nullptr;
    Pkcs11ModulePtr module = PKCS11_load_module(fileName, &functionList);
    if (!module || !functionList) {
        PKCS11_put_error(P11Function::ctxLoad, kReasonUnableToLoadModule);
        return kReasonUnableToLoadModule;
    }
    priv.module = std::move(module);
    priv.functionList = functionList;

    // No locking callbacks: the layer calls the driver from one thread at a time.
    CK_RV rv = PKCS11_call_driver(functionList->C_Initialize, nullptr);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::ctxLoad, rv);
        return rv;
    }
    // The list belongs to the module; the shared pointer only tells slots that it is live.
    priv.liveDriver = std::shared_ptr<const CK_FUNCTION_LIST>(functionList, [](const CK_FUNCTION_LIST*) {});

    CK_INFO info{};
    rv = PKCS11_call_driver(functionList->C_GetInfo, &info);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::ctxLoad, rv);
        return rv;
    }
    ctx->manufacturer = PKCS11_dup_trimmed(info.manufacturerID, sizeof info.manufacturerID);
    ctx->description = PKCS11_dup_trimmed(info.libraryDescription, sizeof info.libraryDescription);
    return CKR_OK;
}

void PKCS11_CTX_unload(PKCS11_CTX* ctx) {
    FinalizeAndUnload(*ctx->priv);
}

void PKCS11_CTX_free(PKCS11_CTX* ctx) {
    if (!ctx) return;
    ctx->manufacturer.reset();
    ctx->description.reset();
    ctx->priv.reset();
    delete ctx;
}

}  // namespace vexo
