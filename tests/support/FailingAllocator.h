#pragma once

#include <QTest>

#include <algorithm>

// This program's malloc, calloc and realloc stand in for the C library's in
// every library it loads (Qt, the engine, the C++ library's new) once
// FailingAllocator.cpp is linked in (CMake's brindlecove_failingallocator,
// for the test programs that use it). Armed, they count the allocations made
// on the threads asked for (the test's own, or every other) and fail the one
// numbered as asked, as a system out of memory would: a null block. The
// sanitizers bring an allocator of their own, which this one cannot stand in
// for (Works() is false there).
//
// Qt Gui and Qt Widgets are built without exceptions: where they grow a list
// of their own they write through a block they did not get, which no program
// can survive. `ProgramsOwn` leaves their allocations, and everything done on
// their behalf, to the C library, and fails the next one instead: what the
// program asks for itself, through Qt Core or not, the engine's and ICU's.
namespace FailingAllocator {

bool Works();

void Arm(bool onTestThread, long failAt, bool programsOwn = false);
// Counts and fails nothing more (a test's way to end the count where the
// step it watches ends).
void Disarm();
long Allocations();  // counted since Arm
int Failed();        // failed since Arm

// Runs `attempt` again and again, each time with another of the allocations
// it makes on the threads asked for failing (on the test's thread, or on
// every other), until one run makes fewer; `prepare` comes before and `check`
// after each run. Of many allocations, every so many fail in turn, so that a
// test runs a few hundred times. Returns the allocations that failed.
template <typename Prepare, typename Attempt, typename Check>
int EachAllocationFailing(bool onTestThread, const Prepare& prepare, const Attempt& attempt, const Check& check,
                          bool programsOwn = false) {
    constexpr long kMostRuns = 500;
    const auto run = [&](long failAt) {
        prepare();
        Arm(onTestThread, failAt, programsOwn);
        attempt();
        Disarm();
    };
    run(-1);  // counted only
    const long step = std::max(1L, Allocations() / kMostRuns);
    int failed = 0;
    for (long at = 0;; at += step) {
        run(at);
        // Pieces go to whichever thread comes first, and on a busy machine
        // the calling thread now and then takes them all: such a run says
        // nothing of the other threads' allocations.
        for (int again = 0; again < 20 && !onTestThread && Allocations() == 0; ++again)
            run(at);
        if (Failed() == 0)
            return failed;
        ++failed;
        check();
        if (QTest::currentTestFailed())
            return failed;
    }
}

}  // namespace FailingAllocator
