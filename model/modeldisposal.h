#pragma once
// Frees the elements of given-up network models away from the caller.
//
// Emptying a model of a few hundred thousand elements frees every property
// map node by node: a good part of a second that the user would wait for on
// every opening after a large network.  `NetData::clear` hands its
// containers' contents here instead; one worker thread of the process frees
// them in the order they came while the caller goes on.  The caller never
// waits for the worker: a second hand-over while the first is still being
// freed only queues behind it.
//
// What is handed over is maps of texts and nothing else: no object with a
// thread affinity.  Nothing of it may be reached by anyone after the
// hand-over; texts shared with copies elsewhere (the shared key texts, values
// copied into the view) are reference-counted atomically, so their last owner
// frees them on whichever thread it is.
//
// The worker starts with the first hand-over and ends at the process's exit,
// after it has freed everything handed over before.  Thread safety: every
// operation may be called from any thread.

#include "element.h"

#include <initializer_list>

class ModelDisposal
{
public:
    // Moves the contents of the containers (null entries are skipped) out of
    // them and has them freed on the worker; every container is left empty
    // and keeps its name.  Nothing is queued when all are empty.  When the
    // worker cannot be started the contents are freed here and now.
    static void discard(std::initializer_list<elements *> containers);

    // Blocks until everything handed over before the call has been freed.
    // Never call it while a Hold of the same thread lives.
    static void waitUntilFreed();

    // While a Hold lives the worker takes up no further hand-over (those
    // given meanwhile wait in the queue); the one it is freeing is finished.
    // For a caller with large frees of its own right after the hand-over
    // (the allocator makes whoever frees a large block merge the small
    // blocks freed meanwhile, so the worker would add to the caller's work),
    // and for tests that look at a model given up but not freed yet.
    // Holds may nest and may live on several threads.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };
};
