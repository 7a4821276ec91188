#!/usr/bin/env bash
# Runs the demo program through the built jar and library.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exec java -Djava.library.path="$build_dir/lib" \
  -cp "$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-demo.jar" demo.Demo "${2:-README.md}"
