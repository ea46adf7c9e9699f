#!/usr/bin/env bash
# Builds every deliverable into build/bundles (installing missing packages first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
