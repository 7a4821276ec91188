package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.FileProgress;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;

/**
 * A line on standard error that shows how far a long file operation has come: bytes done, rate
 * and time left, redrawn in place. Shown on a terminal only and for large inputs; the figures are
 * polled from the library's counter on a daemon thread while the operation runs.
 */
final class ProgressLine implements AutoCloseable {
    /** Inputs up to this size end too soon to need a progress line. */
    static final long SHOWN_ABOVE = 64L << 20;

    private static final long POLL_MILLIS = 250;

    /** A piece of work the line runs beside. */
    interface Work<T> {
        T run() throws Exception;
    }

    private final PrintStream err;
    private final long started = System.nanoTime();
    private final Thread poller;
    private volatile boolean done;
    private int shownWidth;

    private ProgressLine(PrintStream err) {
        this.err = err;
        poller = new Thread(this::poll, "vexo-progress");
        poller.setDaemon(true);
        poller.start();
    }

    /** Runs the work, with the line beside it when it is wanted for an input of this size. */
    static <T> T around(boolean quiet, long inputSize, Work<T> work) throws Exception {
        if (quiet || inputSize <= SHOWN_ABOVE || !onTerminal()) return work.run();
        ProgressLine line = new ProgressLine(System.err);
        try {
            return work.run();
        } finally {
            line.close();
        }
    }

    /**
     * Both the console and standard error are a terminal. Java tells the console only (standard
     * input and output); standard error is a terminal when its descriptor names one. Where that
     * cannot be told, no line is drawn.
     */
    static boolean onTerminal() {
        if (System.console() == null) return false;
        try {
            String target = Files.readSymbolicLink(Path.of("/proc/self/fd/2")).toString();
            return target.startsWith("/dev/pts/") || target.startsWith("/dev/tty");
        } catch (Exception unknown) {
            return false;
        }
    }

    private void poll() {
        try {
            while (!done) {
                Thread.sleep(POLL_MILLIS);
                if (!done) draw(FileProgress.now());
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private synchronized void draw(FileProgress progress) {
        if (done || progress.total() <= 0) return;
        String text = text(progress, (System.nanoTime() - started) / 1e9);
        err.print("\r" + text + " ".repeat(Math.max(0, shownWidth - text.length())));
        err.flush();
        shownWidth = text.length();
    }

    /** "512.0 MiB of 2.0 GiB (25%), 410.3 MiB/s, 0:04 left". */
    static String text(FileProgress progress, double seconds) {
        long doneBytes = Math.min(progress.done(), progress.total());
        double rate = seconds > 0 ? doneBytes / seconds : 0;
        String left = rate > 0 ? clock((progress.total() - doneBytes) / rate) + " left" : "time left unknown";
        return String.format(Locale.ROOT, "%s of %s (%d%%), %s/s, %s", size(doneBytes), size(progress.total()),
                doneBytes * 100 / progress.total(), size((long) rate), left);
    }

    static String size(long bytes) {
        if (bytes < 1L << 20) return String.format(Locale.ROOT, "%.1f KiB", bytes / 1024.0);
        if (bytes < 1L << 30) return String.format(Locale.ROOT, "%.1f MiB", bytes / (double) (1L << 20));
        return String.format(Locale.ROOT, "%.2f GiB", bytes / (double) (1L << 30));
    }

    private static String clock(double seconds) {
        long s = Math.round(seconds);
        return s >= 3600 ? String.format(Locale.ROOT, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60)
                : String.format(Locale.ROOT, "%d:%02d", s / 60, s % 60);
    }

    /** Stops the poller and clears the line, so that what follows starts on a clean line. */
    @Override
    public void close() {
        synchronized (this) {
            done = true;
            if (shownWidth > 0) {
                err.print("\r" + " ".repeat(shownWidth) + "\r");
                err.flush();
            }
        }
        poller.interrupt();
    }
}
