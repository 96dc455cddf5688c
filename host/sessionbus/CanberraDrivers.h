// Keeps libcanberra's output drivers in the process once they are loaded. Its ALSA driver plays
// each sound on a detached thread of the driver's own module, and that thread tells
// ca_context_destroy that it has finished before it has left the module's code: the destroy
// then unloads the module, and the thread returns into memory that is no longer mapped. No call
// of libcanberra waits for that thread to be gone, so the modules stay loaded instead.
#pragma once

namespace DeskbarHost {

// Marks every driver module of libcanberra loaded in this process as never to be unloaded, each
// once. Call it after ca_context_open, which loads them; any thread.
void KeepCanberraDriversLoaded();

} // namespace DeskbarHost
