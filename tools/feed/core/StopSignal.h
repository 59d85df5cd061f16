#pragma once

// SIGINT and SIGTERM ask a long-running mode (replay, recording) to finish cleanly.
void InstallStopSignals();
bool StopRequested();
