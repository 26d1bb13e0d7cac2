// A pause at a named point of the run, for tests that must put two jobs into one window.
#pragma once

namespace tarvo {

// TARVO_TEST_PAUSE=<point>:<milliseconds>[,<point>:<milliseconds>...] makes the run wait
// there; without it nothing happens. Points: "mail-lock-takeover" (a stale mail.lck read,
// not yet taken over), "mail-lock-held" (mail.lck held, nothing appended yet).
void test_pause(const char* point);

}  // namespace tarvo
