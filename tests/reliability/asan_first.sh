#!/bin/sh
# Under AddressSanitizer its runtime must be the first preloaded library, and fiu-run sets
# LD_PRELOAD to its own wrappers: this puts the runtime ($UL_ASAN_RUNTIME) back in front.
LD_PRELOAD="$UL_ASAN_RUNTIME${LD_PRELOAD:+ $LD_PRELOAD}" exec "$@"
