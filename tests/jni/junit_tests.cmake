# JUnit classes, each in a JVM of its own.
