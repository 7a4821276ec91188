#pragma once

// Every status code and fixed message of the library. Operations return one of these codes and set
// one of these messages; the crypto library's own codes only ever appear inside message texts.
namespace vexo {

// The codes and messages read as status::name and msg::name, like the members of an enumeration,
// so they are named as enumerators are (lowerCamel), not as constants.
// NOLINTBEGIN(readability-identifier-naming)
namespace status {
inline constexpr int ok = 0;

// Native layer.
inline constexpr int driverProbeFailed = 8001;  // 0x1F41
inline constexpr int fileYieldsNoBytes = 8002;  // 0x1F42

// Certificate and software-token problems.
inline constexpr int noCert = 0x8001;
inline constexpr int noPrivateKey = 0x8002;
inline constexpr int certEncryptCannotStart = 0x8012;
// Chosen by this library: a step of the enveloping failed after it started (for example a
// recipient whose key cannot encrypt the content key).
inline constexpr int certEncryptFailed = 0x8013;
inline constexpr int pkcs12FileError = 0x8064;
inline constexpr int pkcs12NoPassword = 0x8065;
inline constexpr int pkcs12ParseError = 0x8066;
inline constexpr int pkcs12WrongPassword = 0x8067;
inline constexpr int pkcs12NoCert = 0x806D;
inline constexpr int pkcs12NoKey = 0x806F;

// Operation failures.
inline constexpr int signFailed = 0x9001;
inline constexpr int driverLoadFailed = 0x9002;
inline constexpr int tokenListFailed = 0x9004;
inline constexpr int tokenSelectFailed = 0x9005;
inline constexpr int loginFailed = 0x9006;
inline constexpr int logoutFailed = 0x9007;
inline constexpr int symEncryptFailed = 0x900B;
inline constexpr int symDecryptFailed = 0x900C;
inline constexpr int verifyFailed = 0x900F;
inline constexpr int certReadFailed = 0x9010;
inline constexpr int pinLocked = 0x9020;
inline constexpr int pinIncorrect = 0x9021;
inline constexpr int notReady = 0x9022;  // crypto not initialised, or no slot selected
inline constexpr int certListFailed = 0x9023;
inline constexpr int missingInput = 0x9024;
inline constexpr int gpkiCardNoFailed = 0x9033;
// Chosen by this library: the GPKI card library, or its readUserData, cannot be found.
inline constexpr int gpkiCardLibraryMissing = 0x9034;
// Chosen by this library: a native could not finish because memory ran out, or for a reason of
// its own; the state stays consistent and the next call works.
inline constexpr int notEnoughMemory = 0x9040;
inline constexpr int internalError = 0x9041;
// Chosen by this library: data or a file whose result text (signature, ciphertext, plaintext,
// enveloped data) would not fit one Java array.
inline constexpr int tooLarge = 0x9042;
// Chosen by this library: a file worked on block by block could not be read to its end, changed
// while it was read, or its result file could not be written.
inline constexpr int fileStreamFailed = 0x9050;
}  // namespace status

namespace msg {
// Native layer ("%s" is the driver's file name).
inline constexpr const char* noDriverFormat = "No %s Pkcs11 driver!";
inline constexpr const char* noFile = "No File Err!";
inline constexpr const char* noToken = "No Token!";

// Certificates and keys.
inline constexpr const char* noCert = "No Cert!!";
inline constexpr const char* noCertOrKey = "No Cert or No PriveateKey!!";
inline constexpr const char* noKeyOrNoLogin = "No privateKey or No login!!";
inline constexpr const char* noKey = "No privateKey!!";
inline constexpr const char* envelopeD2iX509 = "openssl d2i_X509 error!!";
inline constexpr const char* envelopePkcs7New = "openssl PKCS7_new error!!";
// Chosen by this library, one for each enveloping step, with certEncryptFailed.
inline constexpr const char* envelopeSetType = "openssl PKCS7_set_type error!!";
inline constexpr const char* envelopeSetCipher = "openssl PKCS7_set_cipher error!!";
inline constexpr const char* envelopeAddRecipient = "openssl PKCS7_add_recipient error!!";
inline constexpr const char* envelopeDataInit = "openssl PKCS7_dataInit error!!";
inline constexpr const char* envelopeBioWrite = "openssl BIO_write error!!";
inline constexpr const char* envelopeBioFlush = "openssl BIO_flush error!!";
inline constexpr const char* envelopeDataFinal = "openssl PKCS7_dataFinal error!!";
inline constexpr const char* envelopeEncode = "openssl i2d_PKCS7 error!!";

// PKCS#12 software token.
inline constexpr const char* pkcs12File = "PKCS12 File Error!";
inline constexpr const char* pkcs12FilePath = "PKCS12 File Path Error!";
inline constexpr const char* pkcs12NoPassword = "PKCS12 PWD is NULL Error!";
inline constexpr const char* pkcs12Parse = "PKCS12 Parse Error!";
inline constexpr const char* pkcs12WrongPassword = "PKCS12 PINCode Error!";
inline constexpr const char* pkcs12NoCert = "No PKCS12 Cert!";
inline constexpr const char* pkcs12SignNoCert = "no pkcs12Cert_NoCert!!";
inline constexpr const char* pkcs12SignNoKey = "no pkcs12Cert_NoKey!!";

// Signing, hardware token.
inline constexpr const char* signPkcs7New = "Crypto Lib Error (PKCS7_new)!!";
inline constexpr const char* signSetType = "openssl PKCS7_set_type Error!!";
inline constexpr const char* signAddSignature = "openssl PKCS7_add_signature Error!!";
inline constexpr const char* signAddCertificate = "openssl PKCS7_add_certificate Error!!";
inline constexpr const char* signDataInit = "openssl PKCS7_dataInit Error!!";
inline constexpr const char* signBioWrite = "openssl BIO_write Error!!";
inline constexpr const char* signBioFlush = "openssl BIO_flush Error!!";
inline constexpr const char* signDataFinal = "openssl PKCS7_dataFinal Error!!";
// Signing, software token.
inline constexpr const char* softSignPkcs7New = "Crypto Lib Error(PKCS7_new)!!";
inline constexpr const char* softSignDataFinal = "Crypto Lib Error(PKCS7_dataFinal)!!";
// Chosen by this library, with tooLarge.
inline constexpr const char* signDataTooLarge = "signdata too large!!";
inline constexpr const char* fileTooLarge = "File too large Err!";
inline constexpr const char* resultTooLarge = "result too large for one array!!";
inline constexpr const char* encryptDataTooLarge = "encryptdata too large!!";
inline constexpr const char* decryptDataTooLarge = "decryptdata too large!!";

// Driver loading, token listing and selection.
inline constexpr const char* noPkcs11Driver = "no pkcs11 driver!!";
inline constexpr const char* ctxNew = "create PKCS11_CTX_new Error!!";
inline constexpr const char* ctxLoad = "create PKCS11_CTX_load Error!!";
inline constexpr const char* paraP = "para p error!!";
inline constexpr const char* noLoadCtx = "no load CTX!!";
inline constexpr const char* noTokenListed = "no token!!";
inline constexpr const char* noSlotData = "no para slot data!!";
inline constexpr const char* noLoadSlots = "no load slots!!";

// Triple DES.
inline constexpr const char* encryptInit = "openssl EVP_EncryptInit_ex error!!";
inline constexpr const char* encryptUpdate = "openssl EVP_EncryptUpdate error!!";
inline constexpr const char* encryptFinal = "openssl EVP_EncryptFinal_ex error!!";
inline constexpr const char* decryptInit = "openssl EVP_DecryptInit_ex error!!";
inline constexpr const char* decryptUpdate = "openssl EVP_DecryptUpdate error!!";
inline constexpr const char* decryptFinal = "openssl EVP_DecryptFinal_ex error!!";

// Verification.
inline constexpr const char* verifyD2iCert = "d2i_X509 ucax509Cert error!!";
inline constexpr const char* verifyD2iPkcs7 = "openssl d2i_PKCS7 error!!";
inline constexpr const char* verifySignerInfo = "openssl PKCS7_get_signer_info error!!";
inline constexpr const char* verifySignerCount = "openssl sk_PKCS7_SIGNER_INFO_num error!!";
inline constexpr const char* verifyDataDecode = "openssl PKCS7_dataDecode error!!";
inline constexpr const char* verifyFailed = "verify error!!";
// Chosen by this library: the signer-by-signer check of signed data.
inline constexpr const char* noSignedData = "no signed data";
inline constexpr const char* notSignedData = "not CMS or PKCS#7 signed data";
inline constexpr const char* contentGivenTwice = "the signed data holds its own content: give no other";
// Chosen by this library: file-to-file work in blocks.
inline constexpr const char* fileReadFailed = "the file could not be read to its end";
inline constexpr const char* fileChanged = "the file changed while it was read";
inline constexpr const char* outputNotWritten = "the output file could not be written";
inline constexpr const char* signedDataTooLarge = "the signed data's certificates and signers are too large";

// Certificate texts.
inline constexpr const char* certInputBase64 = "input base64X509 data error!!";
inline constexpr const char* certD2iX509 = "openssl d2i_X509 error!!";

// PIN.
inline constexpr const char* pinLocked = "PINCode Lock!!";
inline constexpr const char* pinIncorrect = "PINCode Error!!";

// Not ready.
inline constexpr const char* noInitCrypto = "No init crypto!!";
inline constexpr const char* noSlot = "no slot!!";

inline constexpr const char* enumerateCerts = "SelectCert enumerate_certs Error!!";

// Missing or empty input.
inline constexpr const char* noLoginPassword = "no para login pwd!!";
inline constexpr const char* noSignData = "no signdata!!";
inline constexpr const char* noSignDataSize = "no signdataSize!!";
inline constexpr const char* verifyInputBase64 = "input base64p7signdata error!!";
inline constexpr const char* verifyInputSource = "input src data error!!";
inline constexpr const char* envelopeInput = "input para error!!";
inline constexpr const char* noEncryptData = "no encrypt data!!";
inline constexpr const char* noDecryptData = "no decrypt data!!";
inline constexpr const char* decryptInputBase64 = "input base64 decrypt data error!!";
inline constexpr const char* noHashData = "no hash data!!";
inline constexpr const char* noHashDataSize = "no hash data Size!!";

// GPKI.
inline constexpr const char* gpkiNoSlot = "GetPKICardNo no slot!!";
inline constexpr const char* gpkiTokenInfo = "GetPKICardNo C_GetTokenInfo Error!!";
// Chosen by this library, with gpkiCardLibraryMissing.
inline constexpr const char* gpkiNoCardLibrary = "readUserData no ICCDFCDLL.dll!!";

// Chosen by this library, with notEnoughMemory and internalError.
inline constexpr const char* notEnoughMemory = "not enough memory!!";
inline constexpr const char* internalError = "internal error!!";
}  // namespace msg
// NOLINTEND(readability-identifier-naming)

}  // namespace vexo
