#!/bin/sh
# usage: no_thread_exit_destructors.sh NM PROGRAM
# Fails if PROGRAM registers destructors to run as a thread ends (a thread_local object with a
# destructor). With this toolchain's thread library a thread's TLS block can be freed before
# those destructors run, so one on a worker thread is a use after free as the worker ends.
symbols=$("$1" "$2") || exit 1
if printf '%s\n' "$symbols" | grep -q '__cxa_thread_atexit'; then
    echo "$2: a thread_local object with a destructor is linked in" >&2
    exit 1
fi
echo "$2: no destructors run at thread exit"
