// Built into sanitizer configurations only. The program file carries its own copy of the
// platform; loaded here, its references bind to this test's exported copy, and AddressSanitizer
// would stop at the globals it sees defined twice.
extern "C" const char* __asan_default_options()
{
	return "detect_odr_violation=0";
}
