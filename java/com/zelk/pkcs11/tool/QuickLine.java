package com.zelk.pkcs11.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.function.Supplier;

/**
 * A command's plain command lines read without picocli, for a quick start: picocli builds its
 * model of the commands from their annotations by reflection, which takes longer than a small
 * signature itself. Only lines picocli reads one way are taken: options by their full names, as
 * "--name value", "--name=value" or "-o value"; flags alone; values that do not start with "-"
 * (but "-" itself); no option twice unless it may repeat; the positional count and the required
 * options as the command wants them. Anything else (help, a version, "--", an argument file, an
 * unknown or clustered option, a value that does not convert) is declined, and picocli reads the
 * line with its own messages. A test holds each table to its command's annotations.
 *
 * @param <T> the command the line fills
 */
final class QuickLine<T> {
    /** Sets an option's or a positional's value on the command; any exception declines the line. */
    interface Setter<T> {
        void set(T command, String value) throws Exception;
    }

    /** Sets a flag on the command. */
    interface Flag<T> {
        void set(T command);
    }

    private record Entry<T>(String name, Setter<T> value, Flag<T> flag, boolean repeats) {}

    private final Supplier<T> make;
    private final Map<String, Entry<T>> entries = new HashMap<>();
    private final List<String> required = new ArrayList<>();
    private final List<Set<String>> exclusive = new ArrayList<>();
    private Setter<T> positional;
    private int minPositionals;
    private int maxPositionals;

    QuickLine(Supplier<T> make) {
        this.make = make;
    }

    /** An option with a value, by all its names; the first names it. */
    QuickLine<T> option(Setter<T> set, String... names) {
        return add(new Entry<>(names[0], set, null, false), names);
    }

    /** An option with a value that may be given more than once. */
    QuickLine<T> repeatable(Setter<T> set, String... names) {
        return add(new Entry<>(names[0], set, null, true), names);
    }

    /** An option without a value. */
    QuickLine<T> flag(Flag<T> set, String... names) {
        return add(new Entry<>(names[0], null, set, false), names);
    }

    /** The positionals, from min to max of them, each set in order. */
    QuickLine<T> positionals(int min, int max, Setter<T> set) {
        positional = set;
        minPositionals = min;
        maxPositionals = max;
        return this;
    }

    /** An option (by its first name) that the command needs. */
    QuickLine<T> required(String name) {
        required.add(name);
        return this;
    }

    /** Options (by their first names) of which at most one may be given. */
    QuickLine<T> exclusive(String... names) {
        exclusive.add(Set.of(names));
        return this;
    }

    /** The option names this line knows, each option by all its names. */
    Set<String> names() {
        return entries.keySet();
    }

    private QuickLine<T> add(Entry<T> entry, String... names) {
        for (String name : names) entries.put(name, entry);
        return this;
    }

    /** The command filled from the arguments after the command's name, or null when declined. */
    T parse(List<String> args) {
        T command = make.get();
        Set<String> seen = new HashSet<>();
        int positionals = 0;
        for (int i = 0; i < args.size(); i++) {
            String arg = args.get(i);
            if (arg.startsWith("@")) return null;
            try {
                if (arg.equals("-") || !arg.startsWith("-")) {
                    if (positional == null || ++positionals > maxPositionals) return null;
                    positional.set(command, arg);
                    continue;
                }
                String name = arg;
                String value = null;
                if (arg.startsWith("--") && arg.contains("=")) {
                    name = arg.substring(0, arg.indexOf('='));
                    value = arg.substring(arg.indexOf('=') + 1);
                }
                Entry<T> entry = entries.get(name);
                if (entry == null || (!seen.add(entry.name()) && !entry.repeats())) return null;
                if (entry.flag() != null) {
                    if (value != null) return null;
                    entry.flag().set(command);
                    continue;
                }
                if (value == null) {
                    if (i + 1 == args.size()) return null;
                    value = args.get(++i);
                    if (value.startsWith("@") || (value.startsWith("-") && !value.equals("-"))) return null;
                }
                entry.value().set(command, value);
            } catch (Exception e) {
                return null;
            }
        }
        if (positionals < minPositionals || !seen.containsAll(required)) return null;
        for (Set<String> group : exclusive) {
            if (group.stream().filter(seen::contains).count() > 1) return null;
        }
        return command;
    }

    /** The enumeration constant of that name in any case, as picocli takes it here. */
    static <E extends Enum<E>> E constant(Class<E> type, String value) {
        for (E constant : type.getEnumConstants()) {
            if (constant.name().equalsIgnoreCase(value)) return constant;
        }
        throw new IllegalArgumentException(value);
    }
}
