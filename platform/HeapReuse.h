#pragma once

// Keeps the memory the program frees for its own next use instead of giving
// it back to the system at once, and makes the memory it takes fresh cheap
// to touch. A list of a hundred thousand entries and more lives in blocks of
// a hundred kilobytes to a few megabytes (its texts, its row numbers, the
// sort's items), and every change of category frees them and asks for as
// many again. By default the C library maps each such block from the system
// and unmaps it when freed, so every change touches all of it fresh: a page
// fault per 4 KB page, which costs 10-50 µs on a virtual machine, and from
// several threads at once each unmapping interrupts every processor they
// run on. A start touches all of it fresh anyway: tens of megabytes with a
// large category, thousands of page faults, most of the start's processor
// time. Called first thing in main, before any thread starts.
namespace HeapReuse {

void Apply();

}  // namespace HeapReuse
