// The sanitizers' settings for every fuzz target, however it is started: a quarantine of freed
// memory that one input's allocations fill many times over (the default 256 MiB makes every
// input touch fresh pages), and allocation stacks of 8 frames in a report.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:malloc_context_size=8";
}
