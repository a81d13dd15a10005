// The run's interrupt flag and the signal handlers that set it.
//
// The driver owns one flag, and every engine it builds polls that flag (the
// counting search through the solver's setInterruptFlag, the graph engines
// through the pointer they are built with). Before counting starts, SIGINT
// and SIGTERM end the process at once (status 1); once it has started they
// set the flag, and the engine stops and reports the paths counted so far
// as a lower bound. The CPU-time limit (SIGXCPU) does the same; the kernel
// repeats that signal every second, which changes nothing once the flag is
// set. SIGSEGV prints the interrupt lines and ends the process.
#ifndef Quodrel_Interrupt_h
#define Quodrel_Interrupt_h

namespace Quodrel {

// The flag every engine polls.
volatile bool* interruptFlag();

// Installs the handlers of SIGINT, SIGTERM, SIGSEGV and SIGXCPU.
void installInterruptHandlers();

// From now on an interrupt stops the count in order instead of ending the
// process.
void countingStarts();

}  // namespace Quodrel

#endif
