package com.zelk.pkcs11.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.Callable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;

/**
 * The tool's quick reading of plain command lines against picocli's reading of the same lines
 * through the commands' annotations: the same options by every name, the same values in every
 * field where the quick reading takes a line, and every other line left to picocli.
 */
class QuickLineTest {
    static final Set<String> STANDARD_HELP = Set.of("-h", "--help", "-V", "--version");

    static List<String> words(String line) {
        return Arrays.asList(line.split(" "));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"sign", "verify", "envelope", "digest"})
    void knowsEveryOptionOfItsCommandByEveryName(String command) {
        CommandSpec spec = Vexo.picocliLine().getSubcommands().get(command).getCommandSpec();
        Set<String> annotated = new HashSet<>(spec.optionsMap().keySet());
        annotated.removeAll(STANDARD_HELP);
        assertEquals(annotated, QuickStart.lineOf(command).names());
    }

    /** Lines the quick reading takes, each as picocli reads it. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {
        "sign data.bin",
        "sign -",
        "sign --p12 token.p12 --pin-source env:P -o out.p7s data.bin",
        "sign --p12=token.p12 --pin-source=file:/run/pin --out=- --outform pem --kind ENCRYPTION data.bin",
        "sign data.bin --detached --attributes --chain -q --outform Der",
        "sign --module /usr/lib/driver.so --token Card --id 0a1b -o - -",
        "sign --label my-key --quiet data.bin",
        "sign --fingerprint AB:CD --pin-source fd:3 data.bin",
        "sign --p12= data.bin",
        "verify signed.p7s",
        "verify --CAfile a.pem --CAfile b.der --untrusted c.pem -o - --content content.bin signed.p7s",
        "verify --format JSON --attime 2026-12-25T10:00:00Z --noverify -q -",
        "verify --format=json --attime=2026-12-25T10:00:00+09:00 --out=out.bin signed.p7s",
        "envelope -r cert.pem data.bin",
        "envelope --recipient=cert.der --outform PEM -o - -q -",
        "digest a b -",
        "digest -",
    })
    void takesPlainLinesAsPicocliDoes(String line) throws Exception {
        List<String> args = words(line);
        Callable<Integer> quick = QuickStart.lineOf(args.get(0)).parse(args.subList(1, args.size()));
        assertNotNull(quick, line);
        CommandLine.ParseResult parsed = Vexo.picocliLine().parseArgs(args.toArray(String[]::new));
        Object picocli = parsed.subcommand().commandSpec().userObject();
        assertSameFields(picocli, quick, line);
    }

    /** Lines the quick reading leaves to picocli, whether picocli takes them or refuses them. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {
        "sign --help data.bin", "sign -h", "sign -V", "sign --version", "sign -- data.bin", "sign @arguments.txt",
        "sign -o @out data.bin", "sign -qo out.p7s data.bin", "sign -oout.p7s data.bin", "sign -o=out.p7s data.bin",
        "sign data.bin --out", "sign --out --quiet data.bin", "sign --out a --out b data.bin", "sign -q -q data.bin",
        "sign --id 01 --label key data.bin", "sign", "sign a b", "sign --quiet=true data.bin", "sign --unknown data.bin",
        "sign --outform XML data.bin", "sign --kind other data.bin", "sign --pin-source nowhere data.bin",
        "sign --p12 nul\0byte data.bin", "sign -o -x data.bin", "verify --attime yesterday signed.p7s",
        "verify --format yaml signed.p7s", "verify", "envelope data.bin", "envelope -r a -r b data.bin", "digest",
        "digest --help", "status", "list", "cert --p12 token.p12", "help sign",
    })
    void leavesEveryOtherLineToPicocli(String line) {
        List<String> args = words(line);
        QuickLine<? extends Callable<Integer>> quick = QuickStart.lineOf(args.get(0));
        if (quick != null) assertNull(quick.parse(args.subList(1, args.size())), line);
    }

    /** Every field alike, those of the tool's own option classes field by field. */
    static void assertSameFields(Object expected, Object actual, String where) throws Exception {
        if (expected == null || actual == null || !expected.getClass().getPackageName().equals("com.zelk.pkcs11.tool")
                || expected.getClass().isEnum()) {
            assertEquals(expected, actual, where);
            return;
        }
        assertEquals(expected.getClass(), actual.getClass(), where);
        for (Class<?> type = expected.getClass(); type != Object.class; type = type.getSuperclass()) {
            for (Field field : type.getDeclaredFields()) {
                if (Modifier.isStatic(field.getModifiers()) || field.isSynthetic()) continue;
                field.setAccessible(true);
                assertSameFields(field.get(expected), field.get(actual), where + ": " + field.getName());
            }
        }
    }
}
