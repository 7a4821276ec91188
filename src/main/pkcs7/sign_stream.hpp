#pragma once

#include "main/pkcs7/sign_form.hpp"
#include "state/operation.hpp"
#include "state/signer.hpp"
#include "util/encoded_file_writer.hpp"
#include "util/progress_counter.hpp"

namespace vexo {

// Signs the file at inPath into a signature file at outPath, block by block, as the library signs
// data in memory: the default form gives SignData's bytes, the others SignWithForm's (DER, or its
// PEM "PKCS7" as the tool writes it), whatever the file's size. Detached, the content is only digested; in the default
// form each block is digested and copied in one pass; in the other attached forms the content is digested, then copied
// into the signature file and digested again, and a file that changed in between is refused. The
// signature file appears under outPath only when complete. progress counts the bytes read. Status: 0; the signer's
// refusals in SignWithForm's order; 8002 "No File Err!" for an input that cannot be read or is empty; 36865 with the
// crypto library's text; fileStreamFailed when the input fails or changes part-way or the output cannot be written.
int SignFileToFile(Operation& op, const Signer& signer, const char* inPath, const char* outPath, SignatureForm form,
                   FileForm outForm, ProgressCounter& progress);

}  // namespace vexo
