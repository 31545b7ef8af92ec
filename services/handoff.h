#pragma once
// Annotations of a hand-off between threads for ThreadSanitizer.
//
// Some data go from one thread to another through Qt's thread pool or its
// event queue, whose locks live in a library that is not built for the
// sanitizer: it cannot see that the hand-off orders the two threads' reads
// and writes.  handOffRelease(p) before giving the data away and
// handOffAcquire(p) where they are taken over, both on the same address,
// state that order on that one hand-off, and nothing else.  Outside a
// sanitizer build both are empty.

#if defined(__SANITIZE_THREAD__)
#define TARVO_TSAN_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVO_TSAN_ANNOTATIONS 1
#endif
#endif

#ifdef TARVO_TSAN_ANNOTATIONS
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

inline void handOffRelease(const void *p)
{
    __tsan_release(const_cast<void *>(p));
}
inline void handOffAcquire(const void *p)
{
    __tsan_acquire(const_cast<void *>(p));
}
#else
inline void handOffRelease(const void *) {}
inline void handOffAcquire(const void *) {}
#endif
