package com.zelk.pkcs11.api;

import java.util.ArrayList;
import java.util.List;

/** Reads the library's listings: one record a line, tab-separated fields with \t \n \r \\ escaped. */
final class Records {
    private Records() {}

    static List<List<String>> parse(byte[] text) {
        List<List<String>> records = new ArrayList<>();
        for (String line : Library.text(text).split("\n", -1)) {
            if (line.isEmpty()) continue;
            List<String> fields = new ArrayList<>();
            for (String field : line.split("\t", -1)) fields.add(unescape(field));
            records.add(fields);
        }
        return records;
    }

    private static String unescape(String field) {
        if (field.indexOf('\\') < 0) return field;
        StringBuilder out = new StringBuilder(field.length());
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c != '\\' || i + 1 == field.length()) {
                out.append(c);
                continue;
            }
            char escaped = field.charAt(++i);
            out.append(switch (escaped) {
                case 't' -> '\t';
                case 'n' -> '\n';
                case 'r' -> '\r';
                default -> escaped;
            });
        }
        return out.toString();
    }

    static boolean flag(String field) {
        return field.equals("1");
    }
}
