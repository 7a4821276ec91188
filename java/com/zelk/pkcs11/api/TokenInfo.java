package com.zelk.pkcs11.api;

/**
 * One token the driver shows, as {@link HardwareToken#tokens()} lists it.
 *
 * @param slotId the Cryptoki slot ID
 * @param label the token's label (trailing blanks removed)
 * @param serial the token's serial number (trailing blanks removed)
 * @param manufacturer the token's manufacturer
 * @param model the token's model
 * @param loginRequired the token needs a login before its keys can be used
 * @param current the token the library works with: the one detection chose (the first listed)
 *     or the one chosen by {@link HardwareToken#useToken(String)}
 * @param initialized the token is initialised; one that is not (a blank card, SoftHSM's free slot)
 *     holds no objects
 */
public record TokenInfo(long slotId, String label, String serial, String manufacturer, String model,
        boolean loginRequired, boolean current, boolean initialized) {}
