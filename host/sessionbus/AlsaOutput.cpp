#include "AlsaOutput.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

namespace DeskbarHost {

namespace {

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void SilenceAlsa()
{
	static std::once_flag silenced;
	std::call_once(silenced, [] { snd_lib_error_set_handler(SayNothing); });
}

std::string MissingAlsaOutput()
{
	snd_pcm_t* pcm = nullptr;
	int result = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	if (result == 0) {
		snd_pcm_close(pcm);
		return "";
	}
	switch (-result) {
	case EBUSY:
		return "";
	// No card, no such card, or a configuration that names no output.
	case ENOENT:
	case ENODEV:
	case ENXIO:
		return "no sound device";
	// The plugins of PulseAudio (refused) and PipeWire (down), and ALSA's own server.
	case ECONNREFUSED:
	case ECONNRESET:
	case ENOTCONN:
	case EHOSTDOWN:
	case EHOSTUNREACH:
		return "no sound server";
	default:
		return std::string("the sound output does not open: ") + snd_strerror(result);
	}
}

void ReleaseAlsa()
{
	snd_config_update_free_global();
}

} // namespace DeskbarHost
