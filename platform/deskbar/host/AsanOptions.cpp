// Built into sanitizer configurations only. A program add-on carries its own copy of the platform
// so that it can run on its own; loaded here, its references bind to the host's exported copy and
// its own stays unused. AddressSanitizer sees the same globals defined twice and would stop the
// host at the first add-on, so its check for that is off in the processes that load add-ons.
extern "C" const char* __asan_default_options()
{
	return "detect_odr_violation=0";
}
