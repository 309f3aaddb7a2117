/* slowdrive.so: a "slow drive" for tests and benchmarks under Wine.
 *
 * Preloaded into Wine's processes (LD_PRELOAD), it makes every file-status, open and directory
 * open call on a path under one Unix folder wait a set time first, in the calling thread only,
 * as if each went over a network to a share. Map a drive letter to that folder in the Wine
 * prefix (a symlink $WINEPREFIX/dosdevices/s: -> the folder) and the drive's every file test
 * costs that round trip, while C: costs what it always did. cmake/wine-env.sh has
 * sonvista_slow_drive, which does all of this; the README says how to use it.
 *
 * Settings, read once when the library is loaded:
 *   SONVISTA_SLOW_DIR  the folder: an absolute Unix path
 *   SONVISTA_SLOW_MS   the wait per call in milliseconds, fractions allowed (0.25 is 250 us)
 *   SONVISTA_SLOW_SHOW when set, each process prints the paths it takes for the folder
 *   SONVISTA_SLOW_BELOW when set, only what lies below the folder waits, not the folder (the
 *                      drive's root) itself, which every Wine process looks at as it starts:
 *                      for waits of seconds, which would otherwise hold up every start
 * Without both (or with a wait of 0) the library forwards every call at once and does nothing
 * else. It never waits in wineserver, which opens the files for every Wine process in one
 * thread: a wait there would hold up every process at once.
 *
 * What waits: stat, lstat, fstatat and their 64-bit (and 32-bit time64) forms, statx, access,
 * faccessat, open, openat and their 64-bit and checked forms, opendir and fdopendir, each once
 * per call, before the call is made. Calls on a handle already open (fstat, read, readdir,
 * getdents) do not wait. A path counts as under the folder when, made absolute (a relative
 * one against the working directory, an *at one against its directory descriptor, through
 * /proc/self/fd) and with its "." and ".." taken out, it is the folder or below it: by its
 * real path, or through a drive of the prefix ($WINEPREFIX/dosdevices/x:, WINEPREFIX or
 * ~/.wine) that leads to the folder or to a folder above it (z: to / included).
 *
 * Wine 8's Unix side (ntdll.so) tests a file with stat and lstat on the whole Unix path, so
 * GetFileAttributesExW waits twice and CreateFileW once (wineserver makes the open itself).
 * FindFirstFileW with a wildcard reads the whole folder at once: it waits for the folder's
 * stat and opendir, but not for Wine's look at each entry, by its bare name from inside the
 * folder: a share's listing brings the entries' details with their names.
 *
 * Threads wait side by side, as a share's round trips overlap: each waits in its own sleep and
 * no lock is held while it sleeps.
 */
#define _GNU_SOURCE
#define _LARGEFILE64_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define SLOW_API __attribute__((visibility("default")))

enum { kMaxRoots = 40 };

static int active;                 /* set once, before any Wine code runs */
static struct timespec wait_time;  /* per call */
static char *roots[kMaxRoots];     /* absolute, normalized, without a trailing '/' */
static size_t root_lengths[kMaxRoots];
static int root_count;

/* The next definition of NAME after this library: libc's. */
#define REAL(name)                                                                  \
    static __typeof__(name) *real_##name;                                           \
    static __typeof__(name) *next_##name(void) {                                    \
        __typeof__(name) *f = __atomic_load_n(&real_##name, __ATOMIC_RELAXED);      \
        if (!f) {                                                                   \
            f = (__typeof__(name) *)dlsym(RTLD_NEXT, #name);                        \
            __atomic_store_n(&real_##name, f, __ATOMIC_RELAXED);                    \
        }                                                                           \
        return f;                                                                   \
    }

/* ---- paths */

/* Appends the components of PATH to the normalized absolute path OUT of length *LEN, taking
 * out ".", ".." and empty ones. False when it does not fit. */
static int append(const char *path, char *out, size_t *len, size_t size) {
    const char *p = path;
    while (*p) {
        while (*p == '/') p++;
        const char *end = p;
        while (*end && *end != '/') end++;
        const size_t piece = (size_t)(end - p);
        if (piece == 0 || (piece == 1 && p[0] == '.')) {
            /* nothing */
        } else if (piece == 2 && p[0] == '.' && p[1] == '.') {
            while (*len > 0 && out[*len - 1] != '/') (*len)--;
            if (*len > 0) (*len)--;
        } else {
            if (*len + 1 + piece >= size) return 0;
            out[(*len)++] = '/';
            memcpy(out + *len, p, piece);
            *len += piece;
        }
        p = end;
    }
    return 1;
}

/* Writes the normalized absolute form of PATH to OUT: PATH itself when absolute, else taken
 * against the absolute folder BASE. */
static int normalize(const char *base, const char *path, char *out, size_t size) {
    size_t len = 0;
    if (path[0] != '/' && !append(base, out, &len, size)) return 0;
    if (!append(path, out, &len, size)) return 0;
    if (len == 0) out[len++] = '/';
    out[len] = '\0';
    return 1;
}

static int below_only;

static int under_a_root(const char *absolute) {
    for (int i = 0; i < root_count; i++) {
        const size_t n = root_lengths[i];
        if (strncmp(absolute, roots[i], n) != 0) continue;
        if (below_only) {
            const char *rest = absolute + (n == 1 ? 0 : n);
            if (rest[0] == '/' && rest[1] != '\0') return 1;
        } else if (absolute[n] == '\0' || absolute[n] == '/' || n == 1) {
            return 1;
        }
    }
    return 0;
}

/* Whether PATH, taken against the directory descriptor DIRFD (AT_FDCWD: the working
 * directory), is under the slow folder. */
static int is_slow(int dirfd, const char *path) {
    if (!path || !path[0]) return 0;
    /* A bare name in the working directory: Wine looks at each entry of a folder it lists so,
     * from inside the folder. A share's listing brings those details in its own round trips. */
    if (dirfd == AT_FDCWD && path[0] != '/' && !strchr(path, '/')) return 0;
    if (path[0] == '/' && !strstr(path, "/.") && !strstr(path, "//")) return under_a_root(path);
    char base[PATH_MAX];
    base[0] = '\0';
    if (path[0] != '/') {
        /* Asked each time: a copy kept up to date by chdir would need a lock, which a child
         * that Wine forks could find held for ever. */
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base)) return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n <= 0) return 0;
            base[n] = '\0';
        }
        if (base[0] != '/') return 0;
    }
    char absolute[PATH_MAX];
    return normalize(base, path, absolute, sizeof absolute) && under_a_root(absolute);
}

static void slow_down(void) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += wait_time.tv_sec;
    until.tv_nsec += wait_time.tv_nsec;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
    }
    const int saved = errno;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
    }
    errno = saved;
}

#define WAIT_IF_SLOW(dirfd, path) \
    do {                          \
        if (active && is_slow((dirfd), (path))) slow_down(); \
    } while (0)

/* ---- settings */

static void add_root(const char *path) {
    if (root_count == kMaxRoots) return;
    char normalized[PATH_MAX];
    if (!normalize("/", path, normalized, sizeof normalized)) return;
    for (int i = 0; i < root_count; i++)
        if (strcmp(roots[i], normalized) == 0) return;
    char *copy = strdup(normalized);
    if (!copy) return;
    roots[root_count] = copy;
    root_lengths[root_count] = strlen(copy);
    root_count++;
}

/* Adds, for every drive of the prefix PREFIX that leads to REAL_ROOT or to a folder above it,
 * the path through that drive. */
static void add_drives(const char *prefix, const char *real_root) {
    char folder[PATH_MAX];
    if (snprintf(folder, sizeof folder, "%s/dosdevices", prefix) >= (int)sizeof folder) return;
    DIR *dir = opendir(folder);
    if (!dir) return;
    const struct dirent64 *entry;
    while ((entry = readdir64(dir)) != NULL) {
        const char *name = entry->d_name;
        /* Drives are "x:"; "x::" are their raw devices. */
        if (strlen(name) != 2 || name[1] != ':') continue;
        char link[PATH_MAX * 2];
        char target[PATH_MAX];
        snprintf(link, sizeof link, "%s/%s", folder, name);
        if (!realpath(link, target)) continue;
        const size_t n = strlen(target);
        const char *rest;
        if (n == 1) {
            rest = real_root;  /* the drive is / */
        } else if (strncmp(real_root, target, n) == 0 &&
                   (real_root[n] == '\0' || real_root[n] == '/')) {
            rest = real_root + n;
        } else {
            continue;
        }
        char through[PATH_MAX * 3];
        if (snprintf(through, sizeof through, "%s%s", link, rest) < (int)sizeof through)
            add_root(through);
    }
    closedir(dir);
}

static int is_wineserver(void) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    exe[n] = '\0';
    const char *name = strrchr(exe, '/');
    return strncmp(name ? name + 1 : exe, "wineserver", 10) == 0;
}

__attribute__((constructor)) static void slowdrive_init(void) {
    const char *dir = getenv("SONVISTA_SLOW_DIR");
    const char *ms_text = getenv("SONVISTA_SLOW_MS");
    if (!dir || dir[0] != '/' || !ms_text || !ms_text[0]) return;
    char *end;
    const double ms = strtod(ms_text, &end);
    if (*end != '\0' || !(ms > 0) || ms > 3600e3) return;
    if (is_wineserver()) return;
    below_only = getenv("SONVISTA_SLOW_BELOW") != NULL;

    const long long ns = (long long)(ms * 1e6 + 0.5);
    wait_time.tv_sec = (time_t)(ns / 1000000000LL);
    wait_time.tv_nsec = (long)(ns % 1000000000LL);

    char real_root[PATH_MAX];
    add_root(dir);
    if (realpath(dir, real_root)) {
        add_root(real_root);
        const char *prefix = getenv("WINEPREFIX");
        char home_prefix[PATH_MAX];
        if (!prefix || !prefix[0]) {
            const char *home = getenv("HOME");
            if (home && snprintf(home_prefix, sizeof home_prefix, "%s/.wine", home) <
                            (int)sizeof home_prefix)
                prefix = home_prefix;
        }
        if (prefix && prefix[0]) {
            char absolute_prefix[PATH_MAX];
            char here[PATH_MAX];
            if (prefix[0] == '/') {
                add_drives(prefix, real_root);
            } else if (getcwd(here, sizeof here) &&
                       normalize(here, prefix, absolute_prefix, sizeof absolute_prefix)) {
                add_drives(absolute_prefix, real_root);
            }
            char real_prefix[PATH_MAX];
            if (realpath(prefix, real_prefix)) add_drives(real_prefix, real_root);
        }
    }
    if (getenv("SONVISTA_SLOW_SHOW")) {
        for (int i = 0; i < root_count; i++) fprintf(stderr, "slowdrive: %s\n", roots[i]);
    }
    active = 1;
}

/* ---- the calls that wait */

REAL(stat)
REAL(stat64)
REAL(lstat)
REAL(lstat64)
REAL(fstatat)
REAL(fstatat64)
REAL(statx)
REAL(access)
REAL(faccessat)
REAL(opendir)
REAL(fdopendir)

SLOW_API int stat(const char *path, struct stat *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_stat()(path, buf);
}

SLOW_API int stat64(const char *path, struct stat64 *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_stat64()(path, buf);
}

SLOW_API int lstat(const char *path, struct stat *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_lstat()(path, buf);
}

SLOW_API int lstat64(const char *path, struct stat64 *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_lstat64()(path, buf);
}

SLOW_API int fstatat(int dirfd, const char *path, struct stat *buf, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next_fstatat()(dirfd, path, buf, flags);
}

SLOW_API int fstatat64(int dirfd, const char *path, struct stat64 *buf, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next_fstatat64()(dirfd, path, buf, flags);
}

SLOW_API int statx(int dirfd, const char *path, int flags, unsigned int mask,
                   struct statx *buf) {
    WAIT_IF_SLOW(dirfd, path);
    return next_statx()(dirfd, path, flags, mask, buf);
}

SLOW_API int access(const char *path, int mode) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_access()(path, mode);
}

SLOW_API int faccessat(int dirfd, const char *path, int mode, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next_faccessat()(dirfd, path, mode, flags);
}

SLOW_API DIR *opendir(const char *path) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_opendir()(path);
}

SLOW_API DIR *fdopendir(int fd) {
    if (active && is_slow(fd, ".")) slow_down();
    return next_fdopendir()(fd);
}

/* 32-bit code built with 64-bit times (Wine's 32-bit ntdll.so among it) calls these. */
#if defined(__i386__)
int __stat64_time64(const char *path, void *buf);
int __lstat64_time64(const char *path, void *buf);
int __fstatat64_time64(int dirfd, const char *path, void *buf, int flags);
REAL(__stat64_time64)
REAL(__lstat64_time64)
REAL(__fstatat64_time64)

SLOW_API int __stat64_time64(const char *path, void *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next___stat64_time64()(path, buf);
}

SLOW_API int __lstat64_time64(const char *path, void *buf) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next___lstat64_time64()(path, buf);
}

SLOW_API int __fstatat64_time64(int dirfd, const char *path, void *buf, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next___fstatat64_time64()(dirfd, path, buf, flags);
}
#endif

/* ---- opens: the mode is passed on only when the flags ask for one. */

static int wants_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

#define MODE_ARG(flags, mode)                    \
    mode_t mode = 0;                             \
    if (wants_mode(flags)) {                     \
        va_list args;                            \
        va_start(args, flags);                   \
        mode = (mode_t)va_arg(args, int);        \
        va_end(args);                            \
    }

REAL(open)
REAL(open64)
REAL(openat)
REAL(openat64)

SLOW_API int open(const char *path, int flags, ...) {
    MODE_ARG(flags, mode)
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_open()(path, flags, mode);
}

SLOW_API int open64(const char *path, int flags, ...) {
    MODE_ARG(flags, mode)
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next_open64()(path, flags, mode);
}

SLOW_API int openat(int dirfd, const char *path, int flags, ...) {
    MODE_ARG(flags, mode)
    WAIT_IF_SLOW(dirfd, path);
    return next_openat()(dirfd, path, flags, mode);
}

SLOW_API int openat64(int dirfd, const char *path, int flags, ...) {
    MODE_ARG(flags, mode)
    WAIT_IF_SLOW(dirfd, path);
    return next_openat64()(dirfd, path, flags, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call. */
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);
REAL(__open_2)
REAL(__open64_2)
REAL(__openat_2)
REAL(__openat64_2)

SLOW_API int __open_2(const char *path, int flags) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next___open_2()(path, flags);
}

SLOW_API int __open64_2(const char *path, int flags) {
    WAIT_IF_SLOW(AT_FDCWD, path);
    return next___open64_2()(path, flags);
}

SLOW_API int __openat_2(int dirfd, const char *path, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next___openat_2()(dirfd, path, flags);
}

SLOW_API int __openat64_2(int dirfd, const char *path, int flags) {
    WAIT_IF_SLOW(dirfd, path);
    return next___openat64_2()(dirfd, path, flags);
}
