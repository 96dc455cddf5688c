// Compiled against one kit with the header that its probe names; see CMakeLists.txt.
#include NP_PROBE_HEADER
