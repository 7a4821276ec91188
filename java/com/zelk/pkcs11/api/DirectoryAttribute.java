package com.zelk.pkcs11.api;

/**
 * One subject directory attribute of a certificate, as the library reads it: the attribute type
 * (an object identifier in dotted form) and its value text.
 *
 * @param type the attribute type, e.g. {@code 2.5.4.5}
 * @param value the value text
 */
public record DirectoryAttribute(String type, String value) {}
