#!/bin/sh
# Regenerates the committed input scanner from src/scan.l with a built sorn
# (SORN, default build/sorn); rebuild afterwards so that the fixpoint test
# compares the final sorn's output with the refreshed file.
cd "$(dirname "$0")/.." && exec "${SORN:-build/sorn}" -L -o src/scan_generated.cpp src/scan.l
