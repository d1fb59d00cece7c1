// Preloaded into a program (LD_PRELOAD), it has the system refuse the program one thread, as a system with none to
// spare would. REFUSED_THREAD=WORD:N names the thread: a thread that starts a child with the argument WORD is refused
// the N-th thread that it creates after that. Only the threads that it creates count, so the program's other threads
// cannot move the refusal, which comes once.

#include <dlfcn.h>
#include <pthread.h>
#include <spawn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constinit char refused_word[128] = {};
constinit int refused_nth = 0;
constinit std::atomic<bool> refused = false;
/// How many threads this thread has created since it started the child; negative before that.
constinit thread_local int created_since_child = -1;

/// Read before the program's own code runs, and taken out of the environment, so that its children, FFmpeg and the
/// web view's helpers, run as they are.
[[gnu::constructor]] void read_refusal() {
    if (const char* setting = std::getenv("REFUSED_THREAD")) {
        const char* colon = std::strrchr(setting, ':');
        if (colon && static_cast<std::size_t>(colon - setting) < sizeof refused_word) {
            std::memcpy(refused_word, setting, colon - setting);
            refused_nth = std::atoi(colon + 1);
        }
    }
    ::unsetenv("REFUSED_THREAD");
    ::unsetenv("LD_PRELOAD");
}

bool names_refused_word(char* const arguments[]) {
    if (refused_word[0] == '\0') return false;
    for (char* const* argument = arguments; *argument; ++argument)
        if (std::strcmp(*argument, refused_word) == 0) return true;
    return false;
}

/// The function that this library stands in front of.
template <class Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int posix_spawn(pid_t* id, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]) {
    static auto* const spawn = next<decltype(posix_spawn)>("posix_spawn");
    const int failed = spawn(id, path, actions, attributes, arguments, environment);
    if (failed == 0 && names_refused_word(arguments)) created_since_child = 0;
    return failed;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) noexcept {
    static auto* const create = next<decltype(pthread_create)>("pthread_create");
    if (created_since_child >= 0 && ++created_since_child == refused_nth && !refused.exchange(true)) return EAGAIN;
    return create(thread, attributes, body, argument);
}
