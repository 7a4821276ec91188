package com.zelk.pkcs11.api;

/**
 * What card detection found.
 *
 * @param driverProbeStatus 0 when every driver module of the library's list loads; 8001 when one
 *     does not ({@code driverProbeMessage} names it)
 * @param driverProbeMessage the probe's message, e.g. {@code No VEXOPKCS11V3.dll Pkcs11 driver!};
 *     empty when every module loads
 * @param readerPresent a card reader is attached
 * @param tokenFound a driver shows a token and it was selected
 * @param cardType the card type of the driver that showed the token: 2 for the first driver
 *     ({@code VEXOPKCS11V3.dll}), 1 for the second ({@code VEXODaVARPKCS11V3.dll}, DaVAR cards);
 *     0 when no token was found
 */
public record TokenStatus(int driverProbeStatus, String driverProbeMessage, boolean readerPresent,
        boolean tokenFound, int cardType) {
    /**
     * The name of the driver module that belongs to the card type.
     *
     * @return the driver's file name, or an empty text when no token was found
     */
    public String driverName() {
        return switch (cardType) {
            case 1 -> "VEXODaVARPKCS11V3.dll";
            case 2 -> "VEXOPKCS11V3.dll";
            case 4 -> "dkck232.dll";
            case 3 -> "another driver";
            default -> "";
        };
    }
}
