#pragma once
// A request to end the program, made by a signal (SIGTERM, SIGINT, SIGHUP).
// Setting it is async-signal-safe; whatever runs long (a file transfer)
// looks at it and stops, the application closes its window.
void RequestTermination(int signal) noexcept;
// The signal that asked the program to end, or 0.
int TerminationSignal() noexcept;
