package com.zelk.pkcs11.intf.jni.loading;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.EnumSet;
import java.util.HexFormat;
import java.util.Locale;
import java.util.Set;

/**
 * Loads the native library VEXOPKCS11JNIV3 for the classes that declare its natives.
 *
 * <p>The library is first looked for on {@code java.library.path}, as {@link System#loadLibrary} does.
 * When it is not there and the jar carries a build of it for the running JVM (under
 * {@code META-INF/native/PLATFORM/}, PLATFORM one of {@code linux-x86_64}, {@code windows-x86},
 * {@code windows-x86_64}), that build is copied to a folder only the user can enter, under a name
 * holding the SHA-256 of its content, and loaded from there. The copy is written under a temporary
 * name and moved into place in one step, so two JVMs that unpack it at once each load a whole file.
 */
public final class NativeLibraryLoader {
    /** The library's name as {@link System#loadLibrary} takes it. */
    public static final String LIBRARY_NAME = "VEXOPKCS11JNIV3";

    private static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rwx------");
    private static boolean loaded;

    private NativeLibraryLoader() {}

    /**
     * Loads the library once for this class loader; later calls return at once.
     *
     * @throws UnsatisfiedLinkError when it is neither on {@code java.library.path} nor carried in the
     *     jar for this platform, or the carried one cannot be unpacked or loaded
     */
    public static synchronized void load() {
        if (loaded) return;
        try {
            System.loadLibrary(LIBRARY_NAME);
        } catch (UnsatisfiedLinkError notOnPath) {
            String platform = platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
            String resource = "/META-INF/native/" + platform + "/" + System.mapLibraryName(LIBRARY_NAME);
            byte[] library;
            try (InputStream in = NativeLibraryLoader.class.getResourceAsStream(resource)) {
                if (in == null) throw notOnPath;
                library = in.readAllBytes();
            } catch (IOException e) {
                throw linkError("cannot read " + resource + " from the jar", e);
            }
            try {
                System.load(unpack(library, platform).toString());
            } catch (IOException e) {
                throw linkError("cannot unpack " + resource, e);
            }
        }
        loaded = true;
    }

    /**
     * The folder name of the build for a JVM that reports these {@code os.name} and {@code os.arch}.
     *
     * @param osName the JVM's {@code os.name}
     * @param osArch the JVM's {@code os.arch}
     * @return for example {@code linux-x86_64}, or {@code unsupported-OS-ARCH}, which no jar carries
     */
    public static String platform(String osName, String osArch) {
        String os = osName.toLowerCase(Locale.ROOT);
        String arch = osArch.toLowerCase(Locale.ROOT);
        boolean x86_64 = arch.equals("amd64") || arch.equals("x86_64");
        boolean x86 = arch.equals("x86") || arch.equals("i386") || arch.equals("i486") || arch.equals("i586")
                || arch.equals("i686");
        if (os.startsWith("windows") && x86_64) return "windows-x86_64";
        if (os.startsWith("windows") && x86) return "windows-x86";
        if (os.startsWith("linux") && x86_64) return "linux-x86_64";
        return "unsupported-" + os.replace(' ', '_') + "-" + arch;
    }

    /** Writes the library into the user's private folder, unless it is there already, and returns its path. */
    private static Path unpack(byte[] library, String platform) throws IOException {
        String hash = sha256(library);
        Path folder = privateFolder();
        String fileName = System.mapLibraryName(LIBRARY_NAME + "-" + platform + "-" + hash);
        Path target = folder.resolve(fileName);
        if (Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
                && sha256(Files.readAllBytes(target)).equals(hash)) {
            return target;
        }
        Path partial = Files.createTempFile(folder, fileName + ".", ".part");
        try {
            try (OutputStream out = Files.newOutputStream(partial)) {
                out.write(library);
            }
            try {
                Files.move(partial, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException | FileAlreadyExistsException e) {
                // Windows refuses to replace a library another JVM has loaded: that one is whole.
                if (!Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)) throw e;
            } catch (IOException e) {
                if (!Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
                        || !sha256(Files.readAllBytes(target)).equals(hash)) {
                    throw e;
                }
            }
        } finally {
            Files.deleteIfExists(partial);
        }
        return target;
    }

    /**
     * The user's own folder in the temporary folder: made with owner-only rights, and used only when it
     * is a real folder (not a link) that the user owns and no one else may enter. Otherwise, for example
     * when another user made a folder of that name first, a new private folder of this JVM's own.
     */
    private static Path privateFolder() throws IOException {
        Path temporary = Path.of(System.getProperty("java.io.tmpdir"));
        String user = System.getProperty("user.name", "user").replaceAll("[^A-Za-z0-9_.-]", "_");
        Path folder = temporary.resolve("vexo-jni-" + user);
        PosixFileAttributeView posix =
                Files.getFileAttributeView(temporary, PosixFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
        if (posix == null) {
            // Windows: the temporary folder is the user's own (under the user's profile).
            Files.createDirectories(folder);
            return folder;
        }
        try {
            Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(OWNER_ONLY));
        } catch (FileAlreadyExistsException e) {
            // Checked below.
        }
        PosixFileAttributes attributes = Files.getFileAttributeView(folder, PosixFileAttributeView.class,
                LinkOption.NOFOLLOW_LINKS).readAttributes();
        boolean ours = attributes.isDirectory() && !attributes.isSymbolicLink()
                && attributes.owner().getName().equals(System.getProperty("user.name"))
                && attributes.permissions().equals(EnumSet.copyOf(OWNER_ONLY));
        return ours ? folder : Files.createTempDirectory("vexo-jni-");
    }

    private static String sha256(byte[] data) {
        try {
            return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(data));
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("SHA-256 is missing from this Java runtime", e);
        }
    }

    private static UnsatisfiedLinkError linkError(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(LIBRARY_NAME + ": " + message + " (" + cause + ")");
        error.initCause(cause);
        return error;
    }
}
