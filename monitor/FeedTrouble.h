// Tells the user on standard error when feed checks begin to fail to connect, with the reason,
// and when a check connects again: one line at each change (a new reason is a change), none at
// every check. The state is the process's, shared by every check; checks may overlap and call
// from any thread.
#pragma once

#include <SupportDefs.h>

// A check could not connect to `host` at `port`, with BNetEndpoint::Connect's error `status`;
// `proxy` when `host` is the proxy server rather than the site.
void ReportFeedConnectFailed(const char* host, int port, bool proxy, status_t status);
// A check has connected to `host` at `port`.
void ReportFeedConnected(const char* host, int port, bool proxy);
