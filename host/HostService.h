#pragma once
// The service host: `korvaldc host` as the ImagePath of a service runs the
// program its Parameters key names as that service.

// Connects to the service manager and runs the service until it stops; returns
// the process exit code (0, or the error that kept it from connecting).
int RunHostService();
