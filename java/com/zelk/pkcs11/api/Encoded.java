package com.zelk.pkcs11.api;

import java.nio.charset.StandardCharsets;
import java.util.Base64;

/** Reads input that may be DER or PEM. */
final class Encoded {
    private Encoded() {}

    private static final byte DER_SEQUENCE = 0x30;

    /**
     * The DER bytes of the input. Input that starts with a SEQUENCE tag is DER, whatever it holds
     * further on (a signed text may well contain a PEM line); otherwise it must be PEM, and the
     * first block whose label is one of {@code labels} is decoded.
     */
    static byte[] der(byte[] input, String what, String... labels) throws BadInputException {
        if (input.length == 0) throw refused(what + " is empty");
        if (input[0] == DER_SEQUENCE) return input;
        String text = new String(input, StandardCharsets.ISO_8859_1);
        for (String label : labels) {
            String begin = "-----BEGIN " + label + "-----";
            String end = "-----END " + label + "-----";
            int start = text.indexOf(begin);
            if (start < 0) continue;
            int bodyStart = start + begin.length();
            int stop = text.indexOf(end, bodyStart);
            if (stop < 0) throw refused(what + " has a PEM start line without its end line");
            try {
                byte[] der = Base64.getMimeDecoder().decode(text.substring(bodyStart, stop).strip());
                if (der.length == 0 || der[0] != DER_SEQUENCE) {
                    throw refused(what + " holds no DER inside its PEM lines");
                }
                return der;
            } catch (IllegalArgumentException e) {
                throw refused(what + " has PEM lines that are not base64");
            }
        }
        throw refused(what + " is neither DER nor PEM (" + String.join(", ", labels) + ")");
    }

    private static BadInputException refused(String reason) {
        return new BadInputException(reason, VexoException.NOT_CALLED, "");
    }
}
