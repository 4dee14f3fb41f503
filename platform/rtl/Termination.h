#pragma once
// A request to end the program, made by a signal (SIGTERM, SIGINT, SIGHUP)
// or by closing the main window while a command runs. Setting it is
// async-signal-safe; whatever runs long (a file transfer, a command's walk)
// looks at it and stops, the application closes its window.
void RequestTermination(int signal) noexcept;
// The main window was closed while a command ran: the same end, exit code 0.
void RequestTerminationByClose() noexcept;
bool TerminationRequested() noexcept;
// The signal that asked the program to end, or 0.
int TerminationSignal() noexcept;
// The exit code: 128 and the number of that signal, as a shell reports such
// an end; 0 when no signal came.
int TerminationExitCode() noexcept;

// From now on SIGTERM, SIGINT and SIGHUP request termination. Returns a
// descriptor that turns readable at each request, for the event loop to wait
// on; it stays open for the life of the process, as the handlers stay.
int HandleTerminationSignals();
// Makes those handlers the ones in force again where a library has put in
// its own; does nothing before HandleTerminationSignals.
void ReinstateTerminationHandlers();
