package com.zelk.pkcs11.api;

import java.time.Instant;
import java.time.OffsetDateTime;
import java.time.ZoneId;
import java.time.format.DateTimeFormatter;

/** Times as people read them: ISO 8601 with the offset of the system's time zone. */
public final class Times {
    private Times() {}

    /**
     * An instant in ISO 8601 with the system time zone's offset, e.g.
     * {@code 2026-12-26T00:32:45+08:00} ({@code Z} in UTC).
     *
     * @param instant the instant
     * @return the text
     */
    public static String iso(Instant instant) {
        return OffsetDateTime.ofInstant(instant, ZoneId.systemDefault()).format(DateTimeFormatter.ISO_OFFSET_DATE_TIME);
    }
}
